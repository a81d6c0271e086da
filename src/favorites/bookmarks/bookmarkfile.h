#pragma once

#include "bookmarktree.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

namespace orvanta {

// The bookmark file that browsers import and export (<!DOCTYPE NETSCAPE-Bookmark-file-1>):
// folders as <DT><H3>, their contents in the <DL> that follows, bookmarks as <DT><A>.
namespace BookmarkFile {

// True when the bytes look like such a file (or like HTML holding a definition list).
bool looksLike(const QByteArray &bytes);
// Reads with a recovering HTML parser in the charset the file declares (UTF-8 when it
// declares none). Fails when the file holds no bookmark list.
BookmarkReadResult read(QByteArray bytes);

// Writes a Favorites folder's whole tree as a UTF-8 bookmark file, replacing the file
// atomically: subfolders and shortcuts in the order the folder view lists them.
IoResult exportFolder(const QString &folder, const QString &file);
QByteArray exportBytes(const QString &folder);

// The text of the file for a tree (used to make files for tests and benchmarks).
QByteArray bytesOf(const BookmarkTree &tree);

} // namespace BookmarkFile

} // namespace orvanta
