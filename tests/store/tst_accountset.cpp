// Opening refuses files that are not account sets, newer ones and damaged ones, and never
// writes to them; a file left by a crashed writer is rolled back, and where its folder,
// medium or files are read-only it is refused as that, not as damaged.

#include "store/accountset.h"
#include "store/backup.h"
#include "store/logincontext.h"
#include "store/password.h"
#include "store/restoremark.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A plain SQLite database that is not an account set.
void writeForeignDatabase(const QString& path) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (a)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

// In a child process: starts a write on `path` that grows the file and spills pages into it
// before the commit (a small page cache forces that), then dies by SIGKILL in the middle of
// the transaction, as a workstation does when it crashes or loses power inside a save. What
// is left is the file with a hot journal beside it. Returns false when the child did not die
// that way.
bool killWriterMidCommit(const QString& path) {
    const QByteArray file = path.toUtf8();
    const pid_t child = fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            _exit(2);
        sqlite3_exec(db, "PRAGMA cache_size=8; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < 3000; ++i) {
            const QByteArray insert =
                QByteArrayLiteral("INSERT INTO mess (mesid, mesmemo) VALUES ('") +
                QByteArray::number(1000 + i) + QByteArrayLiteral("', '") + QByteArray(400, 'y') +
                QByteArrayLiteral("')");
            if (sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                _exit(3);
        }
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
}

QString systemError(const char* call) {
    return QStringLiteral("%1: %2").arg(QLatin1String(call),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// Makes the place of an account set and its journal read-only the ways users meet it, and
// writable again. Permission bits do not bind root, as tests and CI run, so:
// - "medium": the folder is bind-mounted onto itself and remounted read-only, as a CD, a
//   write-protected stick or a share mounted read-only is; this binds root too. The mount
//   lives in a mount namespace of the test's own, so that it never shows outside the test
//   and goes away with it should the test die.
// - "file": only the file is bind-mounted read-only; its folder stays writable.
// - "folder", "readonly file", "journal": write permission taken from the folder, the file
//   or the journal, judged as an ordinary user: root takes the filesystem user id of nobody
//   (setfsuid, on this thread only), and with it the permission bits bind it.
class ReadOnlyPlace {
public:
    ReadOnlyPlace(const QString& kind, const QString& path) : m_kind(kind), m_path(path) {}
    ~ReadOnlyPlace() { makeWritable(); }
    ReadOnlyPlace(const ReadOnlyPlace&) = delete;
    ReadOnlyPlace& operator=(const ReadOnlyPlace&) = delete;

    // Empty when the place is read-only now, else why it cannot be made so here.
    QString makeReadOnly() {
        const QString folder = QFileInfo(m_path).absolutePath();
        if (m_kind == QLatin1String("medium") || m_kind == QLatin1String("file"))
            return mountReadOnly(m_kind == QLatin1String("medium") ? folder : m_path);
        const QString target = m_kind == QLatin1String("folder") ? folder
                               : m_kind == QLatin1String("readonly file")
                                   ? m_path
                                   : m_path + QStringLiteral("-journal");
        if (geteuid() == 0) {
            for (const QString& p : {folder, m_path, m_path + QStringLiteral("-journal")})
                if (::chown(QFile::encodeName(p).constData(), kNobody, kNobody) != 0)
                    return systemError("chown");
            setfsuid(kNobody);
            if (setfsuid(uid_t(-1)) != kNobody)
                return QStringLiteral("setfsuid: this process cannot act as an ordinary user");
            m_actingAsNobody = true;
            // The user must reach the file, as its owner would: not so when a folder above
            // the temporary one is closed to others.
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
            if (fd < 0) {
                const QString why = systemError("open as an ordinary user");
                makeWritable();
                return why;
            }
            ::close(fd);
        }
        m_chmodded = QFile::encodeName(target);
        struct stat st {};
        if (::stat(m_chmodded.constData(), &st) != 0)
            return systemError("stat");
        m_mode = st.st_mode & 07777;
        if (::chmod(m_chmodded.constData(), m_mode & ~mode_t(0222)) != 0)
            return systemError("chmod");
        return {};
    }

    void makeWritable() {
        if (!m_mounted.isEmpty()) {
            umount2(m_mounted.constData(), 0);
            m_mounted.clear();
        }
        if (!m_chmodded.isEmpty()) {
            ::chmod(m_chmodded.constData(), m_mode);
            m_chmodded.clear();
        }
        if (m_actingAsNobody) {
            setfsuid(0);
            m_actingAsNobody = false;
        }
    }

    // Whether the file keeps every byte: all but where only the folder is read-only, where
    // SQLite rolls the journal back into the file and then fails to delete the journal.
    bool fileStaysAsItIs() const { return m_kind != QLatin1String("folder"); }

private:
    static constexpr uid_t kNobody = 65534;

    QString mountReadOnly(const QString& target) {
        static const QString ownNamespace = [] {
            if (unshare(CLONE_NEWNS) != 0)
                return systemError("unshare(CLONE_NEWNS)");
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return systemError("mount MS_PRIVATE");
            return QString();
        }();
        if (!ownNamespace.isEmpty())
            return ownNamespace;
        const QByteArray t = QFile::encodeName(target);
        if (mount(t.constData(), t.constData(), nullptr, MS_BIND, nullptr) != 0)
            return systemError("mount --bind");
        m_mounted = t;
        if (mount(nullptr, t.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return systemError("mount -o remount,bind,ro");
        return {};
    }

    QString m_kind;
    QString m_path;
    QByteArray m_mounted;
    QByteArray m_chmodded;
    mode_t m_mode = 0;
    bool m_actingAsNobody = false;
};

void setHeaderInt(QByteArray& bytes, int offset, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * (3 - i))) & 0xff);
}

// Runs `statements` on `path` through a plain connection, as an older program would.
bool rawExec(const QString& path, const QStringList& statements) {
    bool ok = true;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (ok && !q.exec(sql)) {
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return ok;
}

// What format 6 added to the template, taken out again: the settlement date JSRQ of rukudH
// and CuKudH with the indexes of the unsettled documents, the rights 214 to 216, the audit
// log's table, its right 311 and its condition builder's rows, the products' barcode with its
// index and the partner of the purchase and sales lines with its index. An account set of
// format 5 or older lacks them.
const QStringList kFormatSixChanges{
    QStringLiteral("DROP INDEX ix_rukudH_SFJS_LX"),
    QStringLiteral("DROP INDEX ix_CuKudH_SFJS_LX"),
    QStringLiteral("DROP INDEX ix_rukudH_JSRQ"),
    QStringLiteral("DROP INDEX ix_CuKudH_JSRQ"),
    QStringLiteral("ALTER TABLE rukudH DROP COLUMN JSRQ"),
    QStringLiteral("ALTER TABLE CuKudH DROP COLUMN JSRQ"),
    QStringLiteral("ALTER TABLE Useright DROP COLUMN \"214\""),
    QStringLiteral("ALTER TABLE Useright DROP COLUMN \"215\""),
    QStringLiteral("ALTER TABLE Useright DROP COLUMN \"216\""),
    QStringLiteral("DROP TABLE CZRZ"),
    QStringLiteral("ALTER TABLE Useright DROP COLUMN \"311\""),
    QStringLiteral("DELETE FROM sel_field WHERE sel_type='list_czrz'"),
    QStringLiteral("DELETE FROM sel_mysql WHERE sel_type='list_czrz'"),
    QStringLiteral("DROP INDEX ix_ShangPin_TXM"),
    QStringLiteral("ALTER TABLE ShangPin DROP COLUMN TXM"),
    QStringLiteral("DROP INDEX ix_rukud_SPID_GYSID_LX_RKDID_HID"),
    QStringLiteral("DROP INDEX ix_CuKuD_SPID_GYSID_LX_RKDID_HID"),
    QStringLiteral("ALTER TABLE rukud DROP COLUMN GYSID"),
    QStringLiteral("ALTER TABLE CuKuD DROP COLUMN GYSID")};

// What format 5 added to the template, taken out again: the returns' link YDID with its
// indexes, the right 111 and the returns' module locks. An account set of an older format
// lacks them (and what format 6 added).
const QStringList kFormatFiveChanges =
    kFormatSixChanges +
    QStringList{
        QStringLiteral("DROP INDEX ix_rukudH_YDID"), QStringLiteral("DROP INDEX ix_CuKudH_YDID"),
        QStringLiteral("ALTER TABLE rukudH DROP COLUMN YDID"),
        QStringLiteral("ALTER TABLE CuKudH DROP COLUMN YDID"),
        QStringLiteral("ALTER TABLE Useright DROP COLUMN \"111\""),
        QStringLiteral("DELETE FROM netkey WHERE djmc IN ('cgth', 'xsth')"),
        // The stocktake's tables, PDID of rukudH and CuKudH with its indexes, the right "112",
        // the module lock "pd" and the captions 21 and 22.
        QStringLiteral("DROP TABLE PanDianH"), QStringLiteral("DROP TABLE PanDianD"),
        QStringLiteral("DROP INDEX ix_rukudH_PDID"), QStringLiteral("DROP INDEX ix_CuKudH_PDID"),
        QStringLiteral("ALTER TABLE rukudH DROP COLUMN PDID"),
        QStringLiteral("ALTER TABLE CuKudH DROP COLUMN PDID"),
        QStringLiteral("ALTER TABLE Useright DROP COLUMN \"112\""),
        QStringLiteral("DELETE FROM netkey WHERE djmc='pd'"),
        QStringLiteral("DELETE FROM CODE WHERE code IN (21, 22)")};

// A format-5 account set at `path`: the template without what format 6 added, with
// `statements` run on it besides.
bool writeFormatFive(const QString& path, const QStringList& statements) {
    if (!QFile::copy(testsupport::builtTemplatePath(), path) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    return rawExec(path, kFormatSixChanges + statements +
                             QStringList{QStringLiteral("PRAGMA user_version=5")});
}

// What the audit log brings, as text: its table's indexes, the right 311 of every user
// ("USERID=0/1"), the builder's columns of the log and the number of its blank rows.
QStringList auditLogRows(const QSqlDatabase& db) {
    QStringList out = store::column(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE tbl_name='CZRZ' ORDER BY name"));
    QSqlQuery q =
        store::exec(db, QStringLiteral("SELECT USERID, \"311\" FROM Useright ORDER BY USERID"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    out << store::column(db, QStringLiteral("SELECT field_name FROM sel_field WHERE "
                                            "sel_type='list_czrz' ORDER BY rowid"));
    out << store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM sel_mysql WHERE "
                                            "sel_type='list_czrz'"))
               .toString();
    return out;
}

// A format-1 account set at `path`: the template without ZKID and without the table of
// format 3, holding two transfers and other documents whose memos do and do not name them
// exactly.
bool writeFormatOne(const QString& path) {
    if (!QFile::copy(testsupport::builtTemplatePath(), path) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    const QString in = QStringLiteral("INSERT INTO rukudH (RKDID, LX, QTRKcode, MEMO) VALUES ");
    const QString out = QStringLiteral("INSERT INTO CuKudH (RKDID, LX, QTRKcode, MEMO) VALUES ");
    return rawExec(
        path,
        kFormatFiveChanges +
            QStringList{
                QStringLiteral("DROP TABLE jxckq"), QStringLiteral("DROP INDEX ix_rukudH_ZKID"),
                QStringLiteral("DROP INDEX ix_CuKudH_ZKID"),
                QStringLiteral("ALTER TABLE rukudH DROP COLUMN ZKID"),
                QStringLiteral("ALTER TABLE CuKudH DROP COLUMN ZKID"),
                QStringLiteral("DROP TABLE ZTXX"),
                QStringLiteral(
                    "INSERT INTO ZuanKudH (RKDID, LX) VALUES ('zk100000', 2), ('zk100001', 2)"),
                in + QStringLiteral("('qtrk100000', 2, 12, '调拔单 zk100000')"),
                out + QStringLiteral("('qtck100000', 2, 14, '调拔单 zk100000')"),
                // Typed by hand into an other inbound: not a transfer's document.
                in + QStringLiteral("('qtrk100001', 2, 11, '调拔单 zk100001')"),
                // No such transfer.
                in + QStringLiteral("('qtrk100002', 2, 12, '调拔单 zk999999')"),
                // Not exactly the memo.
                out + QStringLiteral("('qtck100001', 2, 14, '调拔单 zk100001 ')"),
                out + QStringLiteral("('qtck100002', 2, 14, '调拔单zk100001')"),
                // Two of one side: the first is linked.
                in + QStringLiteral("('qtrk100003', 2, 12, '调拔单 zk100001')"),
                in + QStringLiteral("('qtrk100004', 2, 12, '调拔单 zk100001')"),
                QStringLiteral("PRAGMA user_version=1")});
}

// A format-2 account set at `path`: the template without the tables of format 3, with
// `statements` run on it besides.
bool writeFormatTwo(const QString& path, const QStringList& statements) {
    if (!QFile::copy(testsupport::builtTemplatePath(), path) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    return rawExec(path, kFormatFiveChanges +
                             QStringList{QStringLiteral("DROP TABLE jxckq"),
                                         QStringLiteral("DROP TABLE ZTXX")} +
                             statements + QStringList{QStringLiteral("PRAGMA user_version=2")});
}

// The rows format 4 added to the template: the strict comparisons and the lists' partner,
// warehouse and memo columns. An account set of an older format lacks them.
const QStringList kFormatFourRows{
    QStringLiteral("DELETE FROM sel_OP WHERE hh IN (6, 7)"),
    QStringLiteral("DELETE FROM sel_field WHERE sel_type='list_cgrk' AND field_sql IN "
                   "('gysm', 'ckmc', 'cckmc', 'rckmc', 'memo')")};

// A format-3 account set at `path`: the template without the rows of format 4, with
// `statements` run on it besides.
bool writeFormatThree(const QString& path, const QStringList& statements) {
    if (!QFile::copy(testsupport::builtTemplatePath(), path) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    return rawExec(path, kFormatFiveChanges + kFormatFourRows + statements +
                             QStringList{QStringLiteral("PRAGMA user_version=3")});
}

// A format-4 account set at `path`: the template without what format 5 added, with
// `statements` run on it besides.
bool writeFormatFour(const QString& path, const QStringList& statements) {
    if (!QFile::copy(testsupport::builtTemplatePath(), path) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    return rawExec(path, kFormatFiveChanges + statements +
                             QStringList{QStringLiteral("PRAGMA user_version=4")});
}

// What the returns need of an account set, as text: the link column and its indexes, the
// module locks, and per user the rights 102, 104, 110 and 111 (read by name).
QStringList returnRows(const QSqlDatabase& db) {
    QStringList out;
    for (const char* table : {"rukudH", "CuKudH"})
        out << QLatin1String(table) + QStringLiteral(".YDID=") +
                   QString::number(
                       db.record(QLatin1String(table)).indexOf(QStringLiteral("YDID")) >= 0);
    out << store::column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' "
                                            "AND name LIKE '%YDID' ORDER BY name"));
    out << store::column(db, QStringLiteral("SELECT djmc FROM netkey WHERE djmc IN ('cgth', "
                                            "'xsth') ORDER BY djmc"));
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT USERID, \"102\", \"104\", \"110\", "
                                                 "\"111\" FROM Useright ORDER BY USERID"));
    while (q.next())
        out << QStringLiteral("%1:%2%3%4%5")
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        q.value(3).toString(), q.value(4).toString());
    return out;
}

// What format 5 brings, as text: the stocktake's tables and PDID with their indexes, the
// module lock, the captions and every user's right "112" ("USERID=0/1").
QStringList stocktakeRows(const QSqlDatabase& db) {
    QStringList out = store::column(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE '%PanDian%' OR name "
                           "LIKE '%PDID%' ORDER BY name"));
    out << store::column(db, QStringLiteral("SELECT djmc FROM netkey WHERE djmc='pd'"));
    out << store::column(db, QStringLiteral("SELECT mean FROM CODE WHERE code>20 ORDER BY code"));
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT USERID, \"112\" FROM Useright ORDER BY "
                                                 "USERID"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    for (const char* table : {"rukudH", "CuKudH"})
        out << QLatin1String(table) + QStringLiteral(".PDID=") +
                   store::scalar(db,
                                 QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) "
                                                "WHERE name='PDID'"),
                                 {QLatin1String(table)})
                       .toString();
    return out;
}

// The comparisons and the lists' offered columns, as "caption=sql" in the order offered.
QStringList builderChoices(const QSqlDatabase& db) {
    QStringList out;
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT op, opmean FROM sel_OP ORDER BY hh"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    q = store::exec(db, QStringLiteral("SELECT field_name, field_sql FROM sel_field WHERE "
                                       "sel_type='list_cgrk' ORDER BY rowid"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    return out;
}

// The names of the indexes of `table`, sorted.
QStringList indexesOf(const QSqlDatabase& db, const QString& table) {
    return store::column(db,
                         QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' "
                                        "AND tbl_name=? ORDER BY name"),
                         {table});
}

