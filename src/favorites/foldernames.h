#pragma once

#include "platform/filesystem.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta {

class ShortcutList;

class FolderNames
{
public:
    // The part after the last separator: a folder's name, empty for a root.
    static QString GetDirTitle(const QString &path);
    // The number of separators in the path.
    static qint16 PathLevel(const QString &path);
    // The shortcut files of a folder: regular files (or links to them) named "*.url" in any
    // letter case, hidden files left out, in the listing's order.
    static QStringList shortcutFiles(const QString &folder);
    // The same, from a listing already made.
    static QStringList shortcutFiles(const std::vector<DirEntry> &entries);
    static void FillShortcutList(const QString &folder, bool ticked, ShortcutList &list);
};

} // namespace orvanta
