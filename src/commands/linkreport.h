#pragma once

#include <QHash>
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
// result; the status is empty where there was no HTTP answer.
QString row(const QString &shortcut, const LinkResult &result);
// A field, quoted where it holds a comma, a quote, CR or LF.
QString field(const QString &text);

// Keeps a result for later checks and the adds that leave dead links out: over what was
// kept for its address, and under the shortcut's plain address too where that differs (a
// page's links are made of the plain one).
void keep(QHash<QString, LinkResult> &kept, const LinkResult &result,
          const QString &plainAddress = {});

} // namespace LinkReport

} // namespace orvanta
