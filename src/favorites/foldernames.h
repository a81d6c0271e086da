#pragma once

#include <QString>
#include <QStringList>

namespace orvanta {

class ShortcutList;

namespace FolderNames {

// The part after the last separator: a folder's name, empty for a root.
QString GetDirTitle(const QString &path);
// The number of separators in the path.
qint16 PathLevel(const QString &path);
// The shortcut files of a folder: regular files (or links to them) named "*.url" in any
// letter case, hidden files left out, in the listing's order.
QStringList shortcutFiles(const QString &folder);
void FillShortcutList(const QString &folder, bool ticked, ShortcutList &list);

} // namespace FolderNames

} // namespace orvanta
