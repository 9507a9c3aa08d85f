// The main window: the three routes into a function (desktop caption, menu item, tool
// button), the status line and timers, re-login and exit with their locks, the desktop pages.

#include "desktop/aboutbox.h"
#include "desktop/mainwindow.h"
#include "desktop/messagewindow.h"
#include "desktop/navigationdesktop.h"
#include "documents/session.h"
#include "documents/ui/documentwindow.h"
#include "documents/ui/windows.h"
#include "shell/datamodule.h"
#include "shell/locks.h"
#include "shell/loginrules.h"
#include "shell/messageboard.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"
#include "store/backup.h"
#include "store/paths.h"
#include "store/restoremark.h"
#include "store/sql.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"
#include "tests/support/workstation.h"
#include "velmora/version.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

using testsupport::Builder;
using testsupport::DialogScript;
using testsupport::TempAccountSet;
using testsupport::Workstation;

namespace {

const QDate kLoginDate = Workstation::defaultLoginDate();

// The main window's timers keep running after a login here: they are what is tested.
constexpr auto kTimersRun = Workstation::Timers::KeepRunning;

bool moduleLocked(const QSqlDatabase& db, const QString& kind) {
    return store::scalar(db, QStringLiteral("SELECT sy FROM netkey WHERE djmc = ?"), {kind})
               .toInt() != 0;
}

bool loginLocked(const QSqlDatabase& db, const QString& userName) {
    return store::scalar(db, QStringLiteral("SELECT dl FROM Useright WHERE USERM = ?"), {userName})
               .toInt() != 0;
}

QAction* menuItem(QMenuBar* bar, const QString& menuTitle, const QString& text) {
    for (QAction* top : bar->actions()) {
        if (top->text() != menuTitle || !top->menu())
            continue;
        for (QAction* a : top->menu()->actions())
            if (a->text() == text)
                return a;
    }
    return nullptr;
}

// A document window that registers under TFrmcgrk for the lifetime of the object.
class FakeInbound {
public:
    FakeInbound() {
        shell::Routes::registerWindow(QStringLiteral("TFrmcgrk"),
                                      [this](shell::OpenContext&) -> QWidget* {
                                          ++created;
                                          auto* w = new QWidget;
                                          w->setObjectName(QStringLiteral("TFrmcgrk"));
                                          last = w;
                                          return w;
                                      });
    }
    ~FakeInbound() {
        shell::Routes::unregisterWindow(QStringLiteral("TFrmcgrk"));
        delete last.data();
    }
    int created = 0;
    QPointer<QWidget> last;
};

// The window's own parts (menus, pages, help) that read nothing of the account set run on
// the file alone.
#define SKIP_ON_SERVER()                                                                           \
    do {                                                                                           \
        if (testsupport::globalEngine() == testsupport::Engine::PostgreSQL)                        \
            QSKIP("reads nothing of the account set: the file row covers it");                     \
    } while (false)

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void cleanup() { TjsF::destroyInstance(); }
    void rightsRefusedOnEveryRoute_data();
    void rightsRefusedOnEveryRoute();
    void menusAndToolBar();
    void menuTitleLosesTintOnceClosed_data();
    void menuTitleLosesTintOnceClosed();
    void statusLineAfterLogin();
    void statusLineKeepsCompanyUntilLoginSucceeds();
    void clockTicksEverySecondTick();
    void wizardOpensOncePerLogin();
    void pollShowsNewMessage();
    void publisherSeesOwnMessagePopUp();
    void openBoardFollowsOtherWorkstations();
    void desktopShowsCommittedMessage();
    void cancelledExitKeepsLocks();
    void confirmedExitReleasesLocksAndClosesDocuments();
    void reloginReleasesLocksAndLogsInAgain();
    void reloginClosesDocumentWindows();
    void cancelledReloginEndsTheProgram();
    void restoreElsewhereEndsThisLogin();
    void desktopPagesAndHover();
    void aboutAndHelp();
};

void MainWindowTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void MainWindowTest::rightsRefusedOnEveryRoute_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("desktop caption") << "caption";
    QTest::newRow("menu item") << "menu";
    QTest::newRow("tool button") << "button";
}

void MainWindowTest::rightsRefusedOnEveryRoute() {
    QFETCH(QString, route);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db())
        .user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("1234"), true,
              {QStringLiteral("102")})
        .enabled(true);
    Workstation ws(set.access(), kTimersRun);
    QVERIFY(ws.connected);
    QVERIFY(ws.logIn(QStringLiteral("lisi"), QStringLiteral("1234")));
    FakeInbound inbound;
    DialogScript script;

    if (route == QLatin1String("caption")) {
        shell::NavCaption* caption =
            ws.window->desktop()->caption(shell::PagePurchase, QStringLiteral("采购入库"));
        QVERIFY(caption);
        caption->click();
    } else if (route == QLatin1String("menu")) {
        QAction* item = menuItem(ws.window->menuBar(), QStringLiteral("采购管理(&C)"),
                                 QStringLiteral("采购入库单"));
        QVERIFY(item);
        item->trigger();
    } else {
        auto* button = ws.window->findChild<QToolButton*>(QStringLiteral("ToolButton3"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("采购入库"));
        button->click();
    }
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().title, QStringLiteral("警告！"));
    QCOMPARE(script.prompts().first().main, QStringLiteral("注意：您没有此项操作的权限!"));
    QCOMPARE(inbound.created, 0);
    QVERIFY(!moduleLocked(set.db(), QStringLiteral("cgrk")));

    // With the right granted, the same route opens the window.
    store::exec(set.db(), QStringLiteral("UPDATE Useright SET \"102\" = 1 WHERE USERID = '003'"));
    script.clear();
    ws.window->findChild<QToolButton*>(QStringLiteral("ToolButton3"))->click();
    QVERIFY(script.prompts().isEmpty());
    QCOMPARE(inbound.created, 1);
    QVERIFY(moduleLocked(set.db(), QStringLiteral("cgrk")));
}

void MainWindowTest::menusAndToolBar() {
    SKIP_ON_SERVER();
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access(), kTimersRun);
    QStringList menus;
    for (QAction* a : ws.window->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, QStringList({QStringLiteral("欢迎使用(&W)"), QStringLiteral("采购管理(&C)"),
                                 QStringLiteral("销售管理(&X)"), QStringLiteral("库存管理(&K)"),
                                 QStringLiteral("资金管理(&Z)"), QStringLiteral("报表中心(&B)"),
                                 QStringLiteral("基础档案(&J)"), QStringLiteral("系统管理(&S)"),
                                 QStringLiteral("帮助(&H)")}));
    // The flat tool bar repeats the menus.
    QStringList flat;
    for (QToolButton* b : ws.window->menuToolBar->findChildren<QToolButton*>())
        if (b->menu())
            flat << b->text();
    QCOMPARE(flat, menus);

    QStringList buttons;
    for (int i = 1; i <= 11; ++i) {
        auto* b = ws.window->findChild<QToolButton*>(QStringLiteral("ToolButton%1").arg(i));
        QVERIFY(b);
        buttons << b->text();
    }
    QCOMPARE(buttons, QStringList({QStringLiteral("重新登录"), QStringLiteral("商品档案"),
                                   QStringLiteral("采购入库"), QStringLiteral("销售出库"),
                                   QStringLiteral("  调拔单  "), QStringLiteral("收款单"),
                                   QStringLiteral("付款单"), QStringLiteral("销售报表"),
                                   QStringLiteral("进销存表"), QStringLiteral("商品库存"),
                                   QStringLiteral("退出系统")}));
    // Every menu item that names a function names a route of the navigation table.
    for (QMenu* menu : ws.window->menuBar()->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (a->data().isValid())
                QVERIFY2(shell::findRoute(a->data().toString()), qPrintable(a->text()));
    QCOMPARE(ws.window->windowTitle(), QStringLiteral("Quillmark--Velmora商务管理软件2.1"));
    QVERIFY(!ws.window->clockTimer->isActive());
    QVERIFY(!ws.window->messagePollTimer->isActive());
}

