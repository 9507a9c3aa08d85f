// The master windows driven through their controls: the category-tree browsers with the
// category dialog and picker, the edit sheet, the warehouse window, and the desktop routes.

#include "frame/core/changes.h"
#include "frame/core/pagedmodel.h"
#include "master/categorybrowser.h"
#include "master/categorydialogs.h"
#include "master/editsheet.h"
#include "master/importwindow.h"
#include "master/pickers.h"
#include "master/registration.h"
#include "master/warehousewindow.h"
#include "shell/datamodule.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStringEncoder>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace master;
using testsupport::Builder;
using testsupport::DialogScript;
using testsupport::TempAccountSet;

// Checks inside dialog handlers, which return the dialog's result and cannot leave early.
#define CHECK(cond) QTest::qVerify(static_cast<bool>(cond), #cond, "", __FILE__, __LINE__)
// Uses QTest::qCompare directly, so a mismatch is logged and marks the test failed while the
// handler carries on to close its dialog and return a result.
#define CHECK_EQ(actual, expected)                                                                 \
    QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)

namespace {

// Title expected on record-level prompts from every browser kind, not only products:
// required-field refusals, delete refusals and delete confirmations. It differs from
// kCategoryPromptTitle by the space before the full-width exclamation mark, so the two are not
// interchangeable.
const QString kProductTitle = QStringLiteral("Orvanta提示 ！");
// Title expected on prompts raised by the category dialog and by category deletion.
const QString kCategoryPromptTitle = QStringLiteral("Orvanta提示！");

// Drains the paged model first, calling fetchMore until canFetchMore turns false, so the list
// holds every row and not only the first page. It then returns keyAt for each row in the model's
// own row order, which is the order the tests compare against.
QStringList gridCodes(frame::PagedQueryModel* model) {
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    QStringList codes;
    for (int row = 0; row < model->rowCount(); ++row)
        codes << model->keyAt(row);
    return codes;
}

// Column captions read from the grid model's horizontal header, in column order, for exact
// comparison with the expected lists.
QStringList headers(QTableView* grid) {
    QStringList titles;
    for (int i = 0; i < grid->model()->columnCount(); ++i)
        titles << grid->model()->headerData(i, Qt::Horizontal).toString();
    return titles;
}

// First value of the query as text. Entries in values bind to the ? placeholders in order.
QString scalarText(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    return store::scalar(db, sql, values).toString();
}

// Types into a row of the sheet as the user does: click the row, replace its text.
void type(EditSheet* sheet, const QString& column, const QString& text) {
    // The row is activated first, as a click on it would, and only then is its editor fetched and
    // cleared.
    sheet->activateRow(column);
    QLineEdit* edit = sheet->rowEdit(column);
    // Select-all and one Backspace clear the row through the key path. An empty text therefore
    // leaves the row empty, which the required-field test relies on.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Key events carrying the text, so that Chinese characters type as well.
    for (const QChar c : text) {
        // Each character is one press event with key code 0 and the character as its text; the
        // line edit inserts the event's text, whatever the key code.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
    }
}

// Writes one voucher row into the table named by table (FuKuanDH or ShouKuanDh in the callers).
// The partner goes in GYSID and the salesman in SKYID, so a record referenced only by this voucher
// can be tested for delete refusal. FKDID is always 'V1' and the amount always 50.
void insertVoucher(const QSqlDatabase& db, const QString& table, const QString& partner,
                   const QString& salesman) {
    store::exec(db,
                QStringLiteral("INSERT INTO %1 (FKDID, GYSID, RQ, SKYID, ZDYID, totalJE) "
                               "VALUES ('V1', ?, '2026-01-15', ?, '001', 50)")
                    .arg(table),
                {partner, salesman});
}

// Maps a kind id to its browser class. Any id other than product, supplier or customer falls
// through to TfywydaB, which the tests reach with "salesman".
std::unique_ptr<CategoryBrowser> makeBrowser(const QString& id, store::LoginContext& ctx, Tdm* dm) {
    if (id == QLatin1String("product"))
        return std::make_unique<TFrmspdaB>(ctx, dm);
    if (id == QLatin1String("supplier"))
        return std::make_unique<TFgysdaB>(ctx, dm);
    if (id == QLatin1String("customer"))
        return std::make_unique<TFkhdaB>(ctx, dm);
    return std::make_unique<TfywydaB>(ctx, dm);
}

} // namespace

// Every test function runs once per engine row. init gives each run a fresh account set, a new Tdm
// and the same seeded records; cleanup tears them down again.
class MasterUiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Global data: each row added here makes QtTest repeat every test function under that row.
    void initTestCase_data();
    void init();
    void cleanup();
    void cleanupTestCase();

    void browserConfiguration_data();
    void browserConfiguration();
    void selectingNodeFiltersGrid_data();
    void selectingNodeFiltersGrid();
    void newCategory_data();
    void newCategory();
    void categoryDialogChecks_data();
    void categoryDialogChecks();
    void renameCategory();
    void deleteCategory_data();
    void deleteCategory();
    void deleteRecord_data();
    void deleteRecord();
    void browserWriteIsToldOnce();
    void openPickerSeesSavedProduct();
    void importThroughTheBrowser_data();
    void importThroughTheBrowser();

    void sheetRequiredFields_data();
    void sheetRequiredFields();
    void sheetSavesNewRecord();
    void sheetLeaveCheck_data();
    void sheetLeaveCheck();
    void sheetNewKeepsCategory_data();
    void sheetNewKeepsCategory();
    void sheetNewStoresTypedRecord();
    void sheetRefusalKeepsRecordInEditor();
    void sheetSavedRecordKeepsItsCode_data();
    void sheetSavedRecordKeepsItsCode();
    void sheetModifyMode();
    void sheetKeysMoveBetweenRows();
    void sheetCategoryPicker();
    void sheetLabelsHover_data();
    void sheetLabelsHover();
    void sheetKeysWalkTheRows_data();
    void sheetKeysWalkTheRows();

    void warehouseStates();
    void warehouseNewAndModify();
    void warehouseKeys();
    void warehouseClosingMidEditDiscards();
    void warehouseRefusals_data();
    void warehouseRefusals();
    void warehouseDelete_data();
    void warehouseDelete();

    void routesOpenWindows_data();
    void routesOpenWindows();

private:
    // Connection of the current account set. It is valid only between init and cleanup, while
    // m_set is alive.
    QSqlDatabase db() const { return m_set->db(); }
    std::unique_ptr<CategoryBrowser> openBrowser(const QString& id);

    // Recreated in init and reset in cleanup, so no test sees another's records.
    std::unique_ptr<TempAccountSet> m_set;
    // Passed to every browser and window the tests build, so it must outlive them; cleanup resets
    // it only after destroyWindows.
    std::unique_ptr<Tdm> m_dm;
};

void MasterUiTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void MasterUiTest::init() {
    // The account set is built on the engine chosen by the current global data row.
    m_set = std::make_unique<TempAccountSet>(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(*m_set);
    m_dm = std::make_unique<Tdm>();
    // Seed data the tests depend on. Product categories: 01 with children 0101 and 0102, top-level
    // 02, and 9'% holding a quote and a percent sign. P3 sits in 0299, which is no tree node but
    // begins with 02. P5 sits in 9'x, which a LIKE pattern 9'% would match. Suppliers, customers
    // and salesmen each have two records in category 01, and there are two warehouses, 01 and 02.
    Builder(db())
        .category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("办公用品"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("0101"), QStringLiteral("纸张"), 2)
        .category(QStringLiteral("Splei"), QStringLiteral("0102"), QStringLiteral("笔"), 2)
        .category(QStringLiteral("Splei"), QStringLiteral("02"), QStringLiteral("耗材"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("9'%"), QStringLiteral("特殊"), 1)
        .product(QStringLiteral("P1"), QStringLiteral("复印纸"), QStringLiteral("0101"))
        .product(QStringLiteral("P2"), QStringLiteral("中性笔"), QStringLiteral("0102"))
        .product(QStringLiteral("P3"), QStringLiteral("硒鼓"), QStringLiteral("0299"))
        .product(QStringLiteral("P4"), QStringLiteral("引号"), QStringLiteral("9'%"))
        .product(QStringLiteral("P5"), QStringLiteral("通配"), QStringLiteral("9'x"))
        .category(QStringLiteral("gyslei"), QStringLiteral("01"), QStringLiteral("厂家"), 1)
        .category(QStringLiteral("gyslei"), QStringLiteral("02"), QStringLiteral("批发"), 1)
        .supplier(QStringLiteral("S1"), QStringLiteral("纸厂"), QStringLiteral("01"))
        .supplier(QStringLiteral("S2"), QStringLiteral("笔厂"), QStringLiteral("01"))
        .category(QStringLiteral("khLei"), QStringLiteral("01"), QStringLiteral("学校"), 1)
        .customer(QStringLiteral("K1"), QStringLiteral("一中"), QStringLiteral("01"))
        .customer(QStringLiteral("K2"), QStringLiteral("二中"), QStringLiteral("01"))
        .category(QStringLiteral("ywylei"), QStringLiteral("01"), QStringLiteral("销售部"), 1)
        .salesman(QStringLiteral("Y1"), QStringLiteral("张三"), QStringLiteral("01"))
        .salesman(QStringLiteral("Y2"), QStringLiteral("李四"), QStringLiteral("01"))
        .warehouse(QStringLiteral("01"), QStringLiteral("总仓库"))
        .warehouse(QStringLiteral("02"), QStringLiteral("门市"));
}

// Windows go first, then the Tdm, then the account set, so nothing built on the Tdm or the set's
// connection is left holding them after they are reset.
void MasterUiTest::cleanup() {
    destroyWindows();
    m_dm.reset();
    m_set.reset();
}

// TjsF's shared instance lives across test functions and is destroyed only once, after the last
// one.
void MasterUiTest::cleanupTestCase() {
    destroyWindows();
    TjsF::destroyInstance();
}

// Builds the browser for the kind, then shows it with WA_DontShowOnScreen set, so the show path
// runs its loading without a window appearing on screen. The caller owns the browser, and it is
// destroyed when the test function returns.
std::unique_ptr<CategoryBrowser> MasterUiTest::openBrowser(const QString& id) {
    auto browser = makeBrowser(id, m_set->ctx(), m_dm.get());
    browser->setAttribute(Qt::WA_DontShowOnScreen, true);
    browser->show();
    return browser;
}

// --- Browsers -------------------------------------------------------------------------------

void MasterUiTest::browserConfiguration_data() {
    // One row per browser kind. Button texts include their leading and trailing spaces and are
    // compared exactly; the customer browser names Tfgysda_ed, the same edit class as the supplier
    // browser.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("categoryButton");
    QTest::addColumn<QString>("newButton");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("editor");
    QTest::newRow("products") << "product"
                              << "TFrmspdaB"
                              << "商品信息"
                              << " 商品分类 "
                              << "新增"
                              << "商品分类"
                              << QStringList{"商品编号", "商品名称", "所属分类", "计量单位", "条码"}
                              << "Tfrmspda_ed";
    QTest::newRow("suppliers") << "supplier"
                               << "TFgysdaB"
                               << "供应商档案"
                               << " 供应商分类 "
                               << "  新增  "
                               << "供应商分类"
                               << QStringList{"编号", "所属分类", "供应商名称", "电话号码",
                                              "通讯地址"}
                               << "Tfgysda_ed";
    QTest::newRow("customers") << "customer"
                               << "TFkhdaB"
                               << "客户信息"
                               << " 客户分类 "
                               << "  新增  "
                               << "客户分类"
                               << QStringList{"编号", "所属分类", "客户名称", "电话号码",
                                              "通讯地址"}
                               << "Tfgysda_ed";
    QTest::newRow("salesmen") << "salesman"
                              << "TfywydaB"
                              << "业务员档案"
                              << " 业务员分类 "
                              << "  新增  "
                              << "业务员分类"
                              << QStringList{"编号", "所属分类", "业务员名称", "电话号码",
                                             "通讯地址"}
                              << "TFywyda_ed";
}

void MasterUiTest::browserConfiguration() {
    QFETCH(QString, kind);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    QFETCH(QString, categoryButton);
    QFETCH(QString, newButton);
    QFETCH(QString, root);
    QFETCH(QStringList, columns);
    QFETCH(QString, editor);
    // Each expected value below comes from the browser as built, before any selection is made.
    auto browser = openBrowser(kind);
    QCOMPARE(browser->objectName(), objectName);
    QCOMPARE(browser->windowTitle(), caption);
    QCOMPARE(browser->categoryMenuButton->text(), categoryButton);
    QCOMPARE(browser->newButton->text(), newButton);
    QCOMPARE(browser->newCategoryAction->text(), QStringLiteral("新增分类"));
    QCOMPARE(browser->deleteCategoryAction->text(), QStringLiteral("删除分类"));
    QCOMPARE(browser->renameCategoryAction->text(), QStringLiteral("修改分类"));
    QCOMPARE(browser->treeView->topLevelItem(0)->text(0), root);
    QCOMPARE(headers(browser->recordsGrid), columns);
    QCOMPARE(browser->editor()->objectName(), editor);
    // Only the product browser has a description memo; for every other kind the pointer is null.
    QCOMPARE(browser->descriptionMemo != nullptr, kind == QLatin1String("product"));
    // The root selected, every record shown, the category name looked up.
    QCOMPARE(browser->NodeCode(), QString());
    // Every seeded kind has at least two records, and with the root selected all of them are
    // listed.
    QCOMPARE(browser->model()->rowCount() >= 2, true);
    // The category column moves by kind: index 2 in the product grid, whose second column is the
    // name, and index 1 in the other three.
    const int categoryColumn = columns.indexOf(QStringLiteral("所属分类"));
    QVERIFY(
        !browser->model()->data(browser->model()->index(0, categoryColumn)).toString().isEmpty());
}

// 导入 in the product, supplier and customer browsers (not in the salesman browser): a GBK
// file with a bad row is checked, its refused row listed, the unknown category created on
// the user's word, and the good rows written and shown in the grid.
void MasterUiTest::importThroughTheBrowser_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("imported");
    QTest::newRow("products") << "product"
                              << "商品编码,商品名称,商品分类,计量单位,销售价格\n"
                                 "N1,新纸,纸张,包,3.5\nN2,新笔,07,支,一块\nN3,墨盒,07,个,80\n"
                              << "ShangPin" << QStringList{"N1", "N3"};
    QTest::newRow("customers") << "customer"
                               << "客户信息\n编号,所属分类,客户名称,电话号码,通讯地址,\n"
                                  "K1,01,重复,,,\nK9,07,三中,123,城东,\n"
                               << "KeHu" << QStringList{"K9"};
}

void MasterUiTest::importThroughTheBrowser() {
    QFETCH(QString, kind);
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QStringList, imported);
    // The directory and both files in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("档案.csv"));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Written as GB18030 bytes, so the import window must show that encoding rather than UTF-8
        // before its preview can hold the Chinese rows.
        out.write(QStringEncoder("GB18030").encode(file));
    }
    // The customer table KeHu keys its records by GYSID, the same column name the supplier table
    // uses, so only products differ.
    const QString codeColumn =
        kind == QLatin1String("product") ? QStringLiteral("SpID") : QStringLiteral("GYSID");
    // Codes present before the import, subtracted afterwards so only the new codes are compared.
    const QStringList before =
        store::column(db(), QStringLiteral("SELECT %1 FROM %2").arg(codeColumn, table));
    auto salesmen = openBrowser(QStringLiteral("salesman"));
    // The salesman browser is built with no import button at all, so the pointer is null.
    QVERIFY(!salesmen->importButton);
    auto browser = openBrowser(kind);
    QCOMPARE(browser->importButton->objectName(), QStringLiteral("ToolButtonImport"));
    QCOMPARE(browser->importButton->text(), QStringLiteral("导入"));

    // Answers are consumed in the order prompts appear: the three OK answers below cover the
    // unknown-category question, the import of the good rows and the closing notice.
    DialogScript script;
    // The open-file dialog raised by the choose button is pointed at the file written above.
    script.handleOnce(QStringLiteral("openFile"), [&](QDialog* dialog) {
        qobject_cast<QFileDialog*>(dialog)->selectFile(path);
        return int(QDialog::Accepted);
    });
    script.answer(TjsF::OK); // create the unknown category 07
    script.answer(TjsF::OK); // import the good rows only
    script.answer(TjsF::OK); // 导入完成
    const QString refusedFile = dir.filePath(QStringLiteral("不能导入.csv"));
    // The save dialog raised by the export button is pointed at a second file in the same
    // temporary directory.
    script.handleOnce(QStringLiteral("sd"), [&](QDialog* dialog) {
        qobject_cast<QFileDialog*>(dialog)->selectFile(refusedFile);
        return int(QDialog::Accepted);
    });
    QStringList refused;
    // The whole import runs inside this handler: choose the file, check it, export the refused
    // rows, then import. Checks here use CHECK, since the handler must still return a result.
    script.handleOnce(QStringLiteral("TFdr"), [&](QDialog* dialog) {
        auto* window = qobject_cast<TFdr*>(dialog);
        CHECK(window);
        window->chooseButton->click();
        CHECK_EQ(window->encodingBox->currentText(), QStringLiteral("GB18030 (GBK)"));
        CHECK(window->previewGrid->rowCount() >= 3);
        window->checkButton->click();
        // Each refused row is recorded as its first and third columns joined by a space, so the
        // test can match its leading line number.
        for (int r = 0; r < window->refusedGrid->rowCount(); ++r)
            refused << window->refusedGrid->item(r, 0)->text() + QLatin1Char(' ') +
                           window->refusedGrid->item(r, 2)->text();
        // The refused rows written to a file of their own for correcting.
        window->exportRefusedButton->click();
        window->importButton->click();
        return int(QDialog::Accepted);
    });
    browser->importButton->click();
    // Any dialog that appeared with no handler or answer is named in the failure message.
    QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(", ")));
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused[0].startsWith(QLatin1String("3 ")), qPrintable(refused[0]));
    QFile written(refusedFile);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The first three bytes, a UTF-8 byte-order mark, are dropped before decoding, and lines are
    // split on CRLF.
    const QStringList refusedLines =
        QString::fromUtf8(written.readAll().mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(refusedLines.value(0), QStringLiteral("行号,编码,原因"));
    QVERIFY2(refusedLines.value(1).startsWith(QLatin1String("3,")),
             qPrintable(refusedLines.value(1)));
    // Exactly the three OK answers were used, and no further prompt appeared.
    QCOMPARE(script.prompts().size(), 3);
    QVERIFY(script.prompts()[0].detail.contains(QStringLiteral("07")));
    QCOMPARE(script.prompts()[2].main, QStringLiteral("导入完成!"));

    // removeOne strips one occurrence per earlier code. For products, P1 to P5 plus N1 and N3
    // leave N1 and N3, sorted to match the expected list.
    QStringList after =
        store::column(db(), QStringLiteral("SELECT %1 FROM %2").arg(codeColumn, table));
    for (const QString& code : before)
        after.removeOne(code);
    after.sort();
    QCOMPARE(after, imported);
    // The browser shows them once the import committed.
    QTRY_VERIFY(gridCodes(browser->model()).contains(imported.last()));
}

