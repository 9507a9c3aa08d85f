// The purchase and sales order windows (TFcgyd, TFxsyd), opened from the desktop of a
// logged-in main window and driven as a user drives them: numbering, save and void without
// any effect on stock, ledger or balances, the warehouse change that only a purchase order
// copies into its lines, the take-over by a purchase inbound or sales outbound saved with
// the order imported (and an order left open when that document is cancelled), the printed
// order, and re-login asking before it drops an open edit.

#include "documents/linemodel.h"
#include "documents/ui/windows.h"
#include "frame/ui/printwindow.h"
#include "master/pickers.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/documents/windowdriver.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using doctest::choose;
using doctest::Desk;
using doctest::DocFixture;
using doctest::enabledButtons;
using doctest::flushDeletes;
using doctest::settle;
using documents::DocumentWindow;
using documents::KindId;
using documents::LineModel;
using documents::SessionState;

namespace {

// One order kind and the stock document that takes its orders over.
struct OrderSide {
    KindId order;
    const char* route;
    const char* takerRoute;
    const char* partnerPicker;
    const char* partner;
};

const OrderSide kPurchase{KindId::PurchaseOrder, "purchaseOrder", "purchaseInbound", "Tgyslf",
                          "S1"};
const OrderSide kSales{KindId::SalesOrder, "salesOrder", "salesOutbound", "Tfkhlf", "K1"};

const OrderSide& sideOf(const QString& route) {
    return route == QLatin1String(kPurchase.route) ? kPurchase : kSales;
}

// Everything an order must leave alone: stock, the ledger and the parties' amounts.
QString effects(const QSqlDatabase& db) {
    QStringList out;
    for (const char* sql :
         {"SELECT ckid || '/' || spid || '=' || kcs FROM KuCun ORDER BY ckid, spid",
          "SELECT kjqj || '/' || ckid || '/' || spid || '=' || rksl || ',' || rkje || ',' || xssl "
          "|| ',' || xsje FROM jxc ORDER BY kjqj, ckid, spid",
          "SELECT GYSID || '=' || VJSJE || ',' || ZSKJE FROM GonYinShang ORDER BY GYSID",
          "SELECT GYSID || '=' || VJSJE || ',' || ZSKJE FROM KeHu ORDER BY GYSID"}) {
        QSqlQuery q = store::exec(db, QString::fromLatin1(sql));
        while (q.next())
            out << q.value(0).toString();
    }
    return out.join(QLatin1Char(' '));
}

int orderStatus(const QSqlDatabase& db, KindId kind, const QString& number) {
    const QVariant v = store::scalar(
        db,
        QStringLiteral("SELECT ZT FROM %1 WHERE RKDID=?").arg(documents::kind(kind).headerTable),
        {number});
    return v.isValid() ? v.toInt() : -1;
}

QStringList lineWarehouses(const QSqlDatabase& db, KindId kind, const QString& number) {
    QStringList out;
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT CKID FROM %1 WHERE RKDID=? ORDER BY HID")
                                  .arg(documents::kind(kind).lineTable),
                              {number});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// 新增, then the header through the pickers: the partner by a double-click, the warehouse by
// a double-click, the salesman by Enter.
void newWithHeader(Desk& desk, DocumentWindow* w, const OrderSide& side, const QString& ckid) {
    w->newButton->click();
    desk.script.handleOnce(QString::fromLatin1(side.partnerPicker),
                           choose(QString::fromLatin1(side.partner)));
    QTest::mouseDClick(w->partnerEdit, Qt::LeftButton);
    desk.script.handleOnce(QStringLiteral("Tfrmckl"), choose(ckid));
    QTest::mouseDClick(w->warehouseEdit, Qt::LeftButton);
    desk.script.handleOnce(QStringLiteral("Tywylf"), choose(QStringLiteral("Y1")));
    QTest::keyClick(w->salesmanEdit, Qt::Key_Return);
}

// 增行 and the line's cells through the model, as typing does.
void addLine(DocumentWindow* w, const QString& spid, double sl) {
    w->addLineButton->click();
    LineModel* lines = w->session().lines();
    const int row = lines->rowCount() - 1;
    QVERIFY(lines->setData(lines->index(row, LineModel::Spid), spid));
    QVERIFY(lines->setData(lines->index(row, LineModel::Sl), sl));
}

} // namespace

class OrderWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void initTestCase();
    void cleanup();

    void eachOrderFromTheDesktop_data();
    void eachOrderFromTheDesktop();
    void saveAndVoidTouchNothingElse_data();
    void saveAndVoidTouchNothingElse();
    void warehouseChange_data();
    void warehouseChange();
    void takenOverWhenTheDocumentIsSaved_data();
    void takenOverWhenTheDocumentIsSaved();
    void printedOrder_data();
    void printedOrder();
    void reloginAsksAboutAnOpenEdit();
};

// Every case runs on an account-set file and on a schema of the PostgreSQL server.
void OrderWindowsTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void OrderWindowsTest::initTestCase() {
    documents::registerWindows();
}

void OrderWindowsTest::cleanup() {
    master::destroyPickers();
    TjsF::destroyInstance();
}

// Each route opens its window under its module lock with the order's caption, partner and
// strip, and without 预定 and 结算; closing it frees the lock.
void OrderWindowsTest::eachOrderFromTheDesktop_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("prepaid");
    QTest::addColumn<QString>("lock");
    QTest::newRow("purchase order") << "purchaseOrder"
                                    << "TFcgyd"
                                    << "采购预定"
                                    << "供应商"
                                    << "预付款："
                                    << "cgyd";
    QTest::newRow("sales order") << "salesOrder"
                                 << "TFxsyd"
                                 << "销售预定"
                                 << "客户"
                                 << "预收款："
                                 << "xsyd";
}

void OrderWindowsTest::eachOrderFromTheDesktop() {
    QFETCH(QString, route);
    QFETCH(QString, windowClass);
    QFETCH(QString, caption);
    QFETCH(QString, partner);
    QFETCH(QString, prepaid);
    QFETCH(QString, lock);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(route);
    QVERIFY(w);
    QVERIFY(desk.script.prompts().isEmpty());
    QCOMPARE(w->objectName(), windowClass);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->partnerLabel->text(), partner);
    QCOMPARE(w->stockLabel->text(), QStringLiteral("现存量："));
    QCOMPARE(w->unsettledLabel->text(), QStringLiteral("未结算："));
    QCOMPARE(w->prepaidLabel->text(), prepaid);
    QVERIFY(w->importOrderButton->isHidden());
    QVERIFY(w->settleButton->isHidden());
    QCOMPARE(enabledButtons(*w), QStringLiteral("新增 刷新 定位"));
    QCOMPARE(doctest::closeFreesTheLock(desk, w, lock), QString());
}

// Two orders are numbered from 100000 in steps of 1; saving them and voiding one leaves
// stock, the ledger and every party's amounts as they were, and the void order can be
// neither modified nor voided again.
void OrderWindowsTest::saveAndVoidTouchNothingElse_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("purchase order") << "purchaseOrder"
                                    << "cgyd";
    QTest::newRow("sales order") << "salesOrder"
                                 << "xsyd";
}

