#pragma once

#include <QLoggingCategory>

namespace orvanta {

// Where a command takes the slower way (the read-ahead passed over, an address read on the
// spot). Quiet unless asked for: QT_LOGGING_RULES="orvanta.commands.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcCommands)
// The fixes and their undo: steps settled after a run that died, journal trouble, a run's end.
Q_DECLARE_LOGGING_CATEGORY(lcFixes)

} // namespace orvanta
