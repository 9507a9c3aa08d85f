// Stock and ledger rules of the six stock kinds, the quantity checks with their texts, the
// upserts under two workstations, and document numbering.

#include "documents/kinds.h"
#include "documents/numbering.h"
#include "documents/stockledger.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"

#include <QThread>
#include <QtTest>

using namespace documents;
using doctest::DocFixture;

// Registering these enums as metatypes lets them serve as QTest data columns and be read back with
// QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(documents::KindId)
Q_DECLARE_METATYPE(documents::QuantityCheck)

namespace {

// Builds a line whose amount is quantity times price. For example, line("P01", 2, 10) gives je 20,
// so the two lines in postAndUndo move 5 units worth 50 in total.
DocumentLine line(const QString& spid, double sl, double jg) {
    DocumentLine l;
    l.spid = spid;
    l.sl = sl;
    l.jg = jg;
    l.je = sl * jg;
    return l;
}

} // namespace

// Exercises the stock rules, quantity checks, table shapes, posting and undoing, concurrent
// upserts and document numbering of the documents module against a live database from DocFixture.
class TestStockRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void quantityCheck_data();
    void quantityCheck();
    void everyStockKindHasOneRule();
    void tableShapeMatchesSchema_data();
    void tableShapeMatchesSchema();
    void postAndUndo_data();
    void postAndUndo();
    void firstPostingCreatesRows();
    void openingStockChangesOnlyExistingLedgerRows();
    void undoWithoutStockRowKeepsStockEqualToLines();
    void upsertsUnderTwoWorkstations();
    void numbering_data();
    void numbering();
    void numberParts_data();
    void numberParts();
};

// Rows added here become global data, so Qt runs every test function once per row that
// testsupport::addEngineRows adds.
void TestStockRules::initTestCase_data() {
    testsupport::addEngineRows();
}

// An empty error column means checkQuantity accepts the movement. For instance, inbound -5 against
// 3 in stock would leave -2 and is refused, while -3 leaves exactly 0 and passes. An inbound with
// no stock row passes only for a positive quantity. An outbound with no stock row is refused
// whatever its sign.
void TestStockRules::quantityCheck_data() {
    QTest::addColumn<QuantityCheck>("check");
    QTest::addColumn<double>("sl");
    QTest::addColumn<double>("stock");
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<double>("source");
    QTest::addColumn<QString>("error");
    const auto in = QuantityCheck::Inbound;
    const auto out = QuantityCheck::Outbound;
    const auto tr = QuantityCheck::Transfer;
    const auto op = QuantityCheck::NotNegative;
    QTest::newRow("inbound -5 with 3 in stock")
        << in << -5.0 << 3.0 << true << 0.0 << kNotEnoughStock;
    QTest::newRow("inbound -3 with 3 in stock") << in << -3.0 << 3.0 << true << 0.0 << QString();
    QTest::newRow("inbound -1 without a stock row")
        << in << -1.0 << 0.0 << false << 0.0 << kNotEnoughStock;
    QTest::newRow("inbound 5 without a stock row") << in << 5.0 << 0.0 << false << 0.0 << QString();
    QTest::newRow("outbound without a stock row")
        << out << 1.0 << 0.0 << false << 0.0 << kNoStockRow;
    QTest::newRow("outbound return without a stock row")
        << out << -2.0 << 0.0 << false << 0.0 << kNoStockRow;
    QTest::newRow("outbound 10 with 8") << out << 10.0 << 8.0 << true << 0.0 << kNotEnoughStock;
    QTest::newRow("outbound 8 with 8") << out << 8.0 << 8.0 << true << 0.0 << QString();
    // The transfer source cases show a transfer taking exactly the source's 5 is accepted even
    // without a destination row, while 6 from 5 is refused.
    QTest::newRow("transfer more than the source")
        << tr << 6.0 << 0.0 << true << 5.0 << kSourceNotEnough;
    QTest::newRow("transfer all of the source") << tr << 5.0 << 0.0 << false << 5.0 << QString();
    QTest::newRow("transfer back below the destination")
        << tr << -3.0 << 2.0 << true << 0.0 << kDestinationBelowZero;
    QTest::newRow("opening -1") << op << -1.0 << 10.0 << true << 0.0 << kStockNotNegative;
    QTest::newRow("opening 0") << op << 0.0 << 0.0 << false << 0.0 << QString();
    QTest::newRow("orders are not checked")
        << QuantityCheck::None << -100.0 << 0.0 << false << 0.0 << QString();
}

