// The navigator: the order of the checks and their prompts on every route, opening windows
// through the registry, module locks tied to the windows, pop-up menus, and the lock clearing
// functions.

#include "frame/ui/modal.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QtTest>

using testsupport::Builder;
using testsupport::DialogScript;
using testsupport::TempAccountSet;

namespace {

// Drives shell::Navigator::openRoute through whole routes and checks four things: the result, the
// prompts DialogScript captured, the windows the registry factories built, and which netkey rows
// stayed busy. Windows come from factories registered per class with
// shell::Routes::registerWindow, mostly through FakeWindow. A test thereby decides whether a class
// exists, what its factory returns, whether it throws and who keeps the module lock. Popup menus
// go through a replaceable runner, so no menu is shown. cleanup resets the runner and the TjsF
// instance after every test.
void logIn(store::LoginContext& ctx, const QString& id, const QString& name, bool enabled) {
    ctx.state.userId = id;
    ctx.state.userName = name;
    ctx.state.loggedIn = true;
    ctx.state.enabled = enabled;
}

// Any non-zero sy counts as locked. A missing row reads as not locked.
bool moduleLocked(const QSqlDatabase& db, const QString& kind) {
    return store::scalar(db, QStringLiteral("SELECT sy FROM netkey WHERE djmc = ?"), {kind})
               .toInt() != 0;
}

// A count of zero means no route left a lock behind.
int lockedCount(const QSqlDatabase& db) {
    return store::scalar(db, QStringLiteral("SELECT count(*) FROM netkey WHERE sy <> 0")).toInt();
}

// Runs pending deleteLater deletions, then other posted events, at once without an event loop. A
// window's destruction after close(), and whatever it releases, can then be checked on the next
// line.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Registers a plain window under `windowClass` for the lifetime of the object and counts the
// windows it made.
class FakeWindow {
public:
    // The factory captures this, so the FakeWindow must outlive every openRoute that can reach its
    // class. Each call counts itself, records the route and widget, and names the widget after the
    // class. The dialog flag makes a QDialog for routes that run their window modally.
    explicit FakeWindow(const QString& windowClass, bool dialog = false) : m_class(windowClass) {
        shell::Routes::registerWindow(windowClass,
                                      [this, dialog](shell::OpenContext& c) -> QWidget* {
                                          ++created;
                                          lastRoute = c.route;
                                          QWidget* w = dialog ? new QDialog : new QWidget;
                                          w->setObjectName(m_class);
                                          last = w;
                                          return w;
                                      });
    }
    // Unregisters first, so no later open reaches a dead factory. It then deletes the last widget,
    // which is a no-op once the QPointer has gone null.
    ~FakeWindow() {
        shell::Routes::unregisterWindow(m_class);
        delete last.data();
    }
    int created = 0;
    const shell::Route* lastRoute = nullptr;
    // A QPointer, so it turns null when the navigator or Qt deletes the window. Tests use this to
    // see that a window was freed.
    QPointer<QWidget> last;

private:
    QString m_class;
};

} // namespace

class NavigatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void cleanup();
    void enabledCheckOnEveryRow_data();
    void enabledCheckOnEveryRow();
    void rightsCheckOnEveryRow_data();
    void rightsCheckOnEveryRow();
    void windowHoldsTheLockUntilClosed();
    void busyKindNamesTheHolder();
    void unavailableWindowTakesNoLock();
    void windowRefusingToOpenReleasesTheLock();
    void windowOwningItsLockReleasesIt();
    void modalWindowIsRunAndFreed();
    void popupOpensTheChosenList();
    void clearingFunctionsTellWhatTheyDid();
    void wizardRefusedWhenEnabled();
    void databaseErrorIsShownNotThrown();
};

void NavigatorTest::initTestCase_data() {
    testsupport::addEngineRows();
}

// setPopupRunner is static. A runner that captures a finished test's locals by reference would
// otherwise be called by the next test.
void NavigatorTest::cleanup() {
    shell::Navigator::setPopupRunner(nullptr);
    TjsF::destroyInstance();
}

// One data row per route id, so every route is tried.
void NavigatorTest::enabledCheckOnEveryRow_data() {
    QTest::addColumn<QString>("id");
    for (const shell::Route& route : shell::routes())
        QTest::newRow(qPrintable(route.id)) << route.id;
}

