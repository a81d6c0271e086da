/*
 * Reduces a folder to the names of its shortcut files and hands them to a ShortcutList. The
 * overload taking a path lists the folder, reorders the entries if asked, and leaves the filtering
 * to the overload taking entries, which never touches the disk. Path helpers work on text alone.
 */
#include "foldercontents.h"

#include "favoriteslog.h"
#include "keptfacts.h"

#include "favorites/shortcutlist.h"
#include "platform/filesystem.h"

namespace orvanta {

QString FolderContents::TrimAtNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString FolderContents::GetDirTitle(const QString &path)
{
    // Without a separator lastIndexOf gives -1, so mid(0) keeps the whole text.
    return FileSystem::shownName(path.mid(path.lastIndexOf(kPathSeparator) + 1));
}

qint16 FolderContents::PathLevel(const QString &path)
{
    return qint16(path.count(kPathSeparator));
}

QStringList FolderContents::shortcutFiles(const QString &folder, bool browserOrder)
{
    auto entries = FileSystem::listDirectory(folder);
    if (!entries) {
        qCInfo(lcFavorites) << "shortcuts: cannot list folder" << folder;
        return {};
    }
    // Must come before the filter, which keeps whatever order the entries have.
    if (browserOrder)
        KeptFacts::putInKeptOrder(folder, *entries);
    return shortcutFiles(*entries);
}

QStringList FolderContents::shortcutFiles(const std::vector<DirEntry> &entries)
{
    QStringList names;
    for (const DirEntry &e : entries) {
        if (e.kind != EntryKind::RegularFile || e.name.startsWith(u'.'))
            continue;
        if (e.name.endsWith(u".url", Qt::CaseInsensitive))
            names.append(e.name);
    }
    return names;
}

void FolderContents::FillShortcutList(const QString &folder, bool ticked, ShortcutList &list,
                                      bool browserOrder)
{
    // A folder that cannot be listed arrives here as an empty list, like one without shortcuts.
    list.assign(folder, shortcutFiles(folder, browserOrder), ticked);
}

} // namespace orvanta
