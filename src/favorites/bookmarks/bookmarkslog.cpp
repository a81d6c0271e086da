/*
 * Defines the logging category, which by default passes warnings and above.
 */
#include "bookmarkslog.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcBookmarks, "orvanta.bookmarks", QtWarningMsg)

} // namespace orvanta
