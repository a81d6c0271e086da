#pragma once

#include <QByteArray>

namespace orvanta {

// The head of an HTTP/1.1 answer as the link check reads it: the status line and the few
// headers it needs, from bytes that come in pieces.
namespace HttpAnswer {

struct Head
{
    int status = 0;
    QByteArray location;   // the first Location header
    QByteArray retryAfter; // the first Retry-After header
    QByteArray setCookie;  // every Set-Cookie header, one a line
};

enum class Found
{
    more,       // the head is not all there yet
    head,       // the final answer's head: in the Head given
    unreadable, // no HTTP, or a head past the limit
};

// The most a head may take: more is no answer a link check reads.
constexpr qsizetype kLimit = qsizetype(64) * 1024;

// Reads what buffer holds so far. Informational answers (1xx but 101) before the final one
// are passed over and taken out of the buffer; so is the final head once found. The outcome
// does not depend on how the bytes were cut into pieces.
Found take(QByteArray &buffer, Head &head);

} // namespace HttpAnswer

} // namespace orvanta
