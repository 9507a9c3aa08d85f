#pragma once
// The amount in Chinese capitals (大写金额) that payment and receipt vouchers show under their
// item column and print in place of the total caption: 1234.5 -> "壹仟贰佰叁拾肆元伍角整".
//
// The amount is first brought to whole fen, rounded half away from zero on the decimal the
// double stands for (frame/core/money.h): 1.005 gives 壹元零壹分 and 0.004 gives 零元, so a
// total summed from amounts typed with two decimals converts as it is shown, and a fraction
// of a fen never lands in a unit position.
//
// The fen digits are then read from the left, each with the unit of its position counted
// from the right (分 角 元 拾 佰 仟 万 拾 佰 仟 亿 拾 佰 仟 万). A zero digit writes 零 once
// for a run of zeros inside a group, the group units 万, 亿 and 元 are written even when
// their digit is zero (亿 swallows an empty 万 group: 壹亿零壹万元整, 壹亿元整), and an amount
// whose fen digit is zero ends in 整 (壹元整, 贰拾元零伍角整), one whose fen digit is not ends
// in that digit and 分 (叁仟元零捌分). Zero is 零元. A negative amount is its magnitude's
// text after 负.
//
// Limit: the largest amount that converts is 9999999999999.98 (the unit table ends at 万亿).
// An amount above 9999999999999.99 - which, as a double, 9999999999999.99 itself is: the
// double nearest to it lies a little above - overflows; so does a negative amount whose
// magnitude is beyond the same limit (its digits would run past the unit table), infinity
// and NaN. An overflow gives the empty text and the overflow flag; the window then shows
// the error box "金额溢出。" and the footer "合计: " alone. The function itself shows
// nothing and never throws.

#include <QString>

namespace funds {

// The message of the error box shown after an overflow.
inline const QString kCapitalsOverflow = QStringLiteral("金额溢出。");
// What the voucher footer and the printed total row put before the capitals.
inline const QString kTotalPrefix = QStringLiteral("合计: ");

struct Capitals {
    QString text;          // the capitals; empty after an overflow
    bool overflow = false; // the amount is beyond the limit (or not a number)
};

// The amount in yuan in capitals, as described above.
Capitals convertToCapitals(double amount);

// The voucher's footer under the item column, which also replaces the printed total
// caption: "合计: " followed by the capitals of `total` ("合计: " alone on overflow, with
// the flag set).
Capitals totalInCapitals(double total);

} // namespace funds
