// Opening refuses files that are not account sets, newer ones and damaged ones, and never
// writes to them.

#include "store/accountset.h"
#include "store/logincontext.h"
#include "store/password.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <sqlite3.h>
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

void setHeaderInt(QByteArray& bytes, int offset, quint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * (3 - i))) & 0xff);
}

} // namespace

class AccountSetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refused_data();
    void refused();
    void missingFileIsNotCreated();
    void fileLeftByKilledWriterIsRecovered();
    void opensTemplateCopy();
    void twoWorkstationsShareRows();
    void passwordHash_data();
    void passwordHash();
    void atomicCopyReplaces();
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
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cut"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("DROP TABLE jxc")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cut"));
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

void AccountSetTest::opensTemplateCopy() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    QCOMPARE(store::scalar(set.db(), QStringLiteral("PRAGMA busy_timeout")).toInt(), 8000);
    QCOMPARE(store::scalar(set.db(), QStringLiteral("PRAGMA synchronous")).toInt(), 2);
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

QTEST_GUILESS_MAIN(AccountSetTest)
#include "tst_accountset.moc"
