// The login dialog driven by its controls, with every modal dialog answered by the script:
// empty path, files that cannot be opened, refusals, a successful login, the exit
// confirmation, a new account set, the file and date buttons, and re-login.

#include "desktop/logindialog.h"
#include "desktop/serverdialog.h"
#include "shell/datamodule.h"
#include "shell/datepicker.h"
#include "shell/loginrules.h"
#include "shell/promptwindow.h"
#include "shell/settings.h"
#include "store/paths.h"
#include "store/sql.h"
#include "tests/support/dialogs.h"
#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

using testsupport::Builder;
using testsupport::DialogScript;
using testsupport::TempAccountSet;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate drops longer old content, and the result is true only if every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The dl column of the user's Useright row: the tests expect 1 after a successful login and 0 when
// the lock has been released or the user never logged in.
int loginLock(const QSqlDatabase& db, const QString& userName) {
    return store::scalar(db, QStringLiteral("SELECT dl FROM Useright WHERE USERM = ?"), {userName})
        .toInt();
}

// One workstation: an account set with user wang, the data module and the login dialog.
struct Station {
    // Adds user 101, wang, with password Pw-9, and saves login settings holding system and this
    // set's path, so each dialog starts from them. Members are built in the order they are
    // declared, so the set and dm exist before the dialog takes &dm.
    Station() {
        Builder(set.db()).periods(2026, 3).user(QStringLiteral("101"), QStringLiteral("wang"),
                                                QStringLiteral("Pw-9"));
        shell::writeLoginSettings({QStringLiteral("system"), set.path()});
    }
    TempAccountSet set;
    Tdm dm;
    // Built with a pointer to dm, which is declared before it and is destroyed after it.
    Tlogin dialog{&dm};
};

// Gives null if the dialog is not a Tlogin.
Tlogin* asLogin(QDialog* d) {
    return qobject_cast<Tlogin*>(d);
}

// Only fills the three boxes; it presses nothing.
void fillLogin(Tlogin* d, const QString& user, const QString& password, const QString& date) {
    d->userNameEdit->setText(user);
    d->passwordEdit->setText(password);
    d->dateEdit->setText(date);
}

} // namespace

class LoginDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void controlsAndShow();
    void emptyPathDoesNothing();
    void unusableFileThenGoodLogin_data();
    void unusableFileThenGoodLogin();
    void refusals_data();
    void refusals();
    void successFillsStateAndSettings();
    void leaving_data();
    void leaving();
    void newAccountSet_data();
    void newAccountSet();
    void fileAndDateButtons();
    void reloginReplacesState();
    void serverAccountSet();
};

void LoginDialogTest::initTestCase() {
    // Test mode sends QStandardPaths to test-only locations, so the settings file these tests
    // write and remove is not the user's real one.
    QStandardPaths::setTestModeEnabled(true);
}

void LoginDialogTest::init() {
    // Each test starts without a settings file.
    QFile::remove(shell::settingsFilePath());
}

void LoginDialogTest::cleanup() {
    // Destroys the shared TjsF and TdateF instances after each test.
    TjsF::destroyInstance();
    TdateF::destroyInstance();
}

