#include "compacttext.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <vector>

namespace orvanta {
namespace {

// The ideographic em box of the CJK fonts reaches 0.88 em above the baseline.
constexpr qreal kEmAscent = 0.88;
// Lines are spaced a tenth of an em apart, where the box leaves room for that.
constexpr qreal kLineStep = 1.1;
// Synthetic italics lean by 12 degrees: tan 12° of the glyph's height.
constexpr qreal kSlant = 0.21256;

// Whether the font engine draws the font's italic leaning. The CJK fonts have no italic face,
// and where the engine does not slant their upright one the text is drawn sheared instead.
bool engineLeans(const QFont &font)
{
    const auto draw = [&](bool italic) {
        QImage image(48, 48, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QFont f = font;
        f.setItalic(italic);
        f.setPixelSize(32);
        QPainter p(&image);
        p.setFont(f);
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("I"));
        return image;
    };
    return draw(true) != draw(false);
}

} // namespace

void drawCompactText(QPainter &painter, const QRectF &box, const QString &text,
                     Qt::Alignment alignment)
{
    const QFont font = painter.font();
    const QFontMetricsF metrics(font, painter.device());
    qreal em = metrics.horizontalAdvance(QChar(0x3000)); // the ideographic space
    if (em <= 0)
        em = metrics.height();
    const qreal slant = font.italic() ? kSlant * kEmAscent * em : 0;

    QTextLayout layout(text, font, painter.device());
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal width = std::max<qreal>(box.width() - slant, em);
    std::vector<QTextLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back(line);
    }
    layout.endLayout();
    if (lines.empty())
        return;

    const qreal count = qreal(lines.size());
    qreal step = std::min(metrics.lineSpacing(), kLineStep * em);
    if (count > 1)
        step = std::max(em, std::min(step, (box.height() - em) / (count - 1)));
    const qreal block = step * (count - 1) + em;
    qreal top = box.top();
    if (alignment & Qt::AlignVCenter)
        top += (box.height() - block) / 2;
    else if (alignment & Qt::AlignBottom)
        top += box.height() - block;
    const bool shear = font.italic() && !engineLeans(font);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const qreal baseline = top + step * qreal(i) + kEmAscent * em;
        lines[i].setPosition(QPointF(0, baseline - lines[i].ascent()));
        if (!shear)
            continue;
        // Leaning about the baseline, into the room the lines were narrowed by.
        const QTransform saved = painter.transform();
        QTransform lean;
        lean.translate(0, baseline);
        lean.shear(-kSlant, 0);
        lean.translate(0, -baseline);
        painter.setTransform(lean * saved);
        lines[i].draw(&painter, QPointF(box.left(), 0));
        painter.setTransform(saved);
    }
    if (!shear)
        layout.draw(&painter, QPointF(box.left(), 0));
}

} // namespace orvanta
