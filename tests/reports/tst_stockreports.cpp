// The stock report, the stock alarm and the purchase-sale-transfer-stock table without their
// windows: what each lists for a small account set, the totals of the footer, and the columns
// hidden until shown.

#include "frame/core/reportchart.h"
#include "frame/core/reportmodel.h"
#include "reports/conditionbuilder.h"
#include "reports/stockreports.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "tests/reports/listfixture.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QtTest>

using frame::ReportDescriptor;
using frame::ReportModel;
using reports::PeriodRange;

namespace {

// Every row of `model`, each as its cells' display texts joined by "|".
QStringList rowsOf(const ReportModel& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.data(model.index(row, c)).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The cells of the named columns of every row, joined by "|".
QStringList rowsOf(const ReportModel& model, const QStringList& fields) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (const QString& field : fields)
            cells << model.data(model.index(row, model.descriptor().columnOf(field))).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

void addLedger(const QSqlDatabase& db, int period, const QString& ckid, const QString& spid,
               const QVector<double>& figures) {
    // qcsl, qcje, rksl, rkje, xssl, xsje, qtrksl, qtrkje, qtcksl, qtckje
    QVariantList values{period, ckid, spid};
    for (int i = 0; i < 10; ++i)
        values << figures.value(i, 0.0);
    store::exec(db,
                QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl, qcje, rksl, rkje, xssl, "
                               "xsje, qtrksl, qtrkje, qtcksl, qtckje) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
}

void setLimits(const QSqlDatabase& db, const QString& spid, double lowest, double highest) {
    store::exec(db, QStringLiteral("UPDATE ShangPin SET DKC=?, GKC=? WHERE SpID=?"),
                {lowest, highest, spid});
}

} // namespace

class StockReportsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void descriptors_data();
    void descriptors();
    void stockReport_data();
    void stockReport();
    void stockAlarm_data();
    void stockAlarm();
    void stockFlowTable_data();
    void stockFlowTable();
    void stockFlowFooter();
    void stockFlowRoundsAsSummaries();
    void charts_data();
    void charts();
    void stockFlowCondition_data();
    void stockFlowCondition();

private:
    std::unique_ptr<testsupport::TempAccountSet> m_set;
};

void StockReportsTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void StockReportsTest::init() {
    m_set = std::make_unique<testsupport::TempAccountSet>(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(*m_set);
    const QSqlDatabase db = m_set->db();
    testsupport::Builder b(db);
    b.category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("文具"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("02"), QStringLiteral("纸品"), 1)
        .warehouse(QStringLiteral("W1"), QStringLiteral("一号库"))
        .warehouse(QStringLiteral("W2"), QStringLiteral("二号库"))
        .warehouse(QStringLiteral("W%"), QStringLiteral("百分库"));
    // Stock: P1 5 and -5 (total 0), P2 10 at its lowest stock 10, P3 -3, P4 limit -1 and
    // far below anything, P5 never stocked, P6 at its highest stock 50 (20 + 30), P7 whose
    // category is missing, P8 with no limits.
    const struct {
        const char* code;
        const char* category;
        double lowest;
        double highest;
    } products[] = {{"P1", "01", 0, -1},   {"P2", "01", 10, -1}, {"P3", "02", -1, -1},
                    {"P4", "02", -1, -1},  {"P5", "01", 5, 1},   {"P6", "02", -1, 50},
                    {"P7", "09", 100, -1}, {"P8", "01", -1, -1}};
    for (const auto& p : products) {
        const QString code = QString::fromLatin1(p.code);
        b.product(code, QStringLiteral("商品") + code, QString::fromLatin1(p.category));
        setLimits(db, code, p.lowest, p.highest);
    }
    b.stock(QStringLiteral("W1"), QStringLiteral("P1"), 5)
        .stock(QStringLiteral("W2"), QStringLiteral("P1"), -5)
        .stock(QStringLiteral("W1"), QStringLiteral("P2"), 10)
        .stock(QStringLiteral("W2"), QStringLiteral("P3"), -3)
        .stock(QStringLiteral("W1"), QStringLiteral("P4"), -1000)
        .stock(QStringLiteral("W1"), QStringLiteral("P6"), 20)
        .stock(QStringLiteral("W2"), QStringLiteral("P6"), 30)
        .stock(QStringLiteral("W1"), QStringLiteral("P7"), 1)
        .stock(QStringLiteral("W%"), QStringLiteral("P8"), 2.5);
}

void StockReportsTest::descriptors_data() {
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("printTitle");
    QTest::addColumn<QString>("exportTitle");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QStringList>("footer");

    QTest::newRow("stock report") << reports::kStockReport << "商品库存表"
                                  << "商品库存分析表"
                                  << "商品库存表"
                                  << "210"
                                  << QStringList{"商品编号", "商品名称", "商品分类", "库存", "单位"}
                                  << QStringList() << QStringList{"合计:", "", "", "0", ""};
    QTest::newRow("stock alarm") << reports::kStockAlarm << "商品库存报警"
                                 << "商品库存报警"
                                 << "商品库存报警"
                                 << "211" << QStringList{"商品编号", "商品名称", "商品分类",
                                                         "单位",     "当前库存", "报警库存"}
                                 << QStringList() << QStringList();
    QTest::newRow("stock flow table")
        << reports::kStockFlowTable << "商品购销调存表"
        << "商品购销调存表"
        << "商品购销调存表"
        << "213" << QStringList{"商品编号",     "商品名称",     "期初数量",     "期初单价",
                                "期初金额",     "采购数量",     "采购单价",     "采购金额",
                                "销售数量",     "销售单价",     "销售金额",     "其它入库数量",
                                "其它入库单价", "其它入库金额", "其它出库数量", "其它出库单价",
                                "其它出库金额", "本期成本",     "结存数量",     "结存金额",
                                "毛利"}
        << QStringList{"期初单价",     "采购单价",     "销售单价",    "其它入库单价",
                       "其它入库金额", "其它出库单价", "其它出库金额"}
        << QStringList{"",     "合计:", "0.00", "",     "0.00", "0.00", "",
                       "0.00", "0.00",  "",     "0.00", "0.00", "",     "0.00",
                       "0.00", "",      "0.00", "",     "0.00", "0.00", "0.00"};
}

void StockReportsTest::descriptors() {
    QFETCH(QString, windowClass);
    QFETCH(QString, caption);
    QFETCH(QString, printTitle);
    QFETCH(QString, exportTitle);
    QFETCH(QString, code);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, hidden);
    QFETCH(QStringList, footer);
    const ReportDescriptor& d = windowClass == reports::kStockReport  ? reports::stockReport()
                                : windowClass == reports::kStockAlarm ? reports::stockAlarm()
                                                                      : reports::stockFlowTable();
    QCOMPARE(d.windowClass, windowClass);
    QCOMPARE(d.windowCaption(), caption);
    QCOMPARE(d.printTitle, printTitle);
    QCOMPARE(d.exportTitle, exportTitle);
    QCOMPARE(d.functionCode, code);
    QVERIFY(!d.opensDocuments());
    QStringList shownTitles, hiddenTitles;
    for (const frame::GridColumn& c : d.columns) {
        shownTitles << c.title;
        if (c.hidden)
            hiddenTitles << c.title;
    }
    QCOMPARE(shownTitles, titles);
    QCOMPARE(hiddenTitles, hidden);
    QCOMPARE(d.footer, !footer.isEmpty());
    // The footer of an empty report: its captions, and sums of 0.
    if (d.footer) {
        ReportModel model(d);
        QCOMPARE(model.footerTexts(), footer);
    }
}

void StockReportsTest::stockReport_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("total");

