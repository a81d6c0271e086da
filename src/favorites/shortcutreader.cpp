#include "shortcutreader.h"

#include "foldercontents.h"

#include "platform/cp932codec.h"
#include "platform/filesystem.h"

#include <QCoreApplication>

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

struct Found
{
    std::optional<QStringView> plain; // the key in the first section of that name
    std::optional<QStringView> wide;  // the key in the first section of that name + ".W"
};

// One pass over the text for the key in both sections. Only the first section of each name
// counts, and in it the first line with the key.
Found findValues(QStringView text, QStringView section, QStringView key)
{
    enum class In
    {
        None,
        Plain,
        Wide
    };
    In in = In::None;
    bool plainSeen = false;
    bool wideSeen = false;
    Found found;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        // Lines end at LF, CR LF or a lone CR.
        qsizetype newline = text.indexOf(u'\n', pos);
        if (newline < 0)
            newline = size;
        const qsizetype cr = text.sliced(pos, newline - pos).indexOf(u'\r');
        const qsizetype end = cr < 0 ? newline : pos + cr;
        QStringView line = text.sliced(pos, end - pos);
        pos = (cr < 0 || end + 1 == newline) ? newline + 1 : end + 1;
        line = trimmed(line);
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            const QStringView name = trimmed(line.sliced(1, (close < 0 ? line.size() : close) - 1));
            in = In::None;
            if (name.size() == section.size() && !plainSeen &&
                name.compare(section, Qt::CaseInsensitive) == 0) {
                in = In::Plain;
                plainSeen = true;
            } else if (name.size() == section.size() + 2 && !wideSeen &&
                       name.endsWith(u".W", Qt::CaseInsensitive) &&
                       name.first(section.size()).compare(section, Qt::CaseInsensitive) == 0) {
                in = In::Wide;
                wideSeen = true;
            }
            continue;
        }
        if (in == In::None)
            continue;
        std::optional<QStringView> &slot = in == In::Plain ? found.plain : found.wide;
        if (slot)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QStringView name = trimmed(line.first(eq));
        if (name.size() != key.size() || name.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QStringView value = trimmed(line.sliced(eq + 1));
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.sliced(1, value.size() - 2);
        slot = value;
    }
    return found;
}

// UTF-7 can spell a NUL, CR or LF, which no line of the file holds: the decoded address ends
// at the first of them, as a plain value ends with its line.
QString beforeLineEnd(QStringView s)
{
    qsizetype end = 0;
    while (end < s.size() && s[end] != QChar(0) && s[end] != u'\r' && s[end] != u'\n')
        ++end;
    return s.first(end).toString();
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

namespace {

// Where the text's last line starts when nothing ends it; the text's size when one does.
qsizetype unendedLineStart(QStringView text)
{
    if (text.isEmpty() || text.back() == u'\n' || text.back() == u'\r')
        return text.size();
    qsizetype at = text.size();
    while (at > 0 && text[at - 1] != u'\n' && text[at - 1] != u'\r')
        --at;
    return at;
}

// The value as profileValue gives it. With limited, bytes may hold more than kReadLimit:
// then only the first kReadLimit count, and a value whose line runs on past them is not cut
// but left out (the default, and pastLimit set).
QString valueWithin(QByteArrayView bytes, bool limited, QStringView section, QStringView key,
                    const QString &defaultValue, bool *pastLimit)
{
    const bool goesOn = limited && bytes.size() > ShortcutReader::kReadLimit;
    if (goesOn)
        bytes = bytes.first(ShortcutReader::kReadLimit);
    if (bytes.isEmpty())
        return defaultValue;
    const QString text = Cp932Codec::decodeWithBom(QByteArray(bytes.data(), bytes.size()));
    const Found found = findValues(text, section, key);
    const qsizetype unended = goesOn ? unendedLineStart(text) : text.size();
    const auto cut = [&](const std::optional<QStringView> &value) {
        return value && value->data() + value->size() >= text.constData() + unended &&
               unended < text.size();
    };
    // The ".W" section holds the address in UTF-7 where it is not plain ASCII; the plain
    // section has "?" in place of what it could not store.
    if (cut(found.wide) || (!found.wide && cut(found.plain))) {
        if (pastLimit)
            *pastLimit = true;
        return defaultValue;
    }
    if (found.wide) {
        QString decoded = beforeLineEnd(ShortcutReader::decodeUtf7(*found.wide));
        if (!decoded.isEmpty())
            return decoded;
    }
    if (found.plain)
        return FolderContents::TrimAtNul(found.plain->toString());
    return defaultValue;
}

} // namespace

QString ShortcutReader::profileValue(const QByteArray &bytes, const QString &section,
                                     const QString &key, const QString &defaultValue)
{
    return valueWithin(bytes, false, section, key, defaultValue, nullptr);
}

QString ShortcutReader::profileText(const QByteArray &bytes)
{
    return Cp932Codec::decodeWithBom(bytes);
}

QString ShortcutReader::profileValueOfText(QStringView text, QStringView section, QStringView key,
                                           const QString &defaultValue)
{
    if (text.isEmpty())
        return defaultValue;
    const Found found = findValues(text, section, key);
    if (found.wide) {
        QString decoded = beforeLineEnd(ShortcutReader::decodeUtf7(*found.wide));
        if (!decoded.isEmpty())
            return decoded;
    }
    if (found.plain)
        return FolderContents::TrimAtNul(found.plain->toString());
    return defaultValue;
}

QString ShortcutReader::addressWithin(const QByteArray &bytes, bool *pastLimit)
{
    if (pastLimit)
        *pastLimit = false;
    return valueWithin(bytes, true, u"InternetShortcut", u"URL", QString(), pastLimit);
}

QString ShortcutReader::ReadProfileString(const QString &section, const QString &key,
                                          const QString &defaultValue, const QString &file)
{
    const ReadResult read = FileSystem::readRegularFile(file, kReadLimit + 1);
    if (!read.ok)
        return defaultValue;
    return valueWithin(read.data, true, section, key, defaultValue, nullptr);
}

namespace {

AddressRead addressIn(const ReadResult &read)
{
    if (!read.ok)
        return AddressRead::failed(read.errorCode);
    bool pastLimit = false;
    AddressRead address = ShortcutReader::addressWithin(read.data, &pastLimit);
    if (pastLimit)
        address.error = ShortcutReader::kPastReadLimit;
    return address;
}

} // namespace

QString ShortcutReader::readAddress(const QString &file)
{
    return addressOf(file).address;
}

QString ShortcutReader::readListedAddress(const QString &file)
{
    return listedAddressOf(file).address;
}

AddressRead ShortcutReader::addressOf(const QString &file)
{
    return addressIn(FileSystem::readRegularFile(file, kReadLimit + 1));
}

AddressRead ShortcutReader::listedAddressOf(const QString &file)
{
    return addressIn(FileSystem::readListedFile(file, kReadLimit + 1));
}

QString ShortcutReader::readErrorText(int error)
{
    return error == kPastReadLimit ? QCoreApplication::translate(
                                         "Files", "its address runs on past the 1 MiB that is read")
                                   : FileSystem::readErrorText(error);
}

} // namespace orvanta
