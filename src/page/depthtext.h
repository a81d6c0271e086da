#pragma once

#include <QStringView>
#include <QtGlobal>

namespace orvanta {

// What a depth text gives, read the same way by the depth dialog and by "--depth".
struct DepthText
{
    qint16 value = 0;       // the number rounded half to even, kept within the 16-bit range
    bool hasNumber = false; // the text starts with a number
    bool inRange = false;   // that number, rounded, lies within -32768 to 32767
};

// The number a text starts with, read leniently: leading blanks, a sign, digits, a fraction
// and an exponent ("e" or "d"); "&H" and "&O" start hexadecimal and octal numbers. A text
// that starts with none gives 0. The reading never depends on the C library's locale.
DepthText depthFromText(QStringView text);

} // namespace orvanta
