#pragma once

#include "bookmarktree.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace orvanta {

// The bookmark file that browsers import and export (<!DOCTYPE NETSCAPE-Bookmark-file-1>):
// folders as <DT><H3>, their contents in the <DL> that follows, bookmarks as <DT><A>.
namespace BookmarkFile {

// True when the bytes look like such a file (or like HTML holding a definition list).
bool looksLike(const QByteArray &bytes);
// Reads with a recovering HTML parser in the charset the file declares (UTF-8 when it
// declares none). Fails when the file holds no bookmark list.
BookmarkReadResult read(QByteArray bytes);
// The same, the parser given pieces of that many bytes (the head whole): the same tree
// whatever the size.
BookmarkReadResult read(QByteArray bytes, qsizetype pieceBytes);
// The same from a file, read piece by piece: never held whole. Larger files are refused.
BookmarkReadResult readFile(const QString &path, qint64 sizeLimit);
// True when the file's first bytes say it is one (its document type), as the browsers'
// files do.
bool isHeadedAsOne(const QByteArray &head);

// Writes a Favorites folder's whole tree as a UTF-8 bookmark file, replacing the file
// atomically. Each folder's items in their kept order (.orvanta.ini), separators and all;
// what it does not name after them, shortcuts first, in the order the folder view lists
// them. Titles, dates, tags and icons as kept where they still hold, else the names and the
// files' times. A top-level ブックマークメニュー is the file's own top level, headed with its
// name, as Firefox writes its menu. counts, when given, gets what went in and what was left
// out.
IoResult exportFolder(const QString &folder, const QString &file, BookmarkCounts *counts = nullptr);
QByteArray exportBytes(const QString &folder, BookmarkCounts *counts = nullptr);
// The same file, given piece by piece as it is made; false as soon as write is.
using PieceSink = std::function<bool(const QByteArray &piece)>;
bool exportPieces(const QString &folder, const PieceSink &write, BookmarkCounts *counts = nullptr);

// The text of the file for a tree (used to make files for tests and benchmarks).
QByteArray bytesOf(const BookmarkTree &tree);

} // namespace BookmarkFile

} // namespace orvanta
