#pragma once

#include <QByteArray>
#include <QString>

namespace orvanta {

// Reads values from a shortcut file in the private-profile (INI) format, following the rules
// of the platform's profile reader.
namespace ShortcutReader {

// Only the start of a file is read; a key beyond it is not found.
inline constexpr qint64 kReadLimit = 1 << 20;

QString ReadProfileString(const QString &section, const QString &key, const QString &defaultValue,
                          const QString &file);
// The same, on a file's bytes.
QString profileValue(const QByteArray &bytes, const QString &section, const QString &key,
                     const QString &defaultValue);
// The address a shortcut opens, empty when it has none.
QString readAddress(const QString &file);

QString decodeUtf7(QStringView text);

} // namespace ShortcutReader

} // namespace orvanta
