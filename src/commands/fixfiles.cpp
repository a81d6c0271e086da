/*
 * Makes the changes on disk with direct system calls: it renames, copies, replaces, trashes and
 * brings back files, and takes the hash that tells whether one has changed. Copying and replacing
 * share one path: newFile() opens an empty file, fill() writes, dates and flushes it, and
 * nameFile() gives it a name once it is whole. A failed system call usually comes back as a
 * Result, its problem drawn from errno by problemOf(). Nothing is remembered between calls.
 * Folders a target needs must be made first, since neither a rename nor a copy makes them.
 */
#include "fixfiles.h"

#include "commandslog.h"

#include "platform/filesystem.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

using FixFiles::Result;

// The returned bytes live to the end of the full expression: native(p).constData() may go straight
// into a system call, but the pointer must not be kept.
QByteArray native(const QString &path)
{
    return FileSystem::encodeName(path);
}

// Takes the number as an argument, so a caller that has to clean up first can save errno and pass
// it here afterwards.
Result failure(int error)
{
    return {FixFiles::problemOf(error), error};
}

void hashFile(const QString &path, QCryptographicHash &hash)
{
    // A tree may hold FIFOs and devices, and they come here too. O_NONBLOCK keeps open() from
    // waiting on a FIFO that nobody writes to, and O_NOCTTY keeps a terminal from becoming the
    // process's own.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        hash.addData(QByteArrayView(buffer, n));
    }
    ::close(fd);
}

// Names, kinds and contents of the tree below folder, in a fixed order.
void hashTree(const QString &folder, QCryptographicHash &hash, int depth)
{
    const auto entries = FileSystem::listDirectory(folder);
    if (!entries || depth > 256)
        return;
    for (const DirEntry &e : *entries) {
        const QString path = folder + u'/' + e.name;
        // A name holds no zero byte, so the one that begins the mark after it shows where the name
        // ends: "ab" and "a" followed by "b" stay apart.
        hash.addData(FileSystem::encodeName(e.name));
        // A link counts by its target and is not entered, so one that points back up the tree
        // cannot send the walk round in circles.
        if (e.isLink) {
            hash.addData(QByteArrayView("\0l", 2));
            hash.addData(QFile::encodeName(QFile::symLinkTarget(path)));
        } else if (e.kind == EntryKind::Folder) {
            hash.addData(QByteArrayView("\0d", 2));
            hashTree(path, hash, depth + 1);
            // The closing mark tells what lies in a folder from what follows it. Without it, a
            // folder "a" holding "b" would hash like an empty "a" with "b" beside it.
            hash.addData(QByteArrayView("\0u", 2));
        } else {
            hash.addData(QByteArrayView("\0f", 2));
            hashFile(path, hash);
        }
    }
}

// write() may take less than it is offered, so each round goes on where the last stopped: if 60 of
// 100 bytes went, the next call offers the other 40. On false, error holds a number other than 0,
// which fill() relies on.
bool writeAll(int fd, const QByteArray &bytes, int &error)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno. Counting it as a full disk ends the loop,
            // which would otherwise spin.
            error = n == 0 ? ENOSPC : errno;
            return false;
        }
        done += n;
    }
    return true;
}

// A new file in folder, unnamed where the file system can make one (it then vanishes with
// the process), else under temp. Its mode and owner are those of `like`.
int newFile(const QString &folder, const QString &temp, const struct stat &like, bool &named)
{
    named = false;
    // Mode 0600 keeps the contents from other users until the final mode is set below.
    int fd = ::open(native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // These errors mean that the kernel or the file system knows no unnamed files. Any other, such
    // as a folder that may not be written, is returned as it is.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // O_EXCL makes the call fail where temp already exists, even as a link, so nothing there
        // is overwritten.
        fd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    0600);
        named = fd >= 0;
    }
    if (fd < 0)
        return -1;
    // Not everyone may give a file away; the mode and dates are what must stay.
    if (::fchown(fd, like.st_uid, like.st_gid) != 0)
        qCDebug(lcFixes) << "owner not kept for a new file in" << folder;
    // The mode follows the owner because a change of owner can clear the set-user-ID and
    // set-group-ID bits, which the mask 07777 includes.
    if (::fchmod(fd, like.st_mode & 07777) != 0) {
        // The caller reads errno after -1, and close() or unlink() might change it, so it is put
        // back below.
        const int error = errno;
        ::close(fd);
        if (named)
            ::unlink(native(temp).constData());
        errno = error;
        return -1;
    }
    return fd;
}

