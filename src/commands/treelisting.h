#pragma once

#include "favorites/folderscan.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

class QThreadPool;

namespace orvanta {

// The folders of a tree as the cleanup finders see them, from one scan of the project's
// (FolderScan). A link is never entered nor taken for a shortcut: a fix that removed or moved
// what lies behind it would reach outside the tree, or take the one file two names share.
// Each folder also knows whether it holds anything but folders and the program's own hidden
// files, which is what makes a folder empty.
class TreeListing
{
public:
    TreeListing();
    TreeListing(const TreeListing &) = delete;
    TreeListing &operator=(const TreeListing &) = delete;

    // Scans root (absolute) with up to helpers threads of pool; false when it is not a folder
    // that can be listed, or when stop was set before the scan's end.
    bool scan(const QString &root, QThreadPool *pool = nullptr, int helpers = 0,
              const std::atomic<bool> *stop = nullptr);

    const QString &root() const { return m_root; }
    int count() const { return int(m_scan.FolderCount()); }
    // Folder i's absolute path; folder 0 is the root, each folder comes before those inside it.
    const QString &path(int i) const { return m_scan.FolderList().at(i); }
    // Its path below the root, with "/"; empty for the root.
    QString relative(int i) const;
    // Its shortcut files, hidden ones and links left out, in the listing's order.
    QStringList shortcutsOf(int i) const { return m_scan.shortcutsOf(i); }
    // Whether it holds anything but folders and the program's own hidden files: a file, a
    // link, a device, or a folder the scan did not enter. A folder that could not be listed
    // counts as holding something.
    bool holdsOther(int i) const { return m_holdsOther.at(size_t(i)) != 0; }
    // The folder it lies in; -1 for the root.
    int parentOf(int i) const { return m_parents.at(size_t(i)); }

    // Whether a name is one of the program's own hidden files or folders (the kept facts, the
    // icons), which make no folder full; anyone else's hidden file does.
    static bool isOwnHiddenFile(const QString &name);

private:
    // The file system as the finders want it: links shown as what they are, not entered.
    class Source : public FolderSource
    {
    public:
        explicit Source(TreeListing &owner) : m_owner(owner) {}
        FolderListing list(const QString &folder) const override;

    private:
        TreeListing &m_owner;
    };

    Source m_source;
    FolderScan m_scan;
    QString m_root;
    std::vector<int> m_parents;
    struct Listed
    {
        bool other = false; // anything but folders and our hidden files
        int folders = 0;    // folders, to be matched with those the scan entered
    };
    mutable std::mutex m_mutex; // the scan's helpers list folders side by side
    QHash<QString, Listed> m_listed;
    std::vector<char> m_holdsOther;
};

} // namespace orvanta
