// The account-set schema created on PostgreSQL from the one schema description, with the
// template rows written by the same code that fills the SQLite template, compared with the
// SQLite template: the same tables, columns in the same order, the same rows, the same keys
// and indexes. Skipped when no PostgreSQL server is configured (tests/support/pgserver.h).

#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <algorithm>
#include <memory>

using store::Dialect;
using store::exec;

namespace {

const Dialect& sqlite() {
    return Dialect::forDriver(QStringLiteral("QSQLITE"));
}
const Dialect& postgres() {
    return Dialect::forDriver(QStringLiteral("QPSQL"));
}

// Every row of `table`, each as its values in column order ("<null>" for a null), sorted,
// so that two engines' rows compare whatever order they return them in.
QStringList rowsOf(const QSqlDatabase& db, const QString& table) {
    QStringList rows;
    QSqlQuery q = exec(db, QStringLiteral("SELECT * FROM ") + table);
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The key columns of `table` in key order, lower case: SQLite's from its catalogue,
// PostgreSQL's from the information schema.
QStringList keyOf(const QSqlDatabase& db, const QString& table) {
    if (Dialect::of(db).engine() == Dialect::Engine::SQLite)
        return store::column(db,
                             QStringLiteral("SELECT lower(name) FROM pragma_table_info(?) "
                                            "WHERE pk > 0 ORDER BY pk"),
                             {table});
    return store::column(
        db,
        QStringLiteral(
            "SELECT lower(k.column_name) FROM information_schema.table_constraints c "
            "JOIN information_schema.key_column_usage k "
            "ON k.constraint_schema = c.constraint_schema "
            "AND k.constraint_name = c.constraint_name "
            "WHERE c.table_schema = current_schema() AND c.constraint_type = 'PRIMARY KEY' "
            "AND lower(c.table_name) = lower(?) ORDER BY k.ordinal_position"),
        {table});
}

} // namespace

class PgSchemaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void statementsNameEveryTable();
    void tables();
    void columns_data();
    void columns();
    void rows_data();
    void rows();
    void keysAndIndexes();

private:
    void addTableRows();
    std::unique_ptr<testsupport::TempAccountSet> m_template;
    std::unique_ptr<testsupport::PgSchema> m_pg;
    QStringList m_tables; // the template's tables, in lower case
};

// Skips a case that needs the server when none is configured.
#define NEED_SERVER()                                                                              \
    do {                                                                                           \
        if (!m_pg)                                                                                 \
            QSKIP(qPrintable(testsupport::pgSkipReason()));                                        \
    } while (false)

void PgSchemaTest::initTestCase() {
    m_template = std::make_unique<testsupport::TempAccountSet>();
    QVERIFY2(m_template->isValid(), qPrintable(m_template->errorString()));
    m_tables = store::column(m_template->db(),
                             QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE "
                                            "type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                            "ESCAPE '\\' ORDER BY 1"));
    QVERIFY(!m_tables.isEmpty());

    if (!testsupport::pgSkipReason().isEmpty())
        return; // the cases that need the server skip themselves
    m_pg = std::make_unique<testsupport::PgSchema>();
    QVERIFY2(m_pg->isValid(), qPrintable(m_pg->errorString()));
    try {
        m_pg->createAccountSet();
    } catch (const store::DbError& e) {
        QFAIL(e.what());
    }
}

void PgSchemaTest::cleanupTestCase() {
    m_pg.reset();
    m_template.reset();
}

// The PostgreSQL statements name everything in lower case, as the program's unquoted SQL
// folds to there, with PostgreSQL's column types.
void PgSchemaTest::statementsNameEveryTable() {
    const QStringList pg = store::schemaStatements(postgres());
    const QStringList lite = store::schemaStatements(sqlite());
    QCOMPARE(pg.size(), lite.size());
    QVERIFY(pg.contains(QStringLiteral(
        "CREATE TABLE \"kucun\" (\"ckid\" TEXT NOT NULL, \"spid\" TEXT NOT NULL, "
        "\"kcs\" DOUBLE PRECISION NOT NULL DEFAULT 0, PRIMARY KEY (\"ckid\", \"spid\"))")));
    QVERIFY(pg.contains(QStringLiteral("CREATE INDEX \"ix_kucun_spid\" ON \"kucun\" (\"spid\")")));
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    for (const QString& statement : pg)
        for (const QRegularExpressionMatch& name : quoted.globalMatch(statement))
            QCOMPARE(name.captured(1), name.captured(1).toLower());
}

void PgSchemaTest::tables() {
    NEED_SERVER();
    const QStringList pgTables = store::column(
        m_pg->db(), QStringLiteral("SELECT table_name FROM information_schema.tables "
                                   "WHERE table_schema = current_schema() ORDER BY 1"));
    QCOMPARE(pgTables, m_tables);
}

void PgSchemaTest::addTableRows() {
    QTest::addColumn<QString>("table");
    for (const QString& t : m_tables)
        QTest::newRow(qPrintable(t)) << t;
}

void PgSchemaTest::columns_data() {
    addTableRows();
}

// Dialect::columnsOf answers alike on both engines, and the columns are the template's.
void PgSchemaTest::columns() {
    NEED_SERVER();
    QFETCH(QString, table);
    const QStringList expected = sqlite().columnsOf(m_template->db(), table);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(postgres().columnsOf(m_pg->db(), table), expected);
    // Any case of the name finds the table.
    QCOMPARE(postgres().columnsOf(m_pg->db(), table.toUpper()), expected);
}

void PgSchemaTest::rows_data() {
    addTableRows();
}

// The template rows, written on PostgreSQL by the code that fills the SQLite template, read
// back the same: dates as ISO text, flags and numbers alike.
void PgSchemaTest::rows() {
    NEED_SERVER();
    QFETCH(QString, table);
    // A server counts its committed writes in ZTXX.tjcs, the creation of the account set
    // among them; the mark itself is the template's.
    if (table == QLatin1String("ztxx")) {
        QCOMPARE(
            store::scalar(m_pg->db(), QStringLiteral("SELECT hfbj FROM ZTXX")).toString(),
            store::scalar(m_template->db(), QStringLiteral("SELECT hfbj FROM ZTXX")).toString());
        return;
    }
    QCOMPARE(rowsOf(m_pg->db(), store::quoteIdent(table)),
             rowsOf(m_template->db(), store::quoteIdent(table)));
}

void PgSchemaTest::keysAndIndexes() {
    NEED_SERVER();
    for (const QString& table : m_tables)
        QCOMPARE(keyOf(m_pg->db(), table), keyOf(m_template->db(), table));
    const QStringList liteIndexes = store::column(
        m_template->db(),
        QStringLiteral("SELECT lower(name) || ' ' || lower(tbl_name) FROM sqlite_master "
                       "WHERE type = 'index' AND sql IS NOT NULL ORDER BY 1"));
    QVERIFY(!liteIndexes.isEmpty());
    const QStringList pgIndexes = store::column(
        m_pg->db(), QStringLiteral("SELECT indexname || ' ' || tablename FROM pg_indexes "
                                   "WHERE schemaname = current_schema() "
                                   "AND indexname NOT LIKE '%\\_pkey' ORDER BY 1"));
    QCOMPARE(pgIndexes, liteIndexes);
}

QTEST_GUILESS_MAIN(PgSchemaTest)
#include "tst_pgschema.moc"
