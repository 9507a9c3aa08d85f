// The rights window, the user record window and the password window, driven through the
// desktop's navigator and the dialog script.

#include "desktop/mainwindow.h"
#include "shell/datamodule.h"
#include "shell/loginrules.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "shell/rights.h"
#include "store/password.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"
#include "tests/support/workstation.h"
#include "users/passworddialog.h"
#include "users/rightswindow.h"
#include "users/usereditor.h"
#include "users/userswindows.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using testsupport::Builder;
using testsupport::DialogScript;
using testsupport::DocumentSpec;
using testsupport::TempAccountSet;
using testsupport::Workstation;

namespace {

// Uses the same date Workstation logs in on, so checkLogin below asks about the same day.
const QDate kLoginDate = Workstation::defaultLoginDate();

// Returns the first top-level TFuseright, or null when none is open. Tests use null to show that a
// window closed or never opened.
TFuseright* rightsWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<TFuseright*>(w))
            return r;
    return nullptr;
}

// Types into a box as the user would: the text changes and textEdited fires.
void type(QLineEdit* box, const QString& text) {
    // QLineEdit::setText does not emit textEdited, so the signal is emitted here to make whatever
    // listens to it react as if the user had typed.
    box->setText(text);
    Q_EMIT box->textEdited(text);
}

// Reads the raw column value, with the digit-string column name quoted by quoteIdent.
QVariant right(const QSqlDatabase& db, const QString& userId, const QString& code) {
    return store::scalar(
        db, QStringLiteral("SELECT %1 FROM Useright WHERE USERID = ?").arg(store::quoteIdent(code)),
        {userId});
}

// A user counts as existing when the query returns a valid value. A USERID with no row yields
// nothing valid.
bool userExists(const QSqlDatabase& db, const QString& userId) {
    return store::scalar(db, QStringLiteral("SELECT 1 FROM Useright WHERE USERID = ?"), {userId})
        .isValid();
}

} // namespace

class UsersUiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void initTestCase() { usersui::registerWindows(); }
    void cleanup();
    void treeShowsGroupsLeavesAndImages();
    void toggleAndSaveRights();
    void withdrawingOwnRightTakesEffectAtNextOpening();
    void modifyRefusedForBuiltIns_data();
    void modifyRefusedForBuiltIns();
    void deleteUser();
    void newUserThroughRecordWindow();
    void recordWindowNavigatesAndCancels();
    void passwordWindow_data();
    void passwordWindow();
};

void UsersUiTest::initTestCase_data() {
    testsupport::addEngineRows();
}

// Deletes any rights window a test left open, so rightsWindow() in the next test cannot find a
// stale one. Also tears down the TjsF instance.
void UsersUiTest::cleanup() {
    if (TFuseright* w = rightsWindow())
        delete w;
    TjsF::destroyInstance();
}

