/*
 * Turns the engine-neutral requests of the store into the SQL text and native calls of SQLite or
 * PostgreSQL. One Dialect per engine lives as a function-local static and is picked by Qt driver
 * name, and every method branches on m_engine. Some methods only build text for callers to run,
 * while others run statements on the given connection through exec. Rows are read straight from
 * sqlite3 when the driver exposes its handle, and through QSqlQuery otherwise. Cancelling is a
 * libpq cancel request on PostgreSQL and a SQLite progress handler owned by a CancelWatch, which
 * clears it on release or destruction.
 */
#include "store/dialect.h"

#include "store/schema.h"
#include "store/sql.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace store {

// Only the exact names QSQLITE and QPSQL match; any other name, also an empty one, throws.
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
    // BEGIN IMMEDIATE takes SQLite's write lock when the transaction starts instead of at its
    // first write, so any busy wait happens before a statement of the unit has run.
    return m_engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

// Empty on SQLite, where BEGIN IMMEDIATE already lets one writer in at a time. On PostgreSQL the
// advisory lock is transaction-scoped and is released at commit or rollback, so writers to one
// schema take turns.
QString Dialect::writeTurn() const {
    if (m_engine == Engine::SQLite)
        return QString();
    // Advisory locks belong to one database; the schema tells account sets in one database
    // apart. The first key marks the lock as this program's.
    return QStringLiteral("SELECT pg_advisory_xact_lock(1447382093, hashtext(current_schema()))");
}

void Dialect::setLockWait(const QSqlDatabase& db, int milliseconds) const {
    // The number is written bare; both busy_timeout and an integer lock_timeout are read as
    // milliseconds.
    exec(db, m_engine == Engine::SQLite
                 ? QStringLiteral("PRAGMA busy_timeout=%1").arg(milliseconds)
                 : QStringLiteral("SET lock_timeout = %1").arg(milliseconds));
}

bool Dialect::isUniqueViolation(const QString& nativeCode) const {
    // PostgreSQL reports SQLSTATE text, where 23505 is unique_violation. A SQLite code that is not
    // a number gives false.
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
    // SQLSTATEs for lock_not_available (lock_timeout ran out), deadlock_detected and
    // serialization_failure.
    if (m_engine == Engine::PostgreSQL)
        return nativeCode == QLatin1String("55P03") || nativeCode == QLatin1String("40P01") ||
               nativeCode == QLatin1String("40001");
    bool ok = false;
    const int code = nativeCode.toInt(&ok);
    // The primary code is the low byte of an extended one: SQLITE_BUSY, SQLITE_LOCKED.
    return ok && ((code & 0xff) == 5 || (code & 0xff) == 6);
}

// Names are pasted in unquoted. Example: table stock, columns {ckid, spid, kcs}, key {ckid, spid},
// add {kcs} gives INSERT INTO stock (ckid, spid, kcs) VALUES (?, ?, ?) ON CONFLICT (ckid, spid) DO
// UPDATE SET kcs = stock.kcs + excluded.kcs. With add and set both empty, an existing row is left
// as it is.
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
    // On SQLite this is the first seven characters of the stored yyyy-MM-dd text: its year and
    // month.
    return QStringLiteral("substr(") + dateExpr + QStringLiteral(", 1, 7)");
}

QString Dialect::dateText(const QString& dateExpr) const {
    if (m_engine == Engine::PostgreSQL)
        return QStringLiteral("to_char(") + dateExpr + QStringLiteral(", 'YYYY-MM-DD')");
    // The first ten characters, which drop the time part of a stored date-time text.
    return QStringLiteral("substr(") + dateExpr + QStringLiteral(", 1, 10)");
}

// Appends the bound values to `values` in placeholder order, one on PostgreSQL and two on SQLite,
// so the caller must call this where the returned text stands among its other placeholders.
// Compared as blobs, the prefix matches byte for byte: in its own case and with no wildcards.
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

bool Dialect::holdsText(const QString& text) const {
    // PostgreSQL text cannot hold a NUL character; SQLite text can.
    return m_engine == Engine::SQLite || !text.contains(QChar(0));
}

