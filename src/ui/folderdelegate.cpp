#include "folderdelegate.h"

#include "favorites/folderview.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QStyle>

namespace orvanta {

void FolderDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const bool open = index.data(FolderViewModel::EntryRole).toInt() < 0;
    const QStyle *style = option->widget ? option->widget->style() : QApplication::style();
    option->icon = style->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(16, 16);
}

void FolderDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    QStyleOptionViewItem indented = option;
    indented.rect.adjust(index.data(FolderViewModel::LevelRole).toInt() * kIndent, 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
    // The view with the focus frames its current entry, as list boxes do. The style draws its
    // frame only after a focus change by the keyboard, and in the highlight's colour, which
    // does not show on the open folder's highlight: a dotted frame in the highlight's text
    // colour does.
    if (option.state & QStyle::State_HasFocus) {
        const bool selected = option.state & QStyle::State_Selected;
        QPen pen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        pen.setStyle(Qt::DotLine);
        pen.setCosmetic(true);
        painter->save();
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(indented.rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
}

QSize FolderDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += index.data(FolderViewModel::LevelRole).toInt() * kIndent;
    return size;
}

} // namespace orvanta
