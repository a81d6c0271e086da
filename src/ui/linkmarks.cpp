/*
 * Decides how a shortcut row looks at the moment a view asks for its decoration, colour or tip.
 * data() calls verdictOfRow(), which goes from the row to a file path, from the path to an address
 * and from the address to a verdict. Addresses and icons are cached by these const calls until the
 * list is reset, while verdicts are asked for each time, so refresh() only has to make the views
 * ask again.
 */
#include "linkmarks.h"

#include "favorites/shortcutlist.h"
#include "favorites/shortcutreader.h"
#include "linkcheck/linkresult.h"

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace orvanta {

namespace {

// The pen is off for the disc, so it gets no outline, and white afterwards for the sign. Starting
// at 1 with a size of 14 leaves one pixel clear on each side of the 16.
QIcon markIcon(const QColor &colour, const QString &sign)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(1, 1, 14, 14);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, sign);
    return QIcon(pixmap);
}

const QColor kDeadColour(0xc0, 0x10, 0x10);
const QColor kDoubtfulColour(0xb0, 0x60, 0x00);

} // namespace

LinkMarks::LinkMarks(ShortcutList &list, VerdictOf verdictOf, QObject *parent)
    : QIdentityProxyModel(parent), m_list(list), m_verdictOf(std::move(verdictOf))
{
    m_deadIcon = markIcon(kDeadColour, QStringLiteral("×"));
    m_doubtfulIcon = markIcon(kDoubtfulColour, QStringLiteral("?"));
    setSourceModel(&list);
    connect(&list, &QAbstractItemModel::modelReset, this, [this] {
        m_addresses.clear();
        m_icons.forget();
    });
}

void LinkMarks::refresh()
{
    // Without rows the last index would be row -1, which is invalid, so nothing is emitted.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0),
                         {Qt::DecorationRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

const LinkResult *LinkMarks::verdictOfRow(int row) const
{
    if (!m_verdictOf || row < 0 || row >= m_list.count())
        return nullptr;
    const QString path = m_list.folder() + u'/' + m_list.fileName(row);
    auto address = m_addresses.constFind(path);
    // An empty address is cached too, so a file that gave none is not read again before the next
    // reset.
    if (address == m_addresses.constEnd())
        address = m_addresses.insert(path, ShortcutReader::readAddress(path));
    if (address->isEmpty())
        return nullptr;
    const LinkResult *result = m_verdictOf(*address);
    if (!result || (result->verdict != Verdict::dead && result->verdict != Verdict::doubtful))
        return nullptr;
    return result;
}

QVariant LinkMarks::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DecorationRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole)
        return QIdentityProxyModel::data(index, role);
    const LinkResult *result = verdictOfRow(index.row());
    if (!result && role == Qt::DecorationRole && index.row() < m_list.count()) {
        const QIcon icon = m_icons.iconOf(m_list.folder() + u'/' + m_list.fileName(index.row()));
        // A null icon falls through to whatever decoration the list itself gives.
        if (!icon.isNull())
            return icon;
    }
    if (!result)
        return QIdentityProxyModel::data(index, role);
    const bool dead = result->verdict == Verdict::dead;
    switch (role) {
    case Qt::DecorationRole:
        return dead ? m_deadIcon : m_doubtfulIcon;
    case Qt::ForegroundRole:
        return QBrush(dead ? kDeadColour : kDoubtfulColour);
    // Only the tip role can get here, since the check at the top let just three roles pass.
    default: {
        // The name stays in the tip, with what the check found below it.
        const QString found =
            QStringLiteral("%1: %2").arg(verdictCaption(result->verdict), reasonWord(*result));
        const QString name = QIdentityProxyModel::data(index, role).toString();
        return name.isEmpty() ? found : name + u'\n' + found;
    }
    }
}

} // namespace orvanta