// The value is escaped inside SQL, so a backslash, % or _ in it is matched literally. On
// PostgreSQL both sides are cast to text and only A to Z are folded, which matches SQLite's
// default LIKE, where case is ignored for ASCII letters only.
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
    // COLLATE "C" orders by byte value, as SQLite's default BINARY collation does.
    if (m_engine == Engine::PostgreSQL)
        return QLatin1Char('(') + expr + QStringLiteral(") COLLATE \"C\"");
    return expr;
}

QString Dialect::schemaName(const QString& name) const {
    // PostgreSQL gets the name lower-cased before quoting, so it matches a name that was created
    // unquoted and folded by the server.
    return m_engine == Engine::PostgreSQL ? portableName(name) : quoteIdent(name);
}

QString Dialect::portableName(const QString& name) {
    return quoteIdent(name.toLower());
}

// `width` is ignored for every type. Bool takes SMALLINT on PostgreSQL and INTEGER on SQLite; Auto
// gives a plain INTEGER here, and the key form comes from autoKeyColumnType.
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
    // BY DEFAULT still accepts a key given explicitly; AUTOINCREMENT on SQLite never hands out a
    // key again once it has been used.
    return m_engine == Engine::PostgreSQL
               ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
               : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

// Names come back lower case in declaration order on both engines, and PostgreSQL compares the
// table name without regard to case. An unknown table gives an empty list.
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
    // The rows are seq, name and file; the path of the main database is column 2, which is empty
    // for an in-memory database.
    QSqlQuery q = exec(db, QStringLiteral("PRAGMA database_list"));
    while (q.next())
        if (q.value(1).toString() == QLatin1String("main"))
            return q.value(2).toString();
    return QString();
}

QString Dialect::insertionOrder(const QStringList& key) const {
    // rowid follows insertion on SQLite; with a key, the key columns are used in the order given.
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
    // Appends an 8000 ms busy timeout to SQLite's connect options, joined by ';' to any options
    // given; other engines get the options unchanged.
    if (m_engine != Engine::SQLite)
        return options;
    return options.isEmpty() ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=8000")
                             : options + QStringLiteral(";QSQLITE_BUSY_TIMEOUT=8000");
}