// The context is logged in but not enabled. Routes with the enabled check must refuse, and all
// others must get past it.
void NavigatorTest::enabledCheckOnEveryRow() {
    QFETCH(QString, id);
    const shell::Route* route = shell::findRoute(id);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), false);
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    // An empty choice stands for a cancelled popup, so popup routes return without opening
    // anything.
    shell::Navigator::setPopupRunner([](QMenu*, const QPoint&) { return QString(); });
    int relogins = 0;
    nav.setReloginHandler([&relogins] { ++relogins; });
    DialogScript script;

    const shell::OpenResult result = nav.openRoute(id);
    // Looks only at the first prompt. A route without the check may still prompt for other
    // reasons, but not with the not-enabled text.
    const bool enabledPrompt = !script.prompts().isEmpty() &&
                               script.prompts().first().main == QStringLiteral("账套还未启用!");
    if (route->enabledCheck) {
        QCOMPARE(result, shell::OpenResult::Refused);
        QCOMPARE(script.prompts().size(), 1);
        QCOMPARE(script.prompts().first().title, route->promptTitle);
        QCOMPARE(script.prompts().first().detail,
                 QStringLiteral("请单击欢迎使用-账套启用向导来启用帐套!"));
        // No lock remains after the refusal, so the enabled check decides before any module lock
        // is kept.
        QCOMPARE(lockedCount(set.db()), 0);
    } else {
        // Rows without E stay available before the account set is enabled.
        QVERIFY(!enabledPrompt);
        QVERIFY(result != shell::OpenResult::Refused);
    }
    QVERIFY(script.unexpected().isEmpty());
}

// Only routes with a rightCode get a row.
void NavigatorTest::rightsCheckOnEveryRow_data() {
    QTest::addColumn<QString>("id");
    for (const shell::Route& route : shell::routes())
        if (!route.rightCode.isEmpty())
            QTest::newRow(qPrintable(route.id)) << route.id;
}

// User 003 lacks every code the route checks, and the context is enabled, so the rights check is
// the one that refuses. A window is registered under the route's class, or under none for routes
// without one, so a missing class cannot be the cause.
void NavigatorTest::rightsCheckOnEveryRow() {
    QFETCH(QString, id);
    const shell::Route* route = shell::findRoute(id);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    // A route open to any of several rights is refused only without every one of them.
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("1"), true,
                           route->rightCodes());
    logIn(set.ctx(), QStringLiteral("003"), QStringLiteral("lisi"), true);
    FakeWindow window(route->windowClass.isEmpty() ? QStringLiteral("none") : route->windowClass);
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    bool popupShown = false;
    shell::Navigator::setPopupRunner([&popupShown](QMenu*, const QPoint&) {
        popupShown = true;
        return QString();
    });
    DialogScript script;
    QCOMPARE(nav.openRoute(id), shell::OpenResult::Refused);
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().title, QStringLiteral("警告！"));
    QCOMPARE(script.prompts().first().detail, QStringLiteral("请与您的系统管理员联系"));
    QCOMPARE(script.prompts().first().main, QStringLiteral("注意：您没有此项操作的权限!"));
    // Nothing was created, no popup appeared and no lock remains, so rights are checked before the
    // window, the popup and the lock.
    QCOMPARE(window.created, 0);
    QVERIFY(!popupShown);
    QCOMPARE(lockedCount(set.db()), 0);
}

// An opened document window holds its kind's lock for as long as it exists and is listed by
// openWindows.
void NavigatorTest::windowHoldsTheLockUntilClosed() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), true);
    FakeWindow window(QStringLiteral("TFrmcgrk"));
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    DialogScript script;
    QCOMPARE(nav.openRoute(QStringLiteral("purchaseInbound")), shell::OpenResult::Opened);
    QCOMPARE(window.created, 1);
    QVERIFY(window.last && window.last->isVisible());
    QCOMPARE(window.lastRoute, shell::findRoute(QStringLiteral("purchaseInbound")));
    QVERIFY(moduleLocked(set.db(), QStringLiteral("cgrk")));
    QCOMPARE(nav.openWindows().size(), 1);
    QVERIFY(script.prompts().isEmpty());

    // Closing the window (also in the middle of an edit) frees the kind.
    window.last->close();
    // No deleteLater was called here, yet the window is gone after the flush. Closing it therefore
    // leads to its deletion, which frees cgrk and removes it from openWindows.
    flushDeletes();
    QVERIFY(!window.last);
    QVERIFY(!moduleLocked(set.db(), QStringLiteral("cgrk")));
    QVERIFY(nav.openWindows().isEmpty());
}

