#pragma once

#include <QString>

namespace orvanta {

// The system's reason for a failure (an errno value), in Japanese: the program's own words
// for the common ones, the C library's Japanese text where it has one, else its own text.
QString systemErrorText(int error);

} // namespace orvanta
