/*
 * The main application window: a tool bar that carries the menus, a tool bar of shortcut buttons,
 * a status line with the login details and a clock, and the desktop in the middle. Every menu item
 * and button names a route id, which the navigator opens. A successful login goes through
 * afterLogin, which fills the status line and starts the clock and message-poll timers. Re-login,
 * a restore seen on another workstation, and exit all stop the timers, close the document windows
 * and release this user's locks before the login callback runs again or the window closes. The
 * flags m_loggingIn, m_exitConfirmed, m_ending and m_wizardShown carry that state between the
 * steps.
 */
#include "desktop/mainwindow.h"

#include "desktop/aboutbox.h"
#include "desktop/messagewindow.h"
#include "desktop/navigationdesktop.h"
#include "desktop/overviewpanel.h"
#include "desktop/pictures.h"
#include "documents/ui/documentparts.h"
#include "frame/core/changes.h"
#include "frame/ui/modal.h"
#include "reports/statements.h"
#include "shell/datamodule.h"
#include "shell/locks.h"
#include "shell/messageboard.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"
#include "store/paths.h"
#include "store/restoremark.h"
#include "store/sql.h"
#include "velmora/version.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// The route window class that the constructor registers the message window under and the
// destructor unregisters; kWizardClass is only looked up, in tick.
const QString kMessageWindowClass = QStringLiteral("TFmess");
const QString kWizardClass = QStringLiteral("TFztqyxd");

// The user guide shipped with the program, rendered to HTML by the build: beside the
// executable in a build tree, in the installation's data folder when installed.
QString guidePath() {
    // The build-tree copy is tried first, so it wins over an installed one; when neither exists
    // the empty string comes back, and showHelp reports the guide as missing.
    const QStringList candidates{
        QDir(store::programFolder()).filePath(QStringLiteral("guide.html")),
        QDir(store::installedDataFolder()).filePath(QStringLiteral("guide.html")),
    };
    for (const QString& path : candidates)
        if (QFile::exists(path))
            return path;
    return {};
}

// The help window: the guide in a browser of its own, and a button that opens the same page
// in the user's web browser.
class THelpF : public QWidget {
public:
    // Qt::Window makes the help a top-level window of its own while it stays a child of the main
    // window for its lifetime.
    explicit THelpF(QWidget* parent) : QWidget(parent, Qt::Window) {
        setObjectName(QStringLiteral("THelpF"));
        setWindowTitle(QStringLiteral("帮助目录"));
        browser = new QTextBrowser(this);
        browser->setObjectName(QStringLiteral("HelpText"));
        browser->setOpenExternalLinks(true);
        browser->document()->setDocumentMargin(18);
        auto* inBrowser = new QPushButton(QStringLiteral("在浏览器中打开"), this);
        inBrowser->setObjectName(QStringLiteral("openInBrowser"));
        connect(inBrowser, &QPushButton::clicked, this, [this] {
            // The source is the local file URL set by load, so on failure the user is shown that
            // file's native path to open by hand.
            if (!QDesktopServices::openUrl(browser->source()))
                shell::tell(shell::kNoticeTitle, QStringLiteral("注意：无法启动网页浏览器"),
                            QStringLiteral("请在浏览器中打开 %1")
                                .arg(QDir::toNativeSeparators(browser->source().toLocalFile())));
        });
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(8, 6, 8, 6);
        buttons->addStretch();
        buttons->addWidget(inBrowser);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(browser);
        layout->addLayout(buttons);
        resize(760, 620);
    }

    // The file is opened only to prove it is readable; setSource reads it itself. False when it
    // can't be opened or loads as an empty document, and showHelp then deletes the window.
    bool load(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        browser->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
        return !browser->document()->isEmpty();
    }