// Row codes are category codes; the empty code selects the root.
void MasterUiTest::selectingNodeFiltersGrid_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("root shows all") << "" << QStringList{"P1", "P2", "P3", "P4", "P5"};
    QTest::newRow("category and those below it") << "01" << QStringList{"P1", "P2"};
    QTest::newRow("leaf") << "0102" << QStringList{"P2"};
    // P3's category 0299 is no node under 02, yet it is shown: the filter matches the category
    // code by prefix, not by walking the tree.
    QTest::newRow("prefix, not the tree") << "02" << QStringList{"P3"};
    // P4 in 9'% is shown and P5 in 9'x is not, so the quote and the percent sign are matched as
    // plain characters.
    QTest::newRow("quote and percent are literal") << "9'%" << QStringList{"P4"};
}

// For each row, the selected node's code, the listed products and the current record are checked.
void MasterUiTest::selectingNodeFiltersGrid() {
    QFETCH(QString, code);
    QFETCH(QStringList, shown);
    auto browser = openBrowser(QStringLiteral("product"));
    QVERIFY(browser->selectCategory(code));
    QCOMPARE(browser->NodeCode(), code);
    QCOMPARE(gridCodes(browser->model()), shown);
    // After a selection, the first listed record becomes current; every row here lists at least
    // one.
    QCOMPARE(browser->currentCode(), shown.first());
}

// Expected code is parent plus own part, and level is the parent's level plus one. For example
// parent 01 with own part 03 gives 0103 at level 2, and 0101 with own part A gives 0101A at level
// 3. An empty parent is the root, giving a level-1 code equal to the own part.
void MasterUiTest::newCategory_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("ownPart");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("level");
    QTest::newRow("top level product category") << "product"
                                                << ""
                                                << "05"
                                                << "05" << 1;
    QTest::newRow("child product category") << "product"
                                            << "01"
                                            << "03"
                                            << "0103" << 2;
    QTest::newRow("grandchild") << "product"
                                << "0101"
                                << "A"
                                << "0101A" << 3;
    QTest::newRow("supplier child") << "supplier"
                                    << "02"
                                    << "01"
                                    << "0201" << 2;
    QTest::newRow("salesman top level") << "salesman"
                                        << ""
                                        << "09"
                                        << "09" << 1;
}

void MasterUiTest::newCategory() {
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QString, ownPart);
    QFETCH(QString, code);
    QFETCH(int, level);
    auto browser = openBrowser(kind);
    QVERIFY(browser->selectCategory(parent));
    DialogScript script;
    QString shownParent;
    bool ownEditable = false;
    // handle rather than handleOnce, so every TFdafl shown during the call goes to this lambda.
    script.handle(QStringLiteral("TFdafl"), [&](QDialog* d) {
        auto* dialog = static_cast<TFdafl*>(d);
        // The dialog carries the caption 商品分类 for every kind, including suppliers and salesmen.
        CHECK_EQ(dialog->windowTitle(), QStringLiteral("商品分类"));
        shownParent = dialog->parentCodeEdit->text();
        // Only the own part may be typed; the parent code is shown read-only.
        ownEditable = !dialog->ownPartEdit->isReadOnly() && dialog->parentCodeEdit->isReadOnly();
        dialog->ownPartEdit->setText(ownPart);
        dialog->nameEdit->setText(QStringLiteral("新分类"));
        dialog->okButton->click();
        // The result set by the OK click is what newCategory sees.
        return d->result();
    });
    browser->newCategory();
    QCOMPARE(shownParent, parent);
    QVERIFY(ownEditable);
    QVERIFY(script.prompts().isEmpty());
    // Each kind's category table is queried with the same column names, SPLID, SPLM and JB.
    const QString table = browser->kind().categoryTable;
    QCOMPARE(
        scalarText(db(), QStringLiteral("SELECT SPLM FROM %1 WHERE SPLID = ?").arg(table), {code}),
        QStringLiteral("新分类"));
    QCOMPARE(
        store::scalar(db(), QStringLiteral("SELECT JB FROM %1 WHERE SPLID = ?").arg(table), {code})
            .toInt(),
        level);
    // The new node is selected under its parent, and the grid is filtered to it.
    QCOMPARE(browser->NodeCode(), code);
    QTreeWidgetItem* item = browser->treeView->currentItem();
    QCOMPARE(item->text(0), code + QStringLiteral(" 新分类"));
    // The new item hangs under the item whose stored code is the parent; for a top-level category
    // that is the root, whose code is empty.
    QCOMPARE(item->parent()->data(0, kCodeRole).toString(), parent);
    // A new category has no records yet, so the grid is empty.
    QCOMPARE(browser->model()->rowCount(), 0);
}

// Each row leaves the dialog refusing. Empty own part or empty name gives a main line with no
// detail. Parent 01 with own part 02 makes 0102, which exists. Own part 12345 makes 0112345, seven
// characters, over the limit of six.
void MasterUiTest::categoryDialogChecks_data() {
    QTest::addColumn<QString>("ownPart");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    QTest::newRow("empty own part") << ""
                                    << "名"
                                    << ""
                                    << "编码和内容不能为空";
    QTest::newRow("empty name") << "07"
                                << ""
                                << ""
                                << "编码和内容不能为空";
    QTest::newRow("code exists") << "02"
                                 << "笔"
                                 << "该分类编码已存在!"
                                 << "不能保存数据";
    QTest::newRow("code longer than 6") << "12345"
                                        << "深"
                                        << "分类编码“0112345”超过6个字符!"
                                        << "不能保存数据";
}

void MasterUiTest::categoryDialogChecks() {
    QFETCH(QString, ownPart);
    QFETCH(QString, name);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    auto browser = openBrowser(QStringLiteral("product"));
    QVERIFY(browser->selectCategory(QStringLiteral("01")));
    const int before = store::scalar(db(), QStringLiteral("SELECT count(*) FROM Splei")).toInt();
    DialogScript script;
    bool stayedOpen = false;
    // The dialog is checked right after OK: a refused save leaves it visible, and Cancel then
    // closes it.
    script.handle(QStringLiteral("TFdafl"), [&](QDialog* d) {
        auto* dialog = static_cast<TFdafl*>(d);
        dialog->ownPartEdit->setText(ownPart);
        dialog->nameEdit->setText(name);
        dialog->okButton->click();
        stayedOpen = dialog->isVisible();
        dialog->cancelButton->click();
        return d->result();
    });
    browser->newCategory();
    QVERIFY(stayedOpen);
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).title, kCategoryPromptTitle);
    QCOMPARE(script.prompts().at(0).detail, detail);
    QCOMPARE(script.prompts().at(0).main, main);
    // The refused dialog wrote no category row.
    QCOMPARE(store::scalar(db(), QStringLiteral("SELECT count(*) FROM Splei")).toInt(), before);
    // The selected node is unchanged after the dialog closes.
    QCOMPARE(browser->NodeCode(), QStringLiteral("01"));
}

void MasterUiTest::renameCategory() {
    auto browser = openBrowser(QStringLiteral("product"));
    DialogScript script;
    // The root: nothing happens.
    browser->renameCurrentCategory();
    // Renaming the root shows no dialog of any kind.
    QVERIFY(script.shown().isEmpty());

    QVERIFY(browser->selectCategory(QStringLiteral("0102")));
    QString parentShown, ownShown, nameShown;
    bool ownReadOnly = false;
    script.handle(QStringLiteral("TFdafl"), [&](QDialog* d) {
        auto* dialog = static_cast<TFdafl*>(d);
        parentShown = dialog->parentCodeEdit->text();
        ownShown = dialog->ownPartEdit->text();
        nameShown = dialog->nameEdit->text();
        ownReadOnly = dialog->ownPartEdit->isReadOnly();
        dialog->nameEdit->setText(QStringLiteral("书写工具"));
        dialog->okButton->click();
        return d->result();
    });
    browser->renameCurrentCategory();
    // 0102 is shown split into its parent part 01 and its own part 02, with the own part read-only
    // when renaming.
    QCOMPARE(parentShown, QStringLiteral("01"));
    QCOMPARE(ownShown, QStringLiteral("02"));
    QCOMPARE(nameShown, QStringLiteral("笔"));
    QVERIFY(ownReadOnly);
    QCOMPARE(browser->treeView->currentItem()->text(0), QStringLiteral("0102 书写工具"));
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT SPLM FROM Splei WHERE SPLID = '0102'")),
             QStringLiteral("书写工具"));
    // The grid shows the new name.
    QCOMPARE(browser->model()->data(browser->model()->index(0, 2)).toString(),
             QStringLiteral("书写工具"));
}

// 01 has children 0101 and 0102. 0101 holds P1. 02 has no child nodes but P3 in 0299 matches its
// prefix. 0102 is empty once P2 is removed.
void MasterUiTest::deleteCategory_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("detail"); // empty: deleted without a prompt
    QTest::newRow("has sub-categories") << "01"
                                        << "当前分类包含子分类!";
    QTest::newRow("has products") << "0101"
                                  << "当前分类包含商品!";
    QTest::newRow("products of a longer code") << "02"
                                               << "当前分类包含商品!";
    QTest::newRow("empty leaf") << "0102"
                                << "";
}

