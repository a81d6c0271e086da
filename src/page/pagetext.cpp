/*
 * Holds the page text, its code page 932 bytes and, on request, the text from before a
 * replacement. Appending leaves the cached bytes valid, and encoded() later adds just the new
 * part. A method that replaces text calls aboutToReplace() before the change and replaced() after
 * it; without the pair, the kept text and the cache would no longer fit the page.
 */
#include "pagetext.h"

#include "platform/buildinfo.h"
#include "platform/cp932codec.h"

#include <utility>

namespace orvanta {

QString PageText::header()
{
    return QStringLiteral("<html><head><META HTTP-EQUIV='Content-type' CONTENT='text/html; "
                          "charset=Shift_JIS'><head><body><div contentEditable='TRUE'>\r\n\r\n");
}

QString PageText::footer()
{
    return QStringLiteral("</div><BR><HR><BR><a href='") + buildinfo::homePage() +
           QStringLiteral("'>") + buildinfo::appTitle() + u' ' + buildinfo::version() +
           QStringLiteral("</a>") + u' ' + buildinfo::signOff() +
           QStringLiteral("<BR><BR><body></html>");
}

void PageText::setText(const QString &text)
{
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): text may be this page's own
    const QString copy = text;
    aboutToReplace();
    m_text = copy;
    replaced();
}

void PageText::clear()
{
    aboutToReplace();
    m_text.clear();
    replaced();
}

void PageText::truncate(qsizetype length)
{
    // Cutting nothing is no replacement, so the generation and the cached bytes stay.
    if (length >= m_text.size())
        return;
    aboutToReplace();
    m_text.truncate(length);
    replaced();
}

void PageText::keepReplaced(bool keep)
{
    m_keepReplaced = keep;
    if (!keep) {
        m_replaced = QString();
        m_replacedKept = false;
    }
}

QString PageText::takeReplaced()
{
    // With the flag cleared, the next replacement is kept again while m_keepReplaced is on.
    m_replacedKept = false;
    return std::exchange(m_replaced, QString());
}

void PageText::aboutToReplace()
{
    // The first replacement keeps its text; later ones must not overwrite it.
    if (m_keepReplaced && !m_replacedKept) {
        m_replaced = std::exchange(m_text, QString());
        m_text = m_replaced; // shared until the text is replaced or appended to
        m_replacedKept = true;
    }
}

void PageText::putHeaderBack()
{
    if (m_text.isEmpty())
        setText(header());
}

void PageText::resetToHeader()
{
    aboutToReplace();
    m_text.clear();
    m_text.append(header());
    replaced();
}

void PageText::replaced()
{
    ++m_generation;
    m_encoded = QByteArray();
    m_encodedChars = 0;
}

const QByteArray &PageText::encoded() const
{
    qsizetype end = m_text.size();
    // With A and a high half in the text, end drops to 1 and A alone is encoded. Once the low half
    // is appended, both reach the encoder in one call, as one character.
    if (end > m_encodedChars && m_text.at(end - 1).isHighSurrogate())
        --end;
    if (end > m_encodedChars) {
        Cp932Codec::encodeAppend(QStringView(m_text).sliced(m_encodedChars, end - m_encodedChars),
                                 m_encoded);
        m_encodedChars = end;
    }
    return m_encoded;
}

QByteArray PageText::encodedRest() const
{
    // This brings m_encodedChars up to date, leaving at most one waiting half. Encoding that half
    // does not move the count, so a later append can still complete it.
    encoded();
    return Cp932Codec::encode(QStringView(m_text).sliced(m_encodedChars));
}

} // namespace orvanta