void LoginDialogTest::controlsAndShow() {
    Station s;
    Tlogin& d = s.dialog;
    QCOMPARE(d.objectName(), QStringLiteral("Tlogin"));
    QCOMPARE(d.windowTitle(), QStringLiteral("登录窗口"));
    // Each name must belong to a widget in the dialog; the failure message is the missing name.
    for (const char* name : {"Label4", "path", "SpeedButton2", "Edit2", "SpeedButton3", "combobox1",
                             "Edit1", "lb", "SpeedButton4", "SpeedButton1"})
        QVERIFY2(d.findChild<QWidget*>(QString::fromLatin1(name)), name);
    QCOMPARE(d.loginButton->text(), QStringLiteral("登录"));
    QCOMPARE(d.newAccountSetButton->text(), QStringLiteral("新建帐套"));
    QCOMPARE(d.cancelButton->text(), QStringLiteral("取消"));
    QCOMPARE(d.passwordEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(d.dateEdit->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

    // Tab order: date, user name, password.
    QStringList chain;
    // Walks the focus chain from the date box and keeps the widgets that take Tab focus and are
    // not hidden, until three names are found.
    for (QWidget* w = d.dateEdit; chain.size() < 3; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus && !w->isHidden())
            chain << w->objectName();
    QCOMPARE(chain, (QStringList{QStringLiteral("Edit2"), QStringLiteral("combobox1"),
                                 QStringLiteral("Edit1")}));

    // These settings replace the ones Station wrote, so run is expected to show user wang.
    shell::writeLoginSettings({QStringLiteral("wang"), s.set.path()});
    DialogScript script;
    script.handle(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        Tlogin* t = asLogin(dlg);
        // Shown: settings read, password focused, the path hidden and named by Label4.
        [&] {
            QCOMPARE(t->userNameEdit->text(), QStringLiteral("wang"));
            QCOMPARE(t->path->text(), s.set.path());
            QCOMPARE(t->accountSetName->text(), QStringLiteral("测试帐套"));
            QVERIFY(!t->path->isVisible());
            QCOMPARE(t->focusWidget(), t->passwordEdit);
            // The name label follows the path: the folder is dropped, and although the folder name
            // has a dot, only the file's own extension .Kvz is removed.
            t->path->setText(QStringLiteral("/data/年度.2026/北方公司.Kvz"));
            QCOMPARE(t->accountSetName->text(), QStringLiteral("北方公司"));
        }();
        t->cancelButton->click();
        return dlg->result();
    });
    // run gives false when the dialog is cancelled, and no dialog the script did not expect
    // appeared.
    QVERIFY(!d.run());
    QVERIFY(script.unexpected().isEmpty());
}

void LoginDialogTest::emptyPathDoesNothing() {
    Station s;
    DialogScript script;
    script.handle(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        Tlogin* t = asLogin(dlg);
        t->path->clear();
        fillLogin(t, QStringLiteral("system"), QString(), QStringLiteral("2026-03-05"));
        // Both the button and Enter are tried; with an empty path neither one shows a prompt or
        // connects.
        t->loginButton->click();
        QTest::keyClick(t->passwordEdit, Qt::Key_Return);
        [&] {
            QVERIFY(script.shown().size() == 1); // nothing but this dialog
            QVERIFY(t->isVisible());
            QVERIFY(!s.dm.isConnected());
            QVERIFY(!t->loginSucceeded());
        }();
        t->cancelButton->click();
        return dlg->result();
    });
    QVERIFY(!s.dialog.run());
    QVERIFY(script.prompts().isEmpty());
    // system's lock stays at 0, so no login was attempted.
    QCOMPARE(loginLock(s.set.db(), QStringLiteral("system")), 0);
}

// Five unusable files: plain text, a database file that is not an account set, a truncated file, a
// file marked with a newer format, and a missing file.
void LoginDialogTest::unusableFileThenGoodLogin_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("other database") << "sqlite";
    QTest::newRow("cut short") << "truncated";
    QTest::newRow("newer format") << "newer";
    QTest::newRow("missing") << "missing";
}

void LoginDialogTest::unusableFileThenGoodLogin() {
    QFETCH(QString, kind);
    Station s;
    // The bad file sits next to the good account set.
    const QString bad = s.set.folder() + QStringLiteral("/坏帐套.Kvz");
    const QByteArray good = readFile(testsupport::builtTemplatePath());
    if (kind == QLatin1String("text")) {
        QVERIFY(writeFile(bad, "这不是帐套\n"));
    } else if (kind == QLatin1String("sqlite")) {
        QByteArray other = good;
        // The copy keeps the template's layout but has a different big-endian four-byte value at
        // offset 68.
        qToBigEndian<qint32>(0x12345678, other.data() + 68); // another program's file
        QVERIFY(writeFile(bad, other));
    } else if (kind == QLatin1String("truncated")) {
        // Half the template plus 100 bytes.
        QVERIFY(writeFile(bad, good.left(good.size() / 2 + 100)));
    } else if (kind == QLatin1String("newer")) {
        QByteArray newer = good;
        // Big-endian 99 at offset 60 marks the case the row calls a newer format.
        qToBigEndian<qint32>(99, newer.data() + 60);
        QVERIFY(writeFile(bad, newer));
    }
    // A snapshot of the file, empty for the missing case, to show that the login never writes to
    // it.
    const QByteArray before = readFile(bad);

    DialogScript script;
    script.handle(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        Tlogin* t = asLogin(dlg);
        fillLogin(t, QStringLiteral("system"), QString(), QStringLiteral("2026-03-05"));
        t->path->setText(bad);
        // The click shows one errorBox naming the file, and the dialog stays open and not
        // connected.
        t->loginButton->click();
        [&] {
            QCOMPARE(script.prompts().size(), 1);
            QCOMPARE(script.prompts().at(0).dialog, QStringLiteral("errorBox"));
            QVERIFY(script.prompts().at(0).main.contains(QStringLiteral("坏帐套")));
            QVERIFY(t->isVisible());
            QVERIFY(!t->loginSucceeded());
            QVERIFY(!s.dm.isConnected());
        }();
        // The dialog is still usable: the right file logs in.
        t->path->setText(s.set.path());
        // The dialog is still usable: a second click with the good path logs in and adds no
        // prompt.
        t->loginButton->click();
        return dlg->result();
    });
    QVERIFY(s.dialog.run());
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(s.dm.ctx().state.userName, QStringLiteral("system"));
    QCOMPARE(readFile(bad), before); // never written
    // The missing file was not created by the attempt.
    QCOMPARE(QFile::exists(bad), kind != QLatin1String("missing"));
    QVERIFY(script.unexpected().isEmpty());
}

