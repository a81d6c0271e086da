/*
 * Lets tests run code that raises dialogs, opens files or shows pages with no person at the
 * screen, and look afterwards at what it asked for. A test fills the answer queues first, runs the
 * code, then compares the recorded lists. Answers are taken in call order, and an empty queue acts
 * as a refusal. ownedBy() gives out a wrapper over the same queues and lists that sets m_owner for
 * the length of one call, which is how owners learns the window.
 */
#pragma once

#include "desktop/browserview.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

#include <QLabel>
#include <QQueue>
#include <QStringList>

#include <functional>
#include <memory>

namespace orvanta::test {

// Answers each dialog from a queue and records what was shown.
class FakeDialogs : public Dialogs
{
public:
    QStringList messages;
    QStringList questions;
    QQueue<bool> yesNo;                    // empty: No
    QQueue<Answer> yesNoCancel;            // empty: Cancel
    QQueue<std::optional<QString>> inputs; // empty: cancelled
    QQueue<QString> fileNames;             // empty: cancelled
    QStringList filters;
    QQueue<int> choices;            // empty: cancelled
    QList<QStringList> choiceLists; // the items each choice offered
    std::function<void()> onMessage;
    // The window each dialog was raised for, in order: nullptr for one of the main window's.
    QList<QObject *> owners;

    void message(const QString &text) override
    {
        owners.append(m_owner);
        messages.append(text);
        // Called once the message is recorded, so the hook finds it in messages and can act as if
        // the dialog were still up. Calling an empty std::function would throw, hence the check.
        if (onMessage)
            onMessage();
    }
    bool askYesNo(const QString &text) override
    {
        owners.append(m_owner);
        questions.append(text);
        // The check for an empty queue comes first because dequeue() must not be called on one.
        return !yesNo.isEmpty() && yesNo.dequeue();
    }
    Answer askYesNoCancel(const QString &text) override
    {
        owners.append(m_owner);
        questions.append(text);
        return yesNoCancel.isEmpty() ? Answer::Cancel : yesNoCancel.dequeue();
    }
    std::optional<QString> inputText(const QString &prompt, const QString &title,
                                     const QString &) override
    {
        // The title goes first: prompt "Name" under title "Rename" is kept as "Rename|Name". This
        // method and chooseItem() add to questions but not to owners, so positions in the two
        // lists need not match.
        questions.append(title + u'|' + prompt);
        // A queued std::nullopt cancels this one prompt and leaves the answers behind it for later
        // ones.
        return inputs.isEmpty() ? std::nullopt : inputs.dequeue();
    }
    QString openFileName(const QString &filter, const QString &) override
    {
        filters.append(filter);
        // Opening and saving share this queue, so a test queues names in the order the code will
        // ask for them.
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString saveFileName(const QString &filter, const QString &) override
    {
        owners.append(m_owner);
        filters.append(filter);
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QQueue<QString> folders;  // empty: cancelled
    QStringList folderTitles; // each folder chooser's, with where it started after a "|"
    QStringList saveTitles;
    QString chooseFolder(const QString &title, const QString &start) override
    {
        owners.append(m_owner);
        folderTitles.append(title + u'|' + start);
        return folders.isEmpty() ? QString() : folders.dequeue();
    }
    QString saveFileNameAs(const QString &title, const QString &filter,
                           const QString &currentName) override
    {
        saveTitles.append(title);
        // Going through saveFileName() records the filter and owner as well, and takes the name
        // from the same queue.
        return saveFileName(filter, currentName);
    }
    std::optional<int> chooseItem(const QString &prompt, const QStringList &items) override
    {
        questions.append(prompt);
        choiceLists.append(items);
        if (choices.isEmpty())
            return std::nullopt;
        // The index is returned as queued, so it has to fit the items offered.
        return choices.dequeue();
    }
    std::unique_ptr<Dialogs> ownedBy(QObject *owner) override
    {
        // The wrapper holds a reference to this object, which must outlive it.
        return std::make_unique<Owned>(*this, owner);
    }

private:
    // The same answers, each dialog noted as raised for owner.
    class Owned final : public ForwardingDialogs
    {
    public:
        Owned(FakeDialogs &fake, QObject *owner)
            : ForwardingDialogs(fake), m_fake(fake), m_owner(owner)
        {
        }
        void message(const QString &text) override
        {
            // The guard needs a name: an unnamed temporary would be destroyed before the forwarded
            // call, and the dialog would be noted under the previous owner.
            const Scope scope(*this);
            ForwardingDialogs::message(text);
        }
        bool askYesNo(const QString &text) override
        {
            const Scope scope(*this);
            return ForwardingDialogs::askYesNo(text);
        }
        Answer askYesNoCancel(const QString &text) override
        {
            const Scope scope(*this);
            return ForwardingDialogs::askYesNoCancel(text);
        }
        QString saveFileName(const QString &filter, const QString &currentName) override
        {
            const Scope scope(*this);
            return ForwardingDialogs::saveFileName(filter, currentName);
        }
        QString chooseFolder(const QString &title, const QString &start) override
        {
            const Scope scope(*this);
            return ForwardingDialogs::chooseFolder(title, start);
        }

    private:
        struct Scope
        {
            // Keeps the owner in force before, so calls can nest. If a message for A raises one
            // for B from onMessage, m_owner goes from nullptr to A, B, A and back to nullptr.
            explicit Scope(Owned &o) : fake(o.m_fake), before(o.m_fake.m_owner)
            {
                fake.m_owner = o.m_owner;
            }
            ~Scope() { fake.m_owner = before; }
            FakeDialogs &fake;
            QObject *before;
        };
        FakeDialogs &m_fake;
        QObject *m_owner;
    };
    QObject *m_owner = nullptr;
};

class FakeShell : public Shell
{
public:
    QStringList opened;
    bool succeeds = true;
    bool openFile(const QString &path) override
    {
        // Recorded even when succeeds is false. Paths and addresses share the list, in call order.
        opened.append(path);
        return succeeds;
    }
    bool openAddress(const QString &address) override
    {
        opened.append(address);
        return succeeds;
    }
};

// Records each file shown and, in scrolls, where: -1 for the top, else the link count of
// the last section it was asked to scroll to.
class FakeBrowser : public BrowserView
{
public:
    // Records each file shown in log and each scroll in scrolls, where they are given.
    explicit FakeBrowser(QWidget *parent, QStringList *log = nullptr, QList<int> *scrolls = nullptr)
        : m_widget(new QLabel(parent)), m_log(log), m_scrolls(scrolls)
    {
    }
    QWidget *widget() override { return m_widget; }
    void navigate(const QString &filePath) override { show(filePath, -1); }
    void navigateToLastSection(const QString &filePath, int links) override
    {
        show(filePath, links);
    }

private:
    // With both lists given and empty at the start, entry i of each belongs to the same call:
    // navigate("a.html"), then navigateToLastSection("b.html", 3), leaves -1 and 3 in scrolls.
    void show(const QString &filePath, int scroll)
    {
        if (m_log)
            m_log->append(filePath);
        if (m_scrolls)
            m_scrolls->append(scroll);
    }

    // Left to its parent widget to delete, as this class does not do so.
    QLabel *m_widget;
    // This list and the next belong to the test and must outlive the view; either may be null.
    QStringList *m_log;
    QList<int> *m_scrolls;
};

} // namespace orvanta::test
