// The payment and receipt voucher windows (TFrmfkd, TFskd) and the settlement windows
// (TFcgjs, TFxsjs), opened from the desktop of a logged-in main window and driven as a user
// drives them: a voucher's total follows into the party's prepaid amount through save,
// modify, cancel and void; the refusals of 保存; the footer in capitals and its overflow; a
// receipt started from a sales outbound's "销售收款" and left with 返回; the printed voucher
// with its capitals; settlement of marked documents with its prompts in order; re-login
// closing the windows.

#include "documents/session.h"
#include "documents/ui/digitgrid.h"
#include "documents/ui/salesoutboundwindow.h"
#include "documents/ui/windows.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/printwindow.h"
#include "funds/ui/settlementwindow.h"
#include "funds/ui/voucherwindow.h"
#include "funds/ui/windows.h"
#include "master/pickers.h"
#include "reports/ui/listwindow.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/documents/windowdriver.h"
#include "tests/funds/fundsfixture.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QAbstractSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using doctest::choose;
using doctest::Desk;
using doctest::DocFixture;
using doctest::enabledButtons;
using doctest::flushDeletes;
using doctest::settle;
using doctest::typeIntoCell;
using documents::PartnerTable;
using documents::SessionState;
using funds::SettlementWindow;
using funds::VoucherLineModel;
using funds::VoucherWindow;
using testsupport::DialogScript;

namespace {

// One voucher kind: its route, its party's table and picker.
struct VoucherSide {
    // The desktop route passed to Desk::open, and the text sideOf compares against.
    const char* route;
    PartnerTable table;
    // Object name of the picker that the script answers when the party edit is double-clicked.
    const char* partyPicker;
    // Party code chosen in that picker, and the code prepaid() reads back.
    const char* party;
};

const VoucherSide kPayment{"payment", PartnerTable::Supplier, "Tgyslf", "S1"};
const VoucherSide kReceipt{"receipt", PartnerTable::Customer, "Tfkhlf", "K1"};

// Only "payment" gives kPayment; any other route, including a settlement route, gives kReceipt.
const VoucherSide& sideOf(const QString& route) {
    return route == QLatin1String(kPayment.route) ? kPayment : kReceipt;
}

double prepaid(const DocFixture& fx, const VoucherSide& side) {
    return fundstest::prepaidOf(fx.db(), side.table, QString::fromLatin1(side.party));
}

// 新增, then the party by a double-click on its edit and the person by Enter on its edit.
void newWithHeader(Desk& desk, VoucherWindow* w, const VoucherSide& side) {
    // The picker answer must be registered before the double-click, because the picker opens
    // during that click.
    w->newButton->click();
    desk.script.handleOnce(QString::fromLatin1(side.partyPicker),
                           choose(QString::fromLatin1(side.party)));
    QTest::mouseDClick(w->partyEdit, Qt::LeftButton);
    // The person edit needs focus so that the Return below reaches it and opens the salesman
    // picker answered with Y1.
    w->personEdit->setFocus();
    desk.script.handleOnce(QStringLiteral("Tywylf"), choose(QStringLiteral("Y1")));
    QTest::keyClick(w->personEdit, Qt::Key_Return);
}

// Into the grid and, line after line, Enter past the proposed item and the amount typed.
bool typeAmounts(VoucherWindow* w, const QStringList& amounts) {
    // Focusing and settling first lets the grid's focus handling finish before openEditor is
    // called on the current cell.
    w->linesGrid->setFocus();
    settle();
    for (const QString& amount : amounts) {
        // Each pass opens the editor on the item cell; Return accepts the proposed item and moves
        // on to the amount cell, which typeIntoCell fills.
        QWidget* editor = w->linesGrid->openEditor();
        if (!editor)
            return false;
        QTest::keyClick(editor, Qt::Key_Return); // the item stays "商品款"
        settle();
        if (!typeIntoCell(w->linesGrid, amount))
            return false;
    }
    // Returns false at the first line where no editor opens or typing fails; the callers wrap the
    // result in QVERIFY.
    return true;
}

// The amount of line `row` set through the model, as typing does.
void setAmount(VoucherWindow* w, int row, double amount) {
    VoucherLineModel* lines = w->session().lines();
    // A refused value records a test failure. `row` is the model row, which is also the line's
    // position in the voucher.
    QVERIFY(lines->setData(lines->index(row, VoucherLineModel::Amount), amount));
}

// A purchase inbound (supplier S1) or sales outbound (customer K1) of one line, saved.
QString saveDocument(DocFixture& fx, documents::KindId kind, const QString& party, double total) {
    // Opening the session is needed before saveNew can write a document of this kind.
    documents::DocumentSession s(documents::kind(kind), fx.ctx());
    s.open();
    // One line of P01 with 1 and `total`. The settlement tests then expect the document's total to
    // be `total`, e.g. 600 + 500 = 1100 when both are marked.
    const frame::Result saved =
        doctest::saveNew(s, party, QStringLiteral("W1"), {{QStringLiteral("P01"), 1, total}});
    // The new document's number, or an empty string if saving failed; callers check it with
    // isEmpty.
    return saved.ok() ? s.document().header.rkdid : QString();
}

} // namespace

