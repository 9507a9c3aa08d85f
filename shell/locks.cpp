#include "shell/locks.h"

#include "store/auditlog.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <QtGlobal>

namespace shell {
namespace {

// Module locks this process holds, by account set, kind and owner. A user who re-logs in
// while a document window stays open and then opens the same kind again holds the lock
// twice; the database lock is released only when the last of those windows closes.
QMutex heldMutex;
QHash<QString, int>& heldLocks() {
    static QHash<QString, int> held;
    return held;
}
QString heldKey(const QString& path, const QString& kind, const QString& owner) {
    return path + QLatin1Char('\n') + kind + QLatin1Char('\n') + owner;
}

} // namespace

QString lockOwnerText(const QString& userName) {
    return QLatin1Char(' ') + userName + QLatin1Char(' ');
}

LockProbe probeModuleLock(const QSqlDatabase& db, const QString& kind) {
    LockProbe probe;
    QSqlQuery q =
        store::exec(db, QStringLiteral("SELECT sy, sm FROM netkey WHERE djmc = ?"), {kind});
    if (q.next()) {
        probe.known = true;
        probe.busy = q.value(0).toInt() != 0;
        if (probe.busy)
            probe.holder = q.value(1).toString();
    }
    return probe;
}

ModuleLock::ModuleLock(QString connectionName, QString file, QString kind, QString owner)
    : m_connectionName(std::move(connectionName)), m_file(std::move(file)), m_kind(std::move(kind)),
      m_owner(std::move(owner)) {}

std::unique_ptr<ModuleLock> ModuleLock::take(const store::LoginContext& ctx, const QString& kind,
                                             LockProbe* probe) {
    const QSqlDatabase db = ctx.db();
    const QString owner = lockOwnerText(ctx.state.userName);
    // The database name identifies the file the lock lives in, also after a reconnect.
    const QString file = db.databaseName();
    const QString key = heldKey(file, kind, owner);
    LockProbe result;
    {
        store::UnitOfWork work(db);
        QSqlQuery q = store::exec(
            db,
            QStringLiteral(
                "UPDATE netkey SET sy = 1, sm = ? WHERE djmc = ? AND (sy = 0 OR sy IS NULL)"),
            {owner, kind});
        if (q.numRowsAffected() == 1) {
            result.known = true;
        } else {
            result = probeModuleLock(db, kind);
            if (result.known && !result.busy) {
                // sy holds something other than 0/1/null; the kind is not free either.
                result.busy = true;
            }
        }
        work.commit();
    }
    if (probe)
        *probe = result;
    if (!result.known || result.busy)
        return nullptr;
    {
        QMutexLocker locker(&heldMutex);
        ++heldLocks()[key];
    }
    return std::unique_ptr<ModuleLock>(new ModuleLock(ctx.connectionName(), file, kind, owner));
}

ModuleLock::~ModuleLock() {
    release();
}

void ModuleLock::release() {
    if (!m_held)
        return;
    m_held = false;
    {
        QMutexLocker locker(&heldMutex);
        const QString key = heldKey(m_file, m_kind, m_owner);
        int& count = heldLocks()[key];
        if (--count > 0)
            return;
        heldLocks().remove(key);
    }
    // The connection may have been closed (re-login already released this user's locks) or
    // switched to another account set; the lock is only released on the file it was taken in.
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen() || db.databaseName() != m_file)
        return;
    try {
        store::UnitOfWork work(db);
        store::exec(db,
                    QStringLiteral("UPDATE netkey SET sy = 0, sm = '' WHERE djmc = ? AND sm = ?"),
                    {m_kind, m_owner});
        work.commit();
    } catch (const store::DbError& e) {
        // Left set, the lock is cleared by the next re-login or exit of this user, or by 307.
        qWarning("module lock %s not released: %s", qPrintable(m_kind), e.what());
    }
}

void releaseUserLocks(const QSqlDatabase& db, const QString& userName) {
    store::UnitOfWork work(db);
    store::exec(db, QStringLiteral("UPDATE netkey SET sy = 0 WHERE sm = ?"),
                {lockOwnerText(userName)});
    store::exec(db, QStringLiteral("UPDATE Useright SET dl = 0 WHERE USERM = ?"), {userName});
    work.commit();
}

void clearLoginLocks(const QSqlDatabase& db, const QString& keepUserId) {
    store::UnitOfWork work(db);
    QSqlQuery cleared =
        store::exec(db, QStringLiteral("UPDATE Useright SET dl = 0 WHERE USERID <> ? AND dl <> 0"),
                    {keepUserId});
    store::writeAudit(db, {store::audit::kClearLocks,
                           QStringLiteral("用户登录锁定"),
                           QString(),
                           {},
                           QStringLiteral("%1 个").arg(cleared.numRowsAffected())});
    work.commit();
}

void clearModuleLocks(const QSqlDatabase& db) {
    store::UnitOfWork work(db);
    QSqlQuery cleared =
        store::exec(db, QStringLiteral("UPDATE netkey SET sy = 0 WHERE sy IS NULL OR sy <> 0"));
    store::writeAudit(db, {store::audit::kClearLocks,
                           QStringLiteral("功能模块锁定"),
                           QString(),
                           {},
                           QStringLiteral("%1 个").arg(cleared.numRowsAffected())});
    work.commit();
}

} // namespace shell
