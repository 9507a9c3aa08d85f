// The summary and reconciliation reports without windows: every report's rows through the
// report model as the window runs them (the amount-weighted average price to four decimals,
// void documents and documents whose salesman is missing left out, the footer's sums), a
// group whose quantities add up to zero, the sales summary's login-date row, a supplier's
// reconciliation over a month, and conditions bound in both halves of the UNION.

#include "frame/core/reportmodel.h"
#include "reports/conditionbuilder.h"
#include "reports/summaries.h"
#include "store/sql.h"
#include "tests/reports/listfixture.h"
#include "tests/reports/summaryfixture.h"
#include "tests/support/engines.h"

#include <QtTest>

using reports::ConditionModel;

namespace {

struct Condition {
    QString field; // caption of the column (选项)
    QString comparison;
    QString value;
};

// The statement of `d` with `conditions` filled into its rows from the first, as the user
// fills them in the builder.
frame::ReportStatement statementWith(const frame::ReportDescriptor& d, const QSqlDatabase& db,
                                     const QVector<Condition>& conditions,
                                     ConditionModel* rows = nullptr) {
    ConditionModel own;
    ConditionModel& model = rows ? *rows : own;
    if (!rows)
        model.load(db, d.family);
    for (int i = 0; i < conditions.size(); ++i) {
        model.setData(model.index(i, ConditionModel::Field), conditions[i].field);
        model.setData(model.index(i, ConditionModel::Comparison), conditions[i].comparison);
        model.setData(model.index(i, ConditionModel::Value), conditions[i].value);
    }
    return liststest::statementOf(d, &model);
}

// Every row of the model as "field|field|..." over `fields`.
QStringList rowsOf(const frame::ReportModel& model, const QStringList& fields) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList texts;
        for (const QString& f : fields)
            texts << model.index(row, model.descriptor().columnOf(f)).data().toString();
        rows << texts.join(QLatin1Char('|'));
    }
    return rows;
}

QString money(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

Q_DECLARE_METATYPE(Condition)

class SummariesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void summaryRows_data();
    void summaryRows();
    void zeroQuantityGroup_data();
    void zeroQuantityGroup();
    void loginDateRow();
    void reconciliation_data();
    void reconciliation();

private:
    // Runs `statement` in `model` on the fixture's account set, as the window runs it.
    bool run(frame::ReportModel& model, const frame::ReportStatement& statement) {
        model.setConnectionName(m_fixture->ctx().connectionName());
        return liststest::runAndWait(model, statement);
    }

    std::unique_ptr<summarytest::SummaryFixture> m_fixture;
};

void SummariesTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void SummariesTest::init() {
    m_fixture = std::make_unique<summarytest::SummaryFixture>(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(*m_fixture);
}

void SummariesTest::summaryRows_data() {
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QVector<Condition>>("conditions");
    QTest::addColumn<QStringList>("rows");   // spid|mysl|dj|myje
    QTest::addColumn<QStringList>("footer"); // by descriptor column
    for (const summarytest::Kind& kind : summarytest::kinds()) {
        const double f = kind.factor;
        const QString name = kind.windowClass;
        if (name == reports::kSalesSummaryBySalesman) {
            // Y1: 3 at f; Y2: 4 at 2f and 5 at 3f, quantities of both products added.
            QTest::newRow(qPrintable(name + QStringLiteral(" per salesman")))
                << name << QVector<Condition>()
                << QStringList{QStringLiteral("Y1|3.00|%1|%2").arg(f, 0, 'f', 4).arg(money(3 * f)),
                               QStringLiteral("Y2|9.00|%1|%2")
                                   .arg(23 * f / 9, 0, 'f', 4)
                                   .arg(money(23 * f))}
                << QStringList{"合计:", "", "12.00", "", money(26 * f)};
            continue;
        }
        const bool order =
            name == reports::kPurchaseOrderSummary || name == reports::kSalesOrderSummary;
        const QString p01 =
            QStringLiteral("P01|7.00|%1|%2").arg(11 * f / 7, 0, 'f', 4).arg(money(11 * f));
        const QString p02 =
            QStringLiteral("P02|5.00|%1|%2").arg(3 * f, 0, 'f', 4).arg(money(15 * f));
        const QStringList footer = order ? QStringList{"合计:", "", "", "12.00", "", money(26 * f)}
                                         : QStringList{"合计:", "", "12.00", "", "", money(26 * f)};
        QTest::newRow(qPrintable(name + QStringLiteral(" no condition")))
            << name << QVector<Condition>() << QStringList{p01, p02} << footer;
        // One line selected: the average is that line's price.
        QTest::newRow(qPrintable(name + QStringLiteral(" one product, one day")))
            << name
            << QVector<Condition>{{"商品编码", "等于", "P01"}, {"日期", "等于", "2026-01-20"}}
            << QStringList{QStringLiteral("P01|4.00|%1|%2").arg(2 * f, 0, 'f', 4).arg(money(8 * f))}
            << (order ? QStringList{"合计:", "", "", "4.00", "", money(8 * f)}
                      : QStringList{"合计:", "", "4.00", "", "", money(8 * f)});
    }
}

void SummariesTest::summaryRows() {
    QFETCH(QString, windowClass);
    QFETCH(QVector<Condition>, conditions);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, footer);
    const frame::ReportDescriptor* d = reports::findReport(windowClass);
    QVERIFY(d);
    frame::ReportModel model(*d);
    QVERIFY(run(model, statementWith(*d, m_fixture->db(), conditions)));
    QCOMPARE(rowsOf(model, {"spid", "mysl", "dj", "myje"}), rows);
    QCOMPARE(model.footerTexts(), footer);
}