void OrderWindowsTest::saveAndVoidTouchNothingElse() {
    QFETCH(QString, route);
    QFETCH(QString, prefix);
    const OrderSide& side = sideOf(route);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    // A little stock only (a sales order asks no stock check): an order may exceed it.
    testsupport::Builder(fx.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), 2);
    const QString before = effects(fx.db());
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(route);
    QVERIFY(w);

    for (int i = 0; i < 2; ++i) {
        newWithHeader(desk, w, side, QStringLiteral("W1"));
        QCOMPARE(w->numberEdit->text(), prefix + QString::number(100000 + i));
        addLine(w, QStringLiteral("P01"), 5);
        addLine(w, QStringLiteral("P02"), 1.5);
        w->saveButton->click();
        settle();
        QVERIFY2(desk.script.prompts().isEmpty(),
                 qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
        QCOMPARE(w->session().state(), SessionState::Browse);
        QCOMPARE(orderStatus(fx.db(), side.order, w->numberEdit->text()), 0);
    }
    QCOMPARE(w->statusEdit->text(), QStringLiteral("正常"));
    QCOMPARE(effects(fx.db()), before);
    // Browse on the last of two open orders: 修改 and 作废 enabled.
    QCOMPARE(enabledButtons(*w), QStringLiteral("首条 前条 打印 预览 新增 修改 作废 刷新 定位"));

    desk.script.answer(TjsF::OK);
    w->voidButton->click();
    QCOMPARE(desk.script.prompts().size(), 1);
    QCOMPARE(desk.script.prompts().at(0).title, QStringLiteral("警告！"));
    QCOMPARE(desk.script.prompts().at(0).main, QStringLiteral("真的要作废该单据吗？ 请确认!"));
    const QString voided = prefix + QStringLiteral("100001");
    QCOMPARE(orderStatus(fx.db(), side.order, voided), 4);
    QCOMPARE(store::scalar(fx.db(),
                           QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RKDID=? AND ZT<>4")
                               .arg(documents::kind(side.order).lineTable),
                           {voided})
                 .toInt(),
             0);
    QCOMPARE(w->statusEdit->text(), QStringLiteral("作废"));
    QCOMPARE(enabledButtons(*w), QStringLiteral("首条 前条 打印 预览 新增 刷新 定位"));
    QCOMPARE(effects(fx.db()), before);
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// A purchase order writes a changed header warehouse into its three lines; a sales order's
// lines keep the warehouse they were added with.
void OrderWindowsTest::warehouseChange_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("lines"); // the stored lines' warehouses
    QTest::newRow("purchase order copies") << "purchaseOrder" << QStringList{"W2", "W2", "W2"};
    QTest::newRow("sales order keeps") << "salesOrder" << QStringList{"W1", "W1", "W1"};
}

void OrderWindowsTest::warehouseChange() {
    QFETCH(QString, route);
    QFETCH(QStringList, lines);
    const OrderSide& side = sideOf(route);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(route);
    QVERIFY(w);
    newWithHeader(desk, w, side, QStringLiteral("W1"));
    for (const char* spid : {"P01", "P02", "P03"})
        addLine(w, QString::fromLatin1(spid), 1);
    QCOMPARE(w->session().state(), SessionState::New);
    desk.script.handleOnce(QStringLiteral("Tfrmckl"), choose(QStringLiteral("W2")));
    QTest::mouseDClick(w->warehouseEdit, Qt::LeftButton);
    QCOMPARE(w->warehouseEdit->text(), QStringLiteral("二号库"));
    w->saveButton->click();
    settle();
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(lineWarehouses(fx.db(), side.order, w->numberEdit->text()), lines);
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// An order saved in its window is imported (预定) into a purchase inbound or sales outbound:
// saving that document takes the order over (ZT 3: the order window then shows it taken over
// and no longer lets it change), cancelling it leaves the order open and offered again.
void OrderWindowsTest::takenOverWhenTheDocumentIsSaved_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("save"); // the taking document is saved (else cancelled)
    QTest::newRow("purchase, saved") << "purchaseOrder" << true;
    QTest::newRow("purchase, cancelled") << "purchaseOrder" << false;
    QTest::newRow("sales, saved") << "salesOrder" << true;
    QTest::newRow("sales, cancelled") << "salesOrder" << false;
}