// Every test function below builds its own DocFixture and Desk and logs in before it opens
// windows. m_pdfs and the registered windows serve the whole run.
class FundsWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void initTestCase();
    void cleanup();

    void eachVoucherFromTheDesktop_data();
    void eachVoucherFromTheDesktop();
    void prepaidFollowsTheVoucher_data();
    void prepaidFollowsTheVoucher();
    void saveRefusals_data();
    void saveRefusals();
    void capitalsOverflow();
    void refusedAmountKeepsTheCursor();
    void listPositionsTheVoucher();
    void receiptFromSalesOutbound();
    void printedVoucher_data();
    void printedVoucher();
    void settleMarkedDocuments_data();
    void settleMarkedDocuments();
    void nothingMarked_data();
    void nothingMarked();
    void anotherPartyResetsTheTotal();
    void reloginClosesTheWindows();

private:
    // Folder handed to frame::setDocumentsFolder, and so the place where printed PDFs are expected
    // to go.
    QTemporaryDir m_pdfs;
};

// Every case runs on an account-set file and on a schema of the PostgreSQL server.
void FundsWindowsTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void FundsWindowsTest::initTestCase() {
    // The folder must exist before it is handed on as the documents folder.
    QVERIFY(m_pdfs.isValid());
    frame::setDocumentsFolder(m_pdfs.path());
    // Both registrations run once, before any test opens a route.
    documents::registerWindows();
    funds::registerWindows();
}

void FundsWindowsTest::cleanup() {
    // Runs after every test function, so pickers and the TjsF instance left by one case are gone
    // before the next starts.
    master::destroyPickers();
    TjsF::destroyInstance();
}

// Each route opens its window under its module lock with the kind's labels; an empty kind
// offers 新增, 刷新 and 定位; closing frees the lock.
void FundsWindowsTest::eachVoucherFromTheDesktop_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("labels"); // party, person, prepaid, item heading
    QTest::addColumn<QString>("lock");
    QTest::newRow("payment") << "payment"
                             << "TFrmfkd"
                             << "付款单"
                             << QStringList{"收款单位(人)", "付款人：", "预付款：", "付款项目"}
                             << "fkd";
    QTest::newRow("receipt") << "receipt"
                             << "TFskd"
                             << "收款单"
                             << QStringList{"付款单位(人)", "收款人：", "预收款：", "收款项目"}
                             << "skd";
}

void FundsWindowsTest::eachVoucherFromTheDesktop() {
    QFETCH(QString, route);
    QFETCH(QString, windowClass);
    QFETCH(QString, caption);
    QFETCH(QStringList, labels);
    QFETCH(QString, lock);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    // Opening must raise no prompt; an empty kind has nothing to load.
    QPointer<VoucherWindow> w = desk.open<VoucherWindow>(route);
    QVERIFY(w);
    QVERIFY(desk.script.prompts().isEmpty());
    QCOMPARE(w->objectName(), windowClass);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("PartyLabel"))->text(), labels.at(0));
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("PersonLabel"))->text(), labels.at(1));
    QCOMPARE(w->prepaidLabel->text(), labels.at(2));
    QCOMPARE(w->headingStrip->texts().value(0), labels.at(3));
    // enabledButtons lists the enabled buttons' captions separated by spaces, so the comparison
    // also checks their order.
    QCOMPARE(enabledButtons(*w), QStringLiteral("新增 刷新 定位"));
    // closeFreesTheLock returns an empty string on success and otherwise a description, which
    // QCOMPARE then prints.
    QCOMPARE(doctest::closeFreesTheLock(desk, w, lock), QString());
}

// Two lines, 300 and 200, typed into the grid: the footer shows the capitals, 保存 adds 500
// to the party's prepaid amount. 修改 to 450 and 保存 leaves 450; 修改 and 取消 leaves it as it
// was; 作废 takes the total out and leaves neither 修改 nor 作废.
void FundsWindowsTest::prepaidFollowsTheVoucher_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("number");
    QTest::newRow("payment") << "payment"
                             << "fkd100000";
    QTest::newRow("receipt") << "receipt"
                             << "skd1000000";
}

