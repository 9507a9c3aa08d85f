#pragma once
// The data module: owns the login context (the one connection of this workstation and the
// login state) for the whole run, and the after-connect step that every (re)connection runs.
// Windows receive it explicitly; nothing reaches the connection through a global.

#include "store/logincontext.h"

#include <QObject>
#include <QString>

class Tdm : public QObject {
    Q_OBJECT
public:
    explicit Tdm(QObject* parent = nullptr);

    store::LoginContext& ctx() { return m_ctx; }
    const store::LoginContext& ctx() const { return m_ctx; }
    QSqlDatabase db() const { return m_ctx.db(); }

    // Closes the connection and opens `path`, then runs the after-connect step: reads the
    // company row (enabled flag into the login state, company name) and emits connected().
    // On failure the context stays closed and *error holds the Chinese message (a file that
    // is not an account set, is newer than the program or is damaged is never written).
    // The login state is kept across disconnect() and connectTo(): a reconnect leaves the
    // logged-in user in place; only a successful login replaces the state.
    bool connectTo(const QString& path, QString* error);
    // The same for an account set wherever it lives (a file or a server, store/location.h).
    bool connectTo(const store::AccountSetAccess& access, QString* error);
    void disconnect();
    bool isConnected() const { return m_ctx.isOpen(); }

    // Re-reads GSXX: the enabled flag (login state) and the company's full name. Throws
    // store::DbError when the read fails.
    void reloadCompany();
    QString companyName() const { return m_companyName; }

Q_SIGNALS:
    // After every successful connect: holders of shared lookup copies reload them.
    void connected();
    // After the company row was read again (company window, enabling wizard).
    void companyChanged();

private:
    store::LoginContext m_ctx;
    QString m_companyName;
};
