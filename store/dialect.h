#pragma once
// What differs between the database engines an account set can live on, in one place.
//
// An account set is an SQLite file (driver "QSQLITE") or a database on a PostgreSQL server
// ("QPSQL", for several workstations), and this class is the seam between them: every piece
// of SQL text or error recognition that differs between the two engines is built or decided
// here, and
// the rest of the program writes SQL that both engines run alike (standard functions,
// unquoted names or names through portableName, dates bound as ISO text, every grouping
// with its order). The tests of storage, posting, settlement, vouchers, closing, lists and
// reports run on both engines (tests/support/engines.h).
//
// Engine-specific code outside this class is allowed only where the code is about the
// SQLite *file* rather than about SQL, and so has no PostgreSQL counterpart to choose:
//  - store/accountset.cpp: checks the SQLite file header before anything opens the file,
//    opens it through QSQLITE, sets the file and connection pragmas (journal, sync, busy
//    timeout, application_id, user_version, page size, bulk loading) and reads
//    sqlite_master;
//  - store/backup.cpp: SQLite's online backup and reads of the file's pages;
//  - store/templatedata.cpp: builds the template file (a new SQLite file, then VACUUM);
//  - company/company.cpp: opens another account-set file read-only (QSQLITE) to copy its
//    master data.
// Reading connections (readerOptions, makeReadOnly, watchCancel, interrupter) and the
// reading of every row of a statement (readRows) are chosen here too, for the background
// reads of lists and reports; store/serverset.cpp opens, creates, copies and replaces the
// server's account sets. A PostgreSQL backend replaces those files' jobs (creating, opening,
// backing up a database) rather than translating them.

#include "store/schema.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace store {

class DbError;

// Keeps the statements of one connection cancellable while it lives (Dialect::watchCancel).
class CancelWatch {
public:
    CancelWatch() = default;
    CancelWatch(CancelWatch&& other) noexcept
        : m_handle(other.m_handle), m_deadline(other.m_deadline) {
        other.m_handle = nullptr;
        other.m_deadline = nullptr;
    }
    CancelWatch& operator=(CancelWatch&& other) noexcept;
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;
    ~CancelWatch();

    // Whether the engine watches the connection's statements (false: nothing stops them).
    bool active() const { return m_handle != nullptr; }

private:
    friend class Dialect;
    void release();
    void* m_handle = nullptr; // the engine's connection handle while watched
    // watchTime: when the budget runs out, owned
    std::chrono::steady_clock::time_point* m_deadline = nullptr;
};

// The rows of one statement, read forward only (Dialect::readRows).
class RowCursor {
public:
    virtual ~RowCursor() = default;
    // The statement's column names, as the engine names them (an expression is named by
    // its alias).
    virtual QStringList columnNames() const = 0;
    // Moves to the next row and writes its values, one per column, to `values`; false after
    // the last row. Throws DbError when the statement fails on a row (also when interrupted).
    virtual bool next(QVariant* values) = 0;
};

class Dialect {
public:
    enum class Engine { SQLite, PostgreSQL };

    // The dialect of a driver name: "QSQLITE" or "QPSQL". Throws DbError for any other
    // driver (also for an invalid connection, whose driver name is empty).
    static const Dialect& forDriver(const QString& driverName);
    // The dialect of a connection (its driver name).
    static const Dialect& of(const QSqlDatabase& db);

    Engine engine() const { return m_engine; }

    // --- Transactions ------------------------------------------------------------------------

    // The statement that begins a write transaction. SQLite: BEGIN IMMEDIATE, so the write
    // lock is taken at once and the busy timeout applies (a deferred transaction that later
    // upgrades to a write fails at once instead of waiting). PostgreSQL: BEGIN (row locks
    // are taken as rows are written).
    QString beginWrite() const;
    // The statement run right after beginWrite() that makes writers take turns, or empty
    // when the begin itself does. PostgreSQL: a lock of the transaction on the account set
    // (its database and schema), so that one workstation writes at a time as on SQLite and
    // the program's rules that read, check and then write see no other writer in between;
    // a wait longer than the lock wait fails as busy (isBusy).
    QString writeTurn() const;
    // How long a statement waits for a lock another connection holds before it fails as
    // busy (isBusy): the same on both engines.
    static constexpr int kLockWaitMs = 8000;
    // Sets the lock wait on a connection (`milliseconds`, kLockWaitMs unless a test wants
    // less): SQLite's busy timeout, PostgreSQL's lock_timeout. Throws DbError.
    void setLockWait(const QSqlDatabase& db, int milliseconds = kLockWaitMs) const;

    // --- Errors, by the driver's native error code (QSqlError::nativeErrorCode()) ------------

