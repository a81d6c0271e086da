#include "cp932codec.h"

#include <QHash>
#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace orvanta {
namespace {

// ICU's converter of this name carries Microsoft's table for everything beyond ASCII. Its
// ASCII range follows IBM instead (0x1A, 0x1C and 0x7F trade places), so ASCII is kept as
// Windows has it: byte for byte.
constexpr char kIcuName[] = "windows-31j";

bool isLead(quint8 b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool isTrail(quint8 b)
{
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

QList<QByteArrayView> splitLines(QByteArrayView bytes)
{
    QList<QByteArrayView> pieces;
    qsizetype from = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            pieces.append(bytes.sliced(from, i - from));
            from = i + 1;
        }
    }
    return pieces;
}

class Tables
{
public:
    Tables()
    {
        // Every code is decoded once, each followed by a line feed: 0x0A is never part of a
        // double-byte code, so the output splits back into one piece per code.
        QByteArray codes;
        for (int b = 0x80; b < 0x100; ++b)
            if (!isLead(quint8(b)))
                codes.append(char(b)).append('\n');
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!isLead(quint8(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                if (isTrail(quint8(trail)))
                    codes.append(char(lead)).append(char(trail)).append('\n');
        }
        QStringDecoder decoder(kIcuName);
        const QString decoded = decoder(codes);
        const QList<QByteArrayView> codeList = splitLines(codes);
        const QList<QStringView> charList = QStringView(decoded).split(u'\n');

        for (int b = 0; b < 0x80; ++b)
            m_single[size_t(b)] = char16_t(b);
        QHash<char16_t, QList<quint16>> readsAs; // character -> the codes that read as it
        QString candidates;
        for (qsizetype i = 0; i < codeList.size() && i < charList.size(); ++i) {
            const QStringView u = charList.at(i);
            // ICU gives U+001A for a code it has no character for.
            if (u.size() != 1 || u.at(0).unicode() < 0x80 ||
                u.at(0) == QChar::ReplacementCharacter || u.at(0).isSurrogate())
                continue;
            const char16_t c = u.at(0).unicode();
            const QByteArrayView code = codeList.at(i);
            const quint16 value = code.size() == 1
                                      ? quint16(quint8(code[0]))
                                      : quint16((quint8(code[0]) << 8) | quint8(code[1]));
            if (code.size() == 1)
                m_single[quint8(code[0])] = c;
            else
                m_double[value] = c;
            if (!readsAs.contains(c))
                candidates.append(QChar(c)).append(u'\n');
            readsAs[c].append(value);
        }
        // Windows reads these single bytes, which the converter leaves out, as U+0080 and four
        // private-use characters, and writes those back as the same bytes: a page keeps them.
        for (const auto &[code, c] : {std::pair<quint8, char16_t>{0x80, u'\u0080'},
                                      {0xA0, u'\uF8F0'},
                                      {0xFD, u'\uF8F1'},
                                      {0xFE, u'\uF8F2'},
                                      {0xFF, u'\uF8F3'}}) {
            m_single[code] = c;
            m_encode[c] = code;
        }
        // The encoder's own choice is the canonical code where several read as one character.
        QStringEncoder encoder(kIcuName);
        const QByteArray encoded = encoder(candidates);
        const QList<QByteArrayView> choices = splitLines(encoded);
        for (qsizetype i = 0; i < choices.size() && 2 * i < candidates.size(); ++i) {
            const char16_t c = candidates.at(2 * i).unicode();
            const QByteArrayView back = choices.at(i);
            if (back.isEmpty() || back.size() > 2)
                continue;
            const quint16 value = back.size() == 1
                                      ? quint16(quint8(back[0]))
                                      : quint16((quint8(back[0]) << 8) | quint8(back[1]));
            if (readsAs.value(c).contains(value))
                m_encode[c] = value;
        }
    }

    // Returns the number of bytes written to out (0 when the character has no form).
    int encode(char16_t c, char out[2]) const
    {
        const quint16 v = m_encode[c];
        if (v == 0)
            return 0;
        if (v < 0x100) {
            out[0] = char(v);
            return 1;
        }
        out[0] = char(v >> 8);
        out[1] = char(v & 0xFF);
        return 2;
    }

    QString decode(QByteArrayView bytes) const
    {
        qsizetype ascii = 0;
        while (ascii < bytes.size() && quint8(bytes[ascii]) < 0x80)
            ++ascii;
        if (ascii == bytes.size())
            return QString::fromLatin1(bytes.data(), bytes.size());
        QString out(bytes.size(), Qt::Uninitialized);
        QChar *d = out.data();
        qsizetype n = 0;
        const qsizetype size = bytes.size();
        for (qsizetype i = 0; i < size; ++i) {
            const quint8 b = quint8(bytes[i]);
            if (b < 0x80) {
                d[n++] = QChar(char16_t(b));
            } else if (isLead(b)) {
                if (i + 1 < size && isTrail(quint8(bytes[i + 1]))) {
                    const char16_t c = m_double[quint16((b << 8) | quint8(bytes[i + 1]))];
                    d[n++] = c ? QChar(c) : QChar::ReplacementCharacter;
                    ++i;
                } else {
                    d[n++] = QChar::ReplacementCharacter;
                }
            } else {
                const char16_t c = m_single[b];
                d[n++] = c ? QChar(c) : QChar::ReplacementCharacter;
            }
        }
        out.truncate(n);
        return out;
    }

private:
    std::array<quint16, 0x10000> m_encode{};  // character -> code (0: none; ASCII not used)
    std::array<char16_t, 0x100> m_single{};   // single-byte code -> character (0: none)
    std::array<char16_t, 0x10000> m_double{}; // double-byte code -> character (0: none)
};

const Tables &tables()
{
    static const std::unique_ptr<Tables> t = std::make_unique<Tables>();
    return *t;
}

// Writes "&#xHEX;" (at most 10 bytes) and returns its length.
int writeReference(char32_t code, char *out)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    char digits[8];
    int n = 0;
    do {
        digits[n++] = kHex[code & 0xF];
        code >>= 4;
    } while (code != 0);
    int len = 0;
    out[len++] = '&';
    out[len++] = '#';
    out[len++] = 'x';
    while (n > 0)
        out[len++] = digits[--n];
    out[len++] = ';';
    return len;
}

} // namespace