// Two navigators on two connections race for one kind. The refused one gets a single prompt naming
// the holder, and its factory is never called.
void NavigatorTest::busyKindNamesTheHolder() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("1"));
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), true);
    auto second = set.connect();
    logIn(*second, QStringLiteral("003"), QStringLiteral("lisi"), true);
    FakeWindow window(QStringLiteral("TFrmcgrk"));
    shell::Navigator first(set.ctx(), nullptr, nullptr);
    shell::Navigator other(*second, nullptr, nullptr);
    DialogScript script;

    QCOMPARE(first.openRoute(QStringLiteral("purchaseInbound")), shell::OpenResult::Opened);
    QPointer<QWidget> firstWindow = window.last;
    QCOMPARE(other.openRoute(QStringLiteral("purchaseInbound")), shell::OpenResult::Refused);
    QCOMPARE(window.created, 1);
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().title, QStringLiteral("Quillmark提示 ！"));
    // The stored holder text keeps its surrounding spaces, so the name sits between double spaces
    // in the detail.
    QCOMPARE(script.prompts().first().detail, QStringLiteral("注意： system  正在使用当前模块!"));
    QCOMPARE(script.prompts().first().main, QStringLiteral("请稍后再尝试使用!"));

    firstWindow->close();
    flushDeletes();
    // Once the first window has gone, the second workstation opens the kind and becomes the
    // holder.
    QCOMPARE(other.openRoute(QStringLiteral("purchaseInbound")), shell::OpenResult::Opened);
    QCOMPARE(window.created, 2);
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT sm FROM netkey WHERE djmc = 'cgrk'"))
                 .toString(),
             QStringLiteral(" lisi "));
}

// With no factory registered for the route's class, the result is NotAvailable, the prompt names
// the route's caption, and no lock is left.
void NavigatorTest::unavailableWindowTakesNoLock() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), true);
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    DialogScript script;
    QVERIFY(!shell::Routes::isRegistered(QStringLiteral("Tfxsck")));
    QCOMPARE(nav.openRoute(QStringLiteral("salesOutbound")), shell::OpenResult::NotAvailable);
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().title, QStringLiteral("提示！"));
    QCOMPARE(script.prompts().first().main, QStringLiteral("该功能尚未提供!"));
    QVERIFY(script.prompts().first().detail.contains(QStringLiteral("销售出库")));
    QCOMPARE(lockedCount(set.db()), 0);

    // A busy kind is still reported as busy, not as missing.
    auto other = set.connect();
    // Another user on another connection takes xsck first.
    logIn(*other, QStringLiteral("002"), QStringLiteral("orvanta"), true);
    auto held = shell::ModuleLock::take(*other, QStringLiteral("xsck"));
    QVERIFY(held);
    // Clears the captured prompts so first() is the prompt from the next open.
    script.clear();
    // The busy lock is reported ahead of the missing window, as Refused rather than NotAvailable.
    QCOMPARE(nav.openRoute(QStringLiteral("salesOutbound")), shell::OpenResult::Refused);
    QCOMPARE(script.prompts().first().detail, QStringLiteral("注意： orvanta  正在使用当前模块!"));
}

// A factory returning null gives Refused, and one that throws a database error gives Failed. In
// both cases the lock taken for the window must be released.
void NavigatorTest::windowRefusingToOpenReleasesTheLock() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), true);
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    bool lockedWhileCreating = false;
    shell::Routes::registerWindow(QStringLiteral("TFqtrk"), [&](shell::OpenContext& c) -> QWidget* {
        lockedWhileCreating = moduleLocked(c.ctx.db(), QStringLiteral("qtrk"));
        return nullptr;
    });
    shell::Routes::registerWindow(QStringLiteral("TFqtck"), [](shell::OpenContext&) -> QWidget* {
        throw store::DbError(QStringLiteral("SELECT"), QStringLiteral("disk I/O error"));
    });
    DialogScript script;
    QCOMPARE(nav.openRoute(QStringLiteral("otherInbound")), shell::OpenResult::Refused);
    // The kind was already locked while the factory ran, so the lock is taken before the window is
    // created.
    QVERIFY(lockedWhileCreating);
    QVERIFY(!moduleLocked(set.db(), QStringLiteral("qtrk")));
    QCOMPARE(nav.openRoute(QStringLiteral("otherOutbound")), shell::OpenResult::Failed);
    QVERIFY(!moduleLocked(set.db(), QStringLiteral("qtck")));
    // One prompt across both opens: the null return is refused without a prompt, and only the
    // thrown error shows an error box.
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().dialog, QStringLiteral("errorBox"));
    shell::Routes::unregisterWindow(QStringLiteral("TFqtrk"));
    shell::Routes::unregisterWindow(QStringLiteral("TFqtck"));
}

