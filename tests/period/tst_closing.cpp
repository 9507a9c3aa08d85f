// Month-end closing: the opening it carries, a second closing before the re-login, the
// refusals, a failure in the middle, the write lock and the backup written first; and the
// guard that refuses a workstation still logged into a closed period when it writes.

#include "documents/posting.h"
#include "funds/settlement.h"
#include "funds/voucherposting.h"
#include "period/closing.h"
#include "period/rebuild.h"
#include "store/backup.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QtTest>
#include <functional>

using store::exec;
using testsupport::snapshotOf;

namespace {

// Snapshot queries for the tables a closing writes. Each has an ORDER BY, so two snapshots compare
// equal only when their rows are equal.
const QStringList kClosingTables{QStringLiteral("SELECT * FROM jxc ORDER BY kjqj, ckid, spid"),
                                 QStringLiteral("SELECT * FROM KJQJ ORDER BY QJ"),
                                 QStringLiteral("SELECT * FROM KuCun ORDER BY ckid, spid"),
                                 QStringLiteral("SELECT * FROM GonYinShang ORDER BY GYSID")};

// Everything the writers of documents, vouchers and settlement may change.
const QStringList kWrittenTables{QStringLiteral("SELECT * FROM rukudH ORDER BY RKDID"),
                                 QStringLiteral("SELECT * FROM rukud ORDER BY RKDID, HID"),
                                 QStringLiteral("SELECT * FROM CuKudH ORDER BY RKDID"),
                                 QStringLiteral("SELECT * FROM FuKuanDH ORDER BY FKDID"),
                                 QStringLiteral("SELECT * FROM KuCun ORDER BY ckid, spid"),
                                 QStringLiteral("SELECT * FROM jxc ORDER BY kjqj, ckid, spid"),
                                 QStringLiteral("SELECT * FROM GonYinShang ORDER BY GYSID")};

// A new login of `ctx` on `date`: the current period is read again, as the login does.
void relogin(doctest::DocFixture& f, store::LoginContext& ctx, const QDate& date) {
    // The period start assumes year 2026, with the month equal to the period. Period 2, for
    // example, runs from 2026-02-01 to 2026-02-28: the first of the next month minus one day.
    f.login(ctx, date);
    ctx.state.period = period::currentPeriod(f.db());
    ctx.state.periodStart = QDate(2026, ctx.state.period, 1);
    ctx.state.periodEnd = ctx.state.periodStart.addMonths(1).addDays(-1);
}

// A new purchase inbound of 2 P01 at 10 from S1 into W1, as the window hands it to the save.
documents::Document purchaseOf(const QDate& date) {
    documents::Document doc;
    doc.header.lx = 1;
    doc.header.gysid = QStringLiteral("S1");
    doc.header.ckid = QStringLiteral("W1");
    doc.header.ywyid = QStringLiteral("Y1");
    doc.header.rq = date;
    documents::DocumentLine line;
    line.spid = QStringLiteral("P01");
    line.sl = 2;
    line.jg = 10;
    // The amount is quantity times price: 2 x 10 = 20.
    line.je = 20;
    doc.lines << line;
    return doc;
}

// One ledger row of period 1.
struct Pair {
    QString ckid, spid;
    // Ten values in pairs of quantity and amount: opening, purchases, sales, other inbound, other
    // outbound, as the traces in carriedOpening_data bear out.
    QVector<double> values;
};

} // namespace

// Registers the vector type so QTest can hold it as a column.
Q_DECLARE_METATYPE(QVector<Pair>)

class ClosingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void carriedOpening_data();
    void carriedOpening();
    void closingAgainBeforeReloginGivesTheSameResult();
    void refusals_data();
    void refusals();
    void failureLeavesEverything_data();
    void failureLeavesEverything();
    void closingHoldsTheWriteLock();
    void backupWrittenFirst();
    void backupNamesNeverReplaceAFile();
    void writerInClosedPeriodRefused_data();
    void writerInClosedPeriodRefused();
};

void ClosingTest::initTestCase_data() {
    testsupport::addEngineRows();
}