    // P1 (5 and -5) is absent, P3's negative total listed, P7 without its category absent.
    QTest::newRow("no condition") << QString() << QString()
                                  << QStringList{"P2|商品P2|文具|10|个", "P3|商品P3|纸品|-3|个",
                                                 "P4|商品P4|纸品|-1000|个", "P6|商品P6|纸品|50|个",
                                                 "P8|商品P8|文具|2.5|个"}
                                  << "-940.5";
    // One warehouse: its stock rows only, before the totals.
    QTest::newRow("warehouse W1") << "仓库"
                                  << "W1"
                                  << QStringList{"P1|商品P1|文具|5|个", "P2|商品P2|文具|10|个",
                                                 "P4|商品P4|纸品|-1000|个", "P6|商品P6|纸品|20|个"}
                                  << "-965";
    QTest::newRow("warehouse W2") << "仓库"
                                  << "W2"
                                  << QStringList{"P1|商品P1|文具|-5|个", "P3|商品P3|纸品|-3|个",
                                                 "P6|商品P6|纸品|30|个"}
                                  << "22";
    // The per-warehouse quantity filters stock rows before they are totalled.
    QTest::newRow("stock rows of at least 10")
        << "库存数量"
        << "10" << QStringList{"P2|商品P2|文具|10|个", "P6|商品P6|纸品|50|个"} << "60";
    QTest::newRow("nothing") << "商品编码"
                             << "NOPE" << QStringList() << "0";
}

