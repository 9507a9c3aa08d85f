// The windows of sales outbound, other inbound, other outbound, transfer and opening stock,
// opened from the desktop of a logged-in main window and driven as a user drives them: the
// header through its edits and pickers, lines typed key by key, save, modify, void; what
// each kind has of its own (the sales window's order import, settlement and receipt link, the
// transfer's two warehouses, the generated documents that refuse changes, the opening stock's
// buttons before and after enabling) and each kind's printed document.

#include "company/ui/companywindows.h"
#include "company/ui/enablingwizard.h"
#include "desktop/navigationdesktop.h"
#include "documents/linemodel.h"
#include "documents/posting.h"
#include "documents/ui/digitgrid.h"
#include "documents/ui/receiptfromsale.h"
#include "documents/ui/salesoutboundwindow.h"
#include "documents/ui/windows.h"
#include "frame/ui/printwindow.h"
#include "master/pickers.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/documents/windowdriver.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"
#include "tests/support/workstation.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <optional>

using doctest::choose;
using doctest::Desk;
using doctest::DocFixture;
using doctest::enabledButtons;
using doctest::flushDeletes;
using doctest::lockBusy;
using doctest::pdfText;
using doctest::settle;
using doctest::typeIntoCell;
using documents::DocumentWindow;
using documents::KindId;
using documents::LineModel;
using documents::SessionState;
using testsupport::DialogScript;
using testsupport::Workstation;

namespace {

const documents::KindDescriptor& kindOfRoute(const QString& routeId) {
    for (const documents::KindDescriptor& k : documents::kinds())
        if (k.routeId == routeId)
            return k;
    return documents::kinds().front();
}

// Reads the ZT column of the kind's header table for one document number. The table name is put
// into the SQL with arg() because a placeholder cannot name a table, while the number is bound. An
// invalid QVariant means no row matched, so the function returns -1, which no stored value can be
// confused with.
int headerStatus(const QSqlDatabase& db, const documents::KindDescriptor& k,
                 const QString& number) {
    const QVariant v = store::scalar(
        db, QStringLiteral("SELECT ZT FROM %1 WHERE RKDID=?").arg(k.headerTable), {number});
    return v.isValid() ? v.toInt() : -1;
}

double customerBalance(const QSqlDatabase& db, const char* column, const QString& gysid) {
    return store::scalar(
               db,
               QStringLiteral("SELECT %1 FROM KeHu WHERE GYSID=?").arg(QString::fromLatin1(column)),
               {gysid})
        .toDouble();
}

// The caption texts of the information strip that are shown, left to right.
QStringList stripCaptions(const DocumentWindow& w) {
    // Uses isHidden() rather than isVisible(), so the captions can be read even while the window
    // is not on screen. The order of the initializer list fixes the order compared against the
    // data rows: source stock, stock, unsettled, then prepaid.
    QStringList shown;
    for (QLabel* label : {w.sourceStockLabel, w.stockLabel, w.unsettledLabel, w.prepaidLabel})
        if (!label->isHidden())
            shown << label->text();
    return shown;
}

// Pixels of the widget painted in a clear red.
int redPixels(QWidget* widget) {
    // grab() renders the widget off screen. A pixel counts only when red is above 180 and green
    // and blue are both below 90. For example, (200, 40, 40) counts, while (150, 0, 0) and black
    // text do not, so 0 means the label is drawn without red.
    const QImage image = widget->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++red;
        }
    return red;
}

// A receipt window of this test: it records the request it was opened with.
struct FakeReceipt {
    // The factory lambda captures this, so the object must stay where it was constructed while the
    // route is registered. The std::optional in receiptLink uses emplace() for this reason, which
    // builds it in place.
    FakeReceipt() {
        shell::Routes::registerWindow(QStringLiteral("TFskd"), [this](shell::OpenContext& c) {
            // Every open is counted even when the request is of another type. The request is
            // copied only when std::any_cast of the pointer finds a ReceiptFromSale, because it
            // returns null otherwise.
            ++opened;
            if (const auto* sale = std::any_cast<documents::ReceiptFromSale>(&c.request))
                request = *sale;
            // Each open creates a new QWidget and hands it to the route system, which shows it.
            // The QPointer becomes null if that widget is deleted elsewhere.
            window = new QWidget;
            window->setObjectName(QStringLiteral("TFskd"));
            return window.data();
        });
    }
    // Deletes a receipt window that still exists, then unregisters the route, so a later case
    // cannot reach this destroyed object through the factory.
    ~FakeReceipt() {
        if (window)
            delete window.data();
        shell::Routes::unregisterWindow(QStringLiteral("TFskd"));
    }
    // The number of times the route's factory ran. The tests expect 0 when the link is refused or
    // disabled, and 1 when the receipt opens.
    int opened = 0;
    // Holds the last ReceiptFromSale request. Its returned callback is called by the tests to act
    // as the receipt window leaving with 返回.
    std::optional<documents::ReceiptFromSale> request;
    QPointer<QWidget> window;
};

} // namespace

class KindWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void initTestCase();
    void cleanup();

    void eachKindFromTheDesktop_data();
    void eachKindFromTheDesktop();
    void enterSaveModifyVoid_data();
    void enterSaveModifyVoid();
    void unknownProductCode_data();
    void unknownProductCode();
    void returnFromItsOriginal_data();
    void returnFromItsOriginal();
    void salesImportAndSettle();
    void receiptLink_data();
    void receiptLink();
    void receiptLinkFollowsSettle();
    void transferHeaderChecks_data();
    void transferHeaderChecks();
    void transferStripShowsBothWarehouses();
    void generatedDocumentsRefuseChanges_data();
    void generatedDocumentsRefuseChanges();
    void openingStockFollowsTheEnabledFlag();
    void wizardOpensTheOpeningStock();
    void reloginClosesEveryKind();
    void printedDocument_data();
    void printedDocument();

private:
    // Lives for the whole run and is removed on destruction. initTestCase makes it the documents
    // folder, so preview and print output land in it.
    QTemporaryDir m_pdfs;
};

// Every case runs on an account-set file and on a schema of the PostgreSQL server.
void KindWindowsTest::initTestCase_data() {
    // Adds the global data rows. Qt then runs every test function, and every one of its own data
    // rows, once for each engine row.
    testsupport::addEngineRows();
}

void KindWindowsTest::initTestCase() {
    // If the temporary folder cannot be created, initTestCase fails and the whole run stops before
    // any window opens.
    QVERIFY(m_pdfs.isValid());
    frame::setDocumentsFolder(m_pdfs.path());
    // Route registration must come before any Desk opens a route by name.
    documents::registerWindows();
    companyui::registerWindows();
}

void KindWindowsTest::cleanup() {
    // Runs after each case. It drops the pickers and the TjsF instance, so the scripted dialogs of
    // the next case do not meet objects left by this one.
    master::destroyPickers();
    TjsF::destroyInstance();
}