// First row: an opening of 10 at 20 plus purchases of 10 at 40 gives 20 at 60, an average of 3.
// Selling 15 leaves 5 at 15, and the sales amount 75 plays no part. Second row: 4 at 8 plus other
// inbound of 6 at 18 gives 10 at 26, an average of 2.6. Other outbound of 2 leaves 8 at 20.8, and
// its amount of 100 is unused.
void ClosingTest::carriedOpening_data() {
    QTest::addColumn<QVector<Pair>>("period1");
    QTest::addColumn<QString>("expected");
    QTest::newRow("opening 10 at 20, purchases 10 for 40, sales 15: 5 at cost 3")
        << QVector<Pair>{{"W1", "P01", {10, 20, 10, 40, 15, 75, 0, 0, 0, 0}}}
        << "W1/P01=5,15,0,0,0,0,0,0,0,0";
    QTest::newRow("other inbound and outbound count, at the average cost")
        << QVector<Pair>{{"W1", "P01", {0, 0, 4, 8, 0, 0, 6, 18, 2, 100}}}
        << "W1/P01=8,20.8,0,0,0,0,0,0,0,0";
    QTest::newRow("stock -5 with nothing received is not carried")
        << QVector<Pair>{{"W1", "P01", {0, 0, 0, 0, 5, 25, 0, 0, 0, 0}}} << "";
    // W1 ends at 10 - 4 - 6 = 0 and is dropped, while W2 keeps 3 at 9.
    QTest::newRow("stock exactly 0 is not carried")
        << QVector<Pair>{{"W1", "P01", {10, 20, 0, 0, 4, 20, 0, 0, 6, 30}},
                         {"W2", "P02", {0, 0, 3, 9, 0, 0, 0, 0, 0, 0}}}
        << "W2/P02=3,9,0,0,0,0,0,0,0,0";
    // An opening of 1 at 2 with 3 sold gives -2 at the average of 2, which is -4. It is carried
    // because something was received.
    QTest::newRow("negative stock of a received product is carried")
        << QVector<Pair>{{"W1", "P01", {1, 2, 0, 0, 3, 9, 0, 0, 0, 0}}}
        << "W1/P01=-2,-4,0,0,0,0,0,0,0,0";
}

void ClosingTest::carriedOpening() {
    QFETCH(QVector<Pair>, period1);
    QFETCH(QString, expected);
    doctest::DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    for (const Pair& p : period1)
        testsupport::Builder(f.db()).ledger(1, p.ckid, p.spid, p.values);
    // Rows a partial run might have left in period 2 are replaced.
    testsupport::Builder(f.db()).ledger(2, "W3", "P05", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    // The stock table must come through the closing untouched.
    const QString stock = snapshotOf(f.db(), {QStringLiteral("SELECT * FROM KuCun")});
    const QString period1Before = testsupport::ledgerText(f.db(), 1);

    const frame::Valued<period::ClosingDone> done = period::closePeriod(f.ctx(), QString());
    QVERIFY2(done.ok(), qPrintable(done.result.error + done.result.technical));
    // value.period is the period that was just closed.
    QCOMPARE(done.value.period, 1);
    QCOMPARE(testsupport::ledgerText(f.db(), 2), expected);
    QCOMPARE(testsupport::ledgerText(f.db(), 1), period1Before);
    QCOMPARE(period::currentPeriod(f.db()), 2);
    // Exactly one period is marked closed.
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM KJQJ WHERE JZ=1")).toInt(),
             1);
    QCOMPARE(snapshotOf(f.db(), {QStringLiteral("SELECT * FROM KuCun")}), stock);
}

void ClosingTest::closingAgainBeforeReloginGivesTheSameResult() {
    doctest::DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).ledger(1, "W1", "P01", {10, 20, 10, 40, 15, 75, 0, 0, 0, 0});
    testsupport::Builder(f.db()).ledger(1, "W2", "P02", {0, 0, 3, 9, 0, 0, 0, 0, 0, 0});
    QVERIFY(period::closePeriod(f.ctx(), QString()).ok());
    // The state after the first closing, which a repeat from the same login must reproduce.
    const QString once = snapshotOf(f.db(), kClosingTables);
    // The same login closes again: the same result.
    QVERIFY(period::closePeriod(f.ctx(), QString()).ok());
    QCOMPARE(snapshotOf(f.db(), kClosingTables), once);

    // Meanwhile another workstation, logged in to period 2, has booked a purchase there: a
    // further closing from the old login keeps it.
    auto other = f.workstation();
    // This workstation logs in after the closing, so it reads period 2 as current.
    relogin(f, *other, QDate(2026, 2, 10));
    QCOMPARE(other->state.period, 2);
    documents::Document doc = purchaseOf(QDate(2026, 2, 10));
    QVERIFY(
        documents::saveDocument(*other, documents::kind(documents::KindId::PurchaseInbound), doc)
            .ok());
    const QString withPurchase = testsupport::ledgerText(f.db(), 2);
    // The carried 5 at 15, plus the purchase of 2 at 20 in the purchase columns.
    QCOMPARE(withPurchase, QStringLiteral("W1/P01=5,15,2,20,0,0,0,0,0,0; "
                                          "W2/P02=3,9,0,0,0,0,0,0,0,0"));
    // The old login, still at period 1, closes again, and period 2 keeps the purchase.
    QVERIFY(period::closePeriod(f.ctx(), QString()).ok());
    QCOMPARE(testsupport::ledgerText(f.db(), 2), withPurchase);

    // After the re-login the next closing closes period 2.
    relogin(f, f.ctx(), QDate(2026, 2, 15));
    QCOMPARE(f.ctx().state.period, 2);
    QCOMPARE(period::closePeriod(f.ctx(), QString()).value.period, 2);
    // Carried into period 3: 5 + 2 = 7 at 15 + 20 = 35, with W2 unchanged at 3 at 9.
    QCOMPARE(testsupport::ledgerText(f.db(), 3),
             QStringLiteral("W1/P01=7,35,0,0,0,0,0,0,0,0; W2/P02=3,9,0,0,0,0,0,0,0,0"));
}

