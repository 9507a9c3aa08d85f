#pragma once
// The login context: the connection to the open account set and the login state. Every
// window and rule receives it explicitly; there is no global connection. Tests open several
// contexts on one file to play several workstations.

#include "store/location.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace store {

struct LoginState {
    QString userId;            // USERID: stored as maker in new documents
    QString userName;          // USERM: status line, message publisher, lock owner
    QDate loginDate;           // default date of new documents and reports
    int period = 0;            // QJ of the current (lowest open) period
    QDate periodStart;         // QSRQ of that period
    QDate periodEnd;           // JSRQ of that period
    QDateTime lastMessageTime; // compared with mess.mestime by the message poll
    bool enabled = false;      // GSXX.qy
    bool loggedIn = false;
};

class LoginContext {
public:
    LoginContext();
    ~LoginContext();
    LoginContext(const LoginContext&) = delete;
    LoginContext& operator=(const LoginContext&) = delete;

    // Closes any open account set and opens the one at `access` (a file or a server account
    // set, store/location.h). On failure returns false, leaves the context closed and puts
    // the Chinese message into *error. A server's password is kept in memory for open(path)
    // of the same location (a reconnect after a restore).
    bool open(const AccountSetAccess& access, QString* error);
    // Opens the account-set file or server location `path`; a server location with the
    // password last given for it.
    bool open(const QString& path, QString* error);
    void close();
    bool isOpen() const;

    QSqlDatabase db() const;
    // The account set's location: a file's path or a server location (store/location.h).
    const QString& path() const { return m_path; }
    // What opens the account set again: its location and, for a server, the password.
    AccountSetAccess access() const { return {m_path, m_password}; }
    // What opens `path`: with the password last given for it when it is this context's
    // server location, else with none.
    AccountSetAccess accessFor(const QString& path) const {
        return {path, path == m_path ? m_password : QString()};
    }
    const QString& connectionName() const { return m_connectionName; }
    // The context whose connection has that name, or nullptr: who is logged in on a
    // connection that code was handed alone (the audit log's user, store/auditlog.h).
    static const LoginContext* ofConnection(const QString& connectionName);

    LoginState state;

private:
    QString m_connectionName;
    QString m_path;
    QString m_password; // of the server location m_path, in memory only
    bool m_open = false;
};

} // namespace store
