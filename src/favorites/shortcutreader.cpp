#include "shortcutreader.h"

#include "platform/cp932codec.h"
#include "platform/filesystem.h"

#include <optional>

namespace orvanta {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QStringView trimmed(QStringView s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && isBlank(s[from]))
        ++from;
    while (to > from && isBlank(s[to - 1]))
        --to;
    return s.sliced(from, to - from);
}

// The value of key in the first section named section, or nothing when either is missing.
std::optional<QStringView> findValue(QStringView text, QStringView section, QStringView key)
{
    bool inSection = false;
    bool sectionSeen = false;
    qsizetype pos = 0;
    while (pos <= text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = trimmed(text.sliced(pos, end - pos));
        pos = end + 1;
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n')
            ++pos;

        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            if (inSection)
                return std::nullopt; // only the first section of that name counts
            const qsizetype close = line.indexOf(u']');
            const QStringView name = trimmed(line.sliced(1, (close < 0 ? line.size() : close) - 1));
            inSection = !sectionSeen && name.compare(section, Qt::CaseInsensitive) == 0;
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (trimmed(line.first(eq)).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QStringView value = trimmed(line.sliced(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.sliced(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

QString beforeNul(QStringView s)
{
    const qsizetype nul = s.indexOf(QChar(0));
    return (nul < 0 ? s : s.first(nul)).toString();
}

int base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

} // namespace

QString ShortcutReader::decodeUtf7(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'+') {
            out.append(c);
            ++i;
            continue;
        }
        ++i;
        if (i < text.size() && text[i] == u'-') {
            out.append(u'+');
            ++i;
            continue;
        }
        quint32 bits = 0;
        int bitCount = 0;
        while (i < text.size()) {
            const int v = base64Value(text[i].unicode());
            if (v < 0)
                break;
            bits = (bits << 6) | quint32(v);
            bitCount += 6;
            if (bitCount >= 16) {
                bitCount -= 16;
                out.append(QChar(char16_t((bits >> bitCount) & 0xFFFF)));
            }
            ++i;
        }
        if (i < text.size() && text[i] == u'-')
            ++i; // the '-' that ends a shifted run is absorbed
    }
    return out;
}

QString ShortcutReader::profileValue(const QByteArray &bytes, const QString &section,
                                     const QString &key, const QString &defaultValue)
{
    if (bytes.isEmpty())
        return defaultValue;
    const QString text = Cp932Codec::decodeWithBom(bytes);
    // The ".W" section holds the address in UTF-7 where it is not plain ASCII; the plain
    // section has "?" in place of what it could not store.
    if (const auto wide = findValue(text, QString(section + QStringLiteral(".W")), key)) {
        const QString decoded = beforeNul(decodeUtf7(*wide));
        if (!decoded.isEmpty())
            return decoded;
    }
    if (const auto value = findValue(text, section, key))
        return beforeNul(*value);
    return defaultValue;
}

QString ShortcutReader::ReadProfileString(const QString &section, const QString &key,
                                          const QString &defaultValue, const QString &file)
{
    const ReadResult read = FileSystem::readRegularFile(file, kReadLimit);
    if (!read.ok)
        return defaultValue;
    return profileValue(read.data, section, key, defaultValue);
}

QString ShortcutReader::readAddress(const QString &file)
{
    return ReadProfileString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString(),
                             file);
}

} // namespace orvanta
