// Amounts at the fen: rounding half away from zero on the amount as written in decimal
// (also where the double lies just below the half), and comparing at the fen.

#include "frame/core/money.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace money = frame::money;

class MoneyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rounding_data();
    void rounding();
    void comparing_data();
    void comparing();
    void comparingUsesTheDecimals();
    void typedAmounts();
    void sums_data();
    void sums();
    void beyondFen();
};

void MoneyTest::rounding_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("fen");
    QTest::addColumn<QString>("text");
    // The doubles nearest these half-fen amounts lie a little below the half (1.005 is
    // 1.00499999999999989...): printf and QString::number round them down.
    QTest::newRow("1.005") << 1.005 << qint64(101) << "1.01";
    QTest::newRow("2.675") << 2.675 << qint64(268) << "2.68";
    QTest::newRow("0.285") << 0.285 << qint64(29) << "0.29";
    QTest::newRow("1.115") << 1.115 << qint64(112) << "1.12";
    QTest::newRow("2.005") << 2.005 << qint64(201) << "2.01";
    QTest::newRow("8.345") << 8.345 << qint64(835) << "8.35";
    QTest::newRow("10.075") << 10.075 << qint64(1008) << "10.08";
    QTest::newRow("0.015") << 0.015 << qint64(2) << "0.02";
    QTest::newRow("0.005") << 0.005 << qint64(1) << "0.01";
    // Halves that are exact in binary, and negatives: away from zero.
    QTest::newRow("0.125") << 0.125 << qint64(13) << "0.13";
    QTest::newRow("-0.125") << -0.125 << qint64(-13) << "-0.13";
    QTest::newRow("-1.005") << -1.005 << qint64(-101) << "-1.01";
    QTest::newRow("-2.675") << -2.675 << qint64(-268) << "-2.68";
    QTest::newRow("-0.005") << -0.005 << qint64(-1) << "-0.01";
    // Below and above the half.
    QTest::newRow("1.0049") << 1.0049 << qint64(100) << "1.00";
    QTest::newRow("1.00499999") << 1.00499999 << qint64(100) << "1.00";
    QTest::newRow("1.0051") << 1.0051 << qint64(101) << "1.01";
    QTest::newRow("2.674") << 2.674 << qint64(267) << "2.67";
    QTest::newRow("-2.6749") << -2.6749 << qint64(-267) << "-2.67";
    QTest::newRow("0.004") << 0.004 << qint64(0) << "0.00";
    QTest::newRow("0.0049999") << 0.0049999 << qint64(0) << "0.00";
    // Zero and what rounds to it is never "-0.00".
    QTest::newRow("0") << 0.0 << qint64(0) << "0.00";
    QTest::newRow("-0") << -0.0 << qint64(0) << "0.00";
    QTest::newRow("-0.004") << -0.004 << qint64(0) << "0.00";
    QTest::newRow("-1e-12") << -1e-12 << qint64(0) << "0.00";
    // Whole and two-decimal amounts stay as they are.
    QTest::newRow("12.34") << 12.34 << qint64(1234) << "12.34";
    QTest::newRow("-3") << -3.0 << qint64(-300) << "-3.00";
    QTest::newRow("0.29") << 0.29 << qint64(29) << "0.29";
    QTest::newRow("1234.5") << 1234.5 << qint64(123450) << "1234.50";
    QTest::newRow("0.07") << 0.07 << qint64(7) << "0.07";
    // Sums of doubles.
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << qint64(30) << "0.30";
    QTest::newRow("33.3+33.3+33.4") << 33.3 + 33.3 + 33.4 << qint64(10000) << "100.00";
    QTest::newRow("3*0.335") << 3 * 0.335 << qint64(101) << "1.01";
    // Large amounts.
    QTest::newRow("1e9+0.005") << 1e9 + 0.005 << qint64(100000000001) << "1000000000.01";
    QTest::newRow("-(1e9+0.005)") << -(1e9 + 0.005) << qint64(-100000000001) << "-1000000000.01";
    QTest::newRow("1e9+0.004") << 1e9 + 0.004 << qint64(100000000000) << "1000000000.00";
    // 1e10 + 0.005 is stored as 10000000000.00499916..., a good way below the half.
    QTest::newRow("1e10+0.005") << 1e10 + 0.005 << qint64(1000000000001) << "10000000000.01";
    QTest::newRow("99999999999.995")
        << 99999999999.995 << qint64(10000000000000) << "100000000000.00";
    QTest::newRow("-12345678901.235")
        << -12345678901.235 << qint64(-1234567890124) << "-12345678901.24";
    QTest::newRow("123456789.125") << 123456789.125 << qint64(12345678913) << "123456789.13";
    QTest::newRow("9876543210.985") << 9876543210.985 << qint64(987654321099) << "9876543210.99";
    QTest::newRow("9999999999999.98")
        << 9999999999999.98 << qint64(999999999999998) << "9999999999999.98";
}

