#pragma once

#include <QString>

namespace orvanta::test {

// The page's first and last lines as a saved page holds them, written out so that a changed
// line fails the tests; the footer is the one of the default build settings.
inline QString pageHeader()
{
    return QStringLiteral("<html><head><META HTTP-EQUIV='Content-type' CONTENT='text/html; "
                          "charset=Shift_JIS'><head><body><div contentEditable='TRUE'>\r\n\r\n");
}

inline QString pageFooter()
{
    return QStringLiteral("</div><BR><HR><BR><a href='https://orvanta.example/'>Orvanta "
                          "4.0.0</a> で作成しました<BR><BR><body></html>");
}

} // namespace orvanta::test
