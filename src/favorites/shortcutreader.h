#pragma once

#include <QByteArray>
#include <QString>

namespace orvanta {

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
// The address in a file's first kReadLimit + 1 bytes (read so, to tell a file that goes on):
// an address whose line runs on past kReadLimit gives none, and pastLimit says so.
QString addressWithin(const QByteArray &bytes, bool *pastLimit = nullptr);
// The address a shortcut opens, empty when it has none.
QString readAddress(const QString &file);
// The same for a file that a listing has just reported as a regular file: fewer system
// calls, the same address.
QString readListedAddress(const QString &file);

QString decodeUtf7(QStringView text);

} // namespace ShortcutReader

} // namespace orvanta
