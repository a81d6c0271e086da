#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace orvanta {

// Draws text wrapped to the box in the painter's font, with its lines as close as the
// ideographs' own box allows. The CJK fonts ask for half an em more per line than that,
// which the windows' small fixed controls, sized for tighter fonts, have no room for. Lines are
// broken so that a slanted face stays inside the box too.
void drawCompactText(QPainter &painter, const QRectF &box, const QString &text,
                     Qt::Alignment alignment);

} // namespace orvanta
