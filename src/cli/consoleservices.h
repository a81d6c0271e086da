#pragma once

#include "platform/dialogs.h"
#include "platform/shell.h"

#include <QByteArrayView>

#include <cstdio>

namespace orvanta {

void printLine(FILE *stream, const QString &text);
// The command line's one line on a failure, "orvanta: text" on standard error; gives back
// status, the exit status to return.
int reportFailure(int status, const QString &text);
// Writes bytes whole to standard output and flushes them; false when any of it was not
// written (a closed pipe, a full disk).
bool writeToStandardOutput(QByteArrayView bytes);
// A --report: to standard output for "-", else to the file in one atomic write; gives back 0,
// or 2 after saying why it could not.
int writeReport(const QString &target, const QByteArray &bytes);
// Progress is shown only to a person watching standard error.
bool stderrIsTerminal();

// Messages go to standard error, each on one line after the program's name, as failures do;
// nothing is ever asked, and every question gets its "no".
class ConsoleDialogs : public Dialogs
{
public:
    void message(const QString &text) override;
    bool askYesNo(const QString &) override { return false; }
    Answer askYesNoCancel(const QString &) override { return Answer::No; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    QString openFileName(const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &) override { return {}; }
};

// Without a desktop nothing can be opened.
class NoShell : public Shell
{
public:
    bool openFile(const QString &) override { return false; }
    bool openAddress(const QString &) override { return false; }
};

} // namespace orvanta
