// Several workstations as separate processes on one account-set file: this test starts 2 to 4
// copies of itself as workers (--worker ...), each with its own connection, and lets them
// save documents of the same and of different kinds at once, settle against the same
// supplier, race for the same module lock and log in as the same user. Afterwards no number
// is used twice, no stock or balance update is lost (the stored running totals equal what the
// documents imply), a module lock and a login lock were held by one workstation at a time,
// and a workstation that cannot get the write lock in time is told so in plain Chinese with
// its document still being edited.

#include "documents/session.h"
#include "shell/locks.h"
#include "shell/loginrules.h"
#include "store/sql.h"
#include "tests/support/fixture.h"
#include "tools/harness/accountcheck.h"
#include "tools/harness/workload.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace documents;

namespace {

// ---- workers -------------------------------------------------------------------------------

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Blocks until the test writes a line to the worker's input; the workers of one test start
// their work at the same moment.
void awaitGo() {
    std::string line;
    std::getline(std::cin, line);
}

bool openAs(store::LoginContext& ctx, const QString& path) {
    QString error;
    if (!ctx.open(path, &error)) {
        say(QStringLiteral("error open %1").arg(error));
        return false;
    }
    harness::fillLoginState(ctx);
    return true;
}

// save PATH KIND COUNT SEED: saves COUNT new documents of KIND; prints "saved NUMBER" for each.
int saveWorker(const QString& path, KindId id, int count, quint32 seed) {
    store::LoginContext ctx;
    if (!openAs(ctx, path))
        return 1;
    harness::Workload work(ctx, seed);
    awaitGo();
    for (int i = 0; i < count; ++i) {
        const QString done = work.saveNew(id);
        const QRegularExpression saved(QStringLiteral(" save new (\\S+): done$"));
        const QRegularExpressionMatch m = saved.match(done);
        say(m.hasMatch() ? QStringLiteral("saved ") + m.captured(1)
                         : QStringLiteral("other ") + done);
    }
    return 0;
}

// settle PATH NUMBERS...: tries to settle each purchase inbound document, in the given order.
int settleWorker(const QString& path, const QStringList& numbers) {
    store::LoginContext ctx;
    if (!openAs(ctx, path))
        return 1;
    DocumentSession s(kind(KindId::PurchaseInbound), ctx);
    s.open();
    awaitGo();
    for (const QString& number : numbers) {
        s.locate(number);
        const frame::Result r = s.settle();
        say(QStringLiteral("%1 %2").arg(r.ok() ? QStringLiteral("settled") : QStringLiteral("not"),
                                        number));
    }
    return 0;
}

// lock PATH KIND ROUNDS SENTINEL: takes and releases the module lock ROUNDS times. While it
// holds the lock it creates SENTINEL exclusively; failing to create it means another
// workstation holds the lock at the same time.
int lockWorker(const QString& path, const QString& lockKind, int rounds, const QString& sentinel) {
    store::LoginContext ctx;
    if (!openAs(ctx, path))
        return 1;
    awaitGo();
    int held = 0, overlaps = 0;
    for (int i = 0; i < rounds; ++i) {
        std::unique_ptr<shell::ModuleLock> lock = shell::ModuleLock::take(ctx, lockKind);
        if (!lock) {
            QThread::usleep(500);
            continue;
        }
        ++held;
        const int fd =
            ::open(QFile::encodeName(sentinel).constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            ++overlaps;
        QThread::usleep(2000);
        if (fd >= 0) {
            ::close(fd);
            QFile::remove(sentinel);
        }
        lock->release();
    }
    say(QStringLiteral("held %1 overlaps %2").arg(held).arg(overlaps));
    return 0;
}

// login PATH USER ROUNDS: in each round waits for the go line, logs USER in, prints the
// outcome, and the winner keeps the login lock until the next line arrives, then releases.
int loginWorker(const QString& path, const QString& user, int rounds) {
    store::LoginContext ctx;
    QString error;
    if (!ctx.open(path, &error)) {
        say(QStringLiteral("error open %1").arg(error));
        return 1;
    }
    const shell::CurrentPeriod current = shell::currentPeriod(ctx.db());
    for (int i = 0; i < rounds; ++i) {
        awaitGo();
        const auto attempt = shell::login(ctx, user, QString(), current.start);
        say(attempt.ok() ? QStringLiteral("login ok") : QStringLiteral("login refused"));
        awaitGo();
        if (attempt.ok())
            shell::releaseUserLocks(ctx.db(), user);
        say(QStringLiteral("released"));
    }
    return 0;
}

// hold PATH MS: holds the write lock for MS milliseconds, as a workstation in the middle of a
// long write would.
int holdWorker(const QString& path, int ms) {
    store::LoginContext ctx;
    if (!openAs(ctx, path))
        return 1;
    store::exec(ctx.db(), QStringLiteral("BEGIN IMMEDIATE"));
    say(QStringLiteral("holding"));
    QThread::msleep(ulong(ms));
    store::exec(ctx.db(), QStringLiteral("ROLLBACK"));
    say(QStringLiteral("released"));
    return 0;
}

int runWorker(const QStringList& a) {
    const QString mode = a.value(0);
    const QString path = a.value(1);
    if (mode == QLatin1String("save"))
        return saveWorker(path, KindId(a.value(2).toInt()), a.value(3).toInt(),
                          a.value(4).toUInt());
    if (mode == QLatin1String("settle"))
        return settleWorker(path, a.mid(2));
    if (mode == QLatin1String("lock"))
        return lockWorker(path, a.value(2), a.value(3).toInt(), a.value(4));
    if (mode == QLatin1String("login"))
        return loginWorker(path, a.value(2), a.value(3).toInt());
    if (mode == QLatin1String("hold"))
        return holdWorker(path, a.value(2).toInt());
    say(QStringLiteral("error unknown worker ") + mode);
    return 2;
}

// ---- test side -----------------------------------------------------------------------------

// The workers of one case: started together, released together, their output collected.
class Workers {
public:
    ~Workers() {
        for (auto& p : m_processes)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
    }

    void start(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("--worker")} + args);
        p->waitForStarted(30000);
        m_processes.push_back(std::move(p));
        m_lines.append(QStringList());
    }
    void go() {
        for (auto& p : m_processes)
            p->write("go\n");
        for (auto& p : m_processes)
            p->waitForBytesWritten(5000);
    }
    // Waits until worker `i` printed a line starting with `prefix` and answers it.
    QString awaitLine(int i, const QString& prefix, int timeoutMs = 120000) {
        QDeadlineTimer deadline(timeoutMs);
        QProcess& p = *m_processes[size_t(i)];
        for (;;) {
            while (p.canReadLine()) {
                const QString line = QString::fromUtf8(p.readLine()).trimmed();
                m_lines[i] << line;
                if (line.startsWith(prefix))
                    return line;
            }
            if (deadline.hasExpired() || !p.waitForReadyRead(200)) {
                if (deadline.hasExpired() || p.state() != QProcess::Running)
                    return {};
            }
        }
    }
    // Waits for every worker to end; false when one failed or hung.
    bool finish(int timeoutMs = 300000) {
        bool ok = true;
        for (size_t i = 0; i < m_processes.size(); ++i) {
            QProcess& p = *m_processes[i];
            ok = p.waitForFinished(timeoutMs) && ok;
            ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && ok;
            while (p.canReadLine())
                m_lines[int(i)] << QString::fromUtf8(p.readLine()).trimmed();
        }
        return ok;
    }
    const QStringList& lines(int i) const { return m_lines[i]; }
    int count() const { return int(m_processes.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QVector<QStringList> m_lines;
};

int count(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    return store::scalar(db, sql, values).toInt();
}

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT
private slots:
    void concurrentSaves_data();
    void concurrentSaves();
    void settleSameSupplier();
    void moduleLockExclusive();
    void loginSameUser();
    void busyWorkstationKeepsItsDocument();
};

void TestWorkstations::concurrentSaves_data() {
    QTest::addColumn<QVector<int>>("kinds");
    QTest::newRow("two workstations, purchase inbound")
        << QVector<int>{int(KindId::PurchaseInbound), int(KindId::PurchaseInbound)};
    QTest::newRow("four workstations, inbound and outbound kinds")
        << QVector<int>{int(KindId::PurchaseInbound), int(KindId::PurchaseInbound),
                        int(KindId::SalesOutbound), int(KindId::OtherOutbound)};
    QTest::newRow("two workstations, the two orders")
        << QVector<int>{int(KindId::PurchaseOrder), int(KindId::SalesOrder)};
    QTest::newRow("three workstations, three kinds") << QVector<int>{
        int(KindId::OtherInbound), int(KindId::PurchaseInbound), int(KindId::SalesOutbound)};
}

void TestWorkstations::concurrentSaves() {
    QFETCH(QVector<int>, kinds);
    constexpr int kSaves = 12;
    testsupport::TempAccountSet set(testsupport::builtDemoPath());
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    QMap<QString, int> before;
    for (int k : kinds)
        before[kind(KindId(k)).headerTable] = count(
            set.db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind(KindId(k)).headerTable));