void Cp932Codec::encodeAppend(QStringView text, QByteArray &out)
{
    const Tables &t = tables();
    const qsizetype n = text.size();
    const QChar *s = text.data();
    qsizetype used = out.size();
    // Sized for mostly ASCII text, grown when a long reference needs room.
    out.resize(used + n + n / 4 + 16);
    char *buf = out.data();
    qsizetype capacity = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (capacity - used < 12) {
            out.resize(capacity + capacity / 2 + 16);
            buf = out.data();
            capacity = out.size();
        }
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            buf[used++] = char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n &&
                   QChar::isLowSurrogate(s[i + 1].unicode())) {
            used += writeReference(QChar::surrogateToUcs4(c, s[i + 1].unicode()), buf + used);
            ++i;
        } else if (const int len = t.encode(c, buf + used); len > 0) {
            used += len;
        } else {
            used += writeReference(c, buf + used);
        }
    }
    out.truncate(used);
}

QByteArray Cp932Codec::encode(QStringView text)
{
    QByteArray out;
    encodeAppend(text, out);
    return out;
}

QString Cp932Codec::decode(const QByteArray &bytes)
{
    return tables().decode(bytes);
}

std::optional<QString> Cp932Codec::decodeWhole(QByteArrayView bytes)
{
    // The decoder gives U+FFFD for what has no character; the table itself holds none.
    QString text = tables().decode(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    return text;
}

QString Cp932Codec::decodeWithBom(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        QString text = decoder(QByteArrayView(bytes).sliced(2));
        if (bytes.size() % 2 != 0)
            text.append(QChar::ReplacementCharacter); // an odd last byte
        return text;
    }
    return decode(bytes);
}

bool Cp932Codec::canHold(QStringView text)
{
    const Tables &t = tables();
    char bytes[2];
    for (QChar c : text) {
        if (c.unicode() >= 0x80 && t.encode(c.unicode(), bytes) == 0)
            return false;
    }
    return true;
}

} // namespace orvanta