// Each row compares the returned text itself, so a changed message fails here just as a changed
// decision does.
void TestStockRules::quantityCheck() {
    QFETCH(QuantityCheck, check);
    QFETCH(double, sl);
    QFETCH(double, stock);
    QFETCH(bool, hasRow);
    QFETCH(double, source);
    QFETCH(QString, error);
    QCOMPARE(checkQuantity(check, sl, stock, hasRow, source), error);
}

// Eight kinds carry a rule, and stockRules() must hold exactly that many entries. Together with
// the per-kind checks, this means no other kind has a rule entry.
void TestStockRules::everyStockKindHasOneRule() {
    const QVector<KindId> stockKinds{KindId::PurchaseInbound, KindId::SalesOutbound,
                                     KindId::OtherInbound,    KindId::OtherOutbound,
                                     KindId::Transfer,        KindId::OpeningStock,
                                     KindId::PurchaseReturn,  KindId::SalesReturn};
    QCOMPARE(stockRules().size(), stockKinds.size());
    for (KindId id : stockKinds) {
        QCOMPARE(stockRule(id).kind, id);
        QVERIFY(!stockRule(id).stock.isEmpty());
        QCOMPARE(kind(id).id, id);
    }
    // Looking up a kind without stock effect still returns a rule; its stock and ledger fields are
    // simply empty.
    QVERIFY(stockRule(KindId::PurchaseOrder).stock.isEmpty());
    QVERIFY(stockRule(KindId::PurchaseOrder).ledger.isEmpty());
}

// One document of each kind: 5 of P01 at 10 from W2 (source) to W1, posted and undone.
// Loading and posting write and read the optional columns the descriptor names: a
// descriptor that disagrees with the schema would drop a column or name a missing one.
void TestStockRules::tableShapeMatchesSchema_data() {
    QTest::addColumn<int>("kind");
    for (const KindDescriptor& k : kinds())
        QTest::newRow(qPrintable(k.routeId)) << int(k.id);
}

// Each descriptor flag must agree with what the schema really has. CCKID is in both the header and
// line tables only for transfers. SFJz follows hasSfjz. QTRKcode and ZKID follow hasTransferLink.
// LX exists only when lx is nonzero.
void TestStockRules::tableShapeMatchesSchema() {
    QFETCH(int, kind);
    const KindDescriptor& k = documents::kind(KindId(kind));
    QVERIFY(store::hasColumn(k.headerTable, k.numberColumn));
    QCOMPARE(store::hasColumn(k.headerTable, QStringLiteral("CCKID")), k.transfer);
    QCOMPARE(store::hasColumn(k.lineTable, QStringLiteral("CCKID")), k.transfer);
    QCOMPARE(store::hasColumn(k.headerTable, QStringLiteral("SFJz")), k.hasSfjz);
    QCOMPARE(store::hasColumn(k.headerTable, QStringLiteral("QTRKcode")), k.hasTransferLink);
    QCOMPARE(store::hasColumn(k.headerTable, QStringLiteral("ZKID")), k.hasTransferLink);
    QCOMPARE(store::hasColumn(k.headerTable, QStringLiteral("LX")), k.lx != 0);
}

