#include "addressnormaliser.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace orvanta {
namespace {

struct Parts
{
    QString scheme;
    std::optional<QString> userInfo; // the part before "@", kept as written
    QString host;
    QString port; // digits without leading zeros; empty for none
    QString path;
    std::optional<QString> query;
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool isUnreserved(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

// What a browser escapes before it sends a path or a query.
bool mustEscape(char16_t c)
{
    return c <= 0x20 || c == 0x7F || c == u'"' || c == u'<' || c == u'>' || c == u'`' ||
           c == u'{' || c == u'}';
}

void appendEscaped(QString &out, uchar byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += u'%';
    out += QLatin1Char(kHex[byte >> 4]);
    out += QLatin1Char(kHex[byte & 15]);
}

// One form for every way of writing the same characters of a path or a query.
QString escapesNormalised(QStringView part)
{
    // Most parts are written the one way already.
    const bool plain = std::all_of(part.begin(), part.end(), [](QChar c) {
        // A "%" rules out the short way even in a valid escape, which may still need decoding or
        // capital digits.
        return c.unicode() < 0x80 && c != u'%' && !mustEscape(c.unicode());
    });
    if (plain)
        return part.toString();
    QString out;
    out.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (c == u'%') {
            // Both digits must exist: for "%4" at the end of the part, high stays -1, and then low
            // is not read past the end either.
            const int high = i + 2 < part.size() ? hexValue(part[i + 1]) : -1;
            const int low = high >= 0 ? hexValue(part[i + 2]) : -1;
            if (low < 0) {
                appendEscaped(out, '%'); // a lone "%" means itself
                continue;
            }
            const auto byte = uchar(high * 16 + low);
            // "%7e" is 7 * 16 + 14 = 126, written as a plain "~". "%2f" stays escaped, as "%2F":
            // decoded, it would become a path separator.
            if (isUnreserved(byte))
                out += QLatin1Char(char(byte));
            else
                appendEscaped(out, byte);
            // Steps over the two digits; the loop itself steps over the "%". Output is not read
            // again, so "%2541" stays as it is and does not turn into "A".
            i += 2;
        } else if (c.unicode() < 0x80) {
            if (mustEscape(c.unicode()))
                appendEscaped(out, uchar(c.unicode()));
            else
                out += c;
        } else {
            // A pair of surrogates is one character; a lone one is written as U+FFFD.
            const qsizetype length =
                c.isHighSurrogate() && i + 1 < part.size() && part[i + 1].isLowSurrogate() ? 2 : 1;
            // "é" gives "%C3%A9", the same text that an address already holding "%c3%a9" ends up
            // with.
            for (const char byte : part.sliced(i, length).toUtf8())
                appendEscaped(out, uchar(byte));
            i += length - 1;
        }
    }
    return out;
}

bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// A host in lower case; one in Unicode in its IDNA form where it has one.
QString hostNormalised(const QString &host)
{
    if (isAscii(host))
        return host.toLower();
    QString lower = host.toLower();
    const QByteArray ace = QUrl::toAce(lower);
    // A host that cannot be converted gives an empty result; its lower-case Unicode text then
    // serves in the key.
    if (ace.isEmpty())
        return lower;
    // A character that maps to a delimiter ("／" to "/") would move the host's end.
    for (const char c : ace)
        if (!isUnreserved(uchar(c)))
            return lower;
    return QString::fromLatin1(ace).toLower();
}

QString portNormalised(const QString &scheme, QStringView digits)
{
    qsizetype first = 0;
    // Stops before the last digit: "0080" becomes "80", and "000" becomes "0" rather than no port.
    while (first + 1 < digits.size() && digits[first] == u'0')
        ++first;
    const QString port = digits.sliced(first).toString();
    const bool isDefault = (port == u"80" && (scheme == u"http" || scheme == u"ws")) ||
                           (port == u"443" && (scheme == u"https" || scheme == u"wss")) ||
                           (port == u"21" && scheme == u"ftp");
    return isDefault ? QString() : port;
}

// True for empty text as well, so the bare colon of "host:" is read as an empty port and dropped.
bool allDigits(QStringView text)
{
    for (const QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

void readAuthority(QStringView authority, Parts &parts)
{
    // The last "@" ends the user info, which may hold others: "a@b@host" has the host "host".
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        parts.userInfo = authority.first(at).toString();
        authority = authority.sliced(at + 1);
    }
    QStringView host = authority;
    QStringView port;
    // An address in brackets has colons of its own, so the port is looked for after the "]":
    // "[::1]:8080" gives "[::1]" and "8080". Where no valid port follows, the whole authority
    // stays the host.
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close > 0 && authority.sliced(close + 1).startsWith(u':') &&
            allDigits(authority.sliced(close + 2))) {
            host = authority.first(close + 1);
            port = authority.sliced(close + 2);
        }
    } else if (const qsizetype colon = authority.indexOf(u':');
               colon >= 0 && allDigits(authority.sliced(colon + 1))) {
        host = authority.first(colon);
        port = authority.sliced(colon + 1);
    }
    parts.host = hostNormalised(host.toString());
    parts.port = port.isEmpty() ? QString() : portNormalised(parts.scheme, port);
}

// The length of a scheme and its ":" at the start of text, 0 for none.
qsizetype schemeLength(QStringView text)
{
    if (text.isEmpty() || !isAsciiLetter(text[0]))
        return 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':')
            return i + 1;
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.')
            return 0;
    }
    return 0;
}

