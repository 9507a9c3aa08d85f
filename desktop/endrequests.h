#pragma once
// The system asks the program to end: SIGTERM when the desktop session logs out or the PC
// shuts down, SIGHUP when the terminal it runs from closes, SIGINT for Ctrl+C there. Left to
// their default the program would die at once with the user's login lock and module locks set
// in the account set, and the next login would be refused as "已经登录". The handlers only
// write the signal's number to a pipe; the event loop reads it and emits requested(), where
// the main window ends the session in order.

#include <QObject>

class QSocketNotifier;

class EndRequests : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time. The destructor restores the defaults.
    explicit EndRequests(QObject* parent = nullptr);
    ~EndRequests() override;

Q_SIGNALS:
    void requested(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};
