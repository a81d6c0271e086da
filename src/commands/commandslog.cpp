/*
 * Defines the two logging categories; by default messages below warning are dropped.
 */
#include "commandslog.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcCommands, "orvanta.commands", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFixes, "orvanta.fixes", QtWarningMsg)

} // namespace orvanta