    // An empty topic, or one not found in the text, leaves the cursor at the start of the
    // document; otherwise the cursor goes to the topic's first occurrence.
    void showTopic(const QString& topic) {
        QTextCursor cursor(browser->document());
        if (!topic.isEmpty()) {
            const QTextCursor found = browser->document()->find(topic);
            if (!found.isNull())
                cursor = found;
        }
        // The found cursor selects the topic's text; clearing the selection keeps the position
        // without showing a highlight.
        cursor.clearSelection();
        browser->setTextCursor(cursor);
        // For a topic the found line is scrolled to 12 pixels below the top, e.g. scroll value 0
        // and cursor rectangle top 840 give 828; an empty topic scrolls to the very top.
        browser->verticalScrollBar()->setValue(topic.isEmpty()
                                                   ? 0
                                                   : browser->verticalScrollBar()->value() +
                                                         browser->cursorRect().top() - 12);
    }

    QTextBrowser* browser = nullptr;
};

} // namespace

QString TFrmmain::applicationTitle() {
    // The version macro is a string literal joined to the title at compile time.
    return QStringLiteral("Quillmark--Velmora商务管理软件" VELMORA_PRODUCT_VERSION);
}

TFrmmain::TFrmmain(Tdm* dm, QWidget* parent) : QMainWindow(parent), m_dm(dm) {
    setObjectName(QStringLiteral("TFrmmain"));
    setWindowTitle(applicationTitle());

    // The navigator calls back into relogin for the relogin route, so menu item, button and route
    // all take the same path.
    m_nav = new shell::Navigator(dm->ctx(), dm, this, this);
    m_nav->setReloginHandler([this] { relogin(); });

    m_desktop = new TdesktopF(this);
    setCentralWidget(m_desktop);
    // Routes from the desktop open at the point the desktop passes, not at the pointer.
    connect(m_desktop, &TdesktopF::routeRequested, this,
            [this](const QString& id, const QPoint& at) { m_nav->openRoute(id, at); });
    connect(m_nav, &shell::Navigator::popupClosed, m_desktop, &TdesktopF::resetCaption);
    connect(m_desktop->overview, &OverviewPanel::routeRequested, this,
            [this](const QString& id, int side) {
                // A side below zero means no partner side; zero or more is converted to
                // reports::PartnerSide.
                if (side < 0)
                    m_nav->openRoute(id);
                else
                    m_nav->openRouteWith(id, reports::PartnerSide(side));
            });

    m_mess = new TFmess(dm->ctx(), this);
    // The factory shows the board and hands back the one message window this main window owns, so
    // each open reuses it.
    shell::Routes::registerWindow(
        kMessageWindowClass,
        [this](shell::OpenContext&) -> QWidget* {
            m_mess->showBoard();
            return m_mess;
        },
        true);

    buildMenus();
    buildToolBars();
    buildStatusLine();

    // Neither timer starts here; afterLogin starts both and every path away from a login stops
    // them. The clock ticks every second, the message poll every five seconds.
    clockTimer = new QTimer(this);
    clockTimer->setObjectName(QStringLiteral("Timer1"));
    clockTimer->setInterval(1000);
    connect(clockTimer, &QTimer::timeout, this, &TFrmmain::tick);
    messagePollTimer = new QTimer(this);
    messagePollTimer->setObjectName(QStringLiteral("Timer2"));
    messagePollTimer->setInterval(5000);
    connect(messagePollTimer, &QTimer::timeout, this, &TFrmmain::pollMessages);
}

TFrmmain::~TFrmmain() {
    // Without this the route table would keep a factory that returns the deleted message window.
    shell::Routes::unregisterWindow(kMessageWindowClass);
}

QMenu* TFrmmain::addMenu(const QString& title) {
    // Each menu is also kept in m_menus, which buildToolBars turns into tool bar buttons, so
    // buildMenus must run first.
    QMenu* menu = menuBar()->addMenu(title);
    m_menus << menu;
    return menu;
}

void TFrmmain::addRouteItem(QMenu* menu, const QString& text, const QString& routeId) {
    QAction* action = menu->addAction(text);
    // The N_ object name is how afterLogin finds N_yearEndRollover. A route id used in several
    // menus, such as stockReport, gets a separate action in each.
    action->setObjectName(QStringLiteral("N_") + routeId);
    action->setData(routeId);
    connect(action, &QAction::triggered, this, [this, routeId] { openRoute(routeId); });
}

