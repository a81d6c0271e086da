/*
 * Defines the link check's logging category, silent below warnings by default.
 */
#include "linkchecklog.h"

namespace orvanta {

Q_LOGGING_CATEGORY(lcLinkCheck, "orvanta.linkcheck", QtWarningMsg)

} // namespace orvanta