void MasterUiTest::deleteCategory() {
    QFETCH(QString, code);
    QFETCH(QString, detail);
    // Removing P2 leaves 0102 without products, so the empty-leaf row can delete it.
    store::exec(db(), QStringLiteral("DELETE FROM ShangPin WHERE SpID = 'P2'"));
    auto browser = openBrowser(QStringLiteral("product"));
    DialogScript script;
    // Deleting with the root selected shows nothing.
    browser->deleteCurrentCategory(); // the root: nothing happens
    QVERIFY(script.shown().isEmpty());
    QVERIFY(browser->selectCategory(code));
    browser->deleteCurrentCategory();
    const bool exists = categoryExists(db(), QStringLiteral("Splei"), code);
    if (detail.isEmpty()) {
        QVERIFY(script.prompts().isEmpty());
        QVERIFY(!exists);
        QVERIFY(!findTreeItem(browser->treeView, code));
        // After the delete the parent 01 is selected. It had two children before and keeps 0101.
        QCOMPARE(browser->NodeCode(), QStringLiteral("01"));
        // The parent still has a child, so it keeps its place.
        QCOMPARE(browser->tree().node(browser->tree().find(QStringLiteral("01"))).children.size(),
                 1);
    } else {
        QCOMPARE(script.prompts().size(), 1);
        QCOMPARE(script.prompts().at(0).title, kCategoryPromptTitle);
        QCOMPARE(script.prompts().at(0).detail, detail);
        QCOMPARE(script.prompts().at(0).main, QStringLiteral("不能删除当前分类！"));
        QVERIFY(exists);
        QVERIFY(findTreeItem(browser->treeView, code));
    }
}

// One record under test per row. The use column names the table given a row that references it,
// and an empty refusal means the delete is asked for and carried out.
void MasterUiTest::deleteRecord_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("use");     // what names the record
    QTest::addColumn<QString>("refusal"); // empty: the confirmation follows
    QTest::newRow("product in an inbound line") << "product"
                                                << "P1"
                                                << "rukud"
                                                << "注意:当前商品不存在或已做业务!";
    QTest::newRow("product with stock only") << "product"
                                             << "P1"
                                             << "KuCun"
                                             << "注意:当前商品不存在或已做业务!";
    QTest::newRow("supplier named only by a payment voucher") << "supplier"
                                                              << "S1"
                                                              << "FuKuanDH"
                                                              << "注意:当前供应商不存在或已做业务!";
    QTest::newRow("supplier free") << "supplier"
                                   << "S1"
                                   << ""
                                   << "";
    QTest::newRow("customer named only by a receipt voucher") << "customer"
                                                              << "K1"
                                                              << "ShouKuanDh"
                                                              << "注意:当前客户不存在或已做业务!";
    QTest::newRow("salesman only as SKYID") << "salesman"
                                            << "Y1"
                                            << "ShouKuanDh"
                                            << "注意:当前业务员不存在或已做业务!";
    QTest::newRow("salesman free") << "salesman"
                                   << "Y1"
                                   << ""
                                   << "";
}

void MasterUiTest::deleteRecord() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(QString, use);
    QFETCH(QString, refusal);
    // The document puts the product on a line of a document in warehouse 01 from supplier S2.
    if (use == QLatin1String("rukud")) {
        testsupport::DocumentSpec d;
        d.number = QStringLiteral("cgrk100000");
        d.ckid = QStringLiteral("01");
        d.gysid = QStringLiteral("S2");
        d.lines = {{code, 1, 1}};
        Builder(db()).document(d);
    } else if (use == QLatin1String("KuCun")) {
        // Three units of the product in warehouse 01, with no document naming it.
        Builder(db()).stock(QStringLiteral("01"), code, 3);
    } else if (use == QLatin1String("FuKuanDH")) {
        // The supplier under test is named only as GYSID of a payment voucher, with salesman Y2.
        insertVoucher(db(), use, code, QStringLiteral("Y2"));
    } else if (use == QLatin1String("ShouKuanDh")) {
        // For a customer the code goes in GYSID with salesman Y2; for a salesman it goes in SKYID
        // with customer K2, so only one column references the record under test.
        insertVoucher(db(), use, kind == QLatin1String("customer") ? code : QStringLiteral("K2"),
                      kind == QLatin1String("salesman") ? code : QStringLiteral("Y2"));
    }
    auto browser = openBrowser(kind);
    QVERIFY(browser->selectRecord(code));
    const MasterKind& k = browser->kind();
    DialogScript script;
    // Refused deletes show one prompt, keep the record and end the test here.
    if (!refusal.isEmpty()) {
        browser->deleteSelectedRecord();
        QCOMPARE(script.prompts().size(), 1);
        QCOMPARE(script.prompts().at(0).title, kProductTitle);
        QCOMPARE(script.prompts().at(0).detail, refusal);
        QCOMPARE(script.prompts().at(0).main, QStringLiteral("不能删除记录!"));
        QVERIFY(recordExists(db(), k, code));
        return;
    }
    // The confirmation: 取消 keeps the record, 确定 deletes it.
    script.answer(TjsF::Cancel);
    browser->deleteSelectedRecord();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).detail, QString());
    QCOMPARE(script.prompts().at(0).main, QStringLiteral("确实要删除记录吗?"));
    QVERIFY(recordExists(db(), k, code));
    script.answer(TjsF::OK);
    browser->deleteSelectedRecord();
    QVERIFY(!recordExists(db(), k, code));
    QVERIFY(!gridCodes(browser->model()).contains(code));
    // Each seeded kind has two records, so after the delete the other one is current.
    QVERIFY(!browser->currentCode().isEmpty());
}

// Holders of lookups hear a browser's write once, when it is committed; closing tells
// nothing more.
void MasterUiTest::browserWriteIsToldOnce() {
    auto browser = openBrowser(QStringLiteral("customer"));
    QVERIFY(browser->selectRecord(QStringLiteral("K2")));
    // Counts change notices for this database, starting after the record is selected.
    QSignalSpy spy(frame::ChangeNotifier::of(db()), &frame::ChangeNotifier::changed);
    DialogScript script;
    script.answer(TjsF::OK);
    browser->deleteSelectedRecord();
    QVERIFY(!recordExists(db(), customerKind(), QStringLiteral("K2")));
    QCOMPARE(spy.count(), 1);
    // The record's table and the audit log that records the delete.
    QCOMPARE(spy.at(0).at(0).value<frame::Changes>().tables(), (QSet<QString>{"kehu", "czrz"}));
    // Closing hides the browser and sends no further notice.
    browser->closeBrowser();
    QCOMPARE(spy.count(), 1);
    QVERIFY(!browser->isVisible());
}

// A product saved in the product window is listed at once by the product picker that is
// open meanwhile, which keeps its current record.
void MasterUiTest::openPickerSeesSavedProduct() {
    // The picker is opened first and the product sheet runs from inside the picker's handler, so
    // the save happens while the picker is still shown.
    auto browser = openBrowser(QStringLiteral("product"));
    QVERIFY(browser->selectCategory(QStringLiteral("0101")));
    DialogScript script;
    script.handle(QStringLiteral("Tfrmspda_ed"), [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        type(sheet, QStringLiteral("SpID"), QStringLiteral("P9"));
        type(sheet, QStringLiteral("SPM"), QStringLiteral("A4纸"));
        type(sheet, QStringLiteral("JLDW"), QStringLiteral("包"));
        sheet->saveButton->click();
        sheet->exitButton->click();
        return d->result();
    });
    QStringList before, after;
    QString current;
    script.handle(QStringLiteral("TsplF"), [&](QDialog* d) {
        auto* picker = static_cast<MasterPicker*>(d);
        // With P2 typed in the search box, P2 becomes the picker's current record, though all five
        // products stay listed.
        picker->searchEdit->setText(QStringLiteral("P2"));
        before = gridCodes(picker->model());
        // The edit sheet's handler above saves P9 in 0101 and exits before addRecord returns.
        browser->addRecord();
        after = gridCodes(picker->model());
        // Read after the save: the picker lists P9 and keeps P2 current.
        current = picker->currentCode();
        // Choosing closes the picker, and pick returns true with P2 as the chosen code.
        picker->chooseCurrent();
        return d->result();
    });
    QVERIFY(TsplF::instance()->pick(db()));
    QVERIFY(script.unexpected().isEmpty());
    QVERIFY(script.prompts().isEmpty());
    QCOMPARE(before, (QStringList{"P1", "P2", "P3", "P4", "P5"}));
    QCOMPARE(after, (QStringList{"P1", "P2", "P3", "P4", "P5", "P9"}));
    QCOMPARE(current, QStringLiteral("P2"));
    QCOMPARE(TsplF::instance()->ChosenCode(), QStringLiteral("P2"));

    // Closed, the picker no longer reads on a commit; the next call reads afresh.
    QSignalSpy told(frame::ChangeNotifier::of(db()), &frame::ChangeNotifier::changed);
    QSignalSpy reset(TsplF::instance()->model(), &QAbstractItemModel::modelReset);
    // A write by the Builder is announced like any other commit, once.
    Builder(db()).product(QStringLiteral("P8"), QStringLiteral("便签"), QStringLiteral("0101"));
    QCOMPARE(told.count(), 1);
    // The closed picker's model is not reset by the commit.
    QCOMPARE(reset.count(), 0);
}