    // A unique or primary key was violated. SQLite: the extended codes 2067
    // SQLITE_CONSTRAINT_UNIQUE and 1555 SQLITE_CONSTRAINT_PRIMARYKEY, which Qt 6.4's QSQLITE
    // driver reports (tests/store/tst_dialect.cpp checks it; a NOT NULL violation is then
    // 1299 and not taken for one), and the primary code 19 SQLITE_CONSTRAINT for a driver
    // that reports primary codes only, where a unique violation cannot be told from other
    // constraint failures. PostgreSQL: SQLSTATE 23505 unique_violation.
    bool isUniqueViolation(const QString& nativeCode) const;
    bool isUniqueViolation(const DbError& error) const;
    // The database was locked by another connection and the busy timeout ran out, or the
    // engine gave up a write because of another one; trying again later may succeed.
    // SQLite: 5 SQLITE_BUSY, 6 SQLITE_LOCKED and their extended codes. PostgreSQL: SQLSTATE
    // 55P03 lock_not_available (lock_timeout ran out), 40P01 deadlock_detected and 40001
    // serialization_failure.
    bool isBusy(const QString& nativeCode) const;

    // --- Statements --------------------------------------------------------------------------

    // "Insert these columns; when a row with the same key columns exists, add to / set these
    // columns instead":
    //   INSERT INTO t (c1, c2, ...) VALUES (?, ?, ...) ON CONFLICT (key...)
    //     DO UPDATE SET a = t.a + excluded.a, ..., s = excluded.s, ...
    // Values are bound positionally in the order of `columns`. `key` must be a primary key
    // or unique index of `table`; `add` and `set` are among `columns`. With neither `add`
    // nor `set` an existing row is left as it is (DO NOTHING). Names are used as given:
    // unquoted, as the portable SQL of the program writes them, so that both engines fold
    // them alike; quote one that needs it (store::quoteIdent) before passing it.
    QString upsert(const QString& table, const QStringList& columns, const QStringList& key,
                   const QStringList& add, const QStringList& set = {}) const;

    // An SQL expression for the ISO date text `dateExpr` ('yyyy-mm-dd') moved by `days`
    // days (negative: back). SQLite: date(x, '+n day'), ISO text. PostgreSQL:
    // (x)::date + n, a date (which compares with ISO date text and binds as one).
    QString addDays(const QString& dateExpr, int days) const;

    // An SQL expression for the month 'yyyy-mm' of the ISO date text `dateExpr`, as text
    // that orders as the months do. SQLite: substr(x, 1, 7). PostgreSQL:
    // to_char((x)::date, 'YYYY-MM').
    QString monthOf(const QString& dateExpr) const;

    // An SQL expression for the day 'yyyy-mm-dd' of the date column `dateExpr`, as text (a
    // date column holds ISO text on SQLite, perhaps with a time after the day, and a DATE on
    // PostgreSQL). SQLite: substr(x, 1, 10). PostgreSQL: to_char(x, 'YYYY-MM-DD').
    QString dateText(const QString& dateExpr) const;

    // A condition that `expr` (text) begins with the text `prefix`, matched literally: no
    // character of the prefix is a pattern ('%', '_', '\' and quotes are themselves), and
    // neither case nor the collation's notion of equal texts loosens it. Appends the values
    // it binds to `values`. SQLite: the leading bytes compared as BLOB (a text's length() and
    // substr() stop at a NUL, its bytes do not). PostgreSQL: starts_with(), which compares
    // characters.
    QString beginsWith(const QString& expr, const QString& prefix, QVariantList& values) const;
    // Whether a text column of the engine can hold `text`, and so whether any row can equal
    // or begin with it. SQLite: every text (bound as store/sql.h describes). PostgreSQL: none
    // holding U+0000, which its texts cannot hold; its driver would cut the statement there.
    bool holdsText(const QString& text) const;
    // A condition that the text of `expr` (a column of any type) contains the text of the
    // value expression `value` (one placeholder), matched literally (% and _ are
    // themselves) and without regard to the case of the letters A to Z, as SQLite's LIKE
    // compares: like '%'||<value, its \, % and _ escaped>||'%' escape '\'. SQLite: as it
    // reads. PostgreSQL, whose LIKE tells cases apart and takes text only: both sides as
    // text with A to Z turned into a to z.
    QString containsText(const QString& expr, const QString& value) const;
    // `expr` (text) as range comparisons (>=, <) take it for a prefix's range: ordered by the
    // characters' codes, as an upper bound made by raising the prefix's last character
    // assumes. SQLite: as it is (its default collation compares bytes). PostgreSQL: in the
    // "C" collation, whatever the database's collation.
    QString codeOrder(const QString& expr) const;

    // --- Schema ------------------------------------------------------------------------------

