#pragma once

#include "bookmarktree.h"

#include <QByteArray>

namespace orvanta {

// The "Bookmarks" file of a Chromium-family browser (JSON): the roots "bookmark_bar",
// "other" and "synced", each a folder of folders and "url" entries.
namespace ChromiumBookmarks {

bool looksLike(const QByteArray &bytes);
// The roots become folders named as the browser's Japanese interface names them; empty
// roots are left out.
// The bytes are let go as soon as they are parsed.
BookmarkReadResult read(QByteArray bytes);
// Seconds since 1970 from microseconds since 1601, as the file stores them.
std::optional<qint64> dateOf(const QString &microsecondsSince1601);

} // namespace ChromiumBookmarks

} // namespace orvanta
