#include "commandslog.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcCommands, "orvanta.commands", QtWarningMsg)

} // namespace orvanta
