/*
 * Draws the caption through drawCompactText() in place of QLabel's own painting, keeping the
 * label's font, colour and alignment.
 */
#include "waitlabel.h"

#include "compacttext.h"

#include <QPainter>

namespace orvanta {

void WaitLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    drawCompactText(painter, contentsRect(), text(), alignment());
}

} // namespace orvanta
