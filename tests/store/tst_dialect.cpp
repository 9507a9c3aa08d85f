// The SQL dialect: unique violations and busy locks recognised by the driver's native error
// code, the upsert, date offsets, the catalogue and reading connections, run on a fresh
// account set on each engine (an SQLite file always; a schema on the PostgreSQL server of
// tests/support/pgserver.h when one is configured, else those rows skip); the write begin on
// SQLite, and the texts of both engines.

#include "store/dialect.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>

using store::Dialect;
using store::exec;
using store::scalar;

namespace {

// Returns the dialect that forDriver hands out for the QSQLITE driver name, and needs no
// connection. ofConnection compares its address with the one Dialect::of gives for an open SQLite
// connection, so both lookups return one shared object and not a copy.
const Dialect& sqlite() {
    return Dialect::forDriver(QStringLiteral("QSQLITE"));
}
// The PostgreSQL dialect, found by driver name alone. The text checks below (upsertText,
// addDaysText, postgresTexts) call it without opening a connection, so they run whether or not a
// server is configured.
const Dialect& postgres() {
    return Dialect::forDriver(QStringLiteral("QPSQL"));
}

// The rows of KuCun as "ckid/spid=kcs" in key order.
QString stockRows(const QSqlDatabase& db) {
    QStringList rows;
    // Sorting by the whole key (ckid, spid) fixes the order of the joined text, so one string
    // comparison checks every row at once.
    QSqlQuery q = exec(db, QStringLiteral("SELECT ckid, spid, kcs FROM KuCun ORDER BY ckid, spid"));
    // kcs is read as a double and printed with QString::number, so 3 reads "3" and 3 + 2.5 reads
    // "5.5" whichever numeric type the engine hands back.
    while (q.next())
        rows << QStringLiteral("%1/%2=%3")
                    .arg(q.value(0).toString(), q.value(1).toString(),
                         QString::number(q.value(2).toDouble()));
    return rows.join(QStringLiteral("; "));
}

} // namespace

// QtTest runs every private slot as a test. A slot with a matching _data slot runs once per row
// that slot adds, and fetches the row's columns by name.
class DialectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ofConnection();
    void unknownDriverRefused();
    void driverErrors_data();
    void driverErrors();
    void codes_data();
    void codes();
    void upsert_data();
    void upsert();
    void upsertText();
    void addDays_data();
    void addDays();
    void addDaysText();
    void monthOf_data();
    void monthOf();
    void writeBeginTakesLockAtOnce_data();
    void writeBeginTakesLockAtOnce();
    void lockWait_data();
    void lockWait();
    void dateText_data();
    void dateText();
    void catalogue_data();
    void catalogue();
    void readingConnection_data();
    void readingConnection();
    void readRowsAsTheDriver_data();
    void readRowsAsTheDriver();
    void postgresTexts();
};

// A fresh account set is an SQLite file, so Dialect::of must choose the SQLite engine from the
// connection's driver. The PostgreSQL engine is checked by driver name only, with no connection.
void DialectTest::ofConnection() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    QCOMPARE(Dialect::of(set.db()).engine(), Dialect::Engine::SQLite);
    QCOMPARE(&Dialect::of(set.db()), &sqlite());
    QCOMPARE(postgres().engine(), Dialect::Engine::PostgreSQL);
}

void DialectTest::unknownDriverRefused() {
    // Only the SQLite and PostgreSQL driver names are known: any other name throws DbError rather
    // than falling back to a default dialect.
    QVERIFY_THROWS_EXCEPTION(store::DbError, Dialect::forDriver(QStringLiteral("QMYSQL")));
    // An invalid connection has no driver: its unit of work fails as a database error.
    QVERIFY_THROWS_EXCEPTION(store::DbError, Dialect::of(QSqlDatabase()));
    QVERIFY_THROWS_EXCEPTION(store::DbError, store::UnitOfWork{QSqlDatabase()});
}

