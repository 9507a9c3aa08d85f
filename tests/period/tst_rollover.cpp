// Year-end rollover: the new year opens with the old closing as its opening, the partners'
// amounts and the masters carried and a consistent account set; the old account set is left
// as it was (a file byte for byte; a server account set may be the old one too); an existing file
// is replaced only when asked, written over in place and only while nobody is logged in to
// it; a failure leaves no file.

#include "period/rebuild.h"
#include "period/rollover.h"
#include "store/auditlog.h"
#include "store/dialect.h"
#include "store/location.h"
#include "store/restoremark.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtTest>
#include <memory>

using store::exec;
using testsupport::Builder;
using testsupport::DocumentSpec;
using testsupport::snapshotOf;

namespace {

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The account set the rollover reads, on the engine of the row. On the server the rollover
// finds its source through the workstation's location, so it runs on a workstation opened by
// that location; on a file, on the fixture's own.
struct Source {
    testsupport::TempAccountSet set{testsupport::globalEngine()};
    store::LoginContext server;
    QString openError;
    Source() {
        if (set.engine() == testsupport::Engine::PostgreSQL && set.isValid() &&
            !server.open(set.access(), &openError))
            openError = QStringLiteral("cannot open the server account set: ") + openError;
    }
    bool onServer() const { return set.engine() == testsupport::Engine::PostgreSQL; }
    store::LoginContext& ctx() { return onServer() ? server : set.ctx(); }
    QSqlDatabase db() { return ctx().db(); }
    // The files in the fixture's folder before the rollover: the account-set file; none on
    // the server.
    int ownFiles() const { return onServer() ? 0 : 1; }
    // What the rollover must leave as it was: the file byte for byte; on the server every
    // row of every table.
    QByteArray state() {
        if (!onServer())
            return hashOf(set.path());
        QStringList queries;
        for (const store::Table& table : store::schemaTables())
            if (!store::Dialect::of(db()).columnsOf(db(), table.name).isEmpty())
                queries << QStringLiteral("SELECT * FROM %1 ORDER BY 1")
                               .arg(store::Dialect::portableName(table.name));
        return testsupport::snapshotOf(db(), queries).toUtf8();
    }
};

#define REQUIRE_SOURCE(source)                                                                     \
    REQUIRE_ACCOUNT_SET((source).set);                                                             \
    QVERIFY2((source).openError.isEmpty(), qPrintable((source).openError))

// A file that is not an account set, to be kept or replaced.
bool writeKeepMe(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("keep me") == 7;
}

DocumentSpec document(const QString& header, const QString& lines, const QString& number, int lx,
                      const QString& gysid, double sl, double jg, int zt = 0, int sfjs = 0) {
    DocumentSpec d;
    d.headerTable = header;
    d.lineTable = lines;
    d.number = number;
    d.lx = lx;
    d.ckid = QStringLiteral("01");
    d.gysid = gysid;
    d.ywyid = QStringLiteral("Y1");
    d.date = QDate(2026, 12, 10);
    d.period = 12;
    d.zt = zt;
    d.sfjs = sfjs;
    d.lines = {{QStringLiteral("A"), sl, jg}};
    return d;
}

// December 2026 current: a closing to carry, partners with open amounts, orders.
void setUp(store::LoginContext& ctx) {
    const QSqlDatabase db = ctx.db();
    Builder(db)
        .warehouse(QStringLiteral("01"), QStringLiteral("总仓"))
        .warehouse(QStringLiteral("02"), QStringLiteral("门市"))
        .product(QStringLiteral("A"), QStringLiteral("甲"))
        .product(QStringLiteral("B"), QStringLiteral("乙"))
        .supplier(QStringLiteral("S1"), QStringLiteral("供一"))
        .customer(QStringLiteral("K1"), QStringLiteral("客一"))
        .salesman(QStringLiteral("Y1"), QStringLiteral("张三"))
        .user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("1234"), true,
              {QStringLiteral("301")})
        .periods(2026, 12)
        .enabled()
        // Unsettled 500, settled 300, paid 1000; a customer's unsettled sale.
        .document(document("rukudH", "rukud", "cgrk100000", 1, "S1", 100, 5))
        .document(document("rukudH", "rukud", "cgrk100001", 1, "S1", 100, 3, 1, 1))
        .document(document("rukudH", "rukud", "cgrk100002", 1, "S1", 9, 9, 4))
        .document(document("CuKudH", "CuKuD", "xsck100000001", 1, "K1", 2, 40))
        .document(document("rukudH", "rukud", "qtrk100000", 2, "", 1, 1))
        // Returns against the partners' accounts: open, and a void one.
        .document(document("CuKudH", "CuKuD", "cgth100000", 3, "S1", 2, 5))
        .document(document("CuKudH", "CuKuD", "cgth100001", 3, "S1", 1, 5, 4))
        .document(document("rukudH", "rukud", "xsth100000", 4, "K1", 1, 40))
        .document(document("YuRuKuH", "YuRuKud", "cgyd100000", 1, "S1", 5, 1))
        .document(document("YuRuKuH", "YuRuKud", "cgyd100001", 1, "S1", 6, 1, 3))
        // A stocktake counted but not posted: it belongs to the old year's stock.
        .document(document("PanDianH", "PanDianD", "pd100000", 1, "", 0, 3));
    exec(db, QStringLiteral("INSERT INTO FuKuanDH (FKDID, GYSID, RQ, ZT, sfjs, totalJE) "
                            "VALUES ('fkd100000', 'S1', '2026-12-11', 0, 0, 1000)"));
    exec(db, QStringLiteral("INSERT INTO FuKuanD (FKDID, HID, FKXM, JE) "
                            "VALUES ('fkd100000', 0, '商品款', 1000)"));
    QVERIFY(period::rebuildBalances(db).ok());
    // A purchase of November voided in December: its posting into December is recorded.
    exec(db, QStringLiteral("INSERT INTO jxckq (rkdid, kjqj, djqj, ckid, spid, rksl, rkje) "
                            "VALUES ('cgrk100003', 12, 11, '01', 'B', -2, -6)"));
    Builder(db).ledger(12, "01", "A", {10, 20, 10, 40, 15, 75, 0, 0, 0, 0}); // 5 at cost 3
    Builder(db).ledger(12, "02", "B", {0, 0, 3, 9, 0, 0, 0, 0, 0, 0});       // 3 at 3
    Builder(db).ledger(12, "02", "A", {0, 0, 0, 0, 5, 25, 0, 0, 0, 0});      // -5: not carried
    Builder(db).ledger(12, "01", "B", {4, 8, 0, 0, 4, 12, 0, 0, 0, 0});      // 0: not carried
    exec(db, QStringLiteral("UPDATE Useright SET dl=1 WHERE USERID='001'"));
    ctx.state.userId = QStringLiteral("001");
    ctx.state.period = 12;
}

