#pragma once

#include "bookmarktree.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

namespace orvanta {

// The bookmark file that browsers import and export (<!DOCTYPE NETSCAPE-Bookmark-file-1>):
// folders as <DT><H3>, their contents in the <DL> that follows, bookmarks as <DT><A>.
class BookmarkFile
{
public:
    // True when the bytes look like such a file (or like HTML holding a definition list).
    static bool looksLike(const QByteArray &bytes);
    // Reads with a recovering HTML parser in the charset the file declares (UTF-8 when it
    // declares none). Fails when the file holds no bookmark list.
    static BookmarkReadResult read(QByteArray bytes);

    // Writes a Favorites folder's whole tree as a UTF-8 bookmark file, replacing the file
    // atomically: subfolders and shortcuts in the order the folder view lists them.
    static IoResult exportFolder(const QString &folder, const QString &file);
    static QByteArray exportBytes(const QString &folder);

    // The text of the file for a tree (used to make files for tests and benchmarks).
    static QByteArray bytesOf(const BookmarkTree &tree);
};

} // namespace orvanta