// An open menu holds the pointer, so its title never sees the pointer leave: once the menu has
// closed, the title is drawn plain unless the pointer is still over it.
void MainWindowTest::menuTitleLosesTintOnceClosed_data() {
    QTest::addColumn<bool>("pointerStays");
    QTest::newRow("pointer moved away") << false;
    QTest::newRow("pointer still on the title") << true;
}

void MainWindowTest::menuTitleLosesTintOnceClosed() {
    QFETCH(bool, pointerStays);
    SKIP_ON_SERVER();
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access());
    QVERIFY(ws.logIn(QStringLiteral("system")));
    ws.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(ws.window.get()));
    QToolButton* title = nullptr;
    for (auto* button : ws.window->menuToolBar->findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("系统管理(&S)"))
            title = button;
    QVERIFY(title && title->menu());
    // The pointer rested on the title when it opened the menu.
    title->setAttribute(Qt::WA_UnderMouse, true);
    const QPoint over = title->mapToGlobal(title->rect().center());
    QCursor::setPos(pointerStays ? over : over + QPoint(0, 300));
    Q_EMIT title->menu()->aboutToHide();
    QCoreApplication::processEvents();
    QCOMPARE(title->underMouse(), pointerStays);
}

void MainWindowTest::statusLineAfterLogin() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    store::exec(set.db(), QStringLiteral("UPDATE GSXX SET GSQC = '恒润商贸'"));
    Workstation ws(set.access(), kTimersRun);
    QVERIFY(ws.logIn(QStringLiteral("system")));
    QCOMPARE(ws.window->operatorLabel->text(), QStringLiteral("操作员:[system]"));
    QCOMPARE(ws.window->periodLabel->text(), QStringLiteral("营业期:[1]"));
    QCOMPARE(ws.window->dateLabel->text(), QStringLiteral("日期:[2026年01月15日]"));
    QCOMPARE(ws.window->companyLabel->text(), QStringLiteral("公司名称:[恒润商贸]"));
    QCOMPARE(ws.window->clockTimer->interval(), 1000);
    QCOMPARE(ws.window->messagePollTimer->interval(), 5000);
    QVERIFY(ws.window->clockTimer->isActive());
    QVERIFY(ws.window->messagePollTimer->isActive());
    // The company window saving a new name shows it at once, without a re-login.
    store::exec(ws.dm.db(), QStringLiteral("UPDATE GSXX SET GSQC = '恒润商贸有限公司'"));
    ws.dm.reloadCompany();
    QCOMPARE(ws.window->companyLabel->text(), QStringLiteral("公司名称:[恒润商贸有限公司]"));
}

// A re-login connects to the chosen account set before it checks the user: until the login
// succeeds, the status line keeps the company of the login in force.
void MainWindowTest::statusLineKeepsCompanyUntilLoginSucceeds() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    TempAccountSet other(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(other);
    store::exec(set.db(), QStringLiteral("UPDATE GSXX SET GSQC = '恒润商贸'"));
    store::exec(other.db(), QStringLiteral("UPDATE GSXX SET GSQC = '泰和物流'"));
    Workstation ws(set.access());
    QVERIFY(ws.logIn(QStringLiteral("system")));
    // The login dialog connects, and the user name and password are checked after it.
    QStringList duringLogin;
    ws.window->setLoginRunner([&] {
        QString error;
        if (!ws.dm.connectTo(other.access(), &error))
            return false;
        duringLogin << ws.window->companyLabel->text();
        return shell::login(ws.dm.ctx(), QStringLiteral("system"), QString(), kLoginDate).ok();
    });
    ws.window->relogin();
    QCOMPARE(duringLogin, QStringList{QStringLiteral("公司名称:[恒润商贸]")});
    QCOMPARE(ws.window->companyLabel->text(), QStringLiteral("公司名称:[泰和物流]"));
}

