#include "frmkaisou.h"

#include "dialogframe.h"
#include "twips.h"

#include "page/pagesettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cfenv>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace orvanta {
namespace {

// The number a text starts with, read leniently: leading blanks, a sign, digits, a fraction
// and an exponent; "&H" and "&O" start hexadecimal and octal numbers. 0 for anything else.
double leadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\u3000'))
        ++i;
    if (i + 1 < text.size() && text[i] == u'&') {
        const QChar kind = text[i + 1].toUpper();
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base != 0) {
            qint64 value = 0;
            for (i += 2; i < text.size(); ++i) {
                const int digit = QStringView(text).sliced(i, 1).toInt(nullptr, base);
                if (!text[i].isLetterOrNumber() || (digit == 0 && text[i] != u'0'))
                    break;
                value = std::min<qint64>(value * base + digit, qint64(1) << 40);
            }
            return double(value);
        }
    }
    QByteArray number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        number.append(char(text[i++].unicode()));
    bool digits = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        number.append(char(text[i++].unicode()));
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        number.append('.');
        for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            number.append(char(text[i].unicode()));
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i + 1 < text.size() && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        QByteArray exponent = "e";
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            exponent.append(char(text[j++].unicode()));
        bool expDigits = false;
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') {
            exponent.append(char(text[j++].unicode()));
            expDigits = true;
        }
        if (expDigits)
            number.append(exponent);
    }
    return std::strtod(number.constData(), nullptr);
}

} // namespace

qint16 frmKaisou::depthFromText(const QString &text)
{
    const double value = leadingNumber(text);
    if (std::isnan(value))
        return 0;
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(previous);
    return qint16(std::clamp(rounded, -32768.0, 32767.0));
}

frmKaisou::frmKaisou(PageSettings &settings) : m_settings(settings)
{
    setObjectName(QStringLiteral("frmKaisou"));
    setUpOptionDialog(this, QStringLiteral("階層の指定"), twips(2700), twips(1245));
    m_text1 = makeControl<QLineEdit>(this, u"Text1"_s, twipsRect(240, 225, 615, 270), u"1"_s);
    makeControl<QLabel>(this, u"Label1"_s, twipsRect(1080, 240, 1455, 255), u"階層下まで含める"_s);
    auto *ok =
        makeControl<QPushButton>(this, u"Command1"_s, twipsRect(600, 600, 1575, 495), u"OK"_s);
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmKaisou::Command1_Click()
{
    m_settings.depth = depthFromText(m_text1->text());
    close();
}

} // namespace orvanta
