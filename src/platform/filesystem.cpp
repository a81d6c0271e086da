#include "filesystem.h"

#include "platformlog.h"
#include "systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

QString errnoText(int error)
{
    return systemErrorText(error);
}

EntryKind kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISREG(mode))
        return EntryKind::RegularFile;
    return EntryKind::Other;
}

// The system's reason, in the run's language, where the failing call left one (errno is cleared
// before each call); Qt's words otherwise, which are also "Unknown error" at times.
QString failureReason(const QFileDevice &file, int error)
{
    if (error != 0)
        return errnoText(error);
    return file.errorString();
}

// An existing file that may be written, in a folder where no file may be made.
bool writableInLockedFolder(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath(); // through links, as QSaveFile
    if (target.isEmpty())
        return false;
    const auto writable = [](const QString &p) {
        return ::faccessat(AT_FDCWD, QFile::encodeName(p).constData(), W_OK, AT_EACCESS) == 0;
    };
    return writable(target) && !writable(QFileInfo(target).path());
}

} // namespace

void FileSystem::sortEntries(std::vector<DirEntry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const DirEntry &a, const DirEntry &b) {
        const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
        if (folded != 0)
            return folded < 0;
        return a.name.compare(b.name, Qt::CaseSensitive) < 0;
    });
}

namespace {

// Lists the open folder (and closes it).
std::vector<DirEntry> listOpenFolder(int dirFd, bool foldersOnly)
{
    std::vector<DirEntry> entries;
    const auto add = [&](const char *n, quint64 inode, unsigned char type) {
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            return;
        if (foldersOnly && (type == DT_REG || type == DT_FIFO || type == DT_SOCK ||
                            type == DT_CHR || type == DT_BLK))
            return;
        DirEntry entry;
        entry.inode = inode;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return; // vanished meanwhile
            type = S_ISLNK(st.st_mode)   ? DT_LNK
                   : S_ISDIR(st.st_mode) ? DT_DIR
                   : S_ISREG(st.st_mode) ? DT_REG
                                         : DT_FIFO;
        }
        if (type == DT_DIR) {
            entry.kind = EntryKind::Folder;
        } else if (type == DT_REG) {
            entry.kind = EntryKind::RegularFile;
        } else if (type == DT_LNK) {
            entry.isLink = true;
            struct stat st;
            if (::fstatat(dirFd, n, &st, 0) == 0) {
                entry.kind = kindOf(st.st_mode);
                entry.target = FileId{quint64(st.st_dev), quint64(st.st_ino)};
            } else {
                entry.kind = EntryKind::Other;
            }
        } else {
            entry.kind = EntryKind::Other;
        }
        if (foldersOnly && entry.kind != EntryKind::Folder)
            return;
        entry.name = QFile::decodeName(n);
        entries.push_back(std::move(entry));
    };
    // Straight from the kernel: opendir() would look at the folder itself as well.
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t got = ::getdents64(dirFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *e = reinterpret_cast<const dirent64 *>(buffer + at);
            at += e->d_reclen;
            add(e->d_name, quint64(e->d_ino), e->d_type);
        }
    }
    ::close(dirFd);
    FileSystem::sortEntries(entries);
    return entries;
}

int openFolder(const QString &folder)
{
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

std::optional<std::vector<DirEntry>> FileSystem::listDirectory(const QString &folder,
                                                               bool foldersOnly)
{
    const int dirFd = openFolder(folder);
    if (dirFd < 0)
        return std::nullopt;
    return listOpenFolder(dirFd, foldersOnly);
}

FolderListing FileSystem::listFolder(const QString &folder, bool foldersOnly)
{
    FolderListing listing;
    const int dirFd = openFolder(folder);
    struct stat st;
    if (dirFd < 0 || ::fstat(dirFd, &st) != 0) {
        listing.error = errno;
        if (dirFd >= 0)
            ::close(dirFd);
        return listing;
    }
    listing.ok = true;
    listing.id = FileId{quint64(st.st_dev), quint64(st.st_ino)};
    listing.entries = listOpenFolder(dirFd, foldersOnly);
    return listing;
}

bool FileSystem::isFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSystem::exists(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

std::optional<FileId> FileSystem::fileId(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{quint64(st.st_dev), quint64(st.st_ino)};
}

QString FileSystem::canonicalPath(const QString &path)
{
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString canonical = QFile::decodeName(resolved);
    std::free(resolved);
    return canonical;
}

QString FileSystem::childPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(kPathSeparator))
        return folder + name;
    return folder + kPathSeparator + name;
}

QString FileSystem::withHomeExpanded(const QString &typed, const QString &home)
{
    if (typed == u"~")
        return home;
    if (typed.startsWith(u"~/"))
        return home + typed.mid(1);
    return typed;
}

QString FileSystem::absoluteNormalised(const QString &path)
{
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    return QDir::toNativeSeparators(QDir::cleanPath(absolute));
}

ReadResult FileSystem::readRegularFile(const QString &path, qint64 maxBytes,
                                       const StopCheck &stopped)
{
    ReadResult result;
    const IoResult read = readRegularFileInto(path, result.data, maxBytes, stopped);
    result.ok = read.ok;
    result.error = read.error;
    if (!read.ok)
        result.data.clear();
    return result;
}

