/*
 * Turns paths into the bytes the kernel takes and back, and does the listing, reading, writing and
 * copying on top of that. File names can hold bytes that are not UTF-8, so the code here that
 * makes system calls passes paths through encodeName and names coming back through decodeName; the
 * two must stay exact inverses. Folder listing opens one descriptor and hands it to
 * listOpenFolder, which reads, filters, closes and sorts. Reads open without blocking. Writes go
 * through QSaveFile, or through a hand-written equivalent when the path holds such bytes. Failures
 * come back as values whose text is taken from errno, so errno is read before any cleanup call can
 * change it.
 */
#include "filesystem.h"

#include "cp932codec.h"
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

// Sorts a mode from a stat that followed links; a link's own mode would come out as Other.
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
        return ::faccessat(AT_FDCWD, FileSystem::encodeName(p).constData(), W_OK, AT_EACCESS) == 0;
    };
    return writable(target) && !writable(QFileInfo(target).path());
}

} // namespace

namespace {

// Low surrogates do not stand alone in valid UTF-16, so this range cannot clash with real text.
// Byte 0x83 becomes U+DC83. Bytes below 0x80 are valid UTF-8 by themselves, so the units in use
// begin at U+DC80.
constexpr char16_t kOddByte = 0xDC00; // plus the byte
bool isOddByte(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// The length of the UTF-8 character at bytes[i], 0 where none begins there (as RFC 3629
// reads it: no overlong forms, no surrogates, nothing beyond U+10FFFF).
int utf8Length(QByteArrayView bytes, qsizetype i)
{
    // Reading past the end gives 0, which is not a continuation byte, so a character cut off at
    // the end of the name counts as invalid without a read out of bounds.
    const auto at = [&](qsizetype k) -> quint8 {
        return k < bytes.size() ? quint8(bytes[k]) : quint8(0);
    };
    const quint8 b = at(i);
    const auto cont = [](quint8 c) { return c >= 0x80 && c <= 0xBF; };
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return cont(at(i + 1)) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const quint8 c = at(i + 1);
        // The second byte carries the limits for the edge lead bytes. E0 80 80 would be an
        // overlong form, and ED A0 80 a surrogate; the latter yields three odd bytes instead. A
        // decoded name therefore has no lone high surrogate that could pair up with an odd byte
        // after it, which encodeName and hasOddBytes rely on.
        const bool ok = b == 0xE0   ? c >= 0xA0 && c <= 0xBF
                        : b == 0xED ? c >= 0x80 && c <= 0x9F
                                    : cont(c);
        return ok && cont(at(i + 2)) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const quint8 c = at(i + 1);
        const bool ok = b == 0xF0   ? c >= 0x90 && c <= 0xBF
                        : b == 0xF4 ? c >= 0x80 && c <= 0x8F
                                    : cont(c);
        return ok && cont(at(i + 2)) && cont(at(i + 3)) ? 4 : 0;
    }
    return 0;
}

// What QSaveFile does, for a path Qt cannot spell (a name with bytes that are not UTF-8): a
// new file beside the target, with the target's mode (0644 for a new one), renamed over it
// once it is whole.
IoResult writeOddNameAtomically(const QString &path, const FileSystem::PieceSource &next)
{
    const QByteArray target = FileSystem::encodeName(path);
    // Made in the target's own folder because rename works only within one file system. mkostemp
    // fills in the X's in this buffer, so afterwards it holds the real name for unlink and rename.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return {false, systemErrorText(errno)};
    // The error arrives by value, so close and unlink cannot overwrite the errno being reported.
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return IoResult{false, systemErrorText(error)};
    };
    struct stat st;
    // mkostemp creates the file with mode 0600, so the mode has to be set explicitly. The mask
    // 07777 keeps the permission, set-id and sticky bits and drops the file type. fchmod is not
    // subject to the umask.
    const mode_t mode = ::stat(target.constData(), &st) == 0 ? st.st_mode & 07777 : 0644;
    if (::fchmod(fd, mode) != 0)
        return fail(errno);
    QByteArray piece;
    for (bool more = true; more;) {
        piece.clear();
        more = next(piece);
        // write may take fewer bytes than asked, so the rest is offered again from done onwards. A
        // result of 0 is reported as a full disk, as retrying it could loop without end.
        for (qsizetype done = 0; done < piece.size();) {
            const ssize_t n = ::write(fd, piece.constData() + done, size_t(piece.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return fail(n == 0 ? ENOSPC : errno);
            done += n;
        }
    }
    // The content must reach the disk before the new name does; otherwise a crash after the rename
    // could leave an empty or partial file under the target's name.
    if (::fsync(fd) != 0)
        return fail(errno);
    // A failed close skips the rename. The fail helper is not used from here on because it would
    // close the descriptor a second time.
    if (::close(fd) != 0 || ::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return {false, systemErrorText(error)};
    }
    return {true, {}};
}

} // namespace

// The quick route returns Qt's text when it holds no U+FFFD. Otherwise each character is decoded
// by hand and each byte outside one becomes a single unit: the bytes 83 41 give U+DC83 followed by
// "A", which encodeName turns back into 83 41.
QString FileSystem::decodeName(QByteArrayView bytes)
{
    // Qt reads what is not UTF-8 as U+FFFD (a name with a U+FFFD of its own is read again),
    // and drops a byte-order mark at the start, which a name keeps.
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        QString text = QString::fromUtf8(bytes);
        if (!text.contains(QChar::ReplacementCharacter))
            return text;
    }
    QString text;
    // Enough for the whole result: no UTF-8 character needs more UTF-16 units than it has bytes.
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8Length(bytes, i);
        const quint8 b = quint8(bytes[i]);
        if (length == 0) {
            text.append(QChar(char16_t(kOddByte + b)));
            ++i;
            continue;
        }
        // The lead byte gives its low bits and each continuation byte adds six more. For E3 81 82:
        // 0x3, then 0xC1, then 0x3042.
        char32_t c = length == 1   ? b
                     : length == 2 ? b & 0x1Fu
                     : length == 3 ? b & 0x0Fu
                                   : b & 0x07u;
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (quint8(bytes[i + k]) & 0x3Fu);
        text.append(QStringView(QChar::fromUcs4(c)));
        i += length;
    }
    return text;
}