void UsersUiTest::treeShowsGroupsLeavesAndImages() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QString(), true,
                           {QStringLiteral("108"), QStringLiteral("203")});
    TFuseright window(set.ctx());
    QString error;
    QVERIFY2(window.load(&error), qPrintable(error));
    QCOMPARE(window.windowTitle(), QStringLiteral("用户权限管理"));

    QTreeWidget* tree = window.rightsTree;
    // The tree has a single root whose CodeRole is empty, so it maps to no right code.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("所有权限"));
    QVERIFY(root->data(0, TFuseright::CodeRole).toString().isEmpty());
    const QVector<shell::RightGroup>& groups = shell::rightsTree();
    QCOMPARE(root->childCount(), groups.size());
    QStringList groupCaptions;
    // Groups and leaves are compared position by position with shell::rightsTree(), so the window
    // keeps the tree's order, and every group starts expanded.
    for (int g = 0; g < root->childCount(); ++g) {
        QTreeWidgetItem* group = root->child(g);
        groupCaptions << group->text(0);
        QVERIFY(group->isExpanded());
        QCOMPARE(group->childCount(), groups.at(g).leaves.size());
        for (int l = 0; l < group->childCount(); ++l) {
            QCOMPARE(group->child(l)->text(0), groups.at(g).leaves.at(l).caption);
            QCOMPARE(group->child(l)->data(0, TFuseright::CodeRole).toString(),
                     groups.at(g).leaves.at(l).code);
        }
    }
    QCOMPARE(groupCaptions, QStringList({"单据操作", "查询报表", "系统管理", "基础档案", "其它"}));
    // The pairings: the leaf named after a function grants the code that guards it.
    QCOMPARE(window.leaf(QStringLiteral("108"))->text(0), QStringLiteral("付款单"));
    QCOMPARE(window.leaf(QStringLiteral("109"))->text(0), QStringLiteral("收款单"));
    QCOMPARE(window.leaf(QStringLiteral("203"))->text(0), QStringLiteral("销售汇总表(商品)"));
    QCOMPARE(window.leaf(QStringLiteral("204"))->text(0), QStringLiteral("销售预定汇总表"));

    // The grid lists the users; the tree shows the current one's rights.
    QCOMPARE(window.userGrid->model()->rowCount(), 3);
    // After load the grid has 001, 002 and 003, and the first row, 001, is current.
    QCOMPARE(window.currentUserId(), QStringLiteral("001"));
    // ImageRole 0 goes with a granted leaf and 1 with a withheld one, as the toggle in
    // toggleAndSaveRights shows. So system's 108 shows 0, while 003's withheld 108 and 203 show 1
    // and its granted 109 shows 0.
    QCOMPARE(window.leaf(QStringLiteral("108"))->data(0, TFuseright::ImageRole).toInt(), 0);
    QVERIFY(window.selectUser(QStringLiteral("003")));
    QCOMPARE(window.leaf(QStringLiteral("108"))->data(0, TFuseright::ImageRole).toInt(), 1);
    QCOMPARE(window.leaf(QStringLiteral("203"))->data(0, TFuseright::ImageRole).toInt(), 1);
    QCOMPARE(window.leaf(QStringLiteral("109"))->data(0, TFuseright::ImageRole).toInt(), 0);
    QVERIFY(!window.leaf(QStringLiteral("108"))->icon(0).isNull());
}

void UsersUiTest::toggleAndSaveRights() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QString(), true,
                           {QStringLiteral("102")});
    TFuseright window(set.ctx());
    QVERIFY(window.load(nullptr));
    QVERIFY(window.selectUser(QStringLiteral("003")));
    QTreeWidgetItem* leaf = window.leaf(QStringLiteral("102"));
    QVERIFY(!leaf->data(0, TFuseright::GrantedRole).toBool());
    // A click on a group or the root changes nothing.
    window.toggleRight(leaf->parent());
    // The root has no code, so toggling it, like toggling a group, leaves every leaf as it was.
    window.toggleRight(window.rightsTree->topLevelItem(0));
    QVERIFY(!leaf->data(0, TFuseright::GrantedRole).toBool());
    // 102 was withheld, so this toggle grants it in the tree only, and its image becomes 0.
    window.toggleRight(leaf);
    QCOMPARE(leaf->data(0, TFuseright::ImageRole).toInt(), 0);
    // 305 was granted to 003, so this toggle withdraws it.
    window.toggleRight(window.leaf(QStringLiteral("305")));
    // Nothing is written before 保存权限.
    QCOMPARE(right(set.db(), QStringLiteral("003"), QStringLiteral("102")).toInt(), 0);
    // Moving to another user reloads the tree from the account set.
    QVERIFY(window.selectUser(QStringLiteral("001")));
    QVERIFY(window.selectUser(QStringLiteral("003")));
    // Switching to 001 and back reloads 003's rights from the store, so the unsaved toggle of 102
    // is lost.
    QVERIFY(!window.leaf(QStringLiteral("102"))->data(0, TFuseright::GrantedRole).toBool());

    window.toggleRight(window.leaf(QStringLiteral("102")));
    window.toggleRight(window.leaf(QStringLiteral("305")));
    // The script is made before the click so it records any prompt. An empty list shows the save
    // raised none.
    DialogScript script;
    window.saveRightsButton->click();
    QVERIFY(script.prompts().isEmpty());
    // Worked: 102 was toggled on and saved as 1, 305 was toggled off and saved as 0, and the
    // untouched 101 stays 1.
    QCOMPARE(right(set.db(), QStringLiteral("003"), QStringLiteral("102")).toInt(), 1);
    QCOMPARE(right(set.db(), QStringLiteral("003"), QStringLiteral("305")).toInt(), 0);
    QCOMPARE(right(set.db(), QStringLiteral("003"), QStringLiteral("101")).toInt(), 1);
}

