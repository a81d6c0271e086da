#pragma once

#include <QLoggingCategory>

namespace orvanta {

// Which bookmark stores the search passes over, and why. Quiet unless asked for:
// QT_LOGGING_RULES="orvanta.bookmarks.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcBookmarks)

} // namespace orvanta
