// The rebuild formulas: what current stock, the partners' amounts and the period ledger must
// equal given the documents, and the checks that report where the stored totals differ.

#include "period/rebuild.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QSet>
#include <QtTest>
#include <algorithm>

using store::exec;
using testsupport::Builder;
using testsupport::DocumentSpec;
using testsupport::LineSpec;

// Registers the vector with the meta-type system so QTest can use it as a data column.
Q_DECLARE_METATYPE(QVector<DocumentSpec>)

namespace {

// Document shorthands. Dates default to January 2026, period 1.
DocumentSpec doc(const QString& header, const QString& lines, const QString& number, int lx,
                 const QString& ckid, QVector<LineSpec> items, const QDate& date = {2026, 1, 15}) {
    // The period is set to the date's month, so the stored period matches the date unless a test
    // changes it. Every document gets salesman Y1, which setUp creates.
    DocumentSpec d;
    d.headerTable = header;
    d.lineTable = lines;
    d.number = number;
    d.lx = lx;
    d.ckid = ckid;
    d.ywyid = QStringLiteral("Y1");
    d.date = date;
    d.period = date.month();
    d.lines = std::move(items);
    return d;
}
// A purchase is lx 1 in the inbound tables and belongs to supplier S1.
DocumentSpec purchase(const QString& n, const QString& ckid, QVector<LineSpec> items,
                      const QDate& date = {2026, 1, 15}) {
    DocumentSpec d =
        doc(QStringLiteral("rukudH"), QStringLiteral("rukud"), n, 1, ckid, std::move(items), date);
    d.gysid = QStringLiteral("S1");
    return d;
}
// A sale is also lx 1; what sets it apart from a purchase is the outbound tables. It belongs to
// customer K1.
DocumentSpec sale(const QString& n, const QString& ckid, QVector<LineSpec> items,
                  const QDate& date = {2026, 1, 15}) {
    DocumentSpec d =
        doc(QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), n, 1, ckid, std::move(items), date);
    d.gysid = QStringLiteral("K1");
    return d;
}
// Other inbound and other outbound are lx 2 with qtrkcode 11. The transfer rows change the code to
// 12 and 14.
DocumentSpec otherIn(const QString& n, const QString& ckid, QVector<LineSpec> items,
                     const QDate& date = {2026, 1, 15}) {
    DocumentSpec d =
        doc(QStringLiteral("rukudH"), QStringLiteral("rukud"), n, 2, ckid, std::move(items), date);
    d.qtrkcode = 11;
    return d;
}
DocumentSpec otherOut(const QString& n, const QString& ckid, QVector<LineSpec> items,
                      const QDate& date = {2026, 1, 15}) {
    DocumentSpec d =
        doc(QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), n, 2, ckid, std::move(items), date);
    d.qtrkcode = 11;
    return d;
}
// An opening document is lx 3 in the inbound tables, always dated 1 January 2026, so it falls in
// period 1.
DocumentSpec opening(const QString& n, const QString& ckid, QVector<LineSpec> items) {
    return doc(QStringLiteral("rukudH"), QStringLiteral("rukud"), n, 3, ckid, std::move(items),
               {2026, 1, 1});
}
// zt 4 marks a document void, and every rebuild and expectation below ignores it.
DocumentSpec voided(DocumentSpec d) {
    d.zt = 4;
    return d;
}
// A settled document has zt 1 and sfjs 1. It still moves stock, but it counts toward prepaid, not
// unsettled.
DocumentSpec settled(DocumentSpec d) {
    d.zt = 1;
    d.sfjs = 1;
    return d;
}
DocumentSpec withGysid(DocumentSpec d, const QString& gysid) {
    d.gysid = gysid;
    return d;
}

// Masters, the year 2026 with `current` as the current period, and the documents.
void setUp(const QSqlDatabase& db, const QVector<DocumentSpec>& docs, int current = 1) {
    // Sets up the masters every document helper refers to: warehouses 01 and 02, products A and B,
    // suppliers S1 and S2, customer K1 and salesman Y1. Documents naming anything else exercise
    // the unknown-code cases.
    Builder b(db);
    b.warehouse(QStringLiteral("01"), QStringLiteral("总仓"))
        .warehouse(QStringLiteral("02"), QStringLiteral("门市"))
        .product(QStringLiteral("A"), QStringLiteral("甲"))
        .product(QStringLiteral("B"), QStringLiteral("乙"))
        .supplier(QStringLiteral("S1"), QStringLiteral("供一"))
        .supplier(QStringLiteral("S2"), QStringLiteral("供二"))
        .customer(QStringLiteral("K1"), QStringLiteral("客一"))
        .salesman(QStringLiteral("Y1"), QStringLiteral("张三"))
        .periods(2026, current)
        .enabled();
    for (const DocumentSpec& d : docs)
        b.document(d);
}

// Inserts a payment voucher into FuKuanDH or a receipt into ShouKuanDh. Both use the FKDID column
// for the number and are dated 20 January. zt 4 makes a voucher void.
void voucher(const QSqlDatabase& db, bool payment, const QString& number, const QString& party,
             double total, int zt = 0) {
    exec(db,
         QStringLiteral("INSERT INTO %1 (FKDID, GYSID, RQ, ZT, sfjs, totalJE) VALUES (?,?,?,?,0,?)")
             .arg(payment ? QStringLiteral("FuKuanDH") : QStringLiteral("ShouKuanDh")),
         {number, party, QStringLiteral("2026-01-20"), zt, total});
}

// Uses twelve significant digits so that float noise prints away. For example, 3 × 1.1 =
// 3.3000000000000003 prints as "3.3".
QString text(double v) {
    return QString::number(v, 'g', 12);
}

// Formats rows as "ckid/spid=kcs" joined by "; ". An empty vector gives the empty string that the
// no-row cases expect.
QString stockText(const QVector<period::StockRow>& rows) {
    QStringList parts;
    for (const auto& r : rows)
        parts << QStringLiteral("%1/%2=%3").arg(r.ckid, r.spid, text(r.kcs));
    return parts.join(QStringLiteral("; "));
}

