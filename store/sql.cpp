#include "store/sql.h"

#include "store/changes.h"
#include "store/dialect.h"

#include <QSqlDriver>
#include <QSqlError>

namespace store {
namespace {

// The error of a failed statement. A database held by another workstation past the busy
// timeout is what users meet most; its driver text ("database is locked") is put after a
// plain explanation, so every error box that shows driverText() reads right.
DbError failure(const QSqlDriver* driver, const QString& statement, const QSqlError& error) {
    QString text = error.text();
    const bool postgres = driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
    if (Dialect::forDriver(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"))
            .isBusy(error.nativeErrorCode()))
        text = QStringLiteral("帐套正被其他工作站占用，请稍后再试。（%1）").arg(text);
    return DbError(statement, text, error.nativeErrorCode());
}

} // namespace

DbError::DbError(const QString& statement, const QString& driverText, const QString& nativeCode)
    : std::runtime_error(
          (driverText + QStringLiteral(" [") + statement + QStringLiteral("]")).toStdString()),
      m_statement(statement), m_driverText(driverText), m_nativeCode(nativeCode) {}

QSqlQuery prepare(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw failure(query.driver(), sql, query.lastError());
    rememberConnection(db, sql);
    return query;
}

void execPrepared(QSqlQuery& query) {
    if (!query.exec())
        throw failure(query.driver(), query.lastQuery(), query.lastError());
    recordWrite(query);
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query = prepare(db, sql);
    for (const QVariant& v : values)
        query.addBindValue(v);
    execPrepared(query);
    return query;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query = exec(db, sql, values);
    return query.next() ? query.value(0) : QVariant();
}

UnitOfWork::UnitOfWork(const QSqlDatabase& db) : m_db(db) {
    QSqlQuery query(m_db);
    const QString begin = Dialect::of(m_db).beginWrite();
    if (!query.exec(begin))
        throw failure(query.driver(), begin, query.lastError());
    beginRecording(this, m_db);
}

UnitOfWork::~UnitOfWork() {
    endRecording(this, m_db);
    if (m_done)
        return;
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("ROLLBACK"));
}

void UnitOfWork::commit() {
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("COMMIT")))
        throw failure(query.driver(), QStringLiteral("COMMIT"), query.lastError());
    m_done = true;
    endRecording(this, m_db);
    notifyChanges(m_db.connectionName(), m_touched);
}

} // namespace store