void MainWindowTest::clockTicksEverySecondTick() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).enabled(true);
    Workstation ws(set.access(), kTimersRun);
    QVERIFY(ws.logIn(QStringLiteral("system")));
    QVERIFY(ws.window->clockLabel->text().isEmpty());
    ws.window->tick();
    QVERIFY(ws.window->clockLabel->text().startsWith(QStringLiteral("当前时间:[")));
    ws.window->clockLabel->clear();
    ws.window->tick();
    QVERIFY(ws.window->clockLabel->text().isEmpty());
    ws.window->tick();
    QVERIFY(!ws.window->clockLabel->text().isEmpty());
}

void MainWindowTest::wizardOpensOncePerLogin() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access(), kTimersRun);
    int opened = 0;
    shell::Routes::registerWindow(QStringLiteral("TFztqyxd"),
                                  [&opened](shell::OpenContext&) -> QWidget* {
                                      ++opened;
                                      auto* d = new QDialog;
                                      d->setObjectName(QStringLiteral("TFztqyxd"));
                                      return d;
                                  });
    DialogScript script;
    script.handle(QStringLiteral("TFztqyxd"), [](QDialog*) { return int(QDialog::Rejected); });
    // The re-login below logs system in again through the workstation's runner.
    QVERIFY(ws.logIn(QStringLiteral("system")));
    ws.window->tick();
    ws.window->tick();
    // The wizard opens from the event loop, after the tick has returned.
    QTRY_COMPARE(opened, 1);
    QVERIFY(ws.window->wizardShown());
    // A re-login clears the flag: the wizard comes once more.
    ws.window->relogin();
    ws.window->tick();
    ws.window->tick();
    QTRY_COMPARE(opened, 2);
    // An enabled account set never opens it.
    store::exec(ws.dm.db(), QStringLiteral("UPDATE GSXX SET qy = 1"));
    ws.window->relogin();
    QVERIFY(!ws.window->wizardShown());
    ws.window->tick();
    QCoreApplication::processEvents();
    QCOMPARE(opened, 2);
    shell::Routes::unregisterWindow(QStringLiteral("TFztqyxd"));
}

// A message committed on this workstation shows on the desktop at once, without a poll; a
// write to the board that rolls back leaves it as it was.
void MainWindowTest::desktopShowsCommittedMessage() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access());
    QVERIFY(ws.logIn(QStringLiteral("system")));
    TdesktopF* desktop = ws.window->desktop();
    QCOMPARE(desktop->boardSubject->text(), QString());
    shell::publishMessage(ws.dm.db(), QStringLiteral("盘点"), QStringLiteral("周五下午盘点仓库"),
                          QStringLiteral("system"), QDateTime(kLoginDate, QTime(9, 30)));
    QCOMPARE(desktop->boardSubject->text(), QStringLiteral("盘点"));
    QCOMPARE(desktop->boardText->toPlainText(), QStringLiteral("周五下午盘点仓库"));
    {
        store::UnitOfWork work(ws.dm.db());
        store::exec(ws.dm.db(), QStringLiteral("UPDATE mess SET mesid = ?"),
                    {QStringLiteral("撤回")});
    }
    QCOMPARE(desktop->boardSubject->text(), QStringLiteral("盘点"));
    shell::clearMessage(ws.dm.db());
    QCOMPARE(desktop->boardSubject->text(), QString());
}

void MainWindowTest::pollShowsNewMessage() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access(), kTimersRun);
    QVERIFY(ws.logIn(QStringLiteral("system")));
    ws.window->pollMessages();
    QVERIFY(!ws.window->messageWindow()->isVisible());

    auto other = set.connect();
    shell::publishMessage(other->db(), QStringLiteral("盘点"), QStringLiteral("周五下午盘点仓库"),
                          QStringLiteral("orvanta"), QDateTime(kLoginDate, QTime(9, 30)));
    ws.window->pollMessages();
    QVERIFY(ws.window->messageWindow()->isVisible());
    QCOMPARE(ws.window->messageWindow()->shownSubject->text(), QStringLiteral("盘点"));
    QCOMPARE(ws.window->desktop()->boardSubject->text(), QStringLiteral("盘点"));
    QCOMPARE(ws.window->desktop()->boardPublisher->text(), QStringLiteral("orvanta"));
    QCOMPARE(ws.window->desktop()->boardText->toPlainText(), QStringLiteral("周五下午盘点仓库"));
    QCOMPARE(ws.window->desktop()->boardTime->text(), QStringLiteral("2026-01-15 09:30:00"));
    // Seen once: closing it and polling again does not bring it back.
    ws.window->messageWindow()->closeButton->click();
    ws.window->pollMessages();
    QVERIFY(!ws.window->messageWindow()->isVisible());
}

