#pragma once

#include <QLayout>
#include <QList>

namespace orvanta {

// A row of buttons, from the left, that goes on in a second row (and a third, …) where the
// window is too narrow for all of them: on a small screen, or at a large scale, none is cut
// or pushed out of the window, and the window may be as narrow as its widest button.
class FlowRow : public QLayout
{
public:
    FlowRow() = default;
    ~FlowRow() override;
    FlowRow(const FlowRow &) = delete;
    FlowRow &operator=(const FlowRow &) = delete;

    // At index (from the left), as QBoxLayout::insertWidget() does.
    void insertWidget(int index, QWidget *widget);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in rect (or only measures, when place is false); the height used.
    int arrange(const QRect &rect, bool place) const;
    int gap(Qt::Orientation orientation) const;

    QList<QLayoutItem *> m_items;
};

} // namespace orvanta
