#pragma once

#include "bookmarktree.h"
#include "platform/filesystem.h"

#include <QString>

namespace orvanta {

// A bookmark source, recognised by its content: a bookmark file, a Chromium-family
// "Bookmarks" file or Firefox's "places.sqlite".
namespace BookmarkSource {

// Larger files are refused rather than read.
inline constexpr qint64 kSizeLimit = qint64(512) << 20;

// stopped ends the copy of a database early.
BookmarkReadResult read(const QString &path, const FileSystem::StopCheck &stopped = {});
// Bytes that are a bookmark file or a Bookmarks file (not a database).
BookmarkReadResult readBytes(QByteArray bytes);

// A file path, or "BROWSER" / "BROWSER:PROFILE" of the sources found in home and the XDG
// config folder (as ProfileFinder::find). Empty when it names neither.
QString resolve(const QString &wanted, const QString &home, const QString &configHome = {});

} // namespace BookmarkSource

} // namespace orvanta
