#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

// The platform's own separator: every path the program forms uses it.
inline constexpr QChar kPathSeparator = u'/';

enum class EntryKind
{
    Folder,      // a folder, or a link to one
    RegularFile, // a regular file, or a link to one
    Other,       // devices, FIFOs, sockets, dangling links
};

// Identifies a file system object regardless of the path that reached it.
struct FileId
{
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileId &, const FileId &) = default;
};

struct FileIdHash
{
    size_t operator()(const FileId &id) const noexcept
    {
        return size_t(id.inode * 0x9E3779B97F4A7C15ull ^ id.device);
    }
};

struct DirEntry
{
    QString name;
    EntryKind kind = EntryKind::Other;
    bool isLink = false;
    // Of the entry as the listing reports it: for a mount point, the folder it covers, not
    // the one mounted there; for a link, the link itself. 0 when unknown.
    quint64 inode = 0;
    FileId target; // a link's target, looked at while listing; zero for anything else
};

// A folder's entries with the folder's own identity, both from the one open folder.
struct FolderListing
{
    bool ok = false;
    int error = 0; // errno, when !ok
    FileId id;
    std::vector<DirEntry> entries;
};

struct IoResult
{
    bool ok = false;
    QString error;     // the reason, in the user's words, when !ok
    int errorCode = 0; // where it is known: an errno value or kNotRegularFile
};

// The reason a read gives for a file that is there but not a regular file (a folder, a
// FIFO, a device); every other reason is an errno value.
inline constexpr int kNotRegularFile = -1;

struct ReadResult
{
    bool ok = false;
    QByteArray data;
    QString error;
    int errorCode = 0; // an errno value or kNotRegularFile, when !ok
};

namespace FileSystem {

// Names as the system holds them are bytes. A name that is UTF-8 is its text; in one that is
// not (a tree copied from Windows with its Shift_JIS names), each byte outside a UTF-8
// character stands as U+DC00 plus the byte (U+DC80 to U+DCFF, which no text holds alone), so
// that the name opens again byte for byte. Every path the program forms carries names so.
QString decodeName(QByteArrayView bytes);
QByteArray encodeName(QStringView name);
// Whether the name holds such bytes.
bool hasOddBytes(QStringView name);
// The name as it is shown and written (pages, bookmarks, lists, messages): itself when it is
// UTF-8; else its bytes decoded as code page 932 where every one of them decodes, else with
// U+FFFD for each odd byte.
QString shownName(const QString &name);
// The same for each name of a path.
QString shownPath(const QString &path);

// The entries of a folder other than "." and "..", sorted case-insensitively with ties
// broken case-sensitively. Empty when the folder cannot be listed. foldersOnly leaves
// out everything that is not a folder (or a link to one).
std::optional<std::vector<DirEntry>> listDirectory(const QString &folder, bool foldersOnly = false);
// The same with the identity of the folder listed (links followed) and, when it cannot be
// listed, the reason.
FolderListing listFolder(const QString &folder, bool foldersOnly = false);

bool isFolder(const QString &path);
bool isLink(const QString &path);                  // the path itself, not followed
bool exists(const QString &path);                  // any kind of object, links followed
std::optional<FileId> fileId(const QString &path); // links followed

// The absolute path with every link resolved; empty when some part of it is not there.
QString canonicalPath(const QString &path);

// The path of name inside folder, with one separator between them.
QString childPath(const QString &folder, const QString &name);

// Absolute and cleaned (no "." or "..", no doubled separators), never resolved through
// symbolic links. Uses the platform's separator.
QString absoluteNormalised(const QString &path);

// A path as a user types it, with "~" and a leading "~/" standing for the home folder, as a
// shell reads them; anything else (also "~user") as typed.
QString withHomeExpanded(const QString &typed, const QString &home);

using StopCheck = std::function<std::optional<QString>()>;
// Reads at most maxBytes from the start of a regular file. Never blocks on FIFOs or
// devices: anything that is not a regular file fails. stopped, asked before each piece of
// 8 MiB, ends the read early (failed, with the reason it gives).
ReadResult readRegularFile(const QString &path, qint64 maxBytes, const StopCheck &stopped = {});
// The same into data, whose memory is used again where it is large enough: a caller that
// reads a large file again and again need not wait for fresh memory each time.
IoResult readRegularFileInto(const QString &path, QByteArray &data, qint64 maxBytes,
                             const StopCheck &stopped = {});
// The same for a file that a listing has just reported as a regular file: its kind is
// looked at only when the first read leaves it open (nothing read, or the buffer filled),
// so a small file costs an open, one read and a close. Never blocks either.
ReadResult readListedFile(const QString &path, qint64 maxBytes);

struct FileStamp;
// The same, with the file's stamp taken from the open file (one more system call): what a
// listing's reader needs when the file's date and identity matter too.
ReadResult readListedFile(const QString &path, qint64 maxBytes, FileStamp &stamp);

// Replaces the file atomically: either the whole new content is there, or the earlier
// file is left as it was. Refuses targets that exist and are not regular files.
IoResult writeFileAtomically(const QString &path, const QByteArray &data);
// The same for content made piece by piece: next() fills a piece and returns false once
// there is nothing more (the piece it leaves then is written too).
using PieceSource = std::function<bool(QByteArray &piece)>;
IoResult writeFileAtomically(const QString &path, const PieceSource &next);

void sortEntries(std::vector<DirEntry> &entries);

// A read's reason (errorCode) in the run's language.
QString readErrorText(int errorCode);
// Why path is not a folder that can be entered now (an errno value); 0 when it is one.
int folderError(const QString &path);

// What a write to a file changes: which file is there, its size and its times.
struct FileStamp
{
    bool exists = false;
    bool regular = false;
    FileId id;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};
// Links followed; a missing file gives exists false, nullopt when it cannot be looked at.
std::optional<FileStamp> stamp(const QString &path);

// Copies a regular file to a new file (never replacing one). Never blocks on FIFOs or
// devices: anything that is not a regular file fails. stopped, asked before each piece,
// ends the copy early (failed, with the reason it gives).
IoResult copyRegularFile(const QString &from, const QString &to, const StopCheck &stopped = {});

} // namespace FileSystem

} // namespace orvanta
