#pragma once

#include <QAction>
#include <QColor>
#include <QKeySequence>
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
    // Esc closes the dialog as its frame's close box does.
    auto *escape = new QAction(w);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(escape, &QAction::triggered, w, &QWidget::close);
    w->addAction(escape);
}

} // namespace orvanta
