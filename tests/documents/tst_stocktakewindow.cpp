// The stocktake window (盘点单, TFpd), opened from the desktop of a logged-in main window and
// driven as a clerk drives it: 新增, the warehouse and the counter, 生成 with its category
// dialog, counts typed down the 实盘数量 column, a product code scanned into ScanEdit, 保存,
// 过帐 with the documents it wrote told, the printed count sheet and differences, 作废; and a
// movement of stock between 生成 and 过帐 refreshed through the prompt. Every case runs on both
// engines.

#include "company/ui/companywindows.h"
#include "documents/linemodel.h"
#include "documents/ui/digitgrid.h"
#include "documents/ui/windows.h"
#include "frame/ui/printwindow.h"
#include "master/categorydialogs.h"
#include "master/pickers.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/documents/windowdriver.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using doctest::choose;
using doctest::Desk;
using doctest::DocFixture;
using doctest::enabledButtons;
using doctest::flushDeletes;
using doctest::lockBusy;
using doctest::settle;
using doctest::typeIntoCell;
using documents::DocumentWindow;
using documents::LineModel;
using documents::SessionState;

namespace {

const QString W1 = QStringLiteral("W1");
const QString P01 = QStringLiteral("P01");
const QString P02 = QStringLiteral("P02");
const QString P03 = QStringLiteral("P03");

// The category picker of 生成, answered with the category `splid` (empty: the root, every
// product).
testsupport::DialogScript::Handler category(const QString& splid) {
    return [splid](QDialog* dialog) {
        auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        QTreeWidgetItem* item = tree ? master::findTreeItem(tree, splid) : nullptr;
        if (!item)
            return int(QDialog::Rejected);
        tree->setCurrentItem(item);
        return int(QDialog::Accepted);
    };
}

// 新增 with warehouse W1 and salesman Y1 picked, then 生成 for the whole warehouse.
void newCount(Desk& desk, DocumentWindow* w) {
    w->newButton->click();
    QCOMPARE(w->session().state(), SessionState::New);
    desk.script.handleOnce(QStringLiteral("Tfrmckl"), choose(W1));
    QTest::mouseDClick(w->warehouseEdit, Qt::LeftButton);
    desk.script.handleOnce(QStringLiteral("Tywylf"), choose(QStringLiteral("Y1")));
    w->salesmanEdit->setFocus();
    QTest::keyClick(w->salesmanEdit, Qt::Key_Return);
    QCOMPARE(w->warehouseEdit->text(), QStringLiteral("一号库"));
    QVERIFY(w->generateButton->isEnabled());
    desk.script.handleOnce(QStringLiteral("TsplLF"), category(QString()));
    w->generateButton->click();
    settle();
}

// Stock of P01 10 and P02 5 in W1, bought at 3 and 20.
void stockUp(DocFixture& fx) {
    testsupport::Builder(fx.db())
        .stock(W1, P01, 10)
        .stock(W1, P02, 5)
        .ledger(1, W1, P01, {10, 30, 0, 0, 0, 0, 0, 0, 0, 0})
        .ledger(1, W1, P02, {5, 100, 0, 0, 0, 0, 0, 0, 0, 0});
}

} // namespace

class StocktakeWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanup();
    void countPostPrintVoid();
    void movementRefreshedThroughThePrompt_data();
    void movementRefreshedThroughThePrompt();
    void generateForACategory();
    void enterGoesPastTheRowsShown();

private:
    QTemporaryDir m_pdfs;
};

void StocktakeWindowTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void StocktakeWindowTest::initTestCase() {
    QVERIFY(m_pdfs.isValid());
    frame::setDocumentsFolder(m_pdfs.path());
    documents::registerWindows();
    companyui::registerWindows();
}

void StocktakeWindowTest::cleanup() {
    master::destroyPickers();
    master::TsplLF::destroyInstance();
    TjsF::destroyInstance();
}

