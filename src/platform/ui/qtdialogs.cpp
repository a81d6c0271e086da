/*
 * Asks the user through Qt's stock modal dialogs and turns their results into the plain answers of
 * the Dialogs interface. Each call blocks until the dialog closes. Both file dialogs first pass
 * their filter through qtFilter, which rewrites the bar-separated form into Qt's.
 */
#include "qtdialogs.h"

#include "platform/buildinfo.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace orvanta {

void QtDialogs::message(const QString &text)
{
    QMessageBox::information(m_parent, buildinfo::appTitle(), text, QMessageBox::Ok);
}

bool QtDialogs::askYesNo(const QString &text)
{
    // No is the only button with a rejecting role, so Escape or closing the box also counts as No.
    return QMessageBox::question(m_parent, buildinfo::appTitle(), text,
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

Dialogs::Answer QtDialogs::askYesNoCancel(const QString &text)
{
    switch (QMessageBox::question(m_parent, buildinfo::appTitle(), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Escape and closing the box land here too, as Cancel.
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> QtDialogs::inputText(const QString &prompt, const QString &title,
                                            const QString &defaultText)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, defaultText, &ok);
    // Keeps a cancelled dialog apart from an empty text the user confirmed.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::openFileName(const QString &filter, const QString &currentName)
{
    // A file name in currentName is preselected in its folder. Cancelling gives a null string.
    return QFileDialog::getOpenFileName(m_parent, QString(), currentName, qtFilter(filter));
}

QString QtDialogs::saveFileName(const QString &filter, const QString &currentName)
{
    return QFileDialog::getSaveFileName(m_parent, QString(), currentName, qtFilter(filter));
}

std::optional<int> QtDialogs::chooseItem(const QString &prompt, const QStringList &items)
{
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(m_parent, buildinfo::appTitle(), prompt, items, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    // The dialog returns the text, not the position, so of two equal items the first one's index
    // comes back.
    return int(items.indexOf(chosen));
}

QString QtDialogs::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts go in pairs: "desc|*.a;*.b" gives "desc" and "*.a;*.b", then "desc (*.a *.b)". value()
    // yields an empty string past the end, so a description without patterns becomes "desc (*)".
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