IoResult FileSystem::readRegularFileInto(const QString &path, QByteArray &data, qint64 maxBytes,
                                         const StopCheck &stopped)
{
    constexpr qint64 kPiece = qint64(8) << 20;
    data.resize(0); // keeps what it holds for reuse
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {false, errnoText(errno)};
    const auto failed = [&](QString why) {
        ::close(fd);
        data.resize(0);
        return IoResult{false, std::move(why)};
    };
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return failed(QCoreApplication::translate("Files", "Not a regular file"));
    // A file read to the size it had when opened is done: no extra read to find its end.
    const qint64 expected = std::min<qint64>(maxBytes, st.st_size);
    data.resize(expected > 0 ? expected : std::min<qint64>(maxBytes, 4096));
    qint64 got = 0;
    for (;;) {
        if (got == data.size()) {
            if (got >= maxBytes || got == expected)
                break;
            data.resize(std::min<qint64>(maxBytes, std::max<qint64>(got * 2, 4096)));
        }
        if (stopped) {
            if (std::optional<QString> why = stopped())
                return failed(std::move(*why));
        }
        const qint64 room = data.size() - got;
        const ssize_t n =
            ::read(fd, data.data() + got, size_t(stopped ? std::min(room, kPiece) : room));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(errnoText(errno));
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    data.resize(got);
    return {true, {}};
}

ReadResult FileSystem::readListedFile(const QString &path, qint64 maxBytes)
{
    ReadResult result;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.error = errnoText(errno);
        return result;
    }
    // A regular file reads short only at its end; anything else goes the careful way.
    constexpr qint64 kFirst = 16384;
    char buffer[kFirst];
    const qint64 want = std::min(kFirst, maxBytes);
    ssize_t n;
    do
        n = ::read(fd, buffer, size_t(want));
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n > 0 && n < want) {
        result.ok = true;
        result.data = QByteArray(buffer, n);
        return result;
    }
    return readRegularFile(path, maxBytes);
}

IoResult FileSystem::writeFileAtomically(const QString &path, const QByteArray &data)
{
    return writeFileAtomically(path, [&data, done = false](QByteArray &piece) mutable {
        piece = done ? QByteArray() : data;
        done = true;
        return false;
    });
}

IoResult FileSystem::writeFileAtomically(const QString &path, const PieceSource &next)
{
    IoResult result;
    if (path.isEmpty()) {
        result.error = QCoreApplication::translate("Files", "No file name");
        return result;
    }
    // A save file renames a new file over the target, which would replace a device node or
    // a FIFO with a plain file; such targets are refused.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        result.error = S_ISDIR(st.st_mode)
                           ? QCoreApplication::translate("Files", "Is a folder")
                           : QCoreApplication::translate("Files", "Not a regular file");
        return result;
    }
    QSaveFile file(path);
    // The atomic write makes a new file beside the target and renames it over the target.
    // In a folder where no new file may be made, a page that exists and may be written is
    // written in place instead: a write that fails midway then leaves it incomplete, but
    // the alternative is not saving it at all. Everywhere else the write stays atomic.
    const bool inPlace = writableInLockedFolder(path);
    if (inPlace)
        qCDebug(lcPlatform) << "written in place: no new file may be made beside" << path;
    file.setDirectWriteFallback(inPlace);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = failureReason(file, errno);
        return result;
    }
    // commit() alone has been seen to report success after a buffered write failed, so
    // every step is checked.
    QByteArray piece;
    for (bool more = true; more;) {
        piece.clear();
        more = next(piece);
        errno = 0;
        if (file.write(piece) != piece.size()) {
            result.error = failureReason(file, errno);
            file.cancelWriting();
            return result;
        }
    }
    errno = 0;
    if (!file.flush()) {
        result.error = failureReason(file, errno);
        file.cancelWriting();
        return result;
    }
    errno = 0;
    if (!file.commit()) {
        result.error = failureReason(file, errno);
        return result;
    }
    result.ok = true;
    return result;
}

std::optional<FileSystem::FileStamp> FileSystem::stamp(const QString &path)
{
    FileStamp stamp;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? std::optional<FileStamp>(stamp) : std::nullopt;
    stamp.exists = true;
    stamp.regular = S_ISREG(st.st_mode);
    stamp.id = {quint64(st.st_dev), quint64(st.st_ino)};
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return stamp;
}

IoResult FileSystem::copyRegularFile(const QString &from, const QString &to,
                                     const StopCheck &stopped)
{
    const int in =
        ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0)
        return {false, errnoText(errno) + QStringLiteral(": ") + from};
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return {false, QCoreApplication::translate("Files", "Not a regular file: %1").arg(from)};
    }
    const int out = ::open(QFile::encodeName(to).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        IoResult failed{false, errnoText(errno) + QStringLiteral(": ") + to};
        ::close(in);
        return failed;
    }
    const auto finish = [&](IoResult result) {
        if (::close(out) != 0 && result.ok)
            result = {false, errnoText(errno) + QStringLiteral(": ") + to};
        ::close(in);
        return result;
    };
    std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        if (stopped) {
            if (const std::optional<QString> why = stopped())
                return finish({false, *why});
        }
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return finish({false, errnoText(errno) + QStringLiteral(": ") + from});
        if (n == 0)
            return finish({true, {}});
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return finish(
                    {false, errnoText(w == 0 ? ENOSPC : errno) + QStringLiteral(": ") + to});
            done += w;
        }
    }
}

} // namespace orvanta