void FundsWindowsTest::prepaidFollowsTheVoucher() {
    QFETCH(QString, route);
    QFETCH(QString, number);
    const VoucherSide& side = sideOf(route);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<VoucherWindow> w = desk.open<VoucherWindow>(route);
    QVERIFY(w);

    newWithHeader(desk, w, side);
    // New vouchers take the kind's first number because nothing has been saved yet.
    QCOMPARE(w->numberEdit->text(), number);
    QVERIFY(!w->partyEdit->text().isEmpty());
    // The person edit shows the name the picker gives for Y1, not the code.
    QCOMPARE(w->personEdit->text(), QStringLiteral("张三"));
    QVERIFY(typeAmounts(w, {QStringLiteral("300"), QStringLiteral("200")}));
    // After typing, the session is still in line entry; nothing has been saved.
    QCOMPARE(w->session().state(), SessionState::Line);
    // 300 + 200 = 500, shown as capitals in the first footer cell and as the figure in the second.
    QCOMPARE(w->footerStrip->texts(),
             (QStringList{QStringLiteral("合计: 伍佰元整"), QStringLiteral("500")}));
    w->saveButton->click();
    settle();
    // On failure, the prompts' main lines are joined with "|" into the message.
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(w->session().state(), SessionState::Browse);
    QCOMPARE(w->session().voucher().lines.size(), 2);
    // The party started at 0, so saving adds exactly the voucher's 500.
    QCOMPARE(prepaid(fx, side), 500.0);
    QCOMPARE(w->prepaidValue->text(), QStringLiteral("500.00"));
    QCOMPARE(w->statusEdit->text(), QStringLiteral("正常"));
    QCOMPARE(enabledButtons(*w), QStringLiteral("打印 预览 新增 修改 作废 刷新 定位"));

    // In 修改 the party edit is read-only, so only the lines can change the total.
    w->modifyButton->click();
    QCOMPARE(w->session().state(), SessionState::Modify);
    QVERIFY(w->partyEdit->isReadOnly());
    w->linesGrid->setFocus();
    settle();
    setAmount(w, 0, 250);
    w->saveButton->click();
    settle();
    // Saving a modified voucher replaces its old 500 with 450 rather than adding 450 to it.
    QCOMPARE(prepaid(fx, side), 450.0);
    QCOMPARE(w->footerStrip->texts().value(0), QStringLiteral("合计: 肆佰伍拾元整"));

    w->modifyButton->click();
    w->linesGrid->setFocus();
    settle();
    setAmount(w, 1, 1000);
    w->cancelButton->click();
    QCOMPARE(w->session().state(), SessionState::Browse);
    QCOMPARE(prepaid(fx, side), 450.0);
    // The footer figure is back to the stored 450, so the model dropped the cancelled amount as
    // well.
    QCOMPARE(w->footerStrip->texts().value(1), QStringLiteral("450"));

    // The OK answer is queued before the click because 作废 asks for confirmation inside it.
    desk.script.answer(TjsF::OK);
    w->voidButton->click();
    QCOMPARE(desk.script.prompts().size(), 1);
    QCOMPARE(desk.script.prompts().at(0).detail, QStringLiteral("注意：作废后该单据再不能修改!"));
    // Voiding takes the whole 450 out of the prepaid amount.
    QCOMPARE(prepaid(fx, side), 0.0);
    QCOMPARE(w->statusEdit->text(), QStringLiteral("作废"));
    // A void voucher keeps printing and navigation but loses 修改 and 作废.
    QCOMPARE(enabledButtons(*w), QStringLiteral("打印 预览 新增 刷新 定位"));
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// 保存 refuses, in the prompt window, a voucher it cannot save; the voucher stays in edit and
// the prepaid amount unchanged.
void FundsWindowsTest::saveRefusals_data() {
    // False leaves the header empty and tests the refusal for a missing party.
    QTest::addColumn<bool>("party");            // the party is chosen
    QTest::addColumn<QVector<double>>("lines"); // amounts of lines "商品款"
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    // A zero amount on the second line is refused even though the first line has 300.
    QTest::newRow("an item without amount")
        << true << QVector<double>{300, 0} << "注意：金额不能为空!"
        << "忘记输入金额了!";
    QTest::newRow("no lines") << true << QVector<double>{} << "注意：缺少项目明细!"
                              << "您的单据忘记输入明细了!";
    QTest::newRow("no party") << false << QVector<double>{} << "注意：缺少供应商!"
                              << "请问供应商是谁？!";
}

void FundsWindowsTest::saveRefusals() {
    QFETCH(bool, party);
    QFETCH(QVector<double>, lines);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<VoucherWindow> w = desk.open<VoucherWindow>(QStringLiteral("payment"));
    QVERIFY(w);
    // Without a party, only 新增 is clicked: no party and no person.
    if (party) {
        newWithHeader(desk, w, kPayment);
    } else {
        w->newButton->click();
    }
    for (int i = 0; i < lines.size(); ++i) {
        // Lines come from the 增行 button and are then given an amount through the model, without
        // typing in the grid.
        w->addLineButton->click();
        setAmount(w, i, lines[i]);
    }
    w->saveButton->click();
    settle();
    // Exactly one prompt: 保存 stops at the first refusal.
    QCOMPARE(desk.script.prompts().size(), 1);
    QCOMPARE(desk.script.prompts().at(0).title, QStringLiteral("KVZ商务提示！"));
    QCOMPARE(desk.script.prompts().at(0).detail, detail);
    QCOMPARE(desk.script.prompts().at(0).main, main);
    QVERIFY(w->session().state() != SessionState::Browse);
    QCOMPARE(prepaid(fx, kPayment), 0.0);
    // Nothing reached the header table, so a refused save writes no partial voucher.
    QCOMPARE(store::scalar(fx.db(), QStringLiteral("SELECT COUNT(*) FROM FuKuanDH")).toInt(), 0);
    // 取消 leaves edit mode before the window is closed.
    w->cancelButton->click();
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// A stored total beyond what the capitals can write: the error box "金额溢出。" once, and the
// footer "合计: " alone beside the figure.
void FundsWindowsTest::capitalsOverflow() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    // Written by SQL, so the window loads it on opening. 99999999999999 is above 9999999999999.98,
    // the largest amount the capitals write.
    store::exec(fx.db(),
                QStringLiteral("INSERT INTO FuKuanDH (FKDID, GYSID, RQ, SKYID, ZDYID, ZT, sfjs, "
                               "totalJE) VALUES ('fkd100000', 'S1', '2026-01-15', 'Y1', '001', "
                               "0, 0, 99999999999999)"));
    store::exec(fx.db(), QStringLiteral("INSERT INTO FuKuanD (FKDID, HID, FKXM, JE) VALUES "
                                        "('fkd100000', 1, '商品款', 99999999999999)"));
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<VoucherWindow> w = desk.open<VoucherWindow>(QStringLiteral("payment"));
    QVERIFY(w);
    // The error box appears once while the window opens and shows the stored voucher.
    QCOMPARE(desk.script.prompts().size(), 1);
    QCOMPARE(desk.script.prompts().at(0).dialog, QStringLiteral("errorBox"));
    QCOMPARE(desk.script.prompts().at(0).main, QStringLiteral("金额溢出。"));
    QCOMPARE(w->footerStrip->texts().value(0), QStringLiteral("合计: "));
    // 刷新 shows the same voucher again, yet the count stays 1: the box is not raised a second time.
    w->refreshButton->click();
    QCOMPARE(desk.script.prompts().size(), 1);
    // The printed voucher carries the same bare caption as the footer.
    QCOMPARE(w->printedVoucher().totalCaption, QStringLiteral("合计: "));
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// An amount the line refuses keeps the cursor in the amount cell, with the kept amount
// selected: the next figure typed replaces it.
void FundsWindowsTest::refusedAmountKeepsTheCursor() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<VoucherWindow> w = desk.open<VoucherWindow>(QStringLiteral("payment"));
    QVERIFY(w);
    newWithHeader(desk, w, kPayment);
    QVERIFY(typeAmounts(w, {QStringLiteral("12")}));
    VoucherLineModel* lines = w->session().lines();
    const QModelIndex amount = lines->index(0, VoucherLineModel::Amount);
    // The cursor goes back to the amount of the line just typed, which holds 12.
    w->linesGrid->setCurrentIndex(amount);
    settle();
    // Eleven nines are more than the line accepts, so one prompt about the value appears.
    QVERIFY(typeIntoCell(w->linesGrid, QStringLiteral("99999999999")));
    QCOMPARE(desk.script.prompts().size(), 1);
    QVERIFY2(desk.script.prompts().at(0).main.startsWith(QStringLiteral("数值“")),
             qPrintable(desk.script.prompts().at(0).main));
    // The refusal leaves the cursor on the same cell.
    QCOMPARE(w->linesGrid->currentIndex(), amount);
    // The editor may be a line edit or a spin box; a spin box keeps its text in an inner
    // QLineEdit.
    QWidget* editor = w->linesGrid->openEditor();
    QVERIFY2(editor, "no editor open on the amount");
    QLineEdit* edit = qobject_cast<QLineEdit*>(editor);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        edit = spin->findChild<QLineEdit*>();
    QVERIFY(edit);
    // The whole text is selected, so typed keys replace it instead of adding to it.
    QCOMPARE(edit->selectedText(), edit->text());
    QVERIFY(edit->text().startsWith(QStringLiteral("12")));
    QTest::keyClicks(edit, QStringLiteral("15"));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    // 15 and not 1215: the kept 12 was replaced.
    QCOMPARE(lines->index(0, VoucherLineModel::Amount).data(Qt::EditRole).toDouble(), 15.0);
    w->cancelButton->click();
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// A document list's 联查 shows the chosen voucher in the window it opened; a number the kind
// does not have leaves the window where it was.
void FundsWindowsTest::listPositionsTheVoucher() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    {
        // The session lives only inside this block, so it is gone before the window of the same
        // kind opens.
        funds::VoucherSession s(funds::voucherKind(funds::VoucherKindId::Payment), fx.ctx());
        s.open();
        for (const char* party : {"S1", "S2"})
            QVERIFY(fundstest::saveNewVoucher(s, QString::fromLatin1(party),
                                              {{QStringLiteral("货款"), 100}})
                        .ok());
    }
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<VoucherWindow> w = desk.open<VoucherWindow>(QStringLiteral("payment"));
    QVERIFY(w);
    // Two saves used fkd100000 and fkd100001; the window opens on the later one.
    QCOMPARE(w->numberEdit->text(), QStringLiteral("fkd100001"));
    // showDocument positions the window on the earlier voucher, whose party S1 is shown by name.
    QVERIFY(reports::showDocument(w, QStringLiteral("fkd100000")));
    QCOMPARE(w->numberEdit->text(), QStringLiteral("fkd100000"));
    QCOMPARE(w->partyEdit->text(), QStringLiteral("文具一厂"));
    // A receipt number is not a payment: showDocument returns false, the window stays on fkd100000
    // and no prompt appears.
    QVERIFY(!reports::showDocument(w, QStringLiteral("skd1000000")));
    QCOMPARE(w->numberEdit->text(), QStringLiteral("fkd100000"));
    QVERIFY(desk.script.prompts().isEmpty());
    w->close();
}

// "销售收款" on a sales outbound of 1234.5 opens the receipt window with a new receipt for
// the customer and salesman and one line "商品款" of 1234.5; its footer and its preview show
// the capitals. Saved and left with 返回, the sales window shows the customer's new advance.
void FundsWindowsTest::receiptFromSalesOutbound() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    // Stock of 10 lets the sales outbound of P01 be saved.
    testsupport::Builder(fx.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), 10);
    QVERIFY(!saveDocument(fx, documents::KindId::SalesOutbound, QStringLiteral("K1"), 1234.5)
                 .isEmpty());
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<documents::DocumentWindow> sale = desk.open(QStringLiteral("salesOutbound"));
    QVERIFY(sale);
    auto* link = sale->findChild<QLabel*>(QStringLiteral("ReceiptLink"));
    // The link is enabled on the saved outbound the window shows.
    QVERIFY(link && link->isEnabled());
    QTest::mouseClick(link, Qt::LeftButton);
    settle();
    QPointer<VoucherWindow> w;
    // The receipt window is found among the navigator's open windows; if several voucher windows
    // were open, the last one listed would be kept.
    for (QWidget* open : desk.ws->window->navigator()->openWindows())
        if (auto* v = qobject_cast<VoucherWindow*>(open))
            w = v;
    QVERIFY(w);
    QCOMPARE(w->objectName(), QStringLiteral("TFskd"));
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    // The voucher is new and unsaved; its party, person and line come from the outbound.
    QCOMPARE(w->session().state(), SessionState::New);
    QCOMPARE(w->numberEdit->text(), QStringLiteral("skd1000000"));
    QCOMPARE(w->partyEdit->text(), QStringLiteral("客户一"));
    QCOMPARE(w->personEdit->text(), QStringLiteral("张三"));
    const QVector<funds::VoucherLine>& lines = w->session().voucher().lines;
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0).fkxm, QStringLiteral("商品款"));
    QCOMPARE(lines.at(0).je, 1234.5);
    QCOMPARE(w->footerStrip->texts().value(0), QStringLiteral("合计: 壹仟贰佰叁拾肆元伍角整"));

    w->previewButton->click();
    // lastPreview returns the preview window just opened; the voucher fits on one page.
    auto* preview = qobject_cast<TFrm_Print_temp*>(w->lastPreview());
    QVERIFY(preview);
    QCOMPARE(preview->pageCount(), 1);
    const frame::BandReport report = w->report();
    // The first item of the first summary band is bound to the value named totalCaption.
    QCOMPARE(report.summary.value(0).items.value(0).text, QStringLiteral("totalCaption"));
    QCOMPARE(report.values.value(QStringLiteral("totalCaption")),
             QStringLiteral("合计: 壹仟贰佰叁拾肆元伍角整"));
    preview->close();
    settle();

    w->saveButton->click();
    settle();
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    // Saving the receipt adds 1234.5 to K1's prepaid amount.
    QCOMPARE(fundstest::prepaidOf(fx.db(), PartnerTable::Customer, QStringLiteral("K1")), 1234.5);
    // The sales window's prepaid field shows the new amount without a refresh click.
    QCOMPARE(sale->prepaidValue->text(), QStringLiteral("1234.50"));
    w->closeButton->click();
    // flushDeletes runs the deferred deletes, so the QPointer becomes null once the window is
    // destroyed.
    flushDeletes();
    QVERIFY(!w);
    // The receipt kind's lock is released when the window closes.
    QVERIFY(!doctest::lockBusy(fx.db(), QStringLiteral("skd")));
    QCOMPARE(sale->session().state(), SessionState::Browse);
    QVERIFY(desk.script.unexpected().isEmpty());
    sale->close();
}

