#include "qtdialogs.h"

#include "platform/buildinfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <algorithm>

namespace orvanta {
namespace {

// Plain message boxes: the application title, and no icon in the box or on its buttons.
QMessageBox::StandardButton plainBox(QWidget *parent, const QString &text,
                                     QMessageBox::StandardButtons buttons)
{
    QMessageBox box(QMessageBox::NoIcon, buildinfo::appTitle(), text, buttons, parent);
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// A file dialog belongs to the window that asked for it, so that this window, not the main
// one, comes back on top when it closes.
QWidget *askingWindow(QWidget *fallback)
{
    QWidget *active = QApplication::activeWindow();
    return active ? active : fallback;
}

// Qt's own dialog, showing each filter's description as given: the patterns are often part
// of the description already.
constexpr QFileDialog::Options kFileDialogOptions =
    QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails;

} // namespace

void QtDialogs::message(const QString &text)
{
    plainBox(m_parent, text, QMessageBox::Ok);
}

bool QtDialogs::askYesNo(const QString &text)
{
    return plainBox(m_parent, text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

Dialogs::Answer QtDialogs::askYesNoCancel(const QString &text)
{
    switch (plainBox(m_parent, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> QtDialogs::inputText(const QString &prompt, const QString &title,
                                            const QString &defaultText)
{
    QInputDialog box(m_parent);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(defaultText);
    // Wide enough for its caption beside the frame's icon and buttons, and for a path.
    QFont captionFont = box.font();
    captionFont.setBold(true);
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(title);
    box.resize(std::max({box.sizeHint().width(), captionWidth + 8 * box.fontMetrics().height(), 420}),
               box.sizeHint().height());
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString QtDialogs::openFileName(const QString &filter, const QString &currentName)
{
    return QFileDialog::getOpenFileName(askingWindow(m_parent), QString(), currentName,
                                        qtFilter(filter), nullptr, kFileDialogOptions);
}

QString QtDialogs::saveFileName(const QString &filter, const QString &currentName)
{
    return QFileDialog::getSaveFileName(askingWindow(m_parent), QString(), currentName,
                                        qtFilter(filter), nullptr, kFileDialogOptions);
}

QString QtDialogs::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString patterns = parts.value(i + 1).trimmed();
        patterns.replace(u';', u' ');
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace orvanta
