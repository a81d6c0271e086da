#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace orvanta {

// The option dialogs: a sizable frame with a minimise box and no maximise box, the main
// window's back colour, no owner, centred on the screen.
inline void setUpOptionDialog(QWidget *w, const QString &caption, int clientWidth, int clientHeight)
{
    w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    w->setWindowTitle(caption);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(255, 192, 128));
    w->setPalette(p);
    w->setAutoFillBackground(true);
    w->resize(clientWidth, clientHeight);
}

} // namespace orvanta