// ZKID of every document that has the column, "number=zkid" in number order; empty when
// the column is missing.
QStringList links(const QSqlDatabase& db) {
    QStringList out;
    for (const char* table : {"rukudH", "CuKudH"}) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT RKDID, ZKID FROM %1 ORDER BY RKDID")
                        .arg(QLatin1String(table))))
            return {};
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    }
    return out;
}

const QStringList kExpectedLinks{
    QStringLiteral("qtrk100000=zk100000"), QStringLiteral("qtrk100001="),
    QStringLiteral("qtrk100002="),         QStringLiteral("qtrk100003=zk100001"),
    QStringLiteral("qtrk100004="),         QStringLiteral("qtck100000=zk100000"),
    QStringLiteral("qtck100001="),         QStringLiteral("qtck100002=")};

} // namespace

class AccountSetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refused_data();
    void refused();
    void missingFileIsNotCreated();
    void fileLeftByKilledWriterIsRecovered();
    void journalOnReadOnlyPlaceIsNotDamage_data();
    void journalOnReadOnlyPlaceIsNotDamage();
    void opensTemplateCopy();
    void twoWorkstationsShareRows();
    void passwordHash_data();
    void passwordHash();
    void atomicCopyReplaces();
    void upgradesFormatOne();
    void failedUpgradeChangesNothing();
    void formatOneBackupRestoresAndUpgrades();
    void formatTwoUpgrade_data();
    void formatTwoUpgrade();
    void formatThreeUpgrade_data();
    void formatThreeUpgrade();
    void formatFourUpgrade_data();
    void formatFourUpgrade();
    void formatFourUpgradeForStocktakes_data();
    void formatFourUpgradeForStocktakes();
    void formatFiveUpgrade_data();
    void formatFiveUpgrade();
    void formatFiveUpgradeForAuditLog_data();
    void formatFiveUpgradeForAuditLog();
    void formatFiveUpgradeForBarcodes_data();
    void formatFiveUpgradeForBarcodes();
};

