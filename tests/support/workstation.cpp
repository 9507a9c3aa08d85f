#include "tests/support/workstation.h"

#include "shell/loginrules.h"
#include "tests/support/pgserver.h"

#include <QTimer>

namespace testsupport {

// A server location opens with the test server's password; a re-login connects again with
// the password kept from this opening.
Workstation::Workstation(const QString& path, Timers timers)
    : Workstation(accessFor(path), timers) {}

Workstation::Workstation(const store::AccountSetAccess& access, Timers timers)
    : path(access.location), m_timers(timers) {
    QString error;
    connected = dm.connectTo(access, &error);
    if (!connected)
        qWarning("%s", qPrintable(error));
    window = std::make_unique<TFrmmain>(&dm);
    window->setLoginRunner([this] {
        ++logins;
        QString error;
        // A server location opens again with the password the first connect was given.
        lastLogin = dm.connectTo(this->path, &error) &&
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
    window->clockTimer->stop();
    window->messagePollTimer->stop();
}

} // namespace testsupport