void StockReportsTest::stockReport() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, rows);
    QFETCH(QString, total);
    const ReportDescriptor& d = reports::stockReport();
    reports::ConditionModel conditions;
    conditions.load(m_set->db(), d.family);
    if (!field.isEmpty()) {
        const QString comparison = field == QStringLiteral("库存数量") ? QStringLiteral("大于等于")
                                                                       : QStringLiteral("等于");
        conditions.setData(conditions.index(0, reports::ConditionModel::Field), field);
        conditions.setData(conditions.index(0, reports::ConditionModel::Comparison), comparison);
        conditions.setData(conditions.index(0, reports::ConditionModel::Value), value);
    }
    const frame::ReportStatement statement = liststest::statementOf(d, &conditions, m_set->db());
    ReportModel model(d);
    model.setConnectionName(m_set->ctx().connectionName());
    QVERIFY(liststest::runAndWait(model, statement));
    QCOMPARE(rowsOf(model).join(QLatin1Char(';')), rows.join(QLatin1Char(';')));
    QCOMPARE(model.footerTexts(), (QStringList{"合计:", "", "", total, ""}));
}

void StockReportsTest::stockAlarm_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("rows");

    // Lower: P1 totals 0 against its lowest stock 0, P2 stands exactly at 10. P3 and P4 are
    // far below but not watched (-1); P5, never stocked, is not listed whatever its limits;
    // P7's category is missing.
    QTest::newRow("lower") << int(reports::AlarmKind::Lower)
                           << QStringList{"P1|商品P1|文具|个|0|0", "P2|商品P2|文具|个|10|10"};
    // Upper: P6 totals exactly 50 over two warehouses.
    QTest::newRow("upper") << int(reports::AlarmKind::Upper)
                           << QStringList{"P6|商品P6|纸品|个|50|50"};
}

void StockReportsTest::stockAlarm() {
    QFETCH(int, kind);
    QFETCH(QStringList, rows);
    ReportModel model(reports::stockAlarm());
    model.setConnectionName(m_set->ctx().connectionName());
    QVERIFY(liststest::runAndWait(
        model, reports::stockAlarmStatement(static_cast<reports::AlarmKind>(kind))));
    QCOMPARE(rowsOf(model), rows);
}

