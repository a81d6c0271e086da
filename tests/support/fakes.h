#pragma once

#include "desktop/browserview.h"
#include "platform/dialogs.h"
#include "platform/shell.h"

#include <QLabel>
#include <QQueue>
#include <QStringList>

#include <functional>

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

    void message(const QString &text) override
    {
        messages.append(text);
        if (onMessage)
            onMessage();
    }
    bool askYesNo(const QString &text) override
    {
        questions.append(text);
        return !yesNo.isEmpty() && yesNo.dequeue();
    }
    Answer askYesNoCancel(const QString &text) override
    {
        questions.append(text);
        return yesNoCancel.isEmpty() ? Answer::Cancel : yesNoCancel.dequeue();
    }
    std::optional<QString> inputText(const QString &prompt, const QString &title,
                                     const QString &) override
    {
        questions.append(title + u'|' + prompt);
        return inputs.isEmpty() ? std::nullopt : inputs.dequeue();
    }
    QString openFileName(const QString &filter, const QString &) override
    {
        filters.append(filter);
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString saveFileName(const QString &filter, const QString &) override
    {
        filters.append(filter);
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QQueue<QString> folders;  // empty: cancelled
    QStringList folderTitles; // each folder chooser's, with where it started after a "|"
    QStringList saveTitles;
    QString chooseFolder(const QString &title, const QString &start) override
    {
        folderTitles.append(title + u'|' + start);
        return folders.isEmpty() ? QString() : folders.dequeue();
    }
    QString saveFileNameAs(const QString &title, const QString &filter,
                           const QString &currentName) override
    {
        saveTitles.append(title);
        return saveFileName(filter, currentName);
    }
    std::optional<int> chooseItem(const QString &prompt, const QStringList &items) override
    {
        questions.append(prompt);
        choiceLists.append(items);
        if (choices.isEmpty())
            return std::nullopt;
        return choices.dequeue();
    }
};

class FakeShell : public Shell
{
public:
    QStringList opened;
    bool succeeds = true;
    bool openFile(const QString &path) override
    {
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
    void show(const QString &filePath, int scroll)
    {
        if (m_log)
            m_log->append(filePath);
        if (m_scrolls)
            m_scrolls->append(scroll);
    }

    QLabel *m_widget;
    QStringList *m_log;
    QList<int> *m_scrolls;
};

} // namespace orvanta::test
