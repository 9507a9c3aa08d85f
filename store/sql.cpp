#include "store/sql.h"

#include "store/changes.h"
#include "store/dialect.h"
#include "store/restoremark.h"

#include <QPair>
#include <QSqlDriver>
#include <QSqlError>
#include <QVector>

namespace store {
namespace {

// The text as SQLite can keep it. SQLite reads the noncharacters U+FFFE and U+FFFF and an
// unpaired surrogate back as U+FFFD, so such a text would come back other than it went in and
// a key read back would no longer find its row; they are bound as U+FFFD, which is what is
// read back and what finds the row again. Null when the text needs no change.
QString keepable(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        bool bad = c == 0xfffe || c == 0xffff;
        if (QChar::isHighSurrogate(c))
            bad = i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
        else if (QChar::isLowSurrogate(c))
            bad = i == 0 || !text.at(i - 1).isHighSurrogate();
        if (bad && out.isNull())
            out = text;
        if (bad)
            out[i] = QChar(0xfffd);
    }
    return out;
}

// Qt's SQLite driver binds text as UTF-16, and SQLite takes a bound UTF-16 text that begins
// with U+FEFF or U+FFFE for one with a byte-order mark: it drops a leading U+FEFF and reads the
// rest of a text after a leading U+FFFE with its bytes swapped. A text that begins with U+FEFF
// is bound with a byte-order mark of the machine's own order in front, which SQLite takes
// away, so that the text itself is stored and compared literally (a leading U+FFFE is U+FFFD
// by then, see keepable). Returns the positions changed, with their values as given, for
// restoreTexts.
QVector<QPair<int, QVariant>> guardTexts(QSqlQuery& query) {
    QVector<QPair<int, QVariant>> changed;
    if (!query.driver() || query.driver()->dbmsType() != QSqlDriver::SQLite)
        return changed;
    const QVariantList values = query.boundValues();
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        if (v.typeId() != QMetaType::QString)
            continue;
        const QString given = v.toString();
        const QString text = sqliteBoundText(given);
        if (text.isNull())
            continue;
        changed.append({i, v});
        query.bindValue(i, text);
    }
    return changed;
}

void restoreTexts(QSqlQuery& query, const QVector<QPair<int, QVariant>>& changed) {
    for (const auto& [position, value] : changed)
        query.bindValue(position, value);
}

} // namespace

// The error of a failed statement. A database held by another workstation past the busy
// timeout is what users meet most; its driver text ("database is locked") is put after a
// plain explanation, so every error box that shows driverText() reads right.
DbError failureOf(const QSqlDriver* driver, const QString& statement, const QSqlError& error) {
    QString text = error.text();
    const bool postgres = driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
    if (Dialect::forDriver(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"))
            .isBusy(error.nativeErrorCode()))
        text = QStringLiteral("帐套正被其他工作站占用，请稍后再试。（%1）").arg(text);
    return DbError(statement, text, error.nativeErrorCode());
}

QString sqliteBoundText(const QString& given) {
    QString text = keepable(given);
    const bool kept = text.isNull();
    if (kept)
        text = given;
    const bool mark = !text.isEmpty() && text.front() == QChar(0xfeff);
    if (kept && !mark)
        return QString();
    return mark ? QString(QChar(0xfeff)) + text : text;
}

DbError::DbError(const QString& statement, const QString& driverText, const QString& nativeCode)
    : std::runtime_error(
          (driverText + QStringLiteral(" [") + statement + QStringLiteral("]")).toStdString()),
      m_statement(statement), m_driverText(driverText), m_nativeCode(nativeCode) {}

QSqlQuery prepare(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw failureOf(query.driver(), sql, query.lastError());
    rememberConnection(db, sql);
    return query;
}

void execPrepared(QSqlQuery& query) {
    const QVector<QPair<int, QVariant>> guarded = guardTexts(query);
    const bool done = query.exec();
    // The values as the caller bound them again, for a repeated run and for what reads them.
    restoreTexts(query, guarded);
    if (!done)
        throw failureOf(query.driver(), query.lastQuery(), query.lastError());
    recordWrite(query);
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    // Qt's PostgreSQL driver prepares a statement as PREPARE ... AS, which PostgreSQL takes
    // for SELECT, INSERT, UPDATE, DELETE and VALUES only; a statement without values (a
    // CREATE, a SET) runs unprepared there. With nothing bound, nothing is spliced either.
    if (values.isEmpty() && db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL) {
        QSqlQuery query(db);
        if (!query.exec(sql))
            throw failureOf(query.driver(), sql, query.lastError());
        rememberConnection(db, sql);
        recordWrite(query);
        return query;
    }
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

QStringList column(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query = exec(db, sql, values);
    QStringList out;
    while (query.next())
        out << query.value(0).toString();
    return out;
}

UnitOfWork::UnitOfWork(const QSqlDatabase& db) : m_db(db) {
    QSqlQuery query(m_db);
    const Dialect& dialect = Dialect::of(m_db);
    const QString begin = dialect.beginWrite();
    if (!query.exec(begin))
        throw failureOf(query.driver(), begin, query.lastError());
    const QString turn = dialect.writeTurn();
    if (!turn.isEmpty() && !query.exec(turn)) {
        const DbError error = failureOf(query.driver(), turn, query.lastError());
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        throw error;
    }
    // With the write lock held, the content is the latest: a workstation whose account set
    // was restored under it writes nothing more.
    try {
        checkRestoreMark(m_db);
    } catch (const DbError&) {
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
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
    // A server counts the write transactions committed to the account set, so that a
    // restore can tell whether anybody has written since a backup (a file's header counts
    // them by itself). Part of the transaction: a rollback counts nothing.
    if (!m_touched.isEmpty() && Dialect::of(m_db).engine() == Dialect::Engine::PostgreSQL) {
        const QString count = QStringLiteral("UPDATE ZTXX SET tjcs = tjcs + 1");
        if (!query.exec(count))
            throw failureOf(query.driver(), count, query.lastError());
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        throw failureOf(query.driver(), QStringLiteral("COMMIT"), query.lastError());
    m_done = true;
    endRecording(this, m_db);
    notifyChanges(m_db.connectionName(), m_touched);
}

} // namespace store
