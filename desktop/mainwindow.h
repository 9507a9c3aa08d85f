#pragma once
// The main window: menus, the tool bar, a second flat tool bar repeating the menus, the
// status line, the two timers (clock and enabling wizard; message poll), the navigation
// desktop as central widget, re-login and the orderly exit. Every menu item and tool button
// opens its function through the same navigator as the desktop captions.

#include <QMainWindow>
#include <functional>

class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class TdesktopF;
class TFmess;
class Tdm;

namespace shell {
class Navigator;
}

class TFrmmain : public QMainWindow {
    Q_OBJECT
public:
    static QString applicationTitle();

    explicit TFrmmain(Tdm* dm, QWidget* parent = nullptr);
    ~TFrmmain() override;

    // Runs the login dialog; true when a login succeeded. Set by the program's main to the
    // login dialog's run(); re-login uses it.
    void setLoginRunner(std::function<bool()> runner) { m_login = std::move(runner); }

    // After a successful login: fills the status line, refreshes the desktop and starts both
    // timers.
    void afterLogin();

    // The exit question and, on 确定, the exit's clean-up (locks released, document windows
    // closed). Also what the login dialog asks when it is cancelled. True: leave.
    bool confirmExit();

    // The system asked the program to end (see desktop/endrequests.h): no question is asked
    // and nothing unsaved is written; the timers stop, this user's login and module locks are
    // released and every event loop - a modal prompt's too - is told to end. A login dialog
    // up at that moment ends as a confirmed exit.
    void endSession();
    bool sessionEnding() const { return m_ending; }
    // Releases this login's locks without a prompt (a failure goes to stderr): the program's
    // last step after its event loop when the session was ended.
    void releaseLocksQuietly();

    shell::Navigator* navigator() const { return m_nav; }
    TdesktopF* desktop() const { return m_desktop; }
    TFmess* messageWindow() const { return m_mess; }
    bool wizardShown() const { return m_wizardShown; }
    bool exitConfirmed() const { return m_exitConfirmed; }

    // Status line.
    QLabel* operatorLabel = nullptr; // ztlm: 操作员
    QLabel* periodLabel = nullptr;   // ztlKJQJ: 营业期
    QLabel* dateLabel = nullptr;     // ztlDATE: 日期
    QLabel* clockLabel = nullptr;    // ztltime: 当前时间
    QLabel* companyLabel = nullptr;  // ztlgxmc: 公司名称

    QTimer* clockTimer = nullptr;       // Timer1: clock and enabling wizard, 1000 ms
    QTimer* messagePollTimer = nullptr; // Timer2: message poll, 5000 ms

    QToolBar* mainToolBar = nullptr; // ToolBar1: the eleven buttons
    QToolBar* menuToolBar = nullptr; // ToolBar2: flat, repeats the main menu

public Q_SLOTS:
    // Every second: the clock in the status line, and the enabling wizard once for an
    // account set not yet enabled.
    void tick();
    // Every five seconds: a new message on the board opens the message window.
    void pollMessages();
    void relogin();
    void showAbout();
    void showHelp(const QString& topic = QString());

Q_SIGNALS:
    // The main window closed for good: the program ends.
    void exited();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolBars();
    void buildStatusLine();
    QMenu* addMenu(const QString& title);
    void addRouteItem(QMenu* menu, const QString& text, const QString& routeId);
    void openRoute(const QString& routeId);
    void releaseLocks(bool quiet = false);
    // Closes the open document windows; false when one refused (an edit kept).
    // Closes every window of the document family; with `asking`, one holding an edit asks
    // first and false comes back when the user keeps it.
    bool closeDocumentWindows(bool asking = true);
    // The account set was restored under this login: tells the user, closes the document
    // windows without writing and runs the login again.
    void reloginAfterRestore();
    // Closes the connection and runs the login dialog; a cancelled login ends the program.
    void loginAgain();
    void refreshMessage();

    Tdm* m_dm;
    shell::Navigator* m_nav = nullptr;
    TdesktopF* m_desktop = nullptr;
    TFmess* m_mess = nullptr;
    QWidget* m_help = nullptr;
    std::function<bool()> m_login;
    QList<QMenu*> m_menus;
    int m_clockPhase = 1;
    bool m_wizardShown = false;
    bool m_exitConfirmed = false;
    // While a re-login runs, the account set being tried is connected before its login is
    // checked: the status line keeps the company of the login in force until one succeeds.
    bool m_loggingIn = false;
    bool m_ending = false;
};
