/*
 * Creates files and folders with system calls that themselves refuse an existing name, so on Unix
 * no separate check can be overtaken by another program. Other platforms go through Qt. Each call
 * reports failure as the reason followed by the path, or as a translated sentence.
 */
#include "newfiles.h"

#include "filesystem.h"
#include "systemerror.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvanta {
namespace {

#ifdef Q_OS_UNIX
// Reads errno, so it must come directly after the call that failed.
IoResult failure(const QString &path)
{
    return {false, systemErrorText(errno) + QStringLiteral(": ") + path};
}
#endif

} // namespace

IoResult NewFiles::makeFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    if (::mkdir(FileSystem::encodeName(path).constData(), 0777) != 0)
        return failure(path);
    return {true, {}};
#else
    if (QFileInfo::exists(path) || !QDir().mkdir(path))
        return {false,
                QCoreApplication::translate("Files", "Cannot make the folder: %1").arg(path)};
    return {true, {}};
#endif
}

IoResult NewFiles::writeFile(const QString &path, const QByteArray &data,
                             std::optional<qint64> modified)
{
#ifdef Q_OS_UNIX
    // O_EXCL makes creating and checking one step: an existing file, or a link of that name, fails
    // with EEXIST.
    const int fd = ::open(FileSystem::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return failure(path);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno; it is reported as a full disk.
            if (n == 0)
                errno = ENOSPC;
            // The message is built before close(), which may change errno.
            IoResult result = failure(path);
            ::close(fd);
            return result;
        }
        done += n;
    }
    if (modified) {
        // Sets access and modification time alike, after the last write, because writing would
        // move the date again.
        const struct timespec times[2] = {{time_t(*modified), 0}, {time_t(*modified), 0}};
        ::futimens(fd, times); // a date the file system cannot hold leaves the file's own
    }
    // Some file systems report a failed write only on closing.
    if (::close(fd) != 0)
        return failure(path);
    return {true, {}};
#else
    QFile file(path);
    if (file.exists() || !file.open(QIODevice::NewOnly) || file.write(data) != data.size())
        return {false, file.errorString() + QStringLiteral(": ") + path};
    if (modified)
        file.setFileTime(QDateTime::fromSecsSinceEpoch(*modified),
                         QFileDevice::FileModificationTime);
    return {true, {}};
#endif
}

// The mask can only be read by setting it, hence the two umask() calls; a mask of 022 gives the
// folder 0755. A failed chmod() does not stop the move.
IoResult NewFiles::moveFolder(const QString &from, const QString &to)
{
#ifdef Q_OS_UNIX
    // The folder gets the permissions any new folder gets (a temporary one has only the
    // owner's). rename() replaces an empty folder and refuses one with anything in it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(FileSystem::encodeName(from).constData(), 0777 & ~mask);
    if (::rename(FileSystem::encodeName(from).constData(),
                 FileSystem::encodeName(to).constData()) != 0)
        return failure(to);
    return {true, {}};
#else
    // Removes the target only if it is an empty folder. The result is not needed: if something is
    // still there, the rename fails.
    QDir().rmdir(to);
    if (!QDir().rename(from, to))
        return {false, QCoreApplication::translate("Files", "Cannot rename: %1").arg(to)};
    return {true, {}};
#endif
}

qsizetype NewFiles::maxPathBytes()
{
#ifdef Q_OS_UNIX
    // PATH_MAX counts the closing zero byte, which is not part of the name.
    return PATH_MAX - 1;
#else
    return 259;
#endif
}

} // namespace orvanta
