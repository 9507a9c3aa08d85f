// The amount in Chinese capitals: the worked examples, amounts that must not be spoiled by
// binary doubles, the limit on both sides, negatives and fractions of a fen.

#include "funds/capitals.h"

#include <QtTest>
#include <cmath>
#include <limits>

using funds::convertToCapitals;

class TestCapitals : public QObject {
    Q_OBJECT
private slots:
    void converts_data();
    void converts();
    void overflows_data();
    void overflows();
    void footer_data();
    void footer();
};

void TestCapitals::converts_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    const struct {
        const char* name;
        double amount;
        const char* text;
    } cases[] = {
        // The worked examples.
        {"0", 0, "零元"},
        {"0.05", 0.05, "伍分"},
        {"0.1", 0.1, "壹角整"},
        {"0.5", 0.5, "伍角整"},
        {"1", 1, "壹元整"},
        {"10", 10, "壹拾元整"},
        {"10.05", 10.05, "壹拾元零伍分"},
        {"12.34", 12.34, "壹拾贰元叁角肆分"},
        {"20.5", 20.5, "贰拾元零伍角整"},
        {"100", 100, "壹佰元整"},
        {"1001", 1001, "壹仟零壹元整"},
        {"1050.3", 1050.3, "壹仟零伍拾元零叁角整"},
        {"3000.08", 3000.08, "叁仟元零捌分"},
        {"10203.4", 10203.4, "壹万零贰佰零叁元肆角整"},
        {"100000.01", 100000.01, "壹拾万元零壹分"},
        {"1000000", 1000000, "壹佰万元整"},
        {"1234567.89", 1234567.89, "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分"},
        {"100000000", 100000000, "壹亿元整"},
        {"100010000", 100010000, "壹亿零壹万元整"},
        {"-1", -1, "负壹元整"},
        {"-123.45", -123.45, "负壹佰贰拾叁元肆角伍分"},
        {"9999999999999.98", 9999999999999.98,
         "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角捌分"},
        // Scaling by 100 must not leave 28.999... fen.
        {"0.29", 0.29, "贰角玖分"},
        {"1234.5 (a receipt from a sales outbound)", 1234.5, "壹仟贰佰叁拾肆元伍角整"},
        {"0.07", 0.07, "柒分"},
        {"1.15", 1.15, "壹元壹角伍分"},
        // Zeros around the group units.
        {"101000", 101000, "壹拾万零壹仟元整"},
        {"1000100", 1000100, "壹佰万零壹佰元整"},
        {"10000000.5", 10000000.5, "壹仟万元零伍角整"},
        {"1000000000000", 1000000000000, "壹万亿元整"},
        {"200000000.07", 200000000.07, "贰亿元零柒分"},
        // Negatives: the magnitude's text after 负.
        {"-0.05", -0.05, "负伍分"},
        {"-20.5", -20.5, "负贰拾元零伍角整"},
        {"-9999999999999.98", -9999999999999.98,
         "负玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角捌分"},
        // Fractions of a fen are rounded to whole fen, half away from zero, first.
        {"1.004", 1.004, "壹元整"},
        {"1.005", 1.005, "壹元零壹分"},
        {"2.675", 2.675, "贰元陆角捌分"},
        {"0.004", 0.004, "零元"},
        {"0.005", 0.005, "壹分"},
        {"-0.004 is no amount", -0.004, "零元"},
        {"-0.125", -0.125, "负壹角叁分"},
        {"9.999", 9.999, "壹拾元整"},
        {"a sum of doubles: 0.1 + 0.2", 0.1 + 0.2, "叁角整"},
        // Just below the limit as a double: it shows as 9999999999999.99.
        {"the double below 9999999999999.99", std::nextafter(9999999999999.99, 0.0),
         "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
    };
    for (const auto& c : cases)
        QTest::newRow(c.name) << c.amount << QString::fromUtf8(c.text);
}

void TestCapitals::converts() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    const funds::Capitals c = convertToCapitals(amount);
    QCOMPARE(c.text, text);
    QVERIFY(!c.overflow);
}

// Beyond the limit: the empty text and the flag for the window's "金额溢出。" box.
void TestCapitals::overflows_data() {
    QTest::addColumn<double>("amount");
    QTest::newRow("9999999999999.99") << 9999999999999.99;
    QTest::newRow("10000000000000") << 10000000000000.0;
    QTest::newRow("1e20") << 1e20;
    QTest::newRow("-9999999999999.99") << -9999999999999.99;
    QTest::newRow("-1e14") << -1e14;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity();
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
}

void TestCapitals::overflows() {
    QFETCH(double, amount);
    const funds::Capitals c = convertToCapitals(amount);
    QVERIFY(c.overflow);
    QVERIFY(c.text.isEmpty());
    QCOMPARE(funds::kCapitalsOverflow, QStringLiteral("金额溢出。"));
}

// The voucher's footer: "合计: " and the capitals, "合计: " alone after an overflow.
void TestCapitals::footer_data() {
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overflow");
    QTest::newRow("1234.5") << 1234.5 << QStringLiteral("合计: 壹仟贰佰叁拾肆元伍角整") << false;
    QTest::newRow("0") << 0.0 << QStringLiteral("合计: 零元") << false;
    QTest::newRow("overflow") << 1e15 << QStringLiteral("合计: ") << true;
}

void TestCapitals::footer() {
    QFETCH(double, total);
    QFETCH(QString, text);
    QFETCH(bool, overflow);
    const funds::Capitals c = funds::totalInCapitals(total);
    QCOMPARE(c.text, text);
    QCOMPARE(c.overflow, overflow);
}

QTEST_GUILESS_MAIN(TestCapitals)
#include "tst_capitals.moc"
