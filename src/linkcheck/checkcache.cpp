/*
 * Keeps link check results in a tab-separated text file and finds them again by address. A caller
 * gathers results with keep(), which fixes the form of the keys, then hands them to merge(), which
 * locks, reads the file, lays the new results over the old and saves. Addresses pass through
 * withoutPassword() when kept, looked up and saved, so the three agree on the key. parse() and
 * save() mirror each other: a change to the fields or the escaping of one needs the same change in
 * the other.
 */
#include "checkcache.h"

#include "linkchecklog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace orvanta {
namespace {

// The line feed is part of the header, so the first result starts right after it.
const QByteArray kHeader = "orvanta link check 1\n";
constexpr qint64 kLargest = qint64(256) << 20;
constexpr int kLockWaitMs = 10000; // a merge takes milliseconds; a stale lock is taken over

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
        // One pass, taking each backslash together with the character after it: a backslash
        // followed by "n" is stored as two backslashes and "n", and comes back as it was, not as a
        // line feed. A lone backslash at the end stays as it is.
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

QHash<QString, LinkResult> parse(const QByteArray &data)
{
    QHash<QString, LinkResult> results;
    // The data must start with kHeader, which read() checks first; sliced() may not go past the
    // end.
    const QString text = QString::fromUtf8(data.sliced(kHeader.size()));
    for (QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const QList<QStringView> fields = line.split(u'\t');
        LinkResult r;
        // Tabs inside a field are escaped, so a whole line splits into exactly five. A line that
        // does not, or whose verdict word is unknown, is passed over and the rest still load.
        if (fields.size() != 5 || !verdictFromWord(fields[0].toString(), &r.verdict))
            continue;
        // An empty field gives 0, which is how save() writes a result without a status.
        r.status = fields[1].toInt();
        r.address = unescaped(fields[2]);
        r.finalAddress = unescaped(fields[3]);
        setReasonFromWord(r, unescaped(fields[4]));
        results.insert(r.address, r);
    }
    return results;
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

void CheckCache::keep(QHash<QString, LinkResult> &kept, const LinkResult &result,
                      const QString &plainAddress)
{
    LinkResult written = result;
    written.address = withoutPassword(result.address);
    written.finalAddress = withoutPassword(result.finalAddress);
    // The file has no field for the hops, so they are dropped here too: a result is the same
    // before and after a reload.
    written.hops.clear();
    kept.insert(written.address, written);
    const QString plain = withoutPassword(plainAddress);
    if (!plain.isEmpty() && plain != written.address) {
        written.address = plain;
        kept.insert(plain, written);
    }
}

const LinkResult *CheckCache::find(const QHash<QString, LinkResult> &kept, const QString &address)
{
    // The pointer goes into the caller's hash and holds only until that hash is changed or
    // destroyed.
    const auto found = kept.constFind(withoutPassword(address));
    return found == kept.constEnd() ? nullptr : &found.value();
}

CheckCache::Loaded CheckCache::read(const QString &file)
{
    Loaded loaded;
    // exists() follows links, so it is false for a link whose target is gone. Such a link is not
    // taken for a missing file but goes on to the read below.
    if (!QFileInfo(file).exists() && !QFileInfo(file).isSymLink())
        return loaded;
    const ReadResult read = FileSystem::readRegularFile(file, kLargest);
    if (!read.ok) {
        loaded.ok = false;
        loaded.error = read.error;
    } else if (!read.data.startsWith(kHeader)) {
        loaded.ok = false;
        loaded.error =
            QCoreApplication::translate("Files", "%1 is not a list of link check results")
                .arg(file);
    } else {
        loaded.results = parse(read.data);
    }
    if (!loaded.ok)
        qCInfo(lcLinkCheck) << "the kept results cannot be read:" << loaded.error;
    return loaded;
}

CheckCache::Merged CheckCache::merge(const QHash<QString, LinkResult> &results, const QString &file)
{
    Merged merged;
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder)) {
        merged.written.error =
            QCoreApplication::translate("Files", "Cannot make the folder: %1").arg(folder);
        return merged;
    }
    // The folder has to exist before this, as the lock file is created in it. The lock is held
    // until the function returns, so it covers the read, the merge and the save.
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) {
        merged.written.error =
            QCoreApplication::translate("Files", "%1 is in use by another check").arg(file);
        return merged;
    }
    // Read under the lock: results that another check saved before the lock was gained are
    // included and not written over.
    Loaded kept = read(file);
    if (!kept.ok) {
        merged.written.error = kept.error;
        return merged;
    }
    merged.kept = std::move(kept.results);
    // Inserted after the old results, so the new one wins where both have an address.
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        merged.kept.insert(it.key(), it.value());
    // Only the values are written, not the keys; parse() takes the key from the address in the
    // line. Results must therefore be keyed by their own address, as keep() does.
    merged.written = save(merged.kept.values(), file);
    if (!merged.written.ok)
        qCInfo(lcLinkCheck) << "the results are not kept:" << merged.written.error;
    return merged;
}

IoResult CheckCache::save(const QList<LinkResult> &results, const QString &file)
{
    QByteArray bytes = kHeader;
    for (const LinkResult &r : results) {
        // Masked again here, since save() can also be called with results that did not pass
        // through keep().
        bytes +=
            (verdictWord(r.verdict) + u'\t' + (r.status ? QString::number(r.status) : QString()) +
             u'\t' + escaped(withoutPassword(r.address)) + u'\t' +
             escaped(withoutPassword(r.finalAddress)) + u'\t' + escaped(reasonWord(r)) + u'\n')
                .toUtf8();
    }
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder))
        return {false,
                QCoreApplication::translate("Files", "Cannot make the folder: %1").arg(folder)};
    return FileSystem::writeFileAtomically(file, bytes);
}

} // namespace orvanta