// The printed voucher: its captions, its lines, and the capitals in the total row - in the
// report and in the PDF that 打印 writes.
void FundsWindowsTest::printedVoucher_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("payment") << "payment"
                             << QStringList{"付款单", "付款单位:", "收款单位(人);", "付款项目"};
    QTest::newRow("receipt") << "receipt"
                             << QStringList{"收款单", "收款单位:", "付款单位(人):", "收款项目"};
}

void FundsWindowsTest::printedVoucher() {
    QFETCH(QString, route);
    QFETCH(QStringList, captions);
    const VoucherSide& side = sideOf(route);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    {
        // The kind follows the side's table, so the payment row saves a payment and the receipt
        // row a receipt.
        funds::VoucherSession s(funds::voucherKind(side.table == PartnerTable::Supplier
                                                       ? funds::VoucherKindId::Payment
                                                       : funds::VoucherKindId::Receipt),
                                fx.ctx());
        s.open();
        // 1000 + 20.5 = 1020.5, which the capitals write as 壹仟零贰拾元零伍角整.
        QVERIFY(fundstest::saveNewVoucher(
                    s, QString::fromLatin1(side.party),
                    {{QStringLiteral("货款"), 1000}, {QStringLiteral("运费"), 20.5}})
                    .ok());
    }
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<VoucherWindow> w = desk.open<VoucherWindow>(route);
    QVERIFY(w);
    const funds::PrintedVoucher printed = w->printedVoucher();
    QCOMPARE((QStringList{printed.title, printed.companyCaption, printed.partyCaption,
                          printed.itemTitle}),
             captions);
    QCOMPARE(printed.lines.size(), 2);
    QCOMPARE(printed.totalCaption, QStringLiteral("合计: 壹仟零贰拾元零伍角整"));
    const frame::BandReport report = w->report();
    QCOMPARE(report.rows.size(), 2);
    // Amounts in the report have two decimals and 元 appended.
    QCOMPARE(report.rows.at(1).value(QStringLiteral("JE")), QStringLiteral("20.50元"));
    QCOMPARE(report.values.value(QStringLiteral("totalJE")), QStringLiteral("1020.50元"));

    // With a printer installed, 打印 sends the voucher to it, and no PDF is written to check.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is installed: printing goes there, not to a PDF");
    QString file;
    // handle, not handleOnce: the save dialog is accepted with its preselected file, and that file
    // name is kept for the check.
    desk.script.handle(QStringLiteral("pdfSaveDialog"), [&](QDialog* dialog) {
        file = qobject_cast<QFileDialog*>(dialog)->selectedFiles().value(0);
        return int(QDialog::Accepted);
    });
    w->printButton->click();
    QVERIFY2(QFile::exists(file), qPrintable(file));
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
    // Without pdftotext the PDF's text is not checked; the file's existence was already verified.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return;
    const QString text = doctest::pdfText(file);
    for (const QString& expected : captions)
        QVERIFY2(text.contains(expected), qPrintable(expected + QLatin1Char('\n') + text));
    // In the PDF text, the total's capitals follow the colon without the space the footer has.
    for (const char* expected :
         {"行号", "货款", "运费", "合计:壹仟零贰拾元零伍角整", "1020.50元", "[Quillmark]"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
}

// A party with prepaid 1000 and two open documents of 600 and 500: both marked give 1100 and
// 结算 is refused (the prepaid test); the 600 one alone is confirmed and settled, leaving
// prepaid 400 and unsettled 500, and leaves the list.
void FundsWindowsTest::settleMarkedDocuments_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("refusalTitle");
    QTest::newRow("purchase") << "purchaseSettlement"
                              << "Orvanta提示 ！";
    QTest::newRow("sales") << "salesSettlement"
                           << "Quillmark提示！";
}

void FundsWindowsTest::settleMarkedDocuments() {
    QFETCH(QString, route);
    QFETCH(QString, refusalTitle);
    // The route decides the table, the party and the kind of document together.
    const bool purchase = route == QLatin1String("purchaseSettlement");
    const PartnerTable table = purchase ? PartnerTable::Supplier : PartnerTable::Customer;
    const QString party = purchase ? QStringLiteral("S1") : QStringLiteral("K1");
    const documents::KindId kind =
        purchase ? documents::KindId::PurchaseInbound : documents::KindId::SalesOutbound;
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::Builder(fx.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), 10);
    const QString first = saveDocument(fx, kind, party, 600);
    const QString second = saveDocument(fx, kind, party, 500);
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // Either call gives the party a prepaid amount of 1000.
    if (purchase)
        fx.pay(party, 1000);
    else
        fx.receive(party, 1000);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<SettlementWindow> w = desk.open<SettlementWindow>(route);
    QVERIFY(w);
    QVERIFY(desk.script.prompts().isEmpty());
    funds::SettlementSession& s = w->session();
    QCOMPARE(s.parties()->rowCount(), 1);
    // -100 matches 1000 prepaid less the 1100 of the two open documents.
    QCOMPARE(s.parties()->index(0, funds::PartyListModel::Balance).data().toDouble(), -100.0);
    QCOMPARE(w->documentGrid->model()->rowCount(), 2);
    QCOMPARE(w->totalValue->text(), QStringLiteral("0.00"));

    // A click on column 2 toggles that row's mark.
    const auto click = [&](int row) {
        const QModelIndex cell = w->documentGrid->model()->index(row, 2);
        QTest::mouseClick(w->documentGrid->viewport(), Qt::LeftButton, {},
                          w->documentGrid->visualRect(cell).center());
    };
    click(0);
    click(1);
    // 600 + 500 marked.
    QCOMPARE(w->totalValue->text(), QStringLiteral("1100.00"));
    const QModelIndex marked = w->documentGrid->model()->index(1, 0);
    // A marked row is painted green; after 全不选 it is back to white.
    QCOMPARE(w->documentGrid->rowColours(marked, false).background, QColor(230, 255, 230));
    // 1100 is more than the 1000 prepaid, so 结算 is refused before any confirmation.
    w->settleButton->click();
    QCOMPARE(desk.script.prompts().size(), 1);
    QCOMPARE(desk.script.prompts().at(0).title, refusalTitle);
    QCOMPARE(desk.script.prompts().at(0).detail,
             QStringLiteral("注意：当前预付款少于结算所需金额!"));
    QCOMPARE(desk.script.prompts().at(0).main, QStringLiteral("余额少于0!"));
    // The refusal wrote nothing: prepaid is still 1000.
    QCOMPARE(fundstest::prepaidOf(fx.db(), table, party), 1000.0);

    w->unmarkAllButton->click();
    QCOMPARE(w->totalValue->text(), QStringLiteral("0.00"));
    QCOMPARE(w->documentGrid->rowColours(marked, false).background, QColor(Qt::white));
    // Row 0 is the 600 document; the total below confirms it.
    click(0);
    QCOMPARE(w->totalValue->text(), QStringLiteral("600.00"));
    // Earlier prompts are cleared so that index 0 is the confirmation; the OK answer is queued
    // before the click.
    desk.script.clear();
    desk.script.answer(TjsF::OK);
    w->settleButton->click();
    QCOMPARE(desk.script.prompts().size(), 1);
    QCOMPARE(desk.script.prompts().at(0).title, QStringLiteral("结算确认！"));
    QCOMPARE(desk.script.prompts().at(0).main, QStringLiteral("结算金额为  600元 请确认!"));
    // 1000 - 600 = 400 prepaid; the 500 document stays unsettled.
    QCOMPARE(fundstest::prepaidOf(fx.db(), table, party), 400.0);
    QCOMPARE(fundstest::unsettledOf(fx.db(), table, party), 500.0);
    // The settled document leaves the list, and only the second one remains.
    QCOMPARE(w->documentGrid->model()->rowCount(), 1);
    QCOMPARE(
        w->documentGrid->model()->index(0, funds::OpenDocumentsModel::Number).data().toString(),
        second);
    QCOMPARE(w->totalValue->text(), QStringLiteral("0.00"));
    // The party list shows the new prepaid amount as well.
    QCOMPARE(s.parties()->index(0, funds::PartyListModel::Prepaid).data().toDouble(), 400.0);
    QVERIFY(desk.script.unexpected().isEmpty());
    w->close();
}

