#include "folderscan.h"

#include "favoriteslog.h"
#include "foldercontents.h"
#include "keptfacts.h"

#include "platform/sharedwork.h"

#include <algorithm>

namespace orvanta {
namespace {

// The folder a path lies in, by its text; empty for a root.
QString parentPath(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(kPathSeparator);
    if (cut < 0 || path.size() <= 1)
        return {};
    return cut == 0 ? path.left(1) : path.left(cut);
}

} // namespace

const FolderSource &FolderScan::source() const
{
    static const FolderSource fileSystem;
    return m_source ? *m_source : fileSystem;
}

bool FolderScan::stopAsked()
{
    if (!m_stopped && m_stop && m_stop->load(std::memory_order_relaxed))
        m_stopped = true;
    return m_stopped;
}

bool FolderScan::insideTop(const QString &link) const
{
    const QString target = source().canonicalPath(link);
    // A link that leads nowhere any more has nothing to enter either.
    return target.isEmpty() || target.startsWith(m_top) || target + kPathSeparator == m_top;
}

int FolderScan::ScanFolderTree(const QString &path, const FolderIds &entered, const QString &top)
{
    m_folderList = QStringList{QString()};
    m_cells.clear();
    m_folderCount = 0;
    m_stopped = false;
    m_entered = entered;
    if (path.isEmpty())
        return -1;
    const auto id = source().id(path);
    if (!id)
        return -1;
    // The folder is used in its absolute, cleaned form, never resolved through links: the
    // levels of the paths below it must grow by one per step down.
    const QString normalised = FileSystem::absoluteNormalised(path);
    m_top = top.isEmpty() ? source().canonicalPath(normalised) : top;
    if (!m_top.endsWith(kPathSeparator))
        m_top.append(kPathSeparator);
    // A part of a larger tree comes with the folders above that tree.
    if (top.isEmpty())
        for (QString up = parentPath(normalised); !up.isEmpty(); up = parentPath(up))
            if (const auto above = source().id(up))
                m_entered.insert(*above);
    if (m_entered.contains(*id))
        return -1;
    // A part of a larger tree (a subfolder of the batch's folder) that is a link into it.
    if (!top.isEmpty() && source().isLink(normalised) && insideTop(normalised))
        return -1;
    FolderListing listing = source().list(normalised);
    if (listing.ok && listing.id != *id && m_entered.contains(listing.id))
        return -1; // replaced meanwhile by a folder entered already
    m_entered.insert(*id);
    m_folderList.clear();
    addFolder(normalised, std::move(listing), 0);
    m_folderList[0] = path;
    return m_folderCount - 1;
}

void FolderScan::addFolder(const QString &path, FolderListing listing, int level)
{
    m_folderList.append(path);
    Cell cell;
    if (listing.ok && m_browserOrder)
        KeptFacts::putInKeptOrder(path, listing.entries);
    if (listing.ok) {
        cell.shortcuts = FolderContents::shortcutFiles(listing.entries);
        cell.id = listing.id;
        m_entered.insert(listing.id);
    } else {
        // Folders that cannot be listed keep their place, with nothing in them.
        qCInfo(lcFavorites) << "scan: cannot list folder" << path;
        cell.error = listing.error;
    }
    m_cells.push_back(std::move(cell));
    ++m_folderCount;
    if (listing.ok)
        ScanSubfolders(path, listing.entries, level);
}

void FolderScan::ScanSubfolders(const QString &folder, const std::vector<DirEntry> &entries,
                                int level)
{
    if (m_depthLimit >= 0 && level >= m_depthLimit)
        return;
    QStringList subfolders;
    for (const DirEntry &e : entries) {
        if (e.kind != EntryKind::Folder || KeptFacts::isOwnHiddenName(e.name))
            continue;
        QString child = FileSystem::childPath(folder, FolderContents::TrimAtNul(e.name));
        if (e.isLink && insideTop(child))
            continue;
        subfolders.append(std::move(child));
    }
    if (m_pool && m_helpers >= 1 && level == 0 && subfolders.size() >= 2) {
        scanSharedOut(subfolders, level);
        return;
    }
    for (const QString &child : subfolders) {
        if (stopAsked())
            return;
        FolderListing listing = source().list(child);
        if (listing.ok && m_entered.contains(listing.id))
            continue; // a second path to a folder entered already
        addFolder(child, std::move(listing), level + 1);
    }
}

void FolderScan::scanSharedOut(const QStringList &subfolders, int level)
{
    // Each subtree is scanned into a part of its own, knowing only what was entered before
    // the parts began. A part that entered a folder an earlier part entered too is scanned
    // again, after those before it, so that the result is the one of a single thread.
    const auto scanPart = [&](FolderScan &part, const QString &child) {
        part.m_depthLimit = m_depthLimit;
        part.m_browserOrder = m_browserOrder;
        part.m_stop = m_stop;
        part.m_entered = m_entered;
        part.m_top = m_top;
        part.m_folderList.clear();
        if (part.stopAsked())
            return;
        FolderListing listing = part.source().list(child);
        if (listing.ok && part.m_entered.contains(listing.id))
            return;
        part.addFolder(child, std::move(listing), level + 1);
    };
    std::vector<FolderScan> parts(size_t(subfolders.size()), FolderScan(m_source));
    runShared(m_pool, m_helpers, parts.size(),
              [&](size_t i) { scanPart(parts[i], subfolders.at(qsizetype(i))); });
    for (size_t i = 0; i < parts.size(); ++i) {
        FolderScan &part = parts[i];
        if (part.overlaps(m_entered)) {
            part = FolderScan(m_source);
            scanPart(part, subfolders.at(qsizetype(i)));
        }
        m_folderList.append(part.m_folderList);
        for (Cell &cell : part.m_cells) {
            if (cell.id)
                m_entered.insert(*cell.id);
            m_cells.push_back(std::move(cell));
        }
        m_folderCount += part.m_folderCount;
        m_stopped = m_stopped || part.m_stopped;
    }
}

bool FolderScan::overlaps(const FolderIds &entered) const
{
    return std::any_of(m_cells.begin(), m_cells.end(),
                       [&](const Cell &cell) { return cell.id && entered.contains(*cell.id); });
}

void FolderScan::addEnteredTo(FolderIds &entered) const
{
    for (const Cell &cell : m_cells)
        if (cell.id)
            entered.insert(*cell.id);
}

} // namespace orvanta