const QStringList kCarried{
    QStringLiteral("SELECT * FROM ShangPin ORDER BY SpID"),
    QStringLiteral("SELECT * FROM CHANGKU ORDER BY CKID"),
    QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM GonYinShang ORDER BY GYSID"),
    QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM KeHu ORDER BY GYSID"),
    QStringLiteral("SELECT * FROM FuKuanDH ORDER BY FKDID"),
    QStringLiteral(
        "SELECT USERID, USERM, PASSWORD, \"301\", \"102\" FROM Useright ORDER BY USERID")};

} // namespace

class RolloverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void newYearOpensWithTheOldClosing();
    void refusals_data();
    void refusals();
    void existingFileReplacedOnlyWhenAsked();
    void accountSetInUseNotReplaced();
    void failureLeavesNoFile();
};

void RolloverTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void RolloverTest::newYearOpensWithTheOldClosing() {
    Source source;
    REQUIRE_SOURCE(source);
    setUp(source.ctx());
    exec(source.db(), QStringLiteral("UPDATE GSXX SET GSJC='华润', year='2026'"));
    {
        store::UnitOfWork work(source.db());
        store::writeAudit(source.ctx(), {QStringLiteral("作废"),
                                         QStringLiteral("采购入库"),
                                         QStringLiteral("cgrk100001"),
                                         {},
                                         {}});
        work.commit();
    }
    const QString carried = snapshotOf(source.db(), kCarried);
    const QByteArray oldState = source.state();
    QCOMPARE(period::rolloverYear(source.db()), 2027);
    const QString location = source.ctx().path();
    const QString proposed = period::proposedRolloverPath(location, 2027);
    QCOMPARE(QFileInfo(proposed).absolutePath(),
             QFileInfo(store::locationFolder(location)).absoluteFilePath());
    QCOMPARE(QFileInfo(proposed).fileName(),
             store::locationStem(location) + QStringLiteral("_2027年.Kvz"));
    // Beside the file; the server's proposal (in the documents folder) is written in the
    // fixture's folder instead.
    const QString target =
        source.onServer() ? source.set.folder() + QLatin1Char('/') + QFileInfo(proposed).fileName()
                          : proposed;

    const frame::Valued<period::RolloverDone> done =
        period::rollOverYear(source.ctx(), target, false);
    QVERIFY2(done.ok(),
             qPrintable(done.result.error + done.result.technical + done.result.prompt.main));
    QCOMPARE(done.value.year, 2027);
    QCOMPARE(done.value.openingRows, 2);
    QCOMPARE(source.state(), oldState);
    if (!source.onServer())
        QCOMPARE(QFileInfo(target).permissions(), QFileInfo(source.set.path()).permissions());
    // No temporary file is left beside it.
    QCOMPARE(QDir(source.set.folder()).entryList(QDir::Files | QDir::Hidden).size(),
             source.ownFiles() + 1);

    testsupport::TempAccountSet next(target);
    QVERIFY2(next.isValid(), qPrintable(next.errorString()));
    const QSqlDatabase db = next.db();
    QCOMPARE(snapshotOf(db, {QStringLiteral("SELECT QJ, QSRQ, JSRQ, JZ FROM KJQJ WHERE QJ IN (1, "
                                            "2, 12) ORDER BY QJ")}),
             QStringLiteral("1|2027-01-01|2027-01-31|0\n2|2027-02-01|2027-02-28|0\n"
                            "12|2027-12-01|2027-12-31|0\n--"));
    QCOMPARE(period::currentPeriod(db), 1);
    QCOMPARE(
        snapshotOf(db, {QStringLiteral("SELECT kjqj, ckid, spid, qcsl, qcje, rksl, xssl FROM "
                                       "jxc ORDER BY ckid, spid"),
                        QStringLiteral("SELECT ckid, spid, kcs FROM KuCun ORDER BY ckid, spid"),
                        QStringLiteral("SELECT RKDID, LX, RQ, CKID, totalSL, totalJE FROM "
                                       "rukudH WHERE LX=3 ORDER BY RKDID")}),
        QStringLiteral("1|01|A|5|15|0|0\n1|02|B|3|9|0|0\n--\n"
                       "01|A|5\n02|B|3\n--\n"
                       "qcjc100000|3|2027-01-01|01|5|15\nqcjc100001|3|2027-01-01|02|3|9\n--"));
    // Company (its year), masters, users, rights, passwords and the partners' amounts.
    QCOMPARE(snapshotOf(db, kCarried), carried);
    QCOMPARE(snapshotOf(db, {QStringLiteral("SELECT GSJC, year, qy FROM GSXX")}),
             QStringLiteral("华润|2027|1\n--"));
    QCOMPARE(store::scalar(db, QStringLiteral("SELECT SUM(dl) FROM Useright")).toInt(), 0);
    // The open order stays, the taken-over one and the goods documents of 2026 go.
    QCOMPARE(snapshotOf(db, {QStringLiteral("SELECT RKDID FROM YuRuKuH"),
                             QStringLiteral("SELECT RKDID, SFJS FROM rukudH WHERE LX<>3 ORDER BY "
                                            "RKDID"),
                             QStringLiteral("SELECT COUNT(*) FROM rukud WHERE LX<>3")}),
             QStringLiteral("cgyd100000\n--\ncgrk100000|0\ncgrk100001|1\nxsth100000|0\n--\n0\n--"));
    // The sales outbound and the returns that are not void stay, headers only.
    QCOMPARE(snapshotOf(db, {QStringLiteral("SELECT RKDID, LX FROM CuKudH ORDER BY RKDID"),
                             QStringLiteral("SELECT COUNT(*) FROM CuKuD")}),
             QStringLiteral("cgth100000|3\nxsck100000001|1\n--\n0\n--"));
    // The stocktakes do not: their book quantities are the old year's.
    QCOMPARE(snapshotOf(db, {QStringLiteral("SELECT COUNT(*) FROM PanDianH"),
                             QStringLiteral("SELECT COUNT(*) FROM PanDianD")}),
             QStringLiteral("0\n--\n0\n--"));
    // Postings of the old year recorded into another period than their date go with it.
    QCOMPARE(store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM jxckq")).toInt(), 0);
    // Of the old year's log only the rollover's own entry comes along.
    QCOMPARE(snapshotOf(db, {QStringLiteral("SELECT USERM, DZ, DXID FROM CZRZ")}),
             source.ctx().state.userName + QStringLiteral("|年终结转|2027\n--"));
    // The new year agrees with its own rebuilds.
    QCOMPARE(period::checkStock(db) + period::checkBalances(db) + period::checkLedgers(db),
             QStringList());
}

void RolloverTest::refusals_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("target"); // "@" for the account set itself
    QTest::addColumn<QString>("main");
    QTest::newRow("before period 12") << 11 << "new.Kvz"
                                      << "当前营业期不是第 12 期!";
    QTest::newRow("the account set itself") << 12 << "@"
                                            << "请另选文件名!";
    QTest::newRow("no file name") << 12 << ""
                                  << "请另选文件名!";
}