void UsersUiTest::withdrawingOwnRightTakesEffectAtNextOpening() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access());
    QVERIFY(ws.connected);
    // Logs in as system with the default empty password, on the Workstation's fixed date.
    QVERIFY(ws.logIn(QStringLiteral("system")));
    DialogScript script;
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("usersAndRights")),
             shell::OpenResult::Opened);
    QPointer<TFuseright> window = rightsWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->currentUserId(), QStringLiteral("001"));
    // System withdraws its own 304 and saves. The refusal below shows that usersAndRights checks
    // this code when it opens.
    window->toggleRight(window->leaf(QStringLiteral("304")));
    window->saveRightsButton->click();
    // The open window stays usable.
    QVERIFY(window->isVisible());
    window->returnButton->click();
    // The return button leaves the window to a posted deferred delete. Sending those events now
    // destroys it, so the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);

    // The next opening, without a re-login, is refused.
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("usersAndRights")),
             shell::OpenResult::Refused);
    // The refusal raises exactly one prompt, with this main line, and opens no window.
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("注意：您没有此项操作的权限!")});
    QVERIFY(!rightsWindow());
}

void UsersUiTest::modifyRefusedForBuiltIns_data() {
    QTest::addColumn<QString>("user");
    // Only the built-in users 001 and 002 are refused. The ordinary 005 opens the editor in modify
    // mode.
    QTest::addColumn<QString>("detail"); // empty: the record window opens
    QTest::newRow("system") << "001"
                            << "注意:系统员是软件默认用户,您只可以修改口令!";
    QTest::newRow("orvanta") << "002"
                             << "注意:开发员是软件默认用户,您只可以修改口令!";
    QTest::newRow("System") << "005"
                            << "";
}

void UsersUiTest::modifyRefusedForBuiltIns() {
    QFETCH(QString, user);
    QFETCH(QString, detail);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("005"), QStringLiteral("System"), QString());
    TFuseright window(set.ctx());
    QVERIFY(window.load(nullptr));
    QVERIFY(window.selectUser(user));
    DialogScript script;
    QString modeSeen;
    // QCOMPARE and QVERIFY return from the function they sit in. Wrapping them in a void lambda
    // called at once lets a failure end only the checks, while the handler still returns its int.
    script.handle(QStringLiteral("TFuserda_ed"), [&](QDialog* d) {
        auto* editor = qobject_cast<TFuserda_ed*>(d);
        modeSeen = editor->mode() == TFuserda_ed::ModifyMode ? "modify" : "new";
        [&] {
            QCOMPARE(editor->userIdEdit->text(), user);
            QVERIFY(editor->userIdEdit->isReadOnly());
            QVERIFY(!editor->userNameEdit->isReadOnly());
            QVERIFY(editor->passwordEdit->text().isEmpty());
            QCOMPARE(editor->passwordEdit->echoMode(), QLineEdit::Password);
        }();
        // The editor is rejected, so nothing is saved in any row.
        return int(QDialog::Rejected);
    });
    window.modifyButton->click();
    if (detail.isEmpty()) {
        QCOMPARE(modeSeen, QStringLiteral("modify"));
        QVERIFY(script.prompts().isEmpty());
    } else {
        // An empty modeSeen shows the editor never opened for a built-in user.
        QVERIFY(modeSeen.isEmpty());
        QCOMPARE(script.prompts().size(), 1);
        QCOMPARE(script.prompts().first().title, QStringLiteral("Orvanta提示 ！"));
        QCOMPARE(script.prompts().first().detail, detail);
        QCOMPARE(script.prompts().first().main, QStringLiteral("不能修改记录!"));
    }
}