void TFrmmain::openRoute(const QString& routeId) {
    // Menu and tool bar routes open at the pointer's position.
    m_nav->openRoute(routeId, QCursor::pos());
}

void TFrmmain::buildMenus() {
    using Item = QPair<QString, QString>; // text, route id
    auto items = [this](QMenu* menu, const QList<Item>& list) {
        for (const Item& item : list)
            addRouteItem(menu, item.first, item.second);
    };
    // These report lists fill each module's 报表 submenu and are reused again in 报表中心.
    const QList<Item> purchaseReports{
        {QStringLiteral("采购入库汇总表"), QStringLiteral("purchaseInboundSummary")},
        {QStringLiteral("采购预定汇总表"), QStringLiteral("purchaseOrderSummary")},
        {QStringLiteral("采购退货汇总表"), QStringLiteral("purchaseReturnSummary")},
        {QStringLiteral("采购应付已付对帐表"), QStringLiteral("purchaseReconciliation")},
        {QStringLiteral("商品库存表"), QStringLiteral("stockReport")},
    };
    const QList<Item> salesReports{
        {QStringLiteral("销售汇总表(商品)"), QStringLiteral("salesSummaryByProduct")},
        {QStringLiteral("销售汇总表(业务员)"), QStringLiteral("salesSummaryBySalesman")},
        {QStringLiteral("销售预定汇总表"), QStringLiteral("salesOrderSummary")},
        {QStringLiteral("销售退货汇总表"), QStringLiteral("salesReturnSummary")},
        {QStringLiteral("销售应收已收对帐表"), QStringLiteral("salesReconciliation")},
        {QStringLiteral("商品库存表"), QStringLiteral("stockReport")},
    };
    const QList<Item> stockReports{
        {QStringLiteral("调拔单汇总表"), QStringLiteral("transferSummary")},
        {QStringLiteral("其它入库汇总表"), QStringLiteral("otherInboundSummary")},
        {QStringLiteral("其它出库汇总表"), QStringLiteral("otherOutboundSummary")},
        {QStringLiteral("商品库存表"), QStringLiteral("stockReport")},
        {QStringLiteral("商品库存报警"), QStringLiteral("stockAlarm")},
        {QStringLiteral("商品购销调存表"), QStringLiteral("stockFlowTable")},
    };
    const QList<Item> fundsReports{
        {QStringLiteral("采购应付已付对帐表"), QStringLiteral("purchaseReconciliation")},
        {QStringLiteral("销售应收已收对帐表"), QStringLiteral("salesReconciliation")},
    };

    QMenu* welcome = addMenu(QStringLiteral("欢迎使用(&W)"));
    items(welcome, {{QStringLiteral("重新登录"), QStringLiteral("relogin")},
                    {QStringLiteral("消息发布"), QStringLiteral("messageBoard")},
                    {QStringLiteral("修改口令"), QStringLiteral("passwordChange")},
                    {QStringLiteral("账套启用向导"), QStringLiteral("enablingWizard")}});
    welcome->addSeparator();
    QAction* exitAction = welcome->addAction(QStringLiteral(" 退出系统"));
    exitAction->setObjectName(QStringLiteral("N_exit"));
    // Exit only asks the window to close; closeEvent asks the exit question.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    QMenu* purchase = addMenu(QStringLiteral("采购管理(&C)"));
    items(purchase, {{QStringLiteral("采购预定单"), QStringLiteral("purchaseOrder")},
                     {QStringLiteral("采购入库单"), QStringLiteral("purchaseInbound")},
                     {QStringLiteral("采购退货单"), QStringLiteral("purchaseReturn")},
                     {QStringLiteral("付款单"), QStringLiteral("payment")},
                     {QStringLiteral("单据查询"), QStringLiteral("purchaseQuery")}});
    items(purchase->addMenu(QStringLiteral("报表")), purchaseReports);

    QMenu* sales = addMenu(QStringLiteral("销售管理(&X)"));
    items(sales, {{QStringLiteral("销售预定单"), QStringLiteral("salesOrder")},
                  {QStringLiteral("销售出库单"), QStringLiteral("salesOutbound")},
                  {QStringLiteral("销售退货单"), QStringLiteral("salesReturn")},
                  {QStringLiteral("收款单"), QStringLiteral("receipt")}});
    items(sales->addMenu(QStringLiteral("报表")), salesReports);
    items(sales, {{QStringLiteral("单据查询"), QStringLiteral("salesQuery")}});

    QMenu* stock = addMenu(QStringLiteral("库存管理(&K)"));
    items(stock, {{QStringLiteral("调拔单"), QStringLiteral("transfer")},
                  {QStringLiteral("其它入库单"), QStringLiteral("otherInbound")},
                  {QStringLiteral("其它出库单"), QStringLiteral("otherOutbound")},
                  {QStringLiteral("盘点单"), QStringLiteral("stocktake")}});
    items(stock->addMenu(QStringLiteral("报表")), stockReports);
    items(stock, {{QStringLiteral("单据查询"), QStringLiteral("stockQuery")}});

    QMenu* funds = addMenu(QStringLiteral("资金管理(&Z)"));
    items(funds, {{QStringLiteral("付款单"), QStringLiteral("payment")},
                  {QStringLiteral("采购结算"), QStringLiteral("purchaseSettlement")},
                  {QStringLiteral("收款单"), QStringLiteral("receipt")},
                  {QStringLiteral("销售结算"), QStringLiteral("salesSettlement")}});
    items(funds->addMenu(QStringLiteral("报表")), fundsReports);
    items(funds, {{QStringLiteral("单据查询"), QStringLiteral("fundsQuery")}});

    QMenu* reports = addMenu(QStringLiteral("报表中心(&B)"));
    items(reports->addMenu(QStringLiteral("采购报表")), purchaseReports);
    items(reports->addMenu(QStringLiteral("销售报表")), salesReports);
    items(reports->addMenu(QStringLiteral("库存报表")), stockReports);
    items(reports->addMenu(QStringLiteral("资金报表")), fundsReports);

    QMenu* masters = addMenu(QStringLiteral("基础档案(&J)"));
    items(masters, {{QStringLiteral("商品档案"), QStringLiteral("products")},
                    {QStringLiteral("供应商档案"), QStringLiteral("suppliers")},
                    {QStringLiteral("客户档案"), QStringLiteral("customers")},
                    {QStringLiteral("仓库档案"), QStringLiteral("warehouses")},
                    {QStringLiteral("公司信息"), QStringLiteral("companyInfo")},
                    {QStringLiteral("业务员档案"), QStringLiteral("salesmen")}});

    QMenu* system = addMenu(QStringLiteral("系统管理(&S)"));
    items(system, {{QStringLiteral("期初结存"), QStringLiteral("openingStock")},
                   {QStringLiteral("月末结转"), QStringLiteral("monthEndClosing")},
                   {QStringLiteral("用户权限管理"), QStringLiteral("usersAndRights")},
                   {QStringLiteral("备份恢复"), QStringLiteral("backupRestore")}});
    items(system->addMenu(QStringLiteral("清理锁定")),
          {{QStringLiteral("清理用户登录锁定"), QStringLiteral("clearLoginLocks")},
           {QStringLiteral("清理功能模块锁定"), QStringLiteral("clearModuleLocks")}});
    items(system->addMenu(QStringLiteral("数据整理")),
          {{QStringLiteral("商品现存量"), QStringLiteral("rebuildStock")},
           {QStringLiteral("未结与预收预付款"), QStringLiteral("rebuildBalances")},
           {QStringLiteral("购销调存表"), QStringLiteral("rebuildLedger")}});
    items(system, {{QStringLiteral("数据一致性检查"), QStringLiteral("consistencyCheck")},
                   {QStringLiteral("年终结转"), QStringLiteral("yearEndRollover")},
                   {QStringLiteral("操作日志"), QStringLiteral("auditLog")}});

    QMenu* help = addMenu(QStringLiteral("帮助(&H)"));
    QAction* contents = help->addAction(QStringLiteral("帮助目录"));
    contents->setObjectName(QStringLiteral("N_helpContents"));
    // Help and about go straight to this window, not through the navigator.
    connect(contents, &QAction::triggered, this, [this] { showHelp(); });
    QAction* intro = help->addAction(QStringLiteral("软件介绍"));
    intro->setObjectName(QStringLiteral("N_helpIntro"));
    connect(intro, &QAction::triggered, this, [this] { showHelp(QStringLiteral("软件介绍")); });
    QAction* about = help->addAction(QStringLiteral("关于"));
    about->setObjectName(QStringLiteral("N_about"));
    connect(about, &QAction::triggered, this, &TFrmmain::showAbout);
}

