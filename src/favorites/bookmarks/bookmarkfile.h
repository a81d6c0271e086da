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
// atomically. Each folder's items in their kept order (.orvanta.ini), separators and all;
// what it does not name after them, shortcuts first, in the order the folder view lists
// them. Titles, dates, tags and icons as kept where they still hold, else the names and the
// files' times. A top-level ブックマークメニュー is the file's own top level, headed with its
// name, as Firefox writes its menu. counts, when given, gets what went in and what was left
// out.
IoResult exportFolder(const QString &folder, const QString &file, BookmarkCounts *counts = nullptr);
QByteArray exportBytes(const QString &folder, BookmarkCounts *counts = nullptr);

// The text of the file for a tree (used to make files for tests and benchmarks).
QByteArray bytesOf(const BookmarkTree &tree);

} // namespace BookmarkFile

} // namespace orvanta
