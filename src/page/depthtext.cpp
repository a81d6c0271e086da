#include "depthtext.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <optional>

namespace orvanta {
namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

std::optional<double> radixNumber(QStringView text, int base)
{
    qint64 value = 0;
    bool digits = false;
    for (const QChar c : text) {
        const int digit = QStringView(&c, 1).toInt(nullptr, base);
        if (!c.isLetterOrNumber() || (digit == 0 && c != u'0'))
            break;
        value = std::min<qint64>(value * base + digit, qint64(1) << 40);
        digits = true;
    }
    return digits ? std::optional<double>(double(value)) : std::nullopt;
}

std::optional<double> leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\u3000'))
        ++i;
    if (i + 1 < text.size() && text[i] == u'&') {
        const QChar kind = text[i + 1].toUpper();
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base != 0)
            return radixNumber(text.sliced(i + 2), base);
    }
    // Only ASCII signs, digits, a point and "e" reach the conversion, which reads them in the
    // C locale whatever the program's locale is.
    QString number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number.append(text[i++]);
    bool digits = false;
    while (i < text.size() && isDigit(text[i])) {
        number.append(text[i++]);
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        number.append(u'.');
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            number.append(text[i]);
            digits = true;
        }
    }
    if (!digits)
        return std::nullopt;
    if (i + 1 < text.size() &&
        (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        QString exponent = QStringLiteral("e");
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponent.append(text[j++]);
        bool exponentDigits = false;
        while (j < text.size() && isDigit(text[j])) {
            exponent.append(text[j++]);
            exponentDigits = true;
        }
        if (exponentDigits)
            number.append(exponent);
    }
    // Infinity when the number overflows, 0 when it underflows.
    return QLocale::c().toDouble(number);
}

} // namespace

DepthText depthFromText(QStringView text)
{
    DepthText result;
    const std::optional<double> value = leadingNumber(text);
    if (!value || std::isnan(*value))
        return result;
    result.hasNumber = true;
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(*value);
    std::fesetround(previous);
    result.inRange = rounded >= -32768.0 && rounded <= 32767.0;
    result.value = qint16(std::clamp(rounded, -32768.0, 32767.0));
    return result;
}

} // namespace orvanta
