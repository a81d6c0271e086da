/*
 * Finds a shortcut's icon through two caches, from shortcut path to icon and from icon file to
 * icon, so shortcuts sharing a file share one decoded image. The column model asks iconOf() from
 * data() and forgets everything on a reset.
 */
#include "shortcuticons.h"

#include <QPixmap>

namespace orvanta {

QIcon ShortcutIcons::iconOf(const QString &shortcutPath)
{
    if (const auto known = m_byShortcut.constFind(shortcutPath); known != m_byShortcut.constEnd())
        return *known;
    QIcon icon;
    const QString file = m_store.findFor(shortcutPath);
    if (!file.isEmpty()) {
        auto kept = m_byIcon.constFind(file);
        if (kept == m_byIcon.constEnd()) {
            QPixmap pixmap;
            // What the name says, read through the store's checks; a file that is not an
            // image Qt reads shows nothing.
            pixmap.loadFromData(m_store.readFound(file));
            // A failed read is kept as a null icon, so the file is not tried again until forget().
            kept = m_byIcon.insert(file, pixmap.isNull() ? QIcon() : QIcon(pixmap));
        }
        icon = *kept;
    }
    m_byShortcut.insert(shortcutPath, icon);
    return icon;
}

void ShortcutIcons::forget()
{
    m_store = KeptFacts::IconStore();
    m_byShortcut.clear();
    m_byIcon.clear();
}

ShortcutIconColumn::ShortcutIconColumn(int column, int pathRole, QObject *parent)
    : QIdentityProxyModel(parent), m_column(column), m_pathRole(pathRole)
{
    // Connected in the constructor, ahead of any view, so the old icons are gone before a view
    // hears of the reset.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { m_icons.forget(); });
}

QVariant ShortcutIconColumn::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DecorationRole || index.column() != m_column)
        return QIdentityProxyModel::data(index, role);
    // The path is read from this same cell, so the source model must answer the path role in this
    // column.
    const QIcon icon = m_icons.iconOf(QIdentityProxyModel::data(index, m_pathRole).toString());
    return icon.isNull() ? QIdentityProxyModel::data(index, role) : QVariant(icon);
}

} // namespace orvanta