void LoginDialogTest::refusals_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("otherHoldsLock");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    // trigger names the edit in which Enter is pressed, or lb for a click on 登录.
    QTest::addColumn<QString>("trigger");
    const QString caps = QStringLiteral("您是否因疏忽按下了Caps Lock键?");
    const QString wrong = QStringLiteral("用户名、密码错误!");
    const QString range = QStringLiteral("日期应在2026-03-01和2026-03-31之间");
    const QString outside = QStringLiteral("登录日期不在有效范围内？ 请确认!");
    // The expected texts come from shell::invalidLoginDate, so this row follows that function.
    const frame::Prompt badDate = shell::invalidLoginDate();
    // "trigger": 登录 clicked, or Enter pressed in that edit (one Enter, one attempt).
    QTest::newRow("Caps Lock") << "wang"
                               << "pW-9"
                               << "2026-03-05" << false << caps << wrong << "Edit1";
    // An unknown user gets the same texts as a wrong password.
    QTest::newRow("unknown user") << "li"
                                  << "Pw-9"
                                  << "2026-03-05" << false << caps << wrong << "combobox1";
    // The day before the first allowed date, 2026-03-01, is refused with the range shown in the
    // detail.
    QTest::newRow("day before") << "wang"
                                << "Pw-9"
                                << "2026-02-28" << false << range << outside << "Edit2";
    // The day after the last allowed date, 2026-03-31.
    QTest::newRow("day after") << "wang"
                               << "Pw-9"
                               << "2026-04-01" << false << range << outside << "lb";
    // 2026-02-30 is not a date at all.
    QTest::newRow("not a date") << "wang"
                                << "Pw-9"
                                << "2026-02-30" << false << badDate.detail << badDate.main
                                << "Edit2";
    // A second connection already holds wang's lock.
    QTest::newRow("logged in elsewhere")
        << "wang"
        << "Pw-9"
        << "2026-03-05" << true << QStringLiteral(" wang 已经登录!")
        << QStringLiteral("同一个人不能登录两次!") << "Edit1";
}

