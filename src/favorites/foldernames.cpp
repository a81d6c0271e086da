/*
 * Works out folder titles and depths from the path text, and fills a ShortcutList from one
 * directory listing. A failed listing is only logged, and the list is then assigned no names.
 */
#include "foldernames.h"

#include "favoriteslog.h"

#include "favorites/shortcutlist.h"
#include "platform/filesystem.h"

namespace orvanta {

QString FolderNames::GetDirTitle(const QString &path)
{
    return path.mid(path.lastIndexOf(kPathSeparator) + 1);
}

qint16 FolderNames::PathLevel(const QString &path)
{
    // Each separator counts, a trailing one too, so "a" and "a" plus a separator differ by one.
    return qint16(path.count(kPathSeparator));
}

QStringList FolderNames::shortcutFiles(const QString &folder)
{
    QStringList names;
    const auto entries = FileSystem::listDirectory(folder);
    if (!entries) {
        qCInfo(lcFavorites) << "shortcuts: cannot list folder" << folder;
        return names;
    }
    for (const DirEntry &e : *entries) {
        if (e.kind != EntryKind::RegularFile || e.name.startsWith(u'.'))
            continue;
        if (e.name.endsWith(u".url", Qt::CaseInsensitive))
            names.append(e.name);
    }
    return names;
}

void FolderNames::FillShortcutList(const QString &folder, bool ticked, ShortcutList &list)
{
    list.assign(folder, shortcutFiles(folder), ticked);
}

} // namespace orvanta
