#include "pagefile.h"

#include "pagetext.h"

#include "platform/cp932codec.h"

namespace orvanta {

IoResult PageFile::write(const QString &path, const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() + text.size() / 4 + 2);
    Cp932Codec::encodeAppend(text, bytes);
    bytes.append("\r\n", 2);
    return FileSystem::writeFileAtomically(path, bytes);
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
