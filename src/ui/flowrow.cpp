/*
 * Lays widgets out from left to right and starts a new row when the next one does not fit. One
 * routine, arrange, both measures and places: heightForWidth runs it without moving anything and
 * setGeometry runs it for real, so the height asked for agrees with the rows made. The layout owns
 * its items and deletes them at its end.
 */
#include "flowrow.h"

#include <QStyle>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace orvanta {

FlowRow::~FlowRow()
{
    // takeAt gives null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// The index is clamped: -1 inserts at the front and one past the end appends. The sizes cached by
// the parent are out of date after this, hence the invalidation.
void FlowRow::insertWidget(int index, QWidget *widget)
{
    addChildWidget(widget);
    m_items.insert(std::clamp(index, 0, int(m_items.size())), new QWidgetItem(widget));
    invalidate();
}

void FlowRow::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowRow::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowRow::itemAt(int index) const
{
    // An index out of range gives null, which is how Qt's walks over a layout find its end.
    return m_items.value(index);
}

QLayoutItem *FlowRow::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowRow::expandingDirections() const
{
    return {};
}

bool FlowRow::hasHeightForWidth() const
{
    return true;
}

int FlowRow::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// Room for the largest single item, as the rows can wrap down to one item each.
QSize FlowRow::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowRow::sizeHint() const
{
    // All in one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? gap(Qt::Horizontal) : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Returns the height used, margins included. Three items of 40 by 20 in a width of 100, with gaps
// of 6 and no margins, start at 0 and 46; the third would end at 132, so it opens a second row at
// 26 and the height is 46.
int FlowRow::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Every row as high as the highest item, each item in the middle of it (a tick beside
    // the buttons), as in a box layout.
    int rowHeight = 0;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            rowHeight = std::max(rowHeight, item->sizeHint().height());
    int x = area.x();
    int y = area.y();
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // The first item of a row stays there even when it is too wide, or an empty row would come
        // before it. The 1 is added because QRect's right edge is its last pixel inside.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + gap(Qt::Vertical);
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y + (rowHeight - size.height()) / 2), size));
        x += size.width() + gap(Qt::Horizontal);
    }
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}

// A spacing of zero or more is used both ways. Otherwise the parent's style decides for each
// direction, with 6 where there is no parent to ask.
int FlowRow::gap(Qt::Orientation orientation) const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget *parent = parentWidget();
    if (!parent)
        return 6;
    return parent->style()->pixelMetric(orientation == Qt::Horizontal
                                            ? QStyle::PM_LayoutHorizontalSpacing
                                            : QStyle::PM_LayoutVerticalSpacing,
                                        nullptr, parent);
}

} // namespace orvanta