void UsersUiTest::deleteUser() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder builder(set.db());
    builder.user(QStringLiteral("003"), QStringLiteral("lisi"), QString())
        .user(QStringLiteral("004"), QStringLiteral("wang"), QString());
    // The document sets no headerTable. 003 becomes its maker, and it is voided like the one in
    // deleteChecksMakers.
    DocumentSpec doc;
    doc.number = QStringLiteral("cgrk100000");
    doc.maker = QStringLiteral("003");
    doc.zt = 4;
    doc.ckid = QStringLiteral("01");
    doc.lines = {{QStringLiteral("A"), 1, 2}};
    builder.document(doc);
    TFuseright window(set.ctx());
    QVERIFY(window.load(nullptr));
    DialogScript script;

    // The maker of one voided purchase inbound cannot be deleted.
    QVERIFY(window.selectUser(QStringLiteral("003")));
    window.deleteButton->click();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().detail, QStringLiteral("注意:当前用户不存在或已做业务!"));
    QCOMPARE(script.prompts().first().main, QStringLiteral("不能删除记录!"));
    QVERIFY(userExists(set.db(), QStringLiteral("003")));

    // system is refused before anything is counted.
    script.clear();
    // Built-in system is refused with its own detail. The existing comment says this happens
    // before documents are counted.
    QVERIFY(window.selectUser(QStringLiteral("001")));
    window.deleteButton->click();
    QCOMPARE(script.prompts().first().detail,
             QStringLiteral("注意:系统员是软件默认用户,您不可以删除!"));

    // A user without documents: asked first, deleted only on 确定.
    script.clear();
    QVERIFY(window.selectUser(QStringLiteral("004")));
    // The answer is queued before the click, so the confirmation prompt receives Cancel and 004
    // survives.
    script.answer(TjsF::Cancel);
    window.deleteButton->click();
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("确实要删除记录吗?")});
    QVERIFY(userExists(set.db(), QStringLiteral("004")));
    script.clear();
    script.answer(TjsF::OK);
    window.deleteButton->click();
    QVERIFY(!userExists(set.db(), QStringLiteral("004")));
    // Worked: 001, 002, 003 and 004 make four rows. After 004 is deleted three remain, so the grid
    // reloads after the delete.
    QCOMPARE(window.userGrid->model()->rowCount(), 3);
}