void AccountSetTest::refused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("text file") << "text"
                               << "不是帐套文件";
    QTest::newRow("empty file") << "empty"
                                << "不是帐套文件";
    QTest::newRow("other sqlite database") << "foreign"
                                           << "不是帐套文件";
    QTest::newRow("newer format") << "newer"
                                  << "更新版本";
    QTest::newRow("truncated") << "truncated"
                               << "已损坏";
    QTest::newRow("garbage after header") << "garbage"
                                          << "已损坏";
    QTest::newRow("table missing") << "missingTable"
                                   << "已损坏";
    QTest::newRow("table of the current format missing") << "missingNewTable"
                                                         << "已损坏";
    // A table the file's own format has is missing, whatever its upgrade would add.
    QTest::newRow("format 2, a table of format 2 missing") << "formatTwoMissingTable"
                                                           << "已损坏";
}

void AccountSetTest::refused() {
    QFETCH(QString, kind);
    QFETCH(QString, messagePart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("坏帐套.Kvz"));
    const QByteArray good = readFile(testsupport::builtTemplatePath());
    QVERIFY(!good.isEmpty());

    if (kind == QLatin1String("text")) {
        writeFile(path, QByteArray("这不是数据库\n").repeated(50));
    } else if (kind == QLatin1String("empty")) {
        writeFile(path, QByteArray());
    } else if (kind == QLatin1String("foreign")) {
        writeForeignDatabase(path);
    } else if (kind == QLatin1String("newer")) {
        QByteArray bytes = good;
        setHeaderInt(bytes, 60, store::kFormatVersion + 1);
        writeFile(path, bytes);
    } else if (kind == QLatin1String("truncated")) {
        writeFile(path, good.left(good.size() - 4096 - 100));
    } else if (kind == QLatin1String("garbage")) {
        QByteArray bytes = good;
        for (int i = 100; i < 4096; ++i)
            bytes[i] = char(0xA5);
        writeFile(path, bytes);
    } else if (kind == QLatin1String("missingTable")) {
        writeFile(path, good);
        QVERIFY(rawExec(path, {QStringLiteral("DROP TABLE jxc")}));
    } else if (kind == QLatin1String("missingNewTable")) {
        writeFile(path, good);
        QVERIFY(rawExec(path, {QStringLiteral("DROP TABLE jxckq")}));
    } else if (kind == QLatin1String("formatTwoMissingTable")) {
        QVERIFY(writeFormatTwo(path, {QStringLiteral("DROP TABLE jxc")}));
    }
    const QByteArray before = fileHash(path);
    const qint64 sizeBefore = QFileInfo(path).size();

    store::LoginContext ctx;
    QString error;
    QVERIFY(!ctx.open(path, &error));
    QVERIFY2(error.contains(messagePart), qPrintable(error));
    QVERIFY(!ctx.isOpen());
    QCOMPARE(fileHash(path), before);
    QCOMPARE(QFileInfo(path).size(), sizeBefore);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));

    // The same context can open a good account set afterwards (the login dialog stays usable).
    testsupport::TempAccountSet good2;
    QVERIFY(ctx.open(good2.path(), &error));
}

