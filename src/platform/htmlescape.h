#pragma once

#include <QString>
#include <QStringView>

namespace orvanta {

// Escapes text for HTML content and single- or double-quoted attribute values.
void appendHtmlEscaped(QString &out, QStringView text);

} // namespace orvanta
