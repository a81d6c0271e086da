#include "consoleservices.h"

#include "commands/messages.h"
#include "platform/filesystem.h"

#include <QCoreApplication>

#include <unistd.h>

namespace orvanta {

void printLine(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

int reportFailure(int status, const QString &text)
{
    printLine(stderr, QStringLiteral("orvanta: ") + text);
    return status;
}

bool writeToStandardOutput(QByteArrayView bytes)
{
    // An empty view may have no data at all, which fwrite must not be given.
    if (bytes.isEmpty())
        return std::fflush(stdout) == 0;
    return std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

int writeReport(const QString &target, const QByteArray &bytes)
{
    if (target == u"-")
        return writeToStandardOutput(bytes)
                   ? 0
                   : reportFailure(
                         2, QCoreApplication::translate(
                                "CommandLine", "cannot write the report to standard output"));
    const IoResult written = FileSystem::writeFileAtomically(target, bytes);
    return written.ok ? 0
                      : reportFailure(2, QCoreApplication::translate("CommandLine",
                                                                     "cannot write the report: %1")
                                             .arg(written.error));
}

bool stderrIsTerminal()
{
    return ::isatty(2) == 1;
}

void ConsoleDialogs::message(const QString &text)
{
    // The window's own words stay the window's: the command line says it in its language.
    QString line =
        text == messages::noSubfolders()
            ? QCoreApplication::translate("CommandLine", "the folder has no subfolders to add")
            : text;
    // A message's lines become one: "Could not save to "x": Permission denied".
    line.replace(QStringLiteral(".\n"), QStringLiteral(": "));
    line.replace(QStringLiteral("。\n"), QStringLiteral(": "));
    line.replace(u'\n', QStringLiteral(": "));
    printLine(stderr, QStringLiteral("orvanta: ") + line);
}

} // namespace orvanta