void LoginDialogTest::refusals() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, date);
    QFETCH(bool, otherHoldsLock);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    QFETCH(QString, trigger);
    Station s;
    // A second connection to the same account set stands for another workstation.
    auto other = s.set.connect();
    if (otherHoldsLock)
        QVERIFY(
            shell::login(*other, QStringLiteral("wang"), QStringLiteral("Pw-9"), QDate(2026, 3, 2))
                .ok());
    // The lock before the attempt; it must be the same after the refusal.
    const int lockBefore = loginLock(s.set.db(), QStringLiteral("wang"));

    DialogScript script;
    // Confirming the exit always gives true, so 取消 closes the dialog at once.
    s.dialog.setExitConfirmation([] { return true; });
    script.handle(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        Tlogin* t = asLogin(dlg);
        fillLogin(t, user, password, date);
        if (trigger == QLatin1String("lb"))
            t->loginButton->click();
        else
            QTest::keyClick(t->findChild<QLineEdit*>(trigger), Qt::Key_Return);
        [&] {
            QCOMPARE(script.prompts().size(), 1);
            const testsupport::PromptRecord& p = script.prompts().at(0);
            QCOMPARE(p.dialog, QStringLiteral("TjsF"));
            QCOMPARE(p.title, QStringLiteral("警告！"));
            QCOMPARE(p.detail, detail);
            QCOMPARE(p.main, main);
            QVERIFY(t->isVisible());
            // After a wrong user name or password, the password text is selected so it can be
            // typed again.
            if (main == QStringLiteral("用户名、密码错误!"))
                QCOMPARE(t->passwordEdit->selectedText(), password);
        }();
        t->cancelButton->click();
        return dlg->result();
    });
    // The dialog was cancelled after the refusal, so nobody is logged in and the lock is
    // unchanged.
    QVERIFY(!s.dialog.run());
    QVERIFY(!s.dm.ctx().state.loggedIn);
    QCOMPARE(loginLock(s.set.db(), QStringLiteral("wang")), lockBefore);
    QVERIFY(script.unexpected().isEmpty());
}

void LoginDialogTest::successFillsStateAndSettings() {
    Station s;
    // Enabled and given a company name, so the test can see both reach the state.
    Builder(s.set.db()).enabled(true);
    store::exec(s.set.db(), QStringLiteral("UPDATE GSXX SET GSQC = ?"),
                {QStringLiteral("北方商贸")});
    int connects = 0;
    // Counts the connected signals: one login must connect exactly once.
    QObject::connect(&s.dm, &Tdm::connected, [&] { ++connects; });

    DialogScript script;
    // lastMessageTime must lie between one second before this moment and the end of the login.
    const QDateTime before = QDateTime::currentDateTime();
    script.handle(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        Tlogin* t = asLogin(dlg);
        fillLogin(t, QStringLiteral("wang"), QStringLiteral("Pw-9"), QStringLiteral("2026-03-31"));
        // Enter in the password box logs in, once.
        QTest::keyClick(t->passwordEdit, Qt::Key_Return);
        // A single Enter in the password box logs in and shows no prompt.
        return dlg->result();
    });
    QVERIFY(s.dialog.run());
    QVERIFY(s.dialog.loginSucceeded());
    QVERIFY(script.prompts().isEmpty());
    QCOMPARE(connects, 1);

    const store::LoginState& st = s.dm.ctx().state;
    QCOMPARE(st.userId, QStringLiteral("101"));
    QCOMPARE(st.userName, QStringLiteral("wang"));
    // 2026-03-31 is the last day of period 3, which runs from 03-01 to 03-31.
    QCOMPARE(st.loginDate, QDate(2026, 3, 31));
    QCOMPARE(st.period, 3);
    QCOMPARE(st.periodStart, QDate(2026, 3, 1));
    QCOMPARE(st.periodEnd, QDate(2026, 3, 31));
    QVERIFY(st.lastMessageTime >= before.addSecs(-1));
    QVERIFY(st.lastMessageTime <= QDateTime::currentDateTime());
    QVERIFY(st.loggedIn);
    QVERIFY(st.enabled);
    QCOMPARE(s.dm.companyName(), QStringLiteral("北方商贸"));
    // Only wang's lock is set; system's stays at 0.
    QCOMPARE(loginLock(s.set.db(), QStringLiteral("wang")), 1);
    QCOMPARE(loginLock(s.set.db(), QStringLiteral("system")), 0);

    // Closing cleared the password and kept user name and path, never the password.
    QVERIFY(s.dialog.passwordEdit->text().isEmpty());
    const shell::LoginSettings saved = shell::readLoginSettings();
    QCOMPARE(saved.userName, QStringLiteral("wang"));
    QCOMPARE(saved.path, s.set.path());
    // The settings file itself is searched for the password text.
    const QByteArray ini = readFile(shell::settingsFilePath());
    QVERIFY(!ini.isEmpty());
    QVERIFY(!ini.contains("Pw-9"));
}

void LoginDialogTest::leaving_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("leave");
    // Three ways to leave, each with the answer stay and the answer leave: six rows.
    for (const char* how : {"取消", "Esc", "close box"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, stay").arg(QString::fromUtf8(how))))
            << QString::fromUtf8(how) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, leave").arg(QString::fromUtf8(how))))
            << QString::fromUtf8(how) << true;
    }
}

