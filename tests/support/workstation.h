#pragma once
// One workstation in a GUI test: the data module connected to an account set, the main
// window on it, and a login as the login dialog would make it, on a fixed date.
//
//   testsupport::Workstation ws(set.path());
//   QVERIFY(ws.logIn());                      // system, no password, on defaultLoginDate()
//   ws.window->navigator()->openRoute(...);
//
// The main window's re-login runs a login runner that connects again and logs `user` in
// with `password` on `loginDate` (counted in `logins`, the outcome in `lastLogin`), so a
// test can change any of them before a re-login.

#include "desktop/mainwindow.h"
#include "shell/datamodule.h"

#include <QDate>
#include <QString>
#include <memory>

namespace testsupport {

class Workstation {
public:
    // What a login does to the main window's timers (clock and enabling wizard; message
    // poll). Stopped, nothing opens by itself while a test waits in the event loop.
    enum class Timers { StopAfterLogin, KeepRunning };

    static QDate defaultLoginDate() { return QDate(2026, 1, 15); }

    // `path`: an account-set file or a server location of the test server
    // (tests/support/pgserver.h).
    explicit Workstation(const QString& path, Timers timers = Timers::StopAfterLogin);
    // The same for an account set wherever it lives (a file or a server, store/location.h);
    // a re-login connects again with the same password (the data module keeps it).
    explicit Workstation(const store::AccountSetAccess& access,
                         Timers timers = Timers::StopAfterLogin);
    ~Workstation();
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    // Logs `user` in with `password` on `loginDate` and runs the main window's after-login
    // steps. False when the login is refused.
    bool logIn();
    // The same for another user, who is also the one a re-login logs in.
    bool logIn(const QString& userName, const QString& userPassword = QString());
    void stopTimers();

    QString path; // the account set's location
    QString user = QStringLiteral("system");
    QString password;
    QDate loginDate = defaultLoginDate();
    Tdm dm;
    std::unique_ptr<TFrmmain> window;
    bool connected = false;
    int logins = 0;         // re-logins run by the main window
    bool lastLogin = false; // whether the last of them succeeded

private:
    Timers m_timers;
};

} // namespace testsupport
