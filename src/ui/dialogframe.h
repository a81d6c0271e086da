#pragma once

#include <QAction>
#include <QColor>
#include <QKeySequence>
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
    // Esc closes the dialog as its frame's close box does.
    auto *escape = new QAction(w);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(escape, &QAction::triggered, w, &QWidget::close);
    w->addAction(escape);
}

} // namespace orvanta