void LoginDialogTest::leaving() {
    QFETCH(QString, how);
    QFETCH(bool, leave);
    Station s;
    int asked = 0;
    // Counts the questions and gives the row's answer.
    s.dialog.setExitConfirmation([&] {
        ++asked;
        return leave;
    });
    int shown = 0;
    DialogScript script;
    script.handle(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        Tlogin* t = asLogin(dlg);
        // The first showing fills the boxes and tries to leave; any later showing logs in.
        if (++shown == 1) {
            fillLogin(t, QStringLiteral("wang"), QStringLiteral("typed"),
                      QStringLiteral("2026-03-05"));
            if (how == QLatin1String("取消"))
                t->cancelButton->click();
            else if (how == QLatin1String("Esc"))
                QTest::keyClick(t->passwordEdit, Qt::Key_Escape);
            else
                t->close();
            [&] {
                QCOMPARE(asked, 1);
                QVERIFY(t->passwordEdit->text().isEmpty());
                QCOMPARE(shell::readLoginSettings().userName, QStringLiteral("wang"));
                // Each way of leaving asks once, clears the password and keeps the user name; the
                // dialog is still visible only if the answer was stay.
                QCOMPARE(t->isVisible(), !leave);
            }();
            return dlg->result();
        }
        // Stayed: the dialog is shown again and the user can log in.
        fillLogin(t, QStringLiteral("wang"), QStringLiteral("Pw-9"), QStringLiteral("2026-03-05"));
        // The login after staying succeeds, which shows the dialog still works.
        t->loginButton->click();
        return dlg->result();
    });
    // run gives true only when the answer was stay and the login that followed succeeded.
    QCOMPARE(s.dialog.run(), !leave);
    QCOMPARE(asked, 1);
    QCOMPARE(shown, leave ? 1 : 2);
    QCOMPARE(s.dm.ctx().state.loggedIn, !leave);
    // After staying, wang's lock is 1 from the login; after leaving it stays 0.
    QCOMPARE(loginLock(s.set.db(), QStringLiteral("wang")), leave ? 0 : 1);
    QVERIFY(script.unexpected().isEmpty());
}

void LoginDialogTest::newAccountSet_data() {
    QTest::addColumn<QString>("typed"); // file name given in the save dialog
    QTest::addColumn<bool>("exists");   // a file of that name is already there
    QTest::addColumn<int>("answer");    // answer to the overwrite question
    QTest::addColumn<bool>("created");
    // An existing file replaced after 确定 to the overwrite question.
    QTest::newRow("replace, 确定") << "旧帐套.Kvz" << true << int(TjsF::OK) << true;
    QTest::newRow("replace, 取消") << "旧帐套.Kvz" << true << int(TjsF::Cancel) << false;
    QTest::newRow("new file") << "新帐套.Kvz" << false << int(TjsF::OK) << true;
    // A name without an extension gets .Kvz added.
    QTest::newRow("extension added") << "分公司" << false << int(TjsF::OK) << true;
}

