/*
 * Makes temporary folders that are cleaned up even after the process that made them was killed.
 * Each folder has a lock file beside it, held with flock while its WorkFolder lives; the kernel
 * drops that lock when the process ends. The constructor first sweeps the parent for lock files
 * nobody holds and removes them with their folders, then makes a lock and a folder of its own. The
 * destructor takes both away.
 */
#include "workfolder.h"

#include "filesystem.h"
#include "systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

const QString kLockSuffix = QStringLiteral(".lock");

QByteArray encoded(const QString &path)
{
    return FileSystem::encodeName(path);
}

// The lock file locked, or -1 when it is in use (or cannot be opened).
int lockIfFree(const QString &lockPath)
{
    // O_NOFOLLOW refuses a symbolic link put in the lock's place, and O_CLOEXEC keeps programs
    // started from here from inheriting the descriptor and with it the lock.
    const int fd = ::open(encoded(lockPath).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat held;
    struct stat named;
    // Locked, and still the file of that name (not one another sweep has just removed).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
        ::stat(encoded(lockPath).constData(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
        ::close(fd);
        return -1;
    }
    // The caller now holds the lock and must close the descriptor, which releases it.
    return fd;
}

void removeTree(const QString &path)
{
    // lstat looks at the entry itself, so a link to a folder is unlinked like a file and its
    // target is left alone. A path that does not exist is skipped quietly.
    struct stat st;
    if (::lstat(encoded(path).constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        QDir(path).removeRecursively(); // removes links, never what they point to
    else
        ::unlink(encoded(path).constData());
}

} // namespace

WorkFolder::WorkFolder(const QString &parent, const QString &prefix)
{
    removeAbandoned(parent, prefix);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // A name already in use costs one try and a new name is drawn; other errors end the loop at
    // once with m_error set.
    for (int tries = 0; tries < 100; ++tries) {
        // Six draws from 62 characters (26 + 26 + 10); bounded(62) gives 0 to 61, so the array's
        // closing zero is never picked.
        QString name = prefix;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        const QString path = FileSystem::childPath(parent, name);
        const QString lockPath = path + kLockSuffix;
        // The lock comes first: a folder is never there without its lock.
        const int fd = ::open(encoded(lockPath).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_error = systemErrorText(errno) + QStringLiteral(": ") + lockPath;
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // a sweep took it for abandoned and removes it
            continue;
        }
        if (::mkdir(encoded(path).constData(), 0700) != 0) {
            // Saved first, because unlink and close may overwrite errno.
            const int error = errno;
            ::unlink(encoded(lockPath).constData());
            ::close(fd);
            if (error == EEXIST)
                continue;
            m_error = systemErrorText(error) + QStringLiteral(": ") + path;
            return;
        }
        // From here the object is valid: isValid() looks at m_lock, which stays -1 on the failing
        // paths.
        m_path = path;
        m_lock = fd;
        return;
    }
    m_error = QCoreApplication::translate("Files", "No name is left for a temporary folder in %1")
                  .arg(parent);
}

WorkFolder::~WorkFolder()
{
    if (m_lock < 0)
        return;
    // The lock is held until the folder is gone, so no sweep works on the same tree meanwhile.
    // After release() the folder is left alone.
    if (!m_released)
        removeTree(m_path);
    ::unlink(encoded(m_path + kLockSuffix).constData());
    ::close(m_lock);
}

int WorkFolder::removeAbandoned(const QString &parent, const QString &prefix)
{
    const auto entries = FileSystem::listDirectory(parent);
    if (!entries)
        return 0;
    int removed = 0;
    for (const DirEntry &entry : *entries) {
        // Only plain files named like our locks count, so a folder with the prefix but no lock
        // file beside it is left alone.
        if (!entry.name.startsWith(prefix) || !entry.name.endsWith(kLockSuffix) ||
            entry.kind != EntryKind::RegularFile || entry.isLink)
            continue;
        const QString lockPath = FileSystem::childPath(parent, entry.name);
        const int fd = lockIfFree(lockPath);
        if (fd < 0)
            continue;
        // Cutting off the suffix's five characters gives the folder: "p/tmpAb12Cd.lock" belongs to
        // "p/tmpAb12Cd". The lock file goes after the folder, so if the sweep is interrupted a
        // later one can still find the rest.
        removeTree(lockPath.chopped(kLockSuffix.size()));
        ::unlink(encoded(lockPath).constData());
        ::close(fd);
        ++removed;
    }
    return removed;
}

} // namespace orvanta