void AccountSetTest::missingFileIsNotCreated() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("无此文件.Kvz"));
    store::LoginContext ctx;
    QString error;
    QVERIFY(!ctx.open(path, &error));
    QVERIFY(error.contains(QStringLiteral("不存在")));
    QVERIFY(!QFileInfo::exists(path));
}

void AccountSetTest::fileLeftByKilledWriterIsRecovered() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const QString path = set.path();
    const int before = store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM mess")).toInt();
    set.ctx().close();

    QVERIFY(killWriterMidCommit(path));
    // The state the crash leaves: a hot journal, and a file whose length no longer agrees
    // with its header (a check of the file at rest calls it damaged).
    QVERIFY(QFileInfo(path + QStringLiteral("-journal")).size() > 0);
    QVERIFY(!store::checkAccountSetFile(path).isEmpty());

    // Opening lets SQLite roll the journal back, and the account set is whole again.
    store::LoginContext ctx;
    QString error;
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM mess")).toInt(), before);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    QCOMPARE(store::checkAccountSetFile(path), QString());
}

void AccountSetTest::journalOnReadOnlyPlaceIsNotDamage_data() {
    QTest::addColumn<QString>("place");
    QTest::newRow("read-only medium") << "medium";
    QTest::newRow("read-only file on a writable folder") << "file";
    QTest::newRow("folder without write permission") << "folder";
    QTest::newRow("file without write permission") << "readonly file";
    QTest::newRow("journal without write permission") << "journal";
}

// A writer killed in the middle of a commit leaves a journal that the next opening rolls back.
// Where the file, its journal or their folder cannot be written, the rollback cannot be done:
// the file is refused with a message that says so and what to do - never "damaged", whose
// advice (restore a backup) would lose all work since - and the journal is kept. Once the
// place is writable again the file opens whole.
void AccountSetTest::journalOnReadOnlyPlaceIsNotDamage() {
    QFETCH(QString, place);
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const QString path = set.path();
    const QString journal = path + QStringLiteral("-journal");
    const int before = store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM mess")).toInt();
    set.ctx().close();

    QVERIFY(killWriterMidCommit(path));
    QVERIFY(QFileInfo(journal).size() > 0);
    const QByteArray fileBefore = fileHash(path);
    const QByteArray journalBefore = fileHash(journal);

    {
        ReadOnlyPlace readOnly(place, path);
        const QString why = readOnly.makeReadOnly();
        if (!why.isEmpty())
            QSKIP(qPrintable(
                QStringLiteral("no read-only %1 can be made here (%2)").arg(place, why)));
        store::LoginContext ctx;
        QString error;
        QVERIFY(!ctx.open(path, &error));
        QVERIFY(!ctx.isOpen());
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(error.contains(QStringLiteral("“%1-journal”").arg(name)) &&
                     error.contains(QStringLiteral("只读")) &&
                     error.contains(QStringLiteral("复制到可写的文件夹")) &&
                     !error.contains(QStringLiteral("已损坏")) &&
                     !error.contains(QStringLiteral("请用备份恢复")),
                 qPrintable(error));
        // The journal stays for the rollback to come.
        QCOMPARE(fileHash(journal), journalBefore);
        if (readOnly.fileStaysAsItIs())
            QCOMPARE(fileHash(path), fileBefore);
    }

    // Writable again: the journal is rolled back and the account set is whole.
    store::LoginContext ctx;
    QString error;
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM mess")).toInt(), before);
    QVERIFY(!QFileInfo::exists(journal));
    ctx.close();
    QCOMPARE(store::checkAccountSetFile(path), QString());
}

void AccountSetTest::opensTemplateCopy() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    QCOMPARE(store::scalar(set.db(), QStringLiteral("PRAGMA busy_timeout")).toInt(), 8000);
    QCOMPARE(store::scalar(set.db(), QStringLiteral("PRAGMA synchronous")).toInt(), 3); // EXTRA
}

