#include "frame/core/money.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace frame::money {
namespace {

// In fen: from here on a double holds no fraction of a fen any more.
constexpr double kExactLimit = 9e15;

// A double differs from the decimal of 15 significant digits it stands for by less than
// 5.2e-15 of its magnitude. Outside this distance from a half fen (in fen, relative to the
// largest operand, plus a margin for tiny amounts) the double alone decides the rounding.
constexpr double kRelativeError = 1e-14;
constexpr double kAbsoluteError = 1e-9;

constexpr qint64 kSubUnits = 1000000000000000000; // 1e18 sub-units make one fen
constexpr qint64 kHalfSub = kSubUnits / 2;

// An amount as the decimal of 15 significant digits it stands for, in whole fen and the
// rest in 1e-18 fen (digits below 1e-20 yuan dropped): amount = fen + sub * 1e-18, with
// 0 <= sub < 1e18 also for a negative amount.
struct Decimal {
    qint64 fen = 0;
    qint64 sub = 0;
};

qint64 power10(int n) {
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// |amount| < 9e13 yuan.
Decimal decimalOf(double amount) {
    Decimal d;
    if (amount == 0)
        return d;
    char buffer[40];
    // d.dddddddddddddde[+-]x: the 15 significant digits and the exponent of the first.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(amount));
    const char* e = buffer;
    while (*e && *e != 'e')
        ++e;
    const int exponent = *e ? std::atoi(e + 1) : 0;
    int i = 0;
    for (const char* p = buffer; p < e; ++p) {
        if (*p < '0' || *p > '9')
            continue;
        // Digit i stands for 10^(exponent - i) yuan, that is 10^(exponent + 2 - i) fen.
        const int place = exponent + 2 - i++;
        const int digit = *p - '0';
        if (place >= 0)
            d.fen += digit * power10(place);
        else if (place >= -18)
            d.sub += digit * power10(18 + place);
    }
    if (amount < 0 && d.sub != 0) {
        d.fen = -d.fen - 1;
        d.sub = kSubUnits - d.sub;
    } else if (amount < 0) {
        d.fen = -d.fen;
    }
    return d;
}

// The decimal difference of `a` and `b` (both below 9e13 yuan) in whole fen, half away
// from zero: exact on the decimals the doubles stand for.
qint64 decimalDifferenceInFen(double a, double b) {
    const Decimal x = decimalOf(a);
    const Decimal y = decimalOf(b);
    qint64 fen = x.fen - y.fen;
    qint64 sub = x.sub - y.sub;
    if (sub < 0) {
        sub += kSubUnits;
        --fen;
    }
    if (fen >= 0)
        return fen + (sub >= kHalfSub ? 1 : 0);
    if (sub == 0)
        return fen;
    // Negative with a fraction: the magnitude is (-fen - 1) + (1e18 - sub) * 1e-18.
    return -((-fen - 1) + (kSubUnits - sub >= kHalfSub ? 1 : 0));
}

qint64 saturated(double scaled) {
    constexpr double top = 9.2e18;
    if (scaled >= top)
        return std::numeric_limits<qint64>::max();
    if (scaled <= -top)
        return std::numeric_limits<qint64>::min();
    return qint64(std::round(scaled));
}

// a - b in whole fen, rounded half away from zero on the decimals the doubles stand for.
qint64 differenceInFen(double a, double b) {
    const double scaled = (a - b) * 100.0;
    if (std::isnan(scaled))
        return 0;
    const double largest = std::max(std::fabs(a), std::fabs(b)) * 100.0;
    if (!(largest < kExactLimit))
        return saturated(scaled);
    const double fraction = std::fabs(scaled - std::trunc(scaled));
    if (std::fabs(fraction - 0.5) > largest * kRelativeError + kAbsoluteError)
        return qint64(std::round(scaled)); // no half near: the double decides
    return decimalDifferenceInFen(a, b);
}

} // namespace

qint64 toFen(double amount) {
    return differenceInFen(amount, 0.0);
}

double round(double amount) {
    if (std::isnan(amount) || !(std::fabs(amount * 100.0) < kExactLimit))
        return amount;
    const qint64 fen = toFen(amount);
    return fen == 0 ? 0.0 : double(fen) / 100.0;
}

QString text(double amount) {
    if (std::isnan(amount) || !(std::fabs(amount * 100.0) < kExactLimit))
        return QString::number(amount, 'f', 2);
    const qint64 fen = toFen(amount);
    const qint64 magnitude = fen < 0 ? -fen : fen;
    const qint64 cents = magnitude % 100;
    return (fen < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           (cents < 10 ? QStringLiteral(".0") : QStringLiteral(".")) + QString::number(cents);
}

int compare(double a, double b) {
    if (toFen(a) == toFen(b))
        return 0;
    const qint64 fen = differenceInFen(a, b);
    return fen < 0 ? -1 : (fen > 0 ? 1 : 0);
}

double add(double a, double b) {
    return round(a + b);
}

double subtract(double a, double b) {
    return round(a - b);
}

} // namespace frame::money
