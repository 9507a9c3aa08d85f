/*
 * Builds throwaway account sets for tests and fills them with data. TempAccountSet either copies a
 * file (the built template by default) into its temporary folder and opens it with a LoginContext,
 * or, on PostgreSQL, creates a server account set in a fresh schema, optionally restored from a
 * file; connect, openHere and closeHere give more workstations a connection to the same set.
 * Builder inserts master data, documents, ledger rows and periods through store::exec with bound
 * values. FailingTable adds triggers that make every write to one table fail until it is
 * destroyed, and ledgerText and snapshotOf turn query results into text for comparison.
 */
#include "tests/support/fixture.h"

#include "store/accountset.h"
#include "store/dialect.h"
#include "store/password.h"
#include "store/schema.h"
#include "store/serverset.h"
#include "store/sql.h"
#include "tests/support/pgserver.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

namespace testsupport {

// Both paths come from macros defined at build time and are used as given.
QString builtTemplatePath() {
    return QStringLiteral(VELMORA_TEMPLATE_PATH);
}
QString builtDemoPath() {
    return QStringLiteral(VELMORA_DEMO_PATH);
}

// Always works on a copy in the temporary folder, so the source file is never opened or changed.
TempAccountSet::TempAccountSet(const QString& source)
    : m_ctx(std::make_unique<store::LoginContext>()) {
    openCopy(source);
}

// Each failure returns with m_error set and m_valid left unset. The copy is made owner read-write,
// so it can be opened for writing whatever the source's permissions; m_valid then reflects only
// whether the context could open it.
void TempAccountSet::openCopy(const QString& source) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    m_path = m_dir.filePath(QStringLiteral("测试帐套.Kvz"));
    if (!QFile::copy(source, m_path)) {
        m_error = QStringLiteral("cannot copy ") + source;
        return;
    }
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    m_valid = m_ctx->open(m_path, &m_error);
}

// Only the exact name "postgres" selects the server; any other text, empty included, selects
// SQLite.
Engine engineNamed(const QString& name) {
    return name == QLatin1String("postgres") ? Engine::PostgreSQL : Engine::SQLite;
}

// SQLite starts from the built template; the server path gets an empty source, so it keeps the
// rows the program creates.
TempAccountSet::TempAccountSet(Engine engine)
    : m_engine(engine), m_ctx(std::make_unique<store::LoginContext>()) {
    if (engine == Engine::SQLite)
        openCopy(builtTemplatePath());
    else
        openOnServer(QString());
}

TempAccountSet::TempAccountSet(Engine engine, const QString& source)
    : m_engine(engine), m_ctx(std::make_unique<store::LoginContext>()) {
    if (engine == Engine::SQLite)
        openCopy(source);
    else
        openOnServer(source);
}