// Writes bytes, puts like's dates on the file and flushes it to disk; the file is closed
// and its temporary name (if any) removed on failure.
Result fill(int fd, const QByteArray &bytes, const struct stat &like, bool named,
            const QString &temp)
{
    int error = 0;
    const struct timespec times[2] = {like.st_atim, like.st_mtim};
    // The order counts: writing moves the modification time, so the dates go on after the bytes,
    // and fsync() comes last to cover both.
    if (!writeAll(fd, bytes, error) || ::futimens(fd, times) != 0 || ::fsync(fd) != 0) {
        // writeAll() has set error itself if it failed; a 0 here means one of the two later calls
        // did, and errno still holds its reason.
        if (error == 0)
            error = errno;
        ::close(fd);
        if (named)
            ::unlink(native(temp).constData());
        return failure(error);
    }
    // The descriptor stays open on success: an unnamed file exists only through it until
    // nameFile() links it.
    return {};
}

// Gives the whole file its name; never replaces one (Taken). The descriptor is closed.
Result nameFile(int fd, bool named, const QString &temp, const QString &to)
{
    int rc;
    if (named) {
        rc = ::renameat2(AT_FDCWD, native(temp).constData(), AT_FDCWD, native(to).constData(),
                         RENAME_NOREPLACE);
    } else {
        // Linking through the descriptor's entry in /proc needs no special capability, and
        // AT_SYMLINK_FOLLOW makes the link go to the file itself instead of to that entry. Like
        // the rename above, linkat() fails with EEXIST when the name is in use.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        rc = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, native(to).constData(),
                      AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno == ENOENT) // no /proc: the call that needs the capability
            rc = ::linkat(fd, "", AT_FDCWD, native(to).constData(), AT_EMPTY_PATH);
    }
    const int error = rc == 0 ? 0 : errno;
    ::close(fd);
    if (rc != 0 && named)
        ::unlink(native(temp).constData());
    return rc == 0 ? Result{} : failure(error);
}

Result readAll(const QString &path, QByteArray &bytes, struct stat &st)
{
    // lstat() does not follow a link, so a symbolic link ends as NotRegular and its target is not
    // read.
    if (::lstat(native(path).constData(), &st) != 0)
        return failure(errno);
    if (!S_ISREG(st.st_mode))
        return {FixProblem::NotRegular, 0};
    // Asking for one byte more than the size shows a file that grew meanwhile. With a size of 100
    // the limit is 101: 101 bytes, fewer than 100 or a failed read all count as Changed.
    const ReadResult read = FileSystem::readRegularFile(path, qint64(st.st_size) + 1);
    if (!read.ok || read.data.size() != qsizetype(st.st_size))
        return {FixProblem::Changed, 0};
    bytes = read.data;
    return {};
}