void TFrmmain::buildToolBars() {
    // The flat tool bar carries the menus; it is the menu line the user sees, so the
    // platform menu bar would only repeat it.
    menuToolBar = new QToolBar(QStringLiteral("主菜单"), this);
    menuToolBar->setObjectName(QStringLiteral("ToolBar2"));
    menuToolBar->setMovable(false);
    menuToolBar->setFloatable(false);
    // Each menu becomes an instant-popup button, in the order addMenu recorded them.
    for (QMenu* menu : m_menus) {
        auto* button = new QToolButton(menuToolBar);
        button->setText(menu->title());
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
        // The open menu holds the pointer, so the title never sees it leave and would keep its
        // hover tint until the pointer passes over it again: once the menu has closed, a
        // title the pointer is no longer over is drawn plain.
        connect(
            menu, &QMenu::aboutToHide, button,
            [button] {
                // The connection is queued, so this check runs from the event loop after the menu
                // has finished hiding; a title the pointer is still over keeps its hover tint.
                if (button->rect().contains(button->mapFromGlobal(QCursor::pos())))
                    return;
                button->setAttribute(Qt::WA_UnderMouse, false);
                // (-1, -1) lies outside every button, so the button treats the pointer as gone.
                const QPointF away(-1, -1);
                QHoverEvent hoverLeave(QEvent::HoverLeave, away, away, away);
                QCoreApplication::sendEvent(button, &hoverLeave);
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(button, &leave);
                button->update();
            },
            Qt::QueuedConnection);
        menuToolBar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, menuToolBar);
    // The menus stay owned by the hidden menu bar; the break puts the button tool bar on a row of
    // its own below.
    menuBar()->setVisible(false);
    addToolBarBreak(Qt::TopToolBarArea);

    mainToolBar = new QToolBar(QStringLiteral("工具栏"), this);
    mainToolBar->setObjectName(QStringLiteral("ToolBar1"));
    mainToolBar->setMovable(false);
    mainToolBar->setFloatable(false);
    mainToolBar->setIconSize(QSize(28, 28));
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Button {
        const char* text;
        const char* route; // empty: exit
    };
    // The empty route marks the exit button, which takes the exit icon and closes the window
    // instead of opening a route.
    const Button buttons[] = {
        {"重新登录", "relogin"},
        {"商品档案", "products"},
        {"采购入库", "purchaseInbound"},
        {"销售出库", "salesOutbound"},
        {"  调拔单  ", "transfer"},
        {"收款单", "receipt"},
        {"付款单", "payment"},
        {"销售报表", "salesSummaryByProduct"},
        {"进销存表", "stockFlowTable"},
        {"商品库存", "stockReport"},
        {"退出系统", ""},
    };
    // n counts from 1 and is raised before the test, so separators come before buttons 2, 8 and
    // 11: relogin, then the six masters and documents, then the three reports, then exit. The
    // object names run ToolButton1 to ToolButton11.
    int n = 0;
    for (const Button& b : buttons) {
        auto* button = new QToolButton(mainToolBar);
        button->setObjectName(QStringLiteral("ToolButton%1").arg(++n));
        button->setText(QString::fromUtf8(b.text));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Route ids are plain ASCII, hence fromLatin1; the button texts are Chinese and are read
        // as UTF-8.
        const QString route = QString::fromLatin1(b.route);
        button->setIcon(desktop::routeIcon(route.isEmpty() ? QStringLiteral("exit") : route));
        if (route.isEmpty())
            connect(button, &QToolButton::clicked, this, &QWidget::close);
        else
            connect(button, &QToolButton::clicked, this, [this, route] { openRoute(route); });
        if (n == 2 || n == 8 || n == 11)
            mainToolBar->addSeparator();
        mainToolBar->addWidget(button);
    }
    addToolBar(Qt::TopToolBarArea, mainToolBar);
}