// When the server is not configured, only m_skip is set: the set is neither valid nor in error,
// which lets the caller skip the row instead of failing it. m_error is copied from the schema
// before its validity is checked, so a failed schema leaves its message.
void TempAccountSet::openOnServer(const QString& source) {
    m_skip = pgSkipReason();
    if (!m_skip.isEmpty())
        return;
    m_pg = std::make_unique<PgSchema>();
    m_error = m_pg->errorString();
    if (!m_pg->isValid())
        return;
    // The tables, the template rows and the program's mark, as the program creates a server
    // account set: the windows' data module opens the schema by its location. The program
    // makes the schema itself (the empty one is dropped first, or the server would print a
    // notice that it exists); the schema's connection keeps it as its search path by name.
    try {
        // Without CASCADE this drops only an empty schema, which is what PgSchema has just made.
        store::exec(m_pg->db(), QStringLiteral("DROP SCHEMA ") + m_pg->schema());
    } catch (const store::DbError& e) {
        m_error = QString::fromStdString(e.what());
        return;
    }
    if (!store::createServerAccountSet(m_pg->access(), false, &m_error))
        return;
    // The first workstation opens it by its location, as the program does (the context is
    // open, with the location as its path).
    if (!m_ctx->open(m_pg->access(), &m_error))
        return;
    // No source: the set holds what createServerAccountSet wrote.
    if (source.isEmpty()) {
        m_valid = true;
        return;
    }
    // Restored from a copy: the source is shared with other tests and stays untouched.
    const QString copy = m_dir.filePath(QStringLiteral("来源帐套.Kvz"));
    if (!QFile::copy(source, copy)) {
        m_error = QStringLiteral("cannot copy ") + source;
        return;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    // The copy, not the source, is read, so tests that share the source cannot change it for each
    // other.
    m_valid = store::replaceServerFromFile(db(), copy, &m_error);
}

// On SQLite the access is the file path with an empty second part; on the server it is the
// schema's access.
store::AccountSetAccess TempAccountSet::access() const {
    if (m_pg)
        return m_pg->access();
    return {m_path, {}};
}

QString TempAccountSet::location() const {
    return access().location;
}

TempAccountSet::~TempAccountSet() {
    // The first workstation's own connection closes before the schema is dropped; then the
    // server's connections (the other contexts only name them), then the contexts.
    if (m_pg)
        m_ctx->close();
    // On SQLite m_pg is already null and nothing is closed here.
    m_pg.reset();
}

// On SQLite the context opens the file itself. On the server the schema opens a connection under
// the context's connection name without taking ownership of it, so closeHere must close and remove
// that connection by name.
bool TempAccountSet::openHere(store::LoginContext& ctx, QString* error) {
    if (!m_pg)
        return ctx.open(m_path, error);
    if (m_pg->connectUnowned(ctx.connectionName()).isOpen())
        return true;
    *error = m_pg->errorString();
    return false;
}

void TempAccountSet::closeHere(store::LoginContext& ctx) {
    if (!m_pg) {
        ctx.close();
        return;
    }
    {
        // The handle lives in its own scope so it is released before removeDatabase; Qt warns
        // about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::database(ctx.connectionName(), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(ctx.connectionName());
}

// Returns null when the connection cannot be opened; on SQLite the error text is dropped.
std::unique_ptr<store::LoginContext> TempAccountSet::connect() {
    auto ctx = std::make_unique<store::LoginContext>();
    if (m_pg) {
        // The context's connection, on the server: the context names it, the schema owns it.
        if (!m_pg->connect(ctx->connectionName()).isOpen())
            return nullptr;
        return ctx;
    }
    QString error;
    if (!ctx->open(m_path, &error))
        return nullptr;
    return ctx;
}

// The table name is written into the statement, so it goes through portableName; code, name and
// level are bound.
Builder& Builder::category(const QString& table, const QString& code, const QString& name,
                           int level) {
    store::exec(m_db,
                QStringLiteral("INSERT INTO %1 (SPLID, SPLM, JB) VALUES (?, ?, ?)")
                    .arg(store::Dialect::portableName(table)),
                {code, name, level});
    return *this;
}

Builder& Builder::product(const QString& code, const QString& name, const QString& category,
                          const QString& unit, double price, double salePrice) {
    store::exec(m_db,
                QStringLiteral("INSERT INTO ShangPin (SpID, SPLID, SPM, JLDW, JG, XSJG) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {code, category, name, unit, price, salePrice});
    return *this;
}

Builder& Builder::supplier(const QString& code, const QString& name, const QString& type) {
    store::exec(m_db,
                QStringLiteral("INSERT INTO GonYinShang (GYSID, GYSM, TYPE) VALUES (?, ?, ?)"),
                {code, name, type});
    return *this;
}

Builder& Builder::customer(const QString& code, const QString& name, const QString& type) {
    store::exec(m_db, QStringLiteral("INSERT INTO KeHu (GYSID, GYSM, TYPE) VALUES (?, ?, ?)"),
                {code, name, type});
    return *this;
}

Builder& Builder::warehouse(const QString& code, const QString& name) {
    store::exec(m_db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES (?, ?)"),
                {code, name});
    return *this;
}

Builder& Builder::salesman(const QString& code, const QString& name, const QString& type) {
    store::exec(m_db, QStringLiteral("INSERT INTO YEWUYUAN (ywyiD, ywyM, type) VALUES (?, ?, ?)"),
                {code, name, type});
    return *this;
}

// One column per right code follows the four fixed columns, so the placeholder count is always
// four plus the number of rights. A right is 1 only when allRights is set and its code is not in
// withdrawn: with allRights true and withdrawn {"X"}, column X gets 0 and every other right gets
// 1.
Builder& Builder::user(const QString& id, const QString& name, const QString& password,
                       bool allRights, const QStringList& withdrawn) {
    QStringList columns{QStringLiteral("USERID"), QStringLiteral("USERM"), QStringLiteral("TYPE"),
                        QStringLiteral("PASSWORD")};
    QVariantList values{id, name, QStringLiteral("操作员"), store::hashPassword(password)};
    for (const QString& code : store::rightCodes()) {
        columns << store::Dialect::portableName(code);
        values << ((allRights && !withdrawn.contains(code)) ? 1 : 0);
    }
    store::exec(m_db,
                QStringLiteral("INSERT INTO Useright (%1) VALUES (%2)")
                    .arg(columns.join(QLatin1Char(',')),
                         QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                values);
    return *this;
}

Builder& Builder::stock(const QString& ckid, const QString& spid, double kcs) {
    store::exec(m_db, QStringLiteral("INSERT INTO KuCun (ckid, spid, kcs) VALUES (?, ?, ?)"),
                {ckid, spid, kcs});
    return *this;
}

// values must hold the ten amounts in the order qcsl through qtckje, so that with period, ckid and
// spid they fill the thirteen placeholders.
Builder& Builder::ledger(int period, const QString& ckid, const QString& spid,
                         const QVector<double>& values) {
    QVariantList bound{period, ckid, spid};
    for (double v : values)
        bound << v;
    store::exec(m_db,
                QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl, qcje, rksl, rkje, xssl, "
                               "xsje, qtrksl, qtrkje, qtcksl, qtckje) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                bound);
    return *this;
}

// Each row becomes "ckid/spid=" followed by its ten amounts printed with 12 significant digits,
// and rows are joined by "; " in ckid, spid order. A row with qcsl 3 and zeros elsewhere for
// warehouse 01, product A reads "01/A=3,0,0,0,0,0,0,0,0,0"; 0.1+0.2 prints as 0.3. A period with
// no rows gives empty text.
QString ledgerText(const QSqlDatabase& db, int period) {
    QStringList rows;
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT ckid, spid, qcsl, qcje, rksl, rkje, xssl, "
                                             "xsje, qtrksl, qtrkje, qtcksl, qtckje FROM jxc "
                                             "WHERE kjqj=? ORDER BY ckid, spid"),
                              {period});
    while (q.next()) {
        QStringList v;
        for (int i = 2; i < 12; ++i)
            v << QString::number(q.value(i).toDouble(), 'g', 12);
        rows << QStringLiteral("%1/%2=%3")
                    .arg(q.value(0).toString(), q.value(1).toString(), v.join(QLatin1Char(',')));
    }
    return rows.join(QStringLiteral("; "));
}

// Header totals are summed from the lines, each line's amount being sl × jg: lines of 2 at 1.5 and
// 3 at 4 give totalSL 5 and totalJE 15. A transfer is recognised by the header table name in any
// letter case and adds CCKID. QTRKcode is written only when the schema's header has it and
// doc.qtrkcode tests true; SFJz is always 0 when present. An unknown header table adds neither
// optional column.
Builder& Builder::document(const DocumentSpec& doc) {
    double totalSl = 0, totalJe = 0;
    for (const LineSpec& line : doc.lines) {
        totalSl += line.sl;
        totalJe += line.sl * line.jg;
    }
    const bool transfer =
        doc.headerTable.compare(QStringLiteral("ZuanKudH"), Qt::CaseInsensitive) == 0;
    const store::Table* header = store::schemaTable(doc.headerTable);
    const bool hasCode = header && header->column(QStringLiteral("QTRKcode"));
    const bool hasSfjz = header && header->column(QStringLiteral("SFJz"));
    QStringList columns{
        QStringLiteral("RKDID"),  QStringLiteral("LX"),    QStringLiteral("RQ"),
        QStringLiteral("KJQJ"),   QStringLiteral("CKID"),  QStringLiteral("GYSID"),
        QStringLiteral("YWYID"),  QStringLiteral("ZDRID"), QStringLiteral("ZT"),
        QStringLiteral("SFJS"),   QStringLiteral("MEMO"),  QStringLiteral("totalSL"),
        QStringLiteral("totalJE")};
    QVariantList values{doc.number, doc.lx,    doc.date.toString(Qt::ISODate),
                        doc.period, doc.ckid,  doc.gysid,
                        doc.ywyid,  doc.maker, doc.zt,
                        doc.sfjs,   doc.memo,  totalSl,
                        totalJe};
    if (transfer) {
        columns << QStringLiteral("CCKID");
        values << doc.cckid;
    }
    if (hasCode && doc.qtrkcode) {
        columns << QStringLiteral("QTRKcode");
        values << doc.qtrkcode;
    }
    if (hasSfjz) {
        columns << QStringLiteral("SFJz");
        values << 0;
    }
    store::exec(m_db,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(store::Dialect::portableName(doc.headerTable),
                         columns.join(QLatin1Char(',')),
                         QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                values);
    // Line numbers start at 1 and follow the order of doc.lines. Transfer lines carry both
    // warehouses; other lines carry GYSID only when the line table has that column.
    int hid = 0;
    for (const LineSpec& line : doc.lines) {
        ++hid;
        if (transfer)
            store::exec(m_db,
                        QStringLiteral("INSERT INTO %1 (RKDID, HID, SPID, CKID, CCKID, SL, JG, JE, "
                                       "LX, KJQJ, ZT) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
                            .arg(store::Dialect::portableName(doc.lineTable)),
                        {doc.number, hid, line.spid, doc.ckid, doc.cckid, line.sl, line.jg,
                         line.sl * line.jg, doc.lx, doc.period, doc.zt});
        else if (store::hasColumn(doc.lineTable, QStringLiteral("GYSID")))
            store::exec(m_db,
                        QStringLiteral("INSERT INTO %1 (RKDID, HID, SPID, CKID, SL, JG, JE, LX, "
                                       "KJQJ, ZT, GYSID) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
                            .arg(store::Dialect::portableName(doc.lineTable)),
                        {doc.number, hid, line.spid, doc.ckid, line.sl, line.jg, line.sl * line.jg,
                         doc.lx, doc.period, doc.zt, doc.gysid});
        else
            store::exec(m_db,
                        QStringLiteral("INSERT INTO %1 (RKDID, HID, SPID, CKID, SL, JG, JE, LX, "
                                       "KJQJ, ZT) VALUES (?,?,?,?,?,?,?,?,?,?)")
                            .arg(store::Dialect::portableName(doc.lineTable)),
                        {doc.number, hid, line.spid, doc.ckid, line.sl, line.jg, line.sl * line.jg,
                         doc.lx, doc.period, doc.zt});
    }
    return *this;
}

// Only updates rows already in KJQJ and GSXX; missing periods are not created. Each period runs
// from the first to the last day of its month, and periods before current are closed: with current
// 3, periods 1 and 2 get JZ 1 and periods 3 to 12 get 0. The year is stored as text.
Builder& Builder::periods(int year, int current) {
    for (int qj = 1; qj <= 12; ++qj) {
        const QDate start(year, qj, 1);
        store::exec(m_db, QStringLiteral("UPDATE KJQJ SET QSRQ=?, JSRQ=?, JZ=? WHERE QJ=?"),
                    {start.toString(Qt::ISODate),
                     QDate(year, qj, start.daysInMonth()).toString(Qt::ISODate),
                     qj < current ? 1 : 0, qj});
    }
    store::exec(m_db, QStringLiteral("UPDATE GSXX SET year=?"), {QString::number(year)});
    return *this;
}

Builder& Builder::enabled(bool on) {
    store::exec(m_db, QStringLiteral("UPDATE GSXX SET qy=?"), {on ? 1 : 0});
    return *this;
}

// On PostgreSQL one row-level trigger covers all three events and calls a function that raises.
// SQLite needs one trigger per event, each aborting the statement. The SQLite trigger names do not
// depend on the table, so a second FailingTable on the same account set at once would try to
// create the same names.
FailingTable::FailingTable(const QSqlDatabase& db, const QString& table)
    : m_db(db), m_table(store::Dialect::portableName(table)) {
    if (store::Dialect::of(m_db).engine() == store::Dialect::Engine::PostgreSQL) {
        // A trigger calls a function there; the function lives in the test's schema.
        store::exec(m_db, QStringLiteral("CREATE OR REPLACE FUNCTION velmora_fail() RETURNS "
                                         "trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION "
                                         "'injected failure'; END$$"));
        store::exec(m_db, QStringLiteral("CREATE TRIGGER velmora_fail BEFORE INSERT OR UPDATE OR "
                                         "DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION "
                                         "velmora_fail()")
                              .arg(m_table));
        return;
    }
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        store::exec(m_db, QStringLiteral("CREATE TRIGGER fail_%1 BEFORE %1 ON %2 BEGIN SELECT "
                                         "RAISE(ABORT, 'injected failure'); END")
                              .arg(QLatin1String(event), m_table));
}

// Only the trigger is dropped on the server; the function stays, and CREATE OR REPLACE lets the
// next FailingTable define it again.
FailingTable::~FailingTable() {
    // Not store::exec: a destructor must not throw.
    if (store::Dialect::of(m_db).engine() == store::Dialect::Engine::PostgreSQL) {
        QSqlQuery(m_db).exec(QStringLiteral("DROP TRIGGER velmora_fail ON %1").arg(m_table));
        return;
    }
    for (const char* event : {"INSERT", "UPDATE", "DELETE"})
        QSqlQuery(m_db).exec(QStringLiteral("DROP TRIGGER fail_%1").arg(QLatin1String(event)));
}

// Sets the login state directly, with no password check. period is used as a month of loginDate's
// year: period 2 gives a start on the first of February and an end one day before the first of
// March. A period outside 1 to 12 gives an invalid start date.
void logInAsSystem(store::LoginContext& ctx, const QDate& loginDate, int period) {
    ctx.state.userId = QStringLiteral("001");
    ctx.state.userName = QStringLiteral("system");
    ctx.state.loginDate = loginDate;
    ctx.state.period = period;
    ctx.state.periodStart = QDate(loginDate.year(), period, 1);
    ctx.state.periodEnd = ctx.state.periodStart.addMonths(1).addDays(-1);
    ctx.state.enabled = true;
    ctx.state.loggedIn = true;
}

// Rows are joined by '|' per column and each query's rows are followed by a "--" line, all joined
// by newlines. A query returning one row (1, null) gives "1|" then "--"; a query with no rows
// gives only "--".
QString snapshotOf(const QSqlDatabase& db, const QStringList& queries) {
    QStringList out;
    for (const QString& sql : queries) {
        QSqlQuery q = store::exec(db, sql);
        while (q.next()) {
            QStringList row;
            // A null is empty text on either engine (the server's null number would be "0").
            for (int i = 0; i < q.record().count(); ++i)
                row << (q.value(i).isNull() ? QString() : q.value(i).toString());
            out << row.join(QLatin1Char('|'));
        }
        out << QStringLiteral("--");
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace testsupport