// The ten values are printed in a fixed order: qcsl, qcje, rksl, rkje, xssl, xsje, qtrksl, qtrkje,
// qtcksl and qtckje.
QString ledgerText(const QVector<period::LedgerRow>& rows) {
    QStringList parts;
    for (const auto& r : rows) {
        const period::LedgerValues& v = r.v;
        parts << QStringLiteral("%1/%2=%3")
                     .arg(r.ckid, r.spid,
                          QStringList{text(v.qcsl), text(v.qcje), text(v.rksl), text(v.rkje),
                                      text(v.xssl), text(v.xsje), text(v.qtrksl), text(v.qtrkje),
                                      text(v.qtcksl), text(v.qtckje)}
                              .join(QLatin1Char(',')));
    }
    return parts.join(QStringLiteral("; "));
}

// What is stored now, in the form of the expected* texts above.
QString storedStock(const QSqlDatabase& db) {
    // Reads KuCun sorted by warehouse and product, so its text can be compared with the computed
    // stock's text.
    QVector<period::StockRow> rows;
    QSqlQuery q = exec(db, QStringLiteral("SELECT ckid, spid, kcs FROM KuCun ORDER BY ckid, spid"));
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()});
    return stockText(rows);
}

// Suppliers are listed before customers, each as "code=VJSJE/ZSKJE" joined by spaces. This is the
// format the balances rows expect.
QString storedBalances(const QSqlDatabase& db) {
    QStringList parts;
    for (const QString& table : {QStringLiteral("GonYinShang"), QStringLiteral("KeHu")}) {
        QSqlQuery q = exec(
            db, QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM %1 ORDER BY GYSID").arg(table));
        while (q.next())
            parts << QStringLiteral("%1=%2/%3")
                         .arg(q.value(0).toString(), text(q.value(1).toDouble()),
                              text(q.value(2).toDouble()));
    }
    return parts.join(QLatin1Char(' '));
}

// The account set of checksReportDrift: period 1 closed, period 2 current, stored totals
// that agree with the documents.
void consistentSet(const QSqlDatabase& db) {
    // For A, the opening is 10 at 20, the purchase 10 for 40 and the sale 15 for 75. That leaves 5
    // in stock, carried into period 2 at (20 + 40) / 20 = 3 each, so 15. B's purchase of 3 at 1.1
    // falls in February, period 2.
    const QString A = QStringLiteral("A"), B = QStringLiteral("B");
    setUp(db,
          {opening("qcjc100000", "01", {{A, 10, 2}}),
           purchase("cgrk100000", "01", {{A, 10, 4}}, {2026, 1, 10}),
           sale("xsck100000001", "01", {{A, 15, 5}}, {2026, 1, 20}),
           purchase("cgrk100001", "01", {{B, 3, 1.1}}, {2026, 2, 3})},
          2);
    // The receipt of 100 from K1 is what makes K1's ZSKJE equal 100. No settled sale is taken off
    // it.
    voucher(db, false, QStringLiteral("skd1000000"), QStringLiteral("K1"), 100);
    Builder(db).stock("01", A, 5).stock("01", B, 3);
    Builder(db).ledger(1, "01", A, {10, 20, 10, 40, 15, 75, 0, 0, 0, 0});
    Builder(db).ledger(2, "01", A, {5, 15, 0, 0, 0, 0, 0, 0, 0, 0});
    Builder(db).ledger(2, "01", B, {0, 0, 3, 3 * 1.1, 0, 0, 0, 0, 0, 0});
    // S1's unsettled amount is 40 + 3 × 1.1 = 43.3, the figure the supplier drift rows report.
    exec(db, QStringLiteral("UPDATE GonYinShang SET VJSJE=? WHERE GYSID='S1'"), {40.0 + 3 * 1.1});
    exec(db, QStringLiteral("UPDATE KeHu SET VJSJE=75, ZSKJE=100 WHERE GYSID='K1'"));
}

// Collects the differences from all three stores in one list, in the order stock, balances, then
// every month's ledger.
QVector<period::Difference> allDifferences(const QSqlDatabase& db) {
    return period::stockDifferences(db) + period::balanceDifferences(db) +
           period::allLedgerDifferences(db);
}

// The snapshot of these four tables shows whether a refused or failed rebuild wrote anything.
const QStringList kStoredTables{QStringLiteral("SELECT * FROM KuCun ORDER BY ckid, spid"),
                                QStringLiteral("SELECT * FROM GonYinShang ORDER BY GYSID"),
                                QStringLiteral("SELECT * FROM KeHu ORDER BY GYSID"),
                                QStringLiteral("SELECT * FROM jxc ORDER BY kjqj, ckid, spid")};

} // namespace

class RebuildTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void stock_data();
    void stock();
    void balances_data();
    void balances();
    void ledger_data();
    void ledger();
    void ledgerWithPostingsIntoOtherPeriods_data();
    void ledgerWithPostingsIntoOtherPeriods();
    void periodOfDate_data();
    void periodOfDate();
    void ledgerOfMissingPeriodIsEmpty();
    void checksReportDrift_data();
    void checksReportDrift();
    void rebuildOfMissingMonthRefused_data();
    void rebuildOfMissingMonthRefused();
    void rebuildOfMonthNotBegunLeavesItEmpty();
    void failedRebuildChangesNothing_data();
    void failedRebuildChangesNothing();
    void rebuildWaitsForTheWriteLock();
};

void RebuildTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void RebuildTest::stock_data() {
    QTest::addColumn<QVector<DocumentSpec>>("docs");
    QTest::addColumn<QString>("expected");
    const QString A = QStringLiteral("A"), B = QStringLiteral("B");
    // When stock nets to exactly zero, the computed stock has no row at all.
    QTest::newRow("in 10, out 10: no row")
        << QVector<DocumentSpec>{purchase("cgrk100000", "01", {{A, 10, 2}}),
                                 sale("xsck100000001", "01", {{A, 10, 3}})}
        << "";
    // Negative stock is kept and stored as it is.
    QTest::newRow("in 10, out 12: -2")
        << QVector<DocumentSpec>{purchase("cgrk100000", "01", {{A, 10, 2}}),
                                 sale("xsck100000001", "01", {{A, 12, 3}})}
        << "01/A=-2";
    QTest::newRow("void documents change nothing")
        << QVector<DocumentSpec>{purchase("cgrk100000", "01", {{A, 10, 2}}),
                                 voided(sale("xsck100000001", "01", {{A, 4, 3}})),
                                 voided(purchase("cgrk100001", "01", {{B, 7, 1}}))}
        << "01/A=10";
    // For 01/A the sum is 2 + 5 + 3 − 1 = 9, even though the purchase is settled and dated in
    // 2025. B was only sold, from 02, so it stands at −2 there.
    QTest::newRow("every inbound and outbound kind, any status, date or period")
        << QVector<DocumentSpec>{opening("qcjc100000", "01", {{A, 2, 1}}),
                                 settled(purchase("cgrk100000", "01", {{A, 5, 2}}, {2025, 7, 1})),
                                 otherIn("qtrk100000", "01", {{A, 3, 1}}),
                                 otherOut("qtck100000", "01", {{A, 1, 1}}),
                                 settled(sale("xsck100000001", "02", {{B, 2, 1}}))}
        << "01/A=9; 02/B=-2";
    // A transfer counts through the two documents it generates, not by itself.
    DocumentSpec zk = doc("ZuanKudH", "ZuanKuD", "zk100000", 2, "02", {{A, 4, 2}});
    // The transfer itself moves stock from 01 to 02. Its generated documents, code 12 inbound at
    // 02 and code 14 outbound at 01, are what give 10 − 4 = 6 in 01 and 4 in 02.
    zk.cckid = QStringLiteral("01");
    DocumentSpec in = otherIn("qtrk100001", "02", {{A, 4, 2}});
    in.qtrkcode = 12;
    DocumentSpec out = otherOut("qtck100001", "01", {{A, 4, 2}});
    out.qtrkcode = 14;
    QTest::newRow("transfer through its generated documents")
        << QVector<DocumentSpec>{purchase("cgrk100000", "01", {{A, 10, 2}}), zk, in, out}
        << "01/A=6; 02/A=4";
    // Order documents in YuRuKuH and YuCuKuH have no effect on stock.
    QTest::newRow("orders move no stock")
        << QVector<DocumentSpec>{doc("YuRuKuH", "YuRuKud", "cgyd100000", 1, "01", {{A, 8, 1}}),
                                 doc("YuCuKuH", "YuCuKuD", "xsyd100000", 1, "01", {{B, 3, 1}})}
        << "";
    // Product X and warehouse 09 have no master rows, so only the line of 1 A in 01 counts.
    QTest::newRow("unknown product and warehouse are not rebuilt")
        << QVector<DocumentSpec>{purchase("cgrk100000", "01", {{"X", 5, 1}, {A, 1, 1}}),
                                 purchase("cgrk100001", "09", {{A, 5, 1}})}
        << "01/A=1";
}

// Checks the computed stock, then rebuilds over planted wrong rows and checks that nothing differs
// afterwards.
void RebuildTest::stock() {
    QFETCH(QVector<DocumentSpec>, docs);
    QFETCH(QString, expected);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    setUp(set.db(), docs);
    QCOMPARE(stockText(period::expectedStock(set.db())), expected);
    // The rebuild writes what was computed, over whatever was stored.
    Builder(set.db()).stock("01", "A", 99).stock("02", "B", 1);
    QVERIFY(period::rebuildStock(set.db()).ok());
    QCOMPARE(storedStock(set.db()), expected);
    QVERIFY(period::stockDifferences(set.db()).isEmpty());
}

void RebuildTest::balances_data() {
    QTest::addColumn<QVector<DocumentSpec>>("docs");
    // P is a payment and R is a receipt. An optional fourth field gives the voucher's zt.
    QTest::addColumn<QString>("vouchers"); // kind:party:total[:zt], comma separated
    QTest::addColumn<QString>("expected"); // code=unsettled/prepaid, suppliers then customers
    const QString A = QStringLiteral("A");
    // S1 has 100 × 5 = 500 unsettled and 100 × 3 = 300 settled. Its payments of 600 + 400 = 1000
    // less the 300 settled leave 700 prepaid.
    QTest::newRow("unsettled 500, settled 300, paid 1000")
        << QVector<DocumentSpec>{purchase("cgrk100000", "01", {{A, 100, 5}}),
                                 settled(purchase("cgrk100001", "01", {{A, 100, 3}}))}
        << "P:S1:600,P:S1:400"
        << "S1=500/700 S2=0/0 K1=0/0";
    // With no payments, prepaid is 0 − 300 = −300. It is kept negative, not clipped at zero.
    QTest::newRow("settled without payments: prepaid negative")
        << QVector<DocumentSpec>{purchase("cgrk100000", "01", {{A, 100, 5}}),
                                 settled(purchase("cgrk100001", "01", {{A, 100, 3}}))}
        << ""
        << "S1=500/-300 S2=0/0 K1=0/0";
    // Without the void purchase and the void voucher of 1000, S1 has 10 unsettled and 20 paid
    // against nothing settled.
    QTest::newRow("void documents and vouchers do not count")
        << QVector<DocumentSpec>{voided(purchase("cgrk100000", "01", {{A, 100, 5}})),
                                 purchase("cgrk100001", "01", {{A, 10, 1}})}
        << "P:S1:1000:4,P:S1:20"
        << "S1=10/20 S2=0/0 K1=0/0";
    // Other inbound, opening and order documents do not count toward S1 even though they carry its
    // code. Only S2's purchase of 1 × 7 counts.
    QTest::newRow("only purchase inbound and sales outbound count")
        << QVector<DocumentSpec>{withGysid(otherIn("qtrk100000", "01", {{A, 10, 1}}),
                                           QStringLiteral("S1")),
                                 withGysid(opening("qcjc100000", "01", {{A, 10, 1}}),
                                           QStringLiteral("S1")),
                                 withGysid(
                                     doc("YuRuKuH", "YuRuKud", "cgyd100000", 1, "01", {{A, 10, 1}}),
                                     QStringLiteral("S1")),
                                 withGysid(purchase("cgrk100000", "01", {{A, 1, 7}}),
                                           QStringLiteral("S2"))}
        << ""
        << "S1=0/0 S2=7/0 K1=0/0";
    // K1 has 4 × 20 = 80 unsettled, and its receipt of 100 less the 30 settled gives 70. The
    // payment voucher naming K1 and the other outbound to K1 do not count for the customer.
    QTest::newRow("customers: sales outbound and receipts")
        << QVector<DocumentSpec>{sale("xsck100000001", "01", {{A, 4, 20}}),
                                 settled(sale("xsck100001001", "01", {{A, 1, 30}})),
                                 withGysid(otherOut("qtck100000", "01", {{A, 1, 9}}),
                                           QStringLiteral("K1"))}
        << "R:K1:100,P:K1:55"
        << "S1=0/0 S2=0/0 K1=80/70";
}

