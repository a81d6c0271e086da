/*
 * Scans a tree once and keeps each folder's parent index and whether it holds anything but
 * folders. While the scan runs, Source notes in m_listed what each listing showed, under a mutex
 * as helpers may list at once. Afterwards those notes are matched with the folders entered, then
 * dropped.
 */
#include "treelisting.h"

#include "favorites/keptfacts.h"
#include "platform/filesystem.h"

namespace orvanta {

TreeListing::TreeListing() : m_source(*this), m_scan(&m_source) {}

FolderListing TreeListing::Source::list(const QString &folder) const
{
    FolderListing listing = FileSystem::listFolder(folder);
    if (!listing.ok)
        return listing;
    Listed listed;
    for (DirEntry &e : listing.entries) {
        if (e.isLink)
            e.kind = EntryKind::Other; // neither entered nor read as a shortcut
        if (isOwnHiddenFile(e.name))
            continue; // the scan passes over our own folders too
        if (e.kind == EntryKind::Folder)
            ++listed.folders;
        else
            listed.other = true;
    }
    const std::lock_guard lock(m_owner.m_mutex);
    m_owner.m_listed.insert(folder, listed);
    return listing;
}

bool TreeListing::isOwnHiddenFile(const QString &name)
{
    return KeptFacts::isOwnHiddenName(name);
}

bool TreeListing::scan(const QString &root, QThreadPool *pool, int helpers,
                       const std::atomic<bool> *stop)
{
    m_root = FileSystem::absoluteNormalised(root);
    m_listed.clear();
    m_parents.clear();
    m_holdsOther.clear();
    m_scan.setHelpers(pool, helpers);
    m_scan.setStop(stop);
    if (!FileSystem::isFolder(m_root) || m_scan.ScanFolderTree(m_root) < 0 || m_scan.stopped() ||
        !m_listed.contains(m_root))
        return false;
    QHash<QString, int> index;
    index.reserve(count());
    m_parents.reserve(size_t(count()));
    std::vector<int> entered(size_t(count()), 0);
    for (int i = 0; i < count(); ++i) {
        const QString &p = path(i);
        index.insert(p, i);
        // For /a/b/c the key is /a/b, indexed already because parents come first. For /x under a
        // root of / the key is empty, and the default 0 gives the root.
        m_parents.push_back(i == 0 ? -1 : index.value(p.left(p.lastIndexOf(u'/')), 0));
        if (i > 0)
            ++entered[size_t(m_parents.back())];
    }
    m_holdsOther.resize(size_t(count()));
    for (int i = 0; i < count(); ++i) {
        const auto it = m_listed.constFind(path(i));
        // A folder without a note counts as holding something. With 3 subfolders listed but 2
        // entered, the one left out does too.
        m_holdsOther[size_t(i)] =
            it == m_listed.cend() || it->other || it->folders != entered[size_t(i)];
    }
    m_listed = {};
    return true;
}

QString TreeListing::relative(int i) const
{
    // A root of / already ends in the separator; any other needs one more character skipped.
    return i == 0 ? QString() : path(i).mid(m_root.size() + (m_root.endsWith(u'/') ? 0 : 1));
}

} // namespace orvanta
