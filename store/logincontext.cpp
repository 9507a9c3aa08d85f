#include "store/logincontext.h"

#include "store/accountset.h"
#include "store/changes.h"

#include <QAtomicInt>

namespace store {
namespace {
QAtomicInt connectionCounter;
}

LoginContext::LoginContext()
    : m_connectionName(QStringLiteral("velmora-%1").arg(connectionCounter.fetchAndAddOrdered(1))) {}

LoginContext::~LoginContext() {
    close();
    // The name is never used again: whoever observes it is let go.
    forgetConnection(m_connectionName);
}

bool LoginContext::open(const QString& path, QString* error) {
    close();
    QSqlDatabase db = openAccountSet(path, m_connectionName, error);
    if (!db.isValid())
        return false;
    m_path = path;
    m_open = true;
    return true;
}

void LoginContext::close() {
    if (!m_open)
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_open = false;
    state = LoginState();
}

bool LoginContext::isOpen() const { return m_open; }

QSqlDatabase LoginContext::db() const { return QSqlDatabase::database(m_connectionName, false); }

} // namespace store