// w1 and w2 are the net stock change of the two fixture lines (2 + 3 = 5 units at price 10).
// ledgerSign multiplies both the ledger quantity and the ledger amount.
void TestStockRules::postAndUndo_data() {
    QTest::addColumn<KindId>("kindId");
    QTest::addColumn<double>("w1");         // stock change at W1 (the header warehouse)
    QTest::addColumn<double>("w2");         // stock change at W2 (a transfer's source)
    QTest::addColumn<QString>("w1Column");  // ledger quantity column at W1
    QTest::addColumn<QString>("w2Column");  // ledger quantity column at W2 (empty: none)
    QTest::addColumn<double>("ledgerSign"); // -1: the movement is taken out of its columns
    QTest::newRow("purchase inbound") << KindId::PurchaseInbound << 5.0 << 0.0 << "rksl"
                                      << "" << 1.0;
    QTest::newRow("sales outbound") << KindId::SalesOutbound << -5.0 << 0.0 << "xssl"
                                    << "" << 1.0;
    QTest::newRow("other inbound") << KindId::OtherInbound << 5.0 << 0.0 << "qtrksl"
                                   << "" << 1.0;
    QTest::newRow("other outbound") << KindId::OtherOutbound << -5.0 << 0.0 << "qtcksl"
                                    << "" << 1.0;
    QTest::newRow("transfer") << KindId::Transfer << 5.0 << -5.0 << "qtrksl"
                              << "qtcksl" << 1.0;
    QTest::newRow("opening stock") << KindId::OpeningStock << 5.0 << 0.0 << "rksl"
                                   << "" << 1.0;
    // Returns leave (come back) and lower the purchases (sales) of the period.
    QTest::newRow("purchase return") << KindId::PurchaseReturn << -5.0 << 0.0 << "rksl"
                                     << "" << -1.0;
    QTest::newRow("sales return") << KindId::SalesReturn << 5.0 << 0.0 << "xssl"
                                  << "" << -1.0;
}

// Each kind is posted with +1 and then undone with -1 against the same seeded rows, so the undo
// must restore the exact starting state.
void TestStockRules::postAndUndo() {
    QFETCH(KindId, kindId);
    QFETCH(double, w1);
    QFETCH(double, w2);
    QFETCH(QString, w1Column);
    QFETCH(QString, w2Column);
    QFETCH(double, ledgerSign);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const QSqlDatabase db = f.db();
    // Existing rows, so that the opening stock (which only updates) shows its columns too.
    testsupport::Builder(db)
        .stock(QStringLiteral("W1"), QStringLiteral("P01"), 7)
        .stock(QStringLiteral("W2"), QStringLiteral("P01"), 7);
    // Period-1 ledger rows exist for both warehouses before posting, so kinds that only update
    // ledger rows, such as opening stock, still show their column.
    store::exec(
        db, QStringLiteral(
                "INSERT INTO jxc (kjqj, ckid, spid) VALUES (1, 'W1', 'P01'), (1, 'W2', 'P01')"));

    DocumentHeader h;
    h.ckid = QStringLiteral("W1");
    h.cckid = QStringLiteral("W2");
    const QVector<DocumentLine> lines{line(QStringLiteral("P01"), 2, 10),
                                      line(QStringLiteral("P01"), 3, 10)};
    const StockRule& rule = stockRule(kindId);
    postStock(db, rule, h, lines, +1);
    postLedger(db, rule, h, lines, 1, +1);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 7 + w1);
    QCOMPARE(f.stock(QStringLiteral("W2"), QStringLiteral("P01")), 7 + w2);
    // The W1 ledger column holds ledgerSign * 5: +5 for most kinds and -5 for the two returns.
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P01"), w1Column), ledgerSign * 5);
    // The amount column is found by replacing the trailing "sl" with "je", for example rksl
    // becomes rkje. It must hold ledgerSign * (2*10 + 3*10) = ±50.
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P01"),
                      w1Column.chopped(2) + QStringLiteral("je")),
             ledgerSign * 50);
    if (!w2Column.isEmpty())
        QCOMPARE(f.ledger(1, QStringLiteral("W2"), QStringLiteral("P01"), w2Column), 5.0);
    // Only the kind's columns moved.
    const double all =
        store::scalar(db, QStringLiteral("SELECT SUM(rksl+xssl+qtrksl+qtcksl) FROM jxc"))
            .toDouble();
    // Summing all four quantity columns over both warehouses proves no other column moved. A
    // single-warehouse kind gives ±5. A transfer gives 5 in qtrksl at W1 plus 5 in qtcksl at W2,
    // which is 10.
    QCOMPARE(all, w2Column.isEmpty() ? ledgerSign * 5 : 10.0);

    const QVector<StockDelta> deltas = stockDeltas(rule, h, lines, +1);
    // One delta per warehouse touched, with the header warehouse's delta first, since its sl must
    // equal the W1 change.
    QCOMPARE(deltas.size(), w2Column.isEmpty() ? 1 : 2);
    QCOMPARE(deltas.first().sl, w1);

    // Undo must bring stock back to 7 in both warehouses. ABS keeps opposite leftovers from
    // cancelling, so the check proves every quantity and amount column is back to zero.
    postStock(db, rule, h, lines, -1);
    postLedger(db, rule, h, lines, 1, -1);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 7.0);
    QCOMPARE(f.stock(QStringLiteral("W2"), QStringLiteral("P01")), 7.0);
    QCOMPARE(
        store::scalar(db, QStringLiteral("SELECT "
                                         "SUM(ABS(rksl)+ABS(rkje)+ABS(xssl)+ABS(xsje)+ABS(qtrksl)+"
                                         "ABS(qtrkje)+ABS(qtcksl)+ABS(qtckje)) FROM jxc"))
            .toDouble(),
        0.0);
}

