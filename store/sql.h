#pragma once
// Small helpers around QtSql: every statement is prepared, every value bound, and every
// failure raised as a DbError that carries the statement, the driver's message and its
// native error code.

#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

namespace store {

class DbError : public std::runtime_error {
public:
    DbError(const QString& statement, const QString& driverText,
            const QString& nativeCode = QString());
    const QString& statement() const { return m_statement; }
    const QString& driverText() const { return m_driverText; }
    // QSqlError::nativeErrorCode(): what failed, for the engine's dialect to recognise
    // (store::Dialect::isUniqueViolation, isBusy). Never match driverText() instead.
    const QString& nativeCode() const { return m_nativeCode; }

private:
    QString m_statement;
    QString m_driverText;
    QString m_nativeCode;
};

// The DbError of a statement `statement` that failed with `error` on `driver` (a database
// held by another workstation explained in plain words before the driver's text).
DbError failureOf(const QSqlDriver* driver, const QString& statement, const QSqlError& error);

// The text to bind to an SQLite statement in place of `given`, or a null text when `given`
// is bound as it is: SQLite would read some texts back other than they went in (see
// sql.cpp). execPrepared binds texts so, and so must any other code that binds texts to
// SQLite itself.
QString sqliteBoundText(const QString& given);

// Prepares `sql`, binds `values` positionally ("?" placeholders) and executes it.
// Throws DbError when preparing or executing fails.
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Executes an already prepared query whose values are bound; throws DbError on failure.
void execPrepared(QSqlQuery& query);

// Prepares a statement for repeated use; throws DbError on failure.
QSqlQuery prepare(const QSqlDatabase& db, const QString& sql);

// The first column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// The first column of every row, as text.
QStringList column(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// One database transaction for one user action. The constructor begins it with the
// dialect's write begin (SQLite: BEGIN IMMEDIATE, so that the write lock is taken at once
// and the busy timeout applies; see store/dialect.h); commit() makes it
// durable; a UnitOfWork destroyed without commit() - by an early return or an exception -
// rolls everything back.
//
// The unit records the tables its write statements name (store/changes.h); after a
// successful commit() they are handed to the connection's change observer. A rollback
// tells nothing.
class UnitOfWork {
public:
    explicit UnitOfWork(const QSqlDatabase& db);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    void commit();
    bool committed() const { return m_done; }

    // Records a table the unit writes without a statement the recording sees (a write
    // inside a CTE, a trigger's effects). Any case; kept in lower case.
    void touch(const QString& table) { m_touched.insert(table.toLower()); }
    // The tables recorded so far, in lower case.
    const QSet<QString>& touched() const { return m_touched; }

private:
    QSqlDatabase m_db;
    bool m_done = false;
    QSet<QString> m_touched;
};

} // namespace store