// Each route opens its window under its module lock (none for the opening stock), with the
// kind's caption, header boxes, strip and buttons; closing it frees the lock.
void KindWindowsTest::eachKindFromTheDesktop_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("partner");   // the caption of the partner's box; empty: no box
    QTest::addColumn<QString>("warehouse"); // the warehouse's caption
    QTest::addColumn<QStringList>("strip");
    QTest::addColumn<bool>("ordersAndSettle"); // 预定 and 结算 shown
    QTest::addColumn<QString>("lock");

    QTest::newRow("sales outbound")
        << "salesOutbound"
        << "Tfxsck"
        << "销售出库单"
        << "客户"
        << "仓库" << QStringList{"现存量：", "未结算：", "预收款："} << true << "xsck";
    QTest::newRow("other inbound") << "otherInbound"
                                   << "TFqtrk"
                                   << "其它入库"
                                   << "类型"
                                   << "仓库" << QStringList{"现存量："} << false << "qtrk";
    QTest::newRow("other outbound") << "otherOutbound"
                                    << "TFqtck"
                                    << "其它出库"
                                    << "类型"
                                    << "仓库" << QStringList{"现存量："} << false << "qtck";
    QTest::newRow("transfer") << "transfer"
                              << "TFzk"
                              << "调拔单"
                              << "出库仓库"
                              << "入库仓库" << QStringList{"出库仓库现存量：", "入库仓库现存量："}
                              << false << "zk";
    // The empty partner caption means both the partner's label and edit are expected hidden. The
    // empty lock selects the button set without 新增 and a close that has no lock to free.
    QTest::newRow("opening stock") << "openingStock"
                                   << "TFqckc"
                                   << "期初结存"
                                   << ""
                                   << "仓库" << QStringList{"现存量："} << false << "";
    // A kind that is not covered by this file. It checks that the shared window still gives
    // purchase inbound its own class, caption, 预付款 strip and cgrk lock.
    QTest::newRow("purchase inbound keeps its own")
        << "purchaseInbound"
        << "TFrmcgrk"
        << "采购入库"
        << "供应商"
        << "仓库" << QStringList{"现存量：", "未结算：", "预付款："} << true << "cgrk";
}

void KindWindowsTest::eachKindFromTheDesktop() {
    QFETCH(QString, route);
    QFETCH(QString, windowClass);
    QFETCH(QString, caption);
    QFETCH(QString, partner);
    QFETCH(QString, warehouse);
    QFETCH(QStringList, strip);
    QFETCH(bool, ordersAndSettle);
    QFETCH(QString, lock);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(route);
    QVERIFY(w);
    // Opening a route must raise no prompt of any kind.
    QVERIFY(desk.script.prompts().isEmpty());
    QCOMPARE(w->objectName(), windowClass);
    QCOMPARE(w->windowTitle(), caption);
    // The label and the edit are hidden together, and only when the row gives no partner caption.
    QCOMPARE(w->partnerLabel->isHidden(), partner.isEmpty());
    QCOMPARE(w->partnerEdit->isHidden(), partner.isEmpty());
    if (!partner.isEmpty())
        QCOMPARE(w->partnerLabel->text(), partner);
    QCOMPARE(w->warehouseLabel->text(), warehouse);
    // Compares the captions in order, so a strip with the right labels in the wrong order fails
    // too.
    QCOMPARE(stripCaptions(*w), strip);
    QCOMPARE(w->importOrderButton->isHidden(), !ordersAndSettle);
    QCOMPARE(w->settleButton->isHidden(), !ordersAndSettle);
    // Only the sales window has the receipt link.
    QCOMPARE(bool(w->findChild<QLabel*>(QStringLiteral("ReceiptLink"))),
             route == QLatin1String("salesOutbound"));
    // An empty kind: 新增, 刷新 and 定位 - no 新增 for opening stock in an enabled account set.
    QCOMPARE(enabledButtons(*w),
             lock.isEmpty() ? QStringLiteral("刷新 定位") : QStringLiteral("新增 刷新 定位"));
    // The helper returns an empty string when the lock was held while the window was open and
    // freed after close. Comparing against QString() prints any message it returns in the failure
    // output.
    QCOMPARE(doctest::closeFreesTheLock(desk, w, lock), QString());
}

// The main road of each kind: 新增, the header through its edits (a key, a double-click,
// Enter), lines typed cell by cell, 保存; 修改 3 -> 2 and 保存; 作废 after its confirmation.
// Stock follows in the kind's warehouses; the sales customer's unsettled amount follows the
// total.
void KindWindowsTest::enterSaveModifyVoid_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("partnerPicker"); // picker of the partner's box; empty: none
    QTest::addColumn<QString>("partnerCode");
    QTest::addColumn<QString>("partnerShown"); // what the partner's box shows after 新增/pick
    QTest::addColumn<bool>("pickerButtons");   // the small picker buttons show on focus
    QTest::addColumn<QString>("number");       // the first number
    // For example, the transfer row has +1 and -1: after saving 3 units, W1 goes from 10 to 13 and
    // W2 from 10 to 7.
    QTest::addColumn<int>("w1Sign");           // what a unit of the document does to W1
    QTest::addColumn<int>("w2Sign");           // and to W2
    QTest::addColumn<bool>("enabled");         // the account set is enabled

    QTest::newRow("sales outbound") << "salesOutbound"
                                    << "Tfkhlf"
                                    << "K1"
                                    << "客户一" << true << "xsck100000001" << -1 << 0 << true;
    QTest::newRow("other inbound") << "otherInbound"
                                   << ""
                                   << ""
                                   << "一般" << true << "qtrk100000" << 1 << 0 << true;
    QTest::newRow("other outbound") << "otherOutbound"
                                    << ""
                                    << ""
                                    << "一般" << false << "qtck100000" << -1 << 0 << true;
    QTest::newRow("transfer W2 to W1") << "transfer"
                                       << "Tfrmckl"
                                       << "W2"
                                       << "二号库" << true << "zk100000" << 1 << -1 << true;
    // Opening stock is entered only while the account set is not enabled, so this row seeds
    // enabled as false. Its partner box is hidden, so nothing is shown in it.
    QTest::newRow("opening stock") << "openingStock"
                                   << ""
                                   << ""
                                   << "" << true << "qcjc100000" << 1 << 0 << false;
    // Returns without an original: the partner's amount falls by the total.
    QTest::newRow("purchase return") << "purchaseReturn"
                                     << "Tgyslf"
                                     << "S1"
                                     << "文具一厂" << true << "cgth100000" << -1 << 0 << true;
    QTest::newRow("sales return") << "salesReturn"
                                  << "Tfkhlf"
                                  << "K1"
                                  << "客户一" << true << "xsth100000" << 1 << 0 << true;
}

