#include "folderscan.h"

#include "foldernames.h"

namespace orvanta {

QString FolderScan::TrimAtNul(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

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
    QString base = FileSystem::absoluteNormalised(path);
    if (!base.endsWith(kPathSeparator))
        base.append(kPathSeparator);
    m_path.push_back(OnPath{id->inode, id, path});
    addSubfolders(path, base, 0);
    m_path.clear();
    return m_folderCount - 1;
}

void FolderScan::ScanSubfolders(const QString &folder)
{
    if (const auto id = source().id(folder)) {
        m_path.push_back(OnPath{id->inode, id, folder});
        addSubfolders(folder, folder + kPathSeparator, -1);
        m_path.pop_back();
    }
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

void FolderScan::addSubfolders(const QString &folder, const QString &prefix, int cell)
{
    const auto entries = source().list(folder);
    if (!entries)
        return; // folders that cannot be listed are passed over
    if (cell >= 0)
        m_shortcuts[size_t(cell)] = FolderNames::shortcutFiles(*entries);
    for (const DirEntry &e : *entries) {
        if (e.kind != EntryKind::Folder)
            continue;
        const QString child = prefix + TrimAtNul(e.name);
        // A link's target was looked at by the listing; a plain folder is known by its
        // entry until it resembles one on the path.
        std::optional<FileId> id;
        if (e.isLink)
            id = e.target;
        const quint64 inode = e.isLink ? e.target.inode : e.inode;
        if (leadsToPath(child, inode, id))
            continue;
        m_folderList.append(child);
        m_shortcuts.emplace_back();
        const int childCell = int(m_folderCount);
        ++m_folderCount;
        m_path.push_back(OnPath{inode, id, child});
        addSubfolders(child, child + kPathSeparator, childCell);
        m_path.pop_back();
    }
}

} // namespace orvanta