// 结算 with nothing marked: "未选中单据!" under the window's refusal title, nothing written.
void FundsWindowsTest::nothingMarked_data() {
    // Same routes and refusal titles as settleMarkedDocuments.
    settleMarkedDocuments_data();
}

void FundsWindowsTest::nothingMarked() {
    QFETCH(QString, route);
    QFETCH(QString, refusalTitle);
    const bool purchase = route == QLatin1String("purchaseSettlement");
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    testsupport::Builder(fx.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), 10);
    QVERIFY(!saveDocument(fx,
                          purchase ? documents::KindId::PurchaseInbound
                                   : documents::KindId::SalesOutbound,
                          purchase ? QStringLiteral("S1") : QStringLiteral("K1"), 300)
                 .isEmpty());
    // Taken before login, so anything the window or 结算 writes would show up in the comparison.
    const QString before = fundstest::snapshot(fx.db());
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<SettlementWindow> w = desk.open<SettlementWindow>(route);
    QVERIFY(w);
    w->settleButton->click();
    QCOMPARE(desk.script.prompts().size(), 1);
    QCOMPARE(desk.script.prompts().at(0).title, refusalTitle);
    QCOMPARE(desk.script.prompts().at(0).detail, QStringLiteral("注意：当前结算款不能等于零!"));
    QCOMPARE(desk.script.prompts().at(0).main, QStringLiteral("未选中单据!"));
    QCOMPARE(fundstest::snapshot(fx.db()), before);
    w->close();
}

