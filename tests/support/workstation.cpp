#include "tests/support/workstation.h"

#include "shell/loginrules.h"
#include "tests/support/pgserver.h"

#include <QTimer>

namespace testsupport {

Workstation::Workstation(const QString& path, Timers timers) : path(path), m_timers(timers) {
    QString error;
    connected = dm.connectTo(accessFor(path), &error);
    if (!connected)
        qWarning("%s", qPrintable(error));
    window = std::make_unique<TFrmmain>(&dm);
    window->setLoginRunner([this] {
        ++logins;
        QString error;
        lastLogin = dm.connectTo(accessFor(this->path), &error) &&
                    shell::login(dm.ctx(), user, password, loginDate).ok();
        return lastLogin;
    });
}

Workstation::~Workstation() {
    stopTimers();
}

bool Workstation::logIn() {
    if (!shell::login(dm.ctx(), user, password, loginDate).ok())
        return false;
    window->afterLogin();
    if (m_timers == Timers::StopAfterLogin)
        stopTimers();
    return true;
}

bool Workstation::logIn(const QString& userName, const QString& userPassword) {
    user = userName;
    password = userPassword;
    return logIn();
}

void Workstation::stopTimers() {
    window->Timer1->stop();
    window->Timer2->stop();
}

} // namespace testsupport