// The main road: the window from the desktop under its lock; 生成 lists the warehouse's
// products; counts typed down the counted column (Enter goes to the next line's count), a
// scanned code adds its line; the footer shows the net difference; 保存, 过帐 (which tells the
// two documents it wrote), the differences printed, 作废 taking the stock back.
void StocktakeWindowTest::countPostPrintVoid() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    stockUp(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("stocktake"));
    QVERIFY(w);
    QCOMPARE(w->objectName(), QStringLiteral("TFpd"));
    QCOMPARE(w->windowTitle(), QStringLiteral("盘点单"));
    QVERIFY(lockBusy(fx.db(), QStringLiteral("pd")));
    QVERIFY(w->partnerEdit->isHidden());
    QVERIFY(!w->generateButton->isHidden());
    QVERIFY(!w->postButton->isHidden());
    QVERIFY(w->importOrderButton->isHidden());
    QCOMPARE(enabledButtons(*w), QStringLiteral("新增 刷新 定位"));

    newCount(desk, w);
    QCOMPARE(w->session().state(), SessionState::Line);
    LineModel* lines = w->session().lines();
    QCOMPARE(lines->rowCount(), 2);
    QCOMPARE(lines->data(lines->index(0, LineModel::Book), Qt::EditRole).toDouble(), 10.0);
    // The count sheet before counting: every line, the counted column blank.
    {
        const frame::BandReport sheet = w->report();
        QCOMPARE(sheet.rows.size(), 2);
        QCOMPARE(sheet.rows[0].value(QStringLiteral("ZMSL")), QStringLiteral("10.00"));
        QCOMPARE(sheet.rows[0].value(QStringLiteral("SPSL")), QString());
    }

    documents::DocumentGrid* grid = w->linesGrid;
    QCOMPARE(grid->currentIndex(), lines->index(0, LineModel::Counted));
    QVERIFY(typeIntoCell(grid, QStringLiteral("8")));
    settle();
    QCOMPARE(grid->currentIndex(), lines->index(1, LineModel::Counted));
    QVERIFY(typeIntoCell(grid, QStringLiteral("7")));
    settle();
    // Enter past the last line adds none.
    QCOMPARE(lines->rowCount(), 2);
    // A product found on the shelf without a stock row: scanned, its line added and its
    // count open.
    w->scanEdit->setText(P03);
    QTest::keyClick(w->scanEdit, Qt::Key_Return);
    settle();
    QCOMPARE(lines->rowCount(), 3);
    QCOMPARE(grid->currentIndex(), lines->index(2, LineModel::Counted));
    QVERIFY(typeIntoCell(grid, QStringLiteral("1")));
    settle();
    // A code already on the count goes to its line.
    w->scanEdit->setText(P01);
    QTest::keyClick(w->scanEdit, Qt::Key_Return);
    settle();
    QCOMPARE(grid->currentIndex(), lines->index(0, LineModel::Counted));
    QCOMPARE(lines->rowCount(), 3);
    // -2 + 2 + 1; amounts -6 + 40 + 2.5.
    QCOMPARE(w->footerStrip->texts().value(LineModel::Sl), QStringLiteral("1"));
    QCOMPARE(w->footerStrip->texts().value(LineModel::Je), QStringLiteral("36.5"));
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));

    w->saveButton->click();
    settle();
    QVERIFY2(desk.script.prompts().isEmpty(),
             qPrintable(desk.script.mainLines().join(QLatin1Char('|'))));
    QCOMPARE(w->session().state(), SessionState::Browse);
    QCOMPARE(w->numberEdit->text(), QStringLiteral("pd100000"));
    QVERIFY(w->postButton->isEnabled());
    QCOMPARE(fx.stock(W1, P01), 10.0);

    w->postButton->click();
    settle();
    QCOMPARE(desk.script.prompts().size(), 2);
    QCOMPARE(desk.script.prompts().at(0).detail, QStringLiteral("注意：过帐后盘点单不能再修改!"));
    QCOMPARE(desk.script.prompts().at(1).detail, QStringLiteral("盘点单已经过帐!"));
    QCOMPARE(desk.script.prompts().at(1).main,
             QStringLiteral("盘盈入库单 qtrk100000，盘亏出库单 qtck100000"));
    QCOMPARE(fx.stock(W1, P01), 8.0);
    QCOMPARE(fx.stock(W1, P02), 7.0);
    QCOMPARE(fx.stock(W1, P03), 1.0);
    QCOMPARE(w->statusEdit->text(), QStringLiteral("已过帐"));
    QVERIFY(!w->modifyButton->isEnabled());
    QVERIFY(!w->postButton->isEnabled());
    QVERIFY(w->voidButton->isEnabled());
    // After counting the differences are printed.
    {
        const frame::BandReport differences = w->report();
        QCOMPARE(differences.rows.size(), 3);
        QCOMPARE(differences.rows[0].value(QStringLiteral("SL")), QStringLiteral("-2.00"));
        QCOMPARE(differences.values.value(QStringLiteral("totalSL")), QStringLiteral("1.00"));
        QCOMPARE(differences.values.value(QStringLiteral("sign1")), QStringLiteral("已过帐"));
    }
    w->printButton->click();
    settle();

    desk.script.clear();
    w->voidButton->click();
    settle();
    QCOMPARE(desk.script.prompts().size(), 1); // the confirmation
    QCOMPARE(w->session().document().header.zt, 4);
    QCOMPARE(fx.stock(W1, P01), 10.0);
    QCOMPARE(fx.stock(W1, P02), 5.0);
    QCOMPARE(fx.stock(W1, P03), 0.0);
    QVERIFY2(desk.script.unexpected().isEmpty(),
             qPrintable(desk.script.unexpected().join(QLatin1Char('|'))));
    w->closeButton->click();
    flushDeletes();
    QVERIFY(!w);
    QCOMPARE(desk.busyLocks(), 0);
}

// Stock moves on another workstation after the count was saved: 过帐 tells the product and
// its book and current quantity; 确定 refreshes the book quantity (the count stays) and
// writes nothing else, 取消 leaves everything as it was; the next 过帐 books against the
// current stock.
void StocktakeWindowTest::movementRefreshedThroughThePrompt_data() {
    QTest::addColumn<bool>("refresh");
    QTest::newRow("refresh the book quantities") << true;
    QTest::newRow("cancel") << false;
}