void LoginDialogTest::newAccountSet() {
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, created);
    Station s;
    // chosen is the name given in the save dialog; target is where the file must end up, with .Kvz
    // added when it is missing.
    const QString chosen = s.set.folder() + QLatin1Char('/') + typed;
    const QString target =
        typed.endsWith(QStringLiteral(".Kvz")) ? chosen : chosen + QStringLiteral(".Kvz");
    // The old content, compared in the row where the overwrite is cancelled.
    const QByteArray old = "an old account set that the user chose to replace";
    if (exists)
        QVERIFY(writeFile(target, old));

    DialogScript script;
    // The answer given to the overwrite question.
    script.answer(answer);
    script.handleOnce(QStringLiteral("newAccountSetDialog"), [&](QDialog* dlg) {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        [&] {
            QVERIFY(fd);
            QCOMPARE(fd->acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(fd->testOption(QFileDialog::DontUseNativeDialog));
            // Run from the build tree, the dialog starts in the program folder.
            QCOMPARE(fd->directory().canonicalPath(), QDir(store::programFolder()).canonicalPath());
            QCOMPARE(fd->nameFilters(), QStringList{QStringLiteral("帐套文件 (*.Kvz)")});
        }();
        fd->selectFile(chosen);
        return int(QDialog::Accepted);
    });
    s.dialog.path->setText(s.set.path());
    // Creates the account set directly, without showing the login dialog.
    s.dialog.createAccountSet();

    // The overwrite question appears only when the file already exists.
    QCOMPARE(script.prompts().size(), exists ? 1 : 0);
    if (exists)
        QCOMPARE(script.prompts().at(0).main, QStringLiteral("要用新帐套替换它吗?"));
    // When the overwrite is cancelled, the old file and the path box both stay as they were.
    if (!created) {
        QCOMPARE(readFile(target), old);
        QCOMPARE(s.dialog.path->text(), s.set.path());
        return;
    }
    // A new file is the template's copy; a file written over holds the template's content
    // with a new restore mark, so that whoever still had it open notices.
    if (exists)
        QCOMPARE(QFileInfo(target).size(), QFileInfo(store::templatePath()).size());
    else
        QCOMPARE(readFile(target), readFile(store::templatePath()));
    // The path box moves to the new file, and the name label shows its name without the folder or
    // extension, for example 分公司.
    QCOMPARE(s.dialog.path->text(), target);
    QCOMPARE(s.dialog.accountSetName->text(), QFileInfo(target).completeBaseName());

    // The next 登录 uses the new account set: the template's users, not enabled.
    script.handle(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        Tlogin* t = asLogin(dlg);
        t->path->setText(target);
        fillLogin(t, QStringLiteral("system"), QString(), QStringLiteral("2026-03-05"));
        t->loginButton->click();
        return dlg->result();
    });
    // Logging in as system with an empty password opens the new file, which is not enabled.
    QVERIFY(s.dialog.run());
    QCOMPARE(s.dm.ctx().path(), target);
    QVERIFY(!s.dm.ctx().state.enabled);
    QVERIFY(script.unexpected().isEmpty());
}

void LoginDialogTest::fileAndDateButtons() {
    Station s;
    Tlogin& d = s.dialog;
    d.path->setText(s.set.path());
    const QString otherFile = s.set.folder() + QStringLiteral("/另一个.Kvz");
    // A copy of the set under another name, to choose in the file dialog.
    QVERIFY(QFile::copy(s.set.path(), otherFile));

    DialogScript script;
    script.handleOnce(QStringLiteral("openAccountSetDialog"), [&](QDialog* dlg) {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        [&] {
            QVERIFY(fd);
            QCOMPARE(fd->acceptMode(), QFileDialog::AcceptOpen);
            QVERIFY(fd->testOption(QFileDialog::DontUseNativeDialog));
            // Run from the build tree, the dialog starts in the program folder.
            QCOMPARE(fd->directory().canonicalPath(), QDir(store::programFolder()).canonicalPath());
            QCOMPARE(fd->nameFilters(), QStringList{QStringLiteral("帐套文件 (*.Kvz)")});
        }();
        fd->selectFile(otherFile);
        // The dialog is rejected even though a file was selected, so the path stays unchanged.
        return int(QDialog::Rejected);
    });
    d.chooseFileButton->click();
    QCOMPARE(d.path->text(), s.set.path()); // cancelled: unchanged
    script.handleOnce(QStringLiteral("openAccountSetDialog"), [&](QDialog* dlg) {
        qobject_cast<QFileDialog*>(dlg)->selectFile(otherFile);
        return int(QDialog::Accepted);
    });
    d.chooseFileButton->click();
    // Accepted, the path takes the chosen file, and the name label becomes 另一个.
    QCOMPARE(d.path->text(), otherFile);
    QCOMPARE(d.accountSetName->text(), QStringLiteral("另一个"));

    d.dateEdit->setText(QStringLiteral("2026-03-15"));
    QDate seen;
    script.handleOnce(QStringLiteral("TdateF"), [&](QDialog* dlg) {
        auto* picker = qobject_cast<TdateF*>(dlg);
        // Records the date the picker opened on, which must be the one in the box.
        seen = picker->date();
        picker->setDate(QDate(2026, 3, 20));
        // The picker is rejected after its date was changed, so the box keeps 03-15.
        return int(QDialog::Rejected);
    });
    d.datePickerButton->click();
    QCOMPARE(seen, QDate(2026, 3, 15)); // opened on the date in the box
    QCOMPARE(d.dateEdit->text(), QStringLiteral("2026-03-15"));
    script.handleOnce(QStringLiteral("TdateF"), [&](QDialog* dlg) {
        qobject_cast<TdateF*>(dlg)->setDate(QDate(2026, 3, 20));
        return int(QDialog::Accepted);
    });
    d.datePickerButton->click();
    // Accepted, the box takes the picker's date in yyyy-MM-dd form.
    QCOMPARE(d.dateEdit->text(), QStringLiteral("2026-03-20"));
    QVERIFY(script.unexpected().isEmpty());
}

