/*
 * Presents a folder path as a flat list of rows: its ancestors, the folder itself and its
 * subfolders. Each change of folder goes through moveTo(), which rebuilds the ancestors at once
 * but only drops the subfolder list; setBrowserOrder() drops it too. The next call of
 * subfolders(), reached through ListCount() and so through rowCount(), reads the directory again.
 * A plain query from a view can therefore touch the disk, and its answer stays cached until the
 * next reset.
 */
#include "folderview.h"

#include "favoriteslog.h"
#include "keptfacts.h"

#include "platform/filesystem.h"

namespace orvanta {
namespace {

// Length of the root part of an absolute path: 1 for "/", 0 for a relative path.
qsizetype rootLength(const QString &path)
{
    return path.startsWith(kPathSeparator) ? 1 : 0;
}

QString displayName(const QString &path)
{
    const qsizetype root = rootLength(path);
    if (path.size() <= root)
        return path;
    return FileSystem::shownName(path.mid(path.lastIndexOf(kPathSeparator) + 1));
}

} // namespace

FolderViewModel::FolderViewModel(QObject *parent) : QAbstractListModel(parent) {}

// "/a/b" gives "/a"; "/a" gives "/", because its last separator lies inside the root part; "/"
// gives an empty string, which ends the loop in moveTo().
QString FolderViewModel::parentOf(const QString &path)
{
    const qsizetype root = rootLength(path);
    if (path.size() <= root)
        return {};
    const qsizetype cut = path.lastIndexOf(kPathSeparator);
    if (cut < root)
        return path.left(root);
    return path.left(cut);
}

bool FolderViewModel::setPath(const QString &path)
{
    if (!FileSystem::isFolder(path))
        return false;
    moveTo(path);
    return true;
}

void FolderViewModel::enterScanned(const QString &path)
{
    moveTo(path);
}

void FolderViewModel::moveTo(const QString &path)
{
    const QString normalised = FileSystem::absoluteNormalised(path);
    beginResetModel();
    m_path = normalised;
    m_ancestors.clear();
    for (QString up = parentOf(m_path); !up.isEmpty(); up = parentOf(up))
        m_ancestors.append(up);
    m_subfolders.reset();
    m_listIndex = -1;
    endResetModel();
    // Sent after the reset has ended, so that a slot asking the model finds the new rows.
    emit pathChanged(m_path);
}

const QStringList &FolderViewModel::subfolders() const
{
    if (!m_subfolders) {
        QStringList names;
        if (!m_path.isEmpty()) {
            if (auto entries = FileSystem::listDirectory(m_path, true)) {
                // The whole listing is sorted, files included; the filter below keeps that order
                // for the folders.
                if (m_browserOrder && !entries->empty())
                    KeptFacts::putInOrder(*entries, KeptFacts::readFolderFacts(m_path));
                for (const DirEntry &e : *entries)
                    if (e.kind == EntryKind::Folder && !KeptFacts::isOwnHiddenName(e.name))
                        names.append(FileSystem::childPath(m_path, e.name));
            } else {
                qCInfo(lcFavorites) << "folder view: cannot list folder" << m_path;
            }
        }
        // A failed listing is stored as an empty list as well, so it is not tried again until a
        // move or a change of order.
        m_subfolders = std::move(names);
    }
    return *m_subfolders;
}

void FolderViewModel::setBrowserOrder(bool on)
{
    if (on == m_browserOrder)
        return;
    beginResetModel();
    m_browserOrder = on;
    m_subfolders.reset();
    // In the new order the same index could name another subfolder.
    m_listIndex = -1;
    endResetModel();
}

QString FolderViewModel::List(int entry) const
{
    if (entry == -1)
        return m_path;
    if (entry < -1) {
        // Entry -2 becomes 0, the nearest ancestor, and -3 becomes 1; beyond the root the result
        // is empty.
        const int up = -2 - entry;
        return up < m_ancestors.size() ? m_ancestors.at(up) : QString();
    }
    const QStringList &subs = subfolders();
    return entry < subs.size() ? subs.at(entry) : QString();
}

int FolderViewModel::ListCount() const
{
    return int(subfolders().size());
}

void FolderViewModel::setListIndex(int entry)
{
    // An index out of range leaves the old one in place. With two ancestors and three subfolders,
    // -3 to 2 are accepted.
    if (entry >= -1 - ancestorCount() && entry < ListCount())
        m_listIndex = entry;
}

int FolderViewModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || m_path.isEmpty())
        return 0;
    return ancestorCount() + 1 + ListCount();
}

QVariant FolderViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int entry = entryForRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayName(List(entry));
    case Qt::ToolTipRole:
        return FileSystem::shownPath(List(entry));
    case PathRole:
        return List(entry);
    case LevelRole:
        // For "/a/b" the rows 0, 1 and 2 are "/", "/a" and "/a/b", each at the level of its row;
        // its subfolders all share level 3.
        return entry < 0 ? index.row() : ancestorCount() + 1;
    case EntryRole:
        return entry;
    case IsCurrentRole:
        return entry == -1;
    default:
        return {};
    }
}

} // namespace orvanta