// What the driver reports as the native code, and whether the dialect takes it for a unique
// violation. Qt's QSQLITE driver reports SQLite's extended result codes (Qt 6.4, Debian 12);
// QPSQL reports the SQLSTATE.
void DialectTest::driverErrors_data() {
    // setup holds statements run before the failing one; code is the native code expected on that
    // row's engine; unique is what isUniqueViolation must answer for it.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("unique");
    // Adds one row per engine in kEngines. The engine named "sqlite" gets sqliteCode and every
    // other engine gets pgCode.
    const auto row = [](const char* name, const QStringList& setup, const QString& failing,
                        const QString& sqliteCode, const QString& pgCode, bool unique) {
        for (const char* engine : testsupport::kEngines)
            QTest::addRow("%s: %s", engine, name)
                << QString::fromLatin1(engine) << setup << failing
                << (qstrcmp(engine, "sqlite") == 0 ? sqliteCode : pgCode) << unique;
    };
    // One statement serves as both setup and failing statement, so the failing run repeats CKID
    // '01'.
    const QString warehouse =
        QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('01','一库')");
    // SQLite gives 1555 for a primary key and 2067 for a unique index, while PostgreSQL gives
    // 23505 for both. The SQLite dialect has to take both of its codes as unique violations.
    row("primary key twice", {warehouse}, warehouse, "1555", "23505", true);
    // The two inserts share the key (1, '01', 'A') and differ only in rksl. The conflict is
    // therefore on the three-column key as a whole.
    row("composite primary key twice",
        {QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid) VALUES (1,'01','A')")},
        QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, rksl) VALUES (1,'01','A',2)"), "1555",
        "23505", true);
    // CKID '02' is new, so the second warehouse fails only through the unique index on its name.
    row("unique index twice",
        {QStringLiteral("CREATE UNIQUE INDEX tst_unique_name ON CHANGKU (CKMC)"), warehouse},
        QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('02','一库')"), "2067", "23505",
        true);
    // A NULL key is also a constraint failure on SQLite, but its code (1299) is not a unique one.
    row("not null", {}, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES (NULL,'一库')"),
        "1299", "23502", false);
    // A syntax error and an unknown column both give SQLite's plain code 1, which says nothing
    // about uniqueness.
    row("syntax error", {}, QStringLiteral("INSERT INTO CHANGKU (CKID VALUES ('01')"), "1", "42601",
        false);
    row("no such column", {}, QStringLiteral("SELECT nosuchcolumn FROM CHANGKU"), "1", "42703",
        false);
    // The message names the constraint, but only the code counts: a check constraint whose
    // text says UNIQUE is no unique violation.
    row("check constraint named unique",
        {QStringLiteral("CREATE TABLE tst_checked (a INTEGER CONSTRAINT \"UNIQUE constraint "
                        "failed\" CHECK (a > 0))")},
        QStringLiteral("INSERT INTO tst_checked (a) VALUES (0)"), "275", "23514", false);
}

// Checks both overloads of isUniqueViolation, the one taking the error and the one taking its
// code: they must agree. None of these failures counts as busy.
void DialectTest::driverErrors() {
    QFETCH(QString, engine);
    QFETCH(QStringList, setup);
    QFETCH(QString, failing);
    QFETCH(QString, code);
    QFETCH(bool, unique);
    OPEN_ON(set, engine);
    const QSqlDatabase db = set.db();
    for (const QString& statement : setup)
        exec(db, statement);
    // QFAIL records the failure and returns from the slot, so it does not end up in the catch
    // below.
    try {
        exec(db, failing);
        QFAIL("no error raised");
    } catch (const store::DbError& e) {
        QCOMPARE(e.nativeCode(), code);
        QCOMPARE(Dialect::of(db).isUniqueViolation(e), unique);
        QCOMPARE(Dialect::of(db).isUniqueViolation(e.nativeCode()), unique);
        QVERIFY(!Dialect::of(db).isBusy(e.nativeCode()));
    }
}

// Classifies native codes through the dialect alone, with no connection or SQL. Each row pairs a
// driver name with a code string.
void DialectTest::codes_data() {
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("unique");
    QTest::addColumn<bool>("busy");
    QTest::newRow("sqlite unique") << "QSQLITE"
                                   << "2067" << true << false;
    QTest::newRow("sqlite primary key") << "QSQLITE"
                                        << "1555" << true << false;
    // The bare SQLite constraint code 19 still counts as unique. The extended constraint codes for
    // not null (1299), check (275) and foreign key (787) do not.
    QTest::newRow("sqlite constraint, primary code only") << "QSQLITE"
                                                          << "19" << true << false;
    QTest::newRow("sqlite not null") << "QSQLITE"
                                     << "1299" << false << false;
    QTest::newRow("sqlite check") << "QSQLITE"
                                  << "275" << false << false;
    QTest::newRow("sqlite foreign key") << "QSQLITE"
                                        << "787" << false << false;
    QTest::newRow("sqlite error") << "QSQLITE"
                                  << "1" << false << false;
    // On SQLite, busy (5), its extended form 517 and locked (6) all count as busy. A caller can
    // then treat them the same way, as the wait-and-retry case.
    QTest::newRow("sqlite busy") << "QSQLITE"
                                 << "5" << false << true;
    QTest::newRow("sqlite busy snapshot") << "QSQLITE"
                                          << "517" << false << true;
    QTest::newRow("sqlite locked") << "QSQLITE"
                                   << "6" << false << true;
    // An empty code is neither unique nor busy, so an error that carries no native code is left
    // unclassified.
    QTest::newRow("sqlite no code") << "QSQLITE"
                                    << "" << false << false;
    // A code is only read in its own engine's terms: PostgreSQL's 23505 means nothing to the
    // SQLite dialect, and SQLite's 2067 means nothing to the PostgreSQL one.
    QTest::newRow("sqlite postgres code") << "QSQLITE"
                                          << "23505" << false << false;
    QTest::newRow("postgres unique") << "QPSQL"
                                     << "23505" << true << false;
    QTest::newRow("postgres not null") << "QPSQL"
                                       << "23502" << false << false;
    // 55P03, 40P01 and 40001 count as busy, but 55006 does not, although it shares the 55 class
    // with 55P03. Codes are therefore matched whole and not by their class prefix.
    QTest::newRow("postgres lock not available") << "QPSQL"
                                                 << "55P03" << false << true;
    QTest::newRow("postgres deadlock") << "QPSQL"
                                       << "40P01" << false << true;
    QTest::newRow("postgres serialization failure") << "QPSQL"
                                                    << "40001" << false << true;
    QTest::newRow("postgres other lock state") << "QPSQL"
                                               << "55006" << false << false;
    QTest::newRow("postgres sqlite code") << "QPSQL"
                                          << "2067" << false << false;
    QTest::newRow("postgres no code") << "QPSQL"
                                      << "" << false << false;
}

