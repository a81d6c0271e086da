#include "pagefile.h"

#include "pagetext.h"

#include "platform/cp932codec.h"

namespace orvanta {

QByteArray PageFile::bytes(QStringView text, QStringView tail)
{
    QByteArray out;
    Cp932Codec::encodeAppend(text, out);
    Cp932Codec::encodeAppend(tail, out);
    out.append("\r\n", 2);
    return out;
}

IoResult PageFile::write(const QString &path, QStringView text, QStringView tail)
{
    // Encoded a piece at a time: a large page is never held twice in memory.
    constexpr qsizetype kPiece = 1 << 18;
    qsizetype at = 0;
    const qsizetype total = text.size() + tail.size();
    return FileSystem::writeFileAtomically(path, [&](QByteArray &piece) {
        const qsizetype end = std::min(total, at + kPiece);
        // Never split a surrogate pair between two pieces.
        qsizetype cut = end;
        const auto charAt = [&](qsizetype i) { return i < text.size() ? text[i] : tail[i - text.size()]; };
        if (cut < total && charAt(cut - 1).isHighSurrogate())
            --cut;
        if (at < text.size())
            Cp932Codec::encodeAppend(text.sliced(at, std::min(cut, text.size()) - at), piece);
        if (cut > text.size())
            Cp932Codec::encodeAppend(tail.sliced(std::max(at, text.size()) - text.size(),
                                                 cut - std::max(at, text.size())),
                                     piece);
        at = cut;
        if (at < total)
            return true;
        piece.append("\r\n", 2);
        return false;
    });
}

PageReadResult PageFile::read(const QString &path)
{
    PageReadResult result;
    // A page is at most a few hundred megabytes even for the largest trees.
    constexpr qint64 kLimit = qint64(1) << 31;
    const ReadResult file = FileSystem::readRegularFile(path, kLimit);
    if (!file.ok) {
        result.error = file.error;
        return result;
    }
    result.text = Cp932Codec::decodeWithBom(file.data);
    const QString footer = PageText::footer();
    for (const QStringView ending : {QStringView(u"\r\n"), QStringView(u"\n"), QStringView()}) {
        const QStringView tail = QStringView(result.text).right(footer.size() + ending.size());
        if (tail.size() == footer.size() + ending.size() && tail.startsWith(footer) &&
            tail.endsWith(ending)) {
            result.text.chop(tail.size());
            break;
        }
    }
    result.ok = true;
    return result;
}

} // namespace orvanta