// The parts of "scheme://authority/path?query", normalised; nothing for any other text.
std::optional<Parts> read(QStringView text)
{
    const qsizetype length = schemeLength(text);
    if (length == 0 || !text.sliced(length).startsWith(u"//"))
        return std::nullopt;
    Parts parts;
    parts.scheme = text.first(length - 1).toString().toLower();
    QStringView rest = text.sliced(length + 2);
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0)
        rest = rest.first(hash);
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?')
        ++end;
    readAuthority(rest.first(end), parts);
    rest = rest.sliced(end);
    const qsizetype question = rest.indexOf(u'?');
    parts.path = escapesNormalised(question >= 0 ? rest.first(question) : rest);
    if (parts.path.isEmpty())
        parts.path = QStringLiteral("/");
    if (question >= 0)
        parts.query = escapesNormalised(rest.sliced(question + 1));
    return parts;
}

QString joined(const Parts &parts)
{
    QString out = parts.scheme + QStringLiteral("://");
    if (parts.userInfo)
        out += *parts.userInfo + u'@';
    out += parts.host;
    if (!parts.port.isEmpty())
        out += u':' + parts.port;
    out += parts.path;
    if (parts.query)
        out += u'?' + *parts.query;
    return out;
}

// Only the scheme changes: "MAILTO:Ann@h" becomes "mailto:Ann@h". Without a scheme the length is 0
// and the text stays as it is.
QString opaque(const QString &trimmed)
{
    const qsizetype length = schemeLength(trimmed);
    return trimmed.first(length).toLower() + trimmed.sliced(length);
}

// Compares the whole name before "=", except for the "utm_" prefix: "gclid" and "gclid=1" match,
// "xgclid=1" does not.
bool isTracking(QStringView parameter)
{
    // The query is plain ASCII by now: letter case is ASCII's.
    const qsizetype eq = parameter.indexOf(u'=');
    const QStringView name = eq >= 0 ? parameter.first(eq) : parameter;
    if (name.startsWith(u"utm_", Qt::CaseInsensitive))
        return true;
    for (const QStringView id : {u"fbclid", u"gclid", u"mc_cid", u"mc_eid"})
        if (name.compare(id, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString withoutWww(QString host)
{
    // Only a name: what is left of "www.[" or of a host with a ":" would be read otherwise.
    if (host.contains(u':') || host.contains(u'['))
        return host;
    // Leaving out a label may make a host that the IDNA form takes; round until nothing
    // changes, so that the result is its own key.
    for (int round = 0; round < 8; ++round) {
        QString shorter = host;
        while (shorter.size() > 4 && shorter.startsWith(u"www."))
            shorter.remove(0, 4);
        shorter = hostNormalised(shorter);
        if (shorter == host)
            break;
        host = shorter;
    }
    return host;
}

} // namespace

QString AddressNormaliser::exact(const QString &address)
{
    const QString trimmed = address.trimmed();
    const std::optional<Parts> parts = read(trimmed);
    return parts ? joined(*parts) : opaque(trimmed);
}

QString AddressNormaliser::probable(const QString &address)
{
    return keys(address).probable;
}

AddressNormaliser::Keys AddressNormaliser::keys(const QString &address)
{
    const QString trimmed = address.trimmed();
    std::optional<Parts> parts = read(trimmed);
    if (!parts) {
        const QString key = opaque(trimmed);
        return {key, key};
    }
    Keys keys;
    // Must come before the changes below, which alter the same Parts in place.
    keys.exact = joined(*parts);
    if (parts->scheme != u"http" && parts->scheme != u"https") {
        keys.probable = keys.exact;
        return keys;
    }
    parts->scheme = QStringLiteral("http");
    if (parts->port == u"80" || parts->port == u"443")
        parts->port.clear();
    parts->host = withoutWww(parts->host);
    // "/a//" becomes "/a"; the size test keeps the root path "/".
    while (parts->path.size() > 1 && parts->path.endsWith(u'/'))
        parts->path.chop(1);
    if (parts->query) {
        const QList<QStringView> parameters = QStringView(*parts->query).split(u'&');
        if (std::any_of(parameters.begin(), parameters.end(), isTracking)) {
            QString kept;
            bool first = true;
            for (const QStringView parameter : parameters) {
                if (isTracking(parameter))
                    continue;
                // The flag, not an empty kept, tells whether a "&" is due, so empty parameters
                // survive: "utm_id=1&&a=1" leaves "&a=1".
                if (!first)
                    kept += u'&';
                first = false;
                kept += parameter;
            }
            // The views in parameters point into the old query, so it is replaced only once the
            // loop is done with them.
            parts->query = kept;
        }
        if (parts->query->isEmpty())
            parts->query.reset();
    }
    keys.probable = joined(*parts);
    return keys;
}

} // namespace orvanta