void DialectTest::codes() {
    QFETCH(QString, driver);
    QFETCH(QString, code);
    QFETCH(bool, unique);
    QFETCH(bool, busy);
    const Dialect& dialect = Dialect::forDriver(driver);
    QCOMPARE(dialect.isUniqueViolation(code), unique);
    // DbError's third argument is the native code; the two texts before it play no part in the
    // answer.
    QCOMPARE(
        dialect.isUniqueViolation(store::DbError(QStringLiteral("x"), QStringLiteral("y"), code)),
        unique);
    QCOMPARE(dialect.isBusy(code), busy);
}

// Each write is (ckid, spid, kcs); the upsert adds kcs on a conflict of (ckid, spid).
void DialectTest::upsert_data() {
    // writes is a flat list that the test reads three values at a time, as (ckid, spid, kcs).
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QVariantList>("writes");
    QTest::addColumn<QString>("rows");
    const struct {
        const char* name;
        QVariantList writes;
        const char* rows;
    } cases[] = {
        {"one new row", {"01", "A", 3}, "01/A=3"},
        {"added on conflict", {"01", "A", 3, "01", "A", 2.5}, "01/A=5.5"},
        {"taken out on conflict", {"01", "A", 3, "01", "A", -3}, "01/A=0"},
        {"new row taking out", {"01", "A", -2}, "01/A=-2"},
        {"other keys are inserted",
         {"01", "A", 3, "01", "B", 4, "02", "A", 5, "01", "A", 1},
         "01/A=4; 01/B=4; 02/A=5"},
    };
    for (const char* engine : testsupport::kEngines)
        for (const auto& c : cases)
            QTest::addRow("%s: %s", engine, c.name)
                << QString::fromLatin1(engine) << c.writes << QString::fromUtf8(c.rows);
}

void DialectTest::upsert() {
    QFETCH(QString, engine);
    QFETCH(QVariantList, writes);
    QFETCH(QString, rows);
    OPEN_ON(set, engine);
    const QSqlDatabase db = set.db();
    // The arguments are the table, the inserted columns, the conflict key, the columns added on a
    // conflict and, optionally, the columns overwritten. Placeholders follow the column order, so
    // bind positions 0 to 2 are ckid, spid and kcs. One prepared statement is reused for every
    // write.
    QSqlQuery q = store::prepare(
        db, Dialect::of(db).upsert(
                QStringLiteral("KuCun"),
                {QStringLiteral("ckid"), QStringLiteral("spid"), QStringLiteral("kcs")},
                {QStringLiteral("ckid"), QStringLiteral("spid")}, {QStringLiteral("kcs")}));
    // The condition i + 2 < size stops at the last complete triple, so one or two trailing values
    // would be ignored.
    for (int i = 0; i + 2 < writes.size(); i += 3) {
        q.bindValue(0, writes.at(i));
        q.bindValue(1, writes.at(i + 1));
        q.bindValue(2, writes.at(i + 2));
        store::execPrepared(q);
    }
    QCOMPARE(stockRows(db), rows);

    // Columns set on a conflict take the new value; with nothing to add or set, an existing
    // row stays as it is.
    const QString setName = Dialect::of(db).upsert(
        QStringLiteral("CHANGKU"), {QStringLiteral("CKID"), QStringLiteral("CKMC")},
        {QStringLiteral("CKID")}, {}, {QStringLiteral("CKMC")});
    const QString keep = Dialect::of(db).upsert(QStringLiteral("CHANGKU"),
                                                {QStringLiteral("CKID"), QStringLiteral("CKMC")},
                                                {QStringLiteral("CKID")}, {});
    exec(db, setName, {QStringLiteral("01"), QStringLiteral("一库")});
    exec(db, setName, {QStringLiteral("01"), QStringLiteral("总仓")});
    exec(db, keep, {QStringLiteral("01"), QStringLiteral("不变")});
    exec(db, keep, {QStringLiteral("02"), QStringLiteral("门市")});
    // Concatenating with || is accepted by both engines, so one query checks both.
    QCOMPARE(store::column(db, QStringLiteral("SELECT CKID || '=' || CKMC FROM CHANGKU "
                                              "ORDER BY CKID"))
                 .join(QStringLiteral(", ")),
             QStringLiteral("01=总仓, 02=门市"));
}

