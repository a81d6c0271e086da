/*
 * Cuts the head of the final HTTP answer out of a buffer that fills piece by piece. The caller
 * appends bytes and calls take() again for as long as it gives Found::more; the buffer carries all
 * state between calls. take() finds where a head ends, and parse() reads its status and headers.
 */
#include "httpanswer.h"

#include <QList>

namespace orvanta {

namespace {

// The status line and the headers of one head; false for what is not HTTP.
bool parse(const QByteArray &block, HttpAnswer::Head &out)
{
    // Splitting at LF leaves the CR of a CR LF on the line; trimmed() removes it.
    const QList<QByteArray> lines = block.split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    if (!statusLine.startsWith("HTTP/"))
        return false;
    const QList<QByteArray> words = statusLine.split(' ');
    bool number = false;
    const QByteArray code = words.value(1);
    // Exactly three digits count: "HTTP/1.1 200 OK" gives 200, while "20" or "2x0" leaves number
    // false.
    out.status = code.size() == 3 ? code.toInt(&number) : 0;
    if (!number || out.status < 100 || out.status > 999)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // Passes over lines without a colon or with nothing before it.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "location" && out.location.isEmpty())
            out.location = value;
        else if (name == "retry-after" && out.retryAfter.isEmpty())
            out.retryAfter = value;
        else if (name == "set-cookie" && !value.isEmpty())
            out.setCookie += (out.setCookie.isEmpty() ? QByteArray() : "\n") + value;
    }
    return true;
}

} // namespace

HttpAnswer::Found HttpAnswer::take(QByteArray &buffer, Head &head)
{
    for (;;) {
        // A head ends at an empty line; a bare LF ends a line as well as CR LF does.
        qsizetype end = -1;
        qsizetype endSize = 0;
        for (qsizetype i = buffer.indexOf('\n'); i >= 0; i = buffer.indexOf('\n', i + 1)) {
            const qsizetype next = i + 1;
            if (next < buffer.size() && buffer[next] == '\n') {
                // The head ends before this LF; endSize counts it and the empty line, 2 bytes for
                // LF LF and 3 for LF CR LF.
                end = i;
                endSize = 2;
                break;
            }
            if (next + 1 < buffer.size() && buffer[next] == '\r' && buffer[next + 1] == '\n') {
                end = i;
                endSize = 3;
                break;
            }
            // An end found from here on would lie past kLimit, so searching further is useless.
            if (next >= kLimit)
                break;
        }
        if (end < 0)
            return buffer.size() > kLimit ? Found::unreadable : Found::more;
        // The limit includes the empty line and is checked for a complete head too, so one of
        // 65537 bytes is refused whether it came whole or in pieces.
        if (end + endSize > kLimit)
            return Found::unreadable;
        // Fresh for each head, so headers of a 103 do not leak into the final answer.
        Head found;
        const bool ok = parse(buffer.left(end), found);
        // What follows the head stays in the buffer.
        buffer.remove(0, end + endSize);
        if (!ok)
            return Found::unreadable;
        // "100 Continue", "103 Early Hints": the answer is still to come.
        if (found.status >= 100 && found.status <= 199 && found.status != 101)
            continue;
        head = found;
        return Found::head;
    }
}

} // namespace orvanta