void KindWindowsTest::enterSaveModifyVoid() {
    QFETCH(QString, route);
    QFETCH(QString, partnerPicker);
    QFETCH(QString, partnerCode);
    QFETCH(QString, partnerShown);
    QFETCH(bool, pickerButtons);
    QFETCH(QString, number);
    QFETCH(int, w1Sign);
    QFETCH(int, w2Sign);
    QFETCH(bool, enabled);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    // Seeds 10 of P01 in both W1 and W2, so every sign can be checked against the same base of 10.
    testsupport::Builder(fx.db())
        .stock(QStringLiteral("W1"), QStringLiteral("P01"), 10)
        .stock(QStringLiteral("W2"), QStringLiteral("P01"), 10)
        .enabled(enabled);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(route);
    QVERIFY(w);
    // Key and mouse events are only handled as a user's once the window is active, so the case
    // waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(w));
    const documents::KindDescriptor& k = w->kind();
    // Exact == on doubles is enough here because the quantities are small whole numbers.
    const auto stockIs = [&](double w1, double w2) {
        return fx.stock(QStringLiteral("W1"), QStringLiteral("P01")) == w1 &&
               fx.stock(QStringLiteral("W2"), QStringLiteral("P01")) == w2;
    };

    w->newButton->click();
    // 新增 puts the session into the New state and fills in the kind's next number before anything
    // is typed.
    QCOMPARE(w->session().state(), SessionState::New);
    QCOMPARE(w->numberEdit->text(), number);
    // The partner's box: its picker from F4 and from a double-click, or nothing for the type
    // caption.
    if (!partnerPicker.isEmpty())
        desk.script.handleOnce(partnerPicker, choose(partnerCode))
            .handleOnce(partnerPicker, choose(partnerCode));
    // The F4 press is sent straight to the edit, so it does not depend on where focus is.
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QCoreApplication::sendEvent(w->partnerEdit, &f4);
    QTest::mouseDClick(w->partnerEdit, Qt::LeftButton);
    QCOMPARE(desk.script.shown().size(), partnerPicker.isEmpty() ? 0 : 2);
    // For a type caption the value is set by 新增 itself; for a partner it comes from the picker's
    // choice.
    QCOMPARE(w->partnerEdit->text(), partnerShown);
    // The warehouse by a double-click, the salesman by Enter; the small buttons on focus.
    w->warehouseEdit->setFocus();
    settle();
    // The small picker buttons follow focus. The warehouse's button shows while its edit has
    // focus, and the partner's button is hidden again now that focus has moved.
    QCOMPARE(w->warehousePickerButton->isVisible(), pickerButtons);
    QVERIFY(!w->partnerPickerButton->isVisible());
    desk.script.handleOnce(QStringLiteral("Tfrmckl"), choose(QStringLiteral("W1")));
    QTest::mouseDClick(w->warehouseEdit, Qt::LeftButton);
    QCOMPARE(w->warehouseEdit->text(), QStringLiteral("一号库"));
    w->salesmanEdit->setFocus();
    settle();
    QCOMPARE(w->salesmanPickerButton->isVisible(), pickerButtons);
    desk.script.handleOnce(QStringLiteral("Tywylf"), choose(QStringLiteral("Y1")));
    // Return on the salesman edit opens the Tywylf picker, which the handler queued above answers
    // with Y1.
    QTest::keyClick(w->salesmanEdit, Qt::Key_Return);
    QCOMPARE(w->salesmanEdit->text(), QStringLiteral("张三"));
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));

    // Lines, key by key: code, quantity, price.
    documents::DocumentGrid* grid = w->linesGrid;
    // Giving focus to the grid moves the session to the Line state, which typeIntoCell needs in
    // order to enter lines.
    grid->setFocus();
    settle();
    QCOMPARE(w->session().state(), SessionState::Line);
    QVERIFY(typeIntoCell(grid, QStringLiteral("P01")));
    QVERIFY(typeIntoCell(grid, QStringLiteral("3")));
    QVERIFY(typeIntoCell(grid, QStringLiteral("4")));
    // The footer's Je total is 3 × 4 = 12.
    QCOMPARE(w->footerStrip->texts().value(LineModel::Je), QStringLiteral("12"));
    w->saveButton->click();
    settle();
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(w->session().state(), SessionState::Browse);
    QCOMPARE(w->numberEdit->text(), number);
    // For example, for sales outbound (-1, 0), W1 becomes 10 - 3 = 7 and W2 stays 10.
    QVERIFY(stockIs(10 + 3 * w1Sign, 10 + 3 * w2Sign));
    // The partner's amount is the total times the kind's partnerSign. The return rows expect it to
    // fall by 12.
    if (k.partner == documents::PartnerTable::Customer)
        QCOMPARE(customerBalance(fx.db(), "VJSJE", partnerCode), 12.0 * k.partnerSign);
    if (k.partner == documents::PartnerTable::Supplier)
        QCOMPARE(fx.unsettled(partnerCode), 12.0 * k.partnerSign);

    // 修改 3 -> 2.
    w->modifyButton->click();
    QCOMPARE(w->session().state(), SessionState::Modify);
    grid->setFocus();
    settle();
    // Selects the Sl cell of row 0 before typing, so the 2 replaces that cell and not another one.
    // The total becomes 2 × 4 = 8.
    grid->setCurrentIndex(w->session().lines()->index(0, LineModel::Sl));
    settle();
    QVERIFY(typeIntoCell(grid, QStringLiteral("2")));
    w->saveButton->click();
    settle();
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    QVERIFY(stockIs(10 + 2 * w1Sign, 10 + 2 * w2Sign));
    if (k.partner == documents::PartnerTable::Customer)
        QCOMPARE(customerBalance(fx.db(), "VJSJE", partnerCode), 8.0 * k.partnerSign);
    if (k.partner == documents::PartnerTable::Supplier)
        QCOMPARE(fx.unsettled(partnerCode), 8.0 * k.partnerSign);

    // 作废, confirmed.
    desk.script.answer(TjsF::OK);
    w->voidButton->click();
    QCOMPARE(desk.script.mainLines(), QStringList{QStringLiteral("真的要作废该单据吗？ 请确认!")});
    // After confirmation the header's ZT reads 4, and the stock and partner checks below show that
    // the voiding undid both movements.
    QCOMPARE(headerStatus(fx.db(), k, number), 4);
    QVERIFY(stockIs(10, 10));
    // Every kind that has a partner comes back to an amount of zero, whether through KeHu's VJSJE
    // or the supplier's unsettled figure.
    if (k.partner != documents::PartnerTable::None)
        QCOMPARE(k.partner == documents::PartnerTable::Customer
                     ? customerBalance(fx.db(), "VJSJE", partnerCode)
                     : fx.unsettled(partnerCode),
                 0.0);
    // A voided document cannot be modified.
    QVERIFY(!w->modifyButton->isEnabled());
    // Fails if any dialog appeared that no handler in the script expected.
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// 采购退货 and 销售退货 from the desktop: their windows under their module locks, with the
// partner's box and strip of the document they reverse and 选原单 (Button4) instead of 预定;
// 选原单 lists the partner's originals by name, newest first, and copies what is still
// returnable at the original's price; 保存 moves stock and the partner's amount back.
void KindWindowsTest::returnFromItsOriginal_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("partnerLabel");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<double>("price"); // of the original
    // A purchase return takes units out of W1 and a sales return brings them back in.
    QTest::addColumn<int>("w1Sign");   // what a returned unit does to W1
    QTest::newRow("purchase return") << "purchaseReturn"
                                     << "TFcgth"
                                     << "采购退货"
                                     << "供应商"
                                     << "S1"
                                     << "cgth" << 10.0 << -1;
    QTest::newRow("sales return") << "salesReturn"
                                  << "TFxsth"
                                  << "销售退货"
                                  << "客户"
                                  << "K1"
                                  << "xsth" << 15.0 << 1;
}

