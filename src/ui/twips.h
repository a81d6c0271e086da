#pragma once

#include <QRect>

namespace orvanta {

// Window layouts are given in twips; at 15 twips a device-independent pixel they scale with
// the screen.
constexpr int twips(int t)
{
    return t / 15;
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

} // namespace orvanta
