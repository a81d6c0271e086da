// Bytes in, read as an address (UTF-8, and UTF-16 with its lone surrogates): never a crash or
// undefined behaviour, each grade its own key (normalising twice gives what normalising once
// gives), and the second grade never tells apart what the first makes one.
#include "favorites/addressnormaliser.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString &address)
{
    using namespace orvanta;
    const QString exact = AddressNormaliser::exact(address);
    if (AddressNormaliser::exact(exact) != exact)
        std::abort();
    const QString probable = AddressNormaliser::probable(address);
    if (AddressNormaliser::probable(probable) != probable)
        std::abort();
    if (AddressNormaliser::probable(exact) != probable)
        std::abort();
    if (AddressNormaliser::keys(address).exact != exact)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (size >= 2) {
        QString wide(qsizetype(size / 2), Qt::Uninitialized);
        for (size_t i = 0; i < size / 2; ++i)
            wide[qsizetype(i)] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
        check(wide);
    }
    return 0;
}
