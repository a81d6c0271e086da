#pragma once

#include "bookmarktree.h"
#include "platform/filesystem.h"

#include <QString>

namespace orvanta {

// Firefox's "places.sqlite": moz_bookmarks joined to moz_places, under the menu, toolbar,
// unfiled and mobile roots. Firefox keeps the database locked while it runs, so a copy of
// it and its write-ahead log is read, never the file itself (SqliteSnapshot).
namespace FirefoxPlaces {

bool looksLike(const QByteArray &bytes); // any SQLite database
// How often a copy is tried before the read gives up on a database that keeps changing.
inline constexpr int kCopyAttempts = 5; // SqliteSnapshot::kAttempts
// Called between the copy of the database and that of its log, with the attempt from 0.
using BetweenCopies = std::function<void(int attempt)>;
BookmarkReadResult read(const QString &path, const FileSystem::StopCheck &stopped = {},
                        const BetweenCopies &betweenCopies = {});

} // namespace FirefoxPlaces

} // namespace orvanta
