// Account sets on a PostgreSQL server: the location text, creating one, the checks before one
// is opened, and moving an account set from a file to a server and back through backups.
//
// The server cases work in the public schema of the configured test database (the other
// server tests keep to schemas of their own), which each case empties first.

#include "period/closing.h"
#include "period/rebuild.h"
#include "store/accountset.h"
#include "store/backup.h"
#include "store/dialect.h"
#include "store/location.h"
#include "store/logincontext.h"
#include "store/schema.h"
#include "store/serverset.h"
#include "store/sql.h"
#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace {

// The configured server's public schema as an account-set location.
class Server {
public:
    Server() : m_skip(testsupport::pgSkipReason()) {
        if (m_skip.isEmpty())
            m_access = testsupport::pgPublicAccess();
    }
    const QString& skipReason() const { return m_skip; }
    const store::AccountSetAccess& access() const { return m_access; }
    bool reset(QString* error) { return testsupport::resetPgPublic(error); }
    // Runs `sql` on a connection of its own.
    void run(const QString& sql) {
        const QString name = QStringLiteral("velmora-serverset-run");
        {
            QString error;
            QSqlDatabase db = store::connectToServer(m_access, name, &error);
            QVERIFY2(db.isValid(), qPrintable(error));
            store::exec(db, QStringLiteral("SET client_min_messages TO warning"));
            store::exec(db, sql);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    QString m_skip;
    store::AccountSetAccess m_access;
};

#define NEED_SERVER(server)                                                                        \
    Server server;                                                                                 \
    if (!server.skipReason().isEmpty())                                                            \
        QSKIP(qPrintable(server.skipReason()));                                                    \
    {                                                                                              \
        QString resetError;                                                                        \
        QVERIFY2(server.reset(&resetError), qPrintable(resetError));                               \
    }

// Every row of every table of the account set, as sorted text: equal for the same content
// whatever order the rows were written in.
QStringList content(const QSqlDatabase& db) {
    const store::Dialect& dialect = store::Dialect::of(db);
    QStringList all;
    for (const store::Table& table : store::schemaTables()) {
        // The restore mark and the count of commits are the account set's own bookkeeping,
        // which a restore changes on purpose.
        if (table.name == QLatin1String("ZTXX"))
            continue;
        QStringList names;
        for (const store::Column& c : table.columns)
            names << dialect.schemaName(c.name);
        QSqlQuery q = store::exec(
            db, QStringLiteral("SELECT %1 FROM %2")
                    .arg(names.join(QStringLiteral(", ")), dialect.schemaName(table.name)));
        QStringList rows;
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < table.columns.size(); ++c) {
                const QVariant v = q.value(c);
                if (v.isNull())
                    values << QStringLiteral("<null>");
                else if (table.columns[c].type == store::ColumnType::Date)
                    values << v.toDate().toString(Qt::ISODate);
                else if (table.columns[c].type == store::ColumnType::DateTime)
                    values << v.toDateTime().toString(Qt::ISODate);
                else if (table.columns[c].type == store::ColumnType::Double)
                    values << QString::number(v.toDouble(), 'g', 15);
                else
                    values << v.toString();
            }
            rows << table.name + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
        std::sort(rows.begin(), rows.end());
        all << rows;
    }
    return all;
}

// Takes out of a new server account set what format 6 added: the settlement date (its index
// goes with it), the index of the unsettled documents, the rights 214 to 216, the audit log's
// table, its right 311 and its builder's rows, the products' barcode and the partner of the
// purchase and sales lines (their indexes go with them).
void dropFormatSix(Server& server) {
    for (const char* statement :
         {"ALTER TABLE rukudh DROP COLUMN jsrq", "ALTER TABLE cukudh DROP COLUMN jsrq",
          "DROP INDEX ix_rukudh_sfjs_lx", "DROP INDEX ix_cukudh_sfjs_lx",
          "ALTER TABLE useright DROP COLUMN \"214\"", "ALTER TABLE useright DROP COLUMN \"215\"",
          "ALTER TABLE useright DROP COLUMN \"216\"", "DROP TABLE czrz",
          "ALTER TABLE useright DROP COLUMN \"311\"",
          "DELETE FROM sel_field WHERE sel_type = 'list_czrz'",
          "DELETE FROM sel_mysql WHERE sel_type = 'list_czrz'",
          "ALTER TABLE shangpin DROP COLUMN txm", "ALTER TABLE rukud DROP COLUMN gysid",
          "ALTER TABLE cukud DROP COLUMN gysid"})
        server.run(QLatin1String(statement));
}

// Takes out of a new server account set what format 5 added (and what format 6 added): the returns'
// link YDID (its indexes go with it), the right 111 and the returns' module locks; the stocktake's
// tables, PDID (with its index), the right "112", the module lock "pd" and the captions 21 and 22.
void dropFormatFive(Server& server) {
    dropFormatSix(server);
    for (const char* statement :
         {"ALTER TABLE rukudh DROP COLUMN ydid", "ALTER TABLE cukudh DROP COLUMN ydid",
          "ALTER TABLE useright DROP COLUMN \"111\"",
          "DELETE FROM netkey WHERE djmc IN ('cgth', 'xsth')", "DROP TABLE pandianh",
          "DROP TABLE pandiand", "ALTER TABLE rukudh DROP COLUMN pdid",
          "ALTER TABLE cukudh DROP COLUMN pdid", "ALTER TABLE useright DROP COLUMN \"112\"",
          "DELETE FROM netkey WHERE djmc = 'pd'", "DELETE FROM code WHERE code IN (21, 22)"})
        server.run(QLatin1String(statement));
}

} // namespace