// The factory moves the lock into the window with takeLock, so the window's lifetime alone decides
// when the kind is freed.
void NavigatorTest::windowOwningItsLockReleasesIt() {
    // A document window that keeps the lock object as its own member.
    class DocumentWindow : public QWidget {
    public:
        explicit DocumentWindow(std::unique_ptr<shell::ModuleLock> lock) : m_lock(std::move(lock)) {
            setObjectName(QStringLiteral("TFzk"));
        }
        bool holdsLock() const { return m_lock != nullptr; }

    private:
        std::unique_ptr<shell::ModuleLock> m_lock;
    };
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), true);
    QPointer<DocumentWindow> made;
    shell::Routes::registerWindow(QStringLiteral("TFzk"),
                                  [&made](shell::OpenContext& c) -> QWidget* {
                                      made = new DocumentWindow(c.takeLock());
                                      return made;
                                  });
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    DialogScript script;
    QCOMPARE(nav.openRoute(QStringLiteral("transfer")), shell::OpenResult::Opened);
    QVERIFY(made && made->holdsLock());
    // No child named moduleLock exists, so the navigator attached no lock holder of its own once
    // the window had taken the lock.
    QVERIFY(!made->findChild<QObject*>(QStringLiteral("moduleLock")));
    QVERIFY(moduleLocked(set.db(), QStringLiteral("zk")));
    made->close();
    flushDeletes();
    QVERIFY(!made);
    // The unique_ptr member releases the kind when the window is destroyed after close.
    QVERIFY(!moduleLocked(set.db(), QStringLiteral("zk")));
    shell::Routes::unregisterWindow(QStringLiteral("TFzk"));
}

// The script's handler answers the modal run instead of blocking and returns Accepted.
void NavigatorTest::modalWindowIsRunAndFreed() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), true);
    FakeWindow window(QStringLiteral("TFymjz"), true);
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    DialogScript script;
    bool ran = false;
    script.handle(QStringLiteral("TFymjz"), [&ran](QDialog*) {
        ran = true;
        return int(QDialog::Accepted);
    });
    QCOMPARE(nav.openRoute(QStringLiteral("monthEndClosing")), shell::OpenResult::Opened);
    QVERIFY(ran);
    QCOMPARE(window.created, 1);
    // No flushDeletes ran, so the dialog is already deleted when openRoute returns.
    QVERIFY(!window.last); // freed once closed
}

// The set is not enabled, yet this popup route opens. The runner records the offered texts and
// returns the chosen window class as the picked entry.
void NavigatorTest::popupOpensTheChosenList() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), false);
    FakeWindow list(QStringLiteral("TFcgyd_list"));
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    QSignalSpy closed(&nav, &shell::Navigator::popupClosed);
    QStringList offered;
    QString choice = QStringLiteral("TFcgyd_list");
    shell::Navigator::setPopupRunner([&](QMenu* menu, const QPoint&) {
        offered.clear();
        for (QAction* a : menu->actions())
            offered << a->text();
        return choice;
    });
    DialogScript script;
    QCOMPARE(nav.openRoute(QStringLiteral("purchaseQuery")), shell::OpenResult::Opened);
    QCOMPARE(offered, QStringList({QStringLiteral("采购订单"), QStringLiteral("采购入库"),
                                   QStringLiteral("采购退货")}));
    QCOMPARE(list.created, 1);
    // popupClosed fires with the route id each time the menu is dismissed.
    QCOMPARE(closed.size(), 1);
    QCOMPARE(closed.first().first().toString(), QStringLiteral("purchaseQuery"));

    choice = QStringLiteral("TFrmRP_B"); // not in this version
    // Picking an entry whose class is unregistered gives NotAvailable, and the prompt names that
    // entry's text.
    QCOMPARE(nav.openRoute(QStringLiteral("purchaseQuery")), shell::OpenResult::NotAvailable);
    QVERIFY(script.prompts().first().detail.contains(QStringLiteral("采购入库")));
    choice.clear();
    // An empty choice cancels. Three opens mean three popupClosed signals, and the list window was
    // still created only once.
    QCOMPARE(nav.openRoute(QStringLiteral("purchaseQuery")), shell::OpenResult::Cancelled);
    QCOMPARE(closed.size(), 3);
    QCOMPARE(list.created, 1);
}

