/*
 * Runs the login dialog. When shown it reads the last user name and account-set location. It lets
 * the user pick a file, a server account set or a date, and creates new account sets from the
 * template. On 登录 it connects the data module and checks the user. run() repeats the modal loop
 * until a login succeeds or leaving is confirmed. done() is the single way out: it saves the
 * settings, clears the password and asks m_confirmExit before really closing. The hidden path edit
 * holds the chosen location, and its textChanged signal updates the displayed name.
 */
#include "desktop/logindialog.h"
#include "frame/ui/placement.h"

#include "desktop/serverdialog.h"
#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "shell/datamodule.h"
#include "shell/datepicker.h"
#include "shell/loginrules.h"
#include "shell/promptwindow.h"
#include "shell/settings.h"
#include "store/accountset.h"
#include "store/backup.h"
#include "store/location.h"
#include "store/paths.h"
#include "store/sql.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kAccountSetFilter = QStringLiteral("帐套文件 (*.Kvz)");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The account-set dialogs start in store::accountSetFolder(): the program folder in a build
// tree, the documents folder when installed. An installed program's dialogs also list the
// folder that holds the user's copy of the demo, which is hidden in the home folder.
void addAccountSetPlaces(QFileDialog& dialog) {
    // A build tree gets only the default sidebar places.
    if (store::runsFromBuildTree())
        return;
    QList<QUrl> places = dialog.sidebarUrls();
    for (const QString& folder : {store::documentsFolder(), store::userDataFolder()}) {
        const QUrl url = QUrl::fromLocalFile(folder);
        // Folders that don't exist are skipped, and a folder already in the sidebar is not added
        // twice.
        if (QFileInfo(folder).isDir() && !places.contains(url))
            places.append(url);
    }
    dialog.setSidebarUrls(places);
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    // canonicalFilePath() resolves links but is empty for a file that doesn't exist. The
    // comparison falls back to absolute paths when either one is empty, so a target not yet
    // created is still compared by path.
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace

Tlogin::Tlogin(Tdm* dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_dm(dm) {
    setObjectName(QStringLiteral("Tlogin"));
    setWindowTitle(QStringLiteral("登录窗口"));
    setModal(true);

    accountSetName = new QLabel(this);
    accountSetName->setObjectName(QStringLiteral("Label4"));
    QFont nameFont = accountSetName->font();
    nameFont.setPointSize(12);
    nameFont.setBold(true);
    accountSetName->setFont(nameFont);
    frame::setRole(accountSetName, QStringLiteral("warning"));
    accountSetName->setMinimumWidth(220);

    path = new QLineEdit(this);
    path->setObjectName(QStringLiteral("path"));
    // The path edit is never shown. It only holds the location and triggers pathChanged(), while
    // the bold label shows the location's display name.
    path->setVisible(false);

    chooseFileButton = new QToolButton(this);
    chooseFileButton->setObjectName(QStringLiteral("SpeedButton2"));
    chooseFileButton->setText(QStringLiteral("..."));
    chooseFileButton->setToolTip(QStringLiteral("选择帐套文件"));
    chooseServerButton = new QToolButton(this);
    chooseServerButton->setObjectName(QStringLiteral("SpeedButton5"));
    chooseServerButton->setText(QStringLiteral("服务器"));
    chooseServerButton->setToolTip(
        QStringLiteral("选择数据库服务器上的帐套（多台电脑共用一套帐时使用）"));

    dateEdit = new QLineEdit(this);
    dateEdit->setObjectName(QStringLiteral("Edit2"));
    dateEdit->setText(QDate::currentDate().toString(kDateFormat));
    dateEdit->setMaxLength(10);
    datePickerButton = new QToolButton(this);
    datePickerButton->setObjectName(QStringLiteral("SpeedButton3"));
    datePickerButton->setText(QStringLiteral("..."));
    datePickerButton->setToolTip(QStringLiteral("选择日期"));

    userNameEdit = new QLineEdit(this);
    userNameEdit->setObjectName(QStringLiteral("combobox1"));
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("Edit1"));
    passwordEdit->setEchoMode(QLineEdit::Password);

    loginButton = new QPushButton(QStringLiteral("登录"), this);
    loginButton->setObjectName(QStringLiteral("lb"));
    newAccountSetButton = new QPushButton(QStringLiteral("新建帐套"), this);
    newAccountSetButton->setObjectName(QStringLiteral("SpeedButton4"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("SpeedButton1"));
    // Enter is handled by the edits themselves (each clicks 登录); no button is a default
    // button, so one Enter never logs in twice.
    for (QPushButton* b : {loginButton, newAccountSetButton, cancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // These buttons never take focus, so Tab moves only through the date, user name, password and
    // 登录.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(chooseFileButton),
                               static_cast<QAbstractButton*>(chooseServerButton),
                               static_cast<QAbstractButton*>(datePickerButton),
                               static_cast<QAbstractButton*>(newAccountSetButton),
                               static_cast<QAbstractButton*>(cancelButton)})
        b->setFocusPolicy(Qt::NoFocus);

    auto* setLine = new QHBoxLayout;
    setLine->addWidget(accountSetName, 1);
    setLine->addWidget(chooseFileButton);
    setLine->addWidget(chooseServerButton);
    auto* dateLine = new QHBoxLayout;
    dateLine->addWidget(dateEdit, 1);
    dateLine->addWidget(datePickerButton);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("日  期:"), dateLine);
    form->addRow(QStringLiteral("用户名:"), userNameEdit);
    form->addRow(QStringLiteral("口  令:"), passwordEdit);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newAccountSetButton);
    buttons->addStretch();
    buttons->addWidget(loginButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addLayout(setLine);
    layout->addWidget(path);
    layout->addSpacing(6);
    layout->addLayout(form);
    layout->addWidget(line);
    layout->addLayout(buttons);

    setTabOrder(dateEdit, userNameEdit);
    setTabOrder(userNameEdit, passwordEdit);
    setTabOrder(passwordEdit, loginButton);

    connect(path, &QLineEdit::textChanged, this, &Tlogin::pathChanged);
    // Enter in any of these edits clicks 登录 once; since no button is a default button, nothing
    // else reacts to the same key.
    for (QLineEdit* edit : {path, dateEdit, userNameEdit, passwordEdit})
        connect(edit, &QLineEdit::returnPressed, loginButton, &QPushButton::click);
    connect(loginButton, &QPushButton::clicked, this, &Tlogin::logIn);
    connect(cancelButton, &QPushButton::clicked, this, &Tlogin::cancelLogin);
    connect(chooseFileButton, &QToolButton::clicked, this, &Tlogin::chooseFile);
    connect(datePickerButton, &QToolButton::clicked, this, &Tlogin::pickDate);
    connect(newAccountSetButton, &QPushButton::clicked, this, &Tlogin::createAccountSet);
    connect(chooseServerButton, &QToolButton::clicked, this, &Tlogin::chooseServerAccountSet);

    adjustSize();
    // adjustSize() runs first, so the fixed size is the laid-out hint, widened to at least 360
    // pixels.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
    frame::centreOnScreen(this);
}

bool Tlogin::run() {
    // Both flags are reset for every run, so a dialog reused for a later login starts clean.
    m_succeeded = false;
    m_exitConfirmed = false;
    for (;;) {
        // The flag is reset for each pass. done() sets it when m_confirmExit declines, and the
        // loop then shows the dialog again.
        m_closeRefused = false;
        frame::ModalRunner::exec(this);
        if (m_succeeded)
            return true;
        if (m_exitConfirmed)
            return false;
        // The dialog was taken down without passing its close handler (a scripted run that
        // returned on its own): treat it as closing the dialog.
        if (!m_closeRefused) {
            closeWithoutLogin();
            if (m_exitConfirmed)
                return false;
        }
    }
}

void Tlogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Settings are read on every show, so the name saved by an earlier pass comes back. Setting
    // path also refreshes the account-set label through pathChanged() when the text differs.
    const shell::LoginSettings settings = shell::readLoginSettings();
    userNameEdit->setText(settings.userName);
    path->setText(settings.path);
    passwordEdit->setFocus();
}

