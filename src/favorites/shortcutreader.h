#pragma once

#include <QByteArray>
#include <QString>

namespace orvanta {

// Reads values from a shortcut file in the private-profile (INI) format, following the rules
// of the platform's profile reader.
class ShortcutReader
{
public:
    // Only the start of a file is read; a key beyond it is not found.
    static constexpr qint64 kReadLimit = 1 << 20;

    static QString ReadProfileString(const QString &section, const QString &key,
                                     const QString &defaultValue, const QString &file);
    // The same, on a file's bytes.
    static QString profileValue(const QByteArray &bytes, const QString &section,
                                const QString &key, const QString &defaultValue);
    // The address a shortcut opens, empty when it has none.
    static QString readAddress(const QString &file);
    // The same for a file that a listing has just reported as a regular file: fewer system
    // calls, the same address.
    static QString readListedAddress(const QString &file);

    static QString decodeUtf7(QStringView text);
};

} // namespace orvanta
