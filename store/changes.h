#pragma once
// Which tables a connection wrote, told after the writes are durable.
//
// Every write statement run through store::exec / store::execPrepared names its table
// (writtenTable). While a UnitOfWork is open on the connection the table is recorded in the
// unit; its commit() hands the recorded tables to the connection's observer, and a unit
// that rolls back tells nothing. A write run while no unit is open on its connection
// commits on its own, so the observer is told right after the statement succeeded.
// Statements the parser does not see (a write inside a CTE, a trigger's effects) are
// declared with UnitOfWork::touch().
//
// The recording looks at the SQL text only, so it works for every engine that runs the
// same statements through these helpers. Table names are reported in lower case.
//
// Observers are registered per connection name (the frame's ChangeNotifier is one); the
// store knows nothing about who listens.

#include <QSet>
#include <QString>
#include <functional>

class QSqlDatabase;
class QSqlDriver;
class QSqlQuery;

namespace store {

class UnitOfWork;

// The table a write statement changes: INSERT [OR ...] INTO t, REPLACE INTO t,
// UPDATE [OR ...] [ONLY] t, DELETE FROM [ONLY] t; keywords in any case, the name quoted
// ("t", `t`, [t]) or not, a schema prefix dropped. Lower case; empty for any other
// statement.
QString writtenTable(const QString& sql);

struct ChangeObserver {
    // Told the tables (lower case, never empty) of every committed write of the connection,
    // on the thread that committed. An observer must not throw: the work is already
    // durable, and an exception is dropped so the writer never sees a failure.
    std::function<void(const QSet<QString>& tables)> changed;
    // The connection's login context went away; the observer has been removed.
    std::function<void()> closed;
};

// Sets (replaces) the observer of the connection with this name; it stays across closing
// and reopening the connection under the same name.
void setChangeObserver(const QString& connectionName, ChangeObserver observer);
// Removes the observer without telling it.
void removeChangeObserver(const QString& connectionName);
// Removes the observer and calls its closed(); for the owner of the connection name.
void forgetConnection(const QString& connectionName);

// Tells the observer of `connectionName` that `tables` were written and committed
// (nothing when the set is empty or nobody observes).
void notifyChanges(const QString& connectionName, const QSet<QString>& tables);

// Recording, for the helpers of store/sql.cpp: a unit of work open on a driver, and a
// write statement that succeeded on `query`'s connection.
void beginRecording(UnitOfWork* work, const QSqlDatabase& db);
void endRecording(UnitOfWork* work, const QSqlDatabase& db);
void rememberConnection(const QSqlDatabase& db, const QString& sql);
void recordWrite(const QSqlQuery& query);

} // namespace store