void SummariesTest::zeroQuantityGroup_data() {
    QTest::addColumn<QVector<double>>("quantities");
    QTest::newRow("lines of quantity 0") << QVector<double>{0, 0};
    QTest::newRow("lines that cancel") << QVector<double>{2, -2};
    QTest::newRow("lines that cancel up to the float error") << QVector<double>{0.1, 0.2, -0.3};
}

void SummariesTest::zeroQuantityGroup() {
    QFETCH(QVector<double>, quantities);
    testsupport::Builder b(m_fixture->db());
    b.product(QStringLiteral("P03"), QStringLiteral("纸"), {}, QStringLiteral("张"), 1, 2);
    testsupport::DocumentSpec doc;
    doc.number = QStringLiteral("cgrk100020");
    doc.ckid = QStringLiteral("W1");
    doc.gysid = QStringLiteral("S1");
    doc.ywyid = QStringLiteral("Y1");
    for (double sl : quantities)
        doc.lines << testsupport::LineSpec{QStringLiteral("P03"), sl, 10};
    b.document(doc);
    const frame::ReportDescriptor* d = reports::findReport(reports::kPurchaseInboundSummary);
    frame::ReportModel model(*d);
    QVERIFY(run(model, statementWith(*d, m_fixture->db(), {})));
    // P03 has no price; the other rows and the footer are as they were.
    QCOMPARE(rowsOf(model, {"spid", "mysl", "dj", "myje"}),
             (QStringList{"P01|7.00|1.5714|11.00", "P02|5.00|3.0000|15.00", "P03|0.00||0.00"}));
    QCOMPARE(model.footerTexts(), (QStringList{"合计:", "", "12.00", "", "", "26.00"}));
}

void SummariesTest::loginDateRow() {
    // The builder writes the login date (2026-01-15) into the second row, compared with =:
    // the sales summary by product totals that day's sales unless the user changes the row.
    const frame::ReportDescriptor* d = reports::findReport(reports::kSalesSummaryByProduct);
    QCOMPARE(d->loginDateRow, 2);
    ConditionModel rows;
    rows.load(m_fixture->db(), d->family);
    rows.prefillDate(d->loginDateRow - 1, m_fixture->ctx().state.loginDate);
    QCOMPARE(rows.index(1, ConditionModel::Field).data().toString(), QStringLiteral("日期"));
    QCOMPARE(rows.index(1, ConditionModel::Comparison).data().toString(), QStringLiteral("等于"));
    QCOMPARE(rows.index(1, ConditionModel::Value).data().toString(), QStringLiteral("2026-01-15"));
    frame::ReportModel model(*d);
    QVERIFY(run(model, liststest::statementOf(*d, &rows)));
    QCOMPARE(rowsOf(model, {"spid", "mysl", "dj", "myje"}),
             QStringList{QStringLiteral("P01|3.00|3.0000|9.00")});
    // The other summaries of the family leave the row as stored.
    QCOMPARE(reports::findReport(reports::kSalesSummaryBySalesman)->loginDateRow, 0);
    QCOMPARE(reports::findReport(reports::kSalesOrderSummary)->loginDateRow, 0);
}