void ClosingTest::refusals_data() {
    QTest::addColumn<int>("current"); // the current period in KJQJ
    QTest::addColumn<int>("login");   // the period of the login
    QTest::addColumn<QString>("main");
    // Period 12 cannot be closed. A login at 1 while the current period is 3 must log in again. A
    // login period of 0 is refused as well.
    QTest::newRow("period 12 stays open") << 12 << 12 << "本期不能结转!";
    QTest::newRow("a login two closings behind") << 3 << 1 << "请重新登录帐套!";
    QTest::newRow("no login period") << 1 << 0 << "本期不能结转!";
}

void ClosingTest::refusals() {
    QFETCH(int, current);
    QFETCH(int, login);
    QFETCH(QString, main);
    doctest::DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).periods(2026, current);
    testsupport::Builder(f.db()).ledger(1, "W1", "P01", {10, 20, 0, 0, 0, 0, 0, 0, 0, 0});
    f.ctx().state.period = login;
    // Taken before the call, to show that a refusal writes nothing.
    const QString before = snapshotOf(f.db(), kClosingTables);
    const frame::Valued<period::ClosingDone> done = period::closePeriod(f.ctx(), QString());
    QCOMPARE(done.result.status, frame::Result::Status::Refused);
    QCOMPARE(done.result.prompt.main, main);
    QCOMPARE(snapshotOf(f.db(), kClosingTables), before);
}

void ClosingTest::failureLeavesEverything_data() {
    QTest::addColumn<QString>("failing");
    // Each row names the table whose writes the guard makes fail.
    QTest::newRow("writing the next period's opening") << "jxc";
    QTest::newRow("marking the period closed, after the opening") << "KJQJ";
}

void ClosingTest::failureLeavesEverything() {
    QFETCH(QString, failing);
    doctest::DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).ledger(1, "W1", "P01", {10, 20, 10, 40, 15, 75, 0, 0, 0, 0});
    testsupport::Builder(f.db()).ledger(2, "W3", "P05", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    const QString before = snapshotOf(f.db(), kClosingTables);
    frame::Valued<period::ClosingDone> done;
    {
        // The guard is scoped so that the fault ends before the checks and before the second run.
        testsupport::FailingTable guard(f.db(), failing);
        done = period::closePeriod(f.ctx(), QString());
    }
    QCOMPARE(done.result.status, frame::Result::Status::Failed);
    QCOMPARE(done.result.error, QStringLiteral("结转失败，本期未结转。"));
    // The stale W3 row in period 2 survives too, so the rewrite of the opening and the closed mark
    // are undone together.
    QCOMPARE(snapshotOf(f.db(), kClosingTables), before);
    QCOMPARE(period::currentPeriod(f.db()), 1);
    // Run again without the fault, it closes as a single run would.
    QVERIFY(period::closePeriod(f.ctx(), QString()).ok());
    QCOMPARE(testsupport::ledgerText(f.db(), 2), QStringLiteral("W1/P01=5,15,0,0,0,0,0,0,0,0"));
}