void TFrmmain::buildStatusLine() {
    auto label = [this](const char* name, int minimumWidth) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(minimumWidth);
        return l;
    };
    operatorLabel = label("ztlm", 140);
    periodLabel = label("ztlKJQJ", 100);
    dateLabel = label("ztlDATE", 170);
    clockLabel = label("ztltime", 170);
    companyLabel = label("ztlgxmc", 200);
    statusBar()->addWidget(operatorLabel);
    statusBar()->addWidget(periodLabel);
    statusBar()->addWidget(dateLabel);
    statusBar()->addWidget(clockLabel);
    // The company label takes a stretch of 1 and so fills the rest of the status line.
    statusBar()->addWidget(companyLabel, 1);
    statusBar()->setSizeGripEnabled(false);
    if (m_dm)
        connect(m_dm, &Tdm::companyChanged, this, [this] {
            // While the login dialog runs, company changes are ignored; afterLogin writes the
            // label and desktop once the login has succeeded.
            if (m_loggingIn)
                return;
            companyLabel->setText(QStringLiteral("公司名称:[") + m_dm->companyName() +
                                  QStringLiteral("]"));
            m_desktop->setLoginInfo(m_dm->ctx().state.userName, m_dm->companyName());
        });
    // A message published or cleared on this workstation (the message window or any other
    // writer) shows on the desktop once it is committed; other workstations' messages come
    // with the poll.
    if (m_dm)
        frame::onTablesChanged(m_dm->ctx().connectionName(), {QStringLiteral("mess")}, this,
                               [this] { refreshMessage(); });
}