void DialectTest::upsertText() {
    // Both engines take the same text; the old value is named by its table (PostgreSQL
    // would find a bare name ambiguous).
    const QString expected = QStringLiteral(
        "INSERT INTO jxc (kjqj, ckid, spid, rksl, rkje, memo) VALUES (?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (kjqj, ckid, spid) DO UPDATE SET rksl = jxc.rksl + excluded.rksl, "
        "rkje = jxc.rkje + excluded.rkje, memo = excluded.memo");
    const QStringList key{QStringLiteral("kjqj"), QStringLiteral("ckid"), QStringLiteral("spid")};
    const QStringList columns =
        key + QStringList{QStringLiteral("rksl"), QStringLiteral("rkje"), QStringLiteral("memo")};
    const QStringList add{QStringLiteral("rksl"), QStringLiteral("rkje")};
    QCOMPARE(sqlite().upsert(QStringLiteral("jxc"), columns, key, add, {QStringLiteral("memo")}),
             expected);
    QCOMPARE(postgres().upsert(QStringLiteral("jxc"), columns, key, add, {QStringLiteral("memo")}),
             expected);
    // With no columns to add or overwrite, the conflict clause turns into DO NOTHING.
    QCOMPARE(sqlite().upsert(QStringLiteral("t"), {QStringLiteral("a")}, {QStringLiteral("a")}, {}),
             QStringLiteral("INSERT INTO t (a) VALUES (?) ON CONFLICT (a) DO NOTHING"));
}

void DialectTest::addDays_data() {
    // Each case adds a whole number of days, negative to go back, to an ISO date.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expected");
    const struct {
        const char* name;
        const char* date;
        int days;
        const char* expected;
    } cases[] = {
        {"within a month", "2026-01-15", 10, "2026-01-25"},
        {"zero", "2026-01-15", 0, "2026-01-15"},
        {"end of January", "2026-01-31", 1, "2026-02-01"},
        {"end of a 30-day month", "2026-04-30", 1, "2026-05-01"},
        {"end of February, common year", "2026-02-28", 1, "2026-03-01"},
        {"to the leap day", "2024-02-28", 1, "2024-02-29"},
        {"from the leap day", "2024-02-29", 1, "2024-03-01"},
        {"back to the leap day", "2024-03-01", -1, "2024-02-29"},
        {"back over February, common year", "2026-03-01", -1, "2026-02-28"},
        {"leap day plus a year of days", "2024-02-29", 365, "2025-02-28"},
        {"2000 is a leap year", "2000-02-28", 1, "2000-02-29"},
        {"1900 is not", "1900-02-28", 1, "1900-03-01"},
        {"end of year", "2026-12-31", 1, "2027-01-01"},
        {"back over the year end", "2027-01-01", -1, "2026-12-31"},
        {"a month back from the 31st", "2026-03-31", -31, "2026-02-28"},
        {"day after a period's end", "2026-06-30", 1, "2026-07-01"},
        {"many days", "2026-01-01", 1000, "2028-09-27"},
    };
    for (const char* engine : testsupport::kEngines)
        for (const auto& c : cases)
            QTest::addRow("%s: %s", engine, c.name)
                << QString::fromLatin1(engine) << QString::fromLatin1(c.date) << c.days
                << QString::fromLatin1(c.expected);
}

void DialectTest::addDays() {
    QFETCH(QString, engine);
    QFETCH(QString, date);
    QFETCH(int, days);
    QFETCH(QString, expected);
    // The table agrees with the calendar.
    QCOMPARE(QDate::fromString(date, Qt::ISODate).addDays(days).toString(Qt::ISODate), expected);
    OPEN_ON(set, engine);
    const QSqlDatabase db = set.db();
    const Dialect& dialect = Dialect::of(db);
    // On a bound value...
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT ") + dialect.addDays(QStringLiteral("?"), days), {date})
            .toString(),
        expected);
    // ...and on a column, compared as ISO text as the program compares dates.
    exec(db, QStringLiteral("UPDATE KJQJ SET QSRQ = ? WHERE QJ = 1"), {date});
    QCOMPARE(scalar(db,
                    QStringLiteral("SELECT count(*) FROM KJQJ WHERE QJ = 1 AND %1 = ?")
                        .arg(dialect.addDays(QStringLiteral("QSRQ"), days)),
                    {expected})
                 .toInt(),
             1);
}

void DialectTest::addDaysText() {
    // SQLite writes the sign every time ('+1 day', '-30 day'). PostgreSQL adds or subtracts the
    // absolute number of days from the expression cast to date, and the parentheses around the
    // expression let it be a placeholder too.
    QCOMPARE(sqlite().addDays(QStringLiteral("a.RQ"), 1), QStringLiteral("date(a.RQ, '+1 day')"));
    QCOMPARE(sqlite().addDays(QStringLiteral("a.RQ"), -30),
             QStringLiteral("date(a.RQ, '-30 day')"));
    QCOMPARE(postgres().addDays(QStringLiteral("a.RQ"), 1), QStringLiteral("((a.RQ)::date + 1)"));
    QCOMPARE(postgres().addDays(QStringLiteral("?"), -30), QStringLiteral("((?)::date - 30)"));
    // The expression is taken as it is, also when it holds a '%'.
    QCOMPARE(sqlite().addDays(QStringLiteral("'%1'"), 2), QStringLiteral("date('%1', '+2 day')"));
}

