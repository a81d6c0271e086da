/*
 * Turns an errno value into a sentence for the user. The table of common errors is searched first
 * and its text translated; other errors get the C library's wording in the language the
 * application has installed, or just their number when the needed locale cannot be made.
 */
#include "systemerror.h"

#include "language.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include <locale.h>

namespace orvanta {
namespace {

// Pairs an errno value with its English text. The text is only marked for translation here and
// translated on each lookup, so the table can be constant and still follow a translator installed
// later.
struct Reason
{
    int error;
    const char *text;
};

// What files, folders and pipes meet; the rest is rare enough for the C library's words.
constexpr Reason kReasons[] = {
    {ENOENT, QT_TRANSLATE_NOOP("SystemError", "No such file or folder")},
    {EACCES, QT_TRANSLATE_NOOP("SystemError", "Permission denied")},
    {EPERM, QT_TRANSLATE_NOOP("SystemError", "Operation not permitted")},
    {ENOSPC, QT_TRANSLATE_NOOP("SystemError", "No space left on the disk")},
#ifdef EDQUOT
    {EDQUOT, QT_TRANSLATE_NOOP("SystemError", "Disk quota exceeded")},
#endif
    {EFBIG, QT_TRANSLATE_NOOP("SystemError", "File too large")},
    {EROFS, QT_TRANSLATE_NOOP("SystemError", "Read-only file system")},
    {ENOTDIR, QT_TRANSLATE_NOOP("SystemError", "A part of the path is not a folder")},
    {EISDIR, QT_TRANSLATE_NOOP("SystemError", "Is a folder")},
    {ENAMETOOLONG, QT_TRANSLATE_NOOP("SystemError", "File name too long")},
    {EIO, QT_TRANSLATE_NOOP("SystemError", "Input/output error")},
    {ELOOP, QT_TRANSLATE_NOOP("SystemError", "Too many levels of symbolic links")},
    {EEXIST, QT_TRANSLATE_NOOP("SystemError", "File or folder already exists")},
    {ENOTEMPTY, QT_TRANSLATE_NOOP("SystemError", "Folder not empty")},
    {EBUSY, QT_TRANSLATE_NOOP("SystemError", "Device or resource busy")},
    {EMFILE, QT_TRANSLATE_NOOP("SystemError", "Too many open files")},
    {ENFILE, QT_TRANSLATE_NOOP("SystemError", "Too many open files in the system")},
    {ENOMEM, QT_TRANSLATE_NOOP("SystemError", "Out of memory")},
    {EINVAL, QT_TRANSLATE_NOOP("SystemError", "Invalid argument")},
    {EXDEV, QT_TRANSLATE_NOOP("SystemError", "Cannot move across file systems")},
    {ETXTBSY, QT_TRANSLATE_NOOP("SystemError", "Text file busy")},
    {EAGAIN, QT_TRANSLATE_NOOP("SystemError", "Resource temporarily unavailable")},
    {EINTR, QT_TRANSLATE_NOOP("SystemError", "Interrupted system call")},
    {ENXIO, QT_TRANSLATE_NOOP("SystemError", "No such device or address")},
    {ENODEV, QT_TRANSLATE_NOOP("SystemError", "No such device")},
    {EMLINK, QT_TRANSLATE_NOOP("SystemError", "Too many links")},
    {EOVERFLOW, QT_TRANSLATE_NOOP("SystemError", "Value too large")},
    {EOPNOTSUPP, QT_TRANSLATE_NOOP("SystemError", "Operation not supported")},
    {ESTALE, QT_TRANSLATE_NOOP("SystemError", "Stale file handle")},
    {EPIPE, QT_TRANSLATE_NOOP("SystemError", "Broken pipe")},
    {ESPIPE, QT_TRANSLATE_NOOP("SystemError", "Illegal seek")},
    {EBADF, QT_TRANSLATE_NOOP("SystemError", "Bad file descriptor")},
    {ECANCELED, QT_TRANSLATE_NOOP("SystemError", "Operation canceled")},
};

} // namespace

// The context "SystemError" must match the one in the table's marks, or the translations are not
// found.
QString systemErrorText(int error)
{
    for (const Reason &r : kReasons)
        if (r.error == error)
            return QCoreApplication::translate("SystemError", r.text);
    // The C library's words in the run's language, not in whatever LC_MESSAGES says.
    if (Language::speaksJapanese()) {
        // Made on first use and kept for the rest of the run. All categories are set together so
        // that the language and the character encoding agree, and the bytes can be read as UTF-8.
        // The result is null where the system lacks this locale, and an error missing from the
        // table, say 71, then reads as a translated "System error 71".
        static const locale_t japanese = ::newlocale(LC_ALL_MASK, "ja_JP.UTF-8", locale_t(nullptr));
        if (japanese)
            return QString::fromUtf8(::strerror_l(error, japanese));
        return QCoreApplication::translate("SystemError", "System error %1").arg(error);
    }
    // The "C" locale gives the library's English wording whatever locale the environment names.
    static const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (english)
        return QString::fromUtf8(::strerror_l(error, english));
    return QCoreApplication::translate("SystemError", "System error %1").arg(error);
}

} // namespace orvanta