void TFrmmain::afterLogin() {
    // Reads the state the login just filled in, so this must run only after a successful login.
    // Period 3 shows as 营业期:[3].
    const store::LoginState& state = m_dm->ctx().state;
    dateLabel->setText(QStringLiteral("日期:[") +
                       state.loginDate.toString(QStringLiteral("yyyy年MM月dd日")) +
                       QStringLiteral("]"));
    operatorLabel->setText(QStringLiteral("操作员:[") + state.userName + QStringLiteral("]"));
    periodLabel->setText(QStringLiteral("营业期:[") + QString::number(state.period) +
                         QStringLiteral("]"));
    companyLabel->setText(QStringLiteral("公司名称:[") + m_dm->companyName() + QStringLiteral("]"));
    m_desktop->setLoginInfo(state.userName, m_dm->companyName());
    m_desktop->overview->follow(&m_dm->ctx());
    // The year-end rollover is offered once the year's last period is the current one.
    if (auto* rollover = findChild<QAction*>(QStringLiteral("N_yearEndRollover")))
        rollover->setEnabled(state.period == 12);
    // The phase is set to 1 so the first tick flips it to 0 and writes the time one second after
    // login.
    m_clockPhase = 1;
    refreshMessage();
    clockTimer->start();
    messagePollTimer->start();
}

void TFrmmain::refreshMessage() {
    // Without a connection nothing is read; a database error is only logged and the desktop keeps
    // the message it shows.
    if (!m_dm->isConnected())
        return;
    try {
        m_desktop->showMessage(shell::currentMessage(m_dm->db()));
    } catch (const store::DbError& e) {
        qWarning("message board not read: %s", e.what());
    }
}

