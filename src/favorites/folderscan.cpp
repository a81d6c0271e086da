#include "folderscan.h"

#include "favoriteslog.h"
#include "foldercontents.h"
#include "keptfacts.h"

#include "platform/sharedwork.h"
#include <algorithm>

namespace orvanta {

const FolderSource &FolderScan::source() const
{
    static const FolderSource fileSystem;
    return m_source ? *m_source : fileSystem;
}

int FolderScan::ScanFolderTree(const QString &path, const std::vector<FileId> &above)
{
    m_folderList = QStringList{QString()};
    m_shortcuts.clear();
    m_folderCount = 0;
    m_path.clear();
    for (const FileId &id : above)
        m_path.push_back(OnPath{id.inode, id, QString()});
    if (path.isEmpty())
        return -1;
    const auto id = source().id(path);
    if (!id)
        return -1;
    for (const FileId &a : above)
        if (a == *id)
            return -1;
    m_folderList[0] = path;
    m_shortcuts.emplace_back();
    m_folderCount = 1;

    // The folder is used in its absolute, cleaned form, never resolved through links: the
    // levels of the paths below it must grow by one per step down.
    m_path.push_back(OnPath{id->inode, id, path});
    ScanSubfolders(FileSystem::absoluteNormalised(path), 0);
    m_path.clear();
    return m_folderCount - 1;
}

bool FolderScan::leadsToPath(const QString &child, quint64 inode, std::optional<FileId> &id)
{
    // A listing's inode pairs with no device (below a mount point it is another device's),
    // and a mount point's is the covered folder's. So an inode seen on the path only says
    // "look closer": the two folders' own identities decide. A loop lists the same entry
    // again, with the inode it had the first time, and so is always looked at.
    for (OnPath &p : m_path) {
        if (p.listedInode != inode && !(p.id && p.id->inode == inode))
            continue;
        if (!id)
            id = source().id(child);
        if (!id)
            return true; // gone: nothing to enter
        if (!p.id)
            p.id = source().id(p.path);
        if (p.id == id)
            return true;
    }
    return false;
}

std::vector<FolderScan::Child> FolderScan::children(const std::vector<DirEntry> &entries,
                                                    const QString &folder)
{
    std::vector<Child> out;
    for (const DirEntry &e : entries) {
        if (e.kind != EntryKind::Folder || KeptFacts::isOwnHiddenName(e.name))
            continue;
        Child child{FileSystem::childPath(folder, FolderContents::TrimAtNul(e.name)),
                    e.isLink ? e.target.inode : e.inode, std::nullopt};
        // A link's target was looked at by the listing; a plain folder is known by its
        // entry until it resembles one on the path.
        if (e.isLink)
            child.id = e.target;
        if (!leadsToPath(child.path, child.inode, child.id))
            out.push_back(std::move(child));
    }
    return out;
}

void FolderScan::addChild(Child child)
{
    m_folderList.append(child.path);
    m_shortcuts.emplace_back();
    const int cell = int(m_folderCount);
    ++m_folderCount;
    const QString path = child.path;
    m_path.push_back(OnPath{child.inode, child.id, std::move(child.path)});
    ScanSubfolders(path, cell);
    m_path.pop_back();
}

void FolderScan::ScanSubfolders(const QString &folder, int cell)
{
    const auto entries = source().list(folder);
    if (!entries) {
        // Folders that cannot be listed are passed over.
        qCInfo(lcFavorites) << "scan: cannot list folder" << folder;
        return;
    }
    if (cell >= 0)
        m_shortcuts[size_t(cell)] = FolderContents::shortcutFiles(*entries);
    std::vector<Child> subfolders = children(*entries, folder);
    if (!m_pool || m_helpers < 1 || cell != 0 || subfolders.size() < 2) {
        for (Child &child : subfolders)
            addChild(std::move(child));
        return;
    }
    // Each subtree is scanned into a part of its own, and the parts are joined in order.
    std::vector<FolderScan> parts(subfolders.size(), FolderScan(m_source));
    runShared(m_pool, m_helpers, parts.size(), [&](size_t i) {
        FolderScan &part = parts[i];
        part.m_folderList.clear();
        part.m_path = m_path;
        part.addChild(std::move(subfolders[i]));
    });
    for (FolderScan &part : parts) {
        m_folderList.append(part.m_folderList);
        for (QStringList &names : part.m_shortcuts)
            m_shortcuts.push_back(std::move(names));
        m_folderCount += part.m_folderCount;
    }
}

} // namespace orvanta