void KindWindowsTest::returnFromItsOriginal() {
    QFETCH(QString, route);
    QFETCH(QString, windowClass);
    QFETCH(QString, caption);
    QFETCH(QString, partnerLabel);
    QFETCH(QString, partner);
    QFETCH(QString, lock);
    QFETCH(double, price);
    QFETCH(int, w1Sign);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    // Seeds 20 of P01 in W1, enough for the original to move 10 either way.
    testsupport::Builder(fx.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), 20);
    const documents::KindDescriptor& rk = kindOfRoute(route);
    QString original;
    {
        // The original is saved through a session of the kind that the return reverses. The scope
        // ends that session before the desk logs in and opens the window.
        documents::DocumentSession s(documents::kind(rk.originalKind), fx.ctx());
        s.open();
        QVERIFY(
            doctest::saveNew(s, partner, QStringLiteral("W1"), {{QStringLiteral("P01"), 10}}).ok());
        original = s.document().header.rkdid;
    }
    // Read after the original is saved, so the later check sees only the return's movement.
    const double before = fx.stock(QStringLiteral("W1"), QStringLiteral("P01"));
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(route);
    QVERIFY(w);
    QCOMPARE(w->objectName(), windowClass);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->partnerLabel->text(), partnerLabel);
    QVERIFY(stripCaptions(*w).contains(QStringLiteral("未结算：")));
    QVERIFY(lockBusy(fx.db(), lock));
    QCOMPARE(w->importOriginalButton->objectName(), QStringLiteral("Button4"));
    QCOMPARE(w->importOriginalButton->text(), QStringLiteral("选原单"));
    QVERIFY(!w->importOriginalButton->isHidden());
    QVERIFY(w->importOrderButton->isHidden());
    QVERIFY(!w->settleButton->isHidden());
    QCOMPARE(enabledButtons(*w), QStringLiteral("新增 刷新 定位"));

    QStringList rows;
    // The chooser is recorded as its title followed by one "number|name" entry per row, taken from
    // columns 0 and 2. Then it is accepted. Any other dialog under that name is rejected.
    desk.script.handleOnce(QStringLiteral("TserchF"), [&](QDialog* d) {
        auto* chooser = qobject_cast<master::TserchF*>(d);
        if (!chooser)
            return int(QDialog::Rejected);
        rows << chooser->windowTitle();
        const QAbstractItemModel* m = chooser->orderView->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString() + QLatin1Char('|') +
                        m->index(r, 2).data().toString();
        chooser->okButton->click();
        return d->result();
    });
    w->newButton->click();
    // Limits the check to these two buttons. In the New state only 选原单 is enabled, and 预定 is not.
    QCOMPARE(enabledButtons(*w, QStringLiteral("预定 选原单")), QStringLiteral("选原单"));
    w->importOriginalButton->click();
    // Exactly one original is listed, and it shows the name the partner box ends up displaying.
    QCOMPARE(rows, (QStringList{QStringLiteral("选择原单"),
                                original + QLatin1Char('|') + w->partnerEdit->text()}));
    QVERIFY(!w->partnerEdit->text().isEmpty());
    QCOMPARE(w->warehouseEdit->text(), QStringLiteral("一号库"));
    LineModel* lines = w->session().lines();
    QCOMPARE(lines->rowCount(), 1);
    // The copied line carries the original's Sl of 10 and its jg price.
    QCOMPARE(w->session().document().lines.at(0).sl, 10.0);
    QCOMPARE(w->session().document().lines.at(0).jg, price);
    // Sets the Sl directly on the model instead of typing, so 3 of the 10 are returned.
    QVERIFY(lines->setData(lines->index(0, LineModel::Sl), 3.0));
    doctest::snapshot(w, route + QStringLiteral("-edit"));
    w->saveButton->click();
    settle();
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(w->session().state(), SessionState::Browse);
    QCOMPARE(w->numberEdit->text(), rk.prefix + QStringLiteral("100000"));
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P01")), before + 3 * w1Sign);
    const double unsettled = rk.partner == documents::PartnerTable::Customer
                                 ? customerBalance(fx.db(), "VJSJE", partner)
                                 : fx.unsettled(partner);
    // The original added 10 × price and the return of 3 took off 3 × price. For the sales return
    // this is 150 - 45 = 105 = 7 × 15.
    QCOMPARE(unsettled, 7 * price);
    // Once the return is saved, 选原单 stays off.
    QVERIFY(!w->importOriginalButton->isEnabled());
    doctest::snapshot(w, route + QStringLiteral("-saved"));
    QVERIFY(desk.script.unexpected().isEmpty());
    w->closeButton->click();
    // Processes the pending deleteLater() calls, so the lock that the closed window frees can be
    // seen.
    flushDeletes();
    QCOMPARE(desk.busyLocks(), 0);
}

// An unknown product code is cleared when its column is left in other inbound and outbound
// (as in purchase inbound); the sales window keeps it.
void KindWindowsTest::unknownProductCode_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("kept");
    QTest::newRow("other inbound") << "otherInbound"
                                   << "";
    QTest::newRow("other outbound") << "otherOutbound"
                                    << "";
    QTest::newRow("sales outbound") << "salesOutbound"
                                    << "NOPE";
}

void KindWindowsTest::unknownProductCode() {
    QFETCH(QString, route);
    QFETCH(QString, kept);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(route);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->newDocument();
    // Only the kind with a real partner box has a partner to pick; the other kinds show a type
    // caption there.
    if (w->partnerBox() == documents::PartnerBox::Partner) {
        desk.script.handleOnce(QStringLiteral("Tfkhlf"), choose(QStringLiteral("K1")));
        w->pickPartner();
    }
    desk.script.handleOnce(QStringLiteral("Tfrmckl"), choose(QStringLiteral("W1")));
    w->pickWarehouse();
    desk.script.handleOnce(QStringLiteral("Tywylf"), choose(QStringLiteral("Y1")));
    w->pickSalesman();
    w->linesGrid->setFocus();
    settle();
    QVERIFY(typeIntoCell(w->linesGrid, QStringLiteral("NOPE")));
    // The code that was left behind: empty for other inbound and outbound, NOPE for sales
    // outbound.
    QCOMPARE(w->session().document().lines.at(0).spid, kept);
    QVERIFY(desk.script.unexpected().isEmpty());
    // Drops the open edit before closing the window.
    w->cancelEdit();
    w->close();
}