void StockReportsTest::stockFlowTable_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("warehouse");
    QTest::addColumn<QStringList>("rows");

    // Columns compared: SPID, QCSL, QCJE, RKSL, RKJE, XSSL, XSJE, QTRKSL, QTRKJE, QTCKSL,
    // QTCKJE, xscb, qmsl, qmje, xsml.
    //
    // Ledger: Q1 in W1, period 1: opening 10 at 2.00 (20), purchases 10 for 40, sales 15 for
    // 90; period 2: the carried opening 5 at 15 and purchases 5 for 20.
    // Q2 in W2, period 1: opening 100 for 1234.56, other outbound 1 for 20.
    // Q3 in W1, period 2: no opening, no incoming, sales 5 for 50, other outbound 1 for 7.
    // Q4 in W% (a code holding a wildcard), period 1: other inbound 4 for 10.
    // Q9 has ledger rows but no product: never listed.
    QTest::newRow("the example, period 1, W1")
        << 1 << 1 << "W1"
        << QStringList{"Q1|10.00|20.00|10.00|40.00|15.00|90.00|0.00|0.00|0.00|0.00|3.0000|5.00|"
                       "15.00|45.00"};
    QTest::newRow("opening with decimals, W2")
        << 1 << 1 << "W2"
        << QStringList{"Q2|100.00|1234.56|0.00|0.00|0.00|0.00|0.00|0.00|1.00|20.00|12.3456|99.00|"
                       "1222.21|7.65"};
    QTest::newRow("every warehouse, period 1")
        << 1 << 1 << QString()
        << QStringList{"Q1|10.00|20.00|10.00|40.00|15.00|90.00|0.00|0.00|0.00|0.00|3.0000|5.00|"
                       "15.00|45.00",
                       "Q2|100.00|1234.56|0.00|0.00|0.00|0.00|0.00|0.00|1.00|20.00|12.3456|99.00|"
                       "1222.21|7.65",
                       "Q4|0.00|0.00|0.00|0.00|0.00|0.00|4.00|10.00|0.00|0.00|2.5000|4.00|10.00|"
                       "0.00"};
    // The opening is the first period's only; the movements are summed over the range.
    QTest::newRow("periods 1 to 2, W1")
        << 1 << 2 << "W1"
        << QStringList{"Q1|10.00|20.00|15.00|60.00|15.00|90.00|0.00|0.00|0.00|0.00|3.2000|10.00|"
                       "32.00|42.00",
                       "Q3|0.00|0.00|0.00|0.00|5.00|50.00|0.00|0.00|1.00|7.00|0.0000|-6.00|0.00|"
                       "57.00"};
    // Nothing came in: cost 0, closing amount 0, margin = sales + other outbound amounts.
    QTest::newRow("period 2 alone")
        << 2 << 2 << QString()
        << QStringList{"Q1|5.00|15.00|5.00|20.00|0.00|0.00|0.00|0.00|0.00|0.00|3.5000|10.00|"
                       "35.00|0.00",
                       "Q3|0.00|0.00|0.00|0.00|5.00|50.00|0.00|0.00|1.00|7.00|0.0000|-6.00|0.00|"
                       "57.00"};
    QTest::newRow("reversed range") << 3 << 1 << QString() << QStringList();
    // A warehouse code is compared as it is: W% is the warehouse of that code, not a pattern
    // over W1 and W2; W_ matches nothing.
    QTest::newRow("code holding %")
        << 1 << 2 << "W%"
        << QStringList{
               "Q4|0.00|0.00|0.00|0.00|0.00|0.00|4.00|10.00|0.00|0.00|2.5000|4.00|10.00|0.00"};
    QTest::newRow("code holding _") << 1 << 2 << "W_" << QStringList();
    QTest::newRow("unknown warehouse") << 1 << 12 << "W9" << QStringList();
}

void StockReportsTest::stockFlowTable() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, warehouse);
    QFETCH(QStringList, rows);
    const QSqlDatabase db = m_set->db();
    testsupport::Builder(db)
        .product(QStringLiteral("Q1"), QStringLiteral("甲"))
        .product(QStringLiteral("Q2"), QStringLiteral("乙"))
        .product(QStringLiteral("Q3"), QStringLiteral("丙"))
        .product(QStringLiteral("Q4"), QStringLiteral("丁"));
    addLedger(db, 1, QStringLiteral("W1"), QStringLiteral("Q1"), {10, 20, 10, 40, 15, 90});
    addLedger(db, 2, QStringLiteral("W1"), QStringLiteral("Q1"), {5, 15, 5, 20});
    addLedger(db, 1, QStringLiteral("W2"), QStringLiteral("Q2"),
              {100, 1234.56, 0, 0, 0, 0, 0, 0, 1, 20});
    addLedger(db, 2, QStringLiteral("W1"), QStringLiteral("Q3"), {0, 0, 0, 0, 5, 50, 0, 0, 1, 7});
    addLedger(db, 1, QStringLiteral("W%"), QStringLiteral("Q4"), {0, 0, 0, 0, 0, 0, 4, 10});
    addLedger(db, 1, QStringLiteral("W1"), QStringLiteral("Q9"), {1, 1, 1, 1});

    ReportModel model(reports::stockFlowTable());
    model.setConnectionName(m_set->ctx().connectionName());
    QVERIFY(liststest::runAndWait(
        model, reports::stockFlowStatement(PeriodRange{first, last, warehouse})));
    QCOMPARE(rowsOf(model, {"SPID", "QCSL", "QCJE", "RKSL", "RKJE", "XSSL", "XSJE", "QTRKSL",
                            "QTRKJE", "QTCKSL", "QTCKJE", "xscb", "qmsl", "qmje", "xsml"}),
             rows);
}