// The workstation that published sees its message come up at the next poll like every
// other one, also when it closed the board window right after publishing.
void MainWindowTest::publisherSeesOwnMessagePopUp() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access(), kTimersRun);
    QVERIFY(ws.logIn(QStringLiteral("system")));
    TFmess* board = ws.window->messageWindow();
    board->showBoard();
    board->subjectEdit->setText(QStringLiteral("盘点"));
    board->textEdit->setPlainText(QStringLiteral("周五下午盘点仓库"));
    board->publishButton->click();
    board->closeButton->click();
    QVERIFY(!board->isVisible());
    ws.window->pollMessages();
    QVERIFY(board->isVisible());
    QCOMPARE(board->shownSubject->text(), QStringLiteral("盘点"));
    // Shown once: closed again, the next poll leaves it closed.
    board->closeButton->click();
    ws.window->pollMessages();
    QVERIFY(!board->isVisible());
}

// An open board window shows what is stored now: another workstation's clear or new message
// reaches it at the next poll, without losing what is being typed in the new message.
void MainWindowTest::openBoardFollowsOtherWorkstations() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access(), kTimersRun);
    QVERIFY(ws.logIn(QStringLiteral("system")));
    auto other = set.connect();
    shell::publishMessage(other->db(), QStringLiteral("盘点"), QStringLiteral("周五下午盘点仓库"),
                          QStringLiteral("orvanta"), QDateTime(kLoginDate, QTime(9, 30)));
    ws.window->pollMessages();
    TFmess* board = ws.window->messageWindow();
    QVERIFY(board->isVisible());
    board->subjectEdit->setText(QStringLiteral("草稿"));

    shell::clearMessage(other->db());
    ws.window->pollMessages();
    QVERIFY(board->isVisible());
    QCOMPARE(board->shownSubject->text(), QString());
    QCOMPARE(board->shownText->toPlainText(), QString());
    QCOMPARE(board->shownPublisher->text(), QString());
    QCOMPARE(board->subjectEdit->text(), QStringLiteral("草稿"));
}

void MainWindowTest::cancelledExitKeepsLocks() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).enabled(true);
    Workstation ws(set.access(), kTimersRun);
    QVERIFY(ws.logIn(QStringLiteral("system")));
    FakeInbound inbound;
    DialogScript script;
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("purchaseInbound")),
             shell::OpenResult::Opened);
    ws.window->show();

    script.answer(TjsF::Cancel);
    QVERIFY(!ws.window->close());
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().title, QStringLiteral("Quillmark提示 ！"));
    QCOMPARE(script.prompts().first().detail, QString());
    QCOMPARE(script.prompts().first().main, QStringLiteral("您是否要退出本系统?"));
    QVERIFY(ws.window->isVisible());
    QVERIFY(inbound.last && inbound.last->isVisible());
    QVERIFY(moduleLocked(set.db(), QStringLiteral("cgrk")));
    QVERIFY(loginLocked(set.db(), QStringLiteral("system")));
    QVERIFY(ws.window->messagePollTimer->isActive());
}