void ClosingTest::closingHoldsTheWriteLock() {
    // While another workstation is in the middle of a save, the closing waits for it; here
    // it gives up after a short busy timeout and changes nothing.
    doctest::DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).ledger(1, "W1", "P01", {10, 20, 0, 0, 0, 0, 0, 0, 0, 0});
    auto other = f.workstation();
    const QString before = snapshotOf(f.db(), kClosingTables);
    // A short lock wait keeps the test from hanging on the held lock.
    store::Dialect::of(f.db()).setLockWait(f.db(), 50);
    // The backup before the closing is of the account-set file.
    const QString backup =
        f.set().path().isEmpty() ? QString() : f.set().folder() + QStringLiteral("/b.dbk");
    // The open unit of work on the other workstation stands for a save in progress. It is released
    // only after the closing returns.
    auto save = std::make_unique<store::UnitOfWork>(other->db());
    const frame::Valued<period::ClosingDone> done = period::closePeriod(f.ctx(), backup);
    save.reset();
    QCOMPARE(done.result.status, frame::Result::Status::Failed);
    QCOMPARE(snapshotOf(f.db(), kClosingTables), before);
    // The failed closing leaves no backup file behind.
    QVERIFY(!QFileInfo::exists(f.set().folder() + QStringLiteral("/b.dbk")));
}

void ClosingTest::backupWrittenFirst() {
    doctest::DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    if (f.set().path().isEmpty())
        QSKIP("the backup before closing is a copy of the account-set file");
    testsupport::Builder(f.db()).ledger(1, "W1", "P01", {10, 20, 10, 40, 15, 75, 0, 0, 0, 0});
    const QString before = snapshotOf(f.db(), kClosingTables);
    // The name lies in the account set's folder and holds the closing date and the period.
    const QString path = period::closingBackupPath(f.set().path(), QDate(2026, 1, 31), 1);
    QCOMPARE(QFileInfo(path).dir().absolutePath(), QFileInfo(f.set().path()).dir().absolutePath());
    QVERIFY2(QFileInfo(path).fileName().contains(QStringLiteral("2026年01月31日")) &&
                 QFileInfo(path).fileName().contains(QStringLiteral("第1期")),
             qPrintable(path));
    const frame::Valued<period::ClosingDone> done = period::closePeriod(f.ctx(), path);
    QVERIFY(done.ok());
    QCOMPARE(done.value.backupPath, path);
    QString error;
    QVERIFY2(store::verifyBackup(path, &error), qPrintable(error));
    // The backup holds the account set as it was right before the closing.
    const QString restored = f.set().folder() + QStringLiteral("/restored.Kvz");
    // The backup is restored into a new file and compared with the snapshot taken before the
    // closing. This shows it was written before any change.
    QVERIFY2(store::restoreAccountSet(path, restored, {}, &error), qPrintable(error));
    {
        testsupport::TempAccountSet copy(restored);
        REQUIRE_ACCOUNT_SET(copy);
        QCOMPARE(snapshotOf(copy.db(), kClosingTables), before);
    }

    // A backup that cannot be written stops the closing before anything changes.
    relogin(f, f.ctx(), QDate(2026, 2, 15));
    const QString closed = snapshotOf(f.db(), kClosingTables);
    const frame::Valued<period::ClosingDone> failed =
        period::closePeriod(f.ctx(), f.set().folder() + QStringLiteral("/无此目录/b.dbk"));
    QCOMPARE(failed.result.status, frame::Result::Status::Failed);
    QCOMPARE(failed.result.error, QStringLiteral("结转前的备份失败，本期未结转。"));
    QCOMPARE(snapshotOf(f.db(), kClosingTables), closed);
}

void ClosingTest::backupNamesNeverReplaceAFile() {
    QTemporaryDir dir;
    const QString set = dir.filePath(QStringLiteral("帐套.Kvz"));
    const QString first = period::closingBackupPath(set, QDate(2026, 3, 31), 3);
    // The name is the set's base name, then the date, then the period.
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("帐套_2026年03月31日_第3期结转前.dbk"));
    // Creates an empty file at that name, so the second call has to append (2).
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = period::closingBackupPath(set, QDate(2026, 3, 31), 3);
    QCOMPARE(QFileInfo(second).fileName(),
             QStringLiteral("帐套_2026年03月31日_第3期结转前(2).dbk"));
}

void ClosingTest::writerInClosedPeriodRefused_data() {
    QTest::addColumn<QString>("action");
    // Each row names one write path; the same text picks the branch in the test.
    for (const char* a : {"save purchase inbound", "modify and save purchase inbound",
                          "void purchase inbound", "settle purchase inbound", "save sales outbound",
                          "save payment voucher", "void payment voucher", "settlement window"})
        QTest::newRow(a) << QString::fromLatin1(a);
}

