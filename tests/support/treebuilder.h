#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::test {

// A folder tree made for one test and removed after it. Paths are relative to its root.
class TreeBuilder
{
public:
    TreeBuilder() { QVERIFY2(m_dir.isValid(), "no temporary folder"); }

    QString root() const { return QDir::cleanPath(m_dir.path()); }
    QString path(const QString &relative) const
    {
        return relative.isEmpty() ? root() : root() + u'/' + relative;
    }

    QString folder(const QString &relative) const
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }

    QString file(const QString &relative, const QByteArray &bytes) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write test file");
        return p;
    }

    // A shortcut whose plain section holds the address, in code page 932.
    QString shortcut(const QString &relative, const QByteArray &cp932Address) const
    {
        return file(relative, "[InternetShortcut]\r\nURL=" + cp932Address + "\r\n");
    }

    // A file whose path is given in bytes, for names that are not UTF-8; the folders on its
    // way are made too.
    void bytesFile(const QByteArray &relative, const QByteArray &bytes) const
    {
        const QByteArray whole = QFile::encodeName(root()) + '/' + relative;
        for (qsizetype at = whole.indexOf('/', 1); at >= 0; at = whole.indexOf('/', at + 1))
            ::mkdir(whole.left(at).constData(), 0755);
        const int fd = ::open(whole.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            qFatal("cannot write test file");
        ::close(fd);
    }

    QString link(const QString &relative, const QString &target) const
    {
        const QString p = path(relative);
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(p).constData()) != 0)
            qFatal("cannot make link");
        return p;
    }

    QString fifo(const QString &relative) const
    {
        const QString p = path(relative);
        if (::mkfifo(QFile::encodeName(p).constData(), 0600) != 0)
            qFatal("cannot make fifo");
        return p;
    }

private:
    QTemporaryDir m_dir;
};

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace orvanta::test