void MainWindowTest::confirmedExitReleasesLocksAndClosesDocuments() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).enabled(true);
    Workstation ws(set.access(), kTimersRun);
    QVERIFY(ws.logIn(QStringLiteral("system")));
    FakeInbound inbound;
    DialogScript script;
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("purchaseInbound")),
             shell::OpenResult::Opened);
    ws.window->show();
    QSignalSpy exited(ws.window.get(), &TFrmmain::exited);

    script.answer(TjsF::OK);
    QVERIFY(ws.window->close());
    flushDeletes();
    QCOMPARE(exited.size(), 1);
    QVERIFY(!inbound.last);
    QVERIFY(!moduleLocked(set.db(), QStringLiteral("cgrk")));
    QVERIFY(!loginLocked(set.db(), QStringLiteral("system")));
    QVERIFY(!ws.window->clockTimer->isActive());
}

void MainWindowTest::reloginReleasesLocksAndLogsInAgain() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db())
        .user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("1234"))
        .enabled(true);
    Workstation ws(set.access(), kTimersRun);
    QVERIFY(ws.logIn(QStringLiteral("system")));
    FakeInbound inbound;
    DialogScript script;
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("purchaseInbound")),
             shell::OpenResult::Opened);

    // Another workstation's lock stays.
    auto other = set.connect();
    other->state.userName = QStringLiteral("orvanta");
    other->state.userId = QStringLiteral("002");
    auto foreign = shell::ModuleLock::take(*other, QStringLiteral("skd"));
    QVERIFY(foreign);

    bool lockedDuringLogin = true;
    bool loginLockDuringLogin = true;
    bool timersDuringLogin = true;
    ws.window->setLoginRunner([&] {
        lockedDuringLogin = moduleLocked(set.db(), QStringLiteral("cgrk"));
        loginLockDuringLogin = loginLocked(set.db(), QStringLiteral("system"));
        timersDuringLogin =
            ws.window->clockTimer->isActive() || ws.window->messagePollTimer->isActive();
        QString error;
        return ws.dm.connectTo(set.access(), &error) &&
               shell::login(ws.dm.ctx(), QStringLiteral("lisi"), QStringLiteral("1234"), kLoginDate)
                   .ok();
    });
    ws.window->findChild<QToolButton*>(QStringLiteral("ToolButton1"))->click();
    QVERIFY(!lockedDuringLogin);
    QVERIFY(!loginLockDuringLogin);
    QVERIFY(!timersDuringLogin);
    QVERIFY(moduleLocked(set.db(), QStringLiteral("skd")));
    // The document window is closed; the new login is in place.
    QVERIFY(inbound.last && !inbound.last->isVisible());
    QCOMPARE(ws.window->operatorLabel->text(), QStringLiteral("操作员:[lisi]"));
    QVERIFY(ws.window->clockTimer->isActive() && ws.window->messagePollTimer->isActive());
    QVERIFY(loginLocked(set.db(), QStringLiteral("lisi")));
}

// A re-login closes the open document windows first, as leaving the program does: a window
// in the middle of an edit asks, and a refusal keeps it open and cancels the re-login.
void MainWindowTest::reloginClosesDocumentWindows() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).enabled(true);
    documents::registerWindows();
    Workstation ws(set.access());
    QVERIFY(ws.logIn(QStringLiteral("system")));
    DialogScript script;
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("purchaseInbound")),
             shell::OpenResult::Opened);
    QPointer<documents::DocumentWindow> inbound;
    for (QWidget* w : ws.window->navigator()->openWindows())
        if (auto* d = qobject_cast<documents::DocumentWindow*>(w))
            inbound = d;
    QVERIFY(inbound);
    inbound->newDocument();
    QCOMPARE(inbound->session().state(), documents::SessionState::New);
    int logins = 0;
    ws.window->setLoginRunner([&] {
        ++logins;
        QString error;
        return ws.dm.connectTo(set.access(), &error) &&
               shell::login(ws.dm.ctx(), QStringLiteral("system"), QString(), kLoginDate).ok();
    });

    // Refused: the edit, the window, its lock and the login stay.
    script.answer(TjsF::Cancel);
    ws.window->relogin();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).detail, QStringLiteral("注意：当前单据尚未保存!"));
    QCOMPARE(logins, 0);
    QVERIFY(inbound && inbound->isVisible());
    QCOMPARE(inbound->session().state(), documents::SessionState::New);
    QVERIFY(moduleLocked(set.db(), QStringLiteral("cgrk")));
    QVERIFY(loginLocked(set.db(), QStringLiteral("system")));

    // Confirmed: the window closes without writing, then the new login.
    script.clear();
    script.answer(TjsF::OK);
    ws.window->relogin();
    flushDeletes();
    QCOMPARE(logins, 1);
    QVERIFY(!inbound || !inbound->isVisible());
    QVERIFY(!moduleLocked(set.db(), QStringLiteral("cgrk")));
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM rukudH")).toInt(), 0);
    shell::Routes::unregisterWindow(QStringLiteral("TFrmcgrk"));
}

