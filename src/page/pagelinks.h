#pragma once

#include <QString>
#include <QStringList>

namespace orvanta {

// The addresses a saved page links to: the href of each <a> element, in page order, with
// character references read as HTML reads them. Comments and the text of script and style
// elements hold no links.
namespace PageLinks {

QStringList extract(QStringView html);

} // namespace PageLinks

} // namespace orvanta