    Workers workers;
    for (int i = 0; i < kinds.size(); ++i)
        workers.start({QStringLiteral("save"), set.path(), QString::number(kinds[i]),
                       QString::number(kSaves), QString::number(100 + i)});
    workers.go();
    QVERIFY(workers.finish());

    QSet<QString> numbers;
    QMap<QString, int> saved;
    for (int i = 0; i < workers.count(); ++i) {
        int mine = 0;
        for (const QString& line : workers.lines(i)) {
            QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
            if (!line.startsWith(QLatin1String("saved ")))
                continue;
            const QString number = line.mid(6);
            QVERIFY2(!numbers.contains(number), qPrintable(QStringLiteral("twice: ") + number));
            numbers.insert(number);
            ++mine;
        }
        QVERIFY2(mine > 0, qPrintable(workers.lines(i).join('\n')));
        saved[kind(KindId(kinds[i])).headerTable] += mine;
    }
    // Every reported save is stored once, and nothing else was stored.
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(it.key())),
                 before.value(it.key()) + it.value());
    const QStringList violations = harness::checkConnection(set.db());
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
}

void TestWorkstations::settleSameSupplier() {
    // Six open purchase inbound documents of one supplier whose prepaid money covers only some
    // of them; three workstations try to settle all six in different orders.
    testsupport::TempAccountSet set(testsupport::builtDemoPath());
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    store::LoginContext& ctx = set.ctx();
    harness::fillLoginState(ctx);
    const QString supplier =
        store::scalar(set.db(),
                      QStringLiteral("SELECT GYSID FROM GonYinShang ORDER BY ZSKJE, GYSID LIMIT 1"))
            .toString();
    harness::Workload work(ctx, 7);
    work.setPartner(supplier);
    QStringList numbers;
    for (int i = 0; i < 40 && numbers.size() < 6; ++i) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral(" save new (\\S+): done$"))
                .match(work.saveNew(KindId::PurchaseInbound));
        if (m.hasMatch())
            numbers << m.captured(1);
    }
    QCOMPARE(numbers.size(), 6);
    double half = 0;
    for (int i = 0; i < 3; ++i)
        half +=
            store::scalar(set.db(), QStringLiteral("SELECT totalJE FROM rukudH WHERE RKDID = ?"),
                          {numbers[i]})
                .toDouble();
    const double prepaidBefore =
        store::scalar(set.db(), QStringLiteral("SELECT ZSKJE FROM GonYinShang WHERE GYSID = ?"),
                      {supplier})
            .toDouble();
    if (prepaidBefore < half) {
        store::UnitOfWork uow(set.db());
        store::exec(set.db(),
                    QStringLiteral("INSERT INTO FuKuanDH (FKDID, GYSID, RQ, ZT, sfjs, totalJE) "
                                   "VALUES ('fkdws1', ?, ?, 0, 0, ?)"),
                    {supplier, ctx.state.loginDate.toString(Qt::ISODate), half - prepaidBefore});
        store::exec(set.db(),
                    QStringLiteral("INSERT INTO FuKuanD (FKDID, HID, FKXM, JE) VALUES ('fkdws1', "
                                   "1, '货款', ?)"),
                    {half - prepaidBefore});
        addPrepaid(set.db(), PartnerTable::Supplier, supplier, half - prepaidBefore);
        uow.commit();
    }

    Workers workers;
    QStringList reversed = numbers;
    std::reverse(reversed.begin(), reversed.end());
    workers.start(QStringList{QStringLiteral("settle"), set.path()} + numbers);
    workers.start(QStringList{QStringLiteral("settle"), set.path()} + reversed);
    workers.start(QStringList{QStringLiteral("settle"), set.path()} + numbers.mid(3) +
                  numbers.mid(0, 3));
    workers.go();
    QVERIFY(workers.finish());

    QMap<QString, int> settledBy;
    for (int i = 0; i < workers.count(); ++i)
        for (const QString& line : workers.lines(i))
            if (line.startsWith(QLatin1String("settled ")))
                ++settledBy[line.mid(8)];
    int settled = 0;
    for (const QString& n : numbers) {
        QVERIFY2(settledBy.value(n) <= 1, qPrintable(QStringLiteral("settled twice: ") + n));
        const int sfjs =
            count(set.db(), QStringLiteral("SELECT SFJS FROM rukudH WHERE RKDID = ?"), {n});
        QCOMPARE(sfjs, settledBy.value(n));
        settled += sfjs;
    }
    QVERIFY(settled > 0);
    const double prepaid =
        store::scalar(set.db(), QStringLiteral("SELECT ZSKJE FROM GonYinShang WHERE GYSID = ?"),
                      {supplier})
            .toDouble();
    QVERIFY2(prepaid > -0.005, qPrintable(QString::number(prepaid)));
    const QStringList violations = harness::checkConnection(set.db());
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
}

