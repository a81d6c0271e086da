#pragma once

#include <QLoggingCategory>

namespace orvanta {

// What the windows do without (translations of Qt's own texts). Quiet unless asked for:
// QT_LOGGING_RULES="orvanta.ui.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace orvanta
