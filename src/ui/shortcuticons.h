#pragma once

#include "favorites/keptfacts.h"

#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QString>

namespace orvanta {

// The kept icons of shortcuts (their IconFile, as KeptFacts::IconStore finds it), as the
// window shows them beside the names; each shortcut looked at once, each icon read once.
class ShortcutIcons
{
public:
    // No icon (a null one) for a shortcut without a kept icon.
    QIcon iconOf(const QString &shortcutPath);
    // Files may have changed: everything is looked at again.
    void forget();

private:
    KeptFacts::IconStore m_store;
    QHash<QString, QIcon> m_byShortcut;
    QHash<QString, QIcon> m_byIcon;
};

// A model with the shortcuts' icons in one column: each row's shortcut path is its data in
// pathRole, and that column's decoration its icon.
class ShortcutIconColumn : public QIdentityProxyModel
{
    Q_OBJECT

public:
    ShortcutIconColumn(int column, int pathRole, QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;

private:
    int m_column;
    int m_pathRole;
    mutable ShortcutIcons m_icons;
};

} // namespace orvanta