// --- Edit sheet -----------------------------------------------------------------------------

void MasterUiTest::sheetRequiredFields_data() {
    // Each row leaves one required column empty and fills the rest.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("empty"); // the required column left empty
    QTest::newRow("product code") << "product"
                                  << "SpID";
    QTest::newRow("product category") << "product"
                                      << "SPLID";
    QTest::newRow("product name") << "product"
                                  << "SPM";
    QTest::newRow("product unit") << "product"
                                  << "JLDW";
    QTest::newRow("supplier category") << "supplier"
                                       << "TYPE";
    QTest::newRow("customer name") << "customer"
                                   << "GYSM";
    QTest::newRow("salesman code") << "salesman"
                                   << "ywyiD";
}

void MasterUiTest::sheetRequiredFields() {
    QFETCH(QString, kind);
    QFETCH(QString, empty);
    auto browser = openBrowser(kind);
    const MasterKind& k = browser->kind();
    const int before =
        store::scalar(db(), QStringLiteral("SELECT count(*) FROM %1").arg(k.recordTable)).toInt();
    DialogScript script;
    QStringList stars;
    script.handle(k.editClass, [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        // Memo and Number rows are skipped. Every other row is typed N1, or left empty for the
        // column under test, and its star text is recorded in field order.
        for (const FieldSpec& f : k.fields)
            if (f.kind != FieldKind::Memo && f.kind != FieldKind::Number) {
                if (sheet->rowStar(f.column)->text() == QStringLiteral("*"))
                    stars << f.column;
                type(sheet, f.column, f.column == empty ? QString() : QStringLiteral("N1"));
            }
        sheet->saveButton->click();
        // A refused save leaves the sheet in Insert state with changes still pending.
        const bool stillInserting = sheet->state() == EditSheet::State::Insert && sheet->modified();
        // Cancel drops the typed values so that exit closes the sheet without the leave check.
        sheet->cancelButton->click();
        sheet->exitButton->click();
        return stillInserting ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    browser->addRecord();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).title, kProductTitle);
    QCOMPARE(script.prompts().at(0).main, QStringLiteral("请录完必输项(带红*的)!"));
    QCOMPARE(script.prompts().at(0).detail, QString());
    QCOMPARE(
        store::scalar(db(), QStringLiteral("SELECT count(*) FROM %1").arg(k.recordTable)).toInt(),
        before);
    QStringList required;
    for (const FieldSpec& f : k.fields)
        if (f.required)
            required << f.column;
    // Stars appear exactly on the required fields and in field order.
    QCOMPARE(stars, required);
    // Four required fields for products, three for each other kind.
    QCOMPARE(required.size(), kind == QLatin1String("product") ? 4 : 3);
}

void MasterUiTest::sheetSavesNewRecord() {
    auto browser = openBrowser(QStringLiteral("product"));
    QVERIFY(browser->selectCategory(QStringLiteral("0101")));
    DialogScript script;
    QString categoryShown, stateAfter;
    script.handle(QStringLiteral("Tfrmspda_ed"), [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        CHECK_EQ(sheet->windowTitle(), QStringLiteral("商品档案编辑"));
        // In add mode New is shown and the navigation buttons are hidden.
        CHECK(sheet->newButton->isVisibleTo(sheet));
        CHECK(!sheet->firstButton->isVisibleTo(sheet));
        CHECK(!sheet->rowEdit(QStringLiteral("SpID"))->isReadOnly());
        // The category row shows the name of the selected node, 纸张 for 0101, not its code.
        categoryShown = sheet->rowValue(QStringLiteral("SPLID"))->text();
        // Defaults before typing: GKC is -1 and JG shows 0.00.
        CHECK_EQ(sheet->rowValue(QStringLiteral("GKC"))->text(), QStringLiteral("-1"));
        CHECK_EQ(sheet->rowValue(QStringLiteral("JG"))->text(), QStringLiteral("0.00"));
        type(sheet, QStringLiteral("SpID"), QStringLiteral("P9"));
        type(sheet, QStringLiteral("SPM"), QStringLiteral("A4纸"));
        type(sheet, QStringLiteral("JLDW"), QStringLiteral("包"));
        type(sheet, QStringLiteral("XSJG"), QStringLiteral("23.5"));
        sheet->memoEdit->setPlainText(QStringLiteral("500张/包"));
        sheet->saveButton->click();
        // Saved means the sheet went back to Browse with nothing pending.
        stateAfter = sheet->state() == EditSheet::State::Browse && !sheet->modified()
                         ? QStringLiteral("saved")
                         : QStringLiteral("pending");
        sheet->exitButton->click();
        return d->result();
    });
    browser->addRecord();
    QVERIFY(script.prompts().isEmpty());
    QCOMPARE(categoryShown, QStringLiteral("纸张"));
    QCOMPARE(stateAfter, QStringLiteral("saved"));
    bool found = false;
    const Record saved = readRecord(db(), productKind(), QStringLiteral("P9"), &found);
    QVERIFY(found);
    QCOMPARE(saved.value(QStringLiteral("SPLID")).toString(), QStringLiteral("0101"));
    QCOMPARE(saved.value(QStringLiteral("XSJG")).toDouble(), 23.5);
    QCOMPARE(saved.value(QStringLiteral("GKC")).toDouble(), -1.0);
    QCOMPARE(saved.value(QStringLiteral("memo")).toString(), QStringLiteral("500张/包"));
    // The browser lists the new product and makes it current.
    QCOMPARE(browser->currentCode(), QStringLiteral("P9"));
    // The description memo follows the current record.
    QCOMPARE(browser->descriptionMemo->toPlainText(), QStringLiteral("500张/包"));
}

void MasterUiTest::sheetLeaveCheck_data() {
    // Three ways to leave: the exit button, closing the window through reject, and moving to the
    // next record.
    QTest::addColumn<QString>("leaveBy"); // exit, close, next
    QTest::newRow("退出") << "exit";
    QTest::newRow("window close") << "close";
    QTest::newRow("next record") << "next";
}

void MasterUiTest::sheetLeaveCheck() {
    QFETCH(QString, leaveBy);
    auto browser = openBrowser(QStringLiteral("supplier"));
    QVERIFY(browser->selectRecord(QStringLiteral("S1")));
    DialogScript script;
    QStringList steps;
    // reject() stands for the window's close; next counts as leaving because it moves off the
    // edited record.
    auto leave = [&](EditSheet* sheet) {
        if (leaveBy == QLatin1String("exit"))
            sheet->exitButton->click();
        else if (leaveBy == QLatin1String("close"))
            sheet->reject();
        else
            sheet->nextButton->click();
    };
    script.handle(QStringLiteral("Tfgysda_ed"), [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        // In modify mode the code row is read-only.
        CHECK(sheet->rowEdit(QStringLiteral("GYSID"))->isReadOnly());
        type(sheet, QStringLiteral("GYSM"), QStringLiteral("纸业公司"));
        // The first leave comes with an unsaved name, so the leave check refuses it and the sheet
        // stays open.
        leave(sheet);
        steps << (sheet->isVisible() ? QStringLiteral("stayed") : QStringLiteral("left"));
        steps << sheet->values().value(QStringLiteral("GYSM")).toString();
        // Cancel restores the stored name 纸厂.
        sheet->cancelButton->click(); // drops the change
        steps << sheet->values().value(QStringLiteral("GYSM")).toString();
        // With nothing pending, exit and close shut the sheet, while next moves to S2 and the
        // sheet stays open.
        leave(sheet);
        steps << (sheet->isVisible() ? QStringLiteral("stayed") : QStringLiteral("left"));
        if (sheet->isVisible())
            sheet->exitButton->click();
        return d->result();
    });
    browser->modifyCurrentRecord();
    // Only the first leave raised a prompt.
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).main, QStringLiteral("请先保存所作的修改!"));
    QCOMPARE(script.prompts().at(0).detail, QString());
    const QString movedOn =
        leaveBy == QLatin1String("next") ? QStringLiteral("stayed") : QStringLiteral("left");
    // For next, for example, the steps read stayed, 纸业公司, 纸厂, stayed. The name is never written.
    QCOMPARE(steps, (QStringList{"stayed", "纸业公司", "纸厂", movedOn}));
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT GYSM FROM GonYinShang WHERE GYSID = 'S1'")),
             QStringLiteral("纸厂"));
    if (leaveBy == QLatin1String("next"))
        QCOMPARE(browser->currentCode(), QStringLiteral("S2"));
}

// New prefills the selected category in every kind, but only the product sheet keeps it for the
// following record.
void MasterUiTest::sheetNewKeepsCategory_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("carried");
    QTest::newRow("products keep the category") << "product"
                                                << "0102"
                                                << "0102";
    QTest::newRow("suppliers do not") << "supplier"
                                      << "02"
                                      << "";
    QTest::newRow("salesmen do not") << "salesman"
                                     << "01"
                                     << "";
}

