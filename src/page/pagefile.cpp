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
    // Encoded a piece at a time: a large page is never held twice in memory. The tail (at
    // most the footer) goes with the last piece.
    constexpr qsizetype kPiece = 1 << 18;
    qsizetype at = 0;
    return FileSystem::writeFileAtomically(path, [&](QByteArray &piece) {
        qsizetype cut = std::min(text.size(), at + kPiece);
        if (cut < text.size() && text[cut - 1].isHighSurrogate())
            --cut; // a surrogate pair stays in one piece
        Cp932Codec::encodeAppend(text.sliced(at, cut - at), piece);
        at = cut;
        if (at < text.size())
            return true;
        Cp932Codec::encodeAppend(tail, piece);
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
