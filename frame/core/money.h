#pragma once
// Amounts of money (yuan, as doubles) at the precision of the fen, in one place.
//
// Amounts are stored unrounded: a line's amount is its price times its quantity, a total the
// sum of its lines, a balance the sum of many postings. Whatever rounds an amount to the
// fen or compares two amounts uses these functions instead of a tolerance of its own.
//
// Rounding is half away from zero on the amount as it was written in decimal: a double
// stands for the decimal number of at most 15 significant digits nearest to it, so 1.005,
// 2.675 and 0.285 - stored a little below the half - round up to 1.01, 2.68 and 0.29, and
// -0.125 to -0.13, as the original program's formatting did. Zero comes back as +0.0 (never
// "-0.00").
//
// Two amounts are equal at the fen when they round to the same fen, or when the decimals
// they stand for differ by less than half a fen. The first keeps the comparison in step
// with what is shown (99.995 and 100 both show as 100.00); the second keeps it robust
// against the noise of doubles added in different orders (a running balance against a sum
// in SQL), which rounding alone is not (12.345 and 12.344999999999 round to 12.35 and
// 12.34). Otherwise the larger amount is greater (100.005 is greater than 100, although
// the double difference 100.005 - 100 is a little less than half a fen).
//
// Quantities are not money and do not use these functions.

#include <QString>
#include <QtGlobal>

namespace frame::money {

// The amount in whole fen, rounded as described above (1.005 -> 101, -0.125 -> -13).
// From 9e13 yuan on, where a double no longer holds every fen, the amount is taken as it is
// (and saturates at the ends of qint64); NaN is no amount and gives 0.
qint64 toFen(double amount);
// The amount rounded to the fen; from 9e13 yuan on and for NaN, the amount itself.
double round(double amount);
// The amount rounded to the fen, as text with two decimals ("1234.50", "-0.13", "0.00").
QString text(double amount);

// -1, 0 or +1 as `a` is less than, equal to or greater than `b` at the fen, as above.
int compare(double a, double b);
inline bool equal(double a, double b) {
    return compare(a, b) == 0;
}
inline bool less(double a, double b) {
    return compare(a, b) < 0;
}
inline bool greater(double a, double b) {
    return compare(a, b) > 0;
}
// Zero at the fen: less than half a fen either way.
inline bool isZero(double amount) {
    return toFen(amount) == 0;
}

// The sum and the difference, rounded to the fen.
double add(double a, double b);
double subtract(double a, double b);

} // namespace frame::money
