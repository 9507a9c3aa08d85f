// The fault VFS's power-loss mode (tools/harness/faultvfs.h) and what it shows about the
// durability of a commit.
//
// heldUntilSynced: writes and truncations of a held file are seen by the process that made
// them but reach the real file only when it is synced - so a process killed before the sync
// leaves the file as it was, as a power cut does.
//
// powerCutAfterCommit: a workstation (this test run as a child process under the fault VFS)
// commits a change to an account set opened by the program's opener and is killed at once,
// with its unsynced writes and the deletion of the journal lost, as at a power cut. With the
// program's connection settings the change is there afterwards. Under synchronous=FULL the
// deletion of the rollback journal is never followed by a sync of the folder, the journal
// comes back at the cut and the next opener rolls the committed change back: the row that
// shows why the program sets EXTRA. Either way the file opens whole.
//
// powerCutAfterRestore: the same for a restore, which writes the backup into the live file
// through a connection of its own: the restored content, with its new restore mark, is
// there after the cut.

#include "store/accountset.h"
#include "store/backup.h"
#include "store/restoremark.h"
#include "store/sql.h"
#include "tests/support/fixture.h"
#include "tools/harness/accountcheck.h"
#include "tools/harness/faultvfs.h"

#include <QFile>
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// The child of powerCutAfterRestore: backs `path` up, restores the backup at once, says the
// restore mark it gave and waits to be killed.
int runRestoreChild(const QString& path) {
    harness::installFaultVfs();
    harness::setPowerLoss(QFileInfo(path).fileName().toUtf8(), true);
    const QString backup = path + QStringLiteral(".dbk");
    QString error;
    store::BackupOrigin origin;
    if (!store::backupAccountSet({path, QString()}, backup, &error, {}, &origin) ||
        !store::restoreAccountSet(backup, {path, QString()}, origin, &error)) {
        std::printf("error %s\n", qPrintable(error));
        return 1;
    }
    QString mark;
    {
        QSqlDatabase db = store::openAccountSet(path, QStringLiteral("child"), &error);
        mark = db.isOpen() ? store::readRestoreMark(db) : QString();
    }
    std::printf("restored %s\n", qPrintable(mark));
    std::fflush(stdout);
    for (;;)
        pause();
}

