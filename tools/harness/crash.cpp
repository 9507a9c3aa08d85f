// Crash harness: driver processes do random user actions on a copy of an account set while
// this process kills them with SIGKILL, again and again, and checks the file after every kill.
//
//   velmora_crash [--kills N] [--drivers D] [--power-loss] [--seed S] [--source FILE]
//                 [--keep DIR]
//
// The drivers' workload (tools/harness/workload.h) saves, modifies, cancels, voids and
// settles documents of seven kinds - of the current period and of earlier, closed ones -,
// saves and voids payment and receipt vouchers, settles in the settlement window, backs up,
// backs up and restores, closes the current month and runs the three rebuilds (stock,
// balances, the ledger of a month).
//
// Several drivers work on the file at once (--drivers, 3 by default), as workstations do:
// one of them also closes the month and runs the rebuilds from time to time, one backs up
// and restores the backup it has just made, and the others (and both of them) enter
// documents. The others notice a closing or a restore the way the program tells them (a
// write refused for a closed period, or failed on a restored account set), log in or open
// the account set again and go on. With --drivers 1 one driver does everything.
//
// The account set worked on is a copy of --source, by default a demo account set this
// program generates for 15 February 2026 (periods 1 closed, 2 current), so that there are
// months to close. Month-end closing uses up the year: period 12 cannot be closed, and a
// year-end rollover makes another file. So once a kill leaves period 12 current, the work
// starts again on a fresh copy of the source (counted as a year in the summary); the checks
// never change, only the file they apply to. A source whose current period is 12 already
// (the full demo) is kept to the end, its closings refused.
//
// Each round kills one driver (one round in eight: every driver at once) in one of four
// ways:
//   delay   - after a random number of microseconds;
//   commit  - the driver stops in SQLite's commit hook of its K-th write transaction from
//             now, right before COMMIT, and is killed there;
//   write   - the driver stops at its K-th write to the account-set file itself from now:
//             that happens only while a commit copies pages into the file, with the rollback
//             journal written and synced beside it, so the kill leaves a hot journal;
//   period  - as write, counting only the writes made while a month-end closing or a rebuild
//             is under way (one round in seven, on the driver that closes, which then does
//             nothing else until it stops), so that kills inside their commits are frequent
//             although closings and rebuilds are rare.
// The stop is told to the working driver on its standard input. A killed driver is replaced
// by a new one; the others go on.
//
// Power loss: half of the drivers (all with --power-loss) run with the fault VFS holding
// every write to the account set and its rollback journal until the file is synced
// (tools/harness/faultvfs.h), so that killing one loses what it had not synced, as a power
// cut does; a journal deleted without a directory sync comes back at the cut. When stopped
// at a commit or a write, such a driver first lets a random half of its held writes reach
// the file, as a disk may have written some of them.
//
// Acknowledged work: every driver journals each action the program answered done - with
// what it entered: documents, lines, totals, the period - durably, before it goes on
// (tools/harness/journal.h); the journal's order is the order of the drivers' commits. After
// each kill, holding the journal's lock so that no driver writes meanwhile, this process
// checks the file:
//  - the program's opener accepts it, integrity, every document whole, stock, balances and
//    the ledger of every period as the documents imply by the program's rebuild SQL, and the
//    current period's opening as closing carried it (harness::checkAccountSet);
//  - against the harness's own model of the journal (tools/harness/model.h): every
//    acknowledged action is in the file exactly as recorded - or it is a lost acknowledged
//    action -, no document is there that nobody reported, the action a kill cut short is in
//    or out but never half, and stock, balances, the ledger of every period and the current
//    period are what the model says;
//  - every backup left under its name (the backup folder's and the closing's backups beside
//    the account set) decodes to an account set.
// The summary gives the kills, how many landed in a closing or a rebuild, the power cuts,
// the closings and rebuilds done, the damaged files, the lost acknowledged actions and the
// violations; the exit code is 0 only when the last three are 0.
//
// --skip-commit K (for the harness's own test) makes a driver turn the COMMIT of its K-th
// document save into a rollback and journal the save as done all the same, then wait for its
// kill: the check after it must report the save lost.

#include "store/backup.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "store/sql.h"
#include "tools/demo/demogen.h"
#include "tools/harness/accountcheck.h"
#include "tools/harness/faultvfs.h"
#include "tools/harness/journal.h"
#include "tools/harness/model.h"
#include "tools/harness/workload.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The descriptor of the journal a driver inherits from this process.
constexpr int kJournalFd = 100;

bool isClosing(const QString& action) {
    return action.startsWith(QLatin1String("month-end closing"));
}
bool isRebuild(const QString& action) {
    return action.startsWith(QLatin1String("rebuild"));
}

// What a driver does besides documents.
enum class Role { Everything, Restorer, Closer, Clerk };

const char* roleName(Role role) {
    switch (role) {
    case Role::Everything:
        return "everything";
    case Role::Restorer:
        return "restorer";
    case Role::Closer:
        return "closer";
    case Role::Clerk:
        break;
    }
    return "clerk";
}