bool FileSystem::hasOddBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        // Proper pairs are stepped over, since their second half may fall in the odd range:
        // U+1F4C1 is D83D DCC1, and DCC1 alone would look like byte 0xC1.
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            ++i;
        else if (isOddByte(c.unicode()))
            return true;
    }
    return false;
}

// Text between odd units is converted in runs, with from marking the start of the run not yet
// written. For "a", U+DC83, "A" the loop writes "a" and byte 83 and sets from to 2; the final
// append adds "A".
QByteArray FileSystem::encodeName(QStringView name)
{
    if (!hasOddBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
        } else if (isOddByte(c.unicode())) {
            bytes.append(name.sliced(from, i - from).toUtf8());
            bytes.append(char(c.unicode() - kOddByte));
            from = i + 1;
        }
    }
    bytes.append(name.sliced(from).toUtf8());
    return bytes;
}

QString FileSystem::shownName(const QString &name)
{
    if (!hasOddBytes(name))
        return name;
    // The whole name goes back to bytes first because the second byte of a code page 932 character
    // can be plain ASCII. In 83 41 the "A" belongs to the character, so decoding the odd units by
    // themselves would go wrong.
    if (std::optional<QString> decoded = Cp932Codec::decodeWhole(encodeName(name)))
        return *std::move(decoded);
    QString shown = name;
    // One unit replaces one unit, so the length and the indexes stay valid during the loop.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate())
            ++i;
        else if (isOddByte(c.unicode()))
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

QString FileSystem::shownPath(const QString &path)
{
    if (!hasOddBytes(path))
        return path;
    // Each name is decoded separately, so one that is not valid in code page 932 does not spoil
    // the others. The result is for display and may no longer open the file.
    QStringList names = path.split(kPathSeparator);
    for (QString &name : names)
        name = shownName(name);
    return names.join(kPathSeparator);
}

void FileSystem::sortEntries(std::vector<DirEntry> &entries)
{
    // The second comparison gives names that differ only in case a fixed order: "README" comes
    // before "readme". Equal names give false both ways, as std::sort requires.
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
        // Drops what the kernel already reports as no folder before any stat is spent on it. Links
        // and unknown types go on, as they may still turn out to be folders.
        if (foldersOnly && (type == DT_REG || type == DT_FIFO || type == DT_SOCK ||
                            type == DT_CHR || type == DT_BLK))
            return;
        DirEntry entry;
        entry.inode = inode;
        // Some file systems do not report a type, so the entry itself is looked at, without
        // following a link. DT_FIFO stands here for every remaining kind, since they all end up as
        // Other.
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
            // This second look follows the link. When it fails, as for a dangling link, the entry
            // is still listed as Other with a zero target.
            if (::fstatat(dirFd, n, &st, 0) == 0) {
                entry.kind = kindOf(st.st_mode);
                entry.target = FileId{quint64(st.st_dev), quint64(st.st_ino)};
            } else {
                entry.kind = EntryKind::Other;
            }
        } else {
            entry.kind = EntryKind::Other;
        }
        // Catches links that lead to something other than a folder, and entries whose type was not
        // known at the earlier check.
        if (foldersOnly && entry.kind != EntryKind::Folder)
            return;
        entry.name = FileSystem::decodeName(QByteArrayView(n, qsizetype(std::strlen(n))));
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
        // Records vary in length, so d_reclen gives the step to the next one.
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

// O_DIRECTORY makes the open fail with ENOTDIR for anything else. The caller owns the descriptor
// until it passes it to listOpenFolder.
int openFolder(const QString &folder)
{
    return ::open(FileSystem::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

// nullopt means the folder could not be opened; an empty folder gives an empty vector.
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
        // errno is from whichever of the two calls failed, and is saved before close can change
        // it.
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
    return ::stat(FileSystem::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileSystem::isLink(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(encodeName(path).constData(), &st) == 0 &&
           S_ISLNK(st.st_mode);
}

bool FileSystem::exists(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    return ::stat(FileSystem::encodeName(path).constData(), &st) == 0;
}

std::optional<FileId> FileSystem::fileId(const QString &path)
{
    struct stat st;
    if (::stat(FileSystem::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{quint64(st.st_dev), quint64(st.st_ino)};
}

QString FileSystem::canonicalPath(const QString &path)
{
    char *resolved = ::realpath(FileSystem::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    // The text is copied out before the buffer, which realpath allocated with malloc, is freed.
    QString canonical = FileSystem::decodeName(resolved);
    std::free(resolved);
    return canonical;
}

QString FileSystem::childPath(const QString &folder, const QString &name)
{
    // Keeps the root from doubling its separator: "/" and "a" give "/a", while "/a" and "b" give
    // "/a/b".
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
    // A relative path is taken from the process's current folder. Cleaning works on the text
    // alone, so "/a/link/../b" becomes "/a/b" even where link leads elsewhere.
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    return QDir::toNativeSeparators(QDir::cleanPath(absolute));
}

QString FileSystem::readErrorText(int errorCode)
{
    return errorCode == kNotRegularFile ? QCoreApplication::translate("Files", "Not a regular file")
                                        : errnoText(errorCode);
}

int FileSystem::folderError(const QString &path)
{
    struct stat st;
    if (::stat(FileSystem::encodeName(path).constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

ReadResult FileSystem::readRegularFile(const QString &path, qint64 maxBytes,
                                       const StopCheck &stopped)
{
    ReadResult result;
    const IoResult read = readRegularFileInto(path, result.data, maxBytes, stopped);
    result.ok = read.ok;
    result.error = read.error;
    result.errorCode = read.errorCode;
    if (!read.ok)
        result.data.clear();
    return result;
}

IoResult FileSystem::readRegularFileInto(const QString &path, QByteArray &data, qint64 maxBytes,
                                         const StopCheck &stopped)
{
    constexpr qint64 kPiece = qint64(8) << 20;
    data.resize(0); // keeps what it holds for reuse
    // O_NONBLOCK lets the open of a FIFO with no writer return at once, so the kind check below
    // can refuse it. O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(FileSystem::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {false, errnoText(errno), errno};
    const auto failed = [&](QString why, int code) {
        ::close(fd);
        data.resize(0);
        return IoResult{false, std::move(why), code};
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return failed(errnoText(errno), errno);
    if (!S_ISREG(st.st_mode))
        return failed(readErrorText(kNotRegularFile), kNotRegularFile);
    // A file read to the size it had when opened is done: no extra read to find its end.
    const qint64 expected = std::min<qint64>(maxBytes, st.st_size);
    // A file can report size 0 and still have content, as those under /proc do. It then starts
    // with up to 4096 bytes and the buffer doubles until a read returns 0.
    data.resize(expected > 0 ? expected : std::min<qint64>(maxBytes, 4096));
    qint64 got = 0;
    for (;;) {
        // A file of 10000 bytes under a larger limit fills its buffer exactly and stops here. With
        // maxBytes 0 the buffer is empty, so the loop ends at once with success and no data.
        if (got == data.size()) {
            if (got >= maxBytes || got == expected)
                break;
            data.resize(std::min<qint64>(maxBytes, std::max<qint64>(got * 2, 4096)));
        }
        if (stopped) {
            if (std::optional<QString> why = stopped())
                return failed(std::move(*why), ECANCELED);
        }
        const qint64 room = data.size() - got;
        // Without a stop check one read may ask for everything that is left; with one, pieces are
        // capped so that the check gets its turn.
        const ssize_t n =
            ::read(fd, data.data() + got, size_t(stopped ? std::min(room, kPiece) : room));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(errnoText(errno), errno);
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // Cuts off the unused tail, for instance when the file shrank after its size was taken.
    data.resize(got);
    return {true, {}};
}

namespace {

// Times become single nanosecond counts: 5 s and 20 ns give 5000000020. The change time is kept
// too because it moves even when a program sets the modification time back.
FileSystem::FileStamp stampOf(const struct stat &st)
{
    FileSystem::FileStamp stamp;
    stamp.exists = true;
    stamp.regular = S_ISREG(st.st_mode);
    stamp.id = {quint64(st.st_dev), quint64(st.st_ino)};
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

ReadResult FileSystem::readListedFile(const QString &path, qint64 maxBytes)
{
    ReadResult result;
    const int fd = ::open(FileSystem::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.errorCode = errno;
        result.error = errnoText(result.errorCode);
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
    // A file of 300 bytes is finished here. One of 16384 bytes fills the buffer, so it is opened
    // again and read in full; an empty file and a failed read take that route too.
    if (n > 0 && n < want) {
        result.ok = true;
        result.data = QByteArray(buffer, n);
        return result;
    }
    return readRegularFile(path, maxBytes);
}

ReadResult FileSystem::readListedFile(const QString &path, qint64 maxBytes, FileStamp &stamp)
{
    ReadResult result;
    // Cleared first, so a failed open or a refused kind leaves a stamp with exists false rather
    // than the caller's old values.
    stamp = FileStamp();
    const int fd = ::open(FileSystem::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.errorCode = errno;
        result.error = errnoText(result.errorCode);
        return result;
    }
    struct stat st = {};
    const bool looked = ::fstat(fd, &st) == 0;
    if (!looked || !S_ISREG(st.st_mode)) {
        result.errorCode = looked ? kNotRegularFile : errno;
        result.error = readErrorText(result.errorCode);
        ::close(fd);
        return result;
    }
    // Taken before the content is read, so a write landing during the read can show up as a
    // difference against a later stamp.
    stamp = stampOf(st);
    // A regular file reads short only at its end.
    const qint64 want = std::min(maxBytes, std::max<qint64>(stamp.size, 0) + 1);
    result.data.resize(want);
    qint64 have = 0;
    while (have < want) {
        const ssize_t n = ::read(fd, result.data.data() + have, size_t(want - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.error = errnoText(errno);
            ::close(fd);
            result.data.clear();
            return result;
        }
        have += n;
        if (n == 0 || have >= stamp.size)
            break;
    }
    ::close(fd);
    result.data.truncate(have);
    result.ok = true;
    return result;
}

IoResult FileSystem::writeFileAtomically(const QString &path, const QByteArray &data)
{
    // The first call hands over all the data and says there is no more, so empty data still
    // produces an empty file. Capturing data by reference works because the writer finishes before
    // this function returns.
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
    if (::stat(FileSystem::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        result.error = S_ISDIR(st.st_mode)
                           ? QCoreApplication::translate("Files", "Is a folder")
                           : QCoreApplication::translate("Files", "Not a regular file");
        return result;
    }
    // QSaveFile would encode the path in Qt's own way and miss the file, so such paths part here,
    // after the checks that both routes need.
    if (hasOddBytes(path))
        return writeOddNameAtomically(path, next);
    QSaveFile file(path);
    // The atomic write makes a new file beside the target and renames it over the target.
    // In a folder where no new file may be made, a page that exists and may be written is
    // written in place instead: a write that fails midway then leaves it incomplete, but
    // the alternative is not saving it at all. Everywhere else the write stays atomic.
    const bool inPlace = writableInLockedFolder(path);
    if (inPlace)
        qCDebug(lcPlatform) << "written in place: no new file may be made beside" << path;
    // Has to be set before open, which is where QSaveFile chooses between a temporary file and the
    // target itself.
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
    // Only ENOENT counts as a known absence. Other failures, such as a folder that may not be
    // searched, say nothing about the file and give nullopt.
    if (::stat(FileSystem::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? std::optional<FileStamp>(stamp) : std::nullopt;
    return stampOf(st);
}

IoResult FileSystem::copyRegularFile(const QString &from, const QString &to,
                                     const StopCheck &stopped)
{
    const int in = ::open(FileSystem::encodeName(from).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in < 0)
        return {false, errnoText(errno) + QStringLiteral(": ") + from};
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return {false, QCoreApplication::translate("Files", "Not a regular file: %1").arg(from)};
    }
    // O_EXCL makes the open fail if anything already has that name, a dangling link included, with
    // no gap between check and creation. The new file gets mode 0600 at most, not the source's
    // mode.
    const int out = ::open(FileSystem::encodeName(to).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        // The result is built before the source is closed, so it carries the errno of the failed
        // open.
        IoResult failed{false, errnoText(errno) + QStringLiteral(": ") + to};
        ::close(in);
        return failed;
    }
    // Every way out of the loop passes through here, so both descriptors are closed once. Some
    // file systems report a write error only at close, which turns a success into a failure; an
    // earlier failure keeps its own reason.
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