class ServerSetTest : public QObject {
    Q_OBJECT
private slots:
    void locationText_data();
    void locationText();
    void notServerLocations_data();
    void notServerLocations();
    void serverFolderMadeWhenMissing();
    void createAndOpen();
    void createRefusals_data();
    void createRefusals();
    void openRefusals_data();
    void openRefusals();
    void formatTwoUpgrade_data();
    void formatTwoUpgrade();
    void formatThreeUpgrade();
    void formatFourUpgrade_data();
    void formatFourUpgrade();
    void formatFourUpgradeForStocktakes_data();
    void formatFourUpgradeForStocktakes();
    void formatFiveUpgradeForAuditLog();
    void formatFiveUpgradeForBarcodes_data();
    void formatFiveUpgradeForBarcodes();
    void fileToServerAndBack();
    void restoreLeavesServerWhenBackupIsBad();
    void accountSetsInSchemas();
    void closingWithBackup();
    void serverDialogCheck_data();
    void serverDialogCheck();
};

void ServerSetTest::locationText_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("display");
    QTest::newRow("plain") << "db.shop.lan" << 5432 << "books"
                           << "clerk"
                           << ""
                           << "books（db.shop.lan）";
    QTest::newRow("other port") << "192.168.1.20" << 6543 << "books"
                                << "clerk"
                                << ""
                                << "books（192.168.1.20）";
    QTest::newRow("Chinese and marks") << "server" << 5432 << "帐套 2026/a@b?c#d"
                                       << "用户:甲@乙"
                                       << ""
                                       << "帐套 2026/a@b?c#d（server）";
    QTest::newRow("in a schema") << "server" << 5432 << "books"
                                 << "clerk"
                                 << "shop_2026"
                                 << "books/shop_2026（server）";
}

// A server location is written and read back unchanged, whatever its names hold.
void ServerSetTest::locationText() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, schema);
    QFETCH(QString, display);
    const store::ServerAddress address{host, port, database, user, schema};
    const QString text = store::serverLocation(address);
    QVERIFY(store::isServerLocation(text));
    store::ServerAddress read;
    QVERIFY2(store::parseServerLocation(text, &read), qPrintable(text));
    QVERIFY(read == address);
    QCOMPARE(store::locationDisplayName(text), display);
    const store::AccountSetAccess access{text, {}};
    QVERIFY(access.isServer());
}

void ServerSetTest::notServerLocations_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("server"); // taken for a server location at all
    QTest::newRow("file") << "/home/shop/帐套.Kvz" << false;
    QTest::newRow("relative file") << "postgresql.Kvz" << false;
    QTest::newRow("no database") << "postgresql://clerk@host:5432/" << true;
    QTest::newRow("no user") << "postgresql://host:5432/books" << true;
    QTest::newRow("password in the text") << "postgresql://clerk:secret@host/books" << true;
    QTest::newRow("port out of range") << "postgresql://clerk@host:70000/books" << true;
    QTest::newRow("path too deep") << "postgresql://clerk@host/books/shop/more" << true;
    QTest::newRow("schema not a plain name") << "postgresql://clerk@host/books/Shop-1" << true;
    QTest::newRow("empty schema") << "postgresql://clerk@host/books/" << true;
    QTest::newRow("query") << "postgresql://clerk@host/books?sslmode=disable" << true;
}

// Anything but a whole server location is not read as one: a file path stays a file, and a
// server text with a part missing or a password in it is refused.
void ServerSetTest::notServerLocations() {
    QFETCH(QString, text);
    QFETCH(bool, server);
    QCOMPARE(store::isServerLocation(text), server);
    store::ServerAddress address;
    address.host = QStringLiteral("untouched");
    QVERIFY(!store::parseServerLocation(text, &address));
    QCOMPARE(address.host, QStringLiteral("untouched"));
}

