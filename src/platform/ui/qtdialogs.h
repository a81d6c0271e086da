/*
 * Declares the Dialogs implementation built on Qt's message, input and file dialogs. The one thing
 * it keeps is the parent widget, which setParent may change between calls.
 */
#pragma once

#include "platform/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace orvanta {

class QtDialogs : public Dialogs
{
public:
    explicit QtDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void message(const QString &text) override;
    bool askYesNo(const QString &text) override;
    Answer askYesNoCancel(const QString &text) override;
    std::optional<QString> inputText(const QString &prompt, const QString &title,
                                     const QString &defaultText) override;
    QString openFileName(const QString &filter, const QString &currentName) override;
    QString saveFileName(const QString &filter, const QString &currentName) override;
    std::optional<int> chooseItem(const QString &prompt, const QStringList &items) override;

    // "desc|*.a;*.b|desc2|*.c" -> "desc (*.a *.b);;desc2 (*.c)"
    static QString qtFilter(const QString &filter);

private:
    // Turns null when the widget is destroyed, so a later dialog opens without a parent instead of
    // using a dangling pointer.
    QPointer<QWidget> m_parent;
};

} // namespace orvanta