void UsersUiTest::newUserThroughRecordWindow() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    TFuseright window(set.ctx());
    QVERIFY(window.load(nullptr));
    DialogScript script;
    // All editing happens inside the handler, while the modal editor is open. The handler returns
    // the editor's own result once it has closed.
    script.handle(QStringLiteral("TFuserda_ed"), [&](QDialog* d) {
        auto* editor = qobject_cast<TFuserda_ed*>(d);
        [&] {
            QCOMPARE(editor->mode(), TFuserda_ed::NewMode);
            QVERIFY(!editor->NewButton->isHidden());
            QVERIFY(editor->NextButton->isHidden());
            QVERIFY(!editor->userIdEdit->isReadOnly());
            // Required boxes first.
            editor->SaveButton->click();
            // The save just before, with every box empty, produces the first expected prompt line,
            // "请录完必输项(带红*的)!".
            type(editor->userIdEdit, QStringLiteral("006"));
            type(editor->userNameEdit, QStringLiteral("zhao"));
            type(editor->typeEdit, QStringLiteral("会计"));
            // Twenty characters, more than the ten allowed for the record fields, so the password
            // is not limited like them.
            type(editor->passwordEdit, QStringLiteral("a-password-of-20-chr"));
            // Leaving with unsaved changes is refused.
            editor->ExitButton->click();
            // The refused exit above gives the second prompt line. This save stores the record,
            // after which the editor is unmodified and the code box is read-only.
            editor->SaveButton->click();
            QVERIFY(!editor->modified());
            QVERIFY(editor->userIdEdit->isReadOnly());
            QCOMPARE(editor->currentUserId(), QStringLiteral("006"));
        }();
        editor->ExitButton->click();
        return editor->result();
    });
    window.newButton->click();
    // Two prompt lines in this order: the empty save, then the exit with unsaved changes. The
    // successful save adds none.
    QCOMPARE(script.mainLines(), QStringList({QStringLiteral("请录完必输项(带红*的)!"),
                                              QStringLiteral("请先保存所作的修改!")}));
    QVERIFY(userExists(set.db(), QStringLiteral("006")));
    QVERIFY(store::verifyPassword(
        QStringLiteral("a-password-of-20-chr"),
        store::scalar(set.db(), QStringLiteral("SELECT PASSWORD FROM Useright WHERE USERID='006'"))
            .toString()));
    // The grid shows the new user as current, with nothing granted.
    QCOMPARE(window.currentUserId(), QStringLiteral("006"));
    // A user added through the window is granted nothing, as with users::insertUser.
    QVERIFY(!window.leaf(QStringLiteral("101"))->data(0, TFuseright::GrantedRole).toBool());
}

void UsersUiTest::recordWindowNavigatesAndCancels() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db())
        .user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("keep"))
        .user(QStringLiteral("004"), QStringLiteral("wang"), QString());
    TFuserda_ed editor(set.ctx());
    // The index counts from zero over the given ids, so 2 opens the editor on 003.
    editor.startModify({"001", "002", "003", "004"}, 2);
    QCOMPARE(editor.userNameEdit->text(), QStringLiteral("lisi"));
    QVERIFY(editor.NewButton->isHidden());
    DialogScript script;
    type(editor.userNameEdit, QStringLiteral("lisi2"));
    // Moving on with an unsaved edit is refused with one prompt, and the edited name stays in the
    // box.
    editor.NextButton->click();
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("请先保存所作的修改!")});
    QCOMPARE(editor.userNameEdit->text(), QStringLiteral("lisi2"));
    // Cancel reloads the stored record, so the name returns to lisi and the next move goes
    // through.
    editor.CancelButton->click();
    QCOMPARE(editor.userNameEdit->text(), QStringLiteral("lisi"));
    editor.NextButton->click();
    QCOMPARE(editor.userIdEdit->text(), QStringLiteral("004"));
    // First goes to 001, which is shown with its name box read-only.
    editor.FirstButton->click();
    // The built-in users are shown, not edited.
    QCOMPARE(editor.userNameEdit->text(), QStringLiteral("system"));
    QVERIFY(editor.userNameEdit->isReadOnly());
    editor.LastButton->click();
    QCOMPARE(editor.userIdEdit->text(), QStringLiteral("004"));
    // A save without typing a password keeps the stored one.
    editor.PriorButton->click();
    // Prior from 004 returns to 003. Only the type box is typed into, so the password box stays
    // empty.
    type(editor.typeEdit, QStringLiteral("会计"));
    editor.SaveButton->click();
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT TYPE FROM Useright WHERE USERID='003'"))
                 .toString(),
             QStringLiteral("会计"));
    // The stored password "keep" still works under the name lisi, since the earlier rename was
    // cancelled.
    QCOMPARE(shell::checkLogin(set.db(), QStringLiteral("lisi"), QStringLiteral("keep"), kLoginDate)
                 .value.outcome,
             shell::LoginOutcome::Ok);
}