void Dialect::makeReadOnly(const QSqlDatabase& db) const {
    // query_only makes SQLite refuse writes on this connection; the PostgreSQL statement sets the
    // default for every later transaction of the session.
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

// The type name is checked before the QVariant is unwrapped, so a handle of any other driver gives
// nullptr.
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
    if (handle.isValid() &&
        (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn* const*>(handle.constData());
    return nullptr;
}

// A statement's rows read through QSqlQuery.
class QueryCursor : public RowCursor {
public:
    // The statement runs in the constructor, so a failure throws from execPrepared before any row
    // is read. Forward-only mode keeps QSqlQuery from caching rows already read.
    QueryCursor(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
        : m_query(prepare(db, sql)) {
        m_query.setForwardOnly(true);
        for (const QVariant& value : values)
            m_query.addBindValue(value);
        execPrepared(m_query);
        const QSqlRecord record = m_query.record();
        for (int c = 0; c < record.count(); ++c)
            m_names << record.fieldName(c);
    }
    QStringList columnNames() const override { return m_names; }
    bool next(QVariant* values) override {
        // next() is false both at the end and on an error; lastError tells the two apart.
        if (!m_query.next()) {
            if (m_query.lastError().isValid())
                throw failureOf(m_query.driver(), m_query.lastQuery(), m_query.lastError());
            return false;
        }
        for (int c = 0; c < m_names.size(); ++c)
            values[c] = m_query.value(c);
        return true;
    }

private:
    QSqlQuery m_query;
    QStringList m_names;
};

// A statement's rows read from SQLite itself. Values are bound as Qt's driver binds them
// (execPrepared) and read as it reads them, so that the rows are the same either way.
class SqliteCursor : public RowCursor {
public:
    // The statement runs step by step in next(), not in the constructor; `values` must hold one
    // entry per placeholder in order.
    SqliteCursor(const QSqlDatabase& db, sqlite3* handle, const QString& sql,
                 const QVariantList& values)
        : m_driver(db.driver()), m_handle(handle), m_sql(sql) {
        sqlite3_stmt* statement = nullptr;
        // The length is in bytes: two per UTF-16 unit.
        const int prepared =
            sqlite3_prepare16_v2(handle, sql.utf16(), int(sql.size() * 2), &statement, nullptr);
        // Handed to the holder before the check, so fail() still finalizes it.
        m_statement.reset(statement);
        if (prepared != SQLITE_OK)
            fail(prepared, QStringLiteral("Unable to execute statement"));
        for (int i = 0; i < values.size(); ++i) {
            // SQLite counts parameters from 1.
            const int bound = bind(i + 1, values.at(i));
            if (bound != SQLITE_OK)
                fail(bound, QStringLiteral("Unable to bind parameters"));
        }
        const int columns = sqlite3_column_count(m_statement.get());
        for (int c = 0; c < columns; ++c)
            // The driver's field names: the engine's, without double quotes.
            m_names << QString(
                           static_cast<const QChar*>(sqlite3_column_name16(m_statement.get(), c)))
                           .remove(QLatin1Char('"'));
    }
    QStringList columnNames() const override { return m_names; }
    bool next(QVariant* values) override {
        // SQLITE_DONE ends the rows; any code other than SQLITE_ROW throws.
        const int stepped = sqlite3_step(m_statement.get());
        if (stepped == SQLITE_DONE)
            return false;
        if (stepped != SQLITE_ROW)
            fail(stepped, QStringLiteral("Unable to fetch row"));
        for (int c = 0; c < m_names.size(); ++c) {
            switch (sqlite3_column_type(m_statement.get(), c)) {
            case SQLITE_INTEGER:
                values[c] = qlonglong(sqlite3_column_int64(m_statement.get(), c));
                break;
            case SQLITE_FLOAT:
                values[c] = sqlite3_column_double(m_statement.get(), c);
                break;
            case SQLITE_NULL:
                // SQL NULL reads as a null QString variant.
                values[c] = QVariant(QMetaType::fromType<QString>());
                break;
            case SQLITE_BLOB:
                values[c] =
                    QByteArray(static_cast<const char*>(sqlite3_column_blob(m_statement.get(), c)),
                               sqlite3_column_bytes(m_statement.get(), c));
                break;
            default:
                // The byte count is halved to give UTF-16 units.
                values[c] =
                    QString(static_cast<const QChar*>(sqlite3_column_text16(m_statement.get(), c)),
                            sqlite3_column_bytes16(m_statement.get(), c) / 2);
                break;
            }
        }
        return true;
    }

private:
    // Binds `value` at `position` as the driver does: empty values as NULL, whole numbers and
    // truth values as integers, real numbers as such, bytes as a blob, everything else as
    // its text.
    int bind(int position, const QVariant& value) {
        // UInt goes through int64, so a value above INT_MAX keeps its number. SQLITE_TRANSIENT
        // makes SQLite copy the data, so the local `bytes` and `text` may end after the call.
        if (isEmpty(value))
            return sqlite3_bind_null(m_statement.get(), position);
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
            return sqlite3_bind_int(m_statement.get(), position, value.toInt());
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(m_statement.get(), position, value.toLongLong());
        case QMetaType::Double:
            return sqlite3_bind_double(m_statement.get(), position, value.toDouble());
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return sqlite3_bind_blob(m_statement.get(), position, bytes.constData(),
                                     int(bytes.size()), SQLITE_TRANSIENT);
        }
        default: {
            const QString given = value.toString();
            // The text from sqliteBoundText is bound when it is not null, and the given text
            // otherwise.
            const QString guarded = sqliteBoundText(given);
            const QString& text = guarded.isNull() ? given : guarded;
            return sqlite3_bind_text16(m_statement.get(), position, text.utf16(),
                                       int(text.size() * 2), SQLITE_TRANSIENT);
        }
        }
    }
    // Only a null value counts: an empty but non-null QString binds as '' and not as NULL.
    static bool isEmpty(const QVariant& value) {
        if (value.isNull())
            return true;
        switch (value.typeId()) {
        case QMetaType::QString:
            return static_cast<const QString*>(value.constData())->isNull();
        case QMetaType::QByteArray:
            return static_cast<const QByteArray*>(value.constData())->isNull();
        case QMetaType::QDate:
            return static_cast<const QDate*>(value.constData())->isNull();
        case QMetaType::QTime:
            return static_cast<const QTime*>(value.constData())->isNull();
        case QMetaType::QDateTime:
            return static_cast<const QDateTime*>(value.constData())->isNull();
        default:
            return false;
        }
    }
    // The SQLite code is stored as the error's native code, which isBusy and isUniqueViolation
    // read.
    [[noreturn]] void fail(int code, const QString& what) {
        throw failureOf(m_driver, m_sql,
                        QSqlError(what,
                                  QString(static_cast<const QChar*>(sqlite3_errmsg16(m_handle))),
                                  QSqlError::StatementError, QString::number(code)));
    }

    const QSqlDriver* m_driver;
    sqlite3* m_handle;
    QString m_sql;
    // Finalized however the cursor ends, also when its constructor fails.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> m_statement{nullptr, sqlite3_finalize};
    QStringList m_names;
};

} // namespace

