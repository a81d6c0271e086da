#pragma once

class QPoint;
class QSize;
class QWidget;

namespace orvanta {

// Places a window that is about to be shown with its centre at centre, as large as it asks
// to be where the screen has room: on a small screen (or at a large scale) it shrinks to the
// screen, never below the size its layout needs, and it is moved so that its top left corner,
// with the title bar, stays on the screen, where the user can reach its buttons and its close
// box. A window centred on a larger owner would otherwise open partly above the screen.
void placeOnScreen(QWidget &window, const QPoint &centre);

// The largest size the window can have with its frame on its screen (an invalid size when it
// has none): the frame as the window system reports it once shown, before that a guess.
QSize roomOnScreen(const QWidget &window);

} // namespace orvanta