void RebuildTest::balances() {
    QFETCH(QVector<DocumentSpec>, docs);
    QFETCH(QString, vouchers);
    QFETCH(QString, expected);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    setUp(set.db(), docs);
    // Voucher numbers run fkd100000, skd100001 and so on, in the order written, so each is unique.
    int n = 0;
    for (const QString& v : vouchers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList f = v.split(QLatin1Char(':'));
        const bool payment = f[0] == QLatin1String("P");
        voucher(set.db(), payment,
                (payment ? QStringLiteral("fkd%1") : QStringLiteral("skd%1")).arg(100000 + n++),
                f[1], f[2].toDouble(), f.size() > 3 ? f[3].toInt() : 0);
    }
    QStringList actual;
    // Suppliers are computed first, then customers, matching storedBalances' order.
    for (const auto kind : {period::PartnerKind::Supplier, period::PartnerKind::Customer})
        for (const auto& row : period::expectedBalances(set.db(), kind))
            actual << QStringLiteral("%1=%2/%3").arg(row.gysid, text(row.vjsje), text(row.zskje));
    QCOMPARE(actual.join(QLatin1Char(' ')), expected);
    // Wrong stored balances for every partner, so the rebuild must overwrite each one.
    exec(set.db(), QStringLiteral("UPDATE GonYinShang SET VJSJE=7, ZSKJE=-3"));
    exec(set.db(), QStringLiteral("UPDATE KeHu SET VJSJE=1, ZSKJE=2"));
    QVERIFY(period::rebuildBalances(set.db()).ok());
    QCOMPARE(storedBalances(set.db()), expected);
    QVERIFY(period::balanceDifferences(set.db()).isEmpty());
}

void RebuildTest::ledger_data() {
    QTest::addColumn<QVector<DocumentSpec>>("docs");
    QTest::addColumn<QString>("stored"); // ledger rows already stored: k/ckid/spid/10 numbers
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("expected");
    const QString A = QStringLiteral("A"), B = QStringLiteral("B");
    // Period 1's opening is the sum of the valid opening documents: A is 10 + 5 = 15 for 20 + 15 =
    // 35, and B is 1 for 4. The void opening in 02 adds nothing.
    QTest::newRow("period 1 opening from the opening stock")
        << QVector<DocumentSpec>{opening("qcjc100000", "01", {{A, 10, 2}}),
                                 opening("qcjc100001", "01", {{A, 5, 3}, {B, 1, 4}}),
                                 voided(opening("qcjc100002", "02", {{A, 9, 9}}))}
        << "" << 1 << "01/A=15,35,0,0,0,0,0,0,0,0; 01/B=1,4,0,0,0,0,0,0,0,0";
    // For 01/A, purchases of 10 + 1 = 11 for 22 count whether settled or not, and the sale is 3
    // for 15. The void sale and the order add nothing. The opening in 02 lands in the opening
    // columns, and B's other movements land in the qtrk and qtck columns.
    QTest::newRow("movements of each kind at the header's warehouse")
        << QVector<DocumentSpec>{purchase("cgrk100000", "01", {{A, 10, 2}}),
                                 settled(purchase("cgrk100001", "01", {{A, 1, 2}})),
                                 sale("xsck100000001", "01", {{A, 3, 5}}),
                                 otherIn("qtrk100000", "02", {{B, 4, 1}}),
                                 otherOut("qtck100000", "02", {{B, 1, 1}}),
                                 voided(sale("xsck100001001", "01", {{A, 2, 5}})),
                                 doc("YuRuKuH", "YuRuKud", "cgyd100000", 1, "01", {{A, 8, 1}}),
                                 opening("qcjc100000", "02", {{A, 1, 1}})}
        << "" << 1
        << "01/A=0,0,11,22,3,15,0,0,0,0; 02/A=1,1,0,0,0,0,0,0,0,0; "
           "02/B=0,0,0,0,0,0,4,4,1,1";
    // Period 2 takes the purchases dated 1 and 28 February, 2 + 4 = 6. The ones dated 31 January
    // and 1 March fall outside it.
    QTest::newRow("by date, both ends of the period included")
        << QVector<DocumentSpec>{purchase("cgrk100000", "01", {{A, 1, 1}}, {2026, 1, 31}),
                                 purchase("cgrk100001", "01", {{A, 2, 1}}, {2026, 2, 1}),
                                 purchase("cgrk100002", "01", {{A, 4, 1}}, {2026, 2, 28}),
                                 purchase("cgrk100003", "01", {{A, 8, 1}}, {2026, 3, 1})}
        << "" << 2 << "01/A=0,0,6,6,0,0,0,0,0,0";
    // The stored period is 2 but the date is in January, and the date is what places the document
    // in period 1.
    DocumentSpec latePosted = purchase("cgrk100000", "01", {{A, 3, 1}}, {2026, 1, 20});
    latePosted.period = 2;
    QTest::newRow("by document date, not by the stored period")
        << QVector<DocumentSpec>{latePosted} << "" << 1 << "01/A=0,0,3,3,0,0,0,0,0,0";
    // Opening 10 at 20, purchases 10 for 40, sales 15: 5 carried at cost 3. A pair that
    // received nothing, or whose stock came to exactly 0, is not carried.
    QTest::newRow("period 2 opening from period 1's closing")
        << QVector<DocumentSpec>{sale("xsck100000001", "01", {{B, 1, 9}}, {2026, 2, 10})}
        << "1/01/A/10,20,10,40,15,75,0,0,0,0;"
           "1/01/B/0,0,0,0,5,25,0,0,0,0;"
           "1/02/A/0,0,4,8,0,0,0,0,4,8;"
           "1/02/B/0,0,0,0,0,0,6,18,0,0"
        << 2 << "01/A=5,15,0,0,0,0,0,0,0,0; 01/B=0,0,0,0,1,9,0,0,0,0; 02/B=6,18,0,0,0,0,0,0,0,0";
}

