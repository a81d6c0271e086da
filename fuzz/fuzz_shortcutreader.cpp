// Bytes in, an address out: never a crash or a hang, and the address never holds a NUL or
// a line break (it is one value of one line).
#include "favorites/shortcutreader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    namespace ShortcutReader = orvanta::ShortcutReader;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString address = ShortcutReader::profileValue(bytes, QStringLiteral("InternetShortcut"),
                                                         QStringLiteral("URL"), QString());
    if (address.contains(QChar(0)) || address.contains(u'\n') || address.contains(u'\r'))
        std::abort();
    return 0;
}