void AccountSetTest::twoWorkstationsShareRows() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    auto other = set.connect();
    QVERIFY(other);
    QVERIFY(other->connectionName() != set.ctx().connectionName());
    store::exec(set.db(),
                QStringLiteral("UPDATE netkey SET sy=1, sm=' system ' WHERE djmc='cgrk'"));
    QCOMPARE(store::scalar(other->db(), QStringLiteral("SELECT sm FROM netkey WHERE djmc='cgrk'"))
                 .toString(),
             QStringLiteral(" system "));
}

void AccountSetTest::passwordHash_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    const QString hashed = store::hashPassword(QStringLiteral("Secret密码12345"));
    QTest::newRow("same") << hashed << "Secret密码12345" << true;
    QTest::newRow("caps lock") << hashed << "sECRET密码12345" << false;
    QTest::newRow("empty typed") << hashed << "" << false;
    QTest::newRow("prefix") << hashed << "Secret" << false;
    QTest::newRow("empty stored, empty typed") << ""
                                               << "" << true;
    QTest::newRow("empty stored, typed") << ""
                                         << "x" << false;
    QTest::newRow("plain text stored is no hash") << "Secret"
                                                  << "Secret" << false;
    QTest::newRow("mangled hash") << "pbkdf2-sha256$x$y$z"
                                  << "x" << false;
}

void AccountSetTest::passwordHash() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QCOMPARE(store::verifyPassword(typed, stored), accepted);
    // The stored form never contains the password and differs for each hashing.
    if (typed.size() > 3) {
        const QString h1 = store::hashPassword(typed), h2 = store::hashPassword(typed);
        QVERIFY(!h1.contains(typed));
        QVERIFY(h1 != h2);
        QVERIFY(store::verifyPassword(typed, h2));
    }
}

void AccountSetTest::atomicCopyReplaces() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("新帐套.Kvz"));
    writeFile(target, "old contents");
    QString error;
    QVERIFY2(store::copyFileAtomically(testsupport::builtTemplatePath(), target, &error),
             qPrintable(error));
    QCOMPARE(fileHash(target), fileHash(testsupport::builtTemplatePath()));
    QVERIFY(!store::copyFileAtomically(dir.filePath(QStringLiteral("nothing")), target, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(fileHash(target), fileHash(testsupport::builtTemplatePath()));
}

// Opening a format-1 file adds ZKID with its index, links the documents whose memo names an
// existing transfer exactly, takes the later steps too and stamps the current format, all in
// one transaction; opening again changes nothing.
void AccountSetTest::upgradesFormatOne() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("旧帐套.Kvz"));
    QVERIFY(writeFormatOne(path));
    QCOMPARE(store::checkAccountSetFile(path), QString());
    {
        store::LoginContext ctx;
        QString error;
        QVERIFY2(ctx.open(path, &error), qPrintable(error));
        QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA user_version")).toInt(),
                 store::kFormatVersion);
        QCOMPARE(links(ctx.db()), kExpectedLinks);
        for (const char* table : {"rukudH", "CuKudH"})
            QCOMPARE(store::scalar(ctx.db(),
                                   QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE "
                                                  "type='index' AND name=?"),
                                   {QStringLiteral("ix_%1_ZKID").arg(QLatin1String(table))})
                         .toInt(),
                     1);
        QCOMPARE(indexesOf(ctx.db(), QStringLiteral("jxckq")),
                 (QStringList{QStringLiteral("ix_jxckq_djqj"), QStringLiteral("ix_jxckq_kjqj")}));
        QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
    }
    const QByteArray upgraded = fileHash(path);
    store::LoginContext again;
    QString error;
    QVERIFY2(again.open(path, &error), qPrintable(error));
    QCOMPARE(fileHash(path), upgraded);
}

// An upgrade that fails half way leaves the file as it was: format 1, no ZKID; the open is
// refused with a message.
void AccountSetTest::failedUpgradeChangesNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("旧帐套.Kvz"));
    QVERIFY(writeFormatOne(path));
    QVERIFY(rawExec(path, {QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE ON CuKudH BEGIN "
                                          "SELECT RAISE(ABORT, 'injected failure'); END")}));
    const QByteArray before = fileHash(path);
    store::LoginContext ctx;
    QString error;
    QVERIFY(!ctx.open(path, &error));
    QVERIFY2(error.contains(QStringLiteral("升级")), qPrintable(error));
    QVERIFY(error.contains(QStringLiteral("injected failure")));
    QVERIFY(!ctx.isOpen());
    QCOMPARE(fileHash(path), before);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
}

// A backup taken of a format-1 file restores, and the restored file opens upgraded.
void AccountSetTest::formatOneBackupRestoresAndUpgrades() {
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("旧帐套.Kvz"));
    QVERIFY(writeFormatOne(old));
    const QString backup = dir.filePath(QStringLiteral("旧备份.dbk"));
    QString error;
    QVERIFY2(store::backupAccountSet(old, backup, &error), qPrintable(error));
    testsupport::TempAccountSet target;
    QVERIFY2(target.isValid(), qPrintable(target.errorString()));
    target.ctx().close();
    QVERIFY2(store::restoreAccountSet(backup, target.path(), {}, &error), qPrintable(error));
    store::LoginContext ctx;
    QVERIFY2(ctx.open(target.path(), &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA user_version")).toInt(),
             store::kFormatVersion);
    QCOMPARE(links(ctx.db()), kExpectedLinks);
}

void AccountSetTest::formatTwoUpgrade_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("format 2") << QStringList() << true;
    // The table is made, then its index cannot be: the step fails half way.
    QTest::newRow("an index name taken: nothing changes")
        << QStringList{QStringLiteral("CREATE TABLE other (kjqj INTEGER)"),
                       QStringLiteral("CREATE INDEX ix_jxckq_kjqj ON other (kjqj)")}
        << false;
}