void Tlogin::done(int result) {
    // The result code is ignored; success is decided by m_succeeded, which only logIn() sets.
    Q_UNUSED(result);
    passwordEdit->clear();
    // The name and location are saved on every attempt to leave, including refused ones; the
    // password is never saved.
    shell::writeLoginSettings({userNameEdit->text(), path->text()});
    if (m_succeeded) {
        QDialog::done(QDialog::Accepted);
        return;
    }
    // When no m_confirmExit is set, leaving is always allowed.
    m_exitConfirmed = !m_confirmExit || m_confirmExit();
    if (m_exitConfirmed) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    // Leaving was refused: the dialog stays for another try.
    m_closeRefused = true;
    // The base done() is skipped here, so the dialog is neither hidden nor given a result.
    passwordEdit->setFocus();
}

void Tlogin::closeWithoutLogin() {
    m_succeeded = false;
    // Clearing m_succeeded sends done() down the confirm-exit path whatever result is passed.
    done(QDialog::Rejected);
}

void Tlogin::pathChanged() {
    accountSetName->setText(store::locationDisplayName(path->text()));
}

void Tlogin::logIn() {
    const QString file = path->text().trimmed();
    // An empty location does nothing and shows no message.
    if (file.isEmpty())
        return;

    const QDate date = shell::parseLoginDate(dateEdit->text());
    // An unparsable date is reported before any connection is touched, and the date is selected
    // for retyping.
    if (!date.isValid()) {
        const frame::Prompt p = shell::invalidLoginDate();
        shell::tell(p.title, p.detail, p.main);
        dateEdit->setFocus();
        dateEdit->selectAll();
        return;
    }

    // The previous login (if any) ended when the main window released its locks before
    // showing this dialog again: no stale user may survive a failed attempt, or leaving the
    // program would release that user's lock in whatever account set is now open.
    m_dm->disconnect();
    m_dm->ctx().state = store::LoginState();

    // access starts from the typed location with no password. For a server it is rebuilt with the
    // password remembered by chooseServer().
    store::AccountSetAccess access{file, {}};
    if (access.isServer()) {
        // The database user's password is asked for once a run.
        if (m_serverLocation != file && !chooseServer(file))
            return;
        // path is read again because chooseServer() sets it to the location the server dialog
        // returned, which can differ from file.
        access = {path->text().trimmed(), m_serverPassword};
    }
    QString error;
    if (!m_dm->connectTo(access, &error)) {
        // A server that refused (a wrong password among other things) is asked for again on
        // the next try.
        if (access.isServer())
            m_serverLocation.clear();
        frame::ModalRunner::error(this, error);
        return;
    }

    frame::Valued<shell::LoginAttempt> result;
    try {
        // Only store::DbError is caught here, and its driver text is shown after the prefix.
        result = shell::login(m_dm->ctx(), userNameEdit->text(), passwordEdit->text(), date);
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("登录失败：%1").arg(e.driverText()));
        return;
    }
    if (!result.ok()) {
        // Only a wrong user or password selects the password for retyping; other failures just
        // show their prompt.
        if (result.value.outcome == shell::LoginOutcome::WrongUserOrPassword) {
            passwordEdit->setFocus();
            passwordEdit->selectAll();
        }
        shell::show(this, result.result);
        return;
    }
    // m_succeeded must be set before accept(), because done() reads it to pick Accepted and skip
    // the exit question.
    m_succeeded = true;
    accept();
}

