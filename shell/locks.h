#pragma once
// The lock protocol between workstations, free of widgets.
//
// The login lock is the column dl of the user's Useright row; a module lock is the netkey row
// of a document kind (sy = in use, sm = " " + holder's user name + " "). Taking a module lock
// is one conditional UPDATE, so of two workstations that ask at the same moment exactly one
// gets it.

#include "store/logincontext.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

namespace shell {

// The owner text written into netkey.sm: one blank, the user name, one blank.
QString lockOwnerText(const QString& userName);

struct LockProbe {
    bool known = false; // false when the account set has no netkey row of the kind
    bool busy = false;
    QString holder; // sm while busy
};

// Reads the lock of `kind` without taking it. Throws store::DbError.
LockProbe probeModuleLock(const QSqlDatabase& db, const QString& kind);

// A module lock held by this workstation. It releases the lock when destroyed: the window
// that opened under it owns it, so closing the window - also in the middle of an edit -
// frees the kind for the other workstations.
class ModuleLock {
public:
    ~ModuleLock();
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

    // Checks and takes the lock of `kind` for the context's user in one conditional
    // statement. Returns the lock, or nullptr with *probe telling why (busy with its holder,
    // or a kind the account set does not know). Throws store::DbError.
    static std::unique_ptr<ModuleLock> take(const store::LoginContext& ctx, const QString& kind,
                                            LockProbe* probe = nullptr);

    const QString& kind() const { return m_kind; }
    const QString& owner() const { return m_owner; }

    // Releases now (the destructor then does nothing). Only a lock still carrying this
    // owner is released, so a lock that was cleared and taken by somebody else stays theirs.
    void release();

private:
    ModuleLock(QString connectionName, QString file, QString kind, QString owner);

    QString m_connectionName;
    QString m_file;
    QString m_kind;
    QString m_owner;
    bool m_held = true;
};

// Re-login and exit: releases every module lock held by `userName`
// ("update netkey set sy=false where sm=:sm") and the user's login lock
// ("update useright set dl=false where userm=:userm"), in one transaction. Throws DbError.
void releaseUserLocks(const QSqlDatabase& db, const QString& userName);

// 306: clears the login lock of every user except `keepUserId`. Throws DbError.
void clearLoginLocks(const QSqlDatabase& db, const QString& keepUserId);
// 307: clears every module lock. Throws DbError.
void clearModuleLocks(const QSqlDatabase& db);

} // namespace shell