void MasterUiTest::sheetNewKeepsCategory() {
    QFETCH(QString, kind);
    QFETCH(QString, category);
    QFETCH(QString, carried);
    auto browser = openBrowser(kind);
    QVERIFY(browser->selectCategory(category));
    const QString column = browser->kind().categoryColumn;
    DialogScript script;
    QString first, second;
    script.handle(browser->kind().editClass, [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        first = sheet->values().value(column).toString();
        // The untouched first record is dropped rather than stored.
        sheet->newButton->click(); // nothing entered: the first record is dropped
        second = sheet->values().value(column).toString();
        sheet->exitButton->click();
        return d->result();
    });
    const int before = gridCodes(browser->model()).size();
    browser->addRecord();
    QCOMPARE(first, category);
    QCOMPARE(second, carried);
    // Neither record was stored, so the grid count is unchanged.
    QCOMPARE(gridCodes(browser->model()).size(), before);
}

void MasterUiTest::sheetNewStoresTypedRecord() {
    auto browser = openBrowser(QStringLiteral("product"));
    QVERIFY(browser->selectCategory(QStringLiteral("02")));
    DialogScript script;
    QString categoryOfThird;
    script.handle(QStringLiteral("Tfrmspda_ed"), [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        // Only code and name: stored as typed, without the required-field test.
        type(sheet, QStringLiteral("SpID"), QStringLiteral("N1"));
        type(sheet, QStringLiteral("SPM"), QStringLiteral("草稿"));
        // New stores N1 as typed, with only code and name, and opens a second record.
        sheet->newButton->click();
        type(sheet, QStringLiteral("SpID"), QStringLiteral("N2"));
        type(sheet, QStringLiteral("JLDW"), QStringLiteral("个"));
        // N2 is stored with the carried category 02, and the third record carries 02 again.
        sheet->newButton->click();
        categoryOfThird = sheet->values().value(QStringLiteral("SPLID")).toString();
        sheet->exitButton->click();
        return d->result();
    });
    browser->addRecord();
    QVERIFY(script.prompts().isEmpty());
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT SPM FROM ShangPin WHERE SpID = 'N1'")),
             QStringLiteral("草稿"));
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT SPLID FROM ShangPin WHERE SpID = 'N2'")),
             QStringLiteral("02"));
    QCOMPARE(categoryOfThird, QStringLiteral("02"));
}

void MasterUiTest::sheetRefusalKeepsRecordInEditor() {
    auto browser = openBrowser(QStringLiteral("product"));
    DialogScript script;
    QStringList afterRefusal;
    script.handle(QStringLiteral("Tfrmspda_ed"), [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        // P1 already exists, so the save is refused.
        type(sheet, QStringLiteral("SpID"), QStringLiteral("P1")); // exists
        type(sheet, QStringLiteral("SPLID"), QStringLiteral("0102"));
        type(sheet, QStringLiteral("SPM"), QStringLiteral("重复"));
        type(sheet, QStringLiteral("JLDW"), QStringLiteral("个"));
        sheet->saveButton->click();
        // After the refusal the record stays in Insert state, still modified, with the typed name.
        afterRefusal << (sheet->state() == EditSheet::State::Insert ? "insert" : "other")
                     << (sheet->modified() ? "modified" : "clean")
                     << sheet->values().value(QStringLiteral("SPM")).toString();
        sheet->newButton->click(); // storing as typed is refused as well: the record stays
        afterRefusal << sheet->values().value(QStringLiteral("SPM")).toString();
        // Exit is refused because the record is still pending.
        sheet->exitButton->click(); // the leave check keeps it
        afterRefusal << (sheet->isVisible() ? "open" : "closed");
        // Cancel drops the record, then exit closes the sheet.
        sheet->cancelButton->click();
        sheet->exitButton->click();
        return d->result();
    });
    browser->addRecord();
    QCOMPARE(afterRefusal, (QStringList{"insert", "modified", "重复", "重复", "open"}));
    // In order: the refused save, the refused New and the exit's leave check.
    QCOMPARE(script.mainLines(),
             (QStringList{"不能保存记录!", "不能保存记录!", "请先保存所作的修改!"}));
    // The first refusal names the duplicate code.
    QCOMPARE(script.prompts().at(0).detail, QStringLiteral("商品编码“P1”已存在!"));
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT SPM FROM ShangPin WHERE SpID = 'P1'")),
             QStringLiteral("复印纸"));
}

// Category is a code valid for the kind, and existing is a seeded record of that kind.
void MasterUiTest::sheetSavedRecordKeepsItsCode_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("existing"); // a stored record the user tries to reach
    QTest::newRow("product") << "product"
                             << "0101"
                             << "P1";
    QTest::newRow("supplier") << "supplier"
                              << "01"
                              << "S1";
    QTest::newRow("customer") << "customer"
                              << "01"
                              << "K1";
    QTest::newRow("salesman") << "salesman"
                              << "01"
                              << "Y1";
}

void MasterUiTest::sheetSavedRecordKeepsItsCode() {
    QFETCH(QString, kind);
    QFETCH(QString, category);
    QFETCH(QString, existing);
    auto browser = openBrowser(kind);
    const MasterKind& k = browser->kind();
    // Query for a record's name by its code, built from the kind's column names.
    const QString nameOf = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                               .arg(k.nameColumn, k.recordTable, k.codeColumn);
    const QString existingName = scalarText(db(), nameOf, {existing});
    DialogScript script;
    bool lockedAfterSave = false;
    script.handle(k.editClass, [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        type(sheet, k.codeColumn, QStringLiteral("NEW"));
        type(sheet, k.categoryColumn, category);
        type(sheet, k.nameColumn, QStringLiteral("新的"));
        // Products need a unit as well before a save is accepted.
        if (k.id == QLatin1String("product"))
            type(sheet, QStringLiteral("JLDW"), QStringLiteral("个"));
        sheet->saveButton->click();
        // After the first save the code row is read-only.
        lockedAfterSave = sheet->rowEdit(k.codeColumn)->isReadOnly();
        // The user types the code of another record over the saved one, then a new name.
        type(sheet, k.codeColumn, existing);
        type(sheet, k.nameColumn, QStringLiteral("改名"));
        sheet->saveButton->click();
        sheet->cancelButton->click();
        sheet->exitButton->click();
        return d->result();
    });
    browser->addRecord();
    QVERIFY(lockedAfterSave);
    QCOMPARE(scalarText(db(), nameOf, {existing}), existingName);
    QCOMPARE(scalarText(db(), nameOf, {QStringLiteral("NEW")}), QStringLiteral("改名"));
    // No prompt: the second save went through as well.
    QVERIFY(script.prompts().isEmpty());
}

// Y1 is 张三 and Y2 李四. The sheet opens on Y1, Last moves to Y2 and the phone is saved there. First
// returns to 张三, Prior at the first record stays on 张三, and Next moves to 李四.
void MasterUiTest::sheetModifyMode() {
    auto browser = openBrowser(QStringLiteral("salesman"));
    QVERIFY(browser->selectRecord(QStringLiteral("Y1")));
    DialogScript script;
    QStringList seen;
    script.handle(QStringLiteral("TFywyda_ed"), [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        CHECK_EQ(sheet->windowTitle(), QStringLiteral("业务员档案编辑"));
        // In modify mode New is hidden and navigation is shown.
        CHECK(!sheet->newButton->isVisibleTo(sheet));
        CHECK(sheet->lastButton->isVisibleTo(sheet));
        CHECK(sheet->rowEdit(QStringLiteral("ywyiD"))->isReadOnly());
        CHECK_EQ(sheet->state(), EditSheet::State::Edit);
        seen << sheet->values().value(QStringLiteral("ywyM")).toString();
        sheet->lastButton->click();
        seen << sheet->values().value(QStringLiteral("ywyM")).toString();
        type(sheet, QStringLiteral("phone"), QStringLiteral("13800000000"));
        sheet->saveButton->click();
        seen << (sheet->modified() ? "modified" : "clean");
        sheet->firstButton->click();
        seen << sheet->values().value(QStringLiteral("ywyM")).toString();
        sheet->priorButton->click();
        seen << sheet->values().value(QStringLiteral("ywyM")).toString();
        sheet->nextButton->click();
        seen << sheet->values().value(QStringLiteral("ywyM")).toString();
        sheet->exitButton->click();
        return d->result();
    });
    browser->modifyCurrentRecord();
    QVERIFY(script.prompts().isEmpty());
    QCOMPARE(seen, (QStringList{"张三", "李四", "clean", "张三", "张三", "李四"}));
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT phone FROM YEWUYUAN WHERE ywyiD = 'Y2'")),
             QStringLiteral("13800000000"));
    // The browser's current record follows the sheet's last position, Y2.
    QCOMPARE(browser->currentCode(), QStringLiteral("Y2"));
}

void MasterUiTest::sheetKeysMoveBetweenRows() {
    auto browser = openBrowser(QStringLiteral("product"));
    DialogScript script;
    QStringList focus;
    script.handle(QStringLiteral("Tfrmspda_ed"), [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        auto current = [sheet] {
            QWidget* w = sheet->focusWidget();
            return w ? w->objectName() : QString();
        };
        // Up from the code row leaves focus there. Nine Downs then walk SPLID to DKC and on to the
        // memo, DBMemo1.
        sheet->activateRow(QStringLiteral("SpID"));
        QTest::keyClick(sheet->rowEdit(QStringLiteral("SpID")), Qt::Key_Up); // code: Down only
        focus << current();
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(sheet->focusWidget(), Qt::Key_Down);
            focus << current();
        }
        // Down in the memo keeps focus in it, Up returns to DKC, and a further Up goes to GKC.
        QTest::keyClick(sheet->memoEdit, Qt::Key_Down); // the description answers Up only
        focus << current();
        QTest::keyClick(sheet->memoEdit, Qt::Key_Up);
        focus << current();
        QTest::keyClick(sheet->focusWidget(), Qt::Key_Up);
        focus << current();
        sheet->exitButton->click();
        return d->result();
    });
    browser->addRecord();
    QCOMPARE(focus, (QStringList{"edit_SpID", "edit_SPLID", "edit_SPM", "edit_JLDW", "edit_TXM",
                                 "edit_JG", "edit_XSJG", "edit_GKC", "edit_DKC", "DBMemo1",
                                 "DBMemo1", "edit_DKC", "edit_GKC"}));
}