// No rows exist yet for W1/P02, so posting must create one stock row and exactly one ledger row.
// The ledger row holds 4 units at 2.5, an amount of 10, with every other column at 0.
void TestStockRules::firstPostingCreatesRows() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentHeader h;
    h.ckid = QStringLiteral("W1");
    const QVector<DocumentLine> lines{line(QStringLiteral("P02"), 4, 2.5)};
    const StockRule& rule = stockRule(KindId::PurchaseInbound);
    postStock(f.db(), rule, h, lines, +1);
    postLedger(f.db(), rule, h, lines, 1, +1);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P02")), 4.0);
    QCOMPARE(f.ledgerRows(1, QStringLiteral("W1"), QStringLiteral("P02")), 1);
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P02"), QStringLiteral("rksl")), 4.0);
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P02"), QStringLiteral("rkje")),
             10.0);
    for (const char* column :
         {"qcsl", "qcje", "xssl", "xsje", "qtrksl", "qtrkje", "qtcksl", "qtckje"})
        QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P02"), QLatin1String(column)),
                 0.0);

    // Voiding leaves the rows at 0.
    postStock(f.db(), rule, h, lines, -1);
    // After voiding, the rows remain with value 0 rather than being deleted: hasStockRow is still
    // true and ledgerRows still counts 1.
    postLedger(f.db(), rule, h, lines, 1, -1);
    QVERIFY(f.hasStockRow(QStringLiteral("W1"), QStringLiteral("P02")));
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P02")), 0.0);
    QCOMPARE(f.ledgerRows(1, QStringLiteral("W1"), QStringLiteral("P02")), 1);
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P02"), QStringLiteral("rksl")), 0.0);
}

// Unlike a purchase inbound, an opening-stock ledger posting on a pair with no ledger row creates
// none. Its stock posting, however, still sets the stock to 10.
void TestStockRules::openingStockChangesOnlyExistingLedgerRows() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentHeader h;
    h.ckid = QStringLiteral("W1");
    const StockRule& rule = stockRule(KindId::OpeningStock);
    postLedger(f.db(), rule, h, {line(QStringLiteral("P01"), 10, 2)}, 1, +1);
    QCOMPARE(f.ledgerRows(1, QStringLiteral("W1"), QStringLiteral("P01")), 0);
    postStock(f.db(), rule, h, {line(QStringLiteral("P01"), 10, 2)}, +1);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 10.0);
}

