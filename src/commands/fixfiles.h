#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvanta {

// Why a fix left a file alone, stopped, or refused to take a run back. Worded only at the
// edges (fixmessages.h).
enum class FixProblem
{
    None,
    Missing,           // the file or folder is not there (any more)
    NotRegular,        // neither a regular file nor a folder, or a form the step cannot change
    Changed,           // it no longer holds what the plan was made from, or what the fix left
    FolderNotWritable, // its folder, or the one it goes to, may not be changed
    Taken,             // the place it goes back to holds something else now
    NoFreeName,        // every " (N)" name tried is taken
    CrossDevice,       // a folder would have to be copied to another file system
    DiskFull,          // no room (or the file-size limit) where it is written
    TrashFailed,       // the desktop's trash refused it
    JournalFailed,     // the journal could not be written or read
    Busy,              // another fix or undo runs
    Io,                // any other failure of the system
};

// What the journal keeps of a file or folder to tell whether it is still what a fix left,
// and to put its mode and dates back.
struct FileLook
{
    bool folder = false;
    quint64 device = 0;
    quint64 inode = 0;
    quint32 mode = 0; // the permission bits
    qint64 size = 0;
    QByteArray hash; // of a file its bytes, of a folder the names and contents of its tree
};

// The changes one fix step makes, each leaving nothing half behind when it fails or the
// process dies in the middle: a file is whole at its old place or at its new one, a copy is
// made unnamed (or under a temporary name the caller has journalled) and named only once it
// is whole, and no name is ever taken from another file.
namespace FixFiles {

struct Result
{
    FixProblem problem = FixProblem::None;
    int error = 0; // errno, where the system gave one
    bool ok() const { return problem == FixProblem::None; }
};

// Called between two changes on disk; a test may end the process there.
using Between = std::function<void()>;

FixProblem problemOf(int error);

// lstat and the hash; nullopt when nothing is there (or it is neither file nor folder:
// then `other` is set).
std::optional<FileLook> look(const QString &path, bool *other = nullptr);
// Whether entries may be made and removed in the folder.
bool folderWritable(const QString &folder);
// The folders from the outermost missing one down to folder, which makeFolders would make.
QStringList missingFolders(const QString &folder);
Result makeFolders(const QStringList &folders);
// Removes those of them that are empty, innermost first.
void removeEmptyFolders(const QStringList &folders);

// A new name for a file or folder on the same file system, never replacing one: Taken
// when `to` is in use, CrossDevice when it is on another file system.
Result renameNoReplace(const QString &from, const QString &to);
// A copy of a regular file on another file system with its mode, dates and (where allowed)
// owner, named `to` only once it is whole and on disk; Taken when `to` is in use. `temp`
// (in to's folder) is used only where the file system cannot make an unnamed file.
Result copyNoReplace(const QString &from, const QString &to, const QString &temp,
                     const Between &between = {});
// The file's bytes replaced in one rename, its mode, dates and owner kept; never written in
// place. `temp` as above, in path's folder.
Result replaceKeeping(const QString &path, const QByteArray &bytes, const QString &temp,
                      const Between &between = {});
// Unlinks a copy or temporary of the fix's own making.
void removeOwn(const QString &path);
Result removeOriginal(const QString &path);

// The desktop's trash (freedesktop.org: the home trash on the home's file system, the
// top directory's .Trash-UID elsewhere, never a copy): where it went in the trash.
Result trash(const QString &path, QString &inTrash);
// Back from the trash to `to` (never replacing), its information file removed.
Result untrash(const QString &inTrash, const QString &to);
// What a process that died in the middle of trash() left: the trashed item that came from
// `original` (empty when there is none), and information files with no item, which are
// removed.
QString recoverTrashed(const QString &original);

} // namespace FixFiles

} // namespace orvanta