void StocktakeWindowTest::movementRefreshedThroughThePrompt() {
    QFETCH(bool, refresh);
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    stockUp(fx);
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("stocktake"));
    QVERIFY(w);
    newCount(desk, w);
    QVERIFY(typeIntoCell(w->linesGrid, QStringLiteral("8")));
    settle();
    w->saveButton->click();
    settle();
    QCOMPARE(w->session().state(), SessionState::Browse);
    // Another workstation takes 3 of P01 out meanwhile.
    store::exec(fx.db(), QStringLiteral("UPDATE KuCun SET kcs=kcs-3 WHERE ckid=? AND spid=?"),
                {W1, P01});

    desk.script.clear();
    desk.script.answer(TjsF::OK).answer(refresh ? TjsF::OK : TjsF::Cancel);
    w->postButton->click();
    settle();
    QVERIFY(desk.script.prompts().size() >= 2);
    QCOMPARE(desk.script.prompts().at(1).detail, QStringLiteral("注意：盘点期间仓库有出入库!"));
    QVERIFY2(
        desk.script.prompts().at(1).main.contains(QStringLiteral("P01 钢笔：帐面 10 → 现存 7")),
        qPrintable(desk.script.prompts().at(1).main));
    QCOMPARE(fx.stock(W1, P01), 7.0);
    const double book = w->session().document().lines.at(0).zmsl;
    QCOMPARE(book, refresh ? 7.0 : 10.0);
    QCOMPARE(w->session().document().lines.at(0).spsl, 8.0);
    QCOMPARE(w->session().document().header.sfjz, 0);
    if (!refresh)
        return;
    desk.script.clear();
    w->postButton->click();
    settle();
    QCOMPARE(fx.stock(W1, P01), 8.0);
    QCOMPARE(w->session().document().header.sfjz, 1);
}

QTEST_MAIN(StocktakeWindowTest)
// 生成 asks through the product browser's category picker: a category lists the products of
// it and of its subcategories only; 取消 leaves the lines as they were.
void StocktakeWindowTest::generateForACategory() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    stockUp(fx);
    testsupport::Builder(fx.db())
        .category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("文具"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("0101"), QStringLiteral("笔"), 2)
        .product(QStringLiteral("P19"), QStringLiteral("铅笔"), QStringLiteral("0101"))
        .stock(W1, QStringLiteral("P19"), 4);
    store::exec(fx.db(), QStringLiteral("UPDATE ShangPin SET SPLID='01' WHERE SpID=?"), {P02});
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("stocktake"));
    QVERIFY(w);
    newCount(desk, w);
    LineModel* lines = w->session().lines();
    QCOMPARE(lines->rowCount(), 3);

    desk.script.handleOnce(QStringLiteral("TsplLF"), category(QStringLiteral("01")));
    desk.script.answer(TjsF::OK); // 重新生成将替换现有的盘点明细
    w->generateButton->click();
    settle();
    QStringList codes;
    for (int row = 0; row < lines->rowCount(); ++row)
        codes << lines->data(lines->index(row, LineModel::Spid)).toString();
    QCOMPARE(codes, (QStringList{P02, QStringLiteral("P19")}));

    desk.script.handleOnce(QStringLiteral("TsplLF"),
                           [](QDialog*) { return int(QDialog::Rejected); });
    desk.script.answer(TjsF::OK);
    w->generateButton->click();
    settle();
    QCOMPARE(lines->rowCount(), 2);
}

// A count longer than the rows the grid is first given: Enter on the last of them goes on to
// the next line, which the grid fetches then.
void StocktakeWindowTest::enterGoesPastTheRowsShown() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    const int products = LineModel::kFetchBatch + 2;
    {
        store::UnitOfWork uow(fx.db());
        testsupport::Builder b(fx.db());
        for (int i = 0; i < products; ++i) {
            const QString code = QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'));
            b.product(code, QStringLiteral("盘点品") + code).stock(W1, code, 1);
        }
        uow.commit();
    }
    Desk desk(fx);
    QVERIFY(desk.logIn());
    QPointer<DocumentWindow> w = desk.open(QStringLiteral("stocktake"));
    QVERIFY(w);
    newCount(desk, w);
    LineModel* lines = w->session().lines();
    QCOMPARE(w->session().document().lines.size(), products);
    QCOMPARE(lines->rowCount(), LineModel::kFetchBatch);
    documents::DocumentGrid* grid = w->linesGrid;
    const int last = LineModel::kFetchBatch - 1;
    grid->setCurrentIndex(lines->index(last, LineModel::Counted));
    settle();
    QVERIFY(typeIntoCell(grid, QStringLiteral("3")));
    settle();
    QCOMPARE(grid->currentIndex(), lines->index(last + 1, LineModel::Counted));
    QCOMPARE(w->session().document().lines.at(last).spsl, 3.0);
    QCOMPARE(w->session().document().lines.size(), products);
}

#include "tst_stocktakewindow.moc"
