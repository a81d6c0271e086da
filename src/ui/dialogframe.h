#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include <utility>

namespace orvanta {

// The back colour of the program's windows.
inline void paintBack(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(255, 192, 128));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// A control on parent with the name and place its window layout gives it; the arguments
// before the parent go to its constructor.
template <typename Control, typename... Args>
Control *makeControl(QWidget *parent, const QString &name, const QRect &geometry, Args &&...args)
{
    auto *control = new Control(std::forward<Args>(args)..., parent);
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}

// The option dialogs: a sizable frame with a minimise box and no maximise box, the main
// window's back colour, no owner, centred on the screen.
inline void setUpOptionDialog(QWidget *w, const QString &caption, int clientWidth, int clientHeight)
{
    w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    w->setWindowTitle(caption);
    paintBack(w);
    w->resize(clientWidth, clientHeight);
}

} // namespace orvanta
