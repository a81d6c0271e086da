/*
 * Writes lines in the locale's encoding, flushed at once so that they show immediately; dialog
 * messages go to stderr, folded onto one line.
 */
#include "consoleservices.h"

#include <unistd.h>

namespace orvanta {

void printLine(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

bool stderrIsTerminal()
{
    return ::isatty(2) == 1;
}

void ConsoleDialogs::message(const QString &text)
{
    QString line = text;
    // "Failed\nDisk full" prints as "Failed: Disk full".
    line.replace(u'\n', QStringLiteral(": "));
    printLine(stderr, line);
}

} // namespace orvanta
