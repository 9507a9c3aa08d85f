#pragma once
// The largest figure a quantity, price or amount box takes. The digit grid of the document
// lines and the number boxes of the edit sheet show nine digits before the point and two
// after; a figure beyond them is refused as typed (see outOfRange), never cut to what
// fits.

#include <QString>
#include <cmath>

namespace frame::figures {

constexpr double kLargest = 999999999.99;

// Whether `value` is a finite number within ±kLargest.
inline bool fits(double value) {
    return std::isfinite(value) && std::fabs(value) <= kLargest;
}

// "超出可录入的范围(最大999999999.99)!", the tail of every refusal of a figure too large.
inline QString outOfRange() {
    return QStringLiteral("超出可录入的范围(最大999999999.99)!");
}

} // namespace frame::figures
