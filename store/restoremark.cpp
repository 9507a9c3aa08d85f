/*
 * Keeps the restore mark of each watched connection in a mutex-guarded table keyed by connection
 * name, and compares it with the mark stored in ZTXX. LoginContext calls watchRestoreMark after
 * opening and unwatchRestoreMark on close. checkRestoreMark and restoredSinceOpen read the stored
 * mark again and compare it with the watched one. stampReplacement gives content that replaces an
 * account set a fresh random mark, so every connection watching the old mark sees a difference.
 */
#include "store/restoremark.h"

#include "store/sql.h"

#include <QHash>
#include <QMutex>
#include <QUuid>

namespace store {
namespace {

// The native code of the DbError that checkRestoreMark throws; isRestoredError recognises the
// error by it.
const QString kRestoredCode = QStringLiteral("velmora:restored");

QMutex watchMutex;
QHash<QString, QString>& watched() {
    static QHash<QString, QString> marks;
    return marks;
}

// The mark watched on `connectionName`, or a null string when it is not watched.
QString watchedMark(const QString& connectionName) {
    QMutexLocker locker(&watchMutex);
    const auto it = watched().constFind(connectionName);
    // A null result means unwatched. A watched empty mark is stored as "", which is not null.
    return it == watched().constEnd() ? QString() : *it;
}

} // namespace

QString restoredText() {
    return QStringLiteral("帐套已被其他工作站恢复或重建，本工作站打开的内容已经失效，"
                          "所做的修改没有保存。请重新登录帐套。");
}

QString readRestoreMark(const QSqlDatabase& db) {
    // A null mark reads as the empty one: both mean "never replaced".
    return scalar(db, QStringLiteral("SELECT hfbj FROM ZTXX")).toString();
}

void stampReplacement(const QSqlDatabase& db) {
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The UPDATE affects no row when ZTXX is empty; one row is then inserted with tjcs 0.
    if (exec(db, QStringLiteral("UPDATE ZTXX SET hfbj = ?"), {mark}).numRowsAffected() < 1)
        exec(db, QStringLiteral("INSERT INTO ZTXX (hfbj, tjcs) VALUES (?, 0)"), {mark});
    // Clears the login flag of every user and the use flag and its text of every netkey row.
    exec(db, QStringLiteral("UPDATE Useright SET dl = 0"));
    exec(db, QStringLiteral("UPDATE netkey SET sy = 0, sm = ''"));
}

void watchRestoreMark(const QString& connectionName, const QString& mark) {
    QMutexLocker locker(&watchMutex);
    // Stored non-null, so that an empty mark is watched too.
    watched().insert(connectionName, mark.isNull() ? QStringLiteral("") : mark);
}

void unwatchRestoreMark(const QString& connectionName) {
    QMutexLocker locker(&watchMutex);
    watched().remove(connectionName);
}

bool restoredSinceOpen(const QSqlDatabase& db) {
    const QString mark = watchedMark(db.connectionName());
    // An unwatched connection gets no read at all, so it can never be reported as restored.
    return !mark.isNull() && readRestoreMark(db) != mark;
}

void checkRestoreMark(const QSqlDatabase& db) {
    if (restoredSinceOpen(db))
        throw DbError(QStringLiteral("SELECT hfbj FROM ZTXX"), restoredText(), kRestoredCode);
}

bool isRestoredError(const DbError& error) {
    return error.nativeCode() == kRestoredCode;
}

} // namespace store
