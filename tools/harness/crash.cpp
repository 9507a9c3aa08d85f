// Crash harness: a driver process does random user actions on a copy of an account set while
// this process kills it with SIGKILL, again and again, and checks the file after every kill.
//
//   velmora_crash [--kills N] [--seed S] [--source FILE] [--keep DIR]
//
// The driver's workload (tools/harness/workload.h) saves, modifies, cancels, voids and
// settles documents of seven kinds, saves and voids payment and receipt vouchers, settles in
// the settlement window, backs up, backs up and restores, closes the current month and runs
// the three rebuilds (stock, balances, the ledger of a month).
//
// The account set worked on is a copy of --source, by default a demo account set this
// program generates for 15 February 2026 (periods 1 closed, 2 current), so that there are
// months to close. Month-end closing uses up the year: period 12 cannot be closed, and a
// year-end rollover makes another file. So once a round leaves period 12 current, the next
// round starts again on a fresh copy of the source (counted as a year in the summary); the
// checks never change, only the file they apply to. A source whose current period is 12
// already (the full demo) is kept to the end, its closings refused.
//
// Each round starts a driver (this program with --driver) on the same file and kills it in
// one of four ways:
//   delay   - after a random number of microseconds once the driver is working;
//   commit  - the driver stops in SQLite's commit hook of its K-th write transaction, right
//             before COMMIT, and is killed there;
//   write   - the driver stops at its K-th write to the account-set file itself: that happens
//             only while a commit copies pages into the file, with the rollback journal
//             written and synced beside it, so the kill leaves a hot journal;
//   period  - as write, counting only the writes made while a month-end closing or a rebuild
//             is under way (one round in seven), so that kills inside their commits are
//             frequent although the workload closes and rebuilds seldom.
// After each kill the file must pass harness::checkAccountSet (the program's opener accepts
// it, integrity, whole documents, stock, balances and the ledger of every period as the
// documents imply - a closing is one transaction, so the file is closed or not, never half),
// and every backup left under its name (the backup folder's and the closing's backups beside
// the account set) must decode to an account set. The summary gives the kills, how many
// landed in a closing or a rebuild, the closings and rebuilds done, the damaged files and the
// violations; the exit code is 0 only when the last two are 0.

#include "store/backup.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "tools/demo/demogen.h"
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
long stopAtPeriodWrite = 0;
long periodWrites = 0;
bool periodActionUnderWay = false;
int stopAtCommit = 0;
int commits = 0;
QByteArray accountSetName;

[[noreturn]] void stopHere(const char* where) {
    std::printf("paused %s\n", where);
    std::fflush(stdout);
    for (;;)
        pause();
}

bool isClosing(const QString& action) {
    return action.startsWith(QLatin1String("month-end closing"));
}
bool isRebuild(const QString& action) {
    return action.startsWith(QLatin1String("rebuild"));
}

void onMainWrite(const char* path, long writes) {
    if (!std::strstr(path, accountSetName.constData()))
        return;
    if (stopAtWrite > 0 && writes >= stopAtWrite)
        stopHere("write");
    if (stopAtPeriodWrite > 0 && periodActionUnderWay && ++periodWrites >= stopAtPeriodWrite)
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
    else if (stop.startsWith(QLatin1String("period:")))
        stopAtPeriodWrite = stop.mid(7).toLong();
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
    work.setBeginning([](const QString& action) {
        periodActionUnderWay = isClosing(action) || isRebuild(action);
        std::printf("B %s\n", qPrintable(action));
        std::fflush(stdout);
    });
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

enum class Kill { Delay, Commit, Write, Period };

struct Totals {
    int kills = 0;
    int byMode[4] = {0, 0, 0, 0};
    int notReached = 0;  // rounds whose driver ended or never reached its stop
    int hotJournals = 0; // kills that left a rollback journal beside the file
    int damaged = 0;
    int violations = 0;
    int actions = 0;
    int closings = 0;       // month-end closings done
    int rebuilds = 0;       // rebuilds done
    int killsInClosing = 0; // kills while a closing was under way
    int killsInRebuild = 0; // kills while a rebuild was under way
    int years = 1;          // fresh copies of the source worked on
};

// What a round's driver reported: its last actions, and the one under way.
struct RoundLog {
    QStringList tail;
    QString underWay;
};

// Reads lines from the driver until one starts with `prefix`; false on timeout or exit.
bool waitForLine(QProcess& p, const char* prefix, int timeoutMs, RoundLog* log, Totals* t) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (p.canReadLine()) {
            const QString line = QString::fromUtf8(p.readLine()).trimmed();
            if (line.startsWith(QLatin1String("B "))) {
                log->underWay = line.mid(2);
            } else if (line.startsWith(QLatin1String("A "))) {
                ++t->actions;
                const QString action = line.mid(2);
                if (action.endsWith(QLatin1String(": done"))) {
                    t->closings += isClosing(action);
                    t->rebuilds += isRebuild(action);
                }
                log->underWay.clear();
                log->tail.append(line);
                if (log->tail.size() > 6)
                    log->tail.removeFirst();
            }
            if (line.startsWith(QLatin1String(prefix)))
                return true;
        }
        if (deadline.hasExpired() || p.state() != QProcess::Running)
            return false;
        p.waitForReadyRead(int(qBound<qint64>(qint64(1), deadline.remainingTime(), qint64(200))));
    }
}

