/*
 * Defines the logging category its header declares, showing warnings and above by default.
 */
#include "desktoplog.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcDesktop, "orvanta.desktop", QtWarningMsg)

} // namespace orvanta
