/*
 * Defines the windows' log category; messages below warning are off by default.
 */
#include "uilog.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcUi, "orvanta.ui", QtWarningMsg)

} // namespace orvanta
