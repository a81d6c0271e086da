#pragma once

#include "bookmarktree.h"

#include <QString>

namespace orvanta {

// Firefox's "places.sqlite": moz_bookmarks joined to moz_places, under the menu, toolbar,
// unfiled and mobile roots. Firefox keeps the database locked while it runs, so a copy of
// it and its write-ahead log is read, never the file itself.
namespace FirefoxPlaces {

bool looksLike(const QByteArray &bytes); // any SQLite database
BookmarkReadResult read(const QString &path);

} // namespace FirefoxPlaces

} // namespace orvanta
