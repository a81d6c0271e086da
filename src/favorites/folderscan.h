#pragma once

#include "platform/filesystem.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <unordered_set>
#include <vector>

class QThreadPool;

namespace orvanta {

// Where a scan looks. The file system itself by default; a stand-in can report any listing
// and any identity.
class FolderSource
{
public:
    virtual ~FolderSource() = default;
    virtual FolderListing list(const QString &folder) const
    {
        return FileSystem::listFolder(folder);
    }
    virtual std::optional<FileId> id(const QString &path) const { return FileSystem::fileId(path); }
    virtual QString canonicalPath(const QString &path) const
    {
        return FileSystem::canonicalPath(path);
    }
    virtual bool isLink(const QString &path) const { return FileSystem::isLink(path); }
};

// Folders by their own device and inode.
using FolderIds = std::unordered_set<FileId, FileIdHash>;

// The one walk over a folder tree that every command makes (the batch, the export, the link
// check): it lists a folder and every folder below it, depth first, each folder before the
// folders inside it, in the listing's order. Each real folder (device and inode) is entered
// once, so every scan ends and takes each folder once however links fan out:
// - a folder link that leads into the walked tree (to its top or below) is not followed:
//   that folder has its own place in the walk;
// - nor is a link, or a path, to a folder above the scanned one;
// - a link that leads elsewhere is followed, and the folder walked there, unless the walk
//   has entered it already on another path (the first in the walk's order is kept).
// A second path is neither stored nor entered. Each folder is listed once, and its
// shortcut files are kept with it.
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
    // Folders more than this many levels below the scanned one are not entered (nor taken
    // as entered); below 0, none is too deep.
    void setDepthLimit(int levels) { m_depthLimit = levels; }
    // Each folder's shortcuts and subfolders in the order its .orvanta.ini keeps (the
    // browser's), rather than the listing's.
    void setBrowserOrder(bool on) { m_browserOrder = on; }
    // Asked before each folder is listed: once it is set, the scan ends with what it has.
    void setStop(const std::atomic<bool> *stop) { m_stop = stop; }

    // Returns the index of the last filled cell (FolderCount - 1), or -1 when the path does
    // not exist. The folders in "entered" count as entered already, as do the folders above
    // the scanned one: a path that leads to one of them is not scanned (-1), and no folder
    // inside is entered again. The walked tree is the one at top (by default the scanned
    // folder; the batch scans a folder's subfolders one by one, as parts of that folder's
    // tree): top is then a path with every link resolved, and entered holds it and the
    // folders above it.
    int ScanFolderTree(const QString &path, const FolderIds &entered = {}, const QString &top = {});

    const QStringList &FolderList() const { return m_folderList; }
    qint32 FolderCount() const { return m_folderCount; }
    // The shortcut files of cell i as its listing gave them; empty for a folder that could
    // not be listed.
    QStringList shortcutsOf(int i) const
    {
        return i >= 0 && size_t(i) < m_cells.size() ? m_cells[size_t(i)].shortcuts : QStringList();
    }
    // Why cell i could not be listed (an errno value); 0 when it was.
    int listingError(int i) const
    {
        return i >= 0 && size_t(i) < m_cells.size() ? m_cells[size_t(i)].error : 0;
    }
    // Whether the stop ended the scan before its end.
    bool stopped() const { return m_stopped; }

    // Whether the scan entered a folder of these: made with fewer folders taken as entered,
    // it is then not what a scan with these would give.
    bool overlaps(const FolderIds &entered) const;
    // Adds the folders the scan entered.
    void addEnteredTo(FolderIds &entered) const;

private:
    struct Cell
    {
        QStringList shortcuts;
        std::optional<FileId> id; // none when it could not be listed
        int error = 0;
    };
    const FolderSource &source() const;
    bool stopAsked();
    bool insideTop(const QString &link) const;
    // Stores the folder at path (in the scan's form) as a new cell, with what its listing
    // gave, and each folder below it, each before the folders inside it.
    void addFolder(const QString &path, FolderListing listing, int level);
    // ScanFolderTree's recursion: the subfolders of a listed folder.
    void ScanSubfolders(const QString &folder, const std::vector<DirEntry> &entries, int level);
    // The subfolders, listed by helpers, each into a part, joined in order.
    void scanSharedOut(const QStringList &subfolders, int level);

    const FolderSource *m_source = nullptr;
    QThreadPool *m_pool = nullptr;
    int m_helpers = 0;
    int m_depthLimit = -1;
    bool m_browserOrder = false;
    const std::atomic<bool> *m_stop = nullptr;
    bool m_stopped = false;
    QStringList m_folderList{QString()};
    std::vector<Cell> m_cells;
    qint32 m_folderCount = 0;
    FolderIds m_entered; // also the ones given, and the folders above
    QString m_top;       // the walked tree's top, links resolved, with a separator at its end
};

} // namespace orvanta