// Moving to another supplier shows its documents unmarked and the total 0; 全选 marks every
// listed document.
void FundsWindowsTest::anotherPartyResetsTheTotal() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    // Each supplier gets two open documents, 100 and 50.
    for (const char* party : {"S1", "S2"}) {
        QVERIFY(
            !saveDocument(fx, documents::KindId::PurchaseInbound, QString::fromLatin1(party), 100)
                 .isEmpty());
        QVERIFY(
            !saveDocument(fx, documents::KindId::PurchaseInbound, QString::fromLatin1(party), 50)
                 .isEmpty());
    }
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<SettlementWindow> w =
        desk.open<SettlementWindow>(QStringLiteral("purchaseSettlement"));
    QVERIFY(w);
    QCOMPARE(w->partyGrid->model()->rowCount(), 2);
    // 全选 acts on the first supplier's documents only: 100 + 50 = 150.
    w->markAllButton->click();
    QCOMPARE(w->totalValue->text(), QStringLiteral("150.00"));
    // Moving to row 1 selects S2 and must drop the marks and the total.
    w->partyGrid->setCurrentIndex(w->partyGrid->model()->index(1, 0));
    QCOMPARE(w->session().party()->gysid, QStringLiteral("S2"));
    QCOMPARE(w->totalValue->text(), QStringLiteral("0.00"));
    QCOMPARE(w->documentGrid->model()->rowCount(), 2);
    for (const funds::OpenDocument& d : w->session().documents()->rows())
        QVERIFY(!d.marked);
    // 刷新 keeps the current supplier.
    w->refreshButton->click();
    QCOMPARE(w->session().party()->gysid, QStringLiteral("S2"));
    QVERIFY(desk.script.prompts().isEmpty());
    w->close();
}