void Tlogin::cancelLogin() {
    closeWithoutLogin();
}

void Tlogin::chooseFile() {
    QFileDialog dialog(this, QStringLiteral("打开帐套"), store::accountSetFolder(),
                       kAccountSetFilter);
    dialog.setObjectName(QStringLiteral("openAccountSetDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    addAccountSetPlaces(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    // Nothing changes when no file or an empty name comes back; otherwise setting path also
    // refreshes the label.
    if (!files.isEmpty() && !files.first().isEmpty())
        path->setText(files.first());
}

void Tlogin::chooseServerAccountSet() {
    chooseServer(path->text().trimmed());
}

bool Tlogin::chooseServer(const QString& location) {
    // The remembered password is offered only for the location it was given for.
    TserverF dialog(location, location == m_serverLocation ? m_serverPassword : QString(), this);
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return false;
    const store::AccountSetAccess chosen = dialog.access();
    // The location and password are recorded together, and logIn() compares against this location
    // to avoid asking again.
    m_serverLocation = chosen.location;
    m_serverPassword = chosen.password;
    path->setText(chosen.location);
    return true;
}

void Tlogin::pickDate() {
    QDate date = shell::parseLoginDate(dateEdit->text());
    if (TdateF::pick(date, this))
        dateEdit->setText(date.toString(kDateFormat));
}

void Tlogin::createAccountSet() {
    QFileDialog dialog(this, QStringLiteral("新建帐套"), store::accountSetFolder(),
                       kAccountSetFilter);
    dialog.setObjectName(QStringLiteral("newAccountSetDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    addAccountSetPlaces(dialog);
    // The overwrite question is asked below through the prompt window, after the default
    // extension has been added to the chosen name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The default suffix is added only when the typed name has no extension at all.
    dialog.setDefaultSuffix(QStringLiteral("Kvz"));
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    QString target = dialog.selectedFiles().value(0);
    if (target.isEmpty())
        return;
    // A name typed with another extension still gets one added: books.txt becomes books.txt.Kvz,
    // while book.KVZ stays as typed.
    if (!target.endsWith(QStringLiteral(".kvz"), Qt::CaseInsensitive))
        target += QStringLiteral(".Kvz");

    const QFileInfo info(target);
    // The existence check runs on the final name, so the overwrite question covers the added
    // extension too.
    if (info.exists()) {
        if (!info.isFile()) {
            frame::ModalRunner::error(
                this, QStringLiteral("“%1”不是文件，无法建立帐套。").arg(info.fileName()));
            return;
        }
        if (!shell::ask(QStringLiteral("KVZ商务提示！"),
                        QStringLiteral("文件“%1”已经存在。").arg(info.fileName()),
                        QStringLiteral("要用新帐套替换它吗?")))
            return;
        // Never replace the file under this workstation's own open connection.
        if (m_dm->isConnected() && sameFile(m_dm->ctx().path(), target))
            m_dm->disconnect();
    }

    QString error;
    // An existing account set is written over in place, and only while nobody is logged in
    // to it: a workstation that still has it open then finds the new content, never a file
    // renamed away under it.
    const bool made = info.exists()
                          ? store::replaceAccountSetFile(store::templatePath(), target, &error)
                          : store::copyFileAtomically(store::templatePath(), target, &error);
    if (!made) {
        frame::ModalRunner::error(this, error);
        return;
    }
    // The new account set becomes the current location, but nobody is logged in to it yet; the
    // user still has to press 登录.
    path->setText(target);
}
