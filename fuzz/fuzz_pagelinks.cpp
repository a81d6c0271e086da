// Bytes in, read as a saved page and its links taken: never a crash, a hang or undefined
// behaviour, and every link found comes back whole from a link the program would write for it.
#include "page/pagelinks.h"
#include "platform/cp932codec.h"
#include "platform/htmlescape.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList links = orvanta::PageLinks::extract(orvanta::Cp932Codec::decode(bytes));
    for (const QString &link : links) {
        if (link.isEmpty() || link != link.trimmed())
            std::abort();
        QString again = QStringLiteral("<a href='");
        orvanta::appendHtmlEscaped(again, link);
        again += QStringLiteral("'\u3000target=''>\r\nx\r\n</a>");
        if (orvanta::PageLinks::extract(again) != QStringList{link})
            std::abort();
    }
    return 0;
}