// A pair whose rebuilt stock summed to 0 has no row; taking a document out of it must still
// leave stock equal to the remaining lines.
void TestStockRules::undoWithoutStockRowKeepsStockEqualToLines() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentHeader h;
    h.ckid = QStringLiteral("W3");
    // With no stock row present, the -1 posting must insert one starting from 0. 0 - 5 gives the
    // -5 checked below.
    postStock(f.db(), stockRule(KindId::PurchaseInbound), h, {line(QStringLiteral("P03"), 5, 1)},
              -1);
    QVERIFY(f.hasStockRow(QStringLiteral("W3"), QStringLiteral("P03")));
    QCOMPARE(f.stock(QStringLiteral("W3"), QStringLiteral("P03")), -5.0);
}

// Two workstations, each in its own thread and connection, add to the same stock and ledger
// pair (which does not exist at first) many times: one row each, and no addition lost.
void TestStockRules::upsertsUnderTwoWorkstations() {
    // Each failure to open a connection and each DbError in a round counts as a failure. The test
    // demands zero failures, so a lost race on the insert shows up here.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    constexpr int kRounds = 40;
    std::atomic<int> failures{0};
    // Each thread opens its own LoginContext through openHere and closes it with closeHere when
    // done. The connection is therefore used only on the thread that opened it.
    auto worker = [&](double quantity) {
        store::LoginContext ctx;
        QString error;
        if (!f.set().openHere(ctx, &error)) {
            ++failures;
            return;
        }
        DocumentHeader h;
        h.ckid = QStringLiteral("W2");
        const QVector<DocumentLine> lines{line(QStringLiteral("P04"), quantity, 1)};
        const StockRule& rule = stockRule(KindId::PurchaseInbound);
        // Every round posts stock and ledger inside one UnitOfWork and commits it, so both tables
        // grow together or not at all.
        for (int i = 0; i < kRounds; ++i) {
            try {
                store::UnitOfWork uow(ctx.db());
                postStock(ctx.db(), rule, h, lines, +1);
                postLedger(ctx.db(), rule, h, lines, 1, +1);
                uow.commit();
            } catch (const store::DbError&) {
                ++failures;
            }
        }
        f.set().closeHere(ctx);
    };
    // The threads add 1 and 2 per round, so after 40 rounds each the pair must hold 40 * (1 + 2) =
    // 120.
    std::unique_ptr<QThread> a(QThread::create(worker, 1.0));
    std::unique_ptr<QThread> b(QThread::create(worker, 2.0));
    a->start();
    b->start();
    // Waits up to 60000 ms per thread. A false return fails the test instead of leaving it
    // blocked.
    QVERIFY(a->wait(60000));
    QVERIFY(b->wait(60000));
    QCOMPARE(failures.load(), 0);
    // Exactly one KuCun row for W2/P04 shows that the two first inserts did not both create a row.
    QCOMPARE(store::scalar(f.db(), QStringLiteral(
                                       "SELECT COUNT(*) FROM KuCun WHERE ckid='W2' AND spid='P04'"))
                 .toInt(),
             1);
    QCOMPARE(f.ledgerRows(1, QStringLiteral("W2"), QStringLiteral("P04")), 1);
    QCOMPARE(f.stock(QStringLiteral("W2"), QStringLiteral("P04")), 3.0 * kRounds);
    QCOMPARE(f.ledger(1, QStringLiteral("W2"), QStringLiteral("P04"), QStringLiteral("rksl")),
             3.0 * kRounds);
}