void RolloverTest::refusals() {
    QFETCH(int, current);
    QFETCH(QString, target);
    QFETCH(QString, main);
    Source source;
    REQUIRE_SOURCE(source);
    setUp(source.ctx());
    Builder(source.db()).periods(2026, current);
    const QByteArray oldState = source.state();
    const QString path = target == QLatin1String("@") ? source.ctx().path()
                         : target.isEmpty()           ? QString()
                                            : source.set.folder() + QLatin1Char('/') + target;
    const frame::Valued<period::RolloverDone> done = period::rollOverYear(source.ctx(), path, true);
    QCOMPARE(done.result.status, frame::Result::Status::Refused);
    QCOMPARE(done.result.prompt.main, main);
    QCOMPARE(source.state(), oldState);
    QCOMPARE(QDir(source.set.folder()).entryList(QDir::Files | QDir::Hidden).size(),
             source.ownFiles());
}

void RolloverTest::existingFileReplacedOnlyWhenAsked() {
    Source source;
    REQUIRE_SOURCE(source);
    setUp(source.ctx());
    const QString target = source.set.folder() + QStringLiteral("/2027.Kvz");
    QVERIFY(writeKeepMe(target));
    frame::Valued<period::RolloverDone> done = period::rollOverYear(source.ctx(), target, false);
    QCOMPARE(done.result.status, frame::Result::Status::Refused);
    QCOMPARE(done.result.prompt.detail, QStringLiteral("注意：文件“2027.Kvz”已经存在!"));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
    kept.close();
    done = period::rollOverYear(source.ctx(), target, true);
    QVERIFY2(done.ok(), qPrintable(done.result.prompt.main + done.result.error));
    testsupport::TempAccountSet next(target);
    QVERIFY2(next.isValid(), qPrintable(next.errorString()));
}

