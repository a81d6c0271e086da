#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QObject;

namespace orvanta {

// The program's message, input and file dialogs. Messages carry the application title as
// their caption. Tests answer them without a person.
class Dialogs
{
public:
    enum class Answer
    {
        Yes,
        No,
        Cancel,
    };

    virtual ~Dialogs() = default;

    virtual void message(const QString &text) = 0;
    virtual bool askYesNo(const QString &text) = 0; // true for Yes
    virtual Answer askYesNoCancel(const QString &text) = 0;
    // std::nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString &prompt, const QString &title,
                                             const QString &defaultText) = 0;
    // filter in the "description|pattern;pattern" form; returns an empty name on cancel.
    virtual QString openFileName(const QString &filter, const QString &currentName) = 0;
    virtual QString saveFileName(const QString &filter, const QString &currentName) = 0;
    // A save dialog whose caption says what is saved.
    virtual QString saveFileNameAs(const QString & /*title*/, const QString &filter,
                                   const QString &currentName)
    {
        return saveFileName(filter, currentName);
    }
    // A folder that is there, picked in a chooser that can make a new one; empty on cancel
    // (and where nothing can be asked).
    virtual QString chooseFolder(const QString &, const QString &) { return {}; }
    // One of the items, by index; std::nullopt when cancelled (and where nothing can be asked).
    virtual std::optional<int> chooseItem(const QString &, const QStringList &)
    {
        return std::nullopt;
    }

    // The same dialogs raised on behalf of one window of the program (owner, a widget, named
    // as an object so that this layer needs no widgets): they belong to that window, come
    // over it and stay in front of it. Where dialogs have no owner (the console) these
    // themselves answer.
    virtual std::unique_ptr<Dialogs> ownedBy(QObject *owner);
};

// Passes every dialog on to other dialogs.
class ForwardingDialogs : public Dialogs
{
public:
    explicit ForwardingDialogs(Dialogs &to) : m_to(to) {}
    void message(const QString &text) override { m_to.message(text); }
    bool askYesNo(const QString &text) override { return m_to.askYesNo(text); }
    Answer askYesNoCancel(const QString &text) override { return m_to.askYesNoCancel(text); }
    std::optional<QString> inputText(const QString &prompt, const QString &title,
                                     const QString &defaultText) override
    {
        return m_to.inputText(prompt, title, defaultText);
    }
    QString openFileName(const QString &filter, const QString &currentName) override
    {
        return m_to.openFileName(filter, currentName);
    }
    QString saveFileName(const QString &filter, const QString &currentName) override
    {
        return m_to.saveFileName(filter, currentName);
    }
    QString saveFileNameAs(const QString &title, const QString &filter,
                           const QString &currentName) override
    {
        return m_to.saveFileNameAs(title, filter, currentName);
    }
    QString chooseFolder(const QString &title, const QString &start) override
    {
        return m_to.chooseFolder(title, start);
    }
    std::optional<int> chooseItem(const QString &prompt, const QStringList &items) override
    {
        return m_to.chooseItem(prompt, items);
    }
    std::unique_ptr<Dialogs> ownedBy(QObject *owner) override { return m_to.ownedBy(owner); }

private:
    Dialogs &m_to;
};

inline std::unique_ptr<Dialogs> Dialogs::ownedBy(QObject *)
{
    return std::make_unique<ForwardingDialogs>(*this);
}

} // namespace orvanta