void MoneyTest::rounding() {
    QFETCH(double, amount);
    QFETCH(qint64, fen);
    QFETCH(QString, text);
    QCOMPARE(money::toFen(amount), fen);
    const double rounded = money::round(amount);
    // The nearest double to the two-decimal amount, and +0.0 for zero.
    QCOMPARE(rounded, double(fen) / 100.0);
    QVERIFY(!std::signbit(rounded) || fen < 0);
    QCOMPARE(money::text(amount), text);
    QCOMPARE(QString::number(rounded, 'f', 2), text);
    // Rounding again changes nothing.
    QCOMPARE(money::round(rounded), rounded);
    QCOMPARE(money::toFen(rounded), fen);
}

void MoneyTest::comparing_data() {
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("order"); // -1: a < b, 0: equal, 1: a > b
    QTest::newRow("same") << 12.34 << 12.34 << 0;
    QTest::newRow("0.1+0.2 and 0.3") << 0.1 + 0.2 << 0.3 << 0;
    QTest::newRow("three parts and 100") << 33.3 + 33.3 + 33.4 << 100.0 << 0;
    QTest::newRow("noise below") << 100.0 - 1e-9 << 100.0 << 0;
    QTest::newRow("noise above") << 100.0 + 1e-9 << 100.0 << 0;
    QTest::newRow("one fen short") << 99.99 << 100.0 << -1;
    QTest::newRow("one fen over") << 100.01 << 100.0 << 1;
    QTest::newRow("less than half a fen short") << 99.996 << 100.0 << 0;
    QTest::newRow("half a fen short, both 100.00") << 99.995 << 100.0 << 0;
    QTest::newRow("more than half a fen short") << 99.9949 << 100.0 << -1;
    QTest::newRow("less than half a fen apart, shown apart") << 100.004 << 100.006 << 0;
    QTest::newRow("half a fen over") << 100.005 << 100.0 << 1;
    QTest::newRow("half-fen amount and its noisy twin") << 12.345 << 12.344999999999 << 0;
    QTest::newRow("negatives") << -0.125 << -0.12 << -1;
    QTest::newRow("negative noise") << -(0.1 + 0.2) << -0.3 << 0;
    QTest::newRow("zero and minus zero") << 0.0 << -0.0 << 0;
    QTest::newRow("large, half a fen apart") << 1e9 + 0.005 << 1e9 << 1;
    QTest::newRow("large, less than half a fen apart") << 1e9 + 0.004 << 1e9 << 0;
    QTest::newRow("large, a hundred yuan apart") << 1e9 << 1e9 + 100 << -1;
    QTest::newRow("large, noise") << 1e9 + 0.1 + 0.2 << 1e9 + 0.3 << 0;
    QTest::newRow("larger, half a fen apart") << 1e10 + 0.005 << 1e10 << 1;
    QTest::newRow("larger, half a fen short, both the same fen") << 1e10 - 0.005 << 1e10 << 0;
    QTest::newRow("larger, a fen short") << 1e10 - 0.01 << 1e10 << -1;
    QTest::newRow("larger, noise") << 1e10 + 0.1 + 0.2 << 1e10 + 0.3 << 0;
    QTest::newRow("running total against a sum")
        << 0.1 + 0.2 + 0.3 + 0.4 + 1.005 - 0.1 - 0.2 << 0.3 + 0.4 + 1.005 << 0;
}

