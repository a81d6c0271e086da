// Bytes in, read as a depth text: never a crash or undefined behaviour, a depth within the
// 16-bit range that is 0 for a text without a number and a bound for one beyond the range,
// and blanks before the number change nothing.
#include "page/depthtext.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using orvanta::DepthText;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const DepthText read = orvanta::depthFromText(text);
    if (!read.hasNumber && (read.value != 0 || read.inRange))
        std::abort();
    if (read.hasNumber && !read.inRange && read.value != 32767 && read.value != -32768)
        std::abort();
    const DepthText blanked = orvanta::depthFromText(QStringLiteral(" \t\u3000") + text);
    if (blanked.value != read.value || blanked.hasNumber != read.hasNumber ||
        blanked.inRange != read.inRange)
        std::abort();
    return 0;
}