Role roleOf(const QString& name) {
    for (const Role r : {Role::Everything, Role::Restorer, Role::Closer, Role::Clerk})
        if (name == QLatin1String(roleName(r)))
            return r;
    return Role::Everything;
}

harness::Duties dutiesOf(Role role) {
    harness::Duties d;
    d.restores = role == Role::Everything || role == Role::Restorer;
    d.closings = role == Role::Everything || role == Role::Closer;
    d.rebuilds = d.closings;
    d.backups = role == Role::Everything || role == Role::Restorer;
    return d;
}

// ---- driver --------------------------------------------------------------------------------

struct DriverState {
    long stopAtWrite = 0;
    long stopAtPeriodWrite = 0;
    long periodWrites = 0;
    bool periodActionUnderWay = false;
    int stopAtCommit = 0;
    int commits = 0;
    long writes = 0;
    QByteArray accountSetName;
    bool powerLoss = false;
    quint32 seed = 0;
    std::unique_ptr<harness::JournalWriter> journal;
    FILE* log = nullptr;
    int skipAt = 0;        // the document save whose commit is skipped (0: none)
    int saves = 0;         // document saves so far
    bool skipping = false; // the current action's commits are turned into rollbacks
    harness::ActionRecord intended;
};

DriverState& driver() {
    static DriverState d;
    return d;
}

void logLine(const QString& line) {
    if (driver().log)
        std::fprintf(driver().log, "%s\n", qPrintable(line));
}

[[noreturn]] void stopHere(const char* where) {
    DriverState& d = driver();
    // A disk may have written some of what it held when the power went.
    if (d.powerLoss && QRandomGenerator(d.seed).bounded(2) == 0)
        harness::writeSomeHeldWrites(d.seed);
    std::printf("paused %s\n", where);
    std::fflush(stdout);
    for (;;)
        pause();
}

// Arms a stop counted from now: commit:K, write:K or period:K.
void arm(const QString& where) {
    DriverState& d = driver();
    const long k = where.section(QLatin1Char(':'), 1).toLong();
    if (where.startsWith(QLatin1String("write:")))
        d.stopAtWrite = d.writes + k;
    else if (where.startsWith(QLatin1String("period:")))
        d.stopAtPeriodWrite = d.periodWrites + k;
    else if (where.startsWith(QLatin1String("commit:")))
        d.stopAtCommit = d.commits + int(k);
}

// Commands from the parent on standard input, read between steps: "stop WHERE".
void readCommands() {
    static QByteArray pending;
    pollfd p{0, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        char buffer[256];
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, int(n));
    }
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        const QString command = QString::fromUtf8(pending.left(end)).trimmed();
        pending.remove(0, end + 1);
        if (command.startsWith(QLatin1String("stop ")))
            arm(command.mid(5));
    }
}

void onMainWrite(const char* path, long) {
    DriverState& d = driver();
    if (!std::strstr(path, d.accountSetName.constData()))
        return;
    ++d.writes;
    if (d.stopAtWrite > 0 && d.writes >= d.stopAtWrite)
        stopHere("write");
    if (d.periodActionUnderWay && ++d.periodWrites >= d.stopAtPeriodWrite &&
        d.stopAtPeriodWrite > 0)
        stopHere("write");
}

int onCommit(void*) {
    DriverState& d = driver();
    // The skipped save: SQLite rolls back instead of committing.
    if (d.skipping)
        return 1;
    ++d.commits;
    if (d.stopAtCommit > 0 && d.commits >= d.stopAtCommit)
        stopHere("commit");
    return 0;
}

bool raiseWindow() {
    return driver().journal->raise();
}

void lowerWindow() {
    driver().journal->lower();
}

void hookCommits(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
        sqlite3_commit_hook(h, onCommit, nullptr);
}

// Journals what the workload does.
class JournalObserver : public harness::ActionObserver {
public:
    void intend(const harness::ActionRecord& record) override {
        DriverState& d = driver();
        d.intended = record;
        d.journal->begin(record);
        if (record.type == harness::ActionType::SaveDocument && ++d.saves == d.skipAt)
            d.skipping = true;
    }
    void done(const harness::ActionRecord& record) override {
        DriverState& d = driver();
        d.journal->done(record);
        d.skipping = false;
    }
    void notDone(const QString& outcome) override {
        DriverState& d = driver();
        if (d.skipping) {
            // The fault this harness must catch: a save that did not commit, answered done.
            // The driver then waits for its kill, so that no later action of its own changes
            // the document before the check.
            d.journal->done(d.intended);
            logLine(QStringLiteral("S commit skipped, journaled as done: ") +
                    d.intended.describe());
            stopHere("after a skipped commit");
        } else {
            d.journal->notDone(outcome);
        }
        d.skipping = false;
    }
};

struct DriverOptions {
    QString path;
    quint32 seed = 0;
    QString backups;
    QString stop;
    Role role = Role::Everything;
    bool powerLoss = false;
    int skipCommit = 0;
    QString log;
};