void LoginDialogTest::reloginReplacesState() {
    Station s;
    DialogScript script;
    script.handleOnce(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        fillLogin(asLogin(dlg), QStringLiteral("system"), QString(), QStringLiteral("2026-03-05"));
        asLogin(dlg)->loginButton->click();
        return dlg->result();
    });
    QVERIFY(s.dialog.run());
    QCOMPARE(s.dm.ctx().state.userName, QStringLiteral("system"));

    // Re-login as the main window does it: release the lock, close, show the dialog again.
    store::exec(s.dm.db(), QStringLiteral("UPDATE Useright SET dl = 0 WHERE USERM = ?"),
                {s.dm.ctx().state.userName});
    // After the lock is released the data module disconnects, so the next run starts without a
    // connection.
    s.dm.disconnect();
    int shown = 0;
    script.handle(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        Tlogin* t = asLogin(dlg);
        ++shown;
        // A wrong password first, in the same showing as the correct one.
        fillLogin(t, QStringLiteral("wang"), QStringLiteral("wrong"), QStringLiteral("2026-03-06"));
        t->loginButton->click();
        // A failed attempt leaves no user behind whose lock leaving would release.
        [&] {
            // The failed attempt left neither a login nor a user name in the state.
            QVERIFY(!s.dm.ctx().state.loggedIn);
            QVERIFY(s.dm.ctx().state.userName.isEmpty());
        }();
        t->passwordEdit->setText(QStringLiteral("Pw-9"));
        // The second click with Pw-9 succeeds in the same showing, so the dialog was shown once.
        t->loginButton->click();
        return dlg->result();
    });
    QVERIFY(s.dialog.run());
    QCOMPARE(shown, 1);
    const store::LoginState& st = s.dm.ctx().state;
    QCOMPARE(st.userName, QStringLiteral("wang"));
    // The state now holds wang, the new date and wang's lock, and system's lock stays at 0.
    QCOMPARE(st.loginDate, QDate(2026, 3, 6));
    QCOMPARE(loginLock(s.set.db(), QStringLiteral("wang")), 1);
    QCOMPARE(loginLock(s.set.db(), QStringLiteral("system")), 0);
    QVERIFY(script.unexpected().isEmpty());
}

