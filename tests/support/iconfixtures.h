/*
 * Builds favicon test data in memory: a square PNG of one colour, assembled chunk by chunk, and an
 * icon container that wraps such PNGs. The container builder calls the PNG builder once per
 * requested size, so its images share one pixel format and colour. Neither function keeps state
 * between calls.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace orvanta::test {

// A real PNG of one colour, as browsers keep favicons: 8-bit RGBA, no interlace.
inline QByteArray pngIcon(int size, quint32 rgba)
{
    const auto crc32 = [](QByteArrayView bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char ch : bytes) {
            crc ^= uchar(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    const auto be32 = [](QByteArray &out, quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((v >> shift) & 0xFF));
    };
    const auto chunk = [&](QByteArray &out, const char *type, const QByteArray &data) {
        be32(out, quint32(data.size()));
        const QByteArray typed = QByteArray(type) + data;
        // The checksum covers the type and the data but not the length, so it is taken over these
        // joined bytes.
        out.append(typed);
        be32(out, crc32(typed));
    };
    QByteArray header;
    be32(header, quint32(size));
    be32(header, quint32(size));
    header.append("\x08\x06\x00\x00\x00", 5);
    QByteArray raw;
    for (int y = 0; y < size; ++y) {
        // Filter type 0 opens each row, so the pixels follow unfiltered; a row of 16 pixels takes
        // 1 + 16 * 4 = 65 bytes.
        raw.append('\0');
        for (int x = 0; x < size; ++x)
            be32(raw, rgba);
    }
    const QByteArray zlib = qCompress(raw).sliced(4); // Qt puts the length before the stream
    QByteArray out("\x89PNG\r\n\x1A\n");
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", zlib);
    chunk(out, "IEND", {});
    return out;
}

// A Windows icon file holding PNG images of these sizes, in this order.
inline QByteArray icoIcon(std::initializer_list<int> sizes, quint32 rgba)
{
    const auto le = [](QByteArray &out, quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray head("\0\0\1\0", 4);
    le(head, quint32(sizes.size()), 2);
    QByteArray images;
    // Image data starts after the 6-byte header and one 16-byte entry per image: for two sizes at
    // 6 + 32 = 38.
    const quint32 first = quint32(6 + 16 * sizes.size());
    for (const int size : sizes) {
        const QByteArray png = pngIcon(size, rgba);
        // One byte cannot hold 256, so the format stores that size as 0.
        head.append(char(size >= 256 ? 0 : size)).append(char(size >= 256 ? 0 : size));
        head.append("\0\0", 2);
        le(head, 1, 2);
        le(head, 32, 2);
        le(head, quint32(png.size()), 4);
        le(head, first + quint32(images.size()), 4);
        images.append(png);
    }
    return head + images;
}

} // namespace orvanta::test