// Checks the computed month, then rebuilds it and makes sure every other month's rows are
// untouched.
void RebuildTest::ledger() {
    QFETCH(QVector<DocumentSpec>, docs);
    QFETCH(QString, stored);
    QFETCH(int, period);
    QFETCH(QString, expected);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    setUp(set.db(), docs, 3);
    // Each stored spec is "k/ckid/spid/v1,...,v10", written into jxc as given.
    for (const QString& row : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = row.split(QLatin1Char('/'));
        QVector<double> values;
        for (const QString& v : f[3].split(QLatin1Char(',')))
            values << v.toDouble();
        Builder(set.db()).ledger(f[0].toInt(), f[1], f[2], values);
    }
    QCOMPARE(ledgerText(period::expectedLedger(set.db(), period)), expected);
    // The rebuild replaces the month's rows and leaves the other months alone.
    Builder(set.db()).ledger(period, "02", "A", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    Builder(set.db()).ledger(3, "02", "A", {7, 7, 0, 0, 0, 0, 0, 0, 0, 0});
    const QString otherMonths = testsupport::snapshotOf(
        set.db(),
        {QStringLiteral("SELECT * FROM jxc WHERE kjqj<>%1 ORDER BY kjqj, ckid, spid").arg(period)});
    QVERIFY(period::rebuildLedger(set.db(), period).ok());
    // This reads the month's stored rows back in the same text format as ledgerText above.
    QCOMPARE(testsupport::ledgerText(set.db(), period), expected);
    QCOMPARE(testsupport::snapshotOf(
                 set.db(), {QStringLiteral("SELECT * FROM jxc WHERE kjqj<>%1 ORDER BY kjqj, ckid, "
                                           "spid")
                                .arg(period)}),
             otherMonths);
}

// The postings recorded into another period than their document's date: a month counts those
// that went into it and gives back those of its own documents that went elsewhere.
void RebuildTest::ledgerWithPostingsIntoOtherPeriods_data() {
    QTest::addColumn<QVector<DocumentSpec>>("docs");
    QTest::addColumn<QString>("stored"); // ledger rows: k/ckid/spid/10 numbers
    // Recorded postings: number/into/period of the date/ckid/spid/8 movements, rksl .. qtckje.
    QTest::addColumn<QString>("shifted");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("expected");
    const QString A = QStringLiteral("A"), B = QStringLiteral("B");
    // A purchase of 5 A at 2 dated in period 1, voided in period 2.
    const QVector<DocumentSpec> voidedPurchase{
        voided(purchase("cgrk100000", "01", {{A, 5, 2}}, {2026, 1, 15}))};
    // The void is posted into period 2 for a document dated in period 1, taking out −5 for −10.
    const QString voidInTwo = QStringLiteral("cgrk100000/2/1/01/A/-5,-10,0,0,0,0,0,0");
    // Period 1 has no valid document by date, and giving back the −5 posted elsewhere makes 0 −
    // (−5) = 5 for 10.
    QTest::newRow("void in period 2: the closed month keeps the purchase")
        << voidedPurchase << "" << voidInTwo << 1 << "01/A=0,0,5,10,0,0,0,0,0,0";
    // Period 2 opens with the 5 for 10 stored in period 1, and the void's −5 for −10 counts there.
    QTest::newRow("void in period 2: taken out there")
        << voidedPurchase << "1/01/A/0,0,5,10,0,0,0,0,0,0" << voidInTwo << 2
        << "01/A=5,10,-5,-10,0,0,0,0,0,0";
    // A sale of 3 A at 5 dated in period 1, changed in period 3 to 2 A at 5 with 1 B at 4.
    const QVector<DocumentSpec> changedSale{
        sale("xsck100000001", "01", {{A, 2, 5}, {B, 1, 4}}, {2026, 1, 20})};
    // The change, as posted into period 3, takes 1 A for 5 off the sale and adds 1 B for 4.
    const QString changeInThree = QStringLiteral("xsck100000001/3/1/01/A/0,0,-1,-5,0,0,0,0;"
                                                 "xsck100000001/3/1/01/B/0,0,1,4,0,0,0,0");
    // The sale as it stands now is A 2 for 10 and B 1 for 4. Less the change, that makes A 3 for
    // 15, and B comes to 0, so it has no row.
    QTest::newRow("changed in period 3: the closed month keeps the sale as it was")
        << changedSale << "" << changeInThree << 1 << "01/A=0,0,0,0,3,15,0,0,0,0";
    QTest::newRow("changed in period 3: the change counts there")
        << changedSale << "" << changeInThree << 3
        << "01/A=0,0,0,0,-1,-5,0,0,0,0; 01/B=0,0,0,0,1,4,0,0,0,0";
    QTest::newRow("a month between counts neither")
        << changedSale << "" << changeInThree << 2 << "";
    // A transfer's documents dated in period 2, saved in period 3: counted in period 3 only.
    DocumentSpec in = otherIn("qtrk100001", "02", {{A, 4, 2}}, {2026, 2, 10});
    in.qtrkcode = 12;
    DocumentSpec out = otherOut("qtck100001", "01", {{A, 4, 2}}, {2026, 2, 10});
    out.qtrkcode = 14;
    const QString transferInThree = QStringLiteral("zk100000/3/2/01/A/0,0,0,0,0,0,4,8;"
                                                   "zk100000/3/2/02/A/0,0,0,0,4,8,0,0");
    // In period 2 the generated documents' movements by date are cancelled by the postings given
    // back, so nothing is left.
    QTest::newRow("transfer posted later: not in the month of its date")
        << QVector<DocumentSpec>{in, out} << "" << transferInThree << 2 << "";
    QTest::newRow("transfer posted later: in the month it went into")
        << QVector<DocumentSpec>{in, out} << "" << transferInThree << 3
        << "01/A=0,0,0,0,0,0,0,0,4,8; 02/A=0,0,0,0,0,0,4,8,0,0";
    // A purchase whose date lies in no period of the year, posted into period 3.
    QTest::newRow("date in no period: counted where it went")
        << QVector<DocumentSpec>{purchase("cgrk100000", "01", {{A, 4, 2}}, {2025, 7, 1})} << ""
        << "cgrk100000/3/0/01/A/4,8,0,0,0,0,0,0" << 3 << "01/A=0,0,4,8,0,0,0,0,0,0";
}

void RebuildTest::ledgerWithPostingsIntoOtherPeriods() {
    QFETCH(QVector<DocumentSpec>, docs);
    QFETCH(QString, stored);
    QFETCH(QString, shifted);
    QFETCH(int, period);
    QFETCH(QString, expected);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    setUp(set.db(), docs, 3);
    for (const QString& row : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = row.split(QLatin1Char('/'));
        QVector<double> values;
        for (const QString& v : f[3].split(QLatin1Char(',')))
            values << v.toDouble();
        Builder(set.db()).ledger(f[0].toInt(), f[1], f[2], values);
    }
    // Each shifted spec is "number/into/date period/ckid/spid/8 movements". The second field is
    // written to kjqj and the third to djqj of jxckq.
    for (const QString& row : shifted.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = row.split(QLatin1Char('/'));
        QVariantList values{f[0], f[1].toInt(), f[2].toInt(), f[3], f[4]};
        for (const QString& v : f[5].split(QLatin1Char(',')))
            values << v.toDouble();
        exec(set.db(),
             QStringLiteral("INSERT INTO jxckq (rkdid, kjqj, djqj, ckid, spid, rksl, rkje, xssl, "
                            "xsje, qtrksl, qtrkje, qtcksl, qtckje) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             values);
    }
    QCOMPARE(ledgerText(period::expectedLedger(set.db(), period)), expected);
    QVERIFY(period::rebuildLedger(set.db(), period).ok());
    QCOMPARE(testsupport::ledgerText(set.db(), period), expected);
    // The rebuilt month also passes the month check, so the check uses the same reckoning of
    // shifted postings as the rebuild.
    QVERIFY(period::ledgerDifferences(set.db(), period).isEmpty());
}

void RebuildTest::periodOfDate_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("change"); // to the periods of 2026, months as periods
    QTest::addColumn<int>("expected");
    QTest::newRow("first day") << QDate(2026, 3, 1) << "" << 3;
    QTest::newRow("last day") << QDate(2026, 3, 31) << "" << 3;
    QTest::newRow("another year") << QDate(2025, 3, 15) << "" << 0;
    QTest::newRow("no date") << QDate() << "" << 0;
    // Without a first day, period 3 matches no date, and its dates fall in no period at all.
    QTest::newRow("a period without dates")
        << QDate(2026, 3, 15) << "UPDATE KJQJ SET QSRQ=NULL WHERE QJ=3" << 0;
    // Period 3 ends on 25 March and period 4 begins on 26 March, so 28 March belongs to period 4
    // rather than to its calendar month.
    QTest::newRow("periods of the shop's own") << QDate(2026, 3, 28)
                                               << "UPDATE KJQJ SET JSRQ='2026-03-25' WHERE QJ=3; "
                                                  "UPDATE KJQJ SET QSRQ='2026-03-26' WHERE QJ=4"
                                               << 4;
}

// The period of a date is the month the ledger rebuild finds the document in.
void RebuildTest::periodOfDate() {
    QFETCH(QDate, date);
    QFETCH(QString, change);
    QFETCH(int, expected);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    // The current period is 4 so that periods 1 to 4 all exist. The purchase is dated on the row's
    // date, which may be null.
    setUp(set.db(), {purchase("cgrk100000", "01", {{QStringLiteral("A"), 1, 1}}, date)}, 4);
    for (const QString& statement : change.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        exec(set.db(), statement.trimmed());
    QCOMPARE(period::periodOfDate(set.db(), date), expected);
    // The rebuild of that month, and of no other, finds the purchase.
    for (int k = 1; k <= 4; ++k) {
        const bool found = !period::expectedLedger(set.db(), k).isEmpty();
        QVERIFY2(found == (k == expected), qPrintable(QString::number(k)));
    }
}

// Period 13 does not exist. Both the computed ledger and the check come back empty rather than
// failing.
void RebuildTest::ledgerOfMissingPeriodIsEmpty() {
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    setUp(set.db(), {purchase("cgrk100000", "01", {{QStringLiteral("A"), 1, 1}})});
    QVERIFY(period::expectedLedger(set.db(), 13).isEmpty());
    QVERIFY(period::checkLedger(set.db(), 13).isEmpty());
}

// A small account set whose stored totals agree with its documents: period 1 closed,
// period 2 current. Each row plants one drift and names the lines the checks must report.
void RebuildTest::checksReportDrift_data() {
    QTest::addColumn<QString>("drift");
    QTest::addColumn<QStringList>("expected"); // beginnings of the reported lines
    QTest::newRow("consistent") << "" << QStringList{};
    // Offsets of 1e-9 in quantity, a relative 1e-9 of 43.3 in amount and 1e-10 in a ledger amount
    // are all within tolerance.
    QTest::newRow("rounding noise is no drift")
        << "UPDATE KuCun SET kcs=kcs+1e-9; UPDATE GonYinShang SET VJSJE=VJSJE*(1+1e-9); "
           "UPDATE jxc SET rkje=rkje+1e-10"
        << QStringList{};
    // 01/A should hold 5 after 10 + 10 − 15, and stores 6.
    QTest::newRow("stock off by one") << "UPDATE KuCun SET kcs=kcs+1 WHERE ckid='01' AND spid='A'"
                                      << QStringList{"现存量不符：仓库 01，商品 A，应为 5，实为 6"};
    // A missing stock row is reported as a stored 0.
    QTest::newRow("stock row missing")
        << "DELETE FROM KuCun WHERE spid='B'"
        << QStringList{"现存量不符：仓库 01，商品 B，应为 3，实为 0"};
    // A row with nothing computed for it is reported as expected 0.
    QTest::newRow("stock row that should not be there")
        << "INSERT INTO KuCun (ckid, spid, kcs) VALUES ('02','A',2)"
        << QStringList{"现存量不符：仓库 02，商品 A，应为 0，实为 2"};
    QTest::newRow("supplier unsettled")
        << "UPDATE GonYinShang SET VJSJE=VJSJE+5 WHERE GYSID='S1'"
        << QStringList{"供应商 S1 的未结金额不符：应为 43.3，实为 48.3"};
    QTest::newRow("customer prepaid")
        << "UPDATE KeHu SET ZSKJE=0" << QStringList{"客户 K1 的预收款不符：应为 100，实为 0"};
    // Amounts are compared at the fen. The tolerance before, a millionth of the amount, let a
    // balance of a thousand million yuan be off by up to a thousand yuan.
    QTest::newRow("large amount off by a hundred yuan")
        << "UPDATE rukudH SET totalJE=totalJE+1e9 WHERE RKDID='cgrk100001'; "
           "UPDATE GonYinShang SET VJSJE=VJSJE+1e9+100 WHERE GYSID='S1'"
        << QStringList{"供应商 S1 的未结金额不符：应为 1000000043.3，实为 1000000143.3"};
    QTest::newRow("large amount off by a fen")
        << "UPDATE KeHu SET ZSKJE=ZSKJE+1e9; UPDATE ShouKuanDh SET totalJE=totalJE+1e9+0.01"
        << QStringList{"客户 K1 的预收款不符：应为 1000000100.01，实为 1000000100"};
    // A difference of 0.004 stays under half a fen, 0.005, so it is not reported.
    QTest::newRow("less than half a fen is no drift")
        << "UPDATE KeHu SET ZSKJE=ZSKJE+0.004; UPDATE jxc SET rkje=rkje-0.004" << QStringList{};
    // Period 2's opening follows from the stored period 1. With 10 + 10 − 14 = 6 left at cost 3,
    // that is 6 for 18, against the stored 5 for 15.
    QTest::newRow("ledger movement")
        << "UPDATE jxc SET xssl=xssl-1 WHERE kjqj=1 AND spid='A'"
        << QStringList{"第 1 期购销调存表不符：仓库 01，商品 A，xssl 应为 15，实为 14",
                       // period 2's opening is read from period 1 as stored
                       "第 2 期购销调存表不符：仓库 01，商品 A，qcsl 应为 6，实为 5",
                       "第 2 期购销调存表不符：仓库 01，商品 A，qcje 应为 18，实为 15"};
    // Period 2 should open A at 5 for 15, and it stores nothing.
    QTest::newRow("opening not carried")
        << "DELETE FROM jxc WHERE kjqj=2 AND spid='A'"
        << QStringList{"第 2 期购销调存表不符：仓库 01，商品 A，qcsl 应为 5，实为 0",
                       "第 2 期购销调存表不符：仓库 01，商品 A，qcje 应为 15，实为 0"};
    // A posting recorded into period 2 for a document of period 1 that the ledger lacks: the
    // rebuild of period 1 gives it back, that of period 2 counts it.
    QTest::newRow("recorded posting into another period missing from the ledger")
        << "INSERT INTO jxckq (rkdid, kjqj, djqj, ckid, spid, rksl, rkje) "
           "VALUES ('cgrk100000', 2, 1, '01', 'A', -1, -4)"
        << QStringList{"第 1 期购销调存表不符：仓库 01，商品 A，rksl 应为 11，实为 10",
                       "第 1 期购销调存表不符：仓库 01，商品 A，rkje 应为 44，实为 40",
                       "第 2 期购销调存表不符：仓库 01，商品 A，rksl 应为 -1，实为 0",
                       "第 2 期购销调存表不符：仓库 01，商品 A，rkje 应为 -4，实为 0"};
    // The current period is 2, so any ledger row for period 3 is reported as a single line with
    // its row count.
    QTest::newRow("row in a period not yet begun")
        << "INSERT INTO jxc (kjqj, ckid, spid, rksl) VALUES (3, '01', 'A', 1)"
        << QStringList{"第 3 期尚未开始，却已有 1 行购销调存表记录"};
}

void RebuildTest::checksReportDrift() {
    QFETCH(QString, drift);
    QFETCH(QStringList, expected);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    consistentSet(db);

    // The statements of one row run in order. The rows' texts are split on ';', so no statement
    // may contain one.
    for (const QString& statement : drift.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        exec(db, statement.trimmed());
    // The texts come in the order stock, balances, then ledgers by month, which is the order each
    // expected list is written in.
    const QStringList reported =
        period::checkStock(db) + period::checkBalances(db) + period::checkLedgers(db);
    QCOMPARE(reported, expected);
    // The consistency check finds the same numbers, and the rebuilds of what it found clear
    // them.
    const QVector<period::Difference> found = allDifferences(db);
    QCOMPARE(found.size(), expected.size());
    QSet<int> months;
    for (const period::Difference& d : found) {
        // Each reported difference must differ by at least one of the two comparisons, so nothing
        // within tolerance is listed.
        QVERIFY(!period::sameAmount(d.stored, d.computed) ||
                !period::sameQuantity(d.stored, d.computed));
        if (d.store == period::Store::Ledger)
            months << d.period;
    }
    // Rebuilds stock and balances whether or not either differs. When nothing differs they write
    // the same values back.
    QVERIFY(period::rebuildStock(db).ok());
    QVERIFY(period::rebuildBalances(db).ok());
    // From the first month that differs on, in order.
    if (!months.isEmpty())
        for (int k = *std::min_element(months.begin(), months.end()); k <= 12; ++k)
            QVERIFY(period::rebuildLedger(db, k).ok());
    QVERIFY(allDifferences(db).isEmpty());
}

void RebuildTest::rebuildOfMissingMonthRefused_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("no period row") << "DELETE FROM KJQJ WHERE QJ=2";
    QTest::newRow("no first day") << "UPDATE KJQJ SET QSRQ=NULL WHERE QJ=2";
    QTest::newRow("a last day that is no date") << "UPDATE KJQJ SET JSRQ='2026-02-30' WHERE QJ=2";
}

// Each row leaves period 2 without a usable date range. The ledger rebuild must refuse and write
// nothing.
void RebuildTest::rebuildOfMissingMonthRefused() {
    QFETCH(QString, statement);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    // On PostgreSQL the invalid date cannot be stored, so that row is skipped there.
    if (set.engine() == testsupport::Engine::PostgreSQL && statement.contains("02-30"))
        QSKIP("a DATE column on PostgreSQL holds no day that is not in the calendar");
    consistentSet(set.db());
    exec(set.db(), statement);
    // Drift in period 2, so a rebuild that went ahead would change what the snapshot holds.
    exec(set.db(), QStringLiteral("UPDATE jxc SET rksl=rksl+1 WHERE kjqj=2"));
    const QString before = testsupport::snapshotOf(set.db(), kStoredTables);
    const frame::Result r = period::rebuildLedger(set.db(), 2);
    QCOMPARE(r.status, frame::Result::Status::Refused);
    QCOMPARE(r.prompt.main, QStringLiteral("没有找到要整理的营业期，购销调存表未被改动!"));
    QCOMPARE(testsupport::snapshotOf(set.db(), kStoredTables), before);
}

// A ledger row already stored for period 3, a month not yet begun, is reported and cleared by that
// month's rebuild.
void RebuildTest::rebuildOfMonthNotBegunLeavesItEmpty() {
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    consistentSet(set.db()); // period 2 current
    Builder(set.db()).ledger(3, "01", "A", {5, 15, 0, 0, 0, 0, 0, 0, 0, 0});
    // The two differences are qcsl 5 and qcje 15, each expected to be 0.
    QCOMPARE(period::ledgerDifferences(set.db(), 3).size(), 2);
    QVERIFY(period::rebuildLedger(set.db(), 3).ok());
    // After the rebuild, the month not yet begun holds no rows at all.
    QCOMPARE(testsupport::ledgerText(set.db(), 3), QString());
    QVERIFY(allDifferences(set.db()).isEmpty());
}

void RebuildTest::failedRebuildChangesNothing_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("failing");
    QTest::newRow("stock") << "stock"
                           << "KuCun";
    // With KeHu failing, the suppliers have already been written when the failure comes. The
    // snapshot shows that they were undone too.
    QTest::newRow("balances: customers after suppliers") << "balances"
                                                         << "KeHu";
    QTest::newRow("ledger") << "ledger"
                            << "jxc";
}

// Makes the named table fail during one rebuild, then checks the failure status, the message and
// that all four tables are unchanged.
void RebuildTest::failedRebuildChangesNothing() {
    QFETCH(QString, which);
    QFETCH(QString, failing);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    consistentSet(set.db());
    // Drift everywhere, so that every rebuild would change something.
    exec(set.db(), QStringLiteral("UPDATE KuCun SET kcs=kcs+1"));
    exec(set.db(), QStringLiteral("UPDATE GonYinShang SET VJSJE=VJSJE+1"));
    exec(set.db(), QStringLiteral("UPDATE KeHu SET VJSJE=VJSJE+1"));
    exec(set.db(), QStringLiteral("UPDATE jxc SET rksl=rksl+1"));
    const QString before = testsupport::snapshotOf(set.db(), kStoredTables);
    frame::Result r;
    {
        // The guard lives only for the rebuild call, so the snapshot below reads the tables
        // normally.
        testsupport::FailingTable guard(set.db(), failing);
        r = which == QLatin1String("stock")      ? period::rebuildStock(set.db())
            : which == QLatin1String("balances") ? period::rebuildBalances(set.db())
                                                 : period::rebuildLedger(set.db(), 1);
    }
    QCOMPARE(r.status, frame::Result::Status::Failed);
    QCOMPARE(r.error, QStringLiteral("整理失败，帐套未被改动。"));
    QCOMPARE(testsupport::snapshotOf(set.db(), kStoredTables), before);
}

void RebuildTest::rebuildWaitsForTheWriteLock() {
    // A document save on another workstation holds the write lock: the rebuild does not
    // start writing beside it, it waits (and here gives up after the busy timeout) and
    // leaves everything as it was.
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    consistentSet(set.db());
    exec(set.db(), QStringLiteral("UPDATE KuCun SET kcs=kcs+1"));
    // A second connection to the same set plays the other workstation.
    auto other = set.connect();
    const QString before = testsupport::snapshotOf(set.db(), kStoredTables);
    // The other connection gets a wait of 0 and this one a wait of 50, so the rebuild gives up
    // quickly instead of hanging the test.
    store::Dialect::of(set.db()).setLockWait(other->db(), 0);
    store::Dialect::of(set.db()).setLockWait(set.db(), 50);
    // The unit of work holds the write lock while it lives. Resetting it after the rebuild
    // releases the lock.
    auto save = std::make_unique<store::UnitOfWork>(other->db());
    const frame::Result r = period::rebuildStock(set.db());
    save.reset();
    QCOMPARE(r.status, frame::Result::Status::Failed);
    QCOMPARE(testsupport::snapshotOf(set.db(), kStoredTables), before);
}

// No window is built here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(RebuildTest)
#include "tst_rebuild.moc"
