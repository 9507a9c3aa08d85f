#include "store/sql.h"

#include "store/changes.h"

#include <QSqlError>

namespace store {

DbError::DbError(const QString& statement, const QString& driverText)
    : std::runtime_error((driverText + QStringLiteral(" [") + statement + QStringLiteral("]"))
                             .toStdString()),
      m_statement(statement), m_driverText(driverText) {}

QSqlQuery prepare(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DbError(sql, query.lastError().text());
    rememberConnection(db, sql);
    return query;
}

void execPrepared(QSqlQuery& query) {
    if (!query.exec())
        throw DbError(query.lastQuery(), query.lastError().text());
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
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        throw DbError(QStringLiteral("BEGIN IMMEDIATE"), query.lastError().text());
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
        throw DbError(QStringLiteral("COMMIT"), query.lastError().text());
    m_done = true;
    endRecording(this, m_db);
    notifyChanges(m_db.connectionName(), m_touched);
}

} // namespace store