// The places an item from this path may lie, whether they exist or not: the home trash and both
// forms a top directory may have. The file itself may be gone, so its folder is asked for the file
// system.
QStringList trashFolders(const QString &original)
{
    const QString uid = QString::number(::getuid());
    QStringList folders{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/Trash")};
    const QString top = QStorageInfo(QFileInfo(original).path()).rootPath();
    if (!top.isEmpty()) {
        // The root becomes empty so that the joined path starts with one slash: "/.Trash-1000" and
        // not "//.Trash-1000".
        const QString base = top == u"/" ? QString() : top;
        folders << base + QStringLiteral("/.Trash/") + uid
                << base + QStringLiteral("/.Trash-") + uid;
    }
    return folders;
}

// The original path an information file names, made absolute as the freedesktop.org trash layout
// allows.
QString trashedFrom(const QString &infoFile, const QString &trashFolder)
{
    QFile f(infoFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.read(65536).split('\n')) {
        if (!line.startsWith("Path="))
            continue;
        // Percent-encoding stands for bytes, so it is undone before the bytes are decoded as a
        // name: "a%20b" becomes "a b".
        QString path =
            FileSystem::decodeName(QByteArray::fromPercentEncoding(line.mid(5).trimmed()));
        if (!path.startsWith(u'/'))
            path = QDir::cleanPath(trashFolder + QStringLiteral("/../..")) + u'/' + path;
        return QDir::cleanPath(path);
    }
    return {};
}

// The trash freedesktop.org names for a file: the home trash on the home's file system, the
// top directory's .Trash-UID elsewhere (as Qt picks them).
QString trashFor(const QString &path)
{
    QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                   QStringLiteral("/Trash");
    QDir().mkpath(home);
    struct stat file;
    struct stat trash;
    // A rename works only within one file system, so equal device numbers choose the home trash.
    // It is also the answer when either stat fails.
    if (::lstat(native(path).constData(), &file) != 0 ||
        ::stat(native(home).constData(), &trash) != 0 || file.st_dev == trash.st_dev)
        return home;
    const QString top = QStorageInfo(QFileInfo(path).path()).rootPath();
    QString topTrash =
        (top == u"/" ? QString() : top) + QStringLiteral("/.Trash-") + QString::number(::getuid());
    ::mkdir(native(topTrash).constData(), 0700);
    return topTrash;
}

// Qt names a file by QFile::encodeName, which cannot hold a name in bytes that are not
// UTF-8: such a file goes to the trash here, the way Qt trashes the others (its information
// file first, made so that no other takes its name, then one rename).
Result trashByBytes(const QString &path, QString &inTrash)
{
    const QString trash = trashFor(path);
    QDir().mkpath(trash + QStringLiteral("/files"));
    QDir().mkpath(trash + QStringLiteral("/info"));
    const QByteArray name = native(QFileInfo(path).fileName());
    // Slashes stay as they are and a byte such as 0xE9 becomes "%E9", so the information file is
    // plain ASCII whatever bytes the name holds.
    const QByteArray info =
        "[Trash Info]\nPath=" + native(path).toPercentEncoding("/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1() + "\n";
    for (int n = 0; n < 1000; ++n) {
        // The first try is the name itself, then come "name-0001" to "name-0999".
        const QByteArray taken =
            n == 0 ? name : name + '-' + QByteArray::number(n).rightJustified(4, '0');
        const QByteArray infoFile = native(trash) + "/info/" + taken + ".trashinfo";
        // O_EXCL makes the information file the claim on the name: if another item has it, the
        // call fails with EEXIST and the next number is tried.
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {FixProblem::TrashFailed, errno};
        int error = 0;
        const bool written = writeAll(fd, info, error);
        ::close(fd);
        const QByteArray item = native(trash) + "/files/" + taken;
        // If files/ already holds something under this name, the rename refuses to replace it, and
        // the information file just made is taken away again.
        if (written && ::renameat2(AT_FDCWD, native(path).constData(), AT_FDCWD, item.constData(),
                                   RENAME_NOREPLACE) == 0) {
            inTrash = FileSystem::decodeName(item);
            return {};
        }
        ::unlink(infoFile.constData());
        return {FixProblem::TrashFailed, error != 0 ? error : errno};
    }
    return {FixProblem::TrashFailed, 0};
}

} // namespace

// Zero gives None, whose Result is ok(), so failure() has to be handed a real error number or the
// failure would pass for success.
FixProblem FixFiles::problemOf(int error)
{
    switch (error) {
    case 0:
        return FixProblem::None;
    case ENOENT:
        return FixProblem::Missing;
    case EEXIST:
    case ENOTEMPTY:
        return FixProblem::Taken;
    case EXDEV:
        return FixProblem::CrossDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FixProblem::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return FixProblem::FolderNotWritable;
    default:
        return FixProblem::Io;
    }
}

std::optional<FileLook> FixFiles::look(const QString &path, bool *other)
{
    // Cleared first, so that true means something is there of another kind, such as a link or a
    // device, while nullopt with false means lstat() failed.
    if (other)
        *other = false;
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        if (other)
            *other = true;
        return std::nullopt;
    }
    FileLook l;
    l.folder = S_ISDIR(st.st_mode);
    l.device = quint64(st.st_dev);
    l.inode = quint64(st.st_ino);
    l.mode = quint32(st.st_mode & 07777);
    // What a folder reports as its size depends on the file system and not on the files in it, so
    // 0 is kept and the hash has to tell folders apart.
    l.size = l.folder ? 0 : qint64(st.st_size);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (l.folder)
        hashTree(path, hash, 0);
    else
        hashFile(path, hash);
    l.hash = hash.result().toHex();
    return l;
}