// The child: opens `path` as the program does, optionally under another synchronous setting,
// renames the company `commits` times (one commit each), says so and waits to be killed.
int runChild(const QString& path, const QString& synchronous, int commits) {
    harness::installFaultVfs();
    harness::setPowerLoss(QFileInfo(path).fileName().toUtf8(), true);
    QString error;
    {
        QSqlDatabase db = store::openAccountSet(path, QStringLiteral("child"), &error);
        if (!db.isOpen()) {
            std::printf("error %s\n", qPrintable(error));
            return 1;
        }
        if (!synchronous.isEmpty())
            store::exec(db, QStringLiteral("PRAGMA synchronous=%1").arg(synchronous));
        for (int i = 1; i <= commits; ++i) {
            store::UnitOfWork uow(db);
            store::exec(db, QStringLiteral("UPDATE GSXX SET GSJC=?"),
                        {QStringLiteral("第%1次").arg(i)});
            uow.commit();
        }
    }
    std::printf("committed\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

QByteArray onDisk(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPowerLoss : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void heldUntilSynced_data();
    void heldUntilSynced();
    void powerCutAfterCommit_data();
    void powerCutAfterCommit();
    void powerCutAfterRestore();
};

void TestPowerLoss::initTestCase() {
    harness::installFaultVfs();
}

// Each row: operations on a file that holds "0123456789", and what the file is after them.
// An operation is "w<offset>:<bytes>" (write) or "t<size>" (truncate).
void TestPowerLoss::heldUntilSynced_data() {
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("overwrite") << QStringList{QStringLiteral("w2:ab")} << QByteArray("01ab456789");
    QTest::newRow("write past the end")
        << QStringList{QStringLiteral("w12:xy")} << QByteArray("0123456789\0\0xy", 14);
    QTest::newRow("later writes over earlier ones")
        << QStringList{QStringLiteral("w0:aaaa"), QStringLiteral("w2:bb")}
        << QByteArray("aabb456789");
    QTest::newRow("truncate, then write beyond the new end")
        << QStringList{QStringLiteral("w0:zz"), QStringLiteral("t3"), QStringLiteral("w5:q")}
        << QByteArray("zz2\0\0q", 6);
}

void TestPowerLoss::heldUntilSynced() {
    QFETCH(QStringList, operations);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("held.Kvz"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("0123456789");
    }
    harness::setPowerLoss("held.Kvz", true);
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    QVERIFY(vfs);
    std::vector<char> memory(size_t(vfs->szOsFile));
    sqlite3_file* f = reinterpret_cast<sqlite3_file*>(memory.data());
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(
        vfs->xOpen(vfs, name.constData(), f, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, nullptr),
        SQLITE_OK);
    for (const QString& op : operations) {
        if (op.startsWith(QLatin1Char('w'))) {
            const QByteArray bytes = op.section(QLatin1Char(':'), 1).toUtf8();
            QCOMPARE(f->pMethods->xWrite(f, bytes.constData(), int(bytes.size()),
                                         op.mid(1).section(QLatin1Char(':'), 0, 0).toLongLong()),
                     SQLITE_OK);
        } else {
            QCOMPARE(f->pMethods->xTruncate(f, op.mid(1).toLongLong()), SQLITE_OK);
        }
    }
    // Held: the file is as it was, the process sees the writes.
    QCOMPARE(onDisk(path), QByteArray("0123456789"));
    QVERIFY(harness::heldWrites() > 0);
    sqlite3_int64 size = 0;
    QCOMPARE(f->pMethods->xFileSize(f, &size), SQLITE_OK);
    QCOMPARE(size, sqlite3_int64(after.size()));
    QByteArray seen(after.size() + 4, 'x');
    QCOMPARE(f->pMethods->xRead(f, seen.data(), int(seen.size()), 0), SQLITE_IOERR_SHORT_READ);
    QCOMPARE(seen, after + QByteArray(4, '\0'));
    // Synced: the file holds them.
    QCOMPARE(f->pMethods->xSync(f, SQLITE_SYNC_NORMAL), SQLITE_OK);
    QCOMPARE(harness::heldWrites(), 0);
    QCOMPARE(onDisk(path), after);
    f->pMethods->xClose(f);
    harness::setPowerLoss({}, false);
}

void TestPowerLoss::powerCutAfterCommit_data() {
    QTest::addColumn<QString>("synchronous");
    QTest::addColumn<int>("commits");
    QTest::addColumn<QString>("survives");
    QTest::newRow("the program's setting") << QString() << 1 << QStringLiteral("第1次");
    QTest::newRow("the program's setting, two commits")
        << QString() << 2 << QStringLiteral("第2次");
    QTest::newRow("FULL: the commit is rolled back")
        << QStringLiteral("FULL") << 1 << QStringLiteral("演示");
    // The second commit's journal, synced with its folder, makes the first deletion durable;
    // the second deletion is not.
    QTest::newRow("FULL: only the last commit is rolled back")
        << QStringLiteral("FULL") << 2 << QStringLiteral("第1次");
}

void TestPowerLoss::powerCutAfterCommit() {
    QFETCH(QString, synchronous);
    QFETCH(int, commits);
    QFETCH(QString, survives);
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    store::exec(set.db(), QStringLiteral("UPDATE GSXX SET GSJC='演示'"));
    set.db().close();

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), set.path(),
                 synchronous.isEmpty() ? QStringLiteral("-") : synchronous,
                 QString::number(commits)});
    QVERIFY(child.waitForStarted(30000));
    QVERIFY(child.waitForReadyRead(60000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("committed"));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(30000));

    harness::restoreUndurableDeletions(set.folder());
    const harness::AccountSetReport report = harness::checkAccountSet(
        set.path(), [&](const QSqlDatabase& db, harness::AccountSetReport* r) {
            const QString name =
                store::scalar(db, QStringLiteral("SELECT GSJC FROM GSXX")).toString();
            if (name != survives)
                r->violations << QStringLiteral("GSJC is %1, expected %2").arg(name, survives);
        });
    QVERIFY2(report.clean(),
             qPrintable(report.openError + report.violations.join(QLatin1Char('\n'))));
}

void TestPowerLoss::powerCutAfterRestore() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const QString before = store::readRestoreMark(set.db());
    set.db().close();

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--restore-child"), set.path()});
    QVERIFY(child.waitForStarted(30000));
    QVERIFY(child.waitForReadyRead(60000));
    const QString said = QString::fromUtf8(child.readLine().trimmed());
    QVERIFY2(said.startsWith(QLatin1String("restored ")), qPrintable(said));
    const QString mark = said.mid(9);
    QVERIFY(!mark.isEmpty() && mark != before);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(30000));

    harness::restoreUndurableDeletions(set.folder());
    const harness::AccountSetReport report = harness::checkAccountSet(
        set.path(), [&](const QSqlDatabase& db, harness::AccountSetReport* r) {
            const QString found = store::readRestoreMark(db);
            if (found != mark)
                r->violations
                    << QStringLiteral("restore mark %1, the restore gave %2").arg(found, mark);
        });
    QVERIFY2(report.clean(),
             qPrintable(report.openError + report.violations.join(QLatin1Char('\n'))));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--restore-child") == 0)
        return runRestoreChild(app.arguments().at(2));
    if (argc > 4 && qstrcmp(argv[1], "--child") == 0)
        return runChild(app.arguments().at(2),
                        app.arguments().at(3) == QLatin1String("-") ? QString()
                                                                    : app.arguments().at(3),
                        app.arguments().at(4).toInt());
    TestPowerLoss test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_powerloss.moc"
