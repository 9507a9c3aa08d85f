#include "funds/capitals.h"

#include "frame/core/money.h"

#include <cmath>

namespace funds {
namespace {

const QString kDigits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Units by position counted from the rightmost fen digit.
const QString kUnits = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");

const QChar kZero = kDigits.at(0);
const QChar kFen = kUnits.at(0);
const QChar kYuan = kUnits.at(2);
const QChar kWan = kUnits.at(6);
const QChar kYi = kUnits.at(10);
const QChar kWhole = QChar(0x6574); // 整

// The double nearest to 9999999999999.99 lies above that decimal, and no double lies
// between the two: "above the decimal limit" is "at least this double".
constexpr double kLimit = 9999999999999.99;

bool endsWith(const QString& text, QChar c) {
    return !text.isEmpty() && text.back() == c;
}

// The capitals of a positive whole number of fen of at most 15 digits (below the limit).
QString capitalsOfFen(qint64 fen) {
    const QString digits = QString::number(fen);
    const int n = int(digits.size());
    Q_ASSERT(n <= kUnits.size());
    QString r;
    for (int i = 0; i < n; ++i) {
        const int v = digits.at(i).unicode() - '0';
        const int place = n - 1 - i;
        const QChar unit = kUnits.at(place);
        if (v != 0) {
            r += kDigits.at(v);
            r += unit;
        } else if (unit == kYi || unit == kWan || unit == kYuan) {
            // A group unit is written even for an empty group; 亿 takes an empty 万 group
            // in, leaving only the 零 that separates it from what follows.
            if (endsWith(r, kZero))
                r.chop(1);
            if (!endsWith(r, kYi))
                r += QString(unit) + kZero;
            else if (unit == kYuan)
                r += QString(kYuan) + kZero;
            else
                r += kZero;
        } else if (unit == kFen) {
            // No fen: the amount is closed by 整, in place of a pending 零.
            if (endsWith(r, kZero))
                r.chop(1);
            r += kWhole;
        } else if (!endsWith(r, kZero)) {
            // 零 once for a run of zeros inside a group.
            r += kZero;
        }
    }
    return r;
}

} // namespace

Capitals convertToCapitals(double amount) {
    Capitals c;
    if (std::isnan(amount) || std::fabs(amount) >= kLimit) {
        c.overflow = true;
        return c;
    }
    const qint64 fen = frame::money::toFen(amount);
    if (fen == 0) {
        c.text = QStringLiteral("零元");
        return c;
    }
    c.text = fen < 0 ? QStringLiteral("负") + capitalsOfFen(-fen) : capitalsOfFen(fen);
    return c;
}

Capitals totalInCapitals(double total) {
    Capitals c = convertToCapitals(total);
    c.text.prepend(kTotalPrefix);
    return c;
}

} // namespace funds
