// libFuzzer target: the amount in Chinese capitals (funds/capitals.h). The input is an amount:
// eight bytes are taken as a double (any bit pattern, NaN and infinities included), anything
// else as text typed into an amount ("1.005", "-12e3"). The conversion must never crash, must
// overflow exactly beyond its limit, and its text must read back as the amount: the digits
// 壹..玖 in it, each followed by the unit of its place, are exactly the non-zero digits of the
// amount in whole fen.

#include "frame/core/money.h"
#include "funds/capitals.h"

#include <QVector>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double amount = 0;
    if (size == sizeof amount) {
        std::memcpy(&amount, data, sizeof amount);
    } else {
        bool ok = false;
        amount = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)).toDouble(&ok);
        if (!ok)
            return 0;
    }
    const funds::Capitals c = funds::convertToCapitals(amount);
    if (!std::isfinite(amount) || std::fabs(amount) > 1e13) {
        if (!c.overflow || !c.text.isEmpty())
            std::abort();
        return 0;
    }
    if (std::fabs(amount) > 9999999999999.98)
        return 0; // the last fen below the limit: either answer is right
    if (c.overflow || c.text.isEmpty())
        std::abort();

    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");
    const qint64 fen = frame::money::toFen(amount);
    QString text = c.text;
    if (text.startsWith(QStringLiteral("负")) != (fen < 0))
        std::abort();
    if (fen < 0)
        text.remove(0, 1);
    if (fen == 0 ? text != QStringLiteral("零元")
                 : !text.endsWith(QStringLiteral("整")) && !text.endsWith(QStringLiteral("分")))
        std::abort();
    const QString fenDigits = QString::number(fen < 0 ? -fen : fen);
    QVector<std::pair<QChar, QChar>> expected, found;
    for (int i = 0; i < fenDigits.size(); ++i)
        if (const int d = fenDigits.at(i).digitValue())
            expected.append({digits.at(d), units.at(fenDigits.size() - 1 - i)});
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (!digits.contains(ch) && !units.contains(ch) && ch != QChar(0x6574)) // 整
            std::abort();
        if (digits.indexOf(ch) > 0)
            found.append({ch, i + 1 < text.size() ? text.at(i + 1) : QChar()});
    }
    if (found != expected)
        std::abort();
    return 0;
}
