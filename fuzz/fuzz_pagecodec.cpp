// Bytes in, decoded as the open command does, encoded as every page write does, decoded
// again. Text that code page 932 holds comes back identical; every other character comes
// back as its numeric reference, never as "?".
#include "platform/cp932codec.h"

#include <cstdint>
#include <cstdlib>

namespace {

QString reference(char32_t code)
{
    return QStringLiteral("&#x") + QString::number(code, 16).toUpper() + u';';
}

QString withReferences(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += reference(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else if (c.unicode() >= 0x80 && !orvanta::Cp932Codec::canHold(QStringView(&c, 1))) {
            out += reference(c.unicode());
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    namespace Cp932Codec = orvanta::Cp932Codec;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = Cp932Codec::decodeWithBom(bytes);
    const QString back = Cp932Codec::decode(Cp932Codec::encode(text));
    if (Cp932Codec::canHold(text) && back != text)
        std::abort();
    if (back != withReferences(text))
        std::abort();
    if (back.count(u'?') != text.count(u'?'))
        std::abort();
    return 0;
}
