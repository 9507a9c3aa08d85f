#pragma once
// Small helpers around QtSql: every statement is prepared, every value bound, and every
// failure raised as a DbError that carries the statement and the driver's message.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace store {

class DbError : public std::runtime_error {
public:
    DbError(const QString& statement, const QString& driverText);
    const QString& statement() const { return m_statement; }
    const QString& driverText() const { return m_driverText; }

private:
    QString m_statement;
    QString m_driverText;
};

// Prepares `sql`, binds `values` positionally ("?" placeholders) and executes it.
// Throws DbError when preparing or executing fails.
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Executes an already prepared query whose values are bound; throws DbError on failure.
void execPrepared(QSqlQuery& query);

// Prepares a statement for repeated use; throws DbError on failure.
QSqlQuery prepare(const QSqlDatabase& db, const QString& sql);

// The first column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// One database transaction for one user action. The constructor begins it (BEGIN IMMEDIATE,
// so that the write lock is taken at once and the busy timeout applies); commit() makes it
// durable; a UnitOfWork destroyed without commit() - by an early return or an exception -
// rolls everything back.
class UnitOfWork {
public:
    explicit UnitOfWork(const QSqlDatabase& db);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    void commit();
    bool committed() const { return m_done; }

private:
    QSqlDatabase m_db;
    bool m_done = false;
};

} // namespace store
