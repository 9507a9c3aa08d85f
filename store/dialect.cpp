#include "store/dialect.h"

#include "store/schema.h"
#include "store/sql.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace store {

const Dialect& Dialect::forDriver(const QString& driverName) {
    static const Dialect sqlite(Engine::SQLite);
    static const Dialect postgres(Engine::PostgreSQL);
    if (driverName == QLatin1String("QSQLITE"))
        return sqlite;
    if (driverName == QLatin1String("QPSQL"))
        return postgres;
    // A DbError, as for any other statement that cannot run: callers already handle it.
    throw DbError(QString(),
                  QStringLiteral("No SQL dialect for the database driver \"%1\"").arg(driverName));
}

const Dialect& Dialect::of(const QSqlDatabase& db) {
    return forDriver(db.driverName());
}

QString Dialect::beginWrite() const {
    return m_engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

QString Dialect::writeTurn() const {
    if (m_engine == Engine::SQLite)
        return QString();
    // Advisory locks belong to one database; the schema tells account sets in one database
    // apart. The first key marks the lock as this program's.
    return QStringLiteral("SELECT pg_advisory_xact_lock(1447382093, hashtext(current_schema()))");
}

void Dialect::setLockWait(const QSqlDatabase& db, int milliseconds) const {
    exec(db, m_engine == Engine::SQLite
                 ? QStringLiteral("PRAGMA busy_timeout=%1").arg(milliseconds)
                 : QStringLiteral("SET lock_timeout = %1").arg(milliseconds));
}

bool Dialect::isUniqueViolation(const QString& nativeCode) const {
    if (m_engine == Engine::PostgreSQL)
        return nativeCode == QLatin1String("23505");
    bool ok = false;
    const int code = nativeCode.toInt(&ok);
    // SQLITE_CONSTRAINT_UNIQUE, SQLITE_CONSTRAINT_PRIMARYKEY, SQLITE_CONSTRAINT.
    return ok && (code == 2067 || code == 1555 || code == 19);
}

bool Dialect::isUniqueViolation(const DbError& error) const {
    return isUniqueViolation(error.nativeCode());
}

bool Dialect::isBusy(const QString& nativeCode) const {
    if (m_engine == Engine::PostgreSQL)
        return nativeCode == QLatin1String("55P03") || nativeCode == QLatin1String("40P01") ||
               nativeCode == QLatin1String("40001");
    bool ok = false;
    const int code = nativeCode.toInt(&ok);
    // The primary code is the low byte of an extended one: SQLITE_BUSY, SQLITE_LOCKED.
    return ok && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

QString Dialect::upsert(const QString& table, const QStringList& columns, const QStringList& key,
                        const QStringList& add, const QStringList& set) const {
    // Both engines take the same text (PostgreSQL since 9.5, SQLite since 3.24). The old
    // value is named by the table: a bare column name in the SET expressions would be
    // ambiguous on PostgreSQL, which sees the excluded row there too.
    QStringList updates;
    for (const QString& c : add)
        updates << QStringLiteral("%1 = %2.%1 + excluded.%1").arg(c, table);
    for (const QString& c : set)
        updates << QStringLiteral("%1 = excluded.%1").arg(c);
    const QString action =
        updates.isEmpty() ? QStringLiteral("DO NOTHING")
                          : QStringLiteral("DO UPDATE SET ") + updates.join(QStringLiteral(", "));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) %5")
        .arg(table, columns.join(QStringLiteral(", ")),
             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")),
             key.join(QStringLiteral(", ")), action);
}

QString Dialect::addDays(const QString& dateExpr, int days) const {
    // Built by concatenation: the expression may hold anything, also a '%'.
    const QString count = QString::number(days < 0 ? -qint64(days) : qint64(days));
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("((") + dateExpr + QStringLiteral(")::date ") +
               (days < 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) + count + QLatin1Char(')');
    return QStringLiteral("date(") + dateExpr + QStringLiteral(", '") +
           (days < 0 ? QLatin1Char('-') : QLatin1Char('+')) + count + QStringLiteral(" day')");
}

QString Dialect::monthOf(const QString& dateExpr) const {
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("to_char((") + dateExpr + QStringLiteral(")::date, 'YYYY-MM')");
    return QStringLiteral("substr(") + dateExpr + QStringLiteral(", 1, 7)");
}

QString Dialect::dateText(const QString& dateExpr) const {
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("to_char(") + dateExpr + QStringLiteral(", 'YYYY-MM-DD')");
    return QStringLiteral("substr(") + dateExpr + QStringLiteral(", 1, 10)");
}

QString Dialect::beginsWith(const QString& expr, const QString& prefix,
                            QVariantList& values) const {
    if (m_engine == Engine::PostgreSQL) {
        values << prefix;
        return QStringLiteral("starts_with(") + expr + QStringLiteral(", ?)");
    }
    values << prefix << prefix;
    return QStringLiteral("substr(CAST(") + expr +
           QStringLiteral(" AS BLOB), 1, length(CAST(? AS BLOB))) = CAST(? AS BLOB)");
}

QString Dialect::containsText(const QString& expr, const QString& value) const {
    const auto pattern = [](const QString& v) {
        return QStringLiteral("'%'||replace(replace(replace(") + v +
               QStringLiteral(",'\\','\\\\'),'%','\\%'),'_','\\_')||'%' escape '\\'");
    };
    if (m_engine == Engine::SQLite)
        return expr + QStringLiteral(" like ") + pattern(value);
    const auto folded = [](const QString& v) {
        return QStringLiteral("translate(CAST(") + v +
               QStringLiteral(" AS TEXT), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', "
                              "'abcdefghijklmnopqrstuvwxyz')");
    };
    return folded(expr) + QStringLiteral(" like ") + pattern(folded(value));
}

QString Dialect::codeOrder(const QString& expr) const {
    if (m_engine == Engine::PostgreSQL)
        return QLatin1Char('(') + expr + QStringLiteral(") COLLATE \"C\"");
    return expr;
}

QString Dialect::schemaName(const QString& name) const {
    return m_engine == Engine::PostgreSQL ? portableName(name) : quoteIdent(name);
}

QString Dialect::portableName(const QString& name) {
    return quoteIdent(name.toLower());
}

QString Dialect::columnType(ColumnType type, int width) const {
    const bool pg = m_engine == Engine::PostgreSQL;
    switch (type) {
    case ColumnType::Double:
        return pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    case ColumnType::Byte:
    case ColumnType::Int16:
    case ColumnType::Bool:
        return pg ? QStringLiteral("SMALLINT") : QStringLiteral("INTEGER");
    case ColumnType::Int32:
    case ColumnType::Auto:
        return QStringLiteral("INTEGER");
    case ColumnType::Date:
        return pg ? QStringLiteral("DATE") : QStringLiteral("TEXT");
    case ColumnType::DateTime:
        return pg ? QStringLiteral("TIMESTAMP(0)") : QStringLiteral("TEXT");
    case ColumnType::Text:
    case ColumnType::Memo:
        // Text of any length on both engines: the program checks the widths where text is
        // typed, with its own messages, and an account set moved from SQLite keeps every
        // text it holds.
        break;
    }
    Q_UNUSED(width);
    return QStringLiteral("TEXT");
}

QString Dialect::autoKeyColumnType() const {
    return m_engine == Engine::PostgreSQL
               ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
               : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QStringList Dialect::columnsOf(const QSqlDatabase& db, const QString& table) const {
    QSqlQuery q =
        m_engine == Engine::PostgreSQL
            ? exec(db,
                   QStringLiteral("SELECT lower(column_name) FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() "
                                  "AND lower(table_name) = lower(?) ORDER BY ordinal_position"),
                   {table})
            : exec(db, QStringLiteral("SELECT lower(name) FROM pragma_table_info(?) ORDER BY cid"),
                   {table});
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QString Dialect::mainFile(const QSqlDatabase& db) const {
    if (m_engine == Engine::PostgreSQL)
        return QString();
    QSqlQuery q = exec(db, QStringLiteral("PRAGMA database_list"));
    while (q.next())
        if (q.value(1).toString() == QLatin1String("main"))
            return q.value(2).toString();
    return QString();
}

QString Dialect::insertionOrder(const QStringList& key) const {
    if (m_engine == Engine::SQLite)
        return QStringLiteral("rowid");
    // A table without a key: the rows' places in the table, which are the order of writing
    // for rows never updated (an update writes a row anew at the end).
    if (key.isEmpty())
        return QStringLiteral("ctid");
    return key.join(QStringLiteral(", "));
}

// --- Reading connections ----------------------------------------------------------------

QString Dialect::readerOptions(const QString& options) const {
    if (m_engine != Engine::SQLite)
        return options;
    return options.isEmpty() ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=8000")
                             : options + QStringLiteral(";QSQLITE_BUSY_TIMEOUT=8000");
}

void Dialect::makeReadOnly(const QSqlDatabase& db) const {
    exec(db, m_engine == Engine::SQLite
                 ? QStringLiteral("PRAGMA query_only=ON")
                 : QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
}

namespace {

// SQLite calls this every thousand steps of its engine; a non-zero answer interrupts the
// statement.
int interruptWhenCancelled(void* flag) {
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

// The same for a budget of time: interrupts once the deadline has passed.
int interruptWhenSpent(void* deadline) {
    return std::chrono::steady_clock::now() >=
                   *static_cast<const std::chrono::steady_clock::time_point*>(deadline)
               ? 1
               : 0;
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

PGconn* postgresHandle(const QSqlDatabase& db) {
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The driver names the type by its struct ("pg_conn*") or its typedef ("PGconn*").
    if (handle.isValid() && (qstrcmp(handle.typeName(), "pg_conn*") == 0 ||
                             qstrcmp(handle.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn* const*>(handle.constData());
    return nullptr;
}

} // namespace

std::function<void()> Dialect::interrupter(const QSqlDatabase& db) const {
    if (m_engine != Engine::PostgreSQL)
        return {};
    PGconn* connection = postgresHandle(db);
    // The cancel request is an object of its own: it reaches the server over a connection of
    // its own, so it may be sent from any thread, even after the connection has closed.
    PGcancel* request = connection ? PQgetCancel(connection) : nullptr;
    if (!request)
        return {};
    const std::shared_ptr<PGcancel> held(request, PQfreeCancel);
    return [held] {
        char error[256];
        // A request that does not arrive leaves the statement to end by itself; the caller
        // stops at its next row anyway.
        PQcancel(held.get(), error, int(sizeof error));
    };
}

CancelWatch
Dialect::watchWith(const QSqlDatabase& db, int (*handler)(void*), void* argument,
                   std::unique_ptr<std::chrono::steady_clock::time_point> deadline) const {
    CancelWatch watch;
    sqlite3* handle = m_engine == Engine::SQLite ? sqliteHandle(db) : nullptr;
    if (!handle)
        return watch;
    sqlite3_progress_handler(handle, 1000, handler, deadline ? deadline.get() : argument);
    watch.m_handle = handle;
    watch.m_deadline = deadline.release();
    return watch;
}

CancelWatch Dialect::watchCancel(const QSqlDatabase& db, const std::atomic<bool>& cancel) const {
    return watchWith(db, interruptWhenCancelled, const_cast<std::atomic<bool>*>(&cancel), {});
}

CancelWatch Dialect::watchTime(const QSqlDatabase& db, std::chrono::microseconds budget) const {
    return watchWith(db, interruptWhenSpent, nullptr,
                     std::make_unique<std::chrono::steady_clock::time_point>(
                         std::chrono::steady_clock::now() + budget));
}

void CancelWatch::release() {
    if (m_handle)
        sqlite3_progress_handler(static_cast<sqlite3*>(m_handle), 0, nullptr, nullptr);
    m_handle = nullptr;
    delete m_deadline;
    m_deadline = nullptr;
}

CancelWatch& CancelWatch::operator=(CancelWatch&& other) noexcept {
    if (this != &other) {
        release();
        m_handle = other.m_handle;
        m_deadline = other.m_deadline;
        other.m_handle = nullptr;
        other.m_deadline = nullptr;
    }
    return *this;
}

CancelWatch::~CancelWatch() {
    release();
}

} // namespace store
