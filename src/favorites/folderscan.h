#pragma once

#include "platform/filesystem.h"

#include <QString>
#include <QStringList>

#include <optional>

class QThreadPool;
#include <vector>

namespace orvanta {

// Where a scan looks. The file system itself by default; a stand-in can report any listing
// and any identity.
class FolderSource
{
public:
    virtual ~FolderSource() = default;
    virtual std::optional<std::vector<DirEntry>> list(const QString &folder) const
    {
        return FileSystem::listDirectory(folder);
    }
    virtual std::optional<FileId> id(const QString &path) const { return FileSystem::fileId(path); }
};

// Lists a folder and every folder below it, depth first, each folder before the folders
// inside it. A folder link leading back to the scanned folder or to a folder above it on
// the current path is neither stored nor entered, so every scan ends. Each folder is listed
// once, and its shortcut files are kept with it.
class FolderScan
{
public:
    // The source must outlive the scan; none means the file system.
    explicit FolderScan(const FolderSource *source = nullptr) : m_source(source) {}

    // Up to this many threads of the pool help the scanning thread list the subtrees of the
    // scanned folder's subfolders; the result is the same as with none.
    void setHelpers(QThreadPool *pool, int helpers)
    {
        m_pool = pool;
        m_helpers = helpers;
    }

    // Returns the index of the last filled cell (FolderCount - 1), or -1 when the path does
    // not exist. Folders in "above" count as lying above the scanned one: a path that leads
    // to one of them is not scanned (-1), and no folder inside may lead to them.
    int ScanFolderTree(const QString &path, const std::vector<FileId> &above = {});

    const QStringList &FolderList() const { return m_folderList; }
    qint32 FolderCount() const { return m_folderCount; }
    // The shortcut files of cell i as its listing gave them; empty for a folder that could
    // not be listed.
    QStringList shortcutsOf(int i) const
    {
        return i >= 0 && size_t(i) < m_shortcuts.size() ? m_shortcuts[size_t(i)] : QStringList();
    }

private:
    // A folder between the scanned one and the one being listed.
    struct OnPath
    {
        quint64 listedInode = 0;  // as its parent's listing gave it
        std::optional<FileId> id; // its own, looked at only when needed
        QString path;
    };
    const FolderSource &source() const;
    // ScanFolderTree's recursion: lists folder (the path in the scan's form), keeps its
    // shortcut files in cell (none for -1) and stores each folder below it, each before the
    // folders inside it.
    void ScanSubfolders(const QString &folder, int cell);
    struct Child
    {
        QString path;
        quint64 inode = 0;
        std::optional<FileId> id;
    };
    // The subfolders of a listed folder that lead nowhere on the path.
    std::vector<Child> children(const std::vector<DirEntry> &entries, const QString &folder);
    void addChild(Child child);
    bool leadsToPath(const QString &child, quint64 inode, std::optional<FileId> &id);

    const FolderSource *m_source = nullptr;
    QThreadPool *m_pool = nullptr;
    int m_helpers = 0;
    QStringList m_folderList{QString()};
    std::vector<QStringList> m_shortcuts;
    qint32 m_folderCount = 0;
    std::vector<OnPath> m_path; // the folders above, then from the scanned one down
};

} // namespace orvanta
