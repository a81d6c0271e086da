#pragma once

#include "bookmarktree.h"
#include "favorites/keptfacts.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

namespace orvanta {

// Writes a bookmark tree as a Favorites tree: a folder per bookmark folder, an Internet
// shortcut per bookmark, as the system writes them. The tree is made in a temporary folder
// beside the target and renamed into place at the end, so a failed write leaves nothing.
namespace FavoritesWriter {

// Called after each folder or shortcut; returning false stops the write (and fails it).
using Progress = std::function<bool(int done, int total)>;

// folder must not exist, or be an empty folder. A bookmark whose shortcut would pass the
// shortcut reader's limit (ShortcutReader::kReadLimit) is left out. counts, when given, gets
// what was written and what was left out, those bookmarks counted as tooLong.
IoResult write(const BookmarkTree &tree, const QString &folder, const Progress &progress = {},
               BookmarkCounts *counts = nullptr);

// "[InternetShortcut]" with "URL=" in code page 932 ("?" for what it cannot hold), and
// "[InternetShortcut.W]" with the address in UTF-7 when it is not plain ASCII; CR LF. The
// kept facts go in as their lines and section, where there are any.
QByteArray shortcutBytes(QStringView address, const KeptFacts::ShortcutFacts &facts = {});
QString encodeUtf7(QStringView text);

// A file name that Linux and Windows both keep and list: the characters Windows refuses
// in their full-width forms, no leading dot, no trailing dots or blanks, reserved device
// names marked, cut at a character boundary to fit 255 bytes with the suffix. An empty
// title takes the address's host.
QString safeName(QStringView title, QStringView address, QStringView suffix);
// True when name (without its suffix) is one that safeName and uniqueName make of the title:
// its safe form, or that form cut and numbered " (N)".
bool isNameOf(QStringView name, QStringView title, QStringView address, QStringView suffix);
// The names in use in one folder, letter case ignored, and for each name asked for the
// number its next " (N)" is looked for from: many bookmarks of one title cost one look each,
// not one for each name made before them.
struct UsedNames
{
    QSet<QString> names;            // case-folded
    QHash<QString, int> nextNumber; // case-folded safe name and suffix: the next N to try
};
// The name with " (2)", " (3)", ... before the suffix until no name in use has it,
// letter case ignored; the name is recorded as used.
QString uniqueName(const QString &safe, QStringView suffix, UsedNames &used);
// The same for a set of names that holds the folder's names, case-folded.
QString uniqueName(const QString &safe, QStringView suffix, QSet<QString> &used);

} // namespace FavoritesWriter

} // namespace orvanta