// Opening a format-2 file adds the restore mark (ZTXX with its one row) and the ledger's
// postings into another period, empty (what the file holds was posted in the period of its
// date as far as can be known), with its indexes, and stamps the current format; a step that
// fails leaves the file as it was.
void AccountSetTest::formatTwoUpgrade() {
    QFETCH(QStringList, statements);
    QFETCH(bool, upgraded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("旧帐套.Kvz"));
    QVERIFY(writeFormatTwo(path, statements));
    QCOMPARE(store::checkAccountSetFile(path), QString());
    const QByteArray before = fileHash(path);
    store::LoginContext ctx;
    QString error;
    if (!upgraded) {
        QVERIFY(!ctx.open(path, &error));
        QVERIFY2(error.contains(QStringLiteral("升级")), qPrintable(error));
        QVERIFY(!ctx.isOpen());
        QCOMPARE(fileHash(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        return;
    }
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA user_version")).toInt(),
             store::kFormatVersion);
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT COUNT(*) FROM jxckq")).toInt(), 0);
    // The restore mark of a file never restored.
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT COUNT(*) FROM ZTXX")).toInt(), 1);
    QCOMPARE(store::readRestoreMark(ctx.db()), QString());
    QVERIFY(!store::restoredSinceOpen(ctx.db()));
    QCOMPARE(indexesOf(ctx.db(), QStringLiteral("jxckq")),
             (QStringList{QStringLiteral("ix_jxckq_djqj"), QStringLiteral("ix_jxckq_kjqj")}));
    QCOMPARE(store::missingTables(ctx.db()), QString());
    ctx.close();
    const QByteArray once = fileHash(path);
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(fileHash(path), once);
}

void AccountSetTest::formatThreeUpgrade_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("format 3") << QStringList() << true;
    // The comparisons are added, then a column cannot be: the step fails half way.
    QTest::newRow("a failing insert: nothing changes")
        << QStringList{QStringLiteral("CREATE TRIGGER stop BEFORE INSERT ON sel_field BEGIN "
                                      "SELECT RAISE(ABORT, 'injected failure'); END")}
        << false;
}

