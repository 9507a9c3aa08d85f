// Several workstations as separate processes on one account set - a file, and a database on
// the test server when one is configured (tests/store/pgserver.h): this test starts 2 to 4
// copies of itself as workers (--worker ...), each with its own connection, and lets them
// save documents of the same and of different kinds at once, settle against the same
// supplier, race for the same module lock and log in as the same user. Afterwards no number
// is used twice, no stock or balance update is lost (the stored running totals equal what the
// documents imply), a module lock and a login lock were held by one workstation at a time,
// and a workstation that cannot get the write lock in time is told so in plain Chinese with
// its document still being edited.
//
// A restore under workstations that stay logged in: they keep one coherent file (a writer
// killed in its commit afterwards leaves a journal every one of them rolls back alike), the
// restore refuses to throw away work saved since the backup its caller made, and the others
// are refused their next write until they log in again, which then works.

#include "documents/session.h"
#include "shell/locks.h"
#include "shell/loginrules.h"
#include "store/backup.h"
#include "store/dialect.h"
#include "store/restoremark.h"
#include "store/serverset.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"
#include "tools/harness/accountcheck.h"
#include "tools/harness/faultvfs.h"
#include "tools/harness/workload.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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
    if (!ctx.open(testsupport::accessFor(path), &error)) {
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
    if (!ctx.open(testsupport::accessFor(path), &error)) {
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
    // SQLite: the file's write lock. PostgreSQL: the purchase inbound table, which a save
    // writes, locked against every write.
    if (store::Dialect::of(ctx.db()).engine() == store::Dialect::Engine::SQLite) {
        store::exec(ctx.db(), QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        store::exec(ctx.db(), QStringLiteral("BEGIN"));
        store::exec(ctx.db(), QStringLiteral("LOCK TABLE rukudh IN EXCLUSIVE MODE"));
    }
    say(QStringLiteral("holding"));
    QThread::msleep(ulong(ms));
    store::exec(ctx.db(), QStringLiteral("ROLLBACK"));
    say(QStringLiteral("released"));
    return 0;
}

// stale PATH: opens the account set and waits; on "go" saves a purchase inbound and prints
// "outcome " with what the save answered.
int staleWorker(const QString& path) {
    store::LoginContext ctx;
    if (!openAs(ctx, path))
        return 1;
    harness::Workload work(ctx, 7);
    say(QStringLiteral("ready"));
    awaitGo();
    say(QStringLiteral("outcome ") + work.saveNew(KindId::PurchaseInbound));
    return 0;
}

// killsave PATH: saves a purchase inbound and stops at the first write of its commit into
// the account-set file - the journal is written and synced by then - printing "paused", to
// be killed there.
QByteArray killSaveFile;
void stopInCommit(const char* path, long) {
    if (!std::strstr(path, killSaveFile.constData()))
        return;
    say(QStringLiteral("paused"));
    for (;;)
        pause();
}
int killSaveWorker(const QString& path) {
    harness::installFaultVfs();
    killSaveFile = QFileInfo(path).fileName().toUtf8();
    store::LoginContext ctx;
    if (!openAs(ctx, path))
        return 1;
    harness::Workload work(ctx, 11);
    harness::setMainWriteHook(stopInCommit);
    say(QStringLiteral("outcome ") + work.saveNew(KindId::PurchaseInbound));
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
    if (mode == QLatin1String("stale"))
        return staleWorker(path);
    if (mode == QLatin1String("killsave"))
        return killSaveWorker(path);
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
    // Kills worker `i` at once (SIGKILL), as a crash or a power cut ends a process.
    void kill(int i) {
        QProcess& p = *m_processes[size_t(i)];
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(30000);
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

// The demo account set the workstations share: a copy of the file, or its rows restored
// into the public schema of the test server.
class Books {
public:
    explicit Books(const QString& engine) : m_file(testsupport::builtDemoPath()) {
        if (!m_file.isValid()) {
            m_error = m_file.errorString();
            return;
        }
        if (engine == QLatin1String("sqlite")) {
            m_where = m_file.path();
        } else {
            m_skip = testsupport::pgSkipReason();
            if (!m_skip.isEmpty())
                return;
            const store::AccountSetAccess server = testsupport::pgPublicAccess();
            if (!testsupport::resetPgPublic(&m_error) ||
                !store::createServerAccountSet(server, false, &m_error) ||
                !m_ctx.open(server, &m_error) ||
                !store::replaceServerFromFile(m_ctx.db(), m_file.path(), &m_error))
                return;
            m_where = server.location;
        }
        m_valid = m_ctx.open(testsupport::accessFor(m_where), &m_error);
    }
    const QString& skipReason() const { return m_skip; }
    bool isValid() const { return m_valid; }
    const QString& errorString() const { return m_error; }
    // What the workers open: the file's path or the server location.
    const QString& where() const { return m_where; }
    QString folder() const { return m_file.folder(); }
    store::LoginContext& ctx() { return m_ctx; }
    QSqlDatabase db() const { return m_ctx.db(); }
    // How long this connection waits for another workstation's write lock.
    void setLockWait(int ms) {
        if (store::Dialect::of(db()).engine() == store::Dialect::Engine::SQLite)
            store::exec(db(), QStringLiteral("PRAGMA busy_timeout=%1").arg(ms));
        else
            store::exec(db(), QStringLiteral("SET lock_timeout = %1").arg(ms));
    }

private:
    testsupport::TempAccountSet m_file;
    store::LoginContext m_ctx;
    QString m_where;
    QString m_skip;
    QString m_error;
    bool m_valid = false;
};

#define OPEN_BOOKS(var)                                                                            \
    QFETCH(QString, engine);                                                                       \
    Books var(engine);                                                                             \
    if (!var.skipReason().isEmpty())                                                               \
        QSKIP(qPrintable(var.skipReason()));                                                       \
    QVERIFY2(var.isValid(), qPrintable(var.errorString()))

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT
private slots:
    void concurrentSaves_data();
    void concurrentSaves();
    void settleSameSupplier_data() { testsupport::addEngineRows(); }
    void settleSameSupplier();
    void moduleLockExclusive_data() { testsupport::addEngineRows(); }
    void moduleLockExclusive();
    void loginSameUser_data() { testsupport::addEngineRows(); }
    void loginSameUser();
    void busyWorkstationKeepsItsDocument_data() { testsupport::addEngineRows(); }
    void busyWorkstationKeepsItsDocument();
    void restoreUnderStaleWorkstation();
    void restoreKeepsWorkSavedSinceBackup_data() { testsupport::addEngineRows(); }
    void restoreKeepsWorkSavedSinceBackup();
};

void TestWorkstations::concurrentSaves_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QVector<int>>("kinds");
    const QVector<std::pair<const char*, QVector<int>>> rows{
        {"two workstations, purchase inbound",
         {int(KindId::PurchaseInbound), int(KindId::PurchaseInbound)}},
        {"four workstations, inbound and outbound kinds",
         {int(KindId::PurchaseInbound), int(KindId::PurchaseInbound), int(KindId::SalesOutbound),
          int(KindId::OtherOutbound)}},
        {"two workstations, the two orders", {int(KindId::PurchaseOrder), int(KindId::SalesOrder)}},
        {"three workstations, three kinds",
         {int(KindId::OtherInbound), int(KindId::PurchaseInbound), int(KindId::SalesOutbound)}}};
    for (const char* engine : testsupport::kEngines)
        for (const auto& [name, kinds] : rows)
            QTest::addRow("%s, %s", engine, name) << QString::fromLatin1(engine) << kinds;
}

void TestWorkstations::concurrentSaves() {
    QFETCH(QVector<int>, kinds);
    constexpr int kSaves = 12;
    OPEN_BOOKS(set);
    QMap<QString, int> before;
    for (int k : kinds)
        before[kind(KindId(k)).headerTable] = count(
            set.db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(kind(KindId(k)).headerTable));

    Workers workers;
    for (int i = 0; i < kinds.size(); ++i)
        workers.start({QStringLiteral("save"), set.where(), QString::number(kinds[i]),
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
    OPEN_BOOKS(set);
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
    workers.start(QStringList{QStringLiteral("settle"), set.where()} + numbers);
    workers.start(QStringList{QStringLiteral("settle"), set.where()} + reversed);
    workers.start(QStringList{QStringLiteral("settle"), set.where()} + numbers.mid(3) +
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
    OPEN_BOOKS(set);
    const QString lockKind = kind(KindId::PurchaseInbound).lockName;
    QVERIFY(!lockKind.isEmpty());
    const QString sentinel = QDir(set.folder()).filePath(QStringLiteral("holder"));
    Workers workers;
    for (int i = 0; i < 3; ++i)
        workers.start(
            {QStringLiteral("lock"), set.where(), lockKind, QStringLiteral("60"), sentinel});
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
    OPEN_BOOKS(set);
    constexpr int kRounds = 8;
    Workers workers;
    for (int i = 0; i < 4; ++i)
        workers.start({QStringLiteral("login"), set.where(), QStringLiteral("system"),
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
    OPEN_BOOKS(set);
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
    holder.start({QStringLiteral("hold"), set.where(), QStringLiteral("4000")});
    QVERIFY(!holder.awaitLine(0, QStringLiteral("holding")).isEmpty());
    set.setLockWait(300);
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
    set.setLockWait(8000);
    QVERIFY(s.save().ok());
    QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH")), stored + 1);
    QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM rukud WHERE RKDID = ?"),
                   {s.document().header.rkdid}),
             3);
    const QStringList violations = harness::checkConnection(set.db());
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
}

// A workstation stays logged in, idle, while another restores; a third saves on the
// restored file and is killed in the middle of its commit. The one file and its journal are
// the same for all of them, so the journal is rolled back, never taken by the idle one for a
// leftover of its own; the idle one's next save is refused, since it worked on the content
// before the restore; and the file is whole.
void TestWorkstations::restoreUnderStaleWorkstation() {
    Books set(QStringLiteral("sqlite"));
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const QString path = set.where();
    Workers stale;
    stale.start({QStringLiteral("stale"), path});
    QVERIFY(!stale.awaitLine(0, QStringLiteral("ready")).isEmpty());

    // The backup window: a backup first, then the restore (of that very backup).
    const QString backup = set.folder() + QStringLiteral("/restore.dbk");
    QString error;
    store::BackupOrigin origin;
    QVERIFY2(store::backupAccountSet(path, backup, &error, {}, &origin), qPrintable(error));
    set.ctx().close();
    QVERIFY2(store::restoreAccountSet(backup, path, origin, &error), qPrintable(error));

    Workers writer;
    writer.start({QStringLiteral("killsave"), path});
    QVERIFY(!writer.awaitLine(0, QStringLiteral("paused")).isEmpty());
    writer.kill(0);
    QVERIFY(QFile::exists(path + QStringLiteral("-journal")));

    stale.go();
    const QString outcome = stale.awaitLine(0, QStringLiteral("outcome"));
    QVERIFY2(outcome.contains(QStringLiteral("帐套已被其他工作站恢复")), qPrintable(outcome));
    QVERIFY(stale.finish());

    const harness::AccountSetReport report = harness::checkAccountSet(path);
    QVERIFY2(report.clean(), qPrintable(report.openError + report.violations.join('\n')));
}

namespace {

// The number of a purchase inbound the workload reports saved, or empty.
QString savedNumber(const QString& done) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(" save new (\\S+): done$")).match(done);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// The backup window's backup is the state a restore may throw away: a save on another
// workstation after it refuses the restore, which then changes nothing; once nobody has
// saved since a new backup, the restore goes through, the other workstation's next save is
// refused, and it logs in again as the same user, with its locks gone.
void TestWorkstations::restoreKeepsWorkSavedSinceBackup() {
    OPEN_BOOKS(set);
    const store::AccountSetAccess access = testsupport::accessFor(set.where());
    const QString older = set.folder() + QStringLiteral("/older.dbk");
    const QString window = set.folder() + QStringLiteral("/window.dbk");
    QString error;
    QVERIFY2(store::backupAccountSet(access, older, &error), qPrintable(error));

    // The other workstation logs in (its login lock) and opens the purchase inbound window
    // (its module lock).
    store::LoginContext other;
    QVERIFY2(other.open(access, &error), qPrintable(error));
    const shell::CurrentPeriod period = shell::currentPeriod(other.db());
    QVERIFY(shell::login(other, QStringLiteral("system"), QString(), period.start).value.outcome ==
            shell::LoginOutcome::Ok);
    auto lock = shell::ModuleLock::take(other, QStringLiteral("cgrk"));
    QVERIFY(lock);
    harness::Workload work(other, 3);
    const QString before = savedNumber(work.saveNew(KindId::PurchaseInbound));
    QVERIFY(!before.isEmpty());

    store::BackupOrigin origin;
    QVERIFY2(store::backupAccountSet(access, window, &error, {}, &origin), qPrintable(error));
    const QString since = savedNumber(work.saveNew(KindId::PurchaseInbound));
    QVERIFY(!since.isEmpty());
    const int documents = count(set.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH"));

    QVERIFY(!store::restoreAccountSet(older, access, origin, &error));
    QVERIFY2(error.contains(QStringLiteral("自从本次备份以来")), qPrintable(error));
    QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH")), documents);
    QCOMPARE(
        count(set.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH WHERE RKDID = ?"), {since}), 1);

    // A new backup, nobody saves after it: the older state comes back.
    QVERIFY2(store::backupAccountSet(access, window, &error, {}, &origin), qPrintable(error));
    QVERIFY2(store::restoreAccountSet(older, access, origin, &error), qPrintable(error));
    QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH WHERE RKDID IN (?, ?)"),
                   {before, since}),
             0);
    // No login or module lock of the content before survives.
    QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM Useright WHERE dl <> 0")), 0);
    QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM netkey WHERE sy <> 0")), 0);

    // The other workstation worked on the replaced content: its save is refused and writes
    // nothing, its poll sees it.
    QVERIFY(store::restoredSinceOpen(other.db()));
    const QString refused = work.saveNew(KindId::PurchaseInbound);
    QVERIFY2(refused.contains(QStringLiteral("帐套已被其他工作站恢复")), qPrintable(refused));
    lock.reset();
    QCOMPARE(count(set.db(), QStringLiteral("SELECT COUNT(*) FROM netkey WHERE sy <> 0")), 0);

    // Its re-login opens the restored content; the same user logs in and takes the lock.
    QVERIFY2(other.open(access, &error), qPrintable(error));
    QVERIFY(!store::restoredSinceOpen(other.db()));
    QVERIFY(shell::login(other, QStringLiteral("system"), QString(), period.start).value.outcome ==
            shell::LoginOutcome::Ok);
    QVERIFY(shell::ModuleLock::take(other, QStringLiteral("cgrk")));
    harness::Workload again(other, 5);
    QVERIFY(!savedNumber(again.saveNew(KindId::PurchaseInbound)).isEmpty());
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