void DialectTest::monthOf_data() {
    // Supplies the engine column that the test slot fetches, one row per engine.
    testsupport::addEngineRows();
}

void DialectTest::monthOf() {
    QFETCH(QString, engine);
    // On SQLite the month is the first seven characters of the text, so "2026-01-31" gives
    // "2026-01". PostgreSQL casts to date first, so a date-time string gives the same month.
    QCOMPARE(sqlite().monthOf(QStringLiteral("rq")), QStringLiteral("substr(rq, 1, 7)"));
    QCOMPARE(postgres().monthOf(QStringLiteral("rq")),
             QStringLiteral("to_char((rq)::date, 'YYYY-MM')"));
    OPEN_ON(set, engine);
    const QSqlDatabase db = set.db();
    // A date and a date-time fall in their month, which orders as text.
    for (const QString& day : {QStringLiteral("2026-01-31"), QStringLiteral("2026-01-01 08:30:00")})
        QCOMPARE(scalar(db,
                        QStringLiteral("SELECT ") + Dialect::of(db).monthOf(QStringLiteral("?")),
                        {day})
                     .toString(),
                 QStringLiteral("2026-01"));
}

void DialectTest::writeBeginTakesLockAtOnce_data() {
    // Supplies the engine column for the lock test, one row per engine.
    testsupport::addEngineRows();
}

void DialectTest::writeBeginTakesLockAtOnce() {
    QFETCH(QString, engine);
    OPEN_ON(set, engine);
    // A second connection to the same account set. With its lock wait cut to 50 ms, the busy
    // failure comes quickly, and the 4000 ms bound below, half the 8000 ms default that lockWait
    // checks, shows the short wait was the one used.
    const QSqlDatabase second = set.connect();
    QVERIFY(second.isOpen());
    const Dialect& dialect = Dialect::of(set.db());
    dialect.setLockWait(second, 50);

    // This unit of work stays open until first.commit(), and all the checks up to that call run
    // while it holds the write lock.
    store::UnitOfWork first(set.db());
    // The first connection holds the write lock before it has written anything: the
    // second one's unit of work fails busy once its own short wait has run out...
    QElapsedTimer timer;
    timer.start();
    try {
        store::UnitOfWork{second};
        QFAIL("the second write transaction began");
    } catch (const store::DbError& e) {
        QVERIFY2(dialect.isBusy(e.nativeCode()), qPrintable(e.nativeCode()));
        QVERIFY(!dialect.isUniqueViolation(e));
        // What the error boxes show says what happened in the user's words.
        QVERIFY2(e.driverText().startsWith(QStringLiteral("帐套正被其他工作站占用，请稍后再试。")),
                 qPrintable(e.driverText()));
    }
    QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    // ...and again, the failed one having left no transaction behind...
    QVERIFY_THROWS_EXCEPTION(store::DbError, store::UnitOfWork{second});
    // ...while a deferred begin, which takes no lock, reads on.
    exec(second, QStringLiteral("BEGIN"));
    // A fresh set has no warehouses, so the count is 0. What matters is that the read succeeds
    // while the lock is held.
    QCOMPARE(scalar(second, QStringLiteral("SELECT count(*) FROM CHANGKU")).toInt(), 0);
    exec(second, QStringLiteral("ROLLBACK"));

    // The first unit must commit before the second begins; the other way round, the second would
    // fail busy again.
    first.commit();
    store::UnitOfWork next(second);
    next.commit();
}

void DialectTest::lockWait_data() {
    testsupport::addEngineRows();
}

// Every connection of the fixture waits as long as a workstation does for another's lock.
void DialectTest::lockWait() {
    QFETCH(QString, engine);
    OPEN_ON(set, engine);
    const QSqlDatabase db = set.db();
    // SQLite reports its busy timeout in milliseconds as a bare number, while PostgreSQL's SHOW
    // gives the lock timeout with a unit. "8000" and "8s" both equal kLockWaitMs.
    const QString setting = engine == QLatin1String("sqlite")
                                ? scalar(db, QStringLiteral("PRAGMA busy_timeout")).toString()
                                : scalar(db, QStringLiteral("SHOW lock_timeout")).toString();
    QCOMPARE(setting,
             engine == QLatin1String("sqlite") ? QStringLiteral("8000") : QStringLiteral("8s"));
    QCOMPARE(Dialect::kLockWaitMs, 8000);
}

void DialectTest::dateText_data() {
    testsupport::addEngineRows();
}

