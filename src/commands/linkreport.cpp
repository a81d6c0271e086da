/*
 * Builds the report as plain text: header() once, then row() for each result, with free text
 * passed through field() on the way.
 */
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
    // Inner quotes are doubled before the outer pair goes on, or the new ones would double too:
    // a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString LinkReport::row(const QString &shortcut, const LinkResult &result)
{
    return field(shortcut) + u',' + field(withoutPassword(result.address)) + u',' +
           verdictWord(result.verdict) + u',' +
           (result.status > 0 ? QString::number(result.status) : QString()) + u',' +
           field(withoutPassword(result.finalAddress)) + u',' + field(reasonWord(result)) +
           QStringLiteral("\r\n");
}

} // namespace orvanta
