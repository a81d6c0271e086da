#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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
};

} // namespace orvanta