// A server account set's files (the closing's backup) go into the documents folder, which a
// new user's home may not have yet: it is made, so that the backup can be written there.
void ServerSetTest::serverFolderMadeWhenMissing() {
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    const QString folder = store::locationFolder(QStringLiteral("postgresql://clerk@host/books"));
    QVERIFY2(folder.startsWith(home.path()), qPrintable(folder));
    QVERIFY(QFileInfo(folder).isDir());
    QFile file(QDir(folder).filePath(QStringLiteral("books_1.dbk")));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// A new account set on an empty database opens through the login context like a file, with
// the template's rows; a second creation is refused unless it replaces.
void ServerSetTest::createAndOpen() {
    NEED_SERVER(server);
    QString error;
    QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    store::LoginContext ctx;
    QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
    QCOMPARE(ctx.path(), server.access().location);
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM useright")).toInt(), 2);
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM kjqj")).toInt(), 12);
    // A reconnect by location alone reuses the password given at login.
    ctx.close();
    QVERIFY2(ctx.open(server.access().location, &error), qPrintable(error));
    store::exec(ctx.db(), QStringLiteral("UPDATE gsxx SET gsqc = ?"), {QStringLiteral("甲公司")});
    ctx.close();

    bool holds = false;
    QVERIFY(!store::createServerAccountSet(server.access(), false, &error, &holds));
    QVERIFY(holds);
    QVERIFY2(error.contains(QStringLiteral("已有帐套")), qPrintable(error));
    QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT gsqc FROM gsxx")).toString(),
             QStringLiteral("甲公司"));
    ctx.close();

    QVERIFY2(store::createServerAccountSet(server.access(), true, &error), qPrintable(error));
    QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
    QVERIFY(store::scalar(ctx.db(), QStringLiteral("SELECT gsqc FROM gsxx")).toString() !=
            QStringLiteral("甲公司"));
}

void ServerSetTest::createRefusals_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("message");
    QTest::newRow("other tables") << "CREATE TABLE customers (id INTEGER)"
                                  << "已有其他数据";
}

