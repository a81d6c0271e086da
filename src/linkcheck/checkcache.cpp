#include "checkcache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orvanta {
namespace {

const QByteArray kHeader = "orvanta link check 1\n";

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == u't'   ? QChar(u'\t')
               : next == u'r' ? QChar(u'\r')
               : next == u'n' ? QChar(u'\n')
                              : next;
    }
    return out;
}

} // namespace

QString CheckCache::path()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative one is to be ignored, as the desktop base directories say.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/orvanta/linkcheck.tsv");
}

IoResult CheckCache::save(const QList<LinkResult> &results, const QString &file)
{
    QByteArray bytes = kHeader;
    for (const LinkResult &r : results) {
        bytes += (verdictWord(r.verdict) + u'\t' +
                  (r.status ? QString::number(r.status) : QString()) + u'\t' + escaped(r.address) +
                  u'\t' + escaped(r.finalAddress) + u'\t' + escaped(r.reason) + u'\n')
                     .toUtf8();
    }
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder))
        return {false,
                QCoreApplication::translate("Files", "Cannot make the folder: %1").arg(folder)};
    return FileSystem::writeFileAtomically(file, bytes);
}

QHash<QString, LinkResult> CheckCache::load(const QString &file)
{
    QHash<QString, LinkResult> results;
    const ReadResult read = FileSystem::readRegularFile(file, qint64(256) << 20);
    if (!read.ok || !read.data.startsWith(kHeader))
        return results;
    const QString text = QString::fromUtf8(read.data.sliced(kHeader.size()));
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = line.split(u'\t');
        LinkResult r;
        if (fields.size() != 5 || !verdictFromWord(fields[0].toString(), &r.verdict))
            continue;
        r.status = fields[1].toInt();
        r.address = unescaped(fields[2]);
        r.finalAddress = unescaped(fields[3]);
        r.reason = unescaped(fields[4]);
        results.insert(r.address, r);
    }
    return results;
}

} // namespace orvanta
