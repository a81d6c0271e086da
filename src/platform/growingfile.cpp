/*
 * Keeps a record of each of two files, the shown one and its spare, and swaps the records whenever
 * the names are swapped. The first write finds no file and ends in a plain rename, the second
 * fills a fresh spare, and from the third on the spare may hold an earlier body that can be kept.
 * Whether it can is decided by comparing the spare's record with fstat(). Targets or spares that
 * do not suit this go through writeWhole(), which drops both records.
 */
#include "growingfile.h"

#include "filesystem.h"
#include "platformlog.h"
#include "systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

// Goes on after a short write until all bytes are out. On false, errno tells the reason, so the
// caller must read it before any other call.
bool writeAllAt(int fd, QByteArrayView bytes, qint64 offset)
{
    while (!bytes.isEmpty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), size_t(bytes.size()), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A count of zero sets no errno, so one is supplied for the caller's message.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes = bytes.sliced(n);
        offset += n;
    }
    return true;
}

// Seconds and nanoseconds in one number, so that two times compare exactly: 2 s and 5 ns give
// 2000000005.
qint64 modifiedNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

GrowingFile::GrowingFile(QString path) : m_path(std::move(path))
{
    const QFileInfo info(m_path);
    // "/a/temp.html" gets the spare "/a/.temp.html.spare". It lies in the same folder because a
    // rename cannot cross file systems.
    m_sparePath = info.path() + u'/' + u'.' + info.fileName() + QStringLiteral(".spare");
}

IoResult GrowingFile::writeWhole(QByteArrayView body, QByteArrayView tail)
{
    // The atomic write replaces the file behind these records, so neither may serve a later
    // partial write.
    m_shown = {};
    m_spare = {};
    m_bytesWritten = qint64(body.size()) + tail.size();
    bool first = true;
    return FileSystem::writeFileAtomically(m_path, [&](QByteArray &piece) {
        // The first call hands over body and returns true for more to come; the second hands over
        // tail and returns false.
        piece = (first ? body : tail).toByteArray();
        const bool more = first;
        first = false;
        return more;
    });
}

IoResult GrowingFile::write(QByteArrayView body, QByteArrayView tail, quint64 lineage)
{
    IoResult result;
    m_bytesWritten = 0;
    const QByteArray target = FileSystem::encodeName(m_path);
    struct stat st;
    // lstat() looks at a link itself, not at its target. When it fails, as for a missing file, the
    // write goes on and the renames below settle the case.
    if (::lstat(target.constData(), &st) == 0) {
        // A link is written through, as a plain save does; what is not a file is refused.
        if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) {
            qCDebug(lcPlatform) << "preview written whole: not a plain file:" << m_path;
            return writeWhole(body, tail);
        }
    }
    if (!m_canTrade) {
        qCDebug(lcPlatform) << "preview written whole: its file system cannot trade names";
        return writeWhole(body, tail);
    }

    const QByteArray spare = FileSystem::encodeName(m_sparePath);
    // Never through a link, and only into a plain file: whatever else took the spare's
    // name, the file is written whole the ordinary way (which reports what fails).
    const int fd = ::open(spare.constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        qCDebug(lcPlatform) << "preview written whole: the spare cannot be opened:" << m_sparePath
                            << systemErrorText(errno);
        return writeWhole(body, tail);
    }
    // Checks what was really opened, not what the name stood for earlier. From here st describes
    // the spare, which the comparison below relies on.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        qCDebug(lcPlatform) << "preview written whole: the spare is not a plain file:"
                            << m_sparePath;
        return writeWhole(body, tail);
    }
    // The error number arrives by value, so close() may change errno without spoiling the message.
    const auto fail = [&](int error) {
        ::close(fd);
        m_spare = {};
        result.error = systemErrorText(error);
        return result;
    };
    // Only a spare that is still as this program left it is written in part.
    const bool sameSpare = m_spare.known && m_spare.lineage == lineage &&
                           m_spare.bodySize <= body.size() && m_spare.size == st.st_size &&
                           m_spare.id == FileId{quint64(st.st_dev), quint64(st.st_ino)} &&
                           m_spare.modifiedNs == modifiedNs(st);
    // With 100 body bytes kept, a new body of 130 and a tail of 10, bytes 100 to 129 and then the
    // tail at 130 are written: 40 bytes in a file of 140. The old tail, which began at 100, is
    // overwritten.
    const qsizetype from = sameSpare ? m_spare.bodySize : 0;
    if (m_spare.known && !sameSpare)
        qCDebug(lcPlatform) << "preview's spare written whole: it changed since it was left";
    // Forgotten before the first byte changes: after a failure halfway, the next write starts from
    // 0.
    m_spare = {};
    const qint64 size = qint64(body.size()) + tail.size();
    if (!writeAllAt(fd, body.sliced(from), from) || !writeAllAt(fd, tail, body.size()))
        return fail(errno);
    m_bytesWritten = size - from;
    // Cuts off what a longer earlier content left behind the new end.
    if (::ftruncate(fd, off_t(size)) != 0)
        return fail(errno);
    // Taken after the last change to the file, since writing and truncating move the modification
    // time that the next comparison needs.
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        result.error = systemErrorText(errno);
        return result;
    }
    const Copy written{
        true,          lineage, body.size(), size, FileId{quint64(st.st_dev), quint64(st.st_ino)},
        modifiedNs(st)};

    if (::renameat2(AT_FDCWD, spare.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) ==
        0) {
        // The records follow the names: what was shown until now is the spare from here on.
        m_spare = m_shown;
        m_shown = written;
        return {true, {}};
    }
    // Kept aside because logging may change errno.
    const int error = errno;
    if (error != ENOENT && error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
        result.error = systemErrorText(error);
        return result;
    }
    // No file yet, or a file system that cannot trade names: the spare simply becomes it.
    if (error != ENOENT) {
        qCDebug(lcPlatform) << "preview: names cannot be traded here, every write is whole:"
                            << systemErrorText(error);
        m_canTrade = false;
    }
    if (::rename(spare.constData(), target.constData()) != 0) {
        result.error = systemErrorText(errno);
        return result;
    }
    // The spare's name is gone after this rename, so m_spare stays empty and the next write makes
    // a new spare.
    m_shown = written;
    return {true, {}};
}

} // namespace orvanta