void MainWindowTest::cancelledReloginEndsTheProgram() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access(), kTimersRun);
    QVERIFY(ws.logIn(QStringLiteral("system")));
    ws.window->show();
    QSignalSpy exited(ws.window.get(), &TFrmmain::exited);
    DialogScript script;
    ws.window->setLoginRunner([&ws] { return !ws.window->confirmExit(); });
    script.answer(TjsF::OK);
    ws.window->relogin();
    QCOMPARE(exited.size(), 1);
    QVERIFY(!ws.window->isVisible());
    QCOMPARE(script.prompts().size(), 1); // asked once, by the login dialog's cancel
}

// Another workstation restores the account set while this one has a document being
// entered: the poll tells the user, the window closes without writing, and the login that
// follows works on the restored content (the restore cleared this user's login lock).
void MainWindowTest::restoreElsewhereEndsThisLogin() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).enabled(true);
    documents::registerWindows();
    Workstation ws(set.access());
    QVERIFY(ws.logIn(QStringLiteral("system")));
    DialogScript script;
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("purchaseInbound")),
             shell::OpenResult::Opened);
    QPointer<documents::DocumentWindow> inbound;
    for (QWidget* w : ws.window->navigator()->openWindows())
        if (auto* d = qobject_cast<documents::DocumentWindow*>(w))
            inbound = d;
    QVERIFY(inbound);
    inbound->newDocument();
    int logins = 0;
    bool loggedIn = false;
    ws.window->setLoginRunner([&] {
        ++logins;
        QString error;
        loggedIn = ws.dm.connectTo(set.access(), &error) &&
                   shell::login(ws.dm.ctx(), QStringLiteral("system"), QString(), kLoginDate).ok();
        return loggedIn;
    });

    // Nothing has happened: the poll says nothing.
    ws.window->pollMessages();
    QCOMPARE(script.prompts().size(), 0);

    // The other workstation's backup window: a backup, then its restore.
    const QString backup = set.folder() + QStringLiteral("/elsewhere.dbk");
    QString error;
    store::BackupOrigin origin;
    QVERIFY2(store::backupAccountSet(set.access(), backup, &error, {}, &origin), qPrintable(error));
    QVERIFY2(store::restoreAccountSet(backup, set.access(), origin, &error), qPrintable(error));

    ws.window->pollMessages();
    flushDeletes();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).detail, store::restoredText());
    QCOMPARE(script.prompts().at(0).main, QStringLiteral("请重新登录帐套!"));
    QVERIFY(!inbound || !inbound->isVisible());
    QCOMPARE(logins, 1);
    QVERIFY(loggedIn);
    QVERIFY(!store::restoredSinceOpen(ws.dm.db()));
    QCOMPARE(store::scalar(ws.dm.db(), QStringLiteral("SELECT count(*) FROM rukudH")).toInt(), 0);
    QVERIFY(loginLocked(ws.dm.db(), QStringLiteral("system")));
    QVERIFY(!moduleLocked(ws.dm.db(), QStringLiteral("cgrk")));
    shell::Routes::unregisterWindow(QStringLiteral("TFrmcgrk"));
}

