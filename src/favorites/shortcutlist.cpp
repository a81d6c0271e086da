/*
 * Holds the shortcuts as a flat checkable list model, so a view and other code can change the same
 * ticks. A tick set in a view comes through setData() into setTicked(), the same path direct
 * callers use, and reaches views again as dataChanged. Changes to the set of rows are bracketed by
 * the begin and end calls of QAbstractItemModel, which views need to stay in step with m_items.
 */
#include "shortcutlist.h"

#include "platform/filesystem.h"

namespace orvanta {

ShortcutList::ShortcutList(QObject *parent) : QAbstractListModel(parent) {}

QString ShortcutList::name(int i) const
{
    return valid(i) ? m_items[size_t(i)].name : QString();
}

QString ShortcutList::fileName(int i) const
{
    return valid(i) ? m_items[size_t(i)].fileName : QString();
}

bool ShortcutList::isTicked(int i) const
{
    return valid(i) && m_items[size_t(i)].ticked;
}

void ShortcutList::setTicked(int i, bool ticked)
{
    // An unchanged tick sends no signal, so a slot that sets the same value again cannot start a
    // loop.
    if (!valid(i) || m_items[size_t(i)].ticked == ticked)
        return;
    m_items[size_t(i)].ticked = ticked;
    const QModelIndex at = index(i);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

void ShortcutList::flipAllTicks()
{
    // With no items, count() - 1 would be -1 and dataChanged would carry invalid indexes.
    if (m_items.empty())
        return;
    for (Item &item : m_items)
        item.ticked = !item.ticked;
    emit dataChanged(index(0), index(count() - 1), {Qt::CheckStateRole});
}

void ShortcutList::tickAll()
{
    if (m_items.empty())
        return;
    for (Item &item : m_items)
        item.ticked = true;
    emit dataChanged(index(0), index(count() - 1), {Qt::CheckStateRole});
}

void ShortcutList::shorten(int i)
{
    if (!valid(i))
        return;
    Item &item = m_items[size_t(i)];
    // Works from the file name again, not from the name shown now, so a second call cannot cut
    // further: if shownName gives "news.url", the result is "news" each time.
    const QString whole = FileSystem::shownName(item.fileName);
    const QString shown = item.fileName.size() > 4 ? whole.left(whole.size() - 4) : whole;
    if (shown == item.name)
        return;
    item.name = shown;
    const QModelIndex at = index(i);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void ShortcutList::clear()
{
    assign(QString(), {}, false);
}

void ShortcutList::assign(const QString &folder, const QStringList &fileNames, bool ticked)
{
    beginResetModel();
    m_folder = folder;
    m_items.clear();
    m_items.reserve(size_t(fileNames.size()));
    for (const QString &fileName : fileNames)
        m_items.push_back(Item{fileName, FileSystem::shownName(fileName), ticked});
    endResetModel();
}

void ShortcutList::append(const QString &fileName, bool ticked)
{
    // The rows are numbered as they will be after the insertion, first and last inclusive: with 3
    // items, 3 to 3 announces one new row. count() must therefore be taken before push_back.
    beginInsertRows({}, count(), count());
    m_items.push_back(Item{fileName, FileSystem::shownName(fileName), ticked});
    endInsertRows();
}

int ShortcutList::rowCount(const QModelIndex &parent) const
{
    // The items of a flat list have no children; only the invalid root index has rows.
    return parent.isValid() ? 0 : count();
}

QVariant ShortcutList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !valid(index.row()))
        return {};
    const Item &item = m_items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item.name;
    case Qt::CheckStateRole:
        return item.ticked ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool ShortcutList::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || !valid(index.row()))
        return false;
    // Qt::PartiallyChecked counts as unticked.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ShortcutList::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

} // namespace orvanta