void OrderWindowsTest::takenOverWhenTheDocumentIsSaved() {
    QFETCH(QString, route);
    QFETCH(bool, save);
    const OrderSide& side = sideOf(route);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::Builder(fx.db()).stock(QStringLiteral("W1"), QStringLiteral("P02"), 10);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> order = desk.open(route);
    QVERIFY(order);
    newWithHeader(desk, order, side, QStringLiteral("W1"));
    addLine(order, QStringLiteral("P02"), 4);
    order->saveButton->click();
    settle();
    const QString number = order->numberEdit->text();
    QCOMPARE(orderStatus(fx.db(), side.order, number), 0);

    QStringList offered;
    desk.script.handle(QStringLiteral("TserchF"), [&](QDialog* d) {
        auto* chooser = qobject_cast<master::TserchF*>(d);
        offered.clear();
        for (int r = 0; r < chooser->orderView->model()->rowCount(); ++r)
            offered << chooser->orderView->model()->index(r, 0).data().toString();
        chooser->okButton->click();
        return d->result();
    });
    QPointer<DocumentWindow> taker = desk.open(QString::fromLatin1(side.takerRoute));
    QVERIFY(taker);
    taker->newButton->click();
    taker->importOrderButton->click();
    QCOMPARE(offered, QStringList{number});
    QCOMPARE(taker->session().lines()->rowCount(), 1);
    QCOMPARE(taker->warehouseEdit->text(), QStringLiteral("一号库"));
    (save ? taker->saveButton : taker->cancelButton)->click();
    settle();
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(orderStatus(fx.db(), side.order, number), save ? 3 : 0);

    order->refreshButton->click();
    QCOMPARE(order->statusEdit->text(), save ? QStringLiteral("已转单") : QStringLiteral("正常"));
    QCOMPARE(order->modifyButton->isEnabled(), !save);
    QCOMPARE(order->voidButton->isEnabled(), !save);
    // A cancelled take-over leaves the order to be offered again; a taken-over one is not.
    offered.clear();
    taker->newButton->click();
    taker->importOrderButton->click();
    QCOMPARE(offered, save ? QStringList() : QStringList{number});
    taker->cancelButton->click();
    QVERIFY(desk.script.unexpected().isEmpty());
    taker->close();
    order->close();
}

// The printed order: its title, the party line, and the preview in the print window.
void OrderWindowsTest::printedOrder_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("party");
    QTest::newRow("purchase order")
        << "purchaseOrder"
        << "采购预定单" << QStringList{"供应商:", "文具一厂", "仓库:", "一号库", "备注:", ""};
    QTest::newRow("sales order") << "salesOrder"
                                 << "销售预定单"
                                 << QStringList{"客户:", "客户一", "仓库:", "一号库", "备注:", ""};
}

void OrderWindowsTest::printedOrder() {
    QFETCH(QString, route);
    QFETCH(QString, title);
    QFETCH(QStringList, party);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(route);
    QVERIFY(w);
    newWithHeader(desk, w, sideOf(route), QStringLiteral("W1"));
    addLine(w, QStringLiteral("P04"), 2);
    w->saveButton->click();
    settle();
    const documents::PrintedDocument printed = w->printedDocument();
    QCOMPARE(printed.title, title);
    QStringList pairs;
    for (const auto& pair : printed.partyLine)
        pairs << pair.first << pair.second;
    QCOMPARE(pairs, party);
    QCOMPARE(printed.signatureLine.value(1).second, QStringLiteral("正常"));
    w->previewButton->click();
    auto* preview = qobject_cast<TFrm_Print_temp*>(w->lastPreview());
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), 1);
    preview->close();
    settle();
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// Re-login with an order being entered asks first: Cancel keeps the window, its edit and the
// login; OK drops the edit, closes the window and frees its lock.
void OrderWindowsTest::reloginAsksAboutAnOpenEdit() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("purchaseOrder"));
    QVERIFY(w);
    newWithHeader(desk, w, kPurchase, QStringLiteral("W1"));
    QCOMPARE(doctest::reloginRefused(desk, w), QString());
    QCOMPARE(w->session().state(), SessionState::New);

    desk.script.answer(TjsF::OK);
    QCOMPARE(doctest::reloginClosesWindows(desk, {w.data()}), QString());
    QCOMPARE(store::scalar(fx.db(), QStringLiteral("SELECT COUNT(*) FROM YuRuKuH")).toInt(), 0);
}

QTEST_MAIN(OrderWindowsTest)
#include "tst_orderwindows.moc"