void MasterUiTest::sheetCategoryPicker() {
    auto browser = openBrowser(QStringLiteral("customer"));
    QVERIFY(browser->selectRecord(QStringLiteral("K1")));
    // Written by another workstation: this one's browser does not hear of it.
    auto other = m_set->connect();
    Builder(other->db())
        .category(QStringLiteral("khLei"), QStringLiteral("0101"), QStringLiteral("中学"), 2);
    DialogScript script;
    QStringList seen;
    // First call: the root is chosen, nothing changes. Second: 0101 is chosen.
    script.handleOnce(QStringLiteral("TsplLF"), [&](QDialog* d) {
        auto* picker = static_cast<TsplLF*>(d);
        // First pick: the root caption 客户分类 and an empty chosen code are recorded before choosing
        // the root.
        seen << picker->categoryTree->topLevelItem(0)->text(0) << picker->chosenCodeEdit->text();
        picker->chooseButton->click();
        return d->result();
    });
    script.handleOnce(QStringLiteral("TsplLF"), [&](QDialog* d) {
        auto* picker = static_cast<TsplLF*>(d);
        // The browser's tree is copied; 刷新 copies it again (it does not read the table).
        CHECK(!findTreeItem(picker->categoryTree, QStringLiteral("0101")));
        picker->categoryTree->setCurrentItem(
            findTreeItem(picker->categoryTree, QStringLiteral("01")));
        seen << picker->chosenCodeEdit->text();
        picker->chooseButton->click();
        return d->result();
    });
    script.handle(QStringLiteral("Tfgysda_ed"), [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        // The emptied row is restored to 01 by Cancel, and the root pick after it changes nothing,
        // leaving the sheet clean.
        type(sheet, QStringLiteral("TYPE"), QString());
        sheet->cancelButton->click();
        sheet->categoryButton->click();
        seen << sheet->values().value(QStringLiteral("TYPE")).toString()
             << (sheet->modified() ? "modified" : "clean");
        // Over the typed 09, choosing 01 sets the code and shows the name 学校.
        type(sheet, QStringLiteral("TYPE"), QStringLiteral("09"));
        sheet->categoryButton->click();
        seen << sheet->values().value(QStringLiteral("TYPE")).toString()
             << sheet->rowValue(QStringLiteral("TYPE"))->text();
        sheet->saveButton->click();
        sheet->exitButton->click();
        return d->result();
    });
    browser->modifyCurrentRecord();
    // The trace: the first picker's root caption and empty code, the restored 01 still clean, then
    // 01 chosen in the second picker, shown as 01 with the name 学校.
    QCOMPARE(seen, (QStringList{"客户分类", "", "01", "clean", "01", "01", "学校"}));
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT TYPE FROM KeHu WHERE GYSID = 'K1'")),
             QStringLiteral("01"));
}

// Tab and Enter move to the next row of the product sheet; from the last row they start at the
// first again, so a tab never lands in the description; Shift+Tab goes back.
void MasterUiTest::sheetKeysWalkTheRows_data() {
    // Tab, Return and keypad Enter each move to the next row.
    QTest::addColumn<int>("key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// For the product sheet there are nine non-memo rows, SpID to DKC. Nine presses from SpID give ten
// focus entries, the last back at SpID, and Shift+Tab from there lands on DKC.
void MasterUiTest::sheetKeysWalkTheRows() {
    QFETCH(int, key);
    auto browser = openBrowser(QStringLiteral("product"));
    DialogScript script;
    QStringList walked;
    bool memoReached = false;
    QString back;
    script.handle(browser->kind().editClass, [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        const QVector<FieldSpec>& fields = browser->kind().fields;
        auto focusedColumn = [&]() -> QString {
            for (const FieldSpec& f : fields)
                if (sheet->rowEdit(f.column) && d->focusWidget() == sheet->rowEdit(f.column))
                    return f.column;
            return d->focusWidget() == sheet->memoEdit ? QStringLiteral("memo") : QString();
        };
        int rows = 0;
        for (const FieldSpec& f : fields)
            rows += f.kind != FieldKind::Memo ? 1 : 0;
        sheet->activateRow(fields.first().column);
        walked << focusedColumn();
        for (int i = 0; i < rows; ++i) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(d->focusWidget(), &press);
            // Records whether any press ever put focus in the memo.
            memoReached = memoReached || d->focusWidget() == sheet->memoEdit;
            walked << focusedColumn();
        }
        QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
        QCoreApplication::sendEvent(d->focusWidget(), &backtab);
        back = focusedColumn();
        sheet->exitButton->click();
        return d->result();
    });
    // With the root selected, the sheet opens on the first record in modify mode.
    browser->modifyCurrentRecord();
    QStringList expected;
    for (const FieldSpec& f : browser->kind().fields)
        if (f.kind != FieldKind::Memo)
            expected << f.column;
    QVERIFY(!memoReached);
    QCOMPARE(walked.mid(0, expected.size()), expected);
    QCOMPARE(walked.value(expected.size()), expected.first());
    QCOMPARE(back, expected.last());
}

void MasterUiTest::sheetLabelsHover_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("hover");
    // Salesman labels switch role on Enter and back on Leave; supplier labels keep an empty role
    // throughout.
    QTest::newRow("salesman labels answer the pointer") << "salesman" << true;
    QTest::newRow("supplier labels do not") << "supplier" << false;
}

void MasterUiTest::sheetLabelsHover() {
    QFETCH(QString, kind);
    QFETCH(bool, hover);
    auto browser = openBrowser(kind);
    DialogScript script;
    // The look of a label is its theme role: green, blue and underlined under the pointer.
    QStringList styles;
    script.handle(browser->kind().editClass, [&](QDialog* d) {
        auto* sheet = static_cast<EditSheet*>(d);
        QLabel* label = sheet->rowLabel(browser->kind().nameColumn);
        styles << label->property("role").toString();
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(label, &enter);
        styles << label->property("role").toString();
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(label, &leave);
        styles << label->property("role").toString();
        sheet->exitButton->click();
        return d->result();
    });
    browser->modifyCurrentRecord();
    const QString green = hover ? QStringLiteral("sheetLink") : QString();
    const QString pointed = hover ? QStringLiteral("sheetLinkHover") : QString();
    QCOMPARE(styles, (QStringList{green, pointed, green}));
}

// --- Warehouses -----------------------------------------------------------------------------

void MasterUiTest::warehouseStates() {
    TFckdaB window(m_set->ctx(), m_dm.get());
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("仓库档案"));
    QCOMPARE(window.newButton->text(), QStringLiteral("  新增  "));
    QCOMPARE(headers(window.warehouseGrid), (QStringList{"编号", "名称"}));
    // Seven flags in the order grid, 新增, 删除, 修改, 保存, 取消, 关闭, then the read-only state of the code
    // and the name boxes.
    auto enabled = [&] {
        QString s;
        for (QWidget* w :
             {static_cast<QWidget*>(window.warehouseGrid), static_cast<QWidget*>(window.newButton),
              static_cast<QWidget*>(window.deleteButton),
              static_cast<QWidget*>(window.modifyButton), static_cast<QWidget*>(window.saveButton),
              static_cast<QWidget*>(window.cancelButton),
              static_cast<QWidget*>(window.closeButton)})
            s += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        s += window.codeEdit->isReadOnly() ? QStringLiteral(" ro") : QStringLiteral(" rw");
        s += window.nameEdit->isReadOnly() ? QStringLiteral(" ro") : QStringLiteral(" rw");
        return s;
    };
    // grid, 新增, 删除, 修改, 保存, 取消, 关闭
    QCOMPARE(enabled(), QStringLiteral("1111001 ro ro"));
    QCOMPARE(window.codeEdit->text(), QStringLiteral("01"));
    window.modifyWarehouse();
    // Modify locks the grid and record buttons, enables save and cancel, and opens only the name.
    QCOMPARE(enabled(), QStringLiteral("0000111 ro rw"));
    window.cancelEdit();
    QCOMPARE(enabled(), QStringLiteral("1111001 ro ro"));
    window.addWarehouse();
    // Add opens both code and name.
    QCOMPARE(enabled(), QStringLiteral("0000111 rw rw"));
    window.cancelEdit();
    // Cancelling the add returns to warehouse 01.
    QCOMPARE(window.codeEdit->text(), QStringLiteral("01"));
}

void MasterUiTest::warehouseNewAndModify() {
    TFckdaB window(m_set->ctx(), m_dm.get());
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    DialogScript script;
    window.addWarehouse();
    window.codeEdit->setText(QStringLiteral("03"));
    window.nameEdit->setText(QStringLiteral("城东仓"));
    window.saveWarehouse();
    QVERIFY(!window.editing());
    // The saved warehouse becomes current.
    QCOMPARE(window.currentCode(), QStringLiteral("03"));
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT CKMC FROM CHANGKU WHERE CKID = '03'")),
             QStringLiteral("城东仓"));
    // 修改 changes only the name; the code box stays read-only.
    window.modifyWarehouse();
    QVERIFY(window.codeEdit->isReadOnly());
    window.nameEdit->setText(QStringLiteral("城东分仓"));
    window.saveWarehouse();
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT CKMC FROM CHANGKU WHERE CKID = '03'")),
             QStringLiteral("城东分仓"));
    // Two seeded warehouses plus 03, added once and then renamed.
    QCOMPARE(store::scalar(db(), QStringLiteral("SELECT count(*) FROM CHANGKU")).toInt(), 3);
    QVERIFY(script.prompts().isEmpty());
}

