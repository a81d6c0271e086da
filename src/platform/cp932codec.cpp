#include "cp932codec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QHash>
#include <QList>

#include <array>
#include <memory>

namespace orvanta {
namespace {

constexpr char kIcuName[] = "windows-31j";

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

// Unicode BMP code unit -> code page 932 bytes.
class EncodeTable
{
public:
    EncodeTable()
    {
        // Every code is decoded once, each followed by a line feed: 0x0A is never part of a
        // double-byte code, so the output splits back into one piece per code even where a
        // code is invalid. The encoder then gives its own choice for each character (the
        // canonical one where several codes read as one character), kept only when that
        // choice reads back as the same character.
        QByteArray codes;
        for (int b = 0; b < 0x100; ++b)
            if (b != '\n')
                codes.append(char(b)).append('\n');
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead >= 0xA0 && lead <= 0xDF)
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                if (trail != 0x7F)
                    codes.append(char(lead)).append(char(trail)).append('\n');
        }
        QStringDecoder decoder(kIcuName);
        const QString decoded = decoder(codes);
        const QList<QByteArrayView> codeList = splitLines(codes);
        const QList<QStringView> charList = QStringView(decoded).split(u'\n');

        QHash<char16_t, QByteArray> readsAs; // character -> every code that reads as it
        QString candidates;
        for (qsizetype i = 0; i < codeList.size() && i < charList.size(); ++i) {
            const QStringView u = charList.at(i);
            if (u.size() != 1 || u.at(0) == QChar::ReplacementCharacter || u.at(0).isSurrogate())
                continue;
            const char16_t c = u.at(0).unicode();
            if (!readsAs.contains(c))
                candidates.append(QChar(c)).append(u'\n');
            readsAs[c].append(codeList.at(i).toByteArray()).append('\n');
        }
        QStringEncoder encoder(kIcuName);
        const QByteArray encoded = encoder(candidates);
        const QList<QByteArrayView> choices = splitLines(encoded);
        for (qsizetype i = 0; i < choices.size() && 2 * i < candidates.size(); ++i) {
            const char16_t c = candidates.at(2 * i).unicode();
            const QByteArrayView back = choices.at(i);
            if (back.isEmpty() || back.size() > 2)
                continue;
            const QByteArray codesOfC = readsAs.value(c);
            bool readsBack = false;
            for (QByteArrayView code : splitLines(codesOfC))
                readsBack = readsBack || code == back;
            if (!readsBack)
                continue;
            m_map[c] = back.size() == 1 ? quint16(kSingle | quint8(back[0]))
                                        : quint16((quint8(back[0]) << 8) | quint8(back[1]));
        }
    }

    // Returns the number of bytes written to out (0 when the character has no form).
    int lookup(char16_t c, char out[2]) const
    {
        const quint16 v = m_map[c];
        if (v == 0)
            return 0;
        if (v < 0x8000) {
            out[0] = char(v & 0xFF);
            return 1;
        }
        out[0] = char(v >> 8);
        out[1] = char(v & 0xFF);
        return 2;
    }

private:
    // Lead bytes of double-byte codes are never below 0x81, so double-byte values are
    // always 0x8000 or more; a single byte is stored with a low marker bit so that 0 can
    // stand for "no form".
    static constexpr quint16 kSingle = 0x0100;
    std::array<quint16, 0x10000> m_map{};
};

const EncodeTable &table()
{
    static const std::unique_ptr<EncodeTable> t = std::make_unique<EncodeTable>();
    return *t;
}

void appendReference(char32_t code, QByteArray &out)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    char buf[16];
    int n = 0;
    do {
        buf[n++] = kHex[code & 0xF];
        code >>= 4;
    } while (code != 0);
    out.append("&#x", 3);
    while (n > 0)
        out.append(buf[--n]);
    out.append(';');
}

} // namespace

void Cp932Codec::encodeAppend(QStringView text, QByteArray &out)
{
    const EncodeTable &t = table();
    out.reserve(out.size() + text.size() + text.size() / 2);
    const qsizetype n = text.size();
    const QChar *s = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            appendReference(QChar::surrogateToUcs4(c, s[i + 1].unicode()), out);
            ++i;
            continue;
        }
        char bytes[2];
        const int len = t.lookup(c, bytes);
        if (len == 0)
            appendReference(c, out);
        else
            out.append(bytes, len);
    }
}

QByteArray Cp932Codec::encode(QStringView text)
{
    QByteArray out;
    encodeAppend(text, out);
    return out;
}

QString Cp932Codec::decode(const QByteArray &bytes)
{
    // The decoder holds back an unfinished double-byte code at the end, waiting for more;
    // a final line feed makes it give that code out as a substitute character.
    QStringDecoder decoder(kIcuName);
    QString text = decoder(bytes + '\n');
    text.chop(1);
    return text;
}

QString Cp932Codec::decodeWithBom(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return decoder(QByteArrayView(bytes).sliced(2));
    }
    return decode(bytes);
}

bool Cp932Codec::canHold(QStringView text)
{
    const EncodeTable &t = table();
    char bytes[2];
    for (QChar c : text) {
        if (c.unicode() >= 0x80 && t.lookup(c.unicode(), bytes) == 0)
            return false;
    }
    return true;
}

} // namespace orvanta
