#include "desktop/tlogin.h"
#include "frame/ui/placement.h"

#include "desktop/tserverf.h"
#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "shell/jsf.h"
#include "shell/loginrules.h"
#include "shell/settings.h"
#include "shell/tdatef.h"
#include "shell/tdm.h"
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
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kAccountSetFilter = QStringLiteral("帐套文件 (*.Kvz)");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// The folder a new account set is offered in: the program's folder, or the user's data
// folder when the program is installed read-only.
QString newAccountSetFolder() {
    const QString program = store::programFolder();
    if (QFileInfo(program).isWritable())
        return program;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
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

    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    QFont nameFont = Label4->font();
    nameFont.setPointSize(12);
    nameFont.setBold(true);
    Label4->setFont(nameFont);
    frame::setRole(Label4, QStringLiteral("warning"));
    Label4->setMinimumWidth(220);

    path = new QLineEdit(this);
    path->setObjectName(QStringLiteral("path"));
    path->setVisible(false);

    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("..."));
    SpeedButton2->setToolTip(QStringLiteral("选择帐套文件"));
    SpeedButton5 = new QToolButton(this);
    SpeedButton5->setObjectName(QStringLiteral("SpeedButton5"));
    SpeedButton5->setText(QStringLiteral("服务器"));
    SpeedButton5->setToolTip(
        QStringLiteral("选择数据库服务器上的帐套（多台电脑共用一套帐时使用）"));

    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setText(QDate::currentDate().toString(kDateFormat));
    Edit2->setMaxLength(10);
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("..."));
    SpeedButton3->setToolTip(QStringLiteral("选择日期"));

    combobox1 = new QLineEdit(this);
    combobox1->setObjectName(QStringLiteral("combobox1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);

    lb = new QPushButton(QStringLiteral("登录"), this);
    lb->setObjectName(QStringLiteral("lb"));
    SpeedButton4 = new QPushButton(QStringLiteral("新建帐套"), this);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton1 = new QPushButton(QStringLiteral("取消"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    // Enter is handled by the edits themselves (each clicks 登录); no button is a default
    // button, so one Enter never logs in twice.
    for (QPushButton* b : {lb, SpeedButton4, SpeedButton1}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(SpeedButton2), static_cast<QAbstractButton*>(SpeedButton5),
          static_cast<QAbstractButton*>(SpeedButton3), static_cast<QAbstractButton*>(SpeedButton4),
          static_cast<QAbstractButton*>(SpeedButton1)})
        b->setFocusPolicy(Qt::NoFocus);

    auto* setLine = new QHBoxLayout;
    setLine->addWidget(Label4, 1);
    setLine->addWidget(SpeedButton2);
    setLine->addWidget(SpeedButton5);
    auto* dateLine = new QHBoxLayout;
    dateLine->addWidget(Edit2, 1);
    dateLine->addWidget(SpeedButton3);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("日  期:"), dateLine);
    form->addRow(QStringLiteral("用户名:"), combobox1);
    form->addRow(QStringLiteral("口  令:"), Edit1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton4);
    buttons->addStretch();
    buttons->addWidget(lb);
    buttons->addWidget(SpeedButton1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addLayout(setLine);
    layout->addWidget(path);
    layout->addSpacing(6);
    layout->addLayout(form);
    layout->addWidget(line);
    layout->addLayout(buttons);

    setTabOrder(Edit2, combobox1);
    setTabOrder(combobox1, Edit1);
    setTabOrder(Edit1, lb);

    connect(path, &QLineEdit::textChanged, this, &Tlogin::pathChanged);
    for (QLineEdit* edit : {path, Edit2, combobox1, Edit1})
        connect(edit, &QLineEdit::returnPressed, lb, &QPushButton::click);
    connect(lb, &QPushButton::clicked, this, &Tlogin::lbClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &Tlogin::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &Tlogin::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &Tlogin::SpeedButton3Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &Tlogin::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &Tlogin::SpeedButton5Click);

    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
    frame::centreOnScreen(this);
}

bool Tlogin::run() {
    m_succeeded = false;
    m_exitConfirmed = false;
    for (;;) {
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
    const shell::LoginSettings settings = shell::readLoginSettings();
    combobox1->setText(settings.userName);
    path->setText(settings.path);
    Edit1->setFocus();
}

void Tlogin::done(int result) {
    Q_UNUSED(result);
    Edit1->clear();
    shell::writeLoginSettings({combobox1->text(), path->text()});
    if (m_succeeded) {
        QDialog::done(QDialog::Accepted);
        return;
    }
    m_exitConfirmed = !m_confirmExit || m_confirmExit();
    if (m_exitConfirmed) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    // Leaving was refused: the dialog stays for another try.
    m_closeRefused = true;
    Edit1->setFocus();
}

void Tlogin::closeWithoutLogin() {
    m_succeeded = false;
    done(QDialog::Rejected);
}

void Tlogin::pathChanged() {
    Label4->setText(store::locationDisplayName(path->text()));
}

void Tlogin::lbClick() {
    const QString file = path->text().trimmed();
    if (file.isEmpty())
        return;

    const QDate date = shell::parseLoginDate(Edit2->text());
    if (!date.isValid()) {
        const frame::Prompt p = shell::invalidLoginDate();
        shell::tell(p.title, p.detail, p.main);
        Edit2->setFocus();
        Edit2->selectAll();
        return;
    }

    // The previous login (if any) ended when the main window released its locks before
    // showing this dialog again: no stale user may survive a failed attempt, or leaving the
    // program would release that user's lock in whatever account set is now open.
    m_dm->disconnect();
    m_dm->ctx().state = store::LoginState();

    store::AccountSetAccess access{file, {}};
    if (access.isServer()) {
        // The database user's password is asked for once a run.
        if (m_serverLocation != file && !chooseServer(file))
            return;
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
        result = shell::login(m_dm->ctx(), combobox1->text(), Edit1->text(), date);
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("登录失败：%1").arg(e.driverText()));
        return;
    }
    if (!result.ok()) {
        if (result.value.outcome == shell::LoginOutcome::WrongUserOrPassword) {
            Edit1->setFocus();
            Edit1->selectAll();
        }
        shell::show(this, result.result);
        return;
    }
    m_succeeded = true;
    accept();
}

void Tlogin::SpeedButton1Click() {
    closeWithoutLogin();
}

void Tlogin::SpeedButton2Click() {
    QFileDialog dialog(this, QStringLiteral("打开帐套"), store::programFolder(), kAccountSetFilter);
    dialog.setObjectName(QStringLiteral("openAccountSetDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty() && !files.first().isEmpty())
        path->setText(files.first());
}

void Tlogin::SpeedButton5Click() {
    chooseServer(path->text().trimmed());
}

bool Tlogin::chooseServer(const QString& location) {
    TserverF dialog(location, location == m_serverLocation ? m_serverPassword : QString(), this);
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return false;
    const store::AccountSetAccess chosen = dialog.access();
    m_serverLocation = chosen.location;
    m_serverPassword = chosen.password;
    path->setText(chosen.location);
    return true;
}

void Tlogin::SpeedButton3Click() {
    QDate date = shell::parseLoginDate(Edit2->text());
    if (TdateF::pick(date, this))
        Edit2->setText(date.toString(kDateFormat));
}

void Tlogin::SpeedButton4Click() {
    QFileDialog dialog(this, QStringLiteral("新建帐套"), newAccountSetFolder(), kAccountSetFilter);
    dialog.setObjectName(QStringLiteral("newAccountSetDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The overwrite question is asked below through the prompt window, after the default
    // extension has been added to the chosen name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("Kvz"));
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    QString target = dialog.selectedFiles().value(0);
    if (target.isEmpty())
        return;
    if (!target.endsWith(QStringLiteral(".kvz"), Qt::CaseInsensitive))
        target += QStringLiteral(".Kvz");

    const QFileInfo info(target);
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
    path->setText(target);
}
