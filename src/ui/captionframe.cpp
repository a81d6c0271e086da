#include "captionframe.h"

#include "compacttext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <qdrawutil.h>

#include <cmath>

namespace orvanta {

void CaptionFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetricsF metrics(font());
    const qreal em = metrics.horizontalAdvance(QChar(0x3000));
    const int middle = int(std::lround(em / 2));

    // An etched line in shades of the back colour; the styles' own group frame would start
    // below a full line of caption.
    const QColor back = palette().color(QPalette::Window);
    QPalette shades = palette();
    shades.setColor(QPalette::Light, back.lighter(125));
    shades.setColor(QPalette::Dark, back.darker(150));
    qDrawShadeRect(&painter, rect().adjusted(0, middle, 0, 0), shades, true, 1);

    const int indent = int(std::lround(em / 2));
    const QRectF caption(indent, 0, metrics.horizontalAdvance(title()), em);
    painter.fillRect(caption.adjusted(-2, 0, 2, 0), palette().color(QPalette::Window));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    drawCompactText(painter, caption.adjusted(0, 0, 1, 0), title(), Qt::AlignLeft | Qt::AlignTop);
}

} // namespace orvanta
