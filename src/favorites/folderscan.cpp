#include "folderscan.h"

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
    if (id && std::find(above.begin(), above.end(), *id) != above.end())
        return -1;
    m_folderList[0] = path;
    m_folderCount = 1;

    // The folder is used in its absolute, cleaned form, never resolved through links: the
    // levels of the paths below it must grow by one per step down.
    QString base = FileSystem::absoluteNormalised(path);
    if (!base.endsWith(kPathSeparator))
        base.append(kPathSeparator);
    if (id)
        addSubfolders(path, base, *id);
    return m_folderCount - 1;
}

void FolderScan::ScanSubfolders(const QString &folder)
{
    if (const auto id = FileSystem::fileId(folder))
        addSubfolders(folder, folder + kPathSeparator, *id);
}

void FolderScan::addSubfolders(const QString &folder, const QString &prefix, const FileId &id)
{
    const auto entries = FileSystem::listDirectory(folder);
    if (!entries)
        return; // folders that cannot be listed are passed over
    m_pathIds.push_back(id);
    for (const DirEntry &e : *entries) {
        if (e.kind != EntryKind::Folder)
            continue;
        const QString child = prefix + TrimAtNul(e.name);
        // Only a link can lead back up, but a folder reached through one can be an ancestor
        // too; either way it is the same folder as one on the path, and is left out.
        const auto childId = FileSystem::fileId(child);
        if (!childId || std::find(m_pathIds.begin(), m_pathIds.end(), *childId) != m_pathIds.end())
            continue;
        m_folderList.append(child);
        ++m_folderCount;
        addSubfolders(child, child + kPathSeparator, *childId);
    }
    m_pathIds.pop_back();
}

} // namespace orvanta