// Each existing row is "table|LX|number". The expected number is one past the highest counter of
// the same kind; for instance, cgrk100007 and cgrk100041 give cgrk100042. Rows with another LX or
// another prefix are ignored, and an empty table starts at 100000.
void TestStockRules::numbering_data() {
    QTest::addColumn<KindId>("kindId");
    QTest::addColumn<QStringList>("existing"); // "table|LX|number"
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first purchase inbound") << KindId::PurchaseInbound << QStringList() << "001"
                                            << "cgrk100000";
    QTest::newRow("after cgrk100041")
        << KindId::PurchaseInbound << QStringList{"rukudH|1|cgrk100007", "rukudH|1|cgrk100041"}
        << "001"
        << "cgrk100042";
    QTest::newRow("other kinds in the same table do not count")
        << KindId::PurchaseInbound << QStringList{"rukudH|2|qtrk100050", "rukudH|3|qcjc100070"}
        << "001"
        << "cgrk100000";
    QTest::newRow("other inbound")
        << KindId::OtherInbound << QStringList{"rukudH|1|cgrk100041", "rukudH|2|qtrk100050"}
        << "001"
        << "qtrk100051";
    // The counter comes from the digits before the user suffix: xsck100005 followed by 01 gives
    // xsck100006 followed by the current user's 02.
    QTest::newRow("sales outbound appends the user")
        << KindId::SalesOutbound << QStringList{"CuKudH|1|xsck10000501"} << "02"
        << "xsck10000602";
    QTest::newRow("transfer") << KindId::Transfer << QStringList{"ZuanKudH|2|zk100003"} << "001"
                              << "zk100004";
    QTest::newRow("purchase order") << KindId::PurchaseOrder << QStringList() << "001"
                                    << "cgyd100000";
    QTest::newRow("receipt voucher") << KindId::ReceiptVoucher << QStringList() << "001"
                                     << "skd1000000";
    QTest::newRow("payment voucher")
        << KindId::PaymentVoucher << QStringList{"FuKuanDH|0|fkd100009"} << "001"
        << "fkd100010";
    // When the counter is already 999999, nextNumber returns an empty string instead of a number.
    QTest::newRow("counter space used up")
        << KindId::PurchaseInbound << QStringList{"rukudH|1|cgrk999999"} << "001"
        << "";
}

// Seeds the header tables directly. FuKuanDH rows only get FKDID; every other table gets RKDID and
// LX so kind filtering can be exercised.
void TestStockRules::numbering() {
    QFETCH(KindId, kindId);
    QFETCH(QStringList, existing);
    QFETCH(QString, userId);
    QFETCH(QString, expected);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    for (const QString& row : existing) {
        const QStringList parts = row.split(QLatin1Char('|'));
        if (parts[0] == QLatin1String("FuKuanDH"))
            store::exec(f.db(), QStringLiteral("INSERT INTO FuKuanDH (FKDID) VALUES (?)"),
                        {parts[2]});
        else
            store::exec(f.db(),
                        QStringLiteral("INSERT INTO %1 (RKDID, LX) VALUES (?, ?)").arg(parts[0]),
                        {parts[2], parts[1].toInt()});
    }
    QCOMPARE(nextNumber(f.db(), kind(kindId), userId), expected);
}

// numberCounter returns -1 for a wrong prefix, a non-digit in the counter, or a number too short
// to hold six counter digits.
void TestStockRules::numberParts_data() {
    QTest::addColumn<KindId>("kindId");
    QTest::addColumn<QString>("number");
    QTest::addColumn<qlonglong>("counter");
    QTest::newRow("purchase") << KindId::PurchaseInbound << "cgrk100041" << 100041LL;
    QTest::newRow("sales with user") << KindId::SalesOutbound << "xsck10000701" << 100007LL;
    QTest::newRow("transfer") << KindId::Transfer << "zk100003" << 100003LL;
    QTest::newRow("other prefix") << KindId::PurchaseInbound << "qtrk100041" << -1LL;
    QTest::newRow("not digits") << KindId::PurchaseInbound << "cgrk10a041" << -1LL;
    QTest::newRow("too short") << KindId::PurchaseInbound << "cgrk1000" << -1LL;
}

void TestStockRules::numberParts() {
    QFETCH(KindId, kindId);
    QFETCH(QString, number);
    QFETCH(qlonglong, counter);
    QCOMPARE(numberCounter(kind(kindId), number), counter);
    // mid(4 + 6) is whatever follows a four-character prefix and six digits: "01" for
    // xsck10000701, and empty for cgrk100041 and zk100003. formatNumber must rebuild the original
    // string from the counter and that suffix.
    if (counter >= 0)
        QCOMPARE(formatNumber(kind(kindId), counter, number.mid(4 + 6)), number);
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestStockRules)
#include "tst_stockrules.moc"