// Opening a format-3 file adds the condition builder's strict comparisons and the lists'
// partner, warehouse and memo columns, in the order the template offers them, and stamps
// the current format, in one transaction; a step that fails leaves the file as it was.
void AccountSetTest::formatThreeUpgrade() {
    QFETCH(QStringList, statements);
    QFETCH(bool, upgraded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("旧帐套.Kvz"));
    QVERIFY(writeFormatThree(path, statements));
    QCOMPARE(store::checkAccountSetFile(path), QString());
    const QByteArray before = fileHash(path);
    QStringList expected;
    {
        const QString copy = dir.filePath(QStringLiteral("新帐套.Kvz"));
        QVERIFY(QFile::copy(testsupport::builtTemplatePath(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        store::LoginContext fresh;
        QString error;
        QVERIFY2(fresh.open(copy, &error), qPrintable(error));
        expected = builderChoices(fresh.db());
    }
    QVERIFY(expected.contains(QStringLiteral("大于= >")));
    QVERIFY(expected.contains(QStringLiteral("客户/供应商=gysm")));
    store::LoginContext ctx;
    QString error;
    if (!upgraded) {
        QVERIFY(!ctx.open(path, &error));
        QVERIFY2(error.contains(QStringLiteral("升级")), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("injected failure")));
        QCOMPARE(fileHash(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        return;
    }
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA user_version")).toInt(),
             store::kFormatVersion);
    QCOMPARE(builderChoices(ctx.db()), expected);
    ctx.close();
    const QByteArray once = fileHash(path);
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(fileHash(path), once);
}

void AccountSetTest::formatFourUpgrade_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("format 4") << QStringList() << true;
    // The columns are added, then a module lock cannot be: the step fails half way.
    QTest::newRow("a failing insert: nothing changes")
        << QStringList{QStringLiteral("CREATE TRIGGER stop BEFORE INSERT ON netkey BEGIN "
                                      "SELECT RAISE(ABORT, 'injected failure'); END")}
        << false;
}

// Opening a format-4 file adds what the purchase and sales returns need, as a new account set
// has it: the link to a return's original with its indexes, the module locks cgth and xsth,
// and the right 111 (110 was there); each user may return what they may enter (110 follows
// 102, 111 follows 104). A step that fails leaves the file as it was.
void AccountSetTest::formatFourUpgrade() {
    QFETCH(QStringList, statements);
    QFETCH(bool, upgraded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("旧帐套.Kvz"));
    // A clerk who may enter purchase inbound but not sales outbound, with 110 left at 0.
    QVERIFY(writeFormatFour(path, statements +
                                      QStringList{QStringLiteral(
                                          "INSERT INTO Useright (USERID, USERM, \"102\", \"104\", "
                                          "\"110\") VALUES ('009', 'clerk', 1, 0, 0)")}));
    const QByteArray before = fileHash(path);
    store::LoginContext ctx;
    QString error;
    if (!upgraded) {
        QVERIFY(!ctx.open(path, &error));
        QVERIFY2(error.contains(QStringLiteral("升级")), qPrintable(error));
        QCOMPARE(fileHash(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        return;
    }
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA user_version")).toInt(),
             store::kFormatVersion);
    QCOMPARE(
        returnRows(ctx.db()),
        (QStringList{QStringLiteral("rukudH.YDID=1"), QStringLiteral("CuKudH.YDID=1"),
                     QStringLiteral("ix_CuKudH_YDID"), QStringLiteral("ix_rukudH_YDID"),
                     QStringLiteral("cgth"), QStringLiteral("xsth"), QStringLiteral("001:1111"),
                     QStringLiteral("002:1111"), QStringLiteral("009:1010")}));
    // A new account set has the same, the right columns in numeric order.
    const QString copy = dir.filePath(QStringLiteral("新帐套.Kvz"));
    QVERIFY(QFile::copy(testsupport::builtTemplatePath(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
    store::LoginContext fresh;
    QVERIFY2(fresh.open(copy, &error), qPrintable(error));
    QCOMPARE(returnRows(fresh.db()), returnRows(ctx.db()).mid(0, 8));
}

void AccountSetTest::formatFourUpgradeForStocktakes_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("users"); // USERID=112 besides the built-in users
    QTest::addColumn<bool>("upgraded");
    const QString user = QStringLiteral(
        "INSERT INTO Useright (USERID, USERM, \"106\", \"107\") VALUES ('%1', '%1', %2, %3)");
    QTest::newRow("format 4") << QStringList() << QStringList() << true;
    // Only a user who may enter both kinds a stocktake writes gets its right.
    QTest::newRow("users with and without other inbound and outbound")
        << QStringList{user.arg(QStringLiteral("101")).arg(1).arg(1),
                       user.arg(QStringLiteral("102")).arg(1).arg(0),
                       user.arg(QStringLiteral("103")).arg(0).arg(1)}
        << QStringList{QStringLiteral("101=1"), QStringLiteral("102=0"), QStringLiteral("103=0")}
        << true;
    // The tables and columns are added, then a caption cannot be: nothing changes.
    QTest::newRow("a failing insert: nothing changes")
        << QStringList{QStringLiteral("CREATE TRIGGER stop BEFORE INSERT ON CODE BEGIN "
                                      "SELECT RAISE(ABORT, 'injected failure'); END")}
        << QStringList() << false;
}

// Opening a format-4 file adds the stocktake's tables, PDID of the other inbound and
// outbound headers with its index, the module lock "pd", the captions 盘盈入库 and 盘亏出库
// and the right "112" (to the users who may enter other inbound and outbound), as a new
// account set has them, and stamps format 5, in one transaction; a step that fails leaves
// the file as it was.
void AccountSetTest::formatFourUpgradeForStocktakes() {
    QFETCH(QStringList, statements);
    QFETCH(QStringList, users);
    QFETCH(bool, upgraded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("旧帐套.Kvz"));
    QVERIFY(writeFormatFour(path, statements));
    QCOMPARE(store::checkAccountSetFile(path), QString());
    const QByteArray before = fileHash(path);
    QStringList expected;
    {
        const QString copy = dir.filePath(QStringLiteral("新帐套.Kvz"));
        QVERIFY(QFile::copy(testsupport::builtTemplatePath(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        store::LoginContext fresh;
        QString error;
        QVERIFY2(fresh.open(copy, &error), qPrintable(error));
        expected = stocktakeRows(fresh.db());
    }
    QVERIFY(expected.contains(QStringLiteral("ix_rukudH_PDID")));
    QVERIFY(expected.contains(QStringLiteral("PanDianD")));
    QVERIFY(expected.contains(QStringLiteral("盘盈入库")));
    QVERIFY(expected.contains(QStringLiteral("001=1")));
    store::LoginContext ctx;
    QString error;
    if (!upgraded) {
        QVERIFY(!ctx.open(path, &error));
        QVERIFY2(error.contains(QStringLiteral("升级")), qPrintable(error));
        QVERIFY(error.contains(QStringLiteral("injected failure")));
        QCOMPARE(fileHash(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        return;
    }
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA user_version")).toInt(),
             store::kFormatVersion);
    QStringList got = stocktakeRows(ctx.db());
    for (const QString& u : users)
        QVERIFY2(got.removeOne(u), qPrintable(u));
    QCOMPARE(got, expected);
    QCOMPARE(store::missingTables(ctx.db()), QString());
    ctx.close();
    const QByteArray once = fileHash(path);
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(fileHash(path), once);
}

void AccountSetTest::formatFiveUpgrade_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("format 5") << QStringList() << true;
    // The columns are added, then the rights cannot be granted: the step fails half way.
    QTest::newRow("a failing update: nothing changes")
        << QStringList{QStringLiteral("CREATE TRIGGER stop BEFORE UPDATE ON Useright BEGIN "
                                      "SELECT RAISE(ABORT, 'injected failure'); END")}
        << false;
}

// Opening a format-5 file adds what the statements and the aging need: the settlement date
// with the indexes of the unsettled documents, and the rights 214 and 215 as each user holds
// the reconciliations 208 and 209, 216 as they hold either. A step that fails leaves the file
// as it was.
void AccountSetTest::formatFiveUpgrade() {
    QFETCH(QStringList, statements);
    QFETCH(bool, upgraded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("旧帐套.Kvz"));
    QVERIFY(writeFormatFive(
        path, QStringList{QStringLiteral("INSERT INTO Useright (USERID, USERM, \"208\", \"209\") "
                                         "VALUES ('009', 'buyer', 1, 0), ('010', 'seller', 0, 1), "
                                         "('011', 'clerk', 0, 0)")} +
                  statements));
    const QByteArray before = fileHash(path);
    store::LoginContext ctx;
    QString error;
    if (!upgraded) {
        QVERIFY(!ctx.open(path, &error));
        QVERIFY2(error.contains(QStringLiteral("升级")), qPrintable(error));
        QCOMPARE(fileHash(path), before);
        return;
    }
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA user_version")).toInt(),
             store::kFormatVersion);
    auto rows = [](const QSqlDatabase& db) {
        QStringList out = store::column(
            db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND (name LIKE "
                               "'%JSRQ' OR name LIKE '%SFJS_LX') ORDER BY name"));
        for (const char* table : {"rukudH", "CuKudH"})
            out << QLatin1String(table) + QStringLiteral(".JSRQ=") +
                       QString::number(
                           db.record(QLatin1String(table)).indexOf(QStringLiteral("JSRQ")) >= 0);
        QSqlQuery q = store::exec(db, QStringLiteral("SELECT USERID, \"214\", \"215\", "
                                                     "\"216\" FROM Useright ORDER BY USERID"));
        while (q.next())
            out << QStringLiteral("%1:%2%3%4")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString());
        return out;
    };
    const QStringList upgradedRows = rows(ctx.db());
    QCOMPARE(upgradedRows,
             (QStringList{QStringLiteral("ix_CuKudH_JSRQ"), QStringLiteral("ix_CuKudH_SFJS_LX"),
                          QStringLiteral("ix_rukudH_JSRQ"), QStringLiteral("ix_rukudH_SFJS_LX"),
                          QStringLiteral("rukudH.JSRQ=1"), QStringLiteral("CuKudH.JSRQ=1"),
                          QStringLiteral("001:111"), QStringLiteral("002:111"),
                          QStringLiteral("009:101"), QStringLiteral("010:011"),
                          QStringLiteral("011:000")}));
    // A new account set has the same.
    const QString copy = dir.filePath(QStringLiteral("新帐套.Kvz"));
    QVERIFY(QFile::copy(testsupport::builtTemplatePath(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
    store::LoginContext fresh;
    QVERIFY2(fresh.open(copy, &error), qPrintable(error));
    QCOMPARE(rows(fresh.db()), upgradedRows.mid(0, 8));
}

void AccountSetTest::formatFiveUpgradeForAuditLog_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("users"); // USERID=311 besides the built-in users
    QTest::addColumn<bool>("upgraded");
    const QString user =
        QStringLiteral("INSERT INTO Useright (USERID, USERM, \"304\") VALUES ('%1', '%1', %2)");
    QTest::newRow("format 5") << QStringList() << QStringList() << true;
    // Only a user who manages users and rights gets the log's right.
    QTest::newRow("users with and without users and rights")
        << QStringList{user.arg(QStringLiteral("101")).arg(1),
                       user.arg(QStringLiteral("102")).arg(0)}
        << QStringList{QStringLiteral("101=1"), QStringLiteral("102=0")} << true;
    // The table and the column are added, then a builder row cannot be: nothing changes.
    QTest::newRow("a failing insert: nothing changes")
        << QStringList{QStringLiteral("CREATE TRIGGER stop BEFORE INSERT ON sel_field BEGIN "
                                      "SELECT RAISE(ABORT, 'injected failure'); END")}
        << QStringList() << false;
}

// Opening a format-5 file adds the audit log's table with its indexes, the right 311 (to the
// users holding 304) and the builder's rows of the log, as a new account set has them, in one
// transaction; a step that fails leaves the file as it was.
void AccountSetTest::formatFiveUpgradeForAuditLog() {
    QFETCH(QStringList, statements);
    QFETCH(QStringList, users);
    QFETCH(bool, upgraded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("旧帐套.Kvz"));
    QVERIFY(writeFormatFive(path, statements));
    const QByteArray before = fileHash(path);
    QStringList expected;
    {
        const QString copy = dir.filePath(QStringLiteral("新帐套.Kvz"));
        QVERIFY(QFile::copy(testsupport::builtTemplatePath(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        store::LoginContext fresh;
        QString error;
        QVERIFY2(fresh.open(copy, &error), qPrintable(error));
        expected = auditLogRows(fresh.db());
    }
    QVERIFY(expected.contains(QStringLiteral("ix_CZRZ_SJ")));
    QVERIFY(expected.contains(QStringLiteral("ix_CZRZ_DXLX_DXID")));
    QVERIFY(expected.contains(QStringLiteral("001=1")));
    QVERIFY(expected.contains(QStringLiteral("操作")));
    store::LoginContext ctx;
    QString error;
    if (!upgraded) {
        QVERIFY(!ctx.open(path, &error));
        QVERIFY(error.contains(QStringLiteral("injected failure")));
        QCOMPARE(fileHash(path), before);
        return;
    }
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA user_version")).toInt(),
             store::kFormatVersion);
    QStringList got = auditLogRows(ctx.db());
    for (const QString& u : users)
        QVERIFY2(got.removeOne(u), qPrintable(u));
    QCOMPARE(got, expected);
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT COUNT(*) FROM CZRZ")).toInt(), 0);
}

void AccountSetTest::formatFiveUpgradeForBarcodes_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("format 5") << QStringList() << true;
    // The column is added, then its index cannot be: the step fails half way.
    QTest::newRow("an index name taken: nothing changes")
        << QStringList{QStringLiteral("CREATE TABLE ix_ShangPin_TXM (x TEXT)")} << false;
}

// Opening a format-5 file adds what format 6 brings, as a new account set has it: the products'
// barcode with its unique index over the products that have one, and the lines' index for the
// last price; the products keep their rows, without a barcode. A step that fails leaves the
// file as it was.

// Opening a format-5 file adds what format 6 brings, as a new account set has it: the products'
// barcode with its unique index over the products that have one, and the lines' index for the
// last price; the products keep their rows, without a barcode. A step that fails leaves the
// file as it was.
void AccountSetTest::formatFiveUpgradeForBarcodes() {
    QFETCH(QStringList, statements);
    QFETCH(bool, upgraded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("旧帐套.Kvz"));
    QVERIFY(writeFormatFive(
        path,
        statements +
            QStringList{QStringLiteral("INSERT INTO ShangPin (SpID, SPM) VALUES ('P1', '纸'), "
                                       "('P2', '笔')"),
                        QStringLiteral("INSERT INTO rukudH (RKDID, LX, GYSID) VALUES "
                                       "('cgrk100000', 1, 'S1')"),
                        QStringLiteral("INSERT INTO CuKudH (RKDID, LX, GYSID) VALUES "
                                       "('xsck100000001', 1, 'K1')"),
                        QStringLiteral("INSERT INTO rukud (RKDID, HID, SPID, LX) VALUES "
                                       "('cgrk100000', 1, 'P1', 1), ('cgrk100000', 2, 'P2', 1)"),
                        QStringLiteral("INSERT INTO CuKuD (RKDID, HID, SPID, LX) VALUES "
                                       "('xsck100000001', 1, 'P1', 1)")}));
    const QByteArray before = fileHash(path);
    store::LoginContext ctx;
    QString error;
    if (!upgraded) {
        QVERIFY(!ctx.open(path, &error));
        QVERIFY2(error.contains(QStringLiteral("升级")), qPrintable(error));
        QCOMPARE(fileHash(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        return;
    }
    QVERIFY2(ctx.open(path, &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("PRAGMA user_version")).toInt(),
             store::kFormatVersion);
    const QString copy = dir.filePath(QStringLiteral("新帐套.Kvz"));
    QVERIFY(QFile::copy(testsupport::builtTemplatePath(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
    store::LoginContext fresh;
    QVERIFY2(fresh.open(copy, &error), qPrintable(error));
    for (const char* table : {"ShangPin", "rukud", "CuKuD"})
        QCOMPARE(indexesOf(ctx.db(), QLatin1String(table)),
                 indexesOf(fresh.db(), QLatin1String(table)));
    QVERIFY(indexesOf(ctx.db(), QStringLiteral("ShangPin"))
                .contains(QStringLiteral("ix_ShangPin_TXM")));
    QVERIFY(indexesOf(ctx.db(), QStringLiteral("rukud"))
                .contains(QStringLiteral("ix_rukud_SPID_GYSID_LX_RKDID_HID")));
    QCOMPARE(store::column(ctx.db(), QStringLiteral("SELECT SpID || ':' || COALESCE(TXM, '-') FROM "
                                                    "ShangPin ORDER BY SpID")),
             (QStringList{QStringLiteral("P1:-"), QStringLiteral("P2:-")}));
    // The lines of purchases and sales know their document's partner.
    QCOMPARE(
        store::column(ctx.db(), QStringLiteral("SELECT RKDID || ':' || GYSID FROM rukud UNION ALL "
                                               "SELECT RKDID || ':' || GYSID FROM CuKuD")),
        (QStringList{QStringLiteral("cgrk100000:S1"), QStringLiteral("cgrk100000:S1"),
                     QStringLiteral("xsck100000001:K1")}));
    // Both products may stay without a barcode; two may not share one.
    store::exec(ctx.db(), QStringLiteral("UPDATE ShangPin SET TXM='' WHERE SpID IN ('P1', 'P2')"));
    store::exec(ctx.db(), QStringLiteral("UPDATE ShangPin SET TXM='123' WHERE SpID='P1'"));
    QVERIFY_THROWS_EXCEPTION(
        store::DbError,
        store::exec(ctx.db(), QStringLiteral("UPDATE ShangPin SET TXM='123' WHERE SpID='P2'")));
}

QTEST_GUILESS_MAIN(AccountSetTest)
#include "tst_accountset.moc"