// The day of a date column as ISO text, whatever else the column holds after it.
void DialectTest::dateText() {
    QFETCH(QString, engine);
    // SQLite keeps the first ten characters, which drop any time part of stored text. PostgreSQL
    // formats the value with to_char.
    QCOMPARE(sqlite().dateText(QStringLiteral("RQ")), QStringLiteral("substr(RQ, 1, 10)"));
    QCOMPARE(postgres().dateText(QStringLiteral("RQ")),
             QStringLiteral("to_char(RQ, 'YYYY-MM-DD')"));
    OPEN_ON(set, engine);
    const QSqlDatabase db = set.db();
    const QString day = Dialect::of(db).dateText(QStringLiteral("QSRQ"));
    for (const QString& stored :
         {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-01 08:30:00")}) {
        exec(db, QStringLiteral("UPDATE KJQJ SET QSRQ = ? WHERE QJ = 3"), {stored});
        const QVariant text =
            scalar(db, QStringLiteral("SELECT %1 FROM KJQJ WHERE QJ = 3").arg(day));
        // The expression must give a string on both engines, so callers can compare it as ISO
        // text.
        QCOMPARE(text.typeId(), int(QMetaType::QString));
        QCOMPARE(text.toString(), QStringLiteral("2026-03-01"));
        // Read as it is, the column gives the same day as text on both engines.
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT QSRQ FROM KJQJ WHERE QJ = 3")).toString().left(10),
            QStringLiteral("2026-03-01"));
    }
}

void DialectTest::catalogue_data() {
    testsupport::addEngineRows();
}

void DialectTest::catalogue() {
    QFETCH(QString, engine);
    OPEN_ON(set, engine);
    const QSqlDatabase db = set.db();
    const Dialect& dialect = Dialect::of(db);
    // Column names come back in lower case and in table order, whatever the case of the table name
    // asked for. An unknown table gives an empty list rather than an error.
    QCOMPARE(dialect.columnsOf(db, QStringLiteral("CHANGKU")),
             (QStringList{QStringLiteral("ckid"), QStringLiteral("ckmc"), QStringLiteral("flag")}));
    QCOMPARE(dialect.columnsOf(db, QStringLiteral("changku")).size(), 3);
    QVERIFY(dialect.columnsOf(db, QStringLiteral("nosuchtable")).isEmpty());
    // The numbered right columns and names an engine reserves are columns like any other.
    QVERIFY(dialect.columnsOf(db, QStringLiteral("Useright")).contains(QStringLiteral("101")));
    QCOMPARE(dialect.columnsOf(db, QStringLiteral("right")),
             (QStringList{QStringLiteral("qxid"), QStringLiteral("qxmc")}));
    QVERIFY(dialect.columnsOf(db, QStringLiteral("Splei")).contains(QStringLiteral("end")));
    // The rows of a table come back in the order they were written, also where the table
    // has no key (GSXX, mess, ZIJIN).
    exec(db, QStringLiteral("INSERT INTO djxl (cgrk) VALUES (?)"), {QStringLiteral("b")});
    exec(db, QStringLiteral("INSERT INTO djxl (cgrk) VALUES (?)"), {QStringLiteral("a")});
    exec(db, QStringLiteral("INSERT INTO djxl (cgrk) VALUES (?)"), {QStringLiteral("c")});
    QCOMPARE(store::column(db, QStringLiteral("SELECT cgrk FROM djxl ORDER BY ") +
                                   dialect.insertionOrder({})),
             (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
    // CHANGKU is empty here, so this only shows that the ORDER BY built from a key is valid SQL on
    // the engine.
    QCOMPARE(store::column(db, QStringLiteral("SELECT CKID FROM CHANGKU ORDER BY ") +
                                   dialect.insertionOrder({QStringLiteral("CKID")})),
             QStringList());
    if (dialect.engine() == Dialect::Engine::SQLite) {
        // On SQLite, insertion order is rowid even when key columns are given; on PostgreSQL it is
        // the key columns (see postgresTexts).
        QCOMPARE(dialect.insertionOrder({QStringLiteral("CKID")}), QStringLiteral("rowid"));
        // Canonical paths are compared so that relative paths or links to the same file still
        // match.
        QCOMPARE(QFileInfo(dialect.mainFile(db)).canonicalFilePath(),
                 QFileInfo(set.path()).canonicalFilePath());
    } else {
        QVERIFY(dialect.mainFile(db).isEmpty());
    }
}

// A reading connection refuses writes; a watched statement stops when the flag turns, also
// before its first row, and the connection works on once the watch is gone.
void DialectTest::readingConnection_data() {
    testsupport::addEngineRows();
}

void DialectTest::readingConnection() {
    QFETCH(QString, engine);
    OPEN_ON(set, engine);
    // SQLite appends the busy timeout to any options already given, joined by ';'; PostgreSQL
    // options pass through unchanged.
    QCOMPARE(sqlite().readerOptions(QString()), QStringLiteral("QSQLITE_BUSY_TIMEOUT=8000"));
    QCOMPARE(sqlite().readerOptions(QStringLiteral("QSQLITE_OPEN_URI")),
             QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=8000"));
    QCOMPARE(postgres().readerOptions(QStringLiteral("connect_timeout=5")),
             QStringLiteral("connect_timeout=5"));

    // A separate connection is made read-only, so the fixture's own connection, set.db(), stays
    // writable. The count on set.db() then proves neither insert, plain or bound, wrote anything.
    const QSqlDatabase db = set.connect();
    QVERIFY(db.isOpen());
    const Dialect& dialect = Dialect::of(db);
    dialect.makeReadOnly(db);
    QVERIFY_THROWS_EXCEPTION(
        store::DbError,
        exec(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('01', 'x')")));
    QVERIFY_THROWS_EXCEPTION(store::DbError, exec(db,
                                                  QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) "
                                                                 "VALUES (?, ?)"),
                                                  {QStringLiteral("01"), QStringLiteral("x")}));
    QCOMPARE(scalar(set.db(), QStringLiteral("SELECT count(*) FROM CHANGKU")).toInt(), 0);
    // The reader still reads.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM KJQJ")).toInt(), 12);

    if (dialect.engine() == Dialect::Engine::PostgreSQL) {
        // No watch on PostgreSQL: the server is asked from another thread to cancel the
        // statement, which fails while the server still sorts; the connection works on.
        std::atomic<bool> flag{true};
        // On PostgreSQL both watches are inactive, even with the flag already set, so stopping a
        // statement rests on the interrupter.
        QVERIFY(!dialect.watchCancel(db, flag).active());
        QVERIFY(!dialect.watchTime(db, std::chrono::microseconds(1)).active());
        const std::function<void()> interrupt = dialect.interrupter(db);
        QVERIFY(interrupt);
        // The thread waits 300 ms and then calls the interrupter. The lambda captures interrupt by
        // reference, which is why the thread is joined before interrupt goes out of scope.
        std::thread canceller([&interrupt] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            interrupt();
        });
        const QString endless = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000000) "
            "SELECT i FROM n ORDER BY -i");
        QVERIFY_THROWS_EXCEPTION(store::DbError, exec(db, endless));
        canceller.join();
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM KJQJ")).toInt(), 12);
        return;
    }
    // SQLite has no interrupter; there the watches below do the stopping.
    QVERIFY(!dialect.interrupter(db));

    // A count over ten million generated rows, sorted: long enough to be stopped midway.
    const QString slow = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000000) "
        "SELECT i FROM n ORDER BY -i");
    // The flag is already set when the watch starts, so the statement is stopped before it returns
    // its first row.
    std::atomic<bool> cancel{true};
    {
        const store::CancelWatch watch = dialect.watchCancel(db, cancel);
        // Run to its end the statement would succeed: the failure is the interruption.
        QVERIFY_THROWS_EXCEPTION(store::DbError, exec(db, slow));
    }
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT count(*) FROM (SELECT 1 UNION ALL SELECT 2)")).toInt(),
        2);
    cancel = false;
    // A watch whose flag is clear leaves a 5000-row count to finish.
    const store::CancelWatch idle = dialect.watchCancel(db, cancel);
    QCOMPARE(scalar(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                       "FROM n WHERE i < 5000) SELECT count(*) FROM n"))
                 .toInt(),
             5000);
}

