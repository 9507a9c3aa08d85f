#include "shell/datamodule.h"

#include "store/sql.h"

#include <QSqlQuery>

Tdm::Tdm(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("Tdm"));
}

bool Tdm::connectTo(const QString& path, QString* error) {
    // A server location opens with the password its last opening was given.
    return connectTo(m_ctx.accessFor(path), error);
}

bool Tdm::connectTo(const store::AccountSetAccess& access, QString* error) {
    // The login state outlives the connection: a reconnect (after a restore, or the login
    // dialog's connect step) keeps who is logged in until a login replaces it.
    const store::LoginState kept = m_ctx.state;
    m_companyName.clear();
    if (!m_ctx.open(access, error)) {
        m_ctx.state = kept;
        return false;
    }
    m_ctx.state = kept;
    try {
        reloadCompany();
    } catch (const store::DbError& e) {
        m_ctx.close();
        m_ctx.state = kept;
        if (error)
            *error = QStringLiteral("无法读取帐套的公司信息：%1").arg(e.driverText());
        return false;
    }
    Q_EMIT connected();
    return true;
}

void Tdm::disconnect() {
    const store::LoginState kept = m_ctx.state;
    m_ctx.close();
    m_ctx.state = kept;
}

void Tdm::reloadCompany() {
    QSqlQuery q = store::exec(m_ctx.db(), QStringLiteral("SELECT qy, GSQC FROM GSXX LIMIT 1"));
    if (q.next()) {
        m_ctx.state.enabled = q.value(0).toInt() != 0;
        m_companyName = q.value(1).toString();
    } else {
        m_ctx.state.enabled = false;
        m_companyName.clear();
    }
    Q_EMIT companyChanged();
}
