#pragma once

#include "bookmarktree.h"
#include "favorites/keptfacts.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace orvanta {

// Writes a bookmark tree as a Favorites tree: a folder per bookmark folder, an Internet
// shortcut per bookmark, as the system writes them. The tree is made in a temporary folder
// beside the target and renamed into place at the end, so a failed write leaves nothing.
namespace FavoritesWriter {

// Called after each folder or shortcut; returning false stops the write (and fails it).
using Progress = std::function<bool(int done, int total)>;

// folder must not exist, or be an empty folder.
IoResult write(const BookmarkTree &tree, const QString &folder, const Progress &progress = {});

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
// The name with " (2)", " (3)", ... before the suffix until no name in use has it,
// letter case ignored; the name is recorded as used.
QString uniqueName(const QString &safe, QStringView suffix, QSet<QString> &used);

} // namespace FavoritesWriter

} // namespace orvanta