// Re-login closes the voucher and settlement windows: a voucher being entered is asked about
// (Cancel keeps it and the login), then dropped on OK; the locks are free afterwards.
void FundsWindowsTest::reloginClosesTheWindows() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<VoucherWindow> payment = desk.open<VoucherWindow>(QStringLiteral("payment"));
    QPointer<VoucherWindow> receipt = desk.open<VoucherWindow>(QStringLiteral("receipt"));
    QPointer<SettlementWindow> settlement =
        desk.open<SettlementWindow>(QStringLiteral("salesSettlement"));
    QVERIFY(payment && receipt && settlement);
    // The payment window is left in edit with its header, so re-login has a voucher to ask about.
    newWithHeader(desk, payment, kPayment);
    // Two locks are held with these three windows open.
    QCOMPARE(desk.busyLocks(), 2);

    // No answer is queued here, so the question is answered Cancel, and the window and the old
    // login stay.
    QCOMPARE(doctest::reloginRefused(desk, payment), QString());

    // With OK queued, re-login drops the voucher and closes all three windows.
    desk.script.answer(TjsF::OK);
    QCOMPARE(
        doctest::reloginClosesWindows(desk, {payment.data(), receipt.data(), settlement.data()}),
        QString());
    // The dropped voucher left no header row.
    QCOMPARE(store::scalar(fx.db(), QStringLiteral("SELECT COUNT(*) FROM FuKuanDH")).toInt(), 0);
}

// QTEST_MAIN rather than the guiless form, because the tests create and click widgets.
QTEST_MAIN(FundsWindowsTest)
#include "tst_fundswindows.moc"