void SummariesTest::reconciliation_data() {
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QVector<Condition>>("conditions");
    QTest::addColumn<QStringList>("rows"); // rq|id|dtype|cgje|yfje in date order
    QTest::addColumn<QStringList>("footer");
    const QVector<Condition> january{{"日期", "大于等于", "2026-01-01"},
                                     {"日期", "小于等于", "2026-01-31"}};
    // Purchase returns are rows that reduce what is owed, in date order with the purchases.
    QTest::newRow("supplier S1 over January")
        << reports::kPurchaseReconciliation
        << (QVector<Condition>{{"供应商", "等于", "S1"}} + january)
        << QStringList{"2026-01-12|cgrk100004|采购单|900.00|0.00",
                       "2026-01-12|cgth100004|采购退货|-900.00|0.00",
                       "2026-01-15|cgrk100001|采购单|3.00|0.00",
                       "2026-01-15|cgth100001|采购退货|-27.00|0.00",
                       "2026-01-20|cgrk100002|采购单|23.00|0.00",
                       "2026-01-20|cgth100002|采购退货|-207.00|0.00",
                       "2026-01-20|fkd100001|付款单|0.00|5.00"}
        << QStringList{"合计:", "", "", "-208.00", "5.00"};
    QTest::newRow("a supplier code with a quote, matched literally in both halves")
        << reports::kPurchaseReconciliation << QVector<Condition>{{"供应商", "等于", "O'2"}}
        << QStringList{"2026-01-18|cgrk100009|采购单|70.00|0.00",
                       "2026-01-25|fkd100004|付款单|0.00|40.00"}
        << QStringList{"合计:", "", "", "70.00", "40.00"};
    QTest::newRow("no condition: every purchase and payment, voids left out")
        << reports::kPurchaseReconciliation << QVector<Condition>()
        << QStringList{"2026-01-12|cgrk100004|采购单|900.00|0.00",
                       "2026-01-12|cgth100004|采购退货|-900.00|0.00",
                       "2026-01-15|cgrk100001|采购单|3.00|0.00",
                       "2026-01-15|cgth100001|采购退货|-27.00|0.00",
                       "2026-01-18|cgrk100009|采购单|70.00|0.00",
                       "2026-01-20|cgrk100002|采购单|23.00|0.00",
                       "2026-01-20|cgth100002|采购退货|-207.00|0.00",
                       "2026-01-20|fkd100001|付款单|0.00|5.00",
                       "2026-01-25|fkd100004|付款单|0.00|40.00",
                       "2026-02-03|fkd100003|付款单|0.00|6.00"}
        << QStringList{"合计:", "", "", "-138.00", "51.00"};
    // Sales outbound and, reducing what is owed, sales returns (other outbound and orders
    // never); no receipts in the fixture.
    QTest::newRow("customer K1, sales and returns")
        << reports::kSalesReconciliation << QVector<Condition>{{"客户", "等于", "K1"}}
        << QStringList{"2026-01-12|xsck100004|销售单|900.00|0.00",
                       "2026-01-12|xsth100004|销售退货|-900.00|0.00",
                       "2026-01-15|xsck100001|销售单|9.00|0.00",
                       "2026-01-15|xsth100001|销售退货|-30.00|0.00",
                       "2026-01-20|xsck100002|销售单|69.00|0.00",
                       "2026-01-20|xsth100002|销售退货|-230.00|0.00"}
        << QStringList{"合计:", "", "", "-182.00", "0.00"};
}

void SummariesTest::reconciliation() {
    QFETCH(QString, windowClass);
    QFETCH(QVector<Condition>, conditions);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, footer);
    const frame::ReportDescriptor* d = reports::findReport(windowClass);
    QVERIFY(d);
    const frame::ReportStatement statement = statementWith(*d, m_fixture->db(), conditions);
    // Each condition is a placeholder in both halves, its value bound twice.
    QCOMPARE(statement.values.size(), 2 * conditions.size());
    int whereLines = 0;
    for (const QString& line : statement.body.split(QLatin1Char('\n')))
        whereLines += line.startsWith(QStringLiteral("where  ")) ? 1 : 0;
    QCOMPARE(whereLines, conditions.isEmpty() ? 0 : 2);
    for (const Condition& c : conditions)
        QVERIFY(!statement.body.contains(c.value));
    frame::ReportModel model(*d);
    QVERIFY(run(model, statement));
    QStringList shown = rowsOf(model, {"rq", "id", "dtype", "cgje", "yfje"});
    // Rows come in date order; rows of one day in the engine's order.
    QStringList dates;
    for (const QString& row : shown)
        dates << row.left(10);
    QStringList sortedDates = dates;
    std::sort(sortedDates.begin(), sortedDates.end());
    QCOMPARE(dates, sortedDates);
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, rows);
    QCOMPARE(model.footerTexts(), footer);
}

QTEST_GUILESS_MAIN(SummariesTest)
#include "tst_summaries.moc"