// The two boxes must match exactly, case included. Two empty boxes count as a match and set an
// empty password.
void UsersUiTest::passwordWindow_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("changed");
    QTest::newRow("boxes differ") << "abc"
                                  << "abd" << false;
    QTest::newRow("case differs") << "abc"
                                  << "ABC" << false;
    QTest::newRow("same") << "abc"
                          << "abc" << true;
    QTest::newRow("longer than ten") << "0123456789-abcdef"
                                     << "0123456789-abcdef" << true;
    QTest::newRow("both empty") << ""
                                << "" << true;
}

void UsersUiTest::passwordWindow() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, changed);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("old"));
    Workstation ws(set.access());
    // lisi logs in with "old", so the password window changes 003's password.
    QVERIFY(ws.logIn(QStringLiteral("lisi"), QStringLiteral("old")));
    DialogScript script;
    // A QPointer, so the end of the test can check that the window was freed after closing.
    QPointer<TFchangpassword> seen;
    script.handle(QStringLiteral("TFchangpassword"), [&](QDialog* d) {
        auto* w = qobject_cast<TFchangpassword*>(d);
        seen = w;
        [&] {
            QCOMPARE(w->windowTitle(), QStringLiteral("更改口令"));
            QCOMPARE(w->passwordEdit->echoMode(), QLineEdit::Password);
            QCOMPARE(w->confirmEdit->echoMode(), QLineEdit::Password);
            QVERIFY(w->okButton->isDefault());
        }();
        w->passwordEdit->setText(first);
        w->confirmEdit->setText(second);
        // On a mismatch the window stays open and its result is not Accepted, so the handler
        // closes it with cancel.
        w->okButton->click();
        if (w->result() != QDialog::Accepted) {
            // Still open: the user gives up.
            w->cancelButton->click();
        }
        [&] {
            // Whatever the outcome, the boxes are empty once the window is closed.
            QVERIFY(w->passwordEdit->text().isEmpty());
            QVERIFY(w->confirmEdit->text().isEmpty());
        }();
        return w->result();
    });
    // No right is needed.
    store::exec(set.db(), QStringLiteral("UPDATE Useright SET \"304\" = 0 WHERE USERID = '003'"));
    // 304 was cleared for 003 just before, yet the route opens, so the password window checks no
    // right.
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("passwordChange")),
             shell::OpenResult::Opened);
    // Either outcome raises exactly one prompt: success with an empty detail, or the mismatch
    // lines.
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().title, QStringLiteral("Quillmark提示！"));
    if (changed) {
        QCOMPARE(script.prompts().first().main, QStringLiteral("口令已成功修改!"));
        QVERIFY(script.prompts().first().detail.isEmpty());
    } else {
        QCOMPARE(script.prompts().first().detail, QStringLiteral("请再输一次"));
        QCOMPARE(script.prompts().first().main, QStringLiteral("两次输入的口令不一样"));
    }
    const QString stored =
        store::scalar(set.db(), QStringLiteral("SELECT PASSWORD FROM Useright WHERE USERID='003'"))
            .toString();
    // Worked: "abc" and "abd" leave changed false, so "abc" fails and "old" still verifies. For
    // "same", "abc" verifies and "old" fails.
    QCOMPARE(store::verifyPassword(first, stored), changed);
    QCOMPARE(store::verifyPassword(QStringLiteral("old"), stored), !changed);
    // Skipped for an empty password, because every string contains the empty string.
    if (!first.isEmpty())
        QVERIFY(!stored.contains(first));
    QVERIFY(!seen); // created when opened and freed when closed
}

// QTEST_MAIN starts a full QApplication, since these tests create windows and dialogs.
QTEST_MAIN(UsersUiTest)
#include "tst_users_ui.moc"
