#include "pagetext.h"

#include "platform/buildinfo.h"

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

void PageText::putHeaderBack()
{
    if (m_text.isEmpty())
        m_text = header();
}

void PageText::startOver()
{
    m_text.clear();
    m_text.append(header());
}

} // namespace orvanta