void TFrmmain::tick() {
    // The phase alternates, so the time label is rewritten on every second tick, that is every two
    // seconds.
    m_clockPhase = m_clockPhase == 1 ? 0 : 1;
    if (m_clockPhase == 0)
        clockLabel->setText(QStringLiteral("当前时间:[") +
                            QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                            QStringLiteral("]"));
    // The enabling wizard opens once per login while the account set is not enabled, as soon
    // as this version has it.
    if (!m_dm->ctx().state.enabled && !m_wizardShown && shell::Routes::isRegistered(kWizardClass)) {
        // loginAgain clears this flag, so the wizard opens at most once per login.
        m_wizardShown = true;
        // Opened from the event loop rather than inside this tick, so that the clock keeps
        // running while the modal wizard is on screen.
        QTimer::singleShot(0, this, [this] {
            // Checked again because a relogin or disconnect may have come between the tick and
            // this call.
            if (m_dm->isConnected() && !m_dm->ctx().state.enabled)
                m_nav->openWindow(kWizardClass, shell::findRoute(QStringLiteral("enablingWizard")));
        });
    }
}

void TFrmmain::pollMessages() {
    // The restore check comes before the poll; while a modal widget is up, the poll returns
    // without acting and the next poll, five seconds later, checks again.
    if (!m_dm->isConnected())
        return;
    shell::BoardMessage message;
    bool show = false;
    try {
        // A restore on another workstation replaced what this login works on. Told once no
        // other dialog is up (a prompt a window is showing is answered first).
        if (store::restoredSinceOpen(m_dm->db())) {
            if (!QApplication::activeModalWidget())
                reloginAfterRestore();
            return;
        }
        show = shell::pollMessageBoard(m_dm->ctx(), &message);
    } catch (const store::DbError& e) {
        // The next tick reads again.
        qWarning("message poll failed: %s", e.what());
        return;
    }
    m_desktop->showMessage(message);
    // A message the poll says to show opens the board; otherwise the window only takes the polled
    // message.
    if (show)
        m_mess->showBoard();
    else
        m_mess->showPolled(message);
}

void TFrmmain::releaseLocks(bool quiet) {
    const store::LoginState& state = m_dm->ctx().state;
    // Nothing to release without a connection or a logged-in user name.
    if (!m_dm->isConnected() || state.userName.isEmpty())
        return;
    try {
        shell::releaseUserLocks(m_dm->db(), state.userName);
    } catch (const store::DbError& e) {
        // A restore under this login cleared every lock already.
        if (store::isRestoredError(e))
            return;
        const QString text = QStringLiteral("无法解除本用户的锁定：%1").arg(e.driverText());
        // Quiet mode writes the error to standard error instead of a modal box, as endSession
        // needs when no dialog may run.
        if (quiet)
            std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
        else
            frame::ModalRunner::error(this, text);
    }
}

void TFrmmain::releaseLocksQuietly() {
    releaseLocks(true);
}

void TFrmmain::endSession() {
    // A second call does nothing; m_ending also makes confirmExit answer yes without asking, so
    // the close that follows passes straight through.
    if (m_ending)
        return;
    m_ending = true;
    clockTimer->stop();
    messagePollTimer->stop();
    releaseLocks(true);
    m_exitConfirmed = true;
    // Every running loop ends, the modal ones first; a loop started after this returns at
    // once, so no question can hold the end up. The document windows go with the main
    // window, without asking and without writing.
    QCoreApplication::exit(0);
}

void TFrmmain::reloginAfterRestore() {
    // No lock release here: the restore cleared every lock, as the comment below says.
    clockTimer->stop();
    messagePollTimer->stop();
    shell::tell(shell::kQuillmarkTitle, store::restoredText(), QStringLiteral("请重新登录帐套!"));
    // The document windows close without asking and without writing: their edits and module
    // locks belong to the content that was replaced (the restore cleared every lock).
    closeDocumentWindows(false);
    loginAgain();
}

