#pragma once

#include <QAction>
#include <QColor>
#include <QKeySequence>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <type_traits>
#include <utility>

namespace orvanta {

// The back colour of the program's windows.
inline void paintBack(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(255, 192, 128));
    // The back is orange under any theme, so its text must stay dark: a dark theme's light
    // text on it could hardly be read.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::WindowText, Qt::black);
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
    // Enter presses the focused button, as Space does, in every window and not only in a
    // QDialog (in a one-line field, see pressedByEnter()).
    if constexpr (std::is_base_of_v<QPushButton, Control>)
        control->setAutoDefault(true);
    return control;
}

// Enter in a dialog's one-line field presses its OK, as in every Qt dialog; only a multi-line
// field would keep its own Enter. (These dialogs are windows, not QDialogs, which would do it
// through their default button.)
inline void pressedByEnter(QPushButton *ok, QLineEdit *field)
{
    QObject::connect(field, &QLineEdit::returnPressed, ok, &QPushButton::click);
}

// The option dialogs: a sizable frame with a minimise box and no maximise box, the main
// window's back colour, centred on the screen. The window that opens one becomes its owner
// (see Form1::showSingle), so that it stays above that window.
inline void setUpOptionDialog(QWidget *w, const QString &caption, int clientWidth, int clientHeight)
{
    w->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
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
