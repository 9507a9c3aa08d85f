// Crash harness: a driver process does random user actions on a copy of an account set while
// this process kills it with SIGKILL, again and again, and checks the file after every kill.
//
//   velmora_crash [--kills N] [--seed S] [--source FILE] [--keep DIR]
//
// Each round starts a driver (this program with --driver) on the same file and kills it in
// one of three ways:
//   delay   - after a random number of microseconds once the driver is working;
//   commit  - the driver stops in SQLite's commit hook of its K-th write transaction, right
//             before COMMIT, and is killed there;
//   write   - the driver stops at its K-th write to the account-set file itself: that happens
//             only while a commit copies pages into the file, with the rollback journal
//             written and synced beside it, so the kill leaves a hot journal.
// After each kill the file must pass harness::checkAccountSet (the program's opener accepts
// it, integrity, whole documents, stock, ledger and balances as the documents imply), and a
// backup left under its name must decode to an account set. The summary line gives the
// kills, the damaged files and the violations; the exit code is 0 only when both are 0.

#include "store/backup.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "tools/harness/accountcheck.h"
#include "tools/harness/faultvfs.h"
#include "tools/harness/workload.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// ---- driver --------------------------------------------------------------------------------

long stopAtWrite = 0;
int stopAtCommit = 0;
int commits = 0;
QByteArray accountSetName;

[[noreturn]] void stopHere(const char* where) {
    std::printf("paused %s\n", where);
    std::fflush(stdout);
    for (;;)
        pause();
}

void onMainWrite(const char* path, long writes) {
    if (stopAtWrite > 0 && writes >= stopAtWrite && std::strstr(path, accountSetName.constData()))
        stopHere("write");
}

int onCommit(void*) {
    if (stopAtCommit > 0 && ++commits >= stopAtCommit)
        stopHere("commit");
    return 0;
}

void hookCommits(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
        sqlite3_commit_hook(h, onCommit, nullptr);
}

int runDriver(const QString& path, quint32 seed, const QString& backups, const QString& stop) {
    harness::installFaultVfs();
    accountSetName = QFileInfo(path).fileName().toUtf8();
    if (stop.startsWith(QLatin1String("write:")))
        stopAtWrite = stop.mid(6).toLong();
    else if (stop.startsWith(QLatin1String("commit:")))
        stopAtCommit = stop.mid(7).toInt();
    harness::setMainWriteHook(onMainWrite);

    store::LoginContext ctx;
    QString error;
    if (!ctx.open(path, &error)) {
        std::printf("open failed %s\n", qPrintable(error));
        return 3;
    }
    harness::fillLoginState(ctx);
    hookCommits(ctx.db());
    harness::Workload work(ctx, seed, backups);
    work.setReopened([&ctx] { hookCommits(ctx.db()); });
    std::printf("ready\n");
    std::fflush(stdout);
    // Bounded, so that a driver nobody kills ends by itself.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 5000 && clock.elapsed() < 60000; ++i) {
        const QString done = work.step();
        std::printf("A %s\n", qPrintable(done));
        std::fflush(stdout);
    }
    return 0;
}

// ---- parent --------------------------------------------------------------------------------

enum class Kill { Delay, Commit, Write };

struct Totals {
    int kills = 0;
    int byMode[3] = {0, 0, 0};
    int notReached = 0;  // rounds whose driver ended or never reached its stop
    int hotJournals = 0; // kills that left a rollback journal beside the file
    int damaged = 0;
    int violations = 0;
    int actions = 0;
};

// Reads lines from the driver until one starts with `prefix`; false on timeout or exit.
bool waitForLine(QProcess& p, const char* prefix, int timeoutMs, QStringList* tail, int* actions) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (p.canReadLine()) {
            const QString line = QString::fromUtf8(p.readLine()).trimmed();
            if (line.startsWith(QLatin1String("A "))) {
                ++*actions;
                tail->append(line);
                if (tail->size() > 6)
                    tail->removeFirst();
            }
            if (line.startsWith(QLatin1String(prefix)))
                return true;
        }
        if (deadline.hasExpired() || p.state() != QProcess::Running)
            return false;
        p.waitForReadyRead(int(qBound<qint64>(qint64(1), deadline.remainingTime(), qint64(200))));
    }
}

QStringList checkBackups(const QString& folder) {
    QStringList found;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.dbk")}, QDir::Files);
    for (const QFileInfo& f : files) {
        QFile file(f.filePath());
        QByteArray content;
        QString error;
        if (!file.open(QIODevice::ReadOnly) ||
            !store::decodeBackup(file.readAll(), &content, &error) ||
            !content.startsWith("SQLite format 3"))
            found << QStringLiteral("backup %1 is not whole: %2").arg(f.fileName(), error);
    }
    return found;
}

