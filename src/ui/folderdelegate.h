#pragma once

#include <QStyledItemDelegate>

namespace orvanta {

// Draws the folder view as a folder list: each level indented, open folders down to the
// current one, closed folders below it.
class FolderDelegate : public QStyledItemDelegate
{
public:
    explicit FolderDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    static constexpr int kIndent = 10;
};

} // namespace orvanta
