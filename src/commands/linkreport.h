#pragma once

#include <QString>

namespace orvanta {

struct LinkResult;

// The link check's report: CSV as RFC 4180 has it, a header line and one row per shortcut
// (per link of a page), lines ended by CR LF. The command line's --report and the results
// window's "CSVで保存..." write the same.
namespace LinkReport {

// "shortcut,address,verdict,status,final_address,reason", with its line end.
QString header();
// One row: the shortcut's path below the checked folder (empty for a page's link), then the
// result; the status is empty where there was no HTTP answer. A password written into an
// address is written as "***".
QString row(const QString &shortcut, const LinkResult &result);
// A field, quoted where it holds a comma, a quote, CR or LF.
QString field(const QString &text);

} // namespace LinkReport

} // namespace orvanta