void StockReportsTest::stockFlowFooter() {
    // Two products: the footer sums the figures and averages the prices and the cost over
    // the rows, hidden columns included; the unit prices come out of their own row.
    const QSqlDatabase db = m_set->db();
    testsupport::Builder(db)
        .product(QStringLiteral("Q1"), QStringLiteral("甲"))
        .product(QStringLiteral("Q2"), QStringLiteral("乙"));
    addLedger(db, 1, QStringLiteral("W1"), QStringLiteral("Q1"),
              {10, 20, 10, 40, 15, 90, 2, 6, 1, 5});
    addLedger(db, 1, QStringLiteral("W1"), QStringLiteral("Q2"), {4, 10, 0, 0, 2, 9});
    ReportModel model(reports::stockFlowTable());
    model.setConnectionName(m_set->ctx().connectionName());
    QVERIFY(liststest::runAndWait(model, reports::stockFlowStatement(PeriodRange{1, 1, {}})));
    // Q1: cost (20+40+6)/(10+10+2) = 3, closing 10+10+2-1-15 = 6 → 18, margin 95-16×3 = 47.
    // Q2: cost 2.5, closing 2 → 5, margin 9-2×2.5 = 4.
    QCOMPARE(rowsOf(model).first(),
             QStringLiteral("Q1|甲|10.00|2.0000|20.00|10.00|4.0000|40.00|15.00|6.0000|90.00|2.00|"
                            "3.0000|6.00|1.00|5.0000|5.00|3.0000|6.00|18.00|47.00"));
    QCOMPARE(model.footerTexts(),
             (QStringList{"",      "合计:",  "14.00",  "2.2500", "30.00", "10.00",  "2.0000",
                          "40.00", "17.00",  "5.2500", "99.00",  "2.00",  "1.5000", "6.00",
                          "1.00",  "2.5000", "5.00",   "2.7500", "8.00",  "23.00",  "51.00"}));
}

void StockReportsTest::stockFlowRoundsAsSummaries() {
    // A purchase of 1 x 2.675 and a quantity of 1.005: stored as the doubles just below the
    // half, shown as written - 2.68 and 1.01, as the summaries show them - in the rows and
    // in the footer alike.
    const QSqlDatabase db = m_set->db();
    testsupport::Builder(db).product(QStringLiteral("Q1"), QStringLiteral("甲"));
    addLedger(db, 1, QStringLiteral("W1"), QStringLiteral("Q1"),
              {0, 0, 1, 2.675, 0, 0, 1.005, 1.005});
    ReportModel model(reports::stockFlowTable());
    model.setConnectionName(m_set->ctx().connectionName());
    QVERIFY(liststest::runAndWait(model, reports::stockFlowStatement(PeriodRange{1, 1, {}})));
    const QStringList fields{"RKSL", "RKJE", "QTRKSL", "QTRKJE"};
    QCOMPARE(rowsOf(model, fields), QStringList{"1.00|2.68|1.01|1.01"});
    QStringList footer;
    for (const QString& field : fields)
        footer << model.footerTexts().value(model.descriptor().columnOf(field));
    QCOMPARE(footer, (QStringList{"1.00", "2.68", "1.01", "1.01"}));
    QCOMPARE(model.descriptor().columns.at(model.descriptor().columnOf("RKJE")).kind,
             frame::CellKind::Money);
}

void StockReportsTest::charts_data() {
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("warehouse");
    QTest::addColumn<QStringList>("figures");

    // Stock value per category at cost, the weighted average of the current period's (1)
    // ledger over every warehouse, whatever the list purchase prices (JG) say: P2 at 3.00
    // (10 at 2 in W1 and 10 for 40 in W2), P6 at 5.00 (other inbound), P3 at 4.00; period 2's
    // figures do not count. P1's 5 and -5 cancel; P4 and P8 have no ledger row and count 0.
    QTest::newRow("stock value at cost")
        << reports::kStockReport << QString() << QStringList{"文具=30", "纸品=238"};
    // A condition on the warehouse selects the stock rows; the cost stays that of every
    // warehouse.
    QTest::newRow("stock value of W2 at cost")
        << reports::kStockReport << "W2" << QStringList{"文具=0", "纸品=138"};
    // Margin per period, each at the cost over the whole range (Q1: 3.2), adding up to the
    // table's margin of 42 + 57.
    QTest::newRow("margin by period")
        << reports::kStockFlowTable << "W1" << QStringList{"1=42", "2=57"};
}