// A database holding someone else's tables is never written.
void ServerSetTest::createRefusals() {
    QFETCH(QString, before);
    QFETCH(QString, message);
    NEED_SERVER(server);
    server.run(before);
    QString error;
    QVERIFY(!store::createServerAccountSet(server.access(), true, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QString name = QStringLiteral("velmora-serverset-look");
    {
        QSqlDatabase db = store::connectToServer(server.access(), name, &error);
        QVERIFY2(db.isValid(), qPrintable(error));
        QCOMPARE(store::scalar(db, QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                                  "WHERE table_schema = 'public'"))
                     .toInt(),
                 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void ServerSetTest::openRefusals_data() {
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty database") << false << QString() << "还没有帐套";
    QTest::newRow("other tables") << false << "CREATE TABLE customers (id INTEGER)"
                                  << "不是本程序的帐套";
    QTest::newRow("other mark") << true << "UPDATE kvzformat SET appid = 7"
                                << "不是本程序的帐套";
    QTest::newRow("newer format") << true << "UPDATE kvzformat SET version = version + 1"
                                  << "更新版本的程序";
    QTest::newRow("table missing") << true << "DROP TABLE kucun"
                                   << "缺少数据表：KuCun";
    QTest::newRow("table of the current format missing") << true << "DROP TABLE jxckq"
                                                         << "缺少数据表：jxckq";
    QTest::newRow("format 2, a table of format 2 missing")
        << true << "DROP TABLE jxckq; DROP TABLE kucun; UPDATE kvzformat SET version = 2"
        << "缺少数据表：KuCun";
}

// What is not an account set of this program, or not a whole one, is refused with a
// message and the context stays closed.
void ServerSetTest::openRefusals() {
    QFETCH(bool, create);
    QFETCH(QString, change);
    QFETCH(QString, message);
    NEED_SERVER(server);
    QString error;
    if (create)
        QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    for (const QString& statement : change.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        server.run(statement.trimmed());
    store::LoginContext ctx;
    QVERIFY(!ctx.open(server.access(), &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!ctx.isOpen());

    store::AccountSetAccess wrong = server.access();
    wrong.password += QStringLiteral("x");
    QVERIFY(!ctx.open(wrong, &error));
    QVERIFY2(error.contains(QStringLiteral("拒绝了用户")), qPrintable(error));
}

void ServerSetTest::formatTwoUpgrade_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("format 2") << QString() << true;
    // The table is made, then its index cannot be: the step fails half way.
    QTest::newRow("an index name taken: nothing changes")
        << "CREATE TABLE other (kjqj SMALLINT); CREATE INDEX ix_jxckq_kjqj ON other (kjqj)"
        << false;
}

// A server account set of format 2 gets the restore mark and the ledger's postings into
// another period when it is opened, empty and with its indexes, in one transaction with its
// new format; a step that fails
// leaves it as it was, and the open is refused with a message.
void ServerSetTest::formatTwoUpgrade() {
    QFETCH(QString, change);
    QFETCH(bool, upgraded);
    NEED_SERVER(server);
    QString error;
    QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    dropFormatFive(server);
    server.run(QStringLiteral("DROP TABLE jxckq"));
    server.run(QStringLiteral("DROP TABLE ztxx"));
    server.run(QStringLiteral("UPDATE kvzformat SET version = 2"));
    for (const QString& statement : change.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        server.run(statement.trimmed());
    store::LoginContext ctx;
    QCOMPARE(ctx.open(server.access(), &error), upgraded);
    if (!upgraded)
        QVERIFY2(error.contains(QStringLiteral("升级")), qPrintable(error));
    const QString name = QStringLiteral("velmora-serverset-look");
    {
        QSqlDatabase db = store::connectToServer(server.access(), name, &error);
        QVERIFY2(db.isValid(), qPrintable(error));
        QCOMPARE(store::scalar(db, QStringLiteral("SELECT version FROM kvzformat")).toInt(),
                 upgraded ? store::kFormatVersion : 2);
        QCOMPARE(store::column(db, QStringLiteral("SELECT indexname FROM pg_indexes WHERE "
                                                  "schemaname = 'public' AND tablename = "
                                                  "'jxckq' ORDER BY indexname")),
                 upgraded ? (QStringList{QStringLiteral("ix_jxckq_djqj"),
                                         QStringLiteral("ix_jxckq_kjqj")})
                          : QStringList());
        QCOMPARE(store::scalar(db, QStringLiteral("SELECT count(*) FROM information_schema.tables "
                                                  "WHERE table_schema = 'public' AND "
                                                  "table_name = 'jxckq'"))
                     .toInt(),
                 upgraded ? 1 : 0);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (upgraded) {
        QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM jxckq")).toInt(), 0);
        QCOMPARE(period::checkLedgers(ctx.db()), QStringList());
        // The restore mark, and from now on every committed write counted.
        QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT count(*) FROM ZTXX")).toInt(), 1);
        const qint64 before =
            store::scalar(ctx.db(), QStringLiteral("SELECT tjcs FROM ZTXX")).toLongLong();
        {
            store::UnitOfWork work(ctx.db());
            store::exec(ctx.db(), QStringLiteral("UPDATE GSXX SET GSJC = ?"),
                        {QStringLiteral("甲")});
            work.commit();
        }
        QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT tjcs FROM ZTXX")).toLongLong(),
                 before + 1);
    }
}

void ServerSetTest::formatFourUpgrade_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("format 4") << QString() << true;
    // The column is added, then its index cannot be: the step fails half way.
    QTest::newRow("an index name taken: nothing changes")
        << "CREATE TABLE other (x TEXT); CREATE INDEX ix_cukudh_ydid ON other (x)" << false;
}

// A server account set of format 4 gets what the purchase and sales returns need when it is
// opened: the link to a return's original, the module locks cgth and xsth and the right 111,
// each user holding 110 and 111 as they hold 102 and 104; in one transaction with its new
// format, and a step that fails leaves it as it was.
void ServerSetTest::formatFourUpgrade() {
    QFETCH(QString, change);
    QFETCH(bool, upgraded);
    NEED_SERVER(server);
    QString error;
    QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    dropFormatFive(server);
    server.run(QStringLiteral("INSERT INTO useright (userid, userm, \"102\", \"104\", \"110\") "
                              "VALUES ('009', 'clerk', 1, 0, 0)"));
    server.run(QStringLiteral("UPDATE kvzformat SET version = 4"));
    for (const QString& statement : change.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        server.run(statement.trimmed());
    store::LoginContext ctx;
    QCOMPARE(ctx.open(server.access(), &error), upgraded);
    const QString name = QStringLiteral("velmora-serverset-look");
    {
        QSqlDatabase db = store::connectToServer(server.access(), name, &error);
        QVERIFY2(db.isValid(), qPrintable(error));
        QCOMPARE(store::scalar(db, QStringLiteral("SELECT version FROM kvzformat")).toInt(),
                 upgraded ? store::kFormatVersion : 4);
        QCOMPARE(store::column(db, QStringLiteral("SELECT table_name FROM "
                                                  "information_schema.columns WHERE "
                                                  "table_schema = 'public' AND column_name = "
                                                  "'ydid' ORDER BY table_name")),
                 upgraded ? (QStringList{QStringLiteral("cukudh"), QStringLiteral("rukudh")})
                          : QStringList());
        QCOMPARE(store::column(db, QStringLiteral("SELECT djmc FROM netkey WHERE djmc IN "
                                                  "('cgth', 'xsth') ORDER BY djmc")),
                 upgraded ? (QStringList{QStringLiteral("cgth"), QStringLiteral("xsth")})
                          : QStringList());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!upgraded)
        return;
    QStringList rights;
    QSqlQuery q = store::exec(ctx.db(), QStringLiteral("SELECT USERID, \"110\", \"111\" FROM "
                                                       "Useright ORDER BY USERID"));
    while (q.next())
        rights << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString() +
                      q.value(2).toString();
    QCOMPARE(rights, (QStringList{QStringLiteral("001:11"), QStringLiteral("002:11"),
                                  QStringLiteral("009:10")}));
}

// A server account set of format 3 gets the condition builder's strict comparisons and the
// lists' partner, warehouse and memo columns when it is opened, with its new format, in one
// transaction; they are offered in the order of a new account set's.
void ServerSetTest::formatThreeUpgrade() {
    NEED_SERVER(server);
    QString error;
    QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    const auto choices = [](const QSqlDatabase& db) {
        return store::column(db, QStringLiteral("SELECT op FROM sel_OP ORDER BY hh")) +
               store::column(db, QStringLiteral("SELECT field_name FROM sel_field WHERE "
                                                "sel_type='list_cgrk' ORDER BY ") +
                                     store::Dialect::of(db).insertionOrder({}));
    };
    QStringList fresh;
    {
        store::LoginContext ctx;
        QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
        fresh = choices(ctx.db());
    }
    QVERIFY(fresh.contains(QStringLiteral("大于")));
    QVERIFY(fresh.contains(QStringLiteral("备注")));
    server.run(QStringLiteral("DELETE FROM sel_op WHERE hh IN (6, 7)"));
    server.run(QStringLiteral("DELETE FROM sel_field WHERE sel_type='list_cgrk' AND field_sql "
                              "IN ('gysm', 'ckmc', 'cckmc', 'rckmc', 'memo')"));
    dropFormatFive(server);
    server.run(QStringLiteral("UPDATE kvzformat SET version = 3"));
    store::LoginContext ctx;
    QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT version FROM kvzformat")).toInt(),
             store::kFormatVersion);
    QCOMPARE(choices(ctx.db()), fresh);
}

void ServerSetTest::formatFourUpgradeForStocktakes_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("format 4") << QString() << true;
    // The header table is made, then the line table's name is taken: the step fails half way.
    QTest::newRow("a table name taken: nothing changes")
        << "CREATE TABLE pandiand (x INTEGER)" << false;
}

// A server account set of format 4 gets the stocktake's tables, PDID with its index, the
// module lock, the captions and the right "112" as a new one has them, with format 5, in one
// transaction; a step that fails leaves it as it was and the open is refused.
void ServerSetTest::formatFourUpgradeForStocktakes() {
    QFETCH(QString, change);
    QFETCH(bool, upgraded);
    NEED_SERVER(server);
    QString error;
    QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    const auto rows = [](const QSqlDatabase& db) {
        QStringList out = store::column(
            db, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                               "table_schema = 'public' AND table_name LIKE 'pandian%' "
                               "ORDER BY table_name"));
        out << store::column(db, QStringLiteral("SELECT indexname FROM pg_indexes WHERE "
                                                "schemaname = 'public' AND indexname LIKE "
                                                "'%pdid%' ORDER BY indexname"));
        out << store::column(db, QStringLiteral("SELECT djmc FROM netkey WHERE djmc = 'pd'"));
        out << store::column(db,
                             QStringLiteral("SELECT mean FROM code WHERE code > 20 ORDER BY code"));
        out << store::column(db, QStringLiteral("SELECT userid || '=' || CAST(\"112\" AS "
                                                "INTEGER) FROM useright ORDER BY userid"));
        return out;
    };
    QStringList fresh;
    {
        store::LoginContext ctx;
        QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
        fresh = rows(ctx.db());
    }
    QVERIFY(fresh.contains(QStringLiteral("pandianh")));
    QVERIFY(fresh.contains(QStringLiteral("盘亏出库")));
    QVERIFY(fresh.contains(QStringLiteral("001=1")));
    dropFormatFive(server);
    server.run(QStringLiteral("UPDATE kvzformat SET version = 4"));
    if (!change.isEmpty())
        server.run(change);
    store::LoginContext ctx;
    QCOMPARE(ctx.open(server.access(), &error), upgraded);
    if (!upgraded) {
        QVERIFY2(error.contains(QStringLiteral("升级")), qPrintable(error));
        const QString name = QStringLiteral("velmora-serverset-look");
        {
            QSqlDatabase db = store::connectToServer(server.access(), name, &error);
            QVERIFY2(db.isValid(), qPrintable(error));
            QCOMPARE(store::scalar(db, QStringLiteral("SELECT version FROM kvzformat")).toInt(), 4);
            QCOMPARE(store::scalar(db, QStringLiteral("SELECT count(*) FROM "
                                                      "information_schema.columns WHERE "
                                                      "table_schema = 'public' AND (table_name "
                                                      "= 'pandianh' OR column_name = 'pdid')"))
                         .toInt(),
                     0);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return;
    }
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT version FROM kvzformat")).toInt(),
             store::kFormatVersion);
    QCOMPARE(rows(ctx.db()), fresh);
}

// A server account set of format 5 gets the audit log's table with its indexes, the right 311
// (to the users holding 304) and the builder's rows of the log, as a new one has them.
void ServerSetTest::formatFiveUpgradeForAuditLog() {
    NEED_SERVER(server);
    QString error;
    QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    const auto rows = [](const QSqlDatabase& db) {
        QStringList out = store::column(
            db, QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                               "current_schema() AND tablename = 'czrz' ORDER BY indexname"));
        out << store::column(db, QStringLiteral("SELECT userid || '=' || CAST(\"311\" AS "
                                                "INTEGER) FROM useright ORDER BY userid"));
        out << store::column(db, QStringLiteral("SELECT field_name FROM sel_field WHERE "
                                                "sel_type = 'list_czrz' ORDER BY field_sql"));
        out << store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM sel_mysql WHERE "
                                                "sel_type = 'list_czrz'"))
                   .toString();
        return out;
    };
    QStringList fresh;
    {
        store::LoginContext ctx;
        QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
        fresh = rows(ctx.db());
    }
    QVERIFY(fresh.contains(QStringLiteral("ix_czrz_sj")));
    QVERIFY(fresh.contains(QStringLiteral("001=1")));
    dropFormatSix(server);
    server.run(QStringLiteral("INSERT INTO useright (userid, userm, \"304\") "
                              "VALUES ('009', 'clerk', 1), ('010', 'seller', 0)"));
    server.run(QStringLiteral("UPDATE kvzformat SET version = 5"));
    store::LoginContext ctx;
    QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
    QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT version FROM kvzformat")).toInt(),
             store::kFormatVersion);
    QStringList got = rows(ctx.db());
    QVERIFY(got.removeOne(QStringLiteral("009=1")));
    QVERIFY(got.removeOne(QStringLiteral("010=0")));
    QCOMPARE(got, fresh);
}