// 预定 brings in an open sales order, which is taken over when the document is saved; 结算
// is refused while the customer's advance is short and settles once it covers the total.
void KindWindowsTest::salesImportAndSettle() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    // An open sales order for K1 in W1: 2 of P02 at 28, for a total of 56.
    testsupport::DocumentSpec order;
    order.headerTable = QStringLiteral("YuCuKuH");
    order.lineTable = QStringLiteral("YuCuKuD");
    order.number = QStringLiteral("xsyd100000");
    order.ckid = QStringLiteral("W1");
    order.gysid = QStringLiteral("K1");
    order.ywyid = QStringLiteral("Y1");
    order.lines = {{QStringLiteral("P02"), 2, 28}};
    testsupport::Builder(fx.db())
        .stock(QStringLiteral("W1"), QStringLiteral("P02"), 5)
        .document(order);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    // handle() answers every TserchF from here on by clicking OK, so 预定 takes the chooser's
    // current order.
    desk.script.handle(QStringLiteral("TserchF"), [](QDialog* d) {
        qobject_cast<master::TserchF*>(d)->okButton->click();
        return d->result();
    });
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("salesOutbound"));
    QVERIFY(w);
    w->newButton->click();
    // Importing the order fills the customer, the warehouse and the line from it.
    w->importOrderButton->click();
    QCOMPARE(w->partnerEdit->text(), QStringLiteral("客户一"));
    QCOMPARE(w->warehouseEdit->text(), QStringLiteral("一号库"));
    QCOMPARE(w->session().lines()->rowCount(), 1);
    w->saveButton->click();
    settle();
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    // Once the sales document is saved, the order's zt reads 3.
    QCOMPARE(store::scalar(fx.db(), QStringLiteral("SELECT zt FROM YuCuKuH WHERE rkdid=?"),
                           {order.number})
                 .toInt(),
             3);
    // The sale moved 2 of P02 out of W1: 5 - 2 = 3.
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P02")), 3.0);
    // The customer's VJSJE rises by the total, 2 × 28 = 56.
    QCOMPARE(customerBalance(fx.db(), "VJSJE", QStringLiteral("K1")), 56.0);
    QCOMPARE(w->unsettledValue->text(), QStringLiteral("56.00"));
    QCOMPARE(w->prepaidValue->text(), QStringLiteral("0.00"));

    // Short advance: refused, nothing changes.
    w->settleButton->click();
    QCOMPARE(desk.script.prompts().size(), 1);
    QCOMPARE(desk.script.prompts().at(0).main, QStringLiteral("余额少于0!"));
    const QString number = w->numberEdit->text();
    QCOMPARE(headerStatus(fx.db(), w->kind(), number), 0);

    // The advance is added in the database behind the window's back. The strip only shows it after
    // 刷新.
    documents::addPrepaid(fx.db(), documents::PartnerTable::Customer, QStringLiteral("K1"), 100);
    w->refreshButton->click();
    QCOMPARE(w->prepaidValue->text(), QStringLiteral("100.00"));
    // Clears the earlier refusal so that the count below sees only the confirmation. The answer is
    // queued before 结算 asks.
    desk.script.clear();
    desk.script.answer(TjsF::OK);
    w->settleButton->click();
    QCOMPARE(desk.script.prompts().size(), 1);
    QCOMPARE(desk.script.prompts().at(0).title, QStringLiteral("结算确认！"));
    // After settling, ZT reads 1, VJSJE drops to 0, and ZSKJE is 100 - 56 = 44.
    QCOMPARE(headerStatus(fx.db(), w->kind(), number), 1);
    QCOMPARE(customerBalance(fx.db(), "VJSJE", QStringLiteral("K1")), 0.0);
    QCOMPARE(customerBalance(fx.db(), "ZSKJE", QStringLiteral("K1")), 44.0);
    QCOMPARE(w->prepaidValue->text(), QStringLiteral("44.00"));
    // A settled document disables both 结算 and the receipt link.
    QVERIFY(!w->settleButton->isEnabled());
    QVERIFY(!w->findChild<QLabel*>(QStringLiteral("ReceiptLink"))->isEnabled());
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// "销售收款" opens the receipt route with the document's customer, salesman and total, after
// the route's right 109; until a receipt window exists the user is told so. When the receipt
// window is left with 返回 the sales window reads its document again.
void KindWindowsTest::receiptLink_data() {
    QTest::addColumn<bool>("receiptWindow"); // a receipt window is registered
    QTest::addColumn<bool>("right109");
    QTest::addColumn<QString>("prompt"); // main line of the prompt; empty: none
    QTest::newRow("no receipt window yet") << false << true << "该功能尚未提供!";
    QTest::newRow("right 109 withdrawn") << true << false << "注意：您没有此项操作的权限!";
    QTest::newRow("receipt opened") << true << true << "";
}

void KindWindowsTest::receiptLink() {
    QFETCH(bool, receiptWindow);
    QFETCH(bool, right109);
    QFETCH(QString, prompt);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    // The last argument lists withdrawn rights. It holds 109 only in the row that withdraws it,
    // and the user logs in as lisi to get those rights.
    testsupport::Builder(fx.db())
        .stock(QStringLiteral("W1"), QStringLiteral("P01"), 10)
        .user(QStringLiteral("077"), QStringLiteral("lisi"), QStringLiteral("1234"), true,
              right109 ? QStringList() : QStringList{QStringLiteral("109")});
    {
        // Saves one sale of 3 P01 to K1 from W1, which the window shows when it opens.
        documents::DocumentSession s(documents::kind(KindId::SalesOutbound), fx.ctx());
        s.open();
        QVERIFY(doctest::saveNew(s, QStringLiteral("K1"), QStringLiteral("W1"),
                                 {{QStringLiteral("P01"), 3}})
                    .ok());
    }
    // The route is registered only for rows that have a receipt window. emplace() builds
    // FakeReceipt in place, which keeps its captured this valid.
    std::optional<FakeReceipt> receipt;
    if (receiptWindow)
        receipt.emplace();
    Desk desk(fx);
    QVERIFY(desk.logIn(QStringLiteral("lisi"), QStringLiteral("1234")));
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("salesOutbound"));
    QVERIFY(w);
    auto* link = w->findChild<QLabel*>(QStringLiteral("ReceiptLink"));
    QVERIFY(link);
    QCOMPARE(link->text(), QStringLiteral("销售收款"));
    QVERIFY(link->isEnabled());
    QTest::mouseClick(link, Qt::LeftButton);
    settle();
    if (prompt.isEmpty()) {
        QVERIFY2(desk.script.prompts().isEmpty(),
                 qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    } else {
        QCOMPARE(desk.script.prompts().size(), 1);
        QCOMPARE(desk.script.prompts().at(0).main, prompt);
    }
    // Without a registered window, the case ends once the prompt is checked.
    if (!receipt)
        return;
    // The factory runs only when no prompt refused the click.
    QCOMPARE(receipt->opened, prompt.isEmpty() ? 1 : 0);
    // The skd lock is held exactly while the receipt window is open.
    QCOMPARE(lockBusy(fx.db(), QStringLiteral("skd")), prompt.isEmpty());
    if (!prompt.isEmpty())
        return;
    QVERIFY(receipt->request);
    QCOMPARE(receipt->request->gysid, QStringLiteral("K1"));
    QCOMPARE(receipt->request->skyid, QStringLiteral("Y1"));
    QCOMPARE(receipt->request->amount, 45.0); // 3 at the sales price 15
    QVERIFY(receipt->request->returned);

    // The receipt is saved there (the customer's advance grows) and left with 返回: the sales
    // window reads its document again and shows the new advance.
    store::exec(fx.db(), QStringLiteral("UPDATE KeHu SET ZSKJE = ZSKJE + 45 WHERE GYSID='K1'"));
    // The sales window has not read the change yet.
    QCOMPARE(w->prepaidValue->text(), QStringLiteral("0.00"));
    // Calling the returned callback makes the sales window read its document again, which brings
    // in the 45.00 advance and leaves it browsing.
    receipt->request->returned();
    QCOMPARE(w->prepaidValue->text(), QStringLiteral("45.00"));
    QCOMPARE(w->session().state(), SessionState::Browse);
    receipt->window->close();
    // Lets the closed receipt window be deleted, so its skd lock is released.
    flushDeletes();
    QVERIFY(!lockBusy(fx.db(), QStringLiteral("skd")));
    // A sales window closed before the receipt returns is not called.
    const std::function<void()> returned = receipt->request->returned;
    w->close();
    flushDeletes();
    QVERIFY(!w);
    // Called after the sales window is destroyed, it must raise nothing, as the check below
    // confirms.
    returned();
    QVERIFY(desk.script.unexpected().isEmpty());
}

