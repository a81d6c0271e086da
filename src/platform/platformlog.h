#pragma once

#include <QLoggingCategory>

namespace orvanta {

// Where the file access takes a slower or plainer way than it could (a whole write, a write in
// place). Quiet unless asked for: QT_LOGGING_RULES="orvanta.platform.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

} // namespace orvanta