void StockReportsTest::charts() {
    QFETCH(QString, windowClass);
    QFETCH(QString, warehouse);
    QFETCH(QStringList, figures);
    const QSqlDatabase db = m_set->db();
    store::exec(db, QStringLiteral("UPDATE ShangPin SET JG=1.5 WHERE SpID='P2'"));
    store::exec(db, QStringLiteral("UPDATE ShangPin SET JG=2 WHERE SpID='P6'"));
    store::exec(db, QStringLiteral("UPDATE ShangPin SET JG=4 WHERE SpID='P3'"));
    testsupport::Builder(db)
        .product(QStringLiteral("Q1"), QStringLiteral("甲"))
        .product(QStringLiteral("Q3"), QStringLiteral("丙"));
    addLedger(db, 1, QStringLiteral("W1"), QStringLiteral("Q1"), {10, 20, 10, 40, 15, 90});
    addLedger(db, 2, QStringLiteral("W1"), QStringLiteral("Q1"), {5, 15, 5, 20});
    addLedger(db, 2, QStringLiteral("W1"), QStringLiteral("Q3"), {0, 0, 0, 0, 5, 50, 0, 0, 1, 7});
    addLedger(db, 1, QStringLiteral("W1"), QStringLiteral("P2"), {10, 20});
    addLedger(db, 1, QStringLiteral("W2"), QStringLiteral("P2"), {0, 0, 10, 40});
    addLedger(db, 2, QStringLiteral("W1"), QStringLiteral("P2"), {10, 100});
    addLedger(db, 1, QStringLiteral("W1"), QStringLiteral("P6"), {0, 0, 0, 0, 0, 0, 5, 25});
    addLedger(db, 1, QStringLiteral("W2"), QStringLiteral("P3"), {1, 4});
    QCOMPARE(store::scalar(db, QStringLiteral("SELECT min(QJ) FROM KJQJ WHERE JZ<>1")).toInt(), 1);

    const bool stock = windowClass == reports::kStockReport;
    const ReportDescriptor& d = stock ? reports::stockReport() : reports::stockFlowTable();
    frame::ReportStatement statement;
    if (stock) {
        reports::ConditionModel conditions;
        conditions.load(db, d.family);
        if (!warehouse.isEmpty()) {
            conditions.setData(conditions.index(0, reports::ConditionModel::Field),
                               QStringLiteral("仓库"));
            conditions.setData(conditions.index(0, reports::ConditionModel::Comparison),
                               QStringLiteral("等于"));
            conditions.setData(conditions.index(0, reports::ConditionModel::Value), warehouse);
        }
        statement = liststest::statementOf(d, &conditions, db);
    } else {
        statement = reports::stockFlowStatement(PeriodRange{1, 2, warehouse});
    }
    const frame::BoundStatement chart = frame::chartStatement(d, statement, store::Dialect::of(db));
    QSqlQuery q = store::exec(db, chart.sql, chart.values);
    QStringList read;
    while (q.next())
        read << q.value(0).toString() + QLatin1Char('=') + QString::number(q.value(1).toDouble());
    QCOMPARE(read, figures);
    // What the figures are is said where they are shown: the title names the valuation and
    // the value axis the unit.
    if (stock)
        QVERIFY(d.chart.title.contains(QStringLiteral("成本")));
    QCOMPARE(d.chart.valueAxisTitle(),
             stock ? QStringLiteral("库存金额（元）") : QStringLiteral("毛利（元）"));
}

void StockReportsTest::stockFlowCondition_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("warehouse");
    QTest::addColumn<QString>("text");
    QTest::newRow("every warehouse") << 1 << 3 << QString() << "营业期: 1 至 3";
    QTest::newRow("one warehouse") << 2 << 2 << "W1"
                                   << "营业期: 2 至 2 仓库:W1";
}

void StockReportsTest::stockFlowCondition() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, warehouse);
    QFETCH(QString, text);
    QCOMPARE(reports::stockFlowCondition(PeriodRange{first, last, warehouse}), text);
}

QTEST_GUILESS_MAIN(StockReportsTest)
#include "tst_stockreports.moc"
