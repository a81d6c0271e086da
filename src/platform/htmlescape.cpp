/*
 * Copies text to the output in runs: plain stretches go over whole, and an entity takes the place
 * of each special character between them.
 */
#include "htmlescape.h"

namespace orvanta {

void appendHtmlEscaped(QString &out, QStringView text)
{
    // The five characters all lie below 64: one bit test passes over everything else.
    constexpr quint64 kSpecial = (quint64(1) << '&') | (quint64(1) << '<') | (quint64(1) << '>') |
                                 (quint64(1) << '\'') | (quint64(1) << '"');
    qsizetype plainFrom = 0;
    const QChar *s = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = s[i].unicode();
        // The range test must come first, as shifting a 64-bit value by 64 or more is undefined.
        if (c >= 64 || !((kSpecial >> c) & 1))
            continue;
        QStringView entity;
        switch (c) {
        case u'&':
            entity = u"&amp;";
            break;
        case u'<':
            entity = u"&lt;";
            break;
        case u'>':
            entity = u"&gt;";
            break;
        case u'\'':
            entity = u"&#39;";
            break;
        case u'"':
            entity = u"&quot;";
            break;
        default:
            continue;
        }
        // For "a<b" this appends "a" and "&lt;" and moves plainFrom to 2; the last append adds
        // "b".
        out.append(text.sliced(plainFrom, i - plainFrom));
        out.append(entity);
        plainFrom = i + 1;
    }
    out.append(text.sliced(plainFrom));
}

} // namespace orvanta
