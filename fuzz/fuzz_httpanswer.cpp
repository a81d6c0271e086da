// Bytes in, read as what a server sends back to the link check, and as the link check's own
// cache file: never a crash or undefined behaviour; the answer's head is the same however the
// bytes come in pieces, with a status of three digits that is no informational one; the cache
// read, written and read again gives the same results; no password survives withoutPassword(),
// which changes nothing the second time.
#include "linkcheck/checkcache.h"
#include "linkcheck/httpanswer.h"
#include "linkcheck/linkresult.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace orvanta;

struct Outcome
{
    HttpAnswer::Found found = HttpAnswer::Found::more;
    HttpAnswer::Head head;
};

Outcome readInPieces(const QByteArray &bytes, qsizetype piece)
{
    QByteArray buffer;
    Outcome out;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        buffer += bytes.mid(at, piece);
        out.found = HttpAnswer::take(buffer, out.head);
        if (out.found != HttpAnswer::Found::more)
            break;
    }
    return out;
}

void answers(const QByteArray &bytes)
{
    const Outcome whole = readInPieces(bytes, std::max<qsizetype>(1, bytes.size()));
    const Outcome pieces = readInPieces(bytes, 7);
    if (whole.found != pieces.found)
        std::abort();
    if (whole.found != HttpAnswer::Found::head)
        return;
    const HttpAnswer::Head &a = whole.head;
    const HttpAnswer::Head &b = pieces.head;
    if (a.status != b.status || a.location != b.location || a.retryAfter != b.retryAfter ||
        a.setCookie != b.setCookie)
        std::abort();
    if (a.status < 100 || a.status > 999 || (a.status < 200 && a.status != 101))
        std::abort();
}

void cache(const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("linkcheck.tsv"));
    if (!CheckCache::save({}, file).ok)
        return;
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write("orvanta link check 1\n" + bytes);
    }
    const QHash<QString, LinkResult> first = CheckCache::read(file).results;
    if (!CheckCache::save(first.values(), file).ok)
        return;
    const QHash<QString, LinkResult> second = CheckCache::read(file).results;
    // Addresses that differ only in their passwords are one address once written.
    QHash<QString, int> written;
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        ++written[withoutPassword(it.key())];
    if (second.size() != written.size())
        std::abort();
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        if (written.value(withoutPassword(it.key())) > 1)
            continue;
        const auto other = second.constFind(withoutPassword(it.key()));
        if (other == second.cend() || other->verdict != it->verdict ||
            other->status != it->status ||
            other->finalAddress != withoutPassword(it->finalAddress) ||
            reasonWord(*other) != reasonWord(*it))
            std::abort();
    }
}

void passwords(const QByteArray &bytes)
{
    const QString address = QString::fromUtf8(bytes);
    const QString once = withoutPassword(address);
    if (withoutPassword(once) != once)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    answers(bytes);
    cache(bytes);
    passwords(bytes);
    return 0;
}
