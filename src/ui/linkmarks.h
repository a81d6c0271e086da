#pragma once

#include "shortcuticons.h"

#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>

#include <functional>

namespace orvanta {

class ShortcutList;
struct LinkResult;

// The shortcut list as the window shows it: a shortcut that the last link check found dead
// or doubtful keeps its name and tick, and gets a mark, a colour and the reason as its tip;
// any other shows its kept icon, if it has one.
// A shortcut's address is read only when its row is shown, once.
class LinkMarks : public QIdentityProxyModel
{
    Q_OBJECT

public:
    // The last check's verdict of an address, or nothing.
    using VerdictOf = std::function<const LinkResult *(const QString &address)>;

    LinkMarks(ShortcutList &list, VerdictOf verdictOf, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    // The check's results changed: every row is looked at again.
    void refresh();

private:
    const LinkResult *verdictOfRow(int row) const;

    ShortcutList &m_list;
    VerdictOf m_verdictOf;
    mutable QHash<QString, QString> m_addresses; // by file path, of the rows shown so far
    mutable ShortcutIcons m_icons;               // where no mark stands
    QIcon m_deadIcon;
    QIcon m_doubtfulIcon;
};

} // namespace orvanta