void ClosingTest::writerInClosedPeriodRefused() {
    QFETCH(QString, action);
    doctest::DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const documents::KindDescriptor& purchase = documents::kind(documents::KindId::PurchaseInbound);
    // A stored open purchase, prepaid money and a payment voucher, all in period 1.
    documents::Document doc = purchaseOf(QDate(2026, 1, 15));
    documents::Document stored = doc;
    // Saving fills in the stored document's rkdid, which the void and settle branches use.
    QVERIFY(documents::saveDocument(f.ctx(), purchase, stored).ok());
    f.pay(QStringLiteral("S1"), 100);
    const funds::VoucherKind& payment = funds::voucherKind(funds::VoucherKindId::Payment);
    funds::Voucher voucher;
    voucher.header.gysid = QStringLiteral("S1");
    voucher.header.rq = QDate(2026, 1, 15);
    voucher.lines << funds::VoucherLine{0, QStringLiteral("商品款"), 30};
    QVERIFY(funds::saveVoucher(f.ctx(), payment, voucher, {}).ok());

    // Another workstation closes period 1; this one has not logged in again.
    auto closer = f.workstation();
    // The closer logs in while period 1 is current and closes it. f.ctx still carries period 1.
    f.login(*closer);
    QVERIFY(period::closePeriod(*closer, QString()).ok());
    const QString before = snapshotOf(f.db(), kWrittenTables);

    frame::Result r;
    // Each branch calls a different writer, and every one must be refused with the same prompt.
    if (action == QLatin1String("save purchase inbound")) {
        documents::Document fresh = doc;
        r = documents::saveDocument(f.ctx(), purchase, fresh).result;
    } else if (action == QLatin1String("modify and save purchase inbound")) {
        stored.lines[0].sl = 3;
        stored.lines[0].je = 30;
        r = documents::saveDocument(f.ctx(), purchase, stored).result;
    } else if (action == QLatin1String("void purchase inbound")) {
        r = documents::voidDocument(f.ctx(), purchase, stored.header.rkdid);
    } else if (action == QLatin1String("settle purchase inbound")) {
        r = documents::settleDocument(f.ctx(), purchase, stored.header.rkdid);
    } else if (action == QLatin1String("save sales outbound")) {
        documents::Document sale = doc;
        sale.header.gysid = QStringLiteral("K1");
        sale.lines[0].sl = 1;
        sale.lines[0].je = 10;
        r = documents::saveDocument(f.ctx(), documents::kind(documents::KindId::SalesOutbound),
                                    sale)
                .result;
    } else if (action == QLatin1String("save payment voucher")) {
        funds::Voucher fresh;
        fresh.header.gysid = QStringLiteral("S1");
        fresh.header.rq = QDate(2026, 1, 15);
        fresh.lines << funds::VoucherLine{0, QStringLiteral("商品款"), 50};
        r = funds::saveVoucher(f.ctx(), payment, fresh, {}).result;
    } else if (action == QLatin1String("void payment voucher")) {
        r = funds::voidVoucher(f.ctx(), payment, voucher.header.fkdid);
    } else {
        // The stored purchase is the only open document for S1, and it is marked for settlement.
        const funds::SettlementKind& kind =
            funds::settlementKind(funds::SettlementKindId::Purchase);
        QVector<funds::OpenDocument> open =
            funds::loadOpenDocuments(f.db(), kind, QStringLiteral("S1"));
        QCOMPARE(open.size(), 1);
        open[0].marked = true;
        r = funds::settleDocuments(f.ctx(), kind, QStringLiteral("S1"), open);
    }
    QCOMPARE(r.status, frame::Result::Status::Refused);
    QCOMPARE(r.prompt.title, QStringLiteral("提示！"));
    QCOMPARE(r.prompt.detail, QStringLiteral("注意：第 1 期已经结转，不能再记入该期!"));
    QCOMPARE(r.prompt.main, QStringLiteral("请重新登录帐套!"));
    // Nothing in the written tables changed.
    QCOMPARE(snapshotOf(f.db(), kWrittenTables), before);

    // After the re-login the same workstation writes again, into period 2.
    relogin(f, f.ctx(), QDate(2026, 2, 15));
    documents::Document fresh = doc;
    fresh.header.rq = QDate(2026, 2, 15);
    // Saving a copy dated in period 2 now succeeds.
    QVERIFY(documents::saveDocument(f.ctx(), purchase, fresh).ok());
}

// No widgets are used, so the test needs no GUI application.
QTEST_GUILESS_MAIN(ClosingTest)
#include "tst_closing.moc"
