#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// Windows code page 932 (Shift_JIS as Windows writes it), with Microsoft's mapping table.
// Encoding is strict: a character that would not read back as itself is written as a
// hexadecimal numeric character reference, so nothing is ever turned into "?".
namespace Cp932Codec {

QByteArray encode(QStringView text);
void encodeAppend(QStringView text, QByteArray &out);
QString decode(const QByteArray &bytes);
// The text of bytes of which every one belongs to a character of the table; nothing
// otherwise (a lead byte without its trail, a code with no character).
std::optional<QString> decodeWhole(QByteArrayView bytes);

// Decodes as a byte-order mark says (UTF-8, UTF-16LE, UTF-16BE), else as code page 932.
QString decodeWithBom(const QByteArray &bytes);

// True when every character of the text has a code page 932 form that reads back as
// the same character.
bool canHold(QStringView text);

} // namespace Cp932Codec

} // namespace orvanta
