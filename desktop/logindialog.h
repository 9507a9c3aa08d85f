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

    // Controls; each comment starts with the control's objectName, which tests find it by.
    QLabel* accountSetName = nullptr; // Label4: account-set name (red)
    QLineEdit* path = nullptr;        // hidden: the account set's file path or server location
    QToolButton* chooseFileButton = nullptr; // SpeedButton2: choose the account-set file
    // SpeedButton5: choose an account set on a database server
    QToolButton* chooseServerButton = nullptr;
    QLineEdit* dateEdit = nullptr;              // Edit2: 日  期: login date, yyyy-mm-dd
    QToolButton* datePickerButton = nullptr;    // SpeedButton3: date picker
    QLineEdit* userNameEdit = nullptr;          // combobox1: 用户名:
    QLineEdit* passwordEdit = nullptr;          // Edit1: 口  令: (shown as *)
    QPushButton* loginButton = nullptr;         // lb: 登录
    QPushButton* newAccountSetButton = nullptr; // SpeedButton4: 新建帐套
    QPushButton* cancelButton = nullptr;        // SpeedButton1: 取消

public Q_SLOTS:
    void logIn();                  // 登录
    void cancelLogin();            // 取消
    void chooseFile();             // the account-set file
    void pickDate();               // the date picker for the login date
    void createAccountSet();       // 新建帐套
    void chooseServerAccountSet(); // an account set on a database server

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