void TestWorkstations::moduleLockExclusive() {
    testsupport::TempAccountSet set(testsupport::builtDemoPath());
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const QString lockKind = kind(KindId::PurchaseInbound).lockName;
    QVERIFY(!lockKind.isEmpty());
    const QString sentinel = QDir(set.folder()).filePath(QStringLiteral("holder"));
    Workers workers;
    for (int i = 0; i < 3; ++i)
        workers.start(
            {QStringLiteral("lock"), set.path(), lockKind, QStringLiteral("60"), sentinel});
    workers.go();
    QVERIFY(workers.finish());
    int held = 0;
    for (int i = 0; i < workers.count(); ++i) {
        const QString line = workers.lines(i).value(workers.lines(i).size() - 1);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^held (\\d+) overlaps (\\d+)$")).match(line);
        QVERIFY2(m.hasMatch(), qPrintable(workers.lines(i).join('\n')));
        QCOMPARE(m.captured(2).toInt(), 0);
        held += m.captured(1).toInt();
    }
    QVERIFY(held > 0);
    QVERIFY(!shell::probeModuleLock(set.db(), lockKind).busy);
}

void TestWorkstations::loginSameUser() {
    testsupport::TempAccountSet set(testsupport::builtDemoPath());
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    constexpr int kRounds = 8;
    Workers workers;
    for (int i = 0; i < 4; ++i)
        workers.start({QStringLiteral("login"), set.path(), QStringLiteral("system"),
                       QString::number(kRounds)});
    for (int round = 0; round < kRounds; ++round) {
        workers.go();
        int winners = 0;
        for (int i = 0; i < workers.count(); ++i) {
            const QString line = workers.awaitLine(i, QStringLiteral("login"));
            QVERIFY2(!line.isEmpty(), qPrintable(workers.lines(i).join('\n')));
            winners += line == QLatin1String("login ok");
        }
        QCOMPARE(winners, 1);
        workers.go();
        for (int i = 0; i < workers.count(); ++i)
            QVERIFY(!workers.awaitLine(i, QStringLiteral("released")).isEmpty());
    }
    QVERIFY(workers.finish());
}

