#pragma once

#include <QLoggingCategory>

namespace orvanta {

// Why the web view was not used, and where its plugin was looked for. Quiet unless asked for:
// QT_LOGGING_RULES="orvanta.desktop.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

} // namespace orvanta
