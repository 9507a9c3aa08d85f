#pragma once
// The login dialog: chooses the account-set file (or creates one from the template) or an
// account set on a database server (TserverF), checks
// user name, password, login lock and login date, fills the login state and takes the login
// lock. The same dialog object serves the first login and every re-login.

#include <QDialog>
#include <functional>

class Tdm;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class Tlogin : public QDialog {
    Q_OBJECT
public:
    explicit Tlogin(Tdm* dm, QWidget* parent = nullptr);

    // Shows the dialog modally (through the modal seam) until a login succeeds (true) or
    // the user cancels and confirms leaving the program (false).
    bool run();

    // Asked when the user cancels or closes the dialog without logging in: returns true
    // when the program should end (the main window's exit question answered 确定). Without
    // one, cancelling ends at once.
    void setExitConfirmation(std::function<bool()> confirm) { m_confirmExit = std::move(confirm); }

    bool loginSucceeded() const { return m_succeeded; }

    // Controls, named as users and tests know them.
    QLabel* Label4 = nullptr;            // account-set name (red)
    QLineEdit* path = nullptr;           // hidden: the account set's file path or server location
    QToolButton* SpeedButton2 = nullptr; // choose the account-set file
    QToolButton* SpeedButton5 = nullptr; // choose an account set on a database server
    QLineEdit* Edit2 = nullptr;          // 日  期: login date, yyyy-mm-dd
    QToolButton* SpeedButton3 = nullptr; // date picker
    QLineEdit* combobox1 = nullptr;      // 用户名:
    QLineEdit* Edit1 = nullptr;          // 口  令: (shown as *)
    QPushButton* lb = nullptr;           // 登录
    QPushButton* SpeedButton4 = nullptr; // 新建帐套
    QPushButton* SpeedButton1 = nullptr; // 取消

public Q_SLOTS:
    void lbClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();

    // Every close (登录 succeeded, 取消, Esc, the close box) ends here: the password box is
    // cleared and the user name and path are written to the settings file. A close without
    // a successful login asks the exit confirmation; when it says no, the dialog stays open.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pathChanged();
    // Asks for the server account set (TserverF), filled from `location`; false when the
    // user cancels. On 确定 the path box gets the location and the password is kept.
    bool chooseServer(const QString& location);
    void closeWithoutLogin();

    Tdm* m_dm;
    // The database user's password for the server location m_serverLocation, in memory only.
    QString m_serverLocation;
    QString m_serverPassword;
    std::function<bool()> m_confirmExit;
    bool m_succeeded = false;
    bool m_exitConfirmed = false; // the user chose to leave the program
    bool m_closeRefused = false;  // a close was asked and the exit confirmation said no
};