int runParent(int kills, quint32 seed, const QString& source, const QString& keep) {
    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("崩溃测试.Kvz"));
    const QString backups = QDir(folder).filePath(QStringLiteral("backups"));
    QDir().mkpath(backups);
    QFile::remove(path);
    if (!QFile::copy(source, path)) {
        std::fprintf(stderr, "velmora_crash: cannot copy %s\n", qPrintable(source));
        return 2;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const harness::AccountSetReport before = harness::checkAccountSet(path);
    if (!before.clean()) {
        std::fprintf(stderr, "velmora_crash: the source is not consistent to begin with:\n%s%s\n",
                     qPrintable(before.openError), qPrintable(before.violations.join('\n')));
        return 2;
    }

    QRandomGenerator rng(seed);
    Totals t;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < kills; ++round) {
        const Kill mode = Kill(rng.bounded(3));
        QStringList args{QStringLiteral("--driver"),  path,
                         QStringLiteral("--seed"),    QString::number(rng.generate()),
                         QStringLiteral("--backups"), backups};
        if (mode == Kill::Commit)
            args << QStringLiteral("--stop") << QStringLiteral("commit:%1").arg(rng.bounded(1, 40));
        else if (mode == Kill::Write)
            args << QStringLiteral("--stop") << QStringLiteral("write:%1").arg(rng.bounded(1, 400));
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QCoreApplication::applicationFilePath(), args);
        QStringList tail;
        bool reached =
            driver.waitForStarted(30000) && waitForLine(driver, "ready", 60000, &tail, &t.actions);
        if (reached) {
            if (mode == Kill::Delay) {
                // Let it work for up to a third of a second, in microseconds.
                const QDeadlineTimer until(std::chrono::microseconds(rng.bounded(0, 300000)),
                                           Qt::PreciseTimer);
                while (!until.hasExpired() && driver.state() == QProcess::Running)
                    waitForLine(driver, "\x01", int(qMax<qint64>(0, until.remainingTime())), &tail,
                                &t.actions);
                reached = driver.state() == QProcess::Running;
            } else {
                reached = waitForLine(driver, "paused", 60000, &tail, &t.actions);
            }
        }
        if (driver.state() == QProcess::Running)
            ::kill(pid_t(driver.processId()), SIGKILL);
        driver.waitForFinished(30000);
        while (driver.canReadLine())
            tail.append(QString::fromUtf8(driver.readLine()).trimmed());
        if (QFileInfo::exists(path + QStringLiteral("-journal")))
            ++t.hotJournals;
        if (reached) {
            ++t.kills;
            ++t.byMode[int(mode)];
        } else {
            ++t.notReached;
        }

        const harness::AccountSetReport report = harness::checkAccountSet(path);
        const QStringList backupProblems = checkBackups(backups);
        if (report.damaged())
            ++t.damaged;
        t.violations += report.violations.size() + backupProblems.size();
        if (!report.clean() || !backupProblems.isEmpty()) {
            std::printf("round %d (%s): %s\n%s\n%s\nlast actions:\n  %s\n", round,
                        mode == Kill::Delay    ? "delay"
                        : mode == Kill::Commit ? "commit"
                                               : "write",
                        qPrintable(report.openError), qPrintable(report.violations.join('\n')),
                        qPrintable(backupProblems.join('\n')), qPrintable(tail.join("\n  ")));
            std::fflush(stdout);
            if (report.damaged())
                break; // nothing more to learn from a file the program refuses
        }
    }
    std::printf("crash harness: %d kills (%d after a delay, %d before COMMIT, %d inside a commit), "
                "%d left a journal to roll back, %d rounds without a kill, %d actions, %.0f s\n",
                t.kills, t.byMode[0], t.byMode[1], t.byMode[2], t.hotJournals, t.notReached,
                t.actions, clock.elapsed() / 1000.0);
    std::printf("damaged files: %d, violations: %d\n", t.damaged, t.violations);
    return t.damaged == 0 && t.violations == 0 && t.kills > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Kills a working driver process again and again and checks the account set."));
    parser.addHelpOption();
    const QCommandLineOption killsOption(QStringLiteral("kills"), QStringLiteral("Rounds."),
                                         QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption sourceOption(QStringLiteral("source"),
                                          QStringLiteral("Account set to copy (the demo)."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep"), QStringLiteral("Work in DIR and keep it."), QStringLiteral("DIR"));
    const QCommandLineOption driverOption(QStringLiteral("driver"),
                                          QStringLiteral("Run as the driver on FILE."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption backupsOption(
        QStringLiteral("backups"), QStringLiteral("Driver: backup folder."), QStringLiteral("DIR"));
    const QCommandLineOption stopOption(QStringLiteral("stop"),
                                        QStringLiteral("Driver: commit:K or write:K."),
                                        QStringLiteral("WHERE"));
    parser.addOptions({killsOption, seedOption, sourceOption, keepOption, driverOption,
                       backupsOption, stopOption});
    parser.process(app);
    const quint32 seed = parser.value(seedOption).toUInt();
    if (parser.isSet(driverOption))
        return runDriver(parser.value(driverOption), seed, parser.value(backupsOption),
                         parser.value(stopOption));
    const QString source =
        parser.isSet(sourceOption)
            ? parser.value(sourceOption)
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("演示帐套.Kvz"));
    return runParent(parser.value(killsOption).toInt(), seed, source, parser.value(keepOption));
}