// Every user's dl is set and every kind is marked busy by lisi beforehand, so each clearing route
// has something to clear.
void NavigatorTest::clearingFunctionsTellWhatTheyDid() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("1"));
    store::exec(set.db(), QStringLiteral("UPDATE Useright SET dl = 1"));
    store::exec(set.db(), QStringLiteral("UPDATE netkey SET sy = 1, sm = ' lisi '"));
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), true);
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    DialogScript script;

    QCOMPARE(nav.openRoute(QStringLiteral("clearLoginLocks")), shell::OpenResult::Opened);
    // Only the caller's own login lock, user 001, survives clearLoginLocks.
    QCOMPARE(
        store::column(set.db(),
                      QStringLiteral("SELECT USERID FROM Useright WHERE dl <> 0 ORDER BY USERID")),
        QStringList{QStringLiteral("001")});
    QCOMPARE(script.prompts().last().title, QStringLiteral("Orvanta！"));
    QCOMPARE(script.prompts().last().detail,
             QStringLiteral("注意：除了system之外其它的登录锁定已经清除"));
    QCOMPARE(script.prompts().last().main, QStringLiteral("操作已经成功完成!"));

    QCOMPARE(nav.openRoute(QStringLiteral("clearModuleLocks")), shell::OpenResult::Opened);
    QCOMPARE(lockedCount(set.db()), 0);
    QCOMPARE(script.prompts().last().title, QStringLiteral("Orvanta！"));
    QCOMPARE(script.prompts().last().detail, QStringLiteral("注意：功能锁定已经全部清除"));
    QCOMPARE(script.prompts().last().main, QStringLiteral("操作已经成功完成!"));
}

// The wizard refuses while the set is enabled, without building its window. Clearing enabled on
// the same context lets the same navigator open it, so the state is read on every call.
void NavigatorTest::wizardRefusedWhenEnabled() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), true);
    FakeWindow wizard(QStringLiteral("TFztqyxd"), true);
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    DialogScript script;
    script.handle(QStringLiteral("TFztqyxd"), [](QDialog*) { return int(QDialog::Accepted); });
    QCOMPARE(nav.openRoute(QStringLiteral("enablingWizard")), shell::OpenResult::Refused);
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().title, QStringLiteral("提示！"));
    // The detail is a single space.
    QCOMPARE(script.prompts().first().detail, QStringLiteral(" "));
    QCOMPARE(script.prompts().first().main, QStringLiteral("账套已经启用!"));
    QCOMPARE(wizard.created, 0);

    set.ctx().state.enabled = false;
    QCOMPARE(nav.openRoute(QStringLiteral("enablingWizard")), shell::OpenResult::Opened);
    QCOMPARE(wizard.created, 1);
}

// With netkey dropped, the lock step fails with a database error. openRoute catches it, returns
// Failed and shows one error box, and the factory is never called.
void NavigatorTest::databaseErrorIsShownNotThrown() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"), true);
    FakeWindow window(QStringLiteral("TFrmcgrk"));
    shell::Navigator nav(set.ctx(), nullptr, nullptr);
    store::exec(set.db(), QStringLiteral("DROP TABLE netkey"));
    DialogScript script;
    QCOMPARE(nav.openRoute(QStringLiteral("purchaseInbound")), shell::OpenResult::Failed);
    QCOMPARE(window.created, 0);
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().dialog, QStringLiteral("errorBox"));
}

// A full application, because these tests create widgets and dialogs.
QTEST_MAIN(NavigatorTest)
#include "tst_navigation_ui.moc"