// The record window's keys click its buttons: F2 修改, Ctrl+S 保存, Ctrl+N 新增; Esc closes
// only while nothing is edited, and each button's tool tip names its key.
void MasterUiTest::warehouseKeys() {
    // Shown for real and activated, since the shortcut keys need an active window.
    TFckdaB window(m_set->ctx(), m_dm.get());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    DialogScript script;
    const QList<QPair<QToolButton*, QString>> tips = {{window.newButton, "Ctrl+N"},
                                                      {window.modifyButton, "F2"},
                                                      {window.deleteButton, "Ctrl+D"},
                                                      {window.saveButton, "Ctrl+S"},
                                                      {window.closeButton, "Esc"}};
    // Each tool tip ends with its key in parentheses, for example (F2).
    for (const auto& [button, key] : tips)
        QVERIFY2(button->toolTip().endsWith(QStringLiteral("(%1)").arg(key)),
                 qPrintable(button->toolTip()));

    QTest::keyClick(&window, Qt::Key_F2);
    QVERIFY(window.editing());
    window.nameEdit->setText(QStringLiteral("总仓库一"));
    // Escape while editing neither closes the window nor ends the edit.
    QTest::keyClick(window.nameEdit, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QVERIFY(window.editing());
    // Ctrl+S sent to the name box saves and ends the edit.
    QTest::keyClick(window.nameEdit, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!window.editing());
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT CKMC FROM CHANGKU WHERE CKID = '01'")),
             QStringLiteral("总仓库一"));
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(window.editing());
    QVERIFY(!window.codeEdit->isReadOnly());
    window.cancelEdit();
    // With nothing edited, Escape closes the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QVERIFY(script.prompts().isEmpty());
}

void MasterUiTest::warehouseClosingMidEditDiscards() {
    TFckdaB window(m_set->ctx(), m_dm.get());
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    // The spy is made before show, so any write during showing would count too.
    QSignalSpy spy(frame::ChangeNotifier::of(db()), &frame::ChangeNotifier::changed);
    window.show();
    window.modifyWarehouse();
    window.nameEdit->setText(QStringLiteral("改了一半"));
    window.closeWindow();
    QVERIFY(!window.isVisible());
    // The discarded edit wrote nothing, so nothing is told.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT CKMC FROM CHANGKU WHERE CKID = '01'")),
             QStringLiteral("总仓库"));
    // Opened again: browsing, the stored name.
    window.show();
    QVERIFY(!window.editing());
    QCOMPARE(window.nameEdit->text(), QStringLiteral("总仓库"));
    // A new record abandoned by closing leaves nothing behind either.
    window.addWarehouse();
    window.codeEdit->setText(QStringLiteral("09"));
    // reject closes the window mid-add as well; the count stays at two.
    window.reject();
    QCOMPARE(store::scalar(db(), QStringLiteral("SELECT count(*) FROM CHANGKU")).toInt(), 2);
}

void MasterUiTest::warehouseRefusals_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("detail");
    // 02 already exists; an empty code is refused before any lookup.
    QTest::newRow("duplicate code") << "02"
                                    << "仓库编号“02”已存在!";
    QTest::newRow("empty code") << ""
                                << "仓库编号不能为空!";
}

void MasterUiTest::warehouseRefusals() {
    QFETCH(QString, code);
    QFETCH(QString, detail);
    TFckdaB window(m_set->ctx(), m_dm.get());
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    DialogScript script;
    window.addWarehouse();
    window.codeEdit->setText(code);
    window.nameEdit->setText(QStringLiteral("新仓"));
    window.saveWarehouse();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).detail, detail);
    QCOMPARE(script.prompts().at(0).main, QStringLiteral("不能保存记录!"));
    // Still editing, with what was typed.
    QVERIFY(window.editing());
    QCOMPARE(window.nameEdit->text(), QStringLiteral("新仓"));
    // Warehouse 02 keeps its name, 门市.
    QCOMPARE(scalarText(db(), QStringLiteral("SELECT CKMC FROM CHANGKU WHERE CKID = '02'")),
             QStringLiteral("门市"));
}

void MasterUiTest::warehouseDelete_data() {
    // Every row names a table that references warehouse 01, so every row expects refusal.
    QTest::addColumn<QString>("use");
    QTest::addColumn<bool>("refused");
    QTest::newRow("outbound line") << "CuKuD" << true;
    QTest::newRow("purchase order line") << "YuRuKud" << true;
    QTest::newRow("stock rows only") << "KuCun" << true;
    QTest::newRow("ledger rows only") << "jxc" << true;
}

void MasterUiTest::warehouseDelete() {
    QFETCH(QString, use);
    QFETCH(bool, refused);
    if (use == QLatin1String("KuCun")) {
        Builder(db()).stock(QStringLiteral("01"), QStringLiteral("P1"), 4);
    } else if (use == QLatin1String("jxc")) {
        // One ledger row for warehouse 01 and P1, with no document behind it.
        store::exec(db(),
                    QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid) VALUES (1, '01', 'P1')"));
    } else {
        testsupport::DocumentSpec d;
        // The header table is paired with the line table: CuKudH for CuKuD, YuRuKuH for YuRuKud.
        d.headerTable =
            use == QLatin1String("CuKuD") ? QStringLiteral("CuKudH") : QStringLiteral("YuRuKuH");
        d.lineTable = use;
        d.number = QStringLiteral("D1");
        d.ckid = QStringLiteral("01");
        d.lines = {{QStringLiteral("P1"), 1, 1}};
        Builder(db()).document(d);
    }
    TFckdaB window(m_set->ctx(), m_dm.get());
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    window.show();
    // The window opens on warehouse 01, the one deleted.
    QCOMPARE(window.currentCode(), QStringLiteral("01"));
    DialogScript script;
    window.deleteWarehouse();
    if (refused) {
        QCOMPARE(script.prompts().size(), 1);
        QCOMPARE(script.prompts().at(0).detail, QStringLiteral("注意:当前仓库不存在或已做业务!"));
        QCOMPARE(script.prompts().at(0).main, QStringLiteral("不能删除记录!"));
    } else {
        QCOMPARE(script.mainLines(), QStringList{QStringLiteral("确实要删除记录吗?")});
        QCOMPARE(window.currentCode(), QStringLiteral("02"));
    }
    // The warehouse remains exactly when the delete was refused.
    QCOMPARE(recordExists(db(), warehouseKind(), QStringLiteral("01")), refused);
}

// --- Routes ---------------------------------------------------------------------------------

void MasterUiTest::routesOpenWindows_data() {
    // Row names are route numbers; each route name opens the window with the given object name.
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("window");
    QTest::newRow("401") << "products"
                         << "TFrmspdaB";
    QTest::newRow("402") << "customers"
                         << "TFkhdaB";
    QTest::newRow("403") << "suppliers"
                         << "TFgysdaB";
    QTest::newRow("404") << "warehouses"
                         << "TFckdaB";
    QTest::newRow("405") << "salesmen"
                         << "TfywydaB";
}

void MasterUiTest::routesOpenWindows() {
    QFETCH(QString, route);
    QFETCH(QString, window);
    // A logged-in user U1 is set on the context before the navigator is built.
    Builder(db()).user(QStringLiteral("U1"), QStringLiteral("tester"), QString());
    store::LoginContext& ctx = m_set->ctx();
    ctx.state.userId = QStringLiteral("U1");
    ctx.state.userName = QStringLiteral("tester");
    ctx.state.loggedIn = true;
    // Windows are registered before any route is opened.
    registerWindows();
    shell::Navigator navigator(ctx, m_dm.get(), nullptr);
    QSignalSpy spy(frame::ChangeNotifier::of(db()), &frame::ChangeNotifier::changed);
    DialogScript script;
    QList<QDialog*> opened;
    int rows = -1;
    // Records the window and its dblist row count, then clicks ToolButton1 and returns the result.
    script.handle(window, [&](QDialog* d) {
        opened << d;
        rows = d->findChild<QTableView*>(QStringLiteral("dblist"))->model()->rowCount();
        d->findChild<QToolButton*>(QStringLiteral("ToolButton1"))->click();
        return d->result();
    });
    // Opening the same route twice reports Opened both times.
    QCOMPARE(navigator.openRoute(route), shell::OpenResult::Opened);
    QCOMPARE(navigator.openRoute(route), shell::OpenResult::Opened);
    QCOMPARE(opened.size(), 2);
    // One long-lived window, shown twice.
    QCOMPARE(opened.at(0), opened.at(1));
    // Each seeded list has at least two rows.
    QVERIFY(rows >= 2);
    // Browsing and closing write nothing: nothing is told.
    QCOMPARE(spy.count(), 0);
    QVERIFY(script.unexpected().isEmpty());
}

// Supplies main, which creates the application and runs every test slot of MasterUiTest.
QTEST_MAIN(MasterUiTest)
#include "tst_master_ui.moc"