// The link is live exactly while 结算 is, red under the mouse and black otherwise.
void KindWindowsTest::receiptLinkFollowsSettle() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::Builder(fx.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), 10);
    {
        documents::DocumentSession s(documents::kind(KindId::SalesOutbound), fx.ctx());
        s.open();
        QVERIFY(doctest::saveNew(s, QStringLiteral("K1"), QStringLiteral("W1"),
                                 {{QStringLiteral("P01"), 1}})
                    .ok());
    }
    Desk desk(fx);
    QVERIFY(desk.logIn());
    // Registered after login. Its counter proves that the disabled link never opens the route.
    FakeReceipt receipt;
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("salesOutbound"));
    QVERIFY(w);
    auto* link = w->findChild<QLabel*>(QStringLiteral("ReceiptLink"));
    QVERIFY(link->isEnabled() && w->settleButton->isEnabled());

    // At rest the link is drawn without any red.
    QCOMPARE(redPixels(link), 0);
    QEvent enter(QEvent::Enter);
    // The Enter event is sent straight to the label, so no real cursor movement is needed.
    QCoreApplication::sendEvent(link, &enter);
    QVERIFY(redPixels(link) > 0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    QCOMPARE(redPixels(link), 0);

    // Editing: 结算 and the link are off, and a click does nothing.
    w->newButton->click();
    QVERIFY(!w->settleButton->isEnabled());
    QVERIFY(!link->isEnabled());
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(receipt.opened, 0);
    // Cancelling the edit brings the link back.
    w->cancelButton->click();
    QVERIFY(link->isEnabled());

    // Void: dim for good.
    desk.script.answer(TjsF::OK);
    w->voidButton->click();
    QVERIFY(!w->settleButton->isEnabled());
    QVERIFY(!link->isEnabled());
    QCoreApplication::sendEvent(link, &enter);
    QCOMPARE(redPixels(link), 0);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(receipt.opened, 0);
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// The transfer's header checks in order, the focus on the box named.
void KindWindowsTest::transferHeaderChecks_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no source") << ""
                               << "W1"
                               << "注意：缺少出库仓库!"
                               << "丛哪个仓库里调出的？"
                               << "DBEdit2";
    QTest::newRow("no destination") << "W2"
                                    << ""
                                    << "注意：缺少入库仓库!"
                                    << "存放在哪个仓库里？"
                                    << "DBEdit3";
    QTest::newRow("same warehouse") << "W1"
                                    << "W1"
                                    << "注意：出库仓库与入库仓库不能相同!"
                                    << "同一个仓库也需要调拔吗？"
                                    << "DBEdit3";
}

void KindWindowsTest::transferHeaderChecks() {
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    QFETCH(QString, focus);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("transfer"));
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->newButton->click();
    // In the transfer the partner box is the source warehouse, so its picker button picks the
    // source.
    if (!source.isEmpty()) {
        desk.script.handleOnce(QStringLiteral("Tfrmckl"), choose(source));
        w->partnerPickerButton->click();
    }
    if (!destination.isEmpty()) {
        desk.script.handleOnce(QStringLiteral("Tfrmckl"), choose(destination));
        w->warehousePickerButton->click();
    }
    desk.script.handleOnce(QStringLiteral("Tywylf"), choose(QStringLiteral("Y1")));
    w->salesmanPickerButton->click();
    // The header keeps the source in cckid and the destination in ckid, and each stays empty when
    // it was not picked.
    QCOMPARE(w->session().document().header.cckid, source);
    QCOMPARE(w->session().document().header.ckid, destination);
    // Returns an empty string when the refusal prompt's detail, its main line and the focused box
    // all match the row, and otherwise describes what differs.
    const QString differs = doctest::headerRefusal(*w, desk.script, detail, main, focus);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
    QVERIFY(desk.script.unexpected().isEmpty());
    w->cancelEdit();
    w->close();
}

// The strip shows the current line's stock in the source and in the destination; a
// quantity beyond the source's stock is refused.
void KindWindowsTest::transferStripShowsBothWarehouses() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    // The source W2 holds 4 and the destination W1 holds 10, so typing 5 goes beyond the source's
    // stock.
    testsupport::Builder(fx.db())
        .stock(QStringLiteral("W1"), QStringLiteral("P01"), 10)
        .stock(QStringLiteral("W2"), QStringLiteral("P01"), 4);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("transfer"));
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->newButton->click();
    desk.script.handleOnce(QStringLiteral("Tfrmckl"), choose(QStringLiteral("W2")));
    // In the transfer, pickPartner picks the source warehouse and pickWarehouse picks the
    // destination.
    w->pickPartner();
    desk.script.handleOnce(QStringLiteral("Tfrmckl"), choose(QStringLiteral("W1")));
    w->pickWarehouse();
    desk.script.handleOnce(QStringLiteral("Tywylf"), choose(QStringLiteral("Y1")));
    w->pickSalesman();
    QCOMPARE(w->partnerEdit->text(), QStringLiteral("二号库"));
    QCOMPARE(w->warehouseEdit->text(), QStringLiteral("一号库"));
    // The quantity is typed, not counted by the code (scan counting off).
    w->session().lines()->setScanAddsToLine(false);
    w->linesGrid->setFocus();
    settle();
    QVERIFY(typeIntoCell(w->linesGrid, QStringLiteral("P01")));
    QCOMPARE(w->sourceStockLabel->text(), QStringLiteral("出库仓库现存量："));
    // Once the product is typed, the strip shows the source's 4 and the destination's 10.
    QCOMPARE(w->sourceStockValue->text(), QStringLiteral("4.00"));
    QCOMPARE(w->stockLabel->text(), QStringLiteral("入库仓库现存量："));
    QCOMPARE(w->stockValue->text(), QStringLiteral("10.00"));
    // Typing 5 against the source's 4 is refused with one prompt, and Sl stays 0.
    QVERIFY(typeIntoCell(w->linesGrid, QStringLiteral("5")));
    QCOMPARE(desk.script.mainLines(), QStringList{QStringLiteral("出库仓库库存数量不够!")});
    QCOMPARE(w->session().document().lines.at(0).sl, 0.0);
    w->linesGrid->setCurrentIndex(w->session().lines()->index(0, LineModel::Sl));
    settle();
    // Returns to the Sl cell and types 4, exactly the source's stock, which is accepted.
    QVERIFY(typeIntoCell(w->linesGrid, QStringLiteral("4")));
    w->saveButton->click();
    settle();
    // The script was not cleared, so the one prompt is the earlier refusal, and saving added none.
    QCOMPARE(desk.script.prompts().size(), 1);
    // Moving 4 from W2 to W1 gives 4 - 4 = 0 and 10 + 4 = 14.
    QCOMPARE(fx.stock(QStringLiteral("W2"), QStringLiteral("P01")), 0.0);
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P01")), 14.0);
    // The saved transfer's strip: both warehouses after the move.
    QCOMPARE(w->sourceStockValue->text(), QStringLiteral("0.00"));
    QCOMPARE(w->stockValue->text(), QStringLiteral("14.00"));
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// A document a transfer wrote refuses 修改 and 作废 with one warning and asks nothing else;
// a document entered in the window itself is changed as usual.
void KindWindowsTest::generatedDocumentsRefuseChanges_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("caption");
    QTest::newRow("other inbound of a transfer") << "otherInbound" << 12 << "调拔入库";
    QTest::newRow("other outbound of a transfer") << "otherOutbound" << 14 << "调拔出库";
}

