#pragma once

#include "platform/filesystem.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta {

class ShortcutList;

namespace FolderContents {

// The part of a text before its first NUL (the whole text without one). Names and values
// read from the system or from files end there.
QString TrimAtNul(const QString &text);
// The part after the last separator: a folder's name as it is shown, empty for a root.
QString GetDirTitle(const QString &path);
// The number of separators in the path.
qint16 PathLevel(const QString &path);
// The shortcut files of a folder: regular files (or links to them) named "*.url" in any
// letter case, hidden files left out, in the listing's order.
// browserOrder: in the order the folder's .orvanta.ini keeps, those it does not name after.
QStringList shortcutFiles(const QString &folder, bool browserOrder = false);
// The same, from a listing already made.
QStringList shortcutFiles(const std::vector<DirEntry> &entries);
void FillShortcutList(const QString &folder, bool ticked, ShortcutList &list,
                      bool browserOrder = false);

} // namespace FolderContents

} // namespace orvanta