void DialectTest::readRowsAsTheDriver_data() {
    testsupport::addEngineRows();
}

// Every value as "type:null:text", a row a line: what a reader sees of a result.
QStringList described(const QStringList& names, const QVector<QVector<QVariant>>& rows) {
    QStringList lines{names.join(QLatin1Char(','))};
    for (const QVector<QVariant>& row : rows) {
        QStringList values;
        for (const QVariant& v : row)
            values << QStringLiteral("%1:%2:%3")
                          .arg(QString::fromLatin1(v.typeName()), v.isNull() ? "null" : "",
                               v.typeId() == QMetaType::QByteArray ? v.toByteArray().toHex()
                                                                   : v.toString());
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

// Column names come from the query's record. Each row is read by column index before all rows are
// described together.
QStringList throughQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery q = exec(db, sql, values);
    QStringList names;
    for (int c = 0; c < q.record().count(); ++c)
        names << q.record().fieldName(c);
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row;
        for (int c = 0; c < names.size(); ++c)
            row << q.value(c);
        rows << row;
    }
    return described(names, rows);
}

// One buffer sized to the column count is refilled by next() through its data pointer and copied
// into rows each time. An empty result still yields the header line of names.
QStringList throughCursor(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    const std::unique_ptr<store::RowCursor> cursor = Dialect::of(db).readRows(db, sql, values);
    QVector<QVector<QVariant>> rows;
    QVector<QVariant> row(cursor->columnNames().size());
    while (cursor->next(row.data()))
        rows << row;
    return described(cursor->columnNames(), rows);
}