void KindWindowsTest::generatedDocumentsRefuseChanges() {
    QFETCH(QString, route);
    QFETCH(int, code);
    QFETCH(QString, caption);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    const documents::KindDescriptor& k = kindOfRoute(route);
    testsupport::DocumentSpec entered;
    entered.headerTable = k.headerTable;
    entered.lineTable = k.lineTable;
    entered.number = k.prefix + QStringLiteral("100000");
    entered.lx = k.lx;
    entered.ckid = QStringLiteral("W1");
    entered.ywyid = QStringLiteral("Y1");
    // The entered document carries qtrkcode 11. The generated copy changes only its number, its
    // code (12 or 14) and a memo naming a transfer.
    entered.qtrkcode = 11;
    entered.lines = {{QStringLiteral("P01"), 1, 10}};
    testsupport::DocumentSpec generated = entered;
    generated.number = k.prefix + QStringLiteral("100001");
    generated.qtrkcode = code;
    generated.memo = QStringLiteral("调拔单 zk100000");
    // The stock is seeded directly. The check after the loop shows that neither refused click
    // changes it from 10.
    testsupport::Builder(fx.db())
        .stock(QStringLiteral("W1"), QStringLiteral("P01"), 10)
        .document(entered)
        .document(generated);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(route);
    QVERIFY(w);
    // The window opens on the generated document, the one numbered 100001.
    QCOMPARE(w->numberEdit->text(), generated.number);
    // The partner box shows the caption chosen by the document's qtrkcode.
    QCOMPARE(w->partnerEdit->text(), caption);
    QVERIFY(w->modifyButton->isEnabled() && w->voidButton->isEnabled());
    // Both buttons are enabled, yet each click gives the same single warning, with no main line,
    // no state change and ZT still 0.
    for (QToolButton* button : {w->modifyButton, w->voidButton}) {
        desk.script.clear();
        button->click();
        QCOMPARE(desk.script.prompts().size(), 1);
        QCOMPARE(desk.script.prompts().at(0).title, QStringLiteral("警告！"));
        QCOMPARE(desk.script.prompts().at(0).detail,
                 QStringLiteral("注意：转库生成的单据不能修改!"));
        QCOMPARE(desk.script.prompts().at(0).main, QString());
        QCOMPARE(w->session().state(), SessionState::Browse);
        QCOMPARE(headerStatus(fx.db(), k, generated.number), 0);
    }
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P01")), 10.0);

    // The document entered here: 修改 goes on to the modify state.
    desk.script.clear();
    // Steps back to the entered document, number 100000, whose box shows 一般.
    w->previousButton->click();
    QCOMPARE(w->partnerEdit->text(), QStringLiteral("一般"));
    w->modifyButton->click();
    QVERIFY(desk.script.prompts().isEmpty());
    QCOMPARE(w->session().state(), SessionState::Modify);
    w->cancelButton->click();
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// Before the account set is enabled the opening stock is entered and changed; a re-login
// closes the window (asking first while an edit is open); after enabling it only shows,
// navigates and prints. It holds no module lock.
void KindWindowsTest::openingStockFollowsTheEnabledFlag() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    // Opening stock can only be entered while the account set is not enabled.
    testsupport::Builder(fx.db()).enabled(false);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QVERIFY(!desk.ws->dm.ctx().state.enabled);
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("openingStock"));
    QVERIFY(w);
    QCOMPARE(enabledButtons(*w), QStringLiteral("新增 刷新 定位"));
    w->newButton->click();
    desk.script.handleOnce(QStringLiteral("Tfrmckl"), choose(QStringLiteral("W1")));
    w->pickWarehouse();
    desk.script.handleOnce(QStringLiteral("Tywylf"), choose(QStringLiteral("Y1")));
    w->pickSalesman();
    // Adds a line and fills its cells through the session rather than by typing.
    w->addLineButton->click();
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Spid, QStringLiteral("P01")));
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Sl, 10.0));
    QVERIFY(doctest::setCell(w->session(), 0, LineModel::Jg, 2.0));
    w->saveButton->click();
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    // Saving the opening stock puts 10 of P01 into W1.
    QCOMPARE(fx.stock(QStringLiteral("W1"), QStringLiteral("P01")), 10.0);
    // Not enabled: 新增, 修改 and 作废 on.
    QCOMPARE(enabledButtons(*w), QStringLiteral("打印 预览 新增 修改 作废 刷新 定位"));
    // The opening stock takes no module lock even while its window is open.
    QCOMPARE(desk.busyLocks(), 0);

    // A re-login in the middle of an edit asks; a refusal keeps the edit and the login.
    w->newButton->click();
    // Returns an empty string when the re-login question was asked and refusing it kept the
    // window. The edit is still in New afterwards.
    QCOMPARE(doctest::reloginRefused(desk, w), QString());
    QCOMPARE(w->session().state(), SessionState::New);

    // Enabled meanwhile; the re-login closes the window without writing.
    testsupport::Builder(fx.db()).enabled(true);
    desk.script.clear();
    desk.script.answer(TjsF::OK);
    QCOMPARE(doctest::reloginClosesWindows(desk, {w.data()}), QString());
    QVERIFY(desk.ws->dm.ctx().state.enabled);
    // Only one row with LX=3 exists, so the unsaved 新增 was dropped when the window closed, not
    // written.
    QCOMPARE(
        store::scalar(fx.db(), QStringLiteral("SELECT count(*) FROM rukudH WHERE LX=3")).toInt(),
        1);

    // Enabled: navigation, print and preview, 刷新 and 定位; no 新增, 修改, 作废.
    w = desk.open(QStringLiteral("openingStock"));
    QVERIFY(w);
    QCOMPARE(w->numberEdit->text(), QStringLiteral("qcjc100000"));
    QCOMPARE(enabledButtons(*w), QStringLiteral("打印 预览 刷新 定位"));
    w->previewButton->click();
    // lastPreview() returns the print window that the preview opened.
    QVERIFY(w->lastPreview());
    w->lastPreview()->close();
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// The enabling wizard's "期初结存" opens the opening-stock window over the wizard.
void KindWindowsTest::wizardOpensTheOpeningStock() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::Builder(fx.db()).enabled(false);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> opened;
    // The handler runs while the wizard is shown modally. It clicks the opening-stock link, then
    // looks for the TFqckc window among the navigator's open windows.
    desk.script.handle(QStringLiteral("TFztqyxd"), [&](QDialog* d) {
        auto* wizard = qobject_cast<TFztqyxd*>(d);
        wizard->LinkOpeningStock->click();
        for (QWidget* w : desk.ws->window->navigator()->openWindows())
            if (w->objectName() == QLatin1String("TFqckc"))
                opened = qobject_cast<DocumentWindow*>(w);
        if (opened) {
            // QVERIFY and QCOMPARE return from the enclosing function when they fail, and this
            // handler has to return an int. Wrapping them in a void lambda means a failure only
            // leaves the lambda, and the wizard is still closed.
            [&] {
                QVERIFY(opened->isVisible());
                QCOMPARE(opened->windowModality(), Qt::ApplicationModal);
                // The account set is not enabled, so the opening stock opened from the wizard
                // allows 新增.
                QVERIFY(opened->newButton->isEnabled());
            }();
            opened->close();
        }
        wizard->exitButton->click();
        return wizard->result();
    });
    QCOMPARE(desk.ws->window->navigator()->openRoute(QStringLiteral("enablingWizard")),
             shell::OpenResult::Opened);
    QVERIFY(desk.script.unexpected().isEmpty());
    QVERIFY(desk.script.prompts().isEmpty());
    // Once pending deletes run, the closed window is gone, so the QPointer is null.
    flushDeletes();
    QVERIFY(!opened);
}

