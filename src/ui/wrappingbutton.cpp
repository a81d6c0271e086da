#include "wrappingbutton.h"

#include "compacttext.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace orvanta {

void WrappingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    // The caption keeps clear of the bevel: a few pixels on every side.
    const int inset = std::max(3, fontMetrics().height() / 6);
    const QRect area = rect().adjusted(inset, inset, -inset, -inset);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    drawCompactText(painter, area, text(), Qt::AlignCenter);
}

} // namespace orvanta
