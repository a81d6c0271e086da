#include "folderscan.h"

#include "favoriteslog.h"

#include <algorithm>

namespace orvanta {

QString FolderScan::TrimAtNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

int FolderScan::ScanFolderTree(const QString &path, const std::vector<FileId> &above)
{
    m_folderList = QStringList{QString()};
    m_folderCount = 0;
    m_pathIds = above;
    if (!FileSystem::exists(path))
        return -1;
    const auto id = FileSystem::fileId(path);
    if (!id || std::find(above.begin(), above.end(), *id) != above.end())
        return -1;
    m_folderList[0] = path;
    m_folderCount = 1;

    // The folder is used in its absolute, cleaned form, never resolved through links: the
    // levels of the paths below it must grow by one per step down.
    ScanSubfolders(path, FileSystem::absoluteNormalised(path), *id);
    return m_folderCount - 1;
}

void FolderScan::ScanSubfolders(const QString &folder, const QString &base, const FileId &id)
{
    const auto entries = FileSystem::listDirectory(folder, true);
    if (!entries) {
        // Folders that cannot be listed are passed over.
        qCInfo(lcFavorites) << "scan: cannot list folder" << folder;
        return;
    }
    const auto onPath = [this](const FileId &f) {
        return std::find(m_pathIds.begin(), m_pathIds.end(), f) != m_pathIds.end();
    };
    m_pathIds.push_back(id);
    for (const DirEntry &e : *entries) {
        if (e.kind != EntryKind::Folder)
            continue;
        const QString child = FileSystem::childPath(base, TrimAtNul(e.name));
        // Only a link's target needs a look of its own; a plain folder is known by its entry
        // (on the folder's device: a mount point inside is not told apart). A plain folder
        // reached through a link can be one on the path as well.
        FileId childId{id.device, e.inode};
        if (e.isLink) {
            const auto target = FileSystem::fileId(child);
            if (!target)
                continue;
            childId = *target;
        }
        if (onPath(childId))
            continue;
        m_folderList.append(child);
        ++m_folderCount;
        ScanSubfolders(child, child, childId);
    }
    m_pathIds.pop_back();
}

} // namespace orvanta
