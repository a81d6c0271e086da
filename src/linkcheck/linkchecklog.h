#pragma once

#include <QLoggingCategory>

namespace orvanta {

// The link check: each request (debug), the network's state, what the cache could not do
// (warnings). Debug lines on request: QT_LOGGING_RULES="orvanta.linkcheck.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLinkCheck)

} // namespace orvanta
