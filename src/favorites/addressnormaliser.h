#pragma once

#include <QString>

namespace orvanta {

// Two addresses that lead to the same page are made into the same text, so that a finder of
// duplicates compares texts. Both grades are keys, not addresses to open: applied to its own
// result, each gives that result again.
namespace AddressNormaliser {

// The same page for certain: scheme and host in lower case, a default port (80, 443, 21)
// dropped, a host in Unicode written in its IDNA (xn--) form, an escaped unreserved character
// (A-Z a-z 0-9 - . _ ~) written plain and every other escape with capital hex digits, a
// character outside ASCII, a blank or a control character escaped as UTF-8, a lone "%"
// escaped, a #fragment dropped, an empty path written "/". Blanks around the address are
// left out. An address without a "scheme://" keeps its text, the scheme in lower case.
QString exact(const QString &address);

// Probably the same page, for http and https only (any other address as exact gives it):
// the exact form, then https as http (and neither's default port), a leading "www." left
// out, a trailing "/" left out of a longer path, and the tracking parameters utm_*,
// fbclid, gclid, mc_cid and mc_eid left out of the query (an empty query with them).
QString probable(const QString &address);

// Both, from one reading of the address.
struct Keys
{
    QString exact;
    QString probable;
};
Keys keys(const QString &address);

} // namespace AddressNormaliser

} // namespace orvanta