bool TFrmmain::closeDocumentWindows(bool asking) {
    // The navigator's windows that are not top-level are added to the list without duplicates.
    QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* w : m_nav->openWindows())
        if (!windows.contains(w))
            windows << w;
    for (QWidget* w : windows) {
        // Every window of the document family - documents, orders, vouchers, also those of
        // kinds without a module lock such as the opening stock, and the settlement windows -
        // works on this login; so do the windows known by a document name. Those holding an
        // edit ask before they drop it.
        auto* asks = dynamic_cast<documents::ClosesAsking*>(w);
        if (!w->isVisible() || (!asks && !shell::isDocumentWindowName(w->objectName())))
            continue;
        // With asking, a window that can ask uses closeAsking; otherwise a plain close. The first
        // refusal stops the loop and returns false, and windows already closed stay closed.
        if (!(asks && asking ? asks->closeAsking() : w->close()))
            return false;
    }
    return true;
}

void TFrmmain::relogin() {
    // The document windows work on this login's connection, user and module locks: they
    // close first, and one that keeps its edit keeps this login.
    if (!closeDocumentWindows())
        return;
    // Timers stop and locks are released only after every document window agreed to close.
    clockTimer->stop();
    messagePollTimer->stop();
    releaseLocks();
    loginAgain();
}

void TFrmmain::loginAgain() {
    // The old login's connection is dropped before the dialog runs; when no login callback is set,
    // the window stays disconnected with its timers stopped.
    m_dm->disconnect();
    m_wizardShown = false;
    if (!m_login)
        return;
    m_loggingIn = true;
    const bool loggedIn = m_login();
    // m_loggingIn covers only the dialog's run, which is when companyChanged is ignored.
    m_loggingIn = false;
    if (loggedIn) {
        afterLogin();
        return;
    }
    // The login was cancelled and leaving confirmed (the login dialog asked confirmExit).
    m_exitConfirmed = true;
    close();
}

bool TFrmmain::confirmExit() {
    if (m_ending)
        return true;
    // A no to the question, or a document window that keeps its edit, leaves the program running
    // with its timers still going.
    if (!shell::ask(shell::kQuillmarkTitle, QString(), QStringLiteral("您是否要退出本系统?")))
        return false;
    if (!closeDocumentWindows())
        return false;
    clockTimer->stop();
    messagePollTimer->stop();
    releaseLocks();
    m_exitConfirmed = true;
    return true;
}

void TFrmmain::closeEvent(QCloseEvent* event) {
    // Exit is already confirmed after endSession, a cancelled login or confirmExit; only otherwise
    // is the question asked.
    if (!m_exitConfirmed && !confirmExit()) {
        event->ignore();
        return;
    }
    // Closes any document window still open when the exit was confirmed elsewhere; the result is
    // not checked, since the close goes ahead anyway.
    closeDocumentWindows();
    m_mess->hide();
    if (m_help)
        m_help->close();
    event->accept();
    Q_EMIT exited();
}

void TFrmmain::showAbout() {
    TFrmAuthor about(this);
    // The about box runs modally through the modal runner and is destroyed on return.
    frame::ModalRunner::exec(&about);
}

void TFrmmain::showHelp(const QString& topic) {
    // The guide's location is looked up on every call, so a guide that goes missing is reported
    // even when a help window already exists.
    const QString path = guidePath();
    if (path.isEmpty()) {
        shell::tell(shell::kNoticeTitle, QStringLiteral("注意：找不到用户指南 guide.html"),
                    QStringLiteral("帮助文件不存在!"));
        return;
    }
    // m_help only ever holds a THelpF made below; it is created and loaded once and reused later
    // without reloading.
    auto* help = static_cast<THelpF*>(m_help);
    if (!help) {
        help = new THelpF(this);
        if (!help->load(path)) {
            // A failed load deletes the window and leaves m_help empty, so the next call tries
            // again.
            delete help;
            shell::tell(shell::kNoticeTitle, QStringLiteral("注意：无法读取用户指南 guide.html"),
                        QStringLiteral("帮助文件不能打开!"));
            return;
        }
        m_help = help;
    }
    help->show();
    help->raise();
    help->activateWindow();
    // The topic is searched for on every call, so an open help window jumps to the asked topic.
    help->showTopic(topic);
}
