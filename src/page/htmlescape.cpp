#include "htmlescape.h"

namespace orvanta {

void appendHtmlEscaped(QString &out, QStringView text)
{
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QStringView entity;
        switch (text[i].unicode()) {
        case u'&': entity = u"&amp;"; break;
        case u'<': entity = u"&lt;"; break;
        case u'>': entity = u"&gt;"; break;
        case u'\'': entity = u"&#39;"; break;
        case u'"': entity = u"&quot;"; break;
        default: continue;
        }
        out.append(text.sliced(plainFrom, i - plainFrom));
        out.append(entity);
        plainFrom = i + 1;
    }
    out.append(text.sliced(plainFrom));
}

QString htmlEscaped(QStringView text)
{
    QString out;
    appendHtmlEscaped(out, text);
    return out;
}

} // namespace orvanta