bool FixFiles::folderWritable(const QString &folder)
{
    // Making or removing an entry takes both write and search permission on the folder. AT_EACCESS
    // asks for the effective user, whom the real changes are checked against.
    return ::faccessat(AT_FDCWD, native(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

QStringList FixFiles::missingFolders(const QString &folder)
{
    QStringList missing;
    // Climbs until something exists, putting each missing folder in front: with only "/a" there,
    // "/a/b/c" gives "/a/b", then "/a/b/c". makeFolders() needs that order, as mkdir() makes one
    // level at a time.
    for (QString f = QDir::cleanPath(folder); !f.isEmpty() && f != u"/"; f = QFileInfo(f).path()) {
        struct stat st;
        if (::lstat(native(f).constData(), &st) == 0)
            break;
        missing.prepend(f);
    }
    return missing;
}

Result FixFiles::makeFolders(const QStringList &folders)
{
    // A folder that is already there is no failure, so the same list can be made twice.
    for (const QString &f : folders)
        if (::mkdir(native(f).constData(), 0777) != 0 && errno != EEXIST)
            return failure(errno);
    return {};
}

void FixFiles::removeEmptyFolders(const QStringList &folders)
{
    // From the back of the list, since an outer folder is empty only after the inner one has gone.
    for (qsizetype i = folders.size() - 1; i >= 0; --i)
        ::rmdir(native(folders[i]).constData()); // a folder with anything in it stays
}

Result FixFiles::renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = native(from);
    const QByteArray t = native(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL)
        return failure(errno);
    // A file system without the flag: a second name refuses one in use, then the first goes.
    struct stat st;
    if (::lstat(f.constData(), &st) != 0)
        return failure(errno);
    // A folder cannot have a second hard link, so the way below is closed to it.
    if (S_ISDIR(st.st_mode))
        return {FixProblem::Io, EINVAL};
    // link() fails with EEXIST where the new name is in use. Until the unlink below the file has
    // both names, so stopping in between loses nothing.
    if (::link(f.constData(), t.constData()) != 0)
        return failure(errno);
    // If the old name cannot go, the new one is taken back, so a failure leaves the file only
    // where it was.
    if (::unlink(f.constData()) != 0) {
        const int error = errno;
        ::unlink(t.constData());
        return failure(error);
    }
    return {};
}

// The source stays in place: taking it away is a call of its own, removeOriginal().
Result FixFiles::copyNoReplace(const QString &from, const QString &to, const QString &temp,
                               const Between &between)
{
    QByteArray bytes;
    struct stat st;
    if (const Result read = readAll(from, bytes, st); !read.ok())
        return read;
    bool named = false;
    // The new file is made in the target's folder because it can be linked or renamed to its name
    // only within one file system.
    const int fd = newFile(QFileInfo(to).path(), temp, st, named);
    if (fd < 0)
        return failure(errno);
    if (between)
        between();
    if (const Result filled = fill(fd, bytes, st, named, temp); !filled.ok())
        return filled;
    if (between)
        between();
    return nameFile(fd, named, temp, to);
}

Result FixFiles::replaceKeeping(const QString &path, const QByteArray &bytes, const QString &temp,
                                const Between &between)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return failure(errno);
    if (!S_ISREG(st.st_mode))
        return {FixProblem::NotRegular, 0};
    bool named = false;
    const int fd = newFile(QFileInfo(path).path(), temp, st, named);
    if (fd < 0)
        return failure(errno);
    if (between)
        between();
    if (const Result filled = fill(fd, bytes, st, named, temp); !filled.ok())
        return filled;
    if (between)
        between();
    if (!named) {
        // The whole file gets the temporary name, which the caller journalled, then the
        // file's own in one rename.
        if (const Result n = nameFile(fd, false, temp, temp); !n.ok())
            return n;
        if (between)
            between();
    } else {
        ::close(fd);
    }
    // The rename swaps the files in one step, so whoever opens path gets the old bytes or the new
    // ones, whole. Up to here the old file is untouched, and a failure only drops the temporary.
    if (::rename(native(temp).constData(), native(path).constData()) != 0) {
        const int error = errno;
        ::unlink(native(temp).constData());
        return failure(error);
    }
    return {};
}

void FixFiles::removeOwn(const QString &path)
{
    ::unlink(native(path).constData());
}

Result FixFiles::removeOriginal(const QString &path)
{
    return ::unlink(native(path).constData()) == 0 ? Result{} : failure(errno);
}

Result FixFiles::trash(const QString &path, QString &inTrash)
{
    if (FileSystem::hasOddBytes(path))
        return trashByBytes(path, inTrash);
    // Qt makes no home trash whose data folder is not there yet: it then trashes into the
    // working folder ("files/", "info/"). freedesktop.org has the trash made when needed.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/Trash"));
    QFile file(path);
    if (file.moveToTrash()) {
        // After a successful moveToTrash() the QFile names the item's new place in the trash.
        inTrash = file.fileName();
        if (QFileInfo(inTrash).isAbsolute())
            return {};
        // Not a trash at all: it goes back where it was.
        untrash(QFileInfo(inTrash).absoluteFilePath(), path);
        qCWarning(lcFixes) << "the trash was no folder of the desktop's:" << inTrash;
        return {FixProblem::TrashFailed, 0};
    }
    qCDebug(lcFixes) << "not moved to the trash:" << path << file.errorString();
    return {FixProblem::TrashFailed, 0};
}

Result FixFiles::untrash(const QString &inTrash, const QString &to)
{
    // The item moves first and its information file goes after: if the move is refused, the trash
    // entry is still complete.
    if (const Result back = renameNoReplace(inTrash, to); !back.ok())
        return back;
    // Two steps up from the item is the trash itself: "T/files/x" gives "T", and so
    // "T/info/x.trashinfo".
    const QString trashFolder = QFileInfo(QFileInfo(inTrash).path()).path();
    ::unlink(native(trashFolder + QStringLiteral("/info/") + QFileInfo(inTrash).fileName() +
                    QStringLiteral(".trashinfo"))
                 .constData());
    return {};
}

QString FixFiles::recoverTrashed(const QString &original)
{
    const QString wanted = QDir::cleanPath(original);
    QString found;
    QDateTime newest;
    for (const QString &folder : trashFolders(original)) {
        // Hidden files are asked for because the information file of ".x" is ".x.trashinfo", which
        // would be passed over otherwise.
        QDirIterator it(folder + QStringLiteral("/info"), {QStringLiteral("*.trashinfo")},
                        QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString info = it.next();
            if (trashedFrom(info, folder) != wanted)
                continue;
            // Only the last suffix is cut off: "a.tar.gz.trashinfo" leads to the item "a.tar.gz".
            const QString item =
                folder + QStringLiteral("/files/") + it.fileInfo().completeBaseName();
            struct stat st;
            // The information file is written before the item moves, so one without an item is
            // what a trashing cut short leaves.
            if (::lstat(native(item).constData(), &st) != 0) {
                QFile::remove(info); // the item never came
                continue;
            }
            const QDateTime at = it.fileInfo().lastModified();
            // The same path may have been trashed several times; the information file written last
            // marks the item wanted.
            if (found.isEmpty() || at > newest) {
                found = item;
                newest = at;
            }
        }
    }
    return found;
}

} // namespace orvanta
