/*
 * Defines the platform's log category, silent below warnings by default.
 */
#include "platformlog.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcPlatform, "orvanta.platform", QtWarningMsg)

} // namespace orvanta
