/*
 * Fills the account set used by the summary and reconciliation tests. The constructor walks the
 * kinds() table, and each distinct number prefix gets four documents in that kind's header and
 * line tables, with its lx, partner and price factor. The two sales summaries share the prefix
 * xsck, so their documents are written once. After the documents come one purchase by supplier O'2
 * and four payment vouchers, which are written straight into FuKuanDH. Everything is written in
 * one unit of work that is committed before the login state is filled; if the account set is not
 * valid, nothing is written.
 */
#include "tests/reports/summaryfixture.h"

#include "reports/summaries.h"
#include "store/sql.h"
#include "tests/reports/listfixture.h"

namespace summarytest {

const QVector<Kind>& kinds() {
    // Holds ten kinds. The factor scales the prices of the two counted documents, so each
    // summary's totals differ. With f = 3, the product summary reads P01 7 for 3·3 + 4·6 = 33 and
    // P02 5 for 5·9 = 45. Kinds that share a header table carry different lx values: 1, 2 and 4 in
    // rukudH, and 1, 2 and 3 in CuKudH.
    static const QVector<Kind> all = {
        {reports::kPurchaseInboundSummary, QStringLiteral("rukudH"), QStringLiteral("rukud"), 1,
         QStringLiteral("cgrk"), QStringLiteral("S1"), 1},
        {reports::kPurchaseOrderSummary, QStringLiteral("YuRuKuH"), QStringLiteral("YuRuKud"), 1,
         QStringLiteral("cgyd"), QStringLiteral("S1"), 2},
        {reports::kSalesSummaryByProduct, QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 1,
         QStringLiteral("xsck"), QStringLiteral("K1"), 3},
        {reports::kSalesSummaryBySalesman, QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 1,
         QStringLiteral("xsck"), QStringLiteral("K1"), 3},
        {reports::kSalesOrderSummary, QStringLiteral("YuCuKuH"), QStringLiteral("YuCuKuD"), 1,
         QStringLiteral("xsyd"), QStringLiteral("K1"), 5},
        {reports::kTransferSummary, QStringLiteral("ZuanKudH"), QStringLiteral("ZuanKuD"), 2,
         QStringLiteral("zk"), QString(), 6},
        {reports::kOtherInboundSummary, QStringLiteral("rukudH"), QStringLiteral("rukud"), 2,
         QStringLiteral("qtrk"), QString(), 7},
        {reports::kOtherOutboundSummary, QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 2,
         QStringLiteral("qtck"), QString(), 8},
        // Returns: stored as the opposite movement of what they reverse.
        {reports::kPurchaseReturnSummary, QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 3,
         QStringLiteral("cgth"), QStringLiteral("S1"), 9},
        {reports::kSalesReturnSummary, QStringLiteral("rukudH"), QStringLiteral("rukud"), 4,
         QStringLiteral("xsth"), QStringLiteral("K1"), 10},
    };
    return all;
}

namespace {

// Writes one payment voucher row directly with SQL. The salesman Y1 and the ZDYID '001' are fixed,
// the date goes in as ISO text, and zt 4 marks the void voucher, as it marks the void documents.
void writeVoucher(const QSqlDatabase& db, const char* number, const char* partner, const char* date,
                  int zt, double amount) {
    store::exec(db,
                QStringLiteral("INSERT INTO FuKuanDH (FKDID, GYSID, RQ, SKYID, ZDYID, ZT, totalJE) "
                               "VALUES (?, ?, ?, 'Y1', '001', ?, ?)"),
                {QString::fromLatin1(number), QString::fromLatin1(partner),
                 QString::fromLatin1(date), zt, amount});
}

} // namespace

SummaryFixture::SummaryFixture(testsupport::Engine engine) : m_set(engine) {
    if (!m_set.isValid())
        return;
    store::UnitOfWork work(db());
    testsupport::Builder b(db());
    b.periods(2026, 1).enabled(true);
    b.product(QStringLiteral("P01"), QStringLiteral("钢笔"), {}, QStringLiteral("支"), 10, 15)
        .product(QStringLiteral("P02"), QStringLiteral("本子"), {}, QStringLiteral("本"), 10, 15);
    b.supplier(QStringLiteral("S1"), QStringLiteral("文具一厂"))
        .supplier(QStringLiteral("O'2"), QStringLiteral("O'Neil纸品"));
    b.customer(QStringLiteral("K1"), QStringLiteral("客户一"));
    b.warehouse(QStringLiteral("W1"), QStringLiteral("一号库"))
        .warehouse(QStringLiteral("W2"), QStringLiteral("二号库"));
    b.salesman(QStringLiteral("Y1"), QStringLiteral("张三"))
        .salesman(QStringLiteral("Y2"), QStringLiteral("李四"));
    QStringList written;
    for (const Kind& kind : kinds()) {
        // written keeps the prefixes already done, so a second kind with the same prefix adds no
        // duplicate numbers.
        if (written.contains(kind.prefix))
            continue; // the two sales summaries read the same documents
        written << kind.prefix;
        const double f = kind.factor;
        // Each entry gives a document's number suffix, date, salesman, status and lines. ok1 and
        // ok2 are priced by f. The void document (zt 4) and the one whose salesman NOPE does not
        // exist both carry P01 100 at 9, so if either leaks into a summary, its totals grow by
        // 900.
        const struct {
            const char* suffix;
            QDate date;
            const char* salesman;
            int zt;
            QVector<testsupport::LineSpec> lines;
        } docs[] = {
            {"100001", QDate(2026, 1, 15), "Y1", 0, {{QStringLiteral("P01"), 3, f}}},
            {"100002",
             QDate(2026, 1, 20),
             "Y2",
             0,
             {{QStringLiteral("P01"), 4, 2 * f}, {QStringLiteral("P02"), 5, 3 * f}}},
            {"100003", QDate(2026, 1, 10), "Y1", 4, {{QStringLiteral("P01"), 100, 9}}},
            {"100004", QDate(2026, 1, 12), "NOPE", 0, {{QStringLiteral("P01"), 100, 9}}},
        };
        for (const auto& d : docs) {
            testsupport::DocumentSpec spec;
            spec.headerTable = kind.table;
            spec.lineTable = kind.lineTable;
            spec.number = kind.prefix + QString::fromLatin1(d.suffix);
            spec.lx = kind.lx;
            spec.date = d.date;
            spec.ckid = QStringLiteral("W1");
            // Only the transfer kind gets W2 as a second warehouse, next to W1.
            if (kind.lx == 2 && kind.prefix == QLatin1String("zk"))
                spec.cckid = QStringLiteral("W2");
            // Empty for the transfer and other-movement kinds, so their documents carry no
            // partner.
            spec.gysid = kind.partner;
            spec.ywyid = QString::fromLatin1(d.salesman);
            spec.zt = d.zt;
            spec.lines = d.lines;
            b.document(spec);
        }
    }
    // The second supplier's purchase and the payments.
    testsupport::DocumentSpec other;
    // Header table, line table and lx stay at DocumentSpec's defaults; only the number, date,
    // warehouse, supplier, salesman and line are set.
    other.number = QStringLiteral("cgrk100009");
    other.date = QDate(2026, 1, 18);
    other.ckid = QStringLiteral("W1");
    other.gysid = QStringLiteral("O'2");
    other.ywyid = QStringLiteral("NOPE"); // not in the summaries, in the reconciliation
    other.lines = {{QStringLiteral("P02"), 1, 70}};
    b.document(other);
    // S1's vouchers are 5 on the day of ok2, a void 999 and 6 in February. O'2, whose code holds a
    // quote, pays 40.
    writeVoucher(db(), "fkd100001", "S1", "2026-01-20", 0, 5);
    writeVoucher(db(), "fkd100002", "S1", "2026-01-21", 4, 999);
    writeVoucher(db(), "fkd100003", "S1", "2026-02-03", 0, 6);
    writeVoucher(db(), "fkd100004", "O'2", "2026-01-25", 0, 40);
    work.commit();
    liststest::login(ctx());
}

} // namespace summarytest