// A re-login closes the window of every kind and frees their locks.
void KindWindowsTest::reloginClosesEveryKind() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QList<QPointer<QWidget>> windows;
    for (const char* route :
         {"salesOutbound", "otherInbound", "otherOutbound", "transfer", "openingStock"}) {
        windows << desk.open(QString::fromLatin1(route));
        QVERIFY2(windows.last(), route);
    }
    // Five windows are open but only four locks are held, because the opening stock takes none.
    QCOMPARE(desk.busyLocks(), 4);
    // Returns an empty string when every window in the list was closed by the re-login and their
    // locks were freed.
    QCOMPARE(doctest::reloginClosesWindows(desk, windows), QString());
    QVERIFY(desk.script.prompts().isEmpty());
}

// Each kind's printed document: its title, its party line, the preview in the print window
// and the PDF that printing writes.
void KindWindowsTest::printedDocument_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("party"); // caption and value pairs of the party line

    QTest::newRow("sales outbound")
        << "salesOutbound"
        << "销售出库单" << QStringList{"客户:", "客户一", "仓库:", "一号库", "备注:", "印"};
    QTest::newRow("other inbound")
        << "otherInbound"
        << "其它入库单" << QStringList{"类型 :", "一般", "仓库:", "一号库", "备注:", "印"};
    QTest::newRow("other outbound")
        << "otherOutbound"
        << "其它出库单" << QStringList{"类型 :", "一般", "仓库:", "一号库", "备注:", "印"};
    QTest::newRow("transfer") << "transfer"
                              << "商品调拔单"
                              << QStringList{
                                     "出库仓库:", "二号库", "入库仓库:", "一号库", "备注:", "印"};
    QTest::newRow("opening stock")
        << "openingStock"
        << "期初库存" << QStringList{"入库仓库:", "一号库", "备注:", "印"};
}

void KindWindowsTest::printedDocument() {
    QFETCH(QString, route);
    QFETCH(QString, title);
    QFETCH(QStringList, party);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    const documents::KindDescriptor& k = kindOfRoute(route);
    testsupport::Builder(fx.db())
        .stock(QStringLiteral("W1"), QStringLiteral("P04"), 5)
        .stock(QStringLiteral("W2"), QStringLiteral("P04"), 5)
        .enabled(!k.openingStock);
    // The context's flag is also set, because the session below runs on fx.ctx() and not on a
    // logged-in desk.
    fx.ctx().state.enabled = !k.openingStock;
    {
        // Every header setter is called whatever the kind. The printed party line then shows only
        // the fields the kind prints.
        documents::DocumentSession s(k, fx.ctx());
        s.open();
        QVERIFY(s.newDocument().ok());
        s.setPartner(QStringLiteral("K1"));
        s.setSourceWarehouse(QStringLiteral("W2"));
        s.setWarehouse(QStringLiteral("W1"));
        s.setSalesman(QStringLiteral("Y1"));
        s.setMemo(QStringLiteral("印"));
        // One line of 2 P04 at 100 gives a total of 200, which the PDF must show as ￥200.00元.
        QVERIFY(doctest::addLines(s, {{QStringLiteral("P04"), 2, 100}}).ok());
        QVERIFY(s.save().ok());
    }
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(route);
    QVERIFY(w);

    const documents::PrintedDocument printed = w->printedDocument();
    QCOMPARE(printed.title, title);
    QStringList pairs;
    for (const auto& pair : printed.partyLine)
        pairs << pair.first << pair.second;
    QCOMPARE(pairs, party);

    w->previewButton->click();
    auto* preview = qobject_cast<TFrm_Print_temp*>(w->lastPreview());
    QVERIFY(preview);
    // Each kind's one-line document fits on a single preview page.
    QCOMPARE(preview->pageCount(), 1);
    preview->close();
    settle();

    // With a printer installed, printing goes to it and no PDF save dialog appears, so the case
    // stops here.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is installed: printing goes there, not to a PDF");
    QString file;
    desk.script.handle(QStringLiteral("pdfSaveDialog"), [&](QDialog* dialog) {
        // Reads the file name the save dialog already selected and accepts it, so the file check
        // below knows where printing wrote.
        file = qobject_cast<QFileDialog*>(dialog)->selectedFiles().value(0);
        return int(QDialog::Accepted);
    });
    w->printButton->click();
    QVERIFY2(QFile::exists(file), qPrintable(file));
    QVERIFY(desk.script.unexpected().isEmpty());
    // Text is only pulled from the PDF when pdftotext can be found. Without it, the case ends
    // after the file check.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return;
    const QString text = pdfText(file);
    QVERIFY2(text.contains(title), qPrintable(text));
    for (const QString& expected : party)
        QVERIFY2(text.contains(QString(expected).remove(QLatin1Char(' '))), qPrintable(expected));
    QVERIFY(text.contains(QStringLiteral("计算器")));
    QVERIFY(text.contains(QStringLiteral("￥200.00元")));
    w->close();
}

// QTEST_MAIN creates the QApplication and runs every slot of the test class, once for each global
// and local data row.
QTEST_MAIN(KindWindowsTest)
#include "tst_kindwindows.moc"