// The demo account set moves to the server by a restore of its backup, and back to a file by
// a restore of the server's backup: every row of every table arrives as it left, and the
// server's numbered rows go on after the restored ones.
void ServerSetTest::fileToServerAndBack() {
    NEED_SERVER(server);
    QString error;
    QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    testsupport::TempAccountSet demo(testsupport::builtDemoPath());
    QVERIFY2(demo.isValid(), qPrintable(demo.errorString()));
    store::exec(demo.db(), QStringLiteral("INSERT INTO ZIJIN (id, DJID) VALUES (41, 'a')"));
    const QStringList original = content(demo.db());
    QVERIFY(original.size() > 1000);

    const QString fileBackup = demo.folder() + QStringLiteral("/file.dbk");
    QVERIFY2(store::backupAccountSet(store::AccountSetAccess{demo.path(), {}}, fileBackup, &error),
             qPrintable(error));
    QVERIFY2(store::restoreAccountSet(fileBackup, server.access(), {}, &error), qPrintable(error));

    store::LoginContext ctx;
    QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
    QCOMPARE(content(ctx.db()), original);
    // The restored tables have their statistics at once, so the server plans the first
    // look-ups on them from the index instead of scanning.
    for (const char* table : {"cukudh", "cukud", "shangpin", "kucun"})
        QVERIFY2(store::scalar(ctx.db(),
                               QStringLiteral("SELECT count(*) FROM pg_stats WHERE schemaname = "
                                              "current_schema() AND tablename = ?"),
                               {QString::fromLatin1(table)})
                         .toInt() > 0,
                 table);
    store::exec(ctx.db(), QStringLiteral("INSERT INTO zijin (djid) VALUES ('b')"));
    QCOMPARE(
        store::scalar(ctx.db(), QStringLiteral("SELECT id FROM zijin WHERE djid = 'b'")).toInt(),
        42);
    store::exec(ctx.db(), QStringLiteral("DELETE FROM zijin WHERE djid = 'b'"));

    const QString serverBackup = demo.folder() + QStringLiteral("/server.dbk");
    QVERIFY2(store::backupAccountSet(ctx.access(), serverBackup, &error), qPrintable(error));
    QVERIFY2(store::verifyBackup(serverBackup, &error), qPrintable(error));
    const QString back = demo.folder() + QStringLiteral("/back.Kvz");
    QVERIFY2(store::restoreAccountSet(serverBackup, store::AccountSetAccess{back, {}}, {}, &error),
             qPrintable(error));
    store::LoginContext file;
    QVERIFY2(file.open(back, &error), qPrintable(error));
    QCOMPARE(content(file.db()), original);
    // Rows read in the order they were written (the condition builder's column choices) keep
    // that order on the server and back in a file.
    const auto written = [](const QSqlDatabase& db) {
        return store::column(db, QStringLiteral("SELECT field_name FROM sel_field ORDER BY ") +
                                     store::Dialect::of(db).insertionOrder({}));
    };
    const QStringList choices = written(demo.db());
    QVERIFY(choices.size() > 5);
    QCOMPARE(written(ctx.db()), choices);
    QCOMPARE(written(file.db()), choices);
}

