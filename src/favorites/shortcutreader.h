#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

namespace orvanta {

// What reading a shortcut's address gave: the address (empty where the file has none), or why
// the file could not be read.
struct AddressRead
{
    AddressRead() = default;
    // An address read (a reader that never fails gives just that).
    AddressRead(QString read) : address(std::move(read)) {} // NOLINT: implicit on purpose
    static AddressRead failed(int errorCode)
    {
        AddressRead read;
        read.error = errorCode;
        return read;
    }
    bool ok() const { return error == 0; }
    friend bool operator==(const AddressRead &, const AddressRead &) = default;

    QString address;
    // An errno value, kNotRegularFile (platform/filesystem.h) or ShortcutReader::kPastReadLimit;
    // 0 when read.
    int error = 0;
};

// A file that was listed for a page but could not be read when it was wanted.
struct ReadFailure
{
    enum class Kind
    {
        Shortcut, // its address could not be read: the link has none
        Folder,   // it could not be entered: its section has no links
    };
    Kind kind = Kind::Shortcut;
    QString path;
    int error = 0; // as AddressRead's
    friend bool operator==(const ReadFailure &, const ReadFailure &) = default;
};

// Reads values from a shortcut file in the private-profile (INI) format, following the rules
// of the platform's profile reader.
namespace ShortcutReader {

// Only the start of a file is read; a key beyond it is not found, and a value whose line runs
// on past it is not cut but not read at all.
inline constexpr qint64 kReadLimit = 1 << 20;

QString ReadProfileString(const QString &section, const QString &key, const QString &defaultValue,
                          const QString &file);
// The same, on a file's bytes (all of them count).
QString profileValue(const QByteArray &bytes, const QString &section, const QString &key,
                     const QString &defaultValue);
// The same on the file's text, as profileText gives it: for several values of one file, its
// bytes decoded once.
QString profileText(const QByteArray &bytes);
QString profileValueOfText(QStringView text, QStringView section, QStringView key,
                           const QString &defaultValue);
// The address in a file's first kReadLimit + 1 bytes (read so, to tell a file that goes on):
// an address whose line runs on past kReadLimit gives none, and pastLimit says so.
QString addressWithin(const QByteArray &bytes, bool *pastLimit = nullptr);
// The address a shortcut opens, empty when it has none.
QString readAddress(const QString &file);
// The same for a file that a listing has just reported as a regular file: fewer system
// calls, the same address.
QString readListedAddress(const QString &file);
// The same two, saying why a file could not be read.
AddressRead addressOf(const QString &file);
AddressRead listedAddressOf(const QString &file);
// The reason an AddressRead gives for a shortcut whose address runs on past kReadLimit: it
// is not cut, it is not read at all.
inline constexpr int kPastReadLimit = -2;
// An AddressRead's error in the user's words.
QString readErrorText(int error);

QString decodeUtf7(QStringView text);

} // namespace ShortcutReader

} // namespace orvanta
