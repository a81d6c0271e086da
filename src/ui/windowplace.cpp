#include "windowplace.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int kFrameSide = 4; // the frame's left, right and bottom, before it is known

// The frame is known once the window has been shown; before, the style's title bar.
QMargins frameOf(const QWidget &window)
{
    if (const QWindow *shown = window.windowHandle(); shown && !shown->frameMargins().isNull())
        return shown->frameMargins();
    return {kFrameSide, window.style()->pixelMetric(QStyle::PM_TitleBarHeight), kFrameSide,
            kFrameSide};
}

} // namespace

QSize roomOnScreen(const QWidget &window)
{
    const QScreen *screen = window.screen();
    return screen ? screen->availableSize().shrunkBy(frameOf(window)) : QSize();
}

void placeOnScreen(QWidget &window, const QPoint &centre)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    window.resize(
        window.size().boundedTo(room.size().shrunkBy(frame)).expandedTo(window.minimumSizeHint()));
    QRect place = window.rect();
    place.moveCenter(centre);
    // A move places the frame. Within the screen where it fits; where it does not, its top
    // left corner on it.
    QRect outer(place.topLeft(), window.size().grownBy(frame));
    outer.moveLeft(std::max(room.left(), std::min(outer.left(), room.right() + 1 - outer.width())));
    outer.moveTop(std::max(room.top(), std::min(outer.top(), room.bottom() + 1 - outer.height())));
    window.move(outer.topLeft());
}

} // namespace orvanta
