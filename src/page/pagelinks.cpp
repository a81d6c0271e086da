/*
 * Collects link addresses from HTML text in one pass from left to right, without building a tree.
 * extract() jumps from one < to the next, steps over comments and the bodies of script and style,
 * and walks the attributes of the tags it meets, so that a > or < within quotes neither ends nor
 * starts a tag. An address found this way goes through decodeReferences() before it joins the
 * list. Nothing is kept between calls.
 */
#include "pagelinks.h"

namespace orvanta {
namespace {

// Just these five characters count as blank; QChar::isSpace() would also take U+3000 and split
// names and unquoted values there.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool startsWithWord(QStringView html, qsizetype at, QStringView word)
{
    return html.sliced(at).startsWith(word, Qt::CaseInsensitive);
}

// The named references a link of a page is likely to hold; any other stays as written.
QString decodeReferences(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Text already put out is not read again, so &amp;lt; becomes &lt; and stops there.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out.append(text[i]);
            continue;
        }
        const qsizetype semi = text.indexOf(u';', i + 1);
        // A bare & in a query, as in a=1&b=2, has no ; after it or a distant one, and stays as it
        // is. A name can have at most 11 characters.
        if (semi < 0 || semi - i > 12) {
            out.append(text[i]);
            continue;
        }
        const QStringView name = text.sliced(i + 1, semi - i - 1);
        char32_t code = 0;
        bool known = true;
        if (name.startsWith(u'#')) {
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            bool ok = false;
            // For &#x41; the name is #x41, and 41 in base 16 gives A. &#; and &#x; leave no digits
            // and count as unknown.
            const qulonglong value = name.sliced(hex ? 2 : 1).toULongLong(&ok, hex ? 16 : 10);
            known = ok && name.size() > (hex ? 2 : 1);
            // What HTML puts in place of a reference to nothing, or to half a pair.
            code = !known ? 0
                   : (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                       ? 0xFFFD
                       : char32_t(value);
        } else if (name == u"amp") {
            code = u'&';
        } else if (name == u"lt") {
            code = u'<';
        } else if (name == u"gt") {
            code = u'>';
        } else if (name == u"quot") {
            code = u'"';
        } else if (name == u"apos" || name == u"#39") {
            code = u'\'';
        } else {
            known = false;
        }
        if (!known) {
            out.append(text[i]);
            continue;
        }
        out.append(QString::fromUcs4(&code, 1));
        i = semi;
    }
    return out;
}

} // namespace

QStringList PageLinks::extract(QStringView html)
{
    QStringList links;
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf(u'<', i);
        if (lt < 0)
            break;
        i = lt + 1;
        if (startsWithWord(html, i, u"!--")) {
            const qsizetype end = html.indexOf(u"-->", i + 3);
            i = end < 0 ? n : end + 3;
            continue;
        }
        for (QStringView raw : {QStringView(u"script"), QStringView(u"style")}) {
            // The character after the name is checked too, so that a longer name such as scripted
            // is not taken for script.
            if (startsWithWord(html, i, raw) && i + raw.size() < n &&
                (isBlank(html[i + raw.size()]) || html[i + raw.size()] == u'>')) {
                const qsizetype end = html.indexOf(QStringLiteral("</") + raw.toString(),
                                                   i + raw.size(), Qt::CaseInsensitive);
                // i lands on the name in the closing tag, which the rest of this pass reads like
                // any other tag.
                i = end < 0 ? n : end + 2;
            }
        }
        // A < at the very end, or an unclosed script, leaves no character to read at i.
        if (i >= n)
            break;
        // <abbr> fails on its second character and </a> on its first, so neither can give a link.
        const bool anchor = (html[i] == u'a' || html[i] == u'A') && i + 1 < n &&
                            (isBlank(html[i + 1]) || html[i + 1] == u'/');
        // The attributes of the tag, up to the > that no quote holds.
        qsizetype p = i + 1;
        QString href;
        bool found = false;
        while (p < n && html[p] != u'>') {
            if (isBlank(html[p]) || html[p] == u'/') {
                ++p;
                continue;
            }
            const qsizetype nameStart = p;
            while (p < n && !isBlank(html[p]) && html[p] != u'=' && html[p] != u'>' &&
                   html[p] != u'/')
                ++p;
            const QStringView name = html.sliced(nameStart, p - nameStart);
            while (p < n && isBlank(html[p]))
                ++p;
            QStringView value;
            if (p < n && html[p] == u'=') {
                ++p;
                while (p < n && isBlank(html[p]))
                    ++p;
                if (p < n && (html[p] == u'"' || html[p] == u'\'')) {
                    const QChar quote = html[p];
                    const qsizetype end = html.indexOf(quote, p + 1);
                    // Without a closing quote the value is the whole rest of the text.
                    const qsizetype stop = end < 0 ? n : end;
                    value = html.sliced(p + 1, stop - p - 1);
                    p = end < 0 ? n : end + 1;
                } else {
                    const qsizetype start = p;
                    // A / belongs to an unquoted value, so href=/a/b is read whole.
                    while (p < n && !isBlank(html[p]) && html[p] != u'>')
                        ++p;
                    value = html.sliced(start, p - start);
                }
            }
            // The first href counts, even an empty one: found is set apart from the value, so a
            // second href cannot take its place.
            if (anchor && !found && name.compare(u"href", Qt::CaseInsensitive) == 0) {
                // Decoding comes before trimming so that blanks written as references go too:
                // &#32;x gives x.
                href = decodeReferences(value).trimmed();
                found = true;
            }
            if (p == nameStart)
                ++p;
        }
        i = p;
        if (found && !href.isEmpty())
            links.append(href);
    }
    return links;
}

} // namespace orvanta