// A backup that is not one leaves the server's account set as it was.
void ServerSetTest::restoreLeavesServerWhenBackupIsBad() {
    NEED_SERVER(server);
    QString error;
    QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    store::LoginContext ctx;
    QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
    store::exec(ctx.db(), QStringLiteral("UPDATE gsxx SET gsqc = ?"), {QStringLiteral("乙公司")});
    const QStringList before = content(ctx.db());

    QTemporaryDir folder;
    const QString bad = folder.filePath(QStringLiteral("bad.dbk"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x10\x00\x00\x00not a zlib stream", 21));
    f.close();
    QVERIFY(!store::restoreAccountSet(bad, ctx.access(), {}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(content(ctx.db()), before);
}

// One database holds several account sets in schemas of their own: each is created, opened
// and written apart from the others, and a connection made like an open one (as a background
// reader or a backup makes it) reads the same account set.
void ServerSetTest::accountSetsInSchemas() {
    NEED_SERVER(server);
    store::ServerAddress address;
    QVERIFY(store::parseServerLocation(server.access().location, &address));
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    QStringList locations;
    for (const QString& name :
         {QStringLiteral("shop_a") + suffix, QStringLiteral("shop_b") + suffix}) {
        address.schema = name;
        locations << store::serverLocation(address);
    }
    QString error;
    for (int i = 0; i < locations.size(); ++i) {
        const store::AccountSetAccess access{locations[i], server.access().password};
        QVERIFY2(store::createServerAccountSet(access, false, &error), qPrintable(error));
        store::LoginContext ctx;
        QVERIFY2(ctx.open(access, &error), qPrintable(error));
        store::exec(ctx.db(), QStringLiteral("UPDATE gsxx SET gsqc = ?"),
                    {QStringLiteral("公司%1").arg(i)});
    }
    for (int i = 0; i < locations.size(); ++i) {
        store::LoginContext ctx;
        QVERIFY2(ctx.open(store::AccountSetAccess{locations[i], server.access().password}, &error),
                 qPrintable(error));
        QCOMPARE(store::scalar(ctx.db(), QStringLiteral("SELECT gsqc FROM gsxx")).toString(),
                 QStringLiteral("公司%1").arg(i));
        {
            QSqlDatabase like = QSqlDatabase::cloneDatabase(ctx.db(), QStringLiteral("like"));
            QVERIFY(like.open());
            QCOMPARE(store::scalar(like, QStringLiteral("SELECT gsqc FROM gsxx")).toString(),
                     QStringLiteral("公司%1").arg(i));
            like.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("like"));
    }
    // The default schema holds no account set.
    store::LoginContext ctx;
    QVERIFY(!ctx.open(server.access(), &error));
    QVERIFY2(error.contains(QStringLiteral("还没有帐套")), qPrintable(error));
    for (const QString& location : locations) {
        QVERIFY(store::parseServerLocation(location, &address));
        server.run(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(address.schema));
    }
}

// The month-end closing of a server account set writes its backup first, and the backup holds
// the account set as it was right before the closing.
void ServerSetTest::closingWithBackup() {
    NEED_SERVER(server);
    QString error;
    QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    store::LoginContext ctx;
    QVERIFY2(ctx.open(server.access(), &error), qPrintable(error));
    testsupport::Builder(ctx.db()).periods(2026, 1);
    testsupport::Builder(ctx.db()).ledger(1, "W1", "P01", {10, 20, 10, 40, 15, 75, 0, 0, 0, 0});
    ctx.state.userId = QStringLiteral("001");
    ctx.state.userName = QStringLiteral("system");
    ctx.state.period = period::currentPeriod(ctx.db());
    QCOMPARE(ctx.state.period, 1);
    const QStringList before = content(ctx.db());

    QTemporaryDir folder;
    const QString backup = folder.filePath(QStringLiteral("before.dbk"));
    const frame::Valued<period::ClosingDone> done = period::closePeriod(ctx, backup);
    QVERIFY2(done.ok(),
             qPrintable(done.result.prompt.main + done.result.error + done.result.technical));
    QCOMPARE(done.value.backupPath, backup);
    QCOMPARE(period::currentPeriod(ctx.db()), 2);

    const QString restored = folder.filePath(QStringLiteral("restored.Kvz"));
    QVERIFY2(store::restoreAccountSet(backup, store::AccountSetAccess{restored, {}}, {}, &error),
             qPrintable(error));
    store::LoginContext file;
    QVERIFY2(file.open(restored, &error), qPrintable(error));
    QCOMPARE(content(file.db()), before);
}

void ServerSetTest::serverDialogCheck_data() {
    QTest::addColumn<QString>("change"); // what differs from the test server's account set
    QTest::addColumn<int>("problem");    // store::ServerProblem
    QTest::addColumn<QString>("message");
    using P = store::ServerProblem;
    QTest::newRow("account set") << "" << int(P::None) << "";
    // Port 1: nothing listens there, and no other test's server either.
    QTest::newRow("wrong port") << "port" << int(P::NotReached) << "服务器没有回应";
    QTest::newRow("wrong password") << "password" << int(P::PasswordRefused) << "拒绝了用户";
    QTest::newRow("no password") << "no password" << int(P::PasswordRefused) << "拒绝了用户";
    QTest::newRow("missing database")
        << "database" << int(P::DatabaseMissing) << "服务器上没有数据库“nosuchdb";
    QTest::newRow("missing schema") << "schema" << int(P::SchemaMissing) << "中没有模式“nosuch";
    QTest::newRow("empty database") << "empty" << int(P::NoAccountSet) << "还没有帐套";
    QTest::newRow("no right to create tables")
        << "no right" << int(P::NoCreateRight) << "无权在其中建立数据表";
}

// The server dialog's 确定 tries the account set and names in Chinese what is wrong; the
// login's own connection says the same, never the driver's English text alone; a user
// without the right to create tables is told so by 新建帐套 too. Nothing is written.
void ServerSetTest::serverDialogCheck() {
    QFETCH(QString, change);
    QFETCH(int, problem);
    QFETCH(QString, message);
    NEED_SERVER(server);
    QString error;
    if (change != QLatin1String("empty"))
        QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    store::AccountSetAccess access = server.access();
    store::ServerAddress address;
    QVERIFY(store::parseServerLocation(access.location, &address));
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    QString dropSchema;
    if (change == QLatin1String("port")) {
        address.port = 1;
    } else if (change == QLatin1String("password")) {
        access.password += QStringLiteral("-wrong");
    } else if (change == QLatin1String("no password")) {
        access.password.clear();
    } else if (change == QLatin1String("database")) {
        address.database = QStringLiteral("nosuchdb") + suffix;
    } else if (change == QLatin1String("schema")) {
        address.schema = QStringLiteral("nosuch") + suffix;
    } else if (change == QLatin1String("no right")) {
        // A schema the user owns but may not create in: its owner gave the right away.
        address.schema = QStringLiteral("noright") + suffix;
        dropSchema = address.schema;
        server.run(QStringLiteral("CREATE SCHEMA %1").arg(address.schema));
        server.run(
            QStringLiteral("REVOKE CREATE ON SCHEMA %1 FROM %2").arg(address.schema, address.user));
    }
    auto cleanup = qScopeGuard([&] {
        if (!dropSchema.isEmpty())
            server.run(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(dropSchema));
    });
    access.location = store::serverLocation(address);

    QString text;
    QCOMPARE(int(store::checkServerAccountSet(access, &text)), problem);
    if (message.isEmpty()) {
        QVERIFY(text.isEmpty());
        return;
    }
    QVERIFY2(text.contains(message), qPrintable(text));
    // Chinese first: the server's own words are never all the user gets.
    QVERIFY2(text.at(0).unicode() > 0x2000, qPrintable(text));

    // The login opens the same way and says the same.
    store::LoginContext ctx;
    QVERIFY(!ctx.open(access, &error));
    QVERIFY(!ctx.isOpen());
    if (problem != int(store::ServerProblem::NoCreateRight))
        QCOMPARE(error, text);
    else
        QVERIFY2(error.contains(QStringLiteral("还没有帐套")), qPrintable(error));
    if (change == QLatin1String("no right")) {
        QVERIFY(!store::createServerAccountSet(access, false, &error));
        QVERIFY2(error.contains(QStringLiteral("无权")), qPrintable(error));
        QVERIFY2(error.at(0).unicode() > 0x2000, qPrintable(error));
    }
}

void ServerSetTest::formatFiveUpgradeForBarcodes_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("format 5") << QString() << true;
    // The column is added, then its index cannot be: the step fails half way.
    QTest::newRow("an index name taken: nothing changes")
        << "CREATE TABLE other (x TEXT); CREATE INDEX ix_shangpin_txm ON other (x)" << false;
}

// A server account set of format 5 gets the products' barcode, unique among the products that
// have one, and the lines' last-price indexes when it is opened, in one transaction with its
// new format; a step that fails leaves it as it was.

// A server account set of format 5 gets the products' barcode, unique among the products that
// have one, and the lines' last-price indexes when it is opened, in one transaction with its
// new format; a step that fails leaves it as it was.
void ServerSetTest::formatFiveUpgradeForBarcodes() {
    QFETCH(QString, change);
    QFETCH(bool, upgraded);
    NEED_SERVER(server);
    QString error;
    QVERIFY2(store::createServerAccountSet(server.access(), false, &error), qPrintable(error));
    dropFormatSix(server);
    server.run(QStringLiteral("INSERT INTO shangpin (spid, spm) VALUES ('P1', 'a'), ('P2', 'b')"));
    server.run(QStringLiteral("UPDATE kvzformat SET version = 5"));
    for (const QString& statement : change.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        server.run(statement.trimmed());
    store::LoginContext ctx;
    QCOMPARE(ctx.open(server.access(), &error), upgraded);
    const QString name = QStringLiteral("velmora-serverset-look");
    {
        QSqlDatabase db = store::connectToServer(server.access(), name, &error);
        QVERIFY2(db.isValid(), qPrintable(error));
        QCOMPARE(store::scalar(db, QStringLiteral("SELECT version FROM kvzformat")).toInt(),
                 upgraded ? store::kFormatVersion : 5);
        QCOMPARE(
            store::column(db, QStringLiteral("SELECT indexname FROM pg_indexes WHERE "
                                             "schemaname = 'public' AND tablename IN "
                                             "('shangpin', 'rukud', 'cukud') AND indexname "
                                             "IN ('ix_shangpin_txm', "
                                             "'ix_rukud_spid_gysid_lx_rkdid_hid', "
                                             "'ix_cukud_spid_gysid_lx_rkdid_hid') ORDER BY 1")),
            upgraded ? (QStringList{QStringLiteral("ix_cukud_spid_gysid_lx_rkdid_hid"),
                                    QStringLiteral("ix_rukud_spid_gysid_lx_rkdid_hid"),
                                    QStringLiteral("ix_shangpin_txm")})
                     : QStringList());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!upgraded)
        return;
    // Products without a barcode, any number of them; a barcode once.
    store::exec(ctx.db(), QStringLiteral("UPDATE ShangPin SET TXM='' WHERE SpID IN ('P1', 'P2')"));
    store::exec(ctx.db(), QStringLiteral("UPDATE ShangPin SET TXM='123' WHERE SpID='P1'"));
    QVERIFY_THROWS_EXCEPTION(
        store::DbError,
        store::exec(ctx.db(), QStringLiteral("UPDATE ShangPin SET TXM='123' WHERE SpID='P2'")));
}

QTEST_GUILESS_MAIN(ServerSetTest)
#include "tst_serverset.moc"