std::unique_ptr<RowCursor> Dialect::readRows(const QSqlDatabase& db, const QString& sql,
                                             const QVariantList& values) const {
    // A QueryCursor serves PostgreSQL, and SQLite when the driver does not expose its handle.
    sqlite3* handle = m_engine == Engine::SQLite ? sqliteHandle(db) : nullptr;
    if (handle)
        return std::make_unique<SqliteCursor>(db, handle, sql, values);
    return std::make_unique<QueryCursor>(db, sql, values);
}

std::function<void()> Dialect::interrupter(const QSqlDatabase& db) const {
    // An empty function comes back on SQLite, and whenever no connection or cancel object is at
    // hand, so callers must test it before calling.
    if (m_engine != Engine::PostgreSQL)
        return {};
    PGconn* connection = postgresHandle(db);
    // The cancel request is an object of its own: it reaches the server over a connection of
    // its own, so it may be sent from any thread, even after the connection has closed.
    PGcancel* request = connection ? PQgetCancel(connection) : nullptr;
    if (!request)
        return {};
    // The cancel object is freed when the last copy of the returned function goes.
    const std::shared_ptr<PGcancel> held(request, PQfreeCancel);
    return [held] {
        // The error text is not read.
        char error[256];
        // A request that does not arrive leaves the statement to end by itself; the caller
        // stops at its next row anyway.
        PQcancel(held.get(), error, int(sizeof error));
    };
}

// The handler runs every 1000 engine steps. When a deadline is given, the handler gets it instead
// of `argument`, and the watch owns it until release. SQLite keeps one progress handler per
// connection, so a later watch replaces this one's, and releasing any watch on the connection
// removes whichever handler is set.
CancelWatch
Dialect::watchWith(const QSqlDatabase& db, int (*handler)(void*), void* argument,
                   std::unique_ptr<std::chrono::steady_clock::time_point> deadline) const {
    CancelWatch watch;
    sqlite3* handle = m_engine == Engine::SQLite ? sqliteHandle(db) : nullptr;
    // With no SQLite handle the watch is empty and `deadline` is freed on return.
    if (!handle)
        return watch;
    sqlite3_progress_handler(handle, 1000, handler, deadline ? deadline.get() : argument);
    watch.m_handle = handle;
    watch.m_deadline = deadline.release();
    return watch;
}

CancelWatch Dialect::watchCancel(const QSqlDatabase& db, const std::atomic<bool>& cancel) const {
    // The handler only loads the flag.
    return watchWith(db, interruptWhenCancelled, const_cast<std::atomic<bool>*>(&cancel), {});
}

CancelWatch Dialect::watchTime(const QSqlDatabase& db, std::chrono::microseconds budget) const {
    // The deadline is fixed now, so the budget counts from this call.
    return watchWith(db, interruptWhenSpent, nullptr,
                     std::make_unique<std::chrono::steady_clock::time_point>(
                         std::chrono::steady_clock::now() + budget));
}

// Safe to call repeatedly: an empty watch only frees its deadline pointer, and deleting a null
// pointer does nothing.
void CancelWatch::release() {
    if (m_handle)
        sqlite3_progress_handler(static_cast<sqlite3*>(m_handle), 0, nullptr, nullptr);
    m_handle = nullptr;
    delete m_deadline;
    m_deadline = nullptr;
}

CancelWatch& CancelWatch::operator=(CancelWatch&& other) noexcept {
    if (this != &other) {
        // The handler and deadline held so far are released before the other watch's are taken
        // over; the moved-from watch is left empty.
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