int runDriver(const DriverOptions& o) {
    DriverState& d = driver();
    harness::installFaultVfs();
    d.accountSetName = QFileInfo(o.path).fileName().toUtf8();
    d.powerLoss = o.powerLoss;
    d.seed = o.seed;
    d.skipAt = o.skipCommit;
    d.log = o.log.isEmpty() ? nullptr : std::fopen(qPrintable(o.log), "a");
    if (d.log)
        setvbuf(d.log, nullptr, _IOLBF, 0);
    if (!o.stop.isEmpty())
        arm(o.stop);
    d.journal = std::make_unique<harness::JournalWriter>(kJournalFd, qint64(getpid()));
    harness::setMainWriteHook(onMainWrite);
    harness::setLockHooks(d.accountSetName, raiseWindow, lowerWindow);
    harness::setPowerLoss(d.accountSetName, o.powerLoss);

    store::LoginContext ctx;
    QString error;
    if (!ctx.open(o.path, &error)) {
        std::printf("open failed %s\n", qPrintable(error));
        return 3;
    }
    harness::fillLoginState(ctx);
    hookCommits(ctx.db());
    harness::Workload work(ctx, o.seed, o.backups);
    JournalObserver observer;
    work.setObserver(&observer);
    work.setDuties(dutiesOf(o.role));
    work.setReopened([&ctx] { hookCommits(ctx.db()); });
    work.setBeginning([](const QString& action) {
        driver().periodActionUnderWay = isClosing(action) || isRebuild(action);
        logLine(QStringLiteral("B ") + action);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    // Bounded, so that a driver nobody kills ends by itself; it also dies with its parent.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30 * 60 * 1000) {
        readCommands();
        // A stop counted in closings and rebuilds: only those until it is reached.
        work.setPeriodActionsOnly(d.stopAtPeriodWrite > d.periodWrites);
        try {
            logLine(QStringLiteral("A ") + work.step());
        } catch (const store::DbError& e) {
            // An action cut off by the error has its outcome too, and gives back the lock.
            if (d.journal->pending())
                observer.notDone(QString::fromUtf8(e.what()));
            logLine(QStringLiteral("A database error: ") + QString::fromUtf8(e.what()));
        }
    }
    return 0;
}

// ---- parent --------------------------------------------------------------------------------

enum class Kill { Delay, Commit, Write, Period };

const char* killName(Kill k) {
    switch (k) {
    case Kill::Delay:
        return "delay";
    case Kill::Commit:
        return "commit";
    case Kill::Write:
        return "write";
    case Kill::Period:
        break;
    }
    return "period";
}

struct Options {
    int kills = 200;
    quint32 seed = 1;
    QString source;
    QString keep;
    int drivers = 3;
    bool allPowerLoss = false;
    int skipCommit = 0;
};

struct Totals {
    int kills = 0;
    int byMode[4] = {0, 0, 0, 0};
    int killAll = 0;      // kills of every driver at once
    int powerCuts = 0;    // kills of a driver holding its writes
    int journalsBack = 0; // journals a power cut brought back
    int notReached = 0;   // kills whose stop was not reached in time
    int hotJournals = 0;  // kills that left a rollback journal beside the file
    int damaged = 0;
    int lost = 0; // lost acknowledged actions
    int violations = 0;
    int actions = 0;      // steps the drivers reported
    int acknowledged = 0; // actions journaled as done
    int closings = 0;     // month-end closings done
    int rebuilds = 0;     // rebuilds done
    int restores = 0;     // restores done
    // Returns and stocktakes done: saved (returns: with an original), voided, settled, posted.
    int returnsSaved = 0, returnsWithOriginal = 0, returnsVoided = 0, returnsSettled = 0;
    int stocktakesSaved = 0, stocktakesPosted = 0, stocktakesVoided = 0;
    int killsInClosing = 0; // kills while a closing was under way
    int killsInRebuild = 0; // kills while a rebuild was under way
    int underWayIn = 0;     // actions cut short by a kill and found done
    int underWayOut = 0;    // and found not done
    int loginsAgain = 0;    // re-logins after another driver's closing
    int opensAgain = 0;     // re-opens after another driver's restore
    int driversEnded = 0;   // drivers that ended by themselves
    int startsRefused = 0;  // drivers that could not open the account set
    int skipped = 0;        // --skip-commit: saves that rolled back but were journaled done
    int years = 1;          // fresh copies of the source worked on
};

QStringList checkBackups(const QStringList& folders) {
    QStringList found;
    QFileInfoList files;
    for (const QString& folder : folders)
        files << QDir(folder).entryInfoList({QStringLiteral("*.dbk")}, QDir::Files);
    for (const QFileInfo& f : files) {
        QFile file(f.filePath());
        QByteArray content;
        QString error;
        // A closing that failed takes its backup away again, maybe right now.
        if (!file.open(QIODevice::ReadOnly) && !file.exists())
            continue;
        if (!file.isOpen() || !store::decodeBackup(file.readAll(), &content, &error) ||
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

// The last `n` lines of a driver's log.
QStringList lastLines(const QString& path, int n) {
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lines =
        QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(qMax(0, int(lines.size()) - n));
}

// One driver process and what belongs to it.
struct Slot {
    Role role = Role::Everything;
    std::unique_ptr<QProcess> process;
    int fd = -1;            // its journal descriptor: a lock it held outlives it here
    bool powerLoss = false; // it holds its writes until synced
    QString log;
    QString underWay; // after its kill: the action it was in
    QStringList tail; // after its kill: its last actions
};

class Harness {
public:
    explicit Harness(const Options& o) : m_o(o), m_rng(o.seed) {}
    int run();

private:
    bool prepare();
    bool start(int slot);
    void kill(int slot);
    // Forgets a killed driver: its process and its journal descriptor.
    void retire(int slot);
    // Kills every driver there is; answers their slots.
    QVector<int> stopAll();
    void readLog(Slot& s);
    // Reads the driver's output until a line starts with `prefix` (true), it ends or the time
    // is up; the other lines go into *other.
    bool waitForLine(QProcess& p, const char* prefix, int timeoutMs, QString* other = nullptr);
    // Checks the file holding the journal's lock through the descriptor of one of the
    // drivers just killed, `dead` (the one that held it, if any); answers the current period.
    int check(const QVector<int>& dead, const QString& round, bool powerCut);
    void print(const QString& round, const harness::AccountSetReport& report,
               const harness::Model::Report& model, const QStringList& more);
    bool startOver();
    // Counts an acknowledged action on a return or a stocktake into the totals.
    void countReturnsAndStocktakes(const harness::ActionRecord& r);
    int drivers() const { return int(m_slots.size()); }
    Slot& slot(int i) { return m_slots[size_t(i)]; }

    Options m_o;
    QRandomGenerator m_rng;
    QTemporaryDir m_tmp;
    QString m_folder, m_path, m_backups, m_journal, m_logs;
    std::vector<Slot> m_slots;
    std::unique_ptr<harness::JournalReader> m_reader;
    harness::Model m_model;
    QMap<qint64, harness::ActionRecord> m_open; // I lines without their D or F, by driver
    Totals m_t;
    int m_started = 0;
    int m_cutBefore = 0;    // journal lines cut by a kill in the years before
    bool m_stopped = false; // a damaged file ended the run
};

bool Harness::prepare() {
    m_folder = m_o.keep.isEmpty() ? m_tmp.path() : m_o.keep;
    QDir().mkpath(m_folder);
    m_path = QDir(m_folder).filePath(QStringLiteral("崩溃测试.Kvz"));
    m_backups = QDir(m_folder).filePath(QStringLiteral("backups"));
    m_logs = QDir(m_folder).filePath(QStringLiteral("drivers"));
    m_journal = QDir(m_folder).filePath(QStringLiteral("journal.jsonl"));
    QDir().mkpath(m_backups);
    QDir().mkpath(m_logs);
    if (m_o.source.isEmpty()) {
        m_o.source = QDir(m_folder).filePath(QStringLiteral("sources/源帐套.Kvz"));
        QDir().mkpath(QFileInfo(m_o.source).path());
        if (!generateSource(m_o.source))
            return false;
    }
    if (!freshCopy(m_o.source, m_path))
        return false;
    const harness::AccountSetReport before = harness::checkAccountSet(m_path);
    if (!before.clean()) {
        std::fprintf(stderr, "velmora_crash: the source is not consistent to begin with:\n%s%s\n",
                     qPrintable(before.openError), qPrintable(before.violations.join('\n')));
        return false;
    }
    QFile(m_journal).open(QIODevice::WriteOnly | QIODevice::Truncate);
    m_reader = std::make_unique<harness::JournalReader>(m_journal);
    // The model starts from the source, and must find it as it is.
    const harness::AccountSetReport first = harness::checkAccountSet(
        m_path, [this](const QSqlDatabase& db, harness::AccountSetReport* report) {
            m_model.reset(db);
            const harness::Model::Report m = m_model.compare(db, {});
            report->violations << m.lost << m.violations;
        });
    if (!first.clean()) {
        std::fprintf(stderr, "velmora_crash: the model does not read the source as it is:\n%s\n",
                     qPrintable(first.violations.join('\n')));
        return false;
    }
    m_slots.resize(size_t(qMax(1, m_o.drivers)));
    if (drivers() == 1) {
        slot(0).role = Role::Everything;
    } else {
        const Role roles[] = {Role::Restorer, Role::Closer};
        for (int i = 0; i < drivers(); ++i)
            slot(i).role = i < 2 ? roles[i] : Role::Clerk;
    }
    return true;
}

bool Harness::start(int i) {
    Slot& s = slot(i);
    s.fd = ::open(QFile::encodeName(m_journal).constData(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (s.fd < 0)
        return false;
    s.powerLoss = m_o.allPowerLoss || m_rng.bounded(2) == 0;
    s.log = QDir(m_logs).filePath(QStringLiteral("driver-%1.log").arg(++m_started));
    s.underWay.clear();
    s.tail.clear();
    QStringList args{QStringLiteral("--driver"),  m_path,
                     QStringLiteral("--seed"),    QString::number(m_rng.generate()),
                     QStringLiteral("--backups"), m_backups,
                     QStringLiteral("--role"),    QLatin1String(roleName(s.role)),
                     QStringLiteral("--log"),     s.log};
    if (s.powerLoss)
        args << QStringLiteral("--hold-writes");
    // Until one driver has skipped a commit, the first slot's drivers are told to.
    if (m_o.skipCommit > 0 && m_t.skipped == 0 && i == 0)
        args << QStringLiteral("--skip-commit") << QString::number(m_o.skipCommit);
    s.process = std::make_unique<QProcess>();
    s.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int fd = s.fd;
    s.process->setChildProcessModifier([fd] {
        ::dup2(fd, kJournalFd);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    s.process->start(QCoreApplication::applicationFilePath(), args);
    if (!s.process->waitForStarted(30000))
        return false;
    QString said;
    if (waitForLine(*s.process, "ready", 60000, &said))
        return true;
    // A workstation that cannot open the account set must say why in Chinese, and the
    // account set must stay whole; a new driver tries again.
    std::printf("a driver could not begin: %s\n", qPrintable(said));
    std::fflush(stdout);
    ++m_t.startsRefused;
    kill(i);
    check({i}, QStringLiteral("a driver that could not begin"), false);
    retire(i);
    return false;
}

bool Harness::waitForLine(QProcess& p, const char* prefix, int timeoutMs, QString* other) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        while (p.canReadLine()) {
            const QByteArray line = p.readLine();
            if (line.startsWith(prefix))
                return true;
            if (other)
                *other += QString::fromUtf8(line).trimmed();
        }
        if (deadline.hasExpired() || p.state() != QProcess::Running)
            return false;
        p.waitForReadyRead(int(qBound<qint64>(qint64(1), deadline.remainingTime(), qint64(200))));
    }
}

void Harness::kill(int i) {
    Slot& s = slot(i);
    if (!s.process)
        return;
    if (s.process->state() == QProcess::Running)
        ::kill(pid_t(s.process->processId()), SIGKILL);
    s.process->waitForFinished(30000);
    readLog(s);
}

QVector<int> Harness::stopAll() {
    QVector<int> stopped;
    for (int i = 0; i < drivers(); ++i)
        if (slot(i).process) {
            kill(i);
            stopped << i;
        }
    return stopped;
}

void Harness::retire(int i) {
    Slot& s = slot(i);
    s.process.reset();
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
}

// The dead driver's log: its last actions, the one under way, and what it counted.
void Harness::readLog(Slot& s) {
    QFile log(s.log);
    if (!log.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("B "))) {
            s.underWay = line.mid(2);
        } else if (line.startsWith(QLatin1String("A "))) {
            ++m_t.actions;
            s.underWay.clear();
            m_t.loginsAgain += line.contains(QLatin1String("logged in again"));
            m_t.opensAgain += line.contains(QLatin1String("opened again"));
        } else if (line.startsWith(QLatin1String("S "))) {
            ++m_t.skipped;
        }
        if (!line.isEmpty())
            s.tail << line;
    }
    while (s.tail.size() > 8)
        s.tail.removeFirst();
    log.close();
    if (m_o.keep.isEmpty())
        QFile::remove(s.log);
}

int Harness::check(const QVector<int>& dead, const QString& round, bool powerCut) {
    // The journal's lock: a killed driver's descriptor keeps it when the driver held it;
    // else it is taken as soon as the working driver that holds it has journaled its action.
    int holder = dead.first();
    for (const int i : dead)
        if (::flock(slot(i).fd, LOCK_EX | LOCK_NB) == 0) {
            holder = i;
            break;
        }
    // A working driver gives the lock back when its action is journaled, in at most the
    // lock wait of its statements: a minute means a driver stuck holding it.
    QDeadlineTimer patience(60000);
    while (::flock(slot(holder).fd, LOCK_EX | LOCK_NB) != 0) {
        if (patience.hasExpired()) {
            ++m_t.violations;
            std::printf("%s: the journal's lock has been held for a minute\n", qPrintable(round));
            for (const Slot& s : m_slots)
                if (s.process && s.process->state() == QProcess::Running)
                    std::printf("  driver %s working, its last lines:\n    %s\n", roleName(s.role),
                                qPrintable(lastLines(s.log, 4).join(QStringLiteral("\n    "))));
            std::fflush(stdout);
            while (::flock(slot(holder).fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            break;
        }
        QThread::msleep(5);
    }
    QString title = round;
    if (powerCut) {
        ++m_t.powerCuts;
        const int back = harness::restoreUndurableDeletions(m_folder);
        m_t.journalsBack += back;
        title += back ? QStringLiteral(", a power cut that brought back a deleted journal")
                      : QStringLiteral(", a power cut");
    }
    if (QFileInfo::exists(m_path + QStringLiteral("-journal")))
        ++m_t.hotJournals;

    QStringList more;
    harness::Model::Report applied; // what applying the journal found
    m_reader->sealCutLine();
    for (const harness::JournalEntry& e : m_reader->readNew(&more)) {
        if (e.event == 'I') {
            m_open[e.driver] = e.record;
            continue;
        }
        m_open.remove(e.driver);
        if (e.event != 'D')
            continue;
        ++m_t.acknowledged;
        m_t.closings += e.record.type == harness::ActionType::Closing;
        m_t.rebuilds += e.record.type == harness::ActionType::Rebuild;
        m_t.restores += e.record.type == harness::ActionType::Restore;
        countReturnsAndStocktakes(e.record);
        m_model.apply(e.record, &applied);
    }
    // Only a driver killed while it held the lock can have an action without its answer.
    QVector<harness::ActionRecord> underWay;
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        for (const Slot& s : m_slots)
            if (s.process && s.process->state() == QProcess::Running &&
                s.process->processId() == it.key())
                more << QStringLiteral("driver %1 is working, yet its action has no answer: %2")
                            .arg(it.key())
                            .arg(it.value().describe());
        underWay << it.value();
    }
    m_open.clear();

    harness::Model::Report model;
    const harness::AccountSetReport report =
        harness::checkAccountSet(m_path, [&](const QSqlDatabase& db, harness::AccountSetReport*) {
            model = m_model.compare(db, underWay);
            model.lost = applied.lost + model.lost;
            model.violations = applied.violations + model.violations;
            if (!model.clean() || !more.isEmpty())
                m_model.reset(db); // report each fault once
        });
    ::flock(slot(holder).fd, LOCK_UN);
    // Backups are written under a temporary name and renamed: no need to hold the drivers.
    more << checkBackups({m_backups, m_folder});

    m_t.underWayIn += model.underWayIn.size();
    m_t.underWayOut += model.underWayOut.size();
    m_t.damaged += report.damaged();
    m_t.lost += model.lost.size();
    m_t.violations += report.violations.size() + model.violations.size() + more.size();
    if (!report.clean() || !model.clean() || !more.isEmpty())
        print(title, report, model, more);
    if (report.damaged())
        m_stopped = true; // nothing more to learn from a file the program refuses
    return report.currentPeriod;
}

void Harness::print(const QString& round, const harness::AccountSetReport& report,
                    const harness::Model::Report& model, const QStringList& more) {
    auto block = [](const char* title, const QStringList& lines) {
        if (lines.isEmpty())
            return;
        std::printf("  %s:\n", title);
        for (int i = 0; i < lines.size() && i < 40; ++i)
            std::printf("    %s\n", qPrintable(lines.at(i)));
        if (lines.size() > 40)
            std::printf("    ... %lld more\n", static_cast<long long>(lines.size() - 40));
    };
    std::printf("%s\n", qPrintable(round));
    if (report.damaged())
        std::printf("  damaged: %s\n", qPrintable(report.openError));
    block("lost acknowledged actions", model.lost);
    block("violations (the program's rebuild checks)", report.violations);
    block("violations (the model)", model.violations);
    block("violations (journal, backups)", more);
    block("found done", model.underWayIn);
    for (const Slot& s : m_slots)
        if (!s.tail.isEmpty()) {
            std::printf("  driver %s (%s), under way: %s\n", roleName(s.role),
                        s.powerLoss ? "holding its writes" : "writing through",
                        qPrintable(s.underWay));
            for (const QString& line : s.tail)
                std::printf("    %s\n", qPrintable(line));
        }
    std::fflush(stdout);
}

bool Harness::startOver() {
    // The drivers still working stop for the new year, and may cut an action short too.
    const QVector<int> stopped = stopAll();
    if (!stopped.isEmpty())
        check(stopped, QStringLiteral("year end"), false);
    for (const int i : stopped)
        retire(i);
    if (!freshCopy(m_o.source, m_path))
        return false;
    QFile(m_journal).open(QIODevice::WriteOnly | QIODevice::Truncate);
    m_cutBefore += m_reader->cutLines();
    m_reader = std::make_unique<harness::JournalReader>(m_journal);
    harness::checkAccountSet(
        m_path, [this](const QSqlDatabase& db, harness::AccountSetReport*) { m_model.reset(db); });
    ++m_t.years;
    return true;
}

int Harness::run() {
    if (!prepare())
        return 2;
    // Closings use up the year: at period 12 the work starts again on a fresh copy.
    const bool startOverAtYearEnd = m_model.currentPeriod() > 0 && m_model.currentPeriod() < 12;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < m_o.kills && !m_stopped; ++round) {
        for (int i = 0; i < drivers(); ++i) {
            Slot& s = slot(i);
            if (s.process && s.process->state() != QProcess::Running) {
                // A driver that ended by itself has crashed; its stderr says why.
                ++m_t.driversEnded;
                ++m_t.violations;
                std::printf("round %d: driver %s ended by itself (exit code %d)\n", round,
                            roleName(s.role), s.process->exitCode());
                kill(i);
                check({i}, QStringLiteral("round %1 (a driver ended)").arg(round), false);
                retire(i);
            }
            for (int attempt = 0; !s.process && !m_stopped; ++attempt) {
                if (start(i))
                    break;
                if (attempt == 4) {
                    std::fprintf(stderr, "velmora_crash: cannot start a driver\n");
                    return 2;
                }
            }
        }
        // Two rounds in seven of each of delay, commit and write; one of period.
        const Kill mode = Kill(m_rng.bounded(7) / 2);
        const bool all = drivers() > 1 && m_rng.bounded(8) == 0;
        int target = int(m_rng.bounded(drivers()));
        if (mode == Kill::Period)
            for (int i = 0; i < drivers(); ++i)
                if (dutiesOf(slot(i).role).closings)
                    target = i;
        Slot& t = slot(target);
        bool reached = true;
        if (mode == Kill::Delay) {
            QDeadlineTimer until(std::chrono::microseconds(m_rng.bounded(0, 300000)),
                                 Qt::PreciseTimer);
            while (!until.hasExpired() && t.process->state() == QProcess::Running)
                t.process->waitForFinished(int(qMax<qint64>(1, until.remainingTime())));
        } else {
            const QString where =
                mode == Kill::Commit  ? QStringLiteral("commit:%1").arg(m_rng.bounded(1, 10))
                : mode == Kill::Write ? QStringLiteral("write:%1").arg(m_rng.bounded(1, 100))
                                      : QStringLiteral("period:%1").arg(m_rng.bounded(1, 30));
            t.process->write(QStringLiteral("stop %1\n").arg(where).toUtf8());
            t.process->waitForBytesWritten(5000);
            reached = waitForLine(*t.process, "paused", 60000);
        }
        reached = reached && t.process->state() == QProcess::Running;
        QVector<int> killed{target};
        if (all)
            for (int i = 0; i < drivers(); ++i)
                if (i != target)
                    killed << i;
        for (const int i : killed)
            kill(i);
        ++m_t.kills;
        m_t.killAll += all;
        if (reached)
            ++m_t.byMode[int(mode)];
        else
            ++m_t.notReached;
        m_t.killsInClosing += isClosing(t.underWay);
        m_t.killsInRebuild += isRebuild(t.underWay);

        const int current = check(killed,
                                  QStringLiteral("round %1 (%2%3, %4)")
                                      .arg(round)
                                      .arg(QLatin1String(killName(mode)),
                                           all ? QStringLiteral(", every driver") : QString(),
                                           QLatin1String(roleName(t.role))),
                                  t.powerLoss);
        for (const int i : killed)
            retire(i);
        if (startOverAtYearEnd && current == 12 && !startOver())
            return 2;
    }
    // The last work of the drivers is checked too.
    const QVector<int> stopped = stopAll();
    if (!m_stopped && !stopped.isEmpty())
        check(stopped, QStringLiteral("end"), false);
    for (int i = 0; i < drivers(); ++i)
        retire(i);
    const Totals& t = m_t;
    if (m_o.skipCommit > 0)
        std::printf("commits skipped and journaled as done: %d\n", t.skipped);
    std::printf("crash harness: %d kills with %d drivers (%d after a delay, %d before COMMIT, %d "
                "inside a commit, %d inside the commit of a closing or rebuild, %d of every "
                "driver at once), %d left a journal to roll back, %d stops not reached, %d "
                "actions, %.0f s\n",
                t.kills, drivers(), t.byMode[0], t.byMode[1], t.byMode[2], t.byMode[3], t.killAll,
                t.hotJournals, t.notReached, t.actions, clock.elapsed() / 1000.0);
    std::printf("power cuts: %d (unsynced writes lost), %d brought back a journal deleted "
                "without a directory sync\n",
                t.powerCuts, t.journalsBack);
    std::printf("acknowledged actions: %d; writes cut short by a kill: %d found done, %d found "
                "not done; journal lines cut by a kill: %d\n",
                t.acknowledged, t.underWayIn, t.underWayOut, m_reader->cutLines() + m_cutBefore);
    if (t.startsRefused > 0)
        std::printf("drivers that could not open the account set: %d\n", t.startsRefused);
    std::printf("month-end closings: %d done, %d kills during one; rebuilds: %d done, %d kills "
                "during one; restores: %d done; logged in again after a closing: %d, opened "
                "again after a restore: %d; %d years worked on\n",
                t.closings, t.killsInClosing, t.rebuilds, t.killsInRebuild, t.restores,
                t.loginsAgain, t.opensAgain, t.years);
    std::printf("returns: %d saved (%d with an original), %d voided, %d settled; stocktakes: %d "
                "saved, %d posted, %d voided\n",
                t.returnsSaved, t.returnsWithOriginal, t.returnsVoided, t.returnsSettled,
                t.stocktakesSaved, t.stocktakesPosted, t.stocktakesVoided);
    std::printf("damaged files: %d, lost acknowledged actions: %d, violations: %d\n", t.damaged,
                t.lost, t.violations);
    return t.damaged == 0 && t.lost == 0 && t.violations == 0 && t.kills > 0 ? 0 : 1;
}

void Harness::countReturnsAndStocktakes(const harness::ActionRecord& r) {
    using documents::KindId;
    const auto isReturn = [](KindId k) {
        return k == KindId::PurchaseReturn || k == KindId::SalesReturn;
    };
    switch (r.type) {
    case harness::ActionType::SaveDocument:
        if (isReturn(r.state.kind)) {
            ++m_t.returnsSaved;
            m_t.returnsWithOriginal += !r.state.ydid.isEmpty();
        }
        m_t.stocktakesSaved += r.state.kind == KindId::Stocktake;
        break;
    case harness::ActionType::VoidDocument:
        m_t.returnsVoided += isReturn(r.kind);
        m_t.stocktakesVoided += r.kind == KindId::Stocktake;
        break;
    case harness::ActionType::SettleDocument:
        m_t.returnsSettled += isReturn(r.kind);
        break;
    case harness::ActionType::Settlement:
        // The settlement window lists the party's returns with its documents; a return's
        // number has its kind's prefix.
        for (const QString& number : r.numbers)
            for (const KindId k : {KindId::PurchaseReturn, KindId::SalesReturn})
                m_t.returnsSettled += number.startsWith(documents::kind(k).prefix);
        break;
    case harness::ActionType::PostStocktake:
        ++m_t.stocktakesPosted;
        break;
    default:
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Kills working driver processes again and again and checks the account set."));
    parser.addHelpOption();
    const QCommandLineOption killsOption(QStringLiteral("kills"), QStringLiteral("Rounds."),
                                         QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption driversOption(QStringLiteral("drivers"),
                                           QStringLiteral("Drivers working at once."),
                                           QStringLiteral("D"), QStringLiteral("3"));
    const QCommandLineOption powerLossOption(
        QStringLiteral("power-loss"),
        QStringLiteral("Every kill is a power cut (default: half of the drivers)."));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption sourceOption(
        QStringLiteral("source"),
        QStringLiteral("Account set to copy (default: a demo generated for 2026-02-15)."),
        QStringLiteral("FILE"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep"), QStringLiteral("Work in DIR and keep it."), QStringLiteral("DIR"));
    const QCommandLineOption skipOption(
        QStringLiteral("skip-commit"),
        QStringLiteral("The first driver's K-th document save rolls back but is journaled "
                       "as done (the harness's own test)."),
        QStringLiteral("K"));
    // The driver's own options.
    QCommandLineOption driverOption(QStringLiteral("driver"),
                                    QStringLiteral("Run as a driver on FILE."),
                                    QStringLiteral("FILE"));
    QCommandLineOption backupsOption(
        QStringLiteral("backups"), QStringLiteral("Driver: backup folder."), QStringLiteral("DIR"));
    QCommandLineOption stopOption(QStringLiteral("stop"),
                                  QStringLiteral("Driver: commit:K, write:K or period:K."),
                                  QStringLiteral("WHERE"));
    QCommandLineOption roleOption(QStringLiteral("role"),
                                  QStringLiteral("Driver: everything, restorer, closer or clerk."),
                                  QStringLiteral("ROLE"), QStringLiteral("everything"));
    QCommandLineOption holdOption(QStringLiteral("hold-writes"),
                                  QStringLiteral("Driver: hold writes until synced."));
    QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Driver: log file."),
                                 QStringLiteral("FILE"));
    for (QCommandLineOption* o :
         {&driverOption, &backupsOption, &stopOption, &roleOption, &holdOption, &logOption})
        o->setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({killsOption, driversOption, powerLossOption, seedOption, sourceOption,
                       keepOption, skipOption, driverOption, backupsOption, stopOption, roleOption,
                       holdOption, logOption});
    parser.process(app);
    const quint32 seed = parser.value(seedOption).toUInt();
    if (parser.isSet(driverOption)) {
        DriverOptions o;
        o.path = parser.value(driverOption);
        o.seed = seed;
        o.backups = parser.value(backupsOption);
        o.stop = parser.value(stopOption);
        o.role = roleOf(parser.value(roleOption));
        o.powerLoss = parser.isSet(holdOption);
        o.skipCommit = parser.value(skipOption).toInt();
        o.log = parser.value(logOption);
        return runDriver(o);
    }
    Options o;
    o.kills = parser.value(killsOption).toInt();
    o.seed = seed;
    o.source = parser.value(sourceOption);
    o.keep = parser.value(keepOption);
    o.drivers = parser.value(driversOption).toInt();
    o.allPowerLoss = parser.isSet(powerLossOption);
    o.skipCommit = parser.value(skipOption).toInt();
    return Harness(o).run();
}