// The new year is to replace an account set that a workstation still has open: while a user
// is logged in to it, it is kept byte for byte; once nobody is, it is written in place, so
// the workstation that stays on it sees the new year and is refused its next write.
void RolloverTest::accountSetInUseNotReplaced() {
    Source source;
    REQUIRE_SOURCE(source);
    setUp(source.ctx());
    testsupport::TempAccountSet old;
    QVERIFY2(old.isValid(), qPrintable(old.errorString()));
    exec(old.db(), QStringLiteral("UPDATE Useright SET dl = 1 WHERE USERM = 'system'"));
    const QByteArray before = hashOf(old.path());

    frame::Valued<period::RolloverDone> done = period::rollOverYear(source.ctx(), old.path(), true);
    QCOMPARE(done.result.status, frame::Result::Status::Failed);
    QVERIFY2(done.result.technical.contains(QStringLiteral("正有用户登录使用（system）")),
             qPrintable(done.result.technical));
    QCOMPARE(hashOf(old.path()), before);

    exec(old.db(), QStringLiteral("UPDATE Useright SET dl = 0"));
    done = period::rollOverYear(source.ctx(), old.path(), true);
    QVERIFY2(done.ok(),
             qPrintable(done.result.prompt.main + done.result.error + done.result.technical));
    // The same file, with the new year in it.
    QCOMPARE(store::scalar(old.db(), QStringLiteral("SELECT JSRQ FROM KJQJ WHERE QJ = 12"))
                 .toString()
                 .left(4),
             QStringLiteral("2027"));
    QVERIFY(store::restoredSinceOpen(old.db()));
    try {
        store::UnitOfWork write(old.db());
        QFAIL("a write on the replaced content was let through");
    } catch (const store::DbError& e) {
        QVERIFY(store::isRestoredError(e));
    }
}

void RolloverTest::failureLeavesNoFile() {
    Source source;
    REQUIRE_SOURCE(source);
    setUp(source.ctx());
    const QString target = source.set.folder() + QStringLiteral("/2027.Kvz");
    QVERIFY(writeKeepMe(target));
    std::unique_ptr<testsupport::FailingTable> guard;
    if (source.onServer()) {
        // The server's rows are copied into the new file without its triggers: the copy itself
        // fails, on a table that is not there to read.
        exec(source.db(), QStringLiteral("DROP TABLE KuCun"));
    } else {
        // A fault stored in the account set itself strikes the copy while the new year is
        // written.
        guard = std::make_unique<testsupport::FailingTable>(source.db(), QStringLiteral("KuCun"));
    }
    const QByteArray oldState = source.state();
    const frame::Valued<period::RolloverDone> done =
        period::rollOverYear(source.ctx(), target, true);
    QCOMPARE(done.result.status, frame::Result::Status::Failed);
    QCOMPARE(source.state(), oldState);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
    QCOMPARE(QDir(source.set.folder()).entryList(QDir::Files | QDir::Hidden).size(),
             source.ownFiles() + 1);
}

QTEST_GUILESS_MAIN(RolloverTest)
#include "tst_rollover.moc"