// An account set on a database server: 服务器 takes the server's entries and creates the
// account set there, 登录 opens it without asking again, the settings keep the location but
// never the database password, and the next run asks for the password before it connects.
void LoginDialogTest::serverAccountSet() {
    // Without a database server the test is skipped with the reason given.
    const QString skip = testsupport::pgSkipReason();
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QString error;
    // Resets the server's test database and shows the error text if that fails.
    QVERIFY2(testsupport::resetPgPublic(&error), qPrintable(error));
    const store::AccountSetAccess server = testsupport::pgPublicAccess();
    store::ServerAddress address;
    // Splits the location into host, port, database and user for filling the server dialog.
    QVERIFY(store::parseServerLocation(server.location, &address));
    Station s;

    DialogScript script;
    // Fills the server dialog and presses its new-account-set button once.
    script.handleOnce(QStringLiteral("TserverF"), [&](QDialog* dlg) {
        auto* f = qobject_cast<TserverF*>(dlg);
        f->hostEdit->setText(address.host);
        f->portEdit->setText(QString::number(address.port));
        f->databaseEdit->setText(address.database);
        f->userEdit->setText(address.user);
        f->passwordEdit->setText(server.password);
        f->newAccountSetButton->click(); // 新建帐套
        return dlg->result();
    });
    script.answer(QDialog::Accepted); // 新帐套已建立
    s.dialog.chooseServerAccountSet();
    // One message naming the database.
    QCOMPARE(script.mainLines(),
             QStringList{QStringLiteral("新帐套已建立在数据库“%1”中。").arg(address.database)});
    QCOMPARE(s.dialog.path->text(), server.location);
    // The name label reads database（host）.
    QCOMPARE(s.dialog.accountSetName->text(),
             QStringLiteral("%1（%2）").arg(address.database, address.host));

    script.handle(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        Tlogin* t = asLogin(dlg);
        t->path->setText(server.location);
        fillLogin(t, QStringLiteral("system"), QString(), QStringLiteral("2026-03-05"));
        t->loginButton->click();
        return dlg->result();
    });
    QVERIFY(s.dialog.run());
    QCOMPARE(s.dm.ctx().path(), server.location);
    // system's lock is set on the server.
    QCOMPARE(loginLock(s.dm.db(), QStringLiteral("system")), 1);
    QCOMPARE(shell::readLoginSettings().path, server.location);
    // The settings file contains no trace of the database password.
    QVERIFY(!readFile(shell::settingsFilePath()).contains(server.password.toUtf8()));
    // Releases every lock and disconnects, so the second dialog can log in as system again.
    store::exec(s.dm.db(), QStringLiteral("UPDATE Useright SET dl = 0"));
    s.dm.disconnect();

    // Another run: the location comes from the settings, the password is asked for; a wrong
    // one is refused at 确定 by the server dialog itself, in Chinese, which stays open with
    // the password selected; given up with 取消 it is asked for again at the next 登录.
    Tdm dm;
    // A fresh data module and dialog, so the location can only come from the settings.
    Tlogin again(&dm);
    // Counts the showings of the server dialog; two are expected, one cancelled and one accepted.
    int asked = 0;
    script.handleOnce(QStringLiteral("TserverF"), [&](QDialog* dlg) {
        auto* f = qobject_cast<TserverF*>(dlg);
        ++asked;
        f->passwordEdit->setText(server.password + QStringLiteral("-wrong"));
        f->okButton->click();
        [&] {
            // Still Rejected after 确定 with the wrong password, so the dialog stayed open; it
            // showed a message and put focus back on the password.
            QCOMPARE(dlg->result(), int(QDialog::Rejected)); // not accepted: still open
            QVERIFY(!script.prompts().isEmpty());
            const QString told = script.prompts().constLast().main;
            QVERIFY2(told.contains(QStringLiteral("拒绝了用户“%1”的口令").arg(address.user)),
                     qPrintable(told));
            QCOMPARE(f->focusWidget(), f->passwordEdit);
            QVERIFY(!f->schemaEdit->placeholderText().isEmpty());
        }();
        f->cancelButton->click();
        return dlg->result();
    });
    script.handleOnce(QStringLiteral("TserverF"), [&](QDialog* dlg) {
        auto* f = qobject_cast<TserverF*>(dlg);
        ++asked;
        [&] {
            QCOMPARE(f->hostEdit->text(), address.host);
            QCOMPARE(f->databaseEdit->text(), address.database);
            // The second showing has the host and database but no password, because none was kept.
            QVERIFY(f->passwordEdit->text().isEmpty());
        }();
        f->passwordEdit->setText(server.password);
        f->okButton->click();
        return dlg->result();
    });
    script.handle(QStringLiteral("Tlogin"), [&](QDialog* dlg) {
        Tlogin* t = asLogin(dlg);
        fillLogin(t, QStringLiteral("system"), QString(), QStringLiteral("2026-03-05"));
        t->loginButton->click();
        // The first 登录 ends when the first server dialog is cancelled; a second click shows the
        // server dialog again and logs in.
        if (!t->loginSucceeded())
            t->loginButton->click();
        return dlg->result();
    });
    // Answers the message the server dialog shows.
    script.answer(QDialog::Accepted); // the server dialog's message
    QVERIFY(again.run());
    // The server dialog was shown twice, and the login opened the server location.
    QCOMPARE(asked, 2);
    QCOMPARE(dm.ctx().path(), server.location);
    QVERIFY(script.unexpected().isEmpty());
}

QTEST_MAIN(LoginDialogTest)
#include "tst_login_dialog.moc"
