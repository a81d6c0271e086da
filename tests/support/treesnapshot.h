#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace orvanta::test {

// Everything a fix may change of a file or folder, and its undo must bring back.
struct Entry
{
    bool folder = false;
    QByteArray bytes;
    qint64 modifiedNs = 0;
    quint32 mode = 0;
    friend bool operator==(const Entry &, const Entry &) = default;
};

// Each file and folder below root (hidden ones too; links not followed), by relative path.
inline QMap<QString, Entry> snapshot(const QString &root)
{
    QMap<QString, Entry> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        Entry e;
        e.folder = S_ISDIR(st.st_mode);
        e.mode = quint32(st.st_mode & 07777);
        if (S_ISREG(st.st_mode)) { // a FIFO or a device is never opened
            e.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                e.bytes = f.readAll();
        }
        out.insert(QDir(root).relativeFilePath(path), e);
    }
    return out;
}

// The tree as a test writes it out: "folder/" for a folder, "path=bytes" for a file.
inline QStringList listing(const QString &root)
{
    QStringList lines;
    const QMap<QString, Entry> all = snapshot(root);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        lines.append(it->folder ? it.key() + u'/' : it.key() + u'=' + QString::fromUtf8(it->bytes));
    return lines;
}

// What differs between two snapshots, one line per path, for a failure's message.
inline QString differences(const QMap<QString, Entry> &want, const QMap<QString, Entry> &got)
{
    QStringList lines;
    for (auto it = want.cbegin(); it != want.cend() && lines.size() < 20; ++it) {
        if (!got.contains(it.key()))
            lines << QStringLiteral("missing: ") + it.key();
        else if (!(got.value(it.key()) == *it))
            lines << QStringLiteral("differs: %1 (mode %2/%3, date %4/%5)")
                         .arg(it.key())
                         .arg(it->mode, 0, 8)
                         .arg(got.value(it.key()).mode, 0, 8)
                         .arg(it->modifiedNs)
                         .arg(got.value(it.key()).modifiedNs);
    }
    for (auto it = got.cbegin(); it != got.cend() && lines.size() < 20; ++it)
        if (!want.contains(it.key()))
            lines << QStringLiteral("extra: ") + it.key();
    return lines.join(u'\n');
}

} // namespace orvanta::test