void MainWindowTest::desktopPagesAndHover() {
    SKIP_ON_SERVER();
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access(), kTimersRun);
    TdesktopF* desktop = ws.window->desktop();
    QCOMPARE(ws.window->centralWidget(), desktop);
    QCOMPARE(desktop->currentPage(), int(shell::PageWelcome));

    // Every caption of the table sits on its page, and every caption on a page is in the table.
    for (int page = 0; page < shell::kDesktopPageCount; ++page) {
        QStringList expected, shown;
        for (const auto& entry : shell::routesOnPage(page))
            expected << entry.first->id + QLatin1Char('/') + entry.second;
        for (shell::NavCaption* c : desktop->captions(page))
            shown << c->routeId() + QLatin1Char('/') + c->text();
        expected.sort();
        shown.sort();
        QCOMPARE(shown, expected);
        QVERIFY(desktop->sectionCaption(page));
    }
    desktop->sectionCaption(shell::PageSystem)->click();
    QCOMPARE(desktop->currentPage(), int(shell::PageSystem));
    auto* note = desktop->findChild<QLabel*>(QStringLiteral("note2"));
    QVERIFY(note);
    QCOMPARE(note->text(), QStringLiteral("建议您定期的使用右边的功能,以确保数据的正确和完整性"));

    // Pointing at a caption marks it; leaving restores it; a closed pop-up resets it.
    ws.window->resize(1280, 800);
    ws.window->show();
    shell::NavCaption* query = desktop->caption(shell::PagePurchase, QStringLiteral("单据查询"));
    QVERIFY(query);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(query, &enter);
    QVERIFY(query->hovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(query, &leave);
    QVERIFY(!query->hovered());
    QCoreApplication::sendEvent(query, &enter);
    desktop->resetCaption(QStringLiteral("purchaseQuery"));
    QVERIFY(!query->hovered());

    // The 800 x 600 arrangement is centred.
    QTRY_COMPARE(desktop->boardGeometry().center().x(), desktop->rect().center().x());
    QCOMPARE(desktop->boardGeometry().size(), QSize(800, 600));
}

namespace {

// Takes the URLs the program hands to the user's browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

// The about box shows the product name and the full version, both from the project version;
// the help menu shows the guide the build rendered to HTML, at the topic asked for, and hands
// the same page to the user's browser.
void MainWindowTest::aboutAndHelp() {
    SKIP_ON_SERVER();
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Workstation ws(set.access(), kTimersRun);
    DialogScript script;
    QString product, version;
    script.handle(QStringLiteral("TFrmAuthor"), [&product, &version](QDialog* d) {
        auto* about = static_cast<TFrmAuthor*>(d);
        product = about->productName->text();
        version = about->findChild<QLabel*>(QStringLiteral("Version"))->text();
        return int(QDialog::Accepted);
    });
    ws.window->findChild<QAction*>(QStringLiteral("N_about"))->trigger();
    QCOMPARE(product, QStringLiteral("Velmora商务管理软件2.1"));
    QCOMPARE(version, QStringLiteral("版本 " VELMORA_VERSION));

    ws.window->findChild<QAction*>(QStringLiteral("N_helpIntro"))->trigger();
    QVERIFY2(script.prompts().isEmpty(), "the user guide is shipped beside the program");
    auto* help = ws.window->findChild<QWidget*>(QStringLiteral("THelpF"));
    QVERIFY(help && help->isVisible());
    auto* text = help->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    const QUrl guide = QUrl::fromLocalFile(QDir(store::programFolder()).filePath("guide.html"));
    QCOMPARE(text->source(), guide);
    // The HTML page, not the Markdown source: its title, headings without their marks.
    QCOMPARE(text->documentTitle(), QStringLiteral("Velmora商务管理软件2.1 用户指南"));
    QVERIFY(text->toPlainText().contains(QStringLiteral("软件介绍")));
    QVERIFY(!text->toPlainText().contains(QStringLiteral("## ")));
    QVERIFY(text->textCursor().block().text().contains(QStringLiteral("软件介绍")));

    UrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "open");
    const auto unset =
        qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    help->findChild<QPushButton*>(QStringLiteral("openInBrowser"))->click();
    QCOMPARE(browser.urls, QList<QUrl>{guide});
    QVERIFY(script.prompts().isEmpty());
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