// The rows read for a report (readRows) are the rows a query reads: the same names, values
// and types, empty values included, for the values bound in every type a condition may
// bind; a failing statement fails with the engine's code.
void DialectTest::readRowsAsTheDriver() {
    QFETCH(QString, engine);
    OPEN_ON(set, engine);
    const QSqlDatabase db = set.db();
    const bool onSqlite = Dialect::of(db).engine() == Dialect::Engine::SQLite;
    // The byte column is BLOB on SQLite and BYTEA on PostgreSQL; the other types are shared.
    exec(db, QStringLiteral("CREATE TABLE tst_values (n BIGINT, r DOUBLE PRECISION, t TEXT, "
                            "d DATE, b %1)")
                 .arg(onSqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA")));
    const QString insert = QStringLiteral("INSERT INTO tst_values VALUES (?, ?, ?, ?, ?)");
    exec(db, insert,
         {1, 2.5, QStringLiteral("甲乙"), QStringLiteral("2026-01-02"), QByteArray("\x00\x01", 2)});
    // Typed nulls for n, r and d, and an empty string and empty byte array for t and b, test empty
    // and null values of each type.
    exec(db, insert,
         {QVariant(QMetaType::fromType<int>()), QVariant(QMetaType::fromType<double>()), QString(),
          QVariant(QMetaType::fromType<QString>()), QByteArray()});
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a read that passed through
    // double would change it.
    exec(db, insert,
         {qlonglong(9007199254740993LL), 1e-9, QString(), QStringLiteral("2026-12-31"),
          QByteArray("z")});
    // NULL is bound here without a type, unlike the typed nulls in the second row.
    exec(db, insert,
         {-7, 3.0, QString(QChar(0xfeff)) + QStringLiteral("头"), QVariant(), QVariant()});

    const QString all = QStringLiteral(
        "SELECT n, r AS \"amount\", t, d, b, n * 2 AS twice FROM tst_values ORDER BY n");
    const QStringList expected = throughQuery(db, all, {});
    // Five lines: the header and four rows.
    QCOMPARE(expected.size(), 5);
    QCOMPARE(throughCursor(db, all, {}), expected);
    // Bound values find the rows a query finds, a text beginning with U+FEFF among them.
    const QString some = QStringLiteral("SELECT n, t FROM tst_values WHERE t = ? OR n = ?");
    // Matches the row with -7 by its text starting with U+FEFF, and the row with 1 by n: two rows
    // plus the header make 3 lines.
    const QVariantList keys{QString(QChar(0xfeff)) + QStringLiteral("头"), 1};
    QCOMPARE(throughQuery(db, some, keys).size(), 3);
    QCOMPARE(throughCursor(db, some, keys), throughQuery(db, some, keys));
    QCOMPARE(throughCursor(db, QStringLiteral("SELECT n FROM tst_values WHERE n = 12345"), {}),
             QStringList{QStringLiteral("n")});

    if (onSqlite) {
        // Each type bound as the driver binds it: what the engine took it for, and its value.
        const QVariantList given{QStringLiteral("字"),
                                 QString(),
                                 3,
                                 true,
                                 qlonglong(1) << 40,
                                 4u,
                                 2.5,
                                 QDate(2026, 1, 2),
                                 QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)),
                                 QTime(7, 8, 9),
                                 QByteArray("ab"),
                                 qulonglong(5),
                                 1.5f,
                                 QVariant(),
                                 QString(QChar(0xdc00)) + QStringLiteral("x")};
        for (const QVariant& value : given) {
            const QString sql = QStringLiteral("SELECT typeof(?) AS kind, ? AS value");
            QCOMPARE(throughCursor(db, sql, {value, value}), throughQuery(db, sql, {value, value}));
        }
    }

    // Runs the failing statement through both paths. Each must throw DbError carrying the engine's
    // code and the statement text.
    for (const bool cursor : {false, true}) {
        const QString wrong = QStringLiteral("SELECT nosuchcolumn FROM CHANGKU");
        try {
            if (cursor)
                throughCursor(db, wrong, {});
            else
                throughQuery(db, wrong, {});
            QFAIL("the statement ran");
        } catch (const store::DbError& e) {
            QCOMPARE(e.nativeCode(), onSqlite ? QStringLiteral("1") : QStringLiteral("42703"));
            QCOMPARE(e.statement(), wrong);
        }
    }
}

void DialectTest::postgresTexts() {
    // The PostgreSQL write begin is a plain BEGIN. Insertion order lists the given key columns
    // joined by ", ", or uses ctid when there is no key.
    QCOMPARE(postgres().beginWrite(), QStringLiteral("BEGIN"));
    QCOMPARE(postgres().insertionOrder({QStringLiteral("RKDID"), QStringLiteral("HID")}),
             QStringLiteral("RKDID, HID"));
    QCOMPARE(postgres().insertionOrder({}), QStringLiteral("ctid"));
    // Only PostgreSQL has a write-turn statement, one that takes a transaction-level advisory
    // lock; SQLite's is empty.
    QVERIFY(sqlite().writeTurn().isEmpty());
    QVERIFY(postgres().writeTurn().contains(QStringLiteral("pg_advisory_xact_lock")));
}

// Generates a main that runs every test slot without a GUI application. The .moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(DialectTest)
#include "tst_dialect.moc"
