#include "linkreport.h"

#include "linkcheck/linkresult.h"

namespace orvanta {

QString LinkReport::header()
{
    return QStringLiteral("shortcut,address,verdict,status,final_address,reason\r\n");
}

QString LinkReport::field(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') &&
        !text.contains(u'\n'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString LinkReport::row(const QString &shortcut, const LinkResult &result)
{
    return field(shortcut) + u',' + field(result.address) + u',' + verdictWord(result.verdict) +
           u',' + (result.status > 0 ? QString::number(result.status) : QString()) + u',' +
           field(result.finalAddress) + u',' + field(result.reason) + QStringLiteral("\r\n");
}

} // namespace orvanta

namespace orvanta {

void LinkReport::keep(QHash<QString, LinkResult> &kept, const LinkResult &result,
                      const QString &plainAddress)
{
    kept.insert(result.address, result);
    if (!plainAddress.isEmpty() && plainAddress != result.address) {
        LinkResult plain = result;
        plain.address = plainAddress;
        kept.insert(plainAddress, plain);
    }
}

} // namespace orvanta
