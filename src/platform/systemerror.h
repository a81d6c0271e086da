#pragma once

#include <QString>

namespace orvanta {

// The system's reason for a failure (an errno value), in the language of the run: the
// program's own words for the common ones, else the C library's text in that language
// (English, or Japanese where that locale is installed).
QString systemErrorText(int error);

} // namespace orvanta
