#include "store/sql.h"

#include "store/changes.h"
#include "store/dialect.h"

#include <QSqlError>

namespace store {

DbError::DbError(const QString& statement, const QString& driverText, const QString& nativeCode)
    : std::runtime_error(
          (driverText + QStringLiteral(" [") + statement + QStringLiteral("]")).toStdString()),
      m_statement(statement), m_driverText(driverText), m_nativeCode(nativeCode) {}

QSqlQuery prepare(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DbError(sql, query.lastError().text(), query.lastError().nativeErrorCode());
    rememberConnection(db, sql);
    return query;
}

void execPrepared(QSqlQuery& query) {
    if (!query.exec())
        throw DbError(query.lastQuery(), query.lastError().text(),
                      query.lastError().nativeErrorCode());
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
        throw DbError(begin, query.lastError().text(), query.lastError().nativeErrorCode());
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
        throw DbError(QStringLiteral("COMMIT"), query.lastError().text(),
                      query.lastError().nativeErrorCode());
    m_done = true;
    endRecording(this, m_db);
    notifyChanges(m_db.connectionName(), m_touched);
}

} // namespace store