QStringList checkBackups(const QStringList& folders) {
    QStringList found;
    QFileInfoList files;
    for (const QString& folder : folders)
        files << QDir(folder).entryInfoList({QStringLiteral("*.dbk")}, QDir::Files);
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

// The default source: the demo generated for a day in period 2 (see the top of this file).
bool generateSource(const QString& path) {
    demogen::Options options;
    options.date = QDate(2026, 2, 15);
    try {
        QFile::remove(path);
        demogen::generate(store::templatePath(), path, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_crash: cannot generate the source: %s\n", e.what());
        return false;
    }
    return true;
}

// A fresh copy of `source` at `path`; the closing backups of the previous copy, checked
// already, and anything a killed writer left beside it go.
bool freshCopy(const QString& source, const QString& path) {
    const QFileInfo info(path);
    const QFileInfoList left = info.dir().entryInfoList(
        {info.fileName() + QStringLiteral("*"), QStringLiteral("*.dbk"), QStringLiteral("*.dbk.*")},
        QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : left)
        QFile::remove(f.filePath());
    if (!QFile::copy(source, path)) {
        std::fprintf(stderr, "velmora_crash: cannot copy %s\n", qPrintable(source));
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

int runParent(int kills, quint32 seed, QString source, const QString& keep) {
    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("崩溃测试.Kvz"));
    const QString backups = QDir(folder).filePath(QStringLiteral("backups"));
    QDir().mkpath(backups);
    if (source.isEmpty()) {
        source = QDir(folder).filePath(QStringLiteral("sources/源帐套.Kvz"));
        QDir().mkpath(QFileInfo(source).path());
        if (!generateSource(source))
            return 2;
    }
    if (!freshCopy(source, path))
        return 2;
    const harness::AccountSetReport before = harness::checkAccountSet(path);
    if (!before.clean()) {
        std::fprintf(stderr, "velmora_crash: the source is not consistent to begin with:\n%s%s\n",
                     qPrintable(before.openError), qPrintable(before.violations.join('\n')));
        return 2;
    }
    // Closings use up the year; at period 12 the next round starts on a fresh copy.
    const bool startOverAtYearEnd = before.currentPeriod > 0 && before.currentPeriod < 12;

    QRandomGenerator rng(seed);
    Totals t;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < kills; ++round) {
        // Two rounds in seven of each of delay, commit and write; one of period.
        const Kill mode = Kill(rng.bounded(7) / 2);
        QStringList args{QStringLiteral("--driver"),  path,
                         QStringLiteral("--seed"),    QString::number(rng.generate()),
                         QStringLiteral("--backups"), backups};
        if (mode == Kill::Commit)
            args << QStringLiteral("--stop") << QStringLiteral("commit:%1").arg(rng.bounded(1, 40));
        else if (mode == Kill::Write)
            args << QStringLiteral("--stop") << QStringLiteral("write:%1").arg(rng.bounded(1, 400));
        else if (mode == Kill::Period)
            args << QStringLiteral("--stop") << QStringLiteral("period:%1").arg(rng.bounded(1, 30));
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QCoreApplication::applicationFilePath(), args);
        RoundLog log;
        bool reached =
            driver.waitForStarted(30000) && waitForLine(driver, "ready", 60000, &log, &t);
        if (reached) {
            if (mode == Kill::Delay) {
                // Let it work for up to a third of a second, in microseconds.
                const QDeadlineTimer until(std::chrono::microseconds(rng.bounded(0, 300000)),
                                           Qt::PreciseTimer);
                while (!until.hasExpired() && driver.state() == QProcess::Running)
                    waitForLine(driver, "\x01", int(qMax<qint64>(0, until.remainingTime())), &log,
                                &t);
                reached = driver.state() == QProcess::Running;
            } else {
                reached = waitForLine(driver, "paused", 60000, &log, &t);
            }
        }
        if (driver.state() == QProcess::Running)
            ::kill(pid_t(driver.processId()), SIGKILL);
        driver.waitForFinished(30000);
        while (driver.canReadLine())
            log.tail.append(QString::fromUtf8(driver.readLine()).trimmed());
        if (QFileInfo::exists(path + QStringLiteral("-journal")))
            ++t.hotJournals;
        if (reached) {
            ++t.kills;
            ++t.byMode[int(mode)];
            t.killsInClosing += isClosing(log.underWay);
            t.killsInRebuild += isRebuild(log.underWay);
        } else {
            ++t.notReached;
        }

        const harness::AccountSetReport report = harness::checkAccountSet(path);
        const QStringList backupProblems = checkBackups({backups, folder});
        if (report.damaged())
            ++t.damaged;
        t.violations += report.violations.size() + backupProblems.size();
        if (!report.clean() || !backupProblems.isEmpty()) {
            std::printf("round %d (%s): %s\n%s\n%s\nunder way: %s\nlast actions:\n  %s\n", round,
                        mode == Kill::Delay    ? "delay"
                        : mode == Kill::Commit ? "commit"
                        : mode == Kill::Write  ? "write"
                                               : "period",
                        qPrintable(report.openError), qPrintable(report.violations.join('\n')),
                        qPrintable(backupProblems.join('\n')), qPrintable(log.underWay),
                        qPrintable(log.tail.join("\n  ")));
            std::fflush(stdout);
            if (report.damaged())
                break; // nothing more to learn from a file the program refuses
        }
        if (startOverAtYearEnd && report.currentPeriod == 12) {
            if (!freshCopy(source, path))
                return 2;
            ++t.years;
        }
    }
    std::printf("crash harness: %d kills (%d after a delay, %d before COMMIT, %d inside a commit, "
                "%d inside the commit of a closing or rebuild), %d left a journal to roll back, "
                "%d rounds without a kill, %d actions, %.0f s\n",
                t.kills, t.byMode[0], t.byMode[1], t.byMode[2], t.byMode[3], t.hotJournals,
                t.notReached, t.actions, clock.elapsed() / 1000.0);
    std::printf("month-end closings: %d done, %d kills during one; rebuilds: %d done, %d kills "
                "during one; %d years worked on\n",
                t.closings, t.killsInClosing, t.rebuilds, t.killsInRebuild, t.years);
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
    const QCommandLineOption sourceOption(
        QStringLiteral("source"),
        QStringLiteral("Account set to copy (default: a demo generated for 2026-02-15)."),
        QStringLiteral("FILE"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep"), QStringLiteral("Work in DIR and keep it."), QStringLiteral("DIR"));
    const QCommandLineOption driverOption(QStringLiteral("driver"),
                                          QStringLiteral("Run as the driver on FILE."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption backupsOption(
        QStringLiteral("backups"), QStringLiteral("Driver: backup folder."), QStringLiteral("DIR"));
    const QCommandLineOption stopOption(QStringLiteral("stop"),
                                        QStringLiteral("Driver: commit:K, write:K or period:K."),
                                        QStringLiteral("WHERE"));
    parser.addOptions({killsOption, seedOption, sourceOption, keepOption, driverOption,
                       backupsOption, stopOption});
    parser.process(app);
    const quint32 seed = parser.value(seedOption).toUInt();
    if (parser.isSet(driverOption))
        return runDriver(parser.value(driverOption), seed, parser.value(backupsOption),
                         parser.value(stopOption));
    return runParent(parser.value(killsOption).toInt(), seed, parser.value(sourceOption),
                     parser.value(keepOption));
}