    // A table, column or index name as the CREATE statements write it. SQLite: quoted as
    // written (SQLite matches names without regard to case, quoted or not). PostgreSQL:
    // quoted in lower case, which is the name an unquoted mention folds to, so the program's
    // unquoted SQL finds it; quoting keeps the names PostgreSQL reserves ("right", "END")
    // and the numbered right columns ("101") usable as names.
    QString schemaName(const QString& name) const;
    // A table or column of the schema as SQL that runs on either engine names it: quoted, in
    // lower case. PostgreSQL's schema has the lower-case names (schemaName) and SQLite
    // matches names without regard to case, so the same text finds the same column on both;
    // for names the program composes (a document kind's tables, the numbered right columns)
    // where an unquoted name would not do.
    static QString portableName(const QString& name);
    // The column type of a column of the schema. SQLite: its storage classes (INTEGER,
    // REAL, TEXT). PostgreSQL: TEXT for texts and memos whatever their declared width (as
    // on SQLite, the width is the program's to check where text is typed, with its own
    // messages; the engine refuses no longer text), SMALLINT for bytes, small numbers and
    // flags (0/1, compared as numbers by the program), INTEGER, DOUBLE PRECISION for
    // quantities and amounts (as SQLite's REAL), DATE for dates and TIMESTAMP(0) for
    // date-times (ISO text binds to both and compares with them; read back, they are
    // QDate and QDateTime values, whose toString() is the ISO text).
    QString columnType(ColumnType type, int width) const;
    // The type and key of a numbered column that numbers the rows itself.
    QString autoKeyColumnType() const;

    // --- Catalogue ---------------------------------------------------------------------------

    // The column names of `table` on connection `db`, in lower case; empty when there is
    // no such table. Throws DbError.
    QStringList columnsOf(const QSqlDatabase& db, const QString& table) const;

    // The file that holds the connection's main database (canonical or as the engine
    // reports it); empty for an in-memory database and for a server engine, whose
    // databases are no files. Throws DbError.
    QString mainFile(const QSqlDatabase& db) const;

    // An ORDER BY list that returns a table's rows in the order they were inserted where
    // the engine keeps one (SQLite: rowid), else in the order of `key`, the table's
    // primary key columns (PostgreSQL; for a table without a key, or with `key` empty, ctid:
    // the rows' places, the order of writing for rows never updated). Used to copy a table
    // so that its rows keep their order.
    QString insertionOrder(const QStringList& key) const;

    // --- Reading connections --------------------------------------------------------------

    // The connect options of a second connection reading the database of a first one whose
    // options are `options`. SQLite: the reader waits up to eight seconds for another
    // connection's commit, as every connection to an account set does, instead of failing
    // at once. PostgreSQL: the options as they are (a reader never waits for a writer).
    QString readerOptions(const QString& options) const;
    // Makes the connection refuse every write, whatever it is asked to run. SQLite: PRAGMA
    // query_only. PostgreSQL: its transactions are read-only by default. Throws DbError.
    void makeReadOnly(const QSqlDatabase& db) const;
    // While the returned watch lives, a statement of `db` stops soon after `cancel` turns
    // true. SQLite: the engine looks at the flag every thousand steps of its work (also
    // while it sorts, before the first row) and fails the statement as interrupted.
    // PostgreSQL: no watch; see interrupter().
    CancelWatch watchCancel(const QSqlDatabase& db, const std::atomic<bool>& cancel) const;
    // What stops the statement `db` is running from another thread, at once: callable from
    // any thread while `db` stays open, also while the engine works before the first row.
    // PostgreSQL: asks the server to cancel the statement, which then fails. SQLite: empty
    // (nothing needed: watchCancel stops its statements).
    std::function<void()> interrupter(const QSqlDatabase& db) const;
    // While the returned watch lives, a statement of `db` fails as interrupted once `budget`
    // has passed since the watch began (SQLite: looked at every thousand steps of the
    // engine's work, so a single long step, such as sorting, may overrun it). PostgreSQL: no
    // watch (inactive).
    CancelWatch watchTime(const QSqlDatabase& db, std::chrono::microseconds budget) const;
    // Runs `sql` with `values` bound (as store::execPrepared binds them) to read all its rows,
    // forward only: the background and immediate reads of lists, reports and charts. SQLite:
    // the rows come straight from the engine, without the copy of each row Qt's driver
    // makes, so that holding a large result costs about what reading it raw does; the values
    // are those the driver gives (whole numbers as qlonglong, real numbers as double, texts
    // as QString, an empty value as a null QString, a blob as QByteArray). PostgreSQL:
    // through QSqlQuery. Throws DbError when the statement cannot be prepared or run.
    std::unique_ptr<RowCursor> readRows(const QSqlDatabase& db, const QString& sql,
                                        const QVariantList& values) const;

private:
    // Installs `handler` (called every thousand engine steps, with `argument`, or with the
    // `deadline` when given, which the watch then owns) for the life of the watch.
    CancelWatch watchWith(const QSqlDatabase& db, int (*handler)(void*), void* argument,
                          std::unique_ptr<std::chrono::steady_clock::time_point> deadline) const;
    explicit Dialect(Engine engine) : m_engine(engine) {}
    Engine m_engine;
};

} // namespace store
