/*
 * Gives each login context a connection name unique in the process and records it in a
 * mutex-guarded table, so code holding only a connection name can find its context. open closes
 * any earlier account set, opens a file or server connection under that name and starts watching
 * its restore mark; path and password are stored only after that succeeds. close undoes these
 * steps and resets the login state. The destructor removes the context from the table before it
 * closes.
 */
#include "store/logincontext.h"

#include "store/accountset.h"
#include "store/changes.h"
#include "store/restoremark.h"
#include "store/serverset.h"
#include "store/sql.h"

#include <QAtomicInt>
#include <QHash>
#include <QMutex>

namespace store {
namespace {
// Fetched atomically, so contexts made on different threads get different names: velmora-0,
// velmora-1, and so on.
QAtomicInt connectionCounter;

// The contexts by their connection's name, for code that is handed a connection only.
QMutex contextsGuard;
QHash<QString, const LoginContext*>& contexts() {
    // A function-local static is built on its first use.
    static QHash<QString, const LoginContext*> byName;
    return byName;
}
} // namespace

LoginContext::LoginContext()
    : m_connectionName(QStringLiteral("velmora-%1").arg(connectionCounter.fetchAndAddOrdered(1))) {
    QMutexLocker lock(&contextsGuard);
    contexts().insert(m_connectionName, this);
}

const LoginContext* LoginContext::ofConnection(const QString& connectionName) {
    QMutexLocker lock(&contextsGuard);
    return contexts().value(connectionName);
}

LoginContext::~LoginContext() {
    {
        QMutexLocker lock(&contextsGuard);
        contexts().remove(m_connectionName);
    }
    close();
    // The name is never used again: whoever observes it is let go.
    forgetConnection(m_connectionName);
}

bool LoginContext::open(const AccountSetAccess& access, QString* error) {
    // The new connection reuses m_connectionName, so the old one must be gone first.
    close();
    QSqlDatabase db = access.isServer() ? openServerAccountSet(access, m_connectionName, error)
                                        : openAccountSet(access.location, m_connectionName, error);
    if (!db.isValid())
        return false;
    // The mark of the content opened: once a restore changes it, this connection writes no
    // more (store/restoremark.h).
    try {
        // readRestoreMark throws DbError. The handler removes the connection, so the context stays
        // closed and m_path keeps its old value.
        watchRestoreMark(m_connectionName, readRestoreMark(db));
    } catch (const DbError& e) {
        db.close();
        // The handle is dropped before removeDatabase, which expects no live QSqlDatabase to still
        // use the name.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        if (error)
            *error = QStringLiteral("无法读取帐套：%1").arg(e.driverText());
        return false;
    }
    m_path = access.location;
    // A file's access carries no password, so none is kept for it.
    m_password = access.isServer() ? access.password : QString();
    m_open = true;
    return true;
}

bool LoginContext::open(const QString& path, QString* error) {
    return open(accessFor(path), error);
}

void LoginContext::close() {
    if (!m_open)
        return;
    {
        // The block scope destroys this handle before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    unwatchRestoreMark(m_connectionName);
    m_open = false;
    // A later open then starts logged out, with no user or period.
    state = LoginState();
}

bool LoginContext::isOpen() const {
    return m_open;
}

QSqlDatabase LoginContext::db() const {
    // false: returns the registered connection without opening it. It is invalid after close.
    return QSqlDatabase::database(m_connectionName, false);
}

} // namespace store