void TestWorkstations::busyWorkstationKeepsItsDocument() {
    testsupport::TempAccountSet set(testsupport::builtDemoPath());
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    store::LoginContext& ctx = set.ctx();
    harness::fillLoginState(ctx);
    DocumentSession s(kind(KindId::PurchaseInbound), ctx);
    s.open();
    QVERIFY(s.newDocument().ok());
    s.setPartner(
        store::scalar(set.db(), QStringLiteral("SELECT MIN(GYSID) FROM GonYinShang")).toString());
    s.setWarehouse(
        store::scalar(set.db(), QStringLiteral("SELECT MIN(CKID) FROM CHANGKU")).toString());
    s.setSalesman(
        store::scalar(set.db(), QStringLiteral("SELECT MIN(ywyiD) FROM YEWUYUAN")).toString());
    QVERIFY(s.enterLines().ok());
    const QString product =
        store::scalar(set.db(), QStringLiteral("SELECT MIN(SpID) FROM ShangPin")).toString();
    for (int i = 0; i < 3; ++i) {
        int row = -1;
        QVERIFY(s.addLine(&row).ok());
        QVERIFY(s.lines()->setData(s.lines()->index(row, LineModel::Spid), product));
        QVERIFY(s.lines()->setData(s.lines()->index(row, LineModel::Sl), 2 + i));
    }
    const Document edited = s.document();
    const int stored = count(set.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH"));

    // Another workstation holds the write lock longer than this one waits (its busy wait is
    // shortened here so that the test does not sit out the program's full wait).
    Workers holder;
    holder.start({QStringLiteral("hold"), set.path(), QStringLiteral("4000")});
    QVERIFY(!holder.awaitLine(0, QStringLiteral("holding")).isEmpty());
    store::exec(set.db(), QStringLiteral("PRAGMA busy_timeout=300"));
    const frame::Result refused = s.save();
    QCOMPARE(refused.status, frame::Result::Status::Failed);
    QCOMPARE(refused.error, kind(KindId::PurchaseInbound).saveError);
    QVERIFY2(refused.technical.startsWith(QStringLiteral("帐套正被其他工作站占用")),
             qPrintable(refused.technical));
    // Nothing lost: still editing, the same lines, nothing stored.
    QVERIFY(s.state() == SessionState::Line || s.state() == SessionState::New);
    QCOMPARE(s.document().lines.size(), edited.lines.size());
    for (int i = 0; i < edited.lines.size(); ++i) {
        QCOMPARE(s.document().lines[i].spid, edited.lines[i].spid);
        QCOMPARE(s.document().lines[i].sl, edited.lines[i].sl);
    }
    QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH")), stored);

    // Once the other workstation is done, the same document saves.
    QVERIFY(!holder.awaitLine(0, QStringLiteral("released"), 30000).isEmpty());
    QVERIFY(holder.finish());
    store::exec(set.db(), QStringLiteral("PRAGMA busy_timeout=8000"));
    QVERIFY(s.save().ok());
    QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH")), stored + 1);
    QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM rukud WHERE RKDID = ?"),
                   {s.document().header.rkdid}),
             3);
    const QStringList violations = harness::checkConnection(set.db());
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--worker") == 0)
        return runWorker(app.arguments().mid(2));
    TestWorkstations test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workstations.moc"