void MoneyTest::comparing() {
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, order);
    QCOMPARE(money::compare(a, b), order);
    QCOMPARE(money::compare(b, a), -order);
    QCOMPARE(money::equal(a, b), order == 0);
    QCOMPARE(money::less(a, b), order < 0);
    QCOMPARE(money::greater(a, b), order > 0);
}

void MoneyTest::comparingUsesTheDecimals() {
    // 100.005 is stored as 100.00499999999999545...: the double difference to 100 lies just
    // inside half a fen, the difference of the amounts as written does not.
    QVERIFY(money::isZero(100.005 - 100.0));
    QVERIFY(money::greater(100.005, 100.0));
    QVERIFY(money::less(100.0, 100.005));
    QVERIFY(money::isZero(0.004));
    QVERIFY(!money::isZero(0.005));
    QVERIFY(!money::isZero(-0.005));
}

// Amounts as they are typed: "I.DD" stays, "I.DD5" rounds away from zero, "I.DD49" and
// "I.DD51" go to the nearer fen, for many amounts up to ten thousand million yuan (at most
// 14 significant digits: a double holds 15).
void MoneyTest::typedAmounts() {
    quint64 state = 12345;
    auto next = [&state](quint64 below) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 11) % below;
    };
    for (int i = 0; i < 20000; ++i) {
        const quint64 magnitudes[] = {100, 100000, 100000000, 10000000000ull};
        const qint64 whole = qint64(next(magnitudes[i % 4]));
        const qint64 cents = qint64(next(100));
        const qint64 fen = whole * 100 + cents;
        const QString base = QStringLiteral("%1.%2").arg(whole).arg(cents, 2, 10, QLatin1Char('0'));
        for (const int sign : {1, -1}) {
            const QString s = sign < 0 ? QStringLiteral("-") : QString();
            const auto typed = [&](const char* tail) { return (s + base + tail).toDouble(); };
            QCOMPARE(money::toFen(typed("")), sign * fen);
            QCOMPARE(money::toFen(typed("5")), sign * (fen + 1));
            QCOMPARE(money::toFen(typed("49")), sign * fen);
            QCOMPARE(money::toFen(typed("51")), sign * (fen + 1));
            QCOMPARE(money::text(typed("5")),
                     s + QStringLiteral("%1.%2")
                             .arg((fen + 1) / 100)
                             .arg((fen + 1) % 100, 2, 10, QLatin1Char('0')));
            // A tenth of a fen more is the same amount; half a fen more is the next fen.
            QVERIFY(money::equal(typed(""), typed("1")));
            QCOMPARE(money::compare(typed(""), typed("5")), -sign);
        }
    }
}

void MoneyTest::sums_data() {
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("sum");
    QTest::addColumn<double>("difference");
    QTest::newRow("0.1 and 0.2") << 0.1 << 0.2 << 0.3 << -0.1;
    QTest::newRow("half fen") << 1.0 << 0.005 << 1.01 << 1.0;
    QTest::newRow("to zero") << 0.3 << -0.3 << 0.0 << 0.6;
    QTest::newRow("negative") << -2.5 << -0.175 << -2.68 << -2.33;
    QTest::newRow("large, half a fen") << 1e9 << 0.005 << 1000000000.01 << 1000000000.0;
    QTest::newRow("large") << 1e9 << 0.006 << 1000000000.01 << 999999999.99;
}

void MoneyTest::sums() {
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, sum);
    QFETCH(double, difference);
    QCOMPARE(money::add(a, b), sum);
    QCOMPARE(money::subtract(a, b), difference);
    QVERIFY(!std::signbit(money::add(0.1, -0.1)));
}

void MoneyTest::beyondFen() {
    // Where a double holds no fen any more, amounts are taken as they are.
    QCOMPARE(money::round(1e16), 1e16);
    QCOMPARE(money::toFen(1e14), qint64(10000000000000000));
    QCOMPARE(money::toFen(1e20), std::numeric_limits<qint64>::max());
    QCOMPARE(money::toFen(-1e20), std::numeric_limits<qint64>::min());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QCOMPARE(money::toFen(nan), qint64(0));
    QVERIFY(std::isnan(money::round(nan)));
}

QTEST_GUILESS_MAIN(MoneyTest)
#include "tst_money.moc"
