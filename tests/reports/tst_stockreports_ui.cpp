// The stock report, the stock alarm and the purchase-sale-transfer-stock table driven as a
// user drives them: opened from the desktop, queried (the report builder, the alarm kind
// selector, the period dialog), exported and printed with their hidden columns left out.
// Modal dialogs are answered through the dialog script.

#include "frame/ui/chartpane.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/printwindow.h"
#include "reports/conditionbuilder.h"
#include "reports/stockreports.h"
#include "reports/ui/conditiondialog.h"
#include "reports/ui/listwindow.h"
#include "reports/ui/stockwindows.h"
#include "reports/ui/windows.h"
#include "shell/datepicker.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/reports/printedtext.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/office.h"
#include "tests/support/workstation.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using testsupport::DialogScript;

namespace {

// The fixture's current period is 2 (February 2026).
const QDate kLoginDate(2026, 2, 10);

// Returns true at once when the model is idle; otherwise it waits up to ten seconds for queryEnded
// and returns whether that signal came, so a query that never ends fails the caller's QVERIFY
// instead of hanging.
bool waitForQuery(frame::ReportWindow* window) {
    if (!window->resultModel->isRunning())
        return true;
    QSignalSpy ended(window, &frame::ReportWindow::queryEnded);
    return ended.wait(10000);
}

// Collects the captions of the tool buttons that would show with the window, in findChildren
// order, so the exact button lists compared below also check the order of the buttons.
QStringList visibleButtons(QWidget* window) {
    QStringList captions;
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (b->isVisibleTo(window))
            captions << b->text();
    return captions;
}

// Each row becomes its display texts joined by '|', for example "P2|橡皮|文具|10|个", so one QCOMPARE
// checks every cell and the row order.
QStringList rowTexts(const frame::ReportWindow* window) {
    QStringList rows;
    const frame::ReportModel* model = window->resultModel;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->data(model->index(row, c)).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Exports the window's grid to `path` through the save dialog; the file's lines.
QStringList exportLines(frame::ReportWindow* window, DialogScript& script, const QString& path) {
    // The save dialog, known to the script as "sd", is answered once with the given path;
    // exportButton then writes straight to it.
    script.handleOnce(QStringLiteral("sd"), [&](QDialog* dialog) {
        qobject_cast<QFileDialog*>(dialog)->selectFile(path);
        return int(QDialog::Accepted);
    });
    window->exportButton->click();
    QFile file(path);
    // An empty list means the file was never written, for example when the save dialog was not the
    // one answered.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // A leading UTF-8 byte order mark is dropped so that the first line compares equal to the
    // plain title.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.mid(3);
    // Lines end with CRLF, so a file that ends with a line break yields a final empty element;
    // callers index lines by number or stop at the first empty one.
    return QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
}

using reportstest::printedText;

} // namespace

// Every slot runs once for each engine row added in initTestCase_data, and init builds a fresh
// account set for each run.
class StockReportsUiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void stockReportThroughTheDesktop();
    void stockAlarmThroughTheDesktop();
    void stockFlowTableThroughTheDesktop();
    void everyStockReportOnTheDemo();

private:
    // Made in init and dropped in cleanup, so no test sees the stock changes made by another.
    std::unique_ptr<testsupport::TempAccountSet> m_set;
    // Lives for the whole run and serves as the documents folder, and as the default output for
    // the demo test's files.
    QTemporaryDir m_files;
};

void StockReportsUiTest::initTestCase() {
    // The report windows must be registered before any route in the tests can open them.
    reports::registerWindows();
    QVERIFY(m_files.isValid());
    frame::setDocumentsFolder(m_files.path());
}

void StockReportsUiTest::initTestCase_data() {
    // Adds one global data row per engine, so the whole test case repeats on each.
    testsupport::addEngineRows();
}

void StockReportsUiTest::init() {
    m_set = std::make_unique<testsupport::TempAccountSet>(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(*m_set);
    const QSqlDatabase db = m_set->db();
    testsupport::Builder b(db);
    // Stock per product over all warehouses: P1 is 5 + (-5) = 0, P2 is 10 and P3 is 60; in W1
    // alone P1 is 5 and P2 is 10.
    b.periods(2026, 2)
        .enabled()
        .category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("文具"), 1)
        .warehouse(QStringLiteral("W1"), QStringLiteral("一号库"))
        .warehouse(QStringLiteral("W2"), QStringLiteral("二号库"))
        .product(QStringLiteral("P1"), QStringLiteral("铅笔"), QStringLiteral("01"),
                 QStringLiteral("个"), 2)
        .product(QStringLiteral("P2"), QStringLiteral("橡皮"), QStringLiteral("01"),
                 QStringLiteral("个"), 3)
        .product(QStringLiteral("P3"), QStringLiteral("尺子"), QStringLiteral("01"))
        .stock(QStringLiteral("W1"), QStringLiteral("P1"), 5)
        .stock(QStringLiteral("W2"), QStringLiteral("P1"), -5)
        .stock(QStringLiteral("W1"), QStringLiteral("P2"), 10)
        .stock(QStringLiteral("W2"), QStringLiteral("P3"), 60);
    // DKC acts as the lower alarm limit: P1 at 0 and P2 at exactly 10 both show in the lower alarm
    // below.
    store::exec(db, QStringLiteral("UPDATE ShangPin SET DKC=10 WHERE SpID IN ('P1','P2')"));
    // GKC acts as the upper limit: P3 at 60 is above 50 and is the only row of the upper alarm.
    store::exec(db, QStringLiteral("UPDATE ShangPin SET GKC=50 WHERE SpID='P3'"));
    // Period 2 flow of P1 in W1: cost (20 + 40) / (10 + 10) = 3, closing 10 + 10 - 15 = 5 at 15,
    // margin 90 - 15 × 3 = 45.
    store::exec(db,
                QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl, qcje, rksl, rkje, xssl, "
                               "xsje) VALUES (2, 'W1', 'P1', 10, 20, 10, 40, 15, 90)"));
    // Period 2 flow of P2 in W2 with only other receipts: cost (1234.56 + 3) / 101 ≈ 12.2531,
    // closing 101 at 1237.56.
    store::exec(db, QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl, qcje, qtrksl, "
                                   "qtrkje) VALUES (2, 'W2', 'P2', 100, 1234.56, 1, 3)"));
}

void StockReportsUiTest::cleanup() {
    m_set.reset();
}

void StockReportsUiTest::cleanupTestCase() {
    // Both instances are destroyed once, after every test has run.
    TjsF::destroyInstance();
    TdateF::destroyInstance();
}

void StockReportsUiTest::stockReportThroughTheDesktop() {
    testsupport::Workstation ws(m_set->location());
    ws.loginDate = kLoginDate;
    QVERIFY(ws.logIn());
    shell::Navigator* nav = ws.window->navigator();
    DialogScript script;
    // An opened route adds its window last in openWindows, which is how each test finds the window
    // it opened.
    QCOMPARE(nav->openRoute(QStringLiteral("stockReport")), shell::OpenResult::Opened);
    auto* report = qobject_cast<reports::ListWindow*>(nav->openWindows().last());
    QVERIFY(report);
    QCOMPARE(report->objectName(), reports::kStockReport);
    QCOMPARE(report->windowTitle(), QStringLiteral("商品库存表"));
    QCOMPARE(report->titleLabel->text(), QStringLiteral("商品库存表"));
    QVERIFY(report->windowState() & Qt::WindowMaximized);
    QCOMPARE(visibleButtons(report),
             (QStringList{"打印", "预览", " 查询 ", "栏目", "刷新", "导出", "返回"}));
    // The report starts empty; rows come only from a query.
    QCOMPARE(report->resultModel->rowCount(), 0);

    // " 查询 " with no condition: P1 (5 and -5) is left out.
    script.handleOnce(QStringLiteral("TFcghzb_rp_sel"), [](QDialog* dialog) {
        static_cast<reports::ConditionDialog*>(dialog)->confirm();
        return dialog->result();
    });
    report->queryButton->click();
    QVERIFY(waitForQuery(report));
    QCOMPARE(rowTexts(report), (QStringList{"P2|橡皮|文具|10|个", "P3|尺子|文具|60|个"}));
    // The footer sums the stock column only: 10 + 60 = 70.
    QCOMPARE(report->resultGrid->footerStrip()->texts(), (QStringList{"合计:", "", "", "70", ""}));

    // A condition on one warehouse totals that warehouse only.
    script.handleOnce(QStringLiteral("TFcghzb_rp_sel"), [](QDialog* dialog) {
        auto* builder = static_cast<reports::ConditionDialog*>(dialog);
        reports::ConditionModel* model = builder->model();
        // Row 0 of the condition model is filled field, comparison and value, the three cells a
        // user would pick.
        model->setData(model->index(0, reports::ConditionModel::Field), QStringLiteral("仓库"));
        model->setData(model->index(0, reports::ConditionModel::Comparison),
                       QStringLiteral("等于"));
        model->setData(model->index(0, reports::ConditionModel::Value), QStringLiteral("W1"));
        builder->confirm();
        return dialog->result();
    });
    report->queryButton->click();
    QVERIFY(waitForQuery(report));
    QCOMPARE(rowTexts(report), (QStringList{"P1|铅笔|文具|5|个", "P2|橡皮|文具|10|个"}));
    QCOMPARE(report->conditionLabel->text(), QStringLiteral("查询条件: 仓库 等于 W1;  "));
    // The chart follows the query: the stock value by category at the cost of the current
    // period (2), not at the purchase prices of the products (2.00 and 3.00):
    // 5 × (20 + 40) / 20 + 10 × (1234.56 + 3) / 101.
    QVERIFY(report->chartPane);
    QTRY_COMPARE(report->chartPane->data().categories, QStringList{"文具"});
    QCOMPARE(report->chartPane->data().series.size(), 1);
    QCOMPARE(report->chartPane->data().series[0].size(), 1);
    // Compared with a tolerance, since the amount is a floating point sum of per-unit costs.
    QVERIFY(qAbs(report->chartPane->data().series[0][0] - (5 * 3.0 + 10 * 1237.56 / 101)) < 1e-9);

    // 栏目: 商品分类 hidden, then left out of the export and the printed pages.
    script.handleOnce(QStringLiteral("TFlm"), [](QDialog* dialog) {
        // Item 2 of the column list is 商品分类, the third grid column; unchecking it hides that
        // column from the export and print below.
        dialog->findChild<QListWidget*>(QStringLiteral("CLBlm"))
            ->item(2)
            ->setCheckState(Qt::Unchecked);
        return int(QDialog::Accepted);
    });
    report->columnsButton->click();
    const QStringList lines =
        exportLines(report, script, m_files.filePath(QStringLiteral("商品库存表.csv")));
    QCOMPARE(lines.value(0), QStringLiteral("商品库存表"));
    QCOMPARE(lines.value(1), QStringLiteral("商品编号,商品名称,库存,单位,"));
    QCOMPARE(lines.value(2), QStringLiteral("P1,铅笔,5,个,"));
    QCOMPARE(lines.value(4), QStringLiteral("合计:,,15,,"));
    // The same through the Excel type of the save dialog (the suffix follows the type), read
    // back through LibreOffice: title, condition line, the same headings, rows and footer.
    const QString xlsx = m_files.filePath(QStringLiteral("商品库存表.xlsx"));
    script.handleOnce(QStringLiteral("sd"), [&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        // Picking the second name filter and emitting filterSelected by hand is what a user's
        // choice of type does; the file is given without a suffix, and the export is expected
        // under the .xlsx name.
        files->selectNameFilter(files->nameFilters().value(1));
        emit files->filterSelected(files->nameFilters().value(1));
        files->selectFile(m_files.filePath(QStringLiteral("商品库存表")));
        return int(QDialog::Accepted);
    });
    report->exportButton->click();
    QString error;
    const QStringList sheet = testsupport::officeCsvLines(xlsx, &error);
    QVERIFY2(!sheet.isEmpty(), qPrintable(error));
    // The sheet has one more line than the CSV above the headings, the condition line, and no
    // trailing comma, which is why row i of the CSV is compared with row i + 1 of the sheet.
    QCOMPARE(sheet.mid(0, 2), (QStringList{QStringLiteral("商品库存表,,,"),
                                           QStringLiteral("查询条件: 仓库 等于 W1;  ,,,")}));
    // Stops at the first empty line, the one after the final CRLF.
    for (int i = 1; i < lines.size() && !lines[i].isEmpty(); ++i) {
        QString csvLine = lines[i];
        csvLine.chop(1); // the CSV file ends every line with a comma
        QCOMPARE(sheet.value(i + 1), csvLine);
    }
    const QString pages =
        printedText(report, script, m_files.filePath(QStringLiteral("商品库存分析表.pdf")));
    // When printedText returns nothing, the page checks are skipped.
    if (!pages.isEmpty()) {
        QVERIFY2(pages.contains(QStringLiteral("商品库存分析表")), qPrintable(pages));
        QVERIFY(pages.contains(QStringLiteral("仓库 等于 W1")));
        QVERIFY(pages.contains(QStringLiteral("橡皮")));
        // The rows' page without the hidden column, then the chart's page.
        const QStringList sheets = pages.split(QLatin1Char('\f'));
        QVERIFY(!sheets.first().contains(QStringLiteral("商品分类")));
        QVERIFY(!sheets.first().contains(QStringLiteral("文具")));
        QVERIFY(sheets.value(1).contains(QStringLiteral("库存金额（按本期成本，按商品分类）")));
    }

    // 刷新 runs the query again and sees the stock as it is now.
    store::exec(m_set->db(),
                QStringLiteral("UPDATE KuCun SET kcs=7 WHERE ckid='W1' AND spid='P2'"));
    // The refresh keeps the W1 condition, so row 1 is still P2, now with 7.
    report->refreshButton->click();
    QVERIFY(waitForQuery(report));
    QCOMPARE(rowTexts(report).value(1), QStringLiteral("P2|橡皮|文具|7|个"));
    // Any dialog the script was not told to answer counts as a failure.
    QVERIFY(script.unexpected().isEmpty());
}

void StockReportsUiTest::stockAlarmThroughTheDesktop() {
    testsupport::Workstation ws(m_set->location());
    ws.loginDate = kLoginDate;
    QVERIFY(ws.logIn());
    shell::Navigator* nav = ws.window->navigator();
    DialogScript script;
    QCOMPARE(nav->openRoute(QStringLiteral("stockAlarm")), shell::OpenResult::Opened);
    auto* alarm = qobject_cast<reports::StockAlarmWindow*>(nav->openWindows().last());
    QVERIFY(alarm);
    QCOMPARE(alarm->objectName(), reports::kStockAlarm);
    QCOMPARE(alarm->windowTitle(), QStringLiteral("商品库存报警"));
    // Unlike the stock report, the alarm has no title label text and no query button.
    QCOMPARE(alarm->titleLabel->text(), QString());
    QCOMPARE(visibleButtons(alarm), (QStringList{"打印", "预览", "栏目", "刷新", "导出", "返回"}));
    QVERIFY(!alarm->resultGrid->footerStrip()->isVisibleTo(alarm));

    // Shown, it lists the lower alarm at once: P1 totals 0 (5 and -5), P2 stands at its
    // lowest stock exactly.
    QCOMPARE(alarm->alarmKindBox->currentText(), QStringLiteral("库存下限报警"));
    // The query starts when the window is shown, so the test only waits for it.
    QVERIFY(waitForQuery(alarm));
    QCOMPARE(rowTexts(alarm), (QStringList{"P1|铅笔|文具|个|0|10", "P2|橡皮|文具|个|10|10"}));
    QCOMPARE(alarm->conditionLabel->text(), QStringLiteral("库存下限报警"));

    // Another kind runs at once, without a button.
    alarm->alarmKindBox->setCurrentIndex(1);
    QVERIFY(waitForQuery(alarm));
    QCOMPARE(rowTexts(alarm), (QStringList{"P3|尺子|文具|个|60|50"}));

    const QStringList lines =
        exportLines(alarm, script, m_files.filePath(QStringLiteral("商品库存报警.csv")));
    // The headings show current and alarm stock; P3 is 60 against its limit of 50.
    QCOMPARE(lines.mid(0, 3),
             (QStringList{"商品库存报警", "商品编号,商品名称,商品分类,单位,当前库存,报警库存,",
                          "P3,尺子,文具,个,60,50,"}));
    // The alarm kind stands before the grid on the printed pages.
    const QString pages =
        printedText(alarm, script, m_files.filePath(QStringLiteral("商品库存报警.pdf")));
    if (!pages.isEmpty()) {
        // The page text carries the current kind, the upper alarm, not the first one.
        QVERIFY2(pages.contains(QStringLiteral("库存上限报警")), qPrintable(pages));
        QVERIFY(pages.contains(QStringLiteral("尺子")));
    }
    QVERIFY(script.unexpected().isEmpty());
}

void StockReportsUiTest::stockFlowTableThroughTheDesktop() {
    testsupport::Workstation ws(m_set->location());
    ws.loginDate = kLoginDate;
    QVERIFY(ws.logIn());
    shell::Navigator* nav = ws.window->navigator();
    DialogScript script;
    QCOMPARE(nav->openRoute(QStringLiteral("stockFlowTable")), shell::OpenResult::Opened);
    auto* table = qobject_cast<reports::StockFlowWindow*>(nav->openWindows().last());
    QVERIFY(table);
    QCOMPARE(table->objectName(), reports::kStockFlowTable);
    QCOMPARE(table->titleLabel->text(), QStringLiteral("商品购销调存表"));
    QCOMPARE(visibleButtons(table),
             (QStringList{"打印", "预览", " 查询 ", "栏目", "刷新", "导出", "返回"}));

    // The dialog opens on the current period; 取消 changes nothing. The warehouse button
    // shows its "…" whole, not cut down to a dot.
    QStringList offered;
    bool buttonWhole = false;
    script.handleOnce(QStringLiteral("TFcgfkdzb_rp_sel"), [&](QDialog* dialog) {
        auto* sel = static_cast<reports::TFcgfkdzb_rp_sel*>(dialog);
        // Activating the layout settles the widget sizes before the button width is measured.
        sel->layout()->activate();
        auto* pick = sel->findChild<QAbstractButton*>(QStringLiteral("Button1"));
        buttonWhole = pick && pick->text() == QStringLiteral("…") &&
                      pick->width() >= pick->sizeHint().width() &&
                      pick->width() >= pick->fontMetrics().horizontalAdvance(pick->text()) + 6;
        // Twelve period items are recorded, followed by the current texts of the first and last
        // boxes, both expected to be the login period 2.
        for (int i = 0; i < sel->firstPeriodBox->count(); ++i)
            offered << sel->firstPeriodBox->itemText(i);
        offered << sel->firstPeriodBox->currentText() << sel->lastPeriodBox->currentText();
        // Cancelling leaves the dialog rejected: no query runs and the condition label stays
        // empty.
        sel->cancelButton->click();
        return dialog->result();
    });
    table->queryButton->click();
    QCOMPARE(offered, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
                                   "2", "2"}));
    QVERIFY(buttonWhole);
    QCOMPARE(table->conditionLabel->text(), QString());

    // Period 2, warehouse W1: the example row.
    script.handleOnce(QStringLiteral("TFcgfkdzb_rp_sel"), [](QDialog* dialog) {
        auto* sel = static_cast<reports::TFcgfkdzb_rp_sel*>(dialog);
        // Only the warehouse is set; both period boxes stay on 2.
        sel->warehouseEdit->setText(QStringLiteral("W1"));
        sel->okButton->click();
        return dialog->result();
    });
    table->queryButton->click();
    QVERIFY(waitForQuery(table));
    QCOMPARE(table->conditionLabel->text(), QStringLiteral("营业期: 2 至 2 仓库:W1"));
    // Quantity, unit price and amount for opening, purchase, sale, other receipt and other issue,
    // then cost, closing quantity and amount, and margin; prices are amount / quantity, such as 20
    // / 10 = 2.0000 and 90 / 15 = 6.0000.
    QCOMPARE(rowTexts(table),
             (QStringList{"P1|铅笔|10.00|2.0000|20.00|10.00|4.0000|40.00|15.00|6.0000|90.00|"
                          "0.00|0.0000|0.00|0.00|0.0000|0.00|3.0000|5.00|15.00|45.00"}));
    // The chart: the margin of the period.
    QVERIFY(table->chartPane);
    QTRY_COMPARE(table->chartPane->data().categories, QStringList{"2"});
    // One category, the period, with the margin 45 traced in init.
    QCOMPARE(table->chartPane->data().series, (QVector<QVector<double>>{{45.0}}));

    // The dialog keeps the warehouse code; emptied, every warehouse counts. A reversed range
    // empties the grid without a message.
    script.handleOnce(QStringLiteral("TFcgfkdzb_rp_sel"), [&](QDialog* dialog) {
        auto* sel = static_cast<reports::TFcgfkdzb_rp_sel*>(dialog);
        offered = {sel->warehouseEdit->text()};
        sel->warehouseEdit->clear();
        // Index 2 is period 3 and index 0 is period 1, a reversed range.
        sel->firstPeriodBox->setCurrentIndex(2);
        sel->lastPeriodBox->setCurrentIndex(0);
        sel->okButton->click();
        return dialog->result();
    });
    table->queryButton->click();
    QVERIFY(waitForQuery(table));
    QCOMPARE(offered, QStringList{"W1"});
    QCOMPARE(table->resultModel->rowCount(), 0);
    // The reversed range gives no rows and no prompt.
    QVERIFY(script.prompts().isEmpty());

    script.handleOnce(QStringLiteral("TFcgfkdzb_rp_sel"), [](QDialog* dialog) {
        // The warehouse stays empty from the answer before, while the periods are back on 2 to 2,
        // as the condition label shows.
        static_cast<reports::TFcgfkdzb_rp_sel*>(dialog)->okButton->click();
        return dialog->result();
    });
    table->queryButton->click();
    QVERIFY(waitForQuery(table));
    QCOMPARE(table->conditionLabel->text(), QStringLiteral("营业期: 2 至 2"));
    QCOMPARE(table->resultModel->rowCount(), 2);
    // Footer: sums, and averages of the prices and the cost (P1 3.0000, P2 12.2531).
    const QStringList footer = table->resultGrid->footerStrip()->texts();
    QCOMPARE(footer.value(1), QStringLiteral("合计:"));
    // Column 4 is the opening amount sum: 20 + 1234.56 = 1254.56.
    QCOMPARE(footer.value(4), QStringLiteral("1254.56"));
    // Column 17 is the cost, which the footer averages: (3.0000 + 12.2531) / 2 ≈ 7.6265.
    QCOMPARE(footer.value(17), QStringLiteral("7.6265"));

    // Hidden columns are neither exported nor printed.
    const QStringList lines =
        exportLines(table, script, m_files.filePath(QStringLiteral("商品购销调存表.csv")));
    QCOMPARE(lines.value(0), QStringLiteral("商品购销调存表"));
    // Unit prices and the other receipt and issue amounts are hidden by default and left out of
    // the export.
    QCOMPARE(lines.value(1),
             QStringLiteral("商品编号,商品名称,期初数量,期初金额,采购数量,采购金额,销售数量,"
                            "销售金额,其它入库数量,其它出库数量,本期成本,结存数量,结存金额,毛利,"));
    QCOMPARE(lines.value(2), QStringLiteral("P1,铅笔,10.00,20.00,10.00,40.00,15.00,90.00,0.00,"
                                            "0.00,3.0000,5.00,15.00,45.00,"));
    // The footer puts 合计: in the name column; opening 10 + 100 = 110, closing 5 + 101 = 106 at 15
    // + 1237.56 = 1252.56.
    QCOMPARE(lines.value(4), QStringLiteral(",合计:,110.00,1254.56,10.00,40.00,15.00,90.00,1.00,"
                                            "0.00,7.6265,106.00,1252.56,45.00,"));
    const QString pages =
        printedText(table, script, m_files.filePath(QStringLiteral("商品购销调存表.pdf")));
    if (!pages.isEmpty()) {
        QVERIFY2(pages.contains(QStringLiteral("商品购销调存表")), qPrintable(pages));
        QVERIFY(pages.contains(QStringLiteral("营业期: 2 至 2")));
        QVERIFY2(pages.contains(QStringLiteral("结存金额")), qPrintable(pages));
        const QString rowsPage = pages.split(QLatin1Char('\f')).first();
        // Neither the price columns nor the other receipt amount reach the printed rows.
        QVERIFY(!rowsPage.contains(QStringLiteral("单价")));
        QVERIFY(!rowsPage.contains(QStringLiteral("其它入库金额")));
        QVERIFY(pages.contains(QStringLiteral("毛利（按营业期）")));
    }
    QVERIFY(script.unexpected().isEmpty());
}

void StockReportsUiTest::everyStockReportOnTheDemo() {
    // The three reports through the desktop on a copy of the demo: queried without and with
    // a condition, exported and printed. The files, and pictures of the windows, go to
    // VELMORA_STOCK_OUT when set, to be looked at.
    testsupport::TempAccountSet demo(testsupport::globalEngine(), testsupport::builtDemoPath());
    REQUIRE_ACCOUNT_SET(demo);
    // The login date is the start of the first period whose JZ is not 1, so the demo opens in an
    // open period.
    const QDate periodStart =
        store::scalar(demo.db(), QStringLiteral("SELECT QSRQ FROM KJQJ WHERE JZ IS NULL OR JZ<>1 "
                                                "ORDER BY QJ LIMIT 1"))
            .toDate();
    // The smallest warehouse code gives the condition passes a warehouse that exists in the demo.
    const QString warehouse =
        store::scalar(demo.db(), QStringLiteral("SELECT min(CKID) FROM CHANGKU")).toString();
    const QString out = qEnvironmentVariableIsSet("VELMORA_STOCK_OUT")
                            ? qEnvironmentVariable("VELMORA_STOCK_OUT")
                            : m_files.path();
    testsupport::Workstation ws(demo.location());
    ws.loginDate = periodStart;
    QVERIFY(ws.logIn());
    shell::Navigator* nav = ws.window->navigator();
    DialogScript script;
    // For each state kept: the query and chart are waited for, then a picture, a CSV that must not
    // be empty and a PDF are written under the same name.
    auto keep = [&](frame::ReportWindow* window, const QString& name) {
        QVERIFY(waitForQuery(window));
        if (window->chartPane)
            QTRY_VERIFY(!window->chartPane->data().isEmpty());
        window->grab().save(QDir(out).filePath(name + QStringLiteral(".png")));
        QVERIFY(!exportLines(window, script, QDir(out).filePath(name + QStringLiteral(".csv")))
                     .isEmpty());
        printedText(window, script, QDir(out).filePath(name + QStringLiteral(".pdf")));
    };

    QCOMPARE(nav->openRoute(QStringLiteral("stockReport")), shell::OpenResult::Opened);
    auto* report = qobject_cast<reports::ListWindow*>(nav->openWindows().last());
    QVERIFY(report);
    // Shown so that its grab gives a picture of the window.
    report->show();
    // An empty code runs the query with no condition; the second pass limits it to the warehouse.
    for (const QString& code : {QString(), warehouse}) {
        script.handleOnce(QStringLiteral("TFcghzb_rp_sel"), [&](QDialog* dialog) {
            auto* builder = static_cast<reports::ConditionDialog*>(dialog);
            reports::ConditionModel* model = builder->model();
            if (!code.isEmpty()) {
                model->setData(model->index(0, reports::ConditionModel::Field),
                               QStringLiteral("仓库"));
                model->setData(model->index(0, reports::ConditionModel::Comparison),
                               QStringLiteral("等于"));
                model->setData(model->index(0, reports::ConditionModel::Value), code);
            }
            builder->confirm();
            return dialog->result();
        });
        report->queryButton->click();
        QVERIFY(waitForQuery(report));
        QVERIFY(report->resultModel->rowCount() > 0);
        keep(report, code.isEmpty() ? QStringLiteral("kc_all") : QStringLiteral("kc_warehouse"));
    }

    QCOMPARE(nav->openRoute(QStringLiteral("stockAlarm")), shell::OpenResult::Opened);
    auto* alarm = qobject_cast<reports::StockAlarmWindow*>(nav->openWindows().last());
    QVERIFY(alarm);
    QVERIFY(waitForQuery(alarm));
    keep(alarm, QStringLiteral("kcbj_lower"));
    // Switching to the upper alarm starts a new query, which keep waits for before saving.
    alarm->alarmKindBox->setCurrentIndex(1);
    keep(alarm, QStringLiteral("kcbj_upper"));

    QCOMPARE(nav->openRoute(QStringLiteral("stockFlowTable")), shell::OpenResult::Opened);
    auto* table = qobject_cast<reports::StockFlowWindow*>(nav->openWindows().last());
    QVERIFY(table);
    for (const QString& code : {QString(), warehouse}) {
        script.handleOnce(QStringLiteral("TFcgfkdzb_rp_sel"), [&](QDialog* dialog) {
            auto* sel = static_cast<reports::TFcgfkdzb_rp_sel*>(dialog);
            sel->warehouseEdit->setText(code);
            // Index 0 starts the range at the first period, ending at the period the box opens on,
            // so flows of all earlier periods are included.
            sel->firstPeriodBox->setCurrentIndex(0);
            sel->okButton->click();
            return dialog->result();
        });
        table->queryButton->click();
        QVERIFY(waitForQuery(table));
        QVERIFY(table->resultModel->rowCount() > 0);
        keep(table, code.isEmpty() ? QStringLiteral("gxdc_all") : QStringLiteral("gxdc_warehouse"));
    }
    QVERIFY(script.unexpected().isEmpty());
}

// Supplies main, which runs the test object with Qt Test's command line options.
QTEST_MAIN(StockReportsUiTest)
#include "tst_stockreports_ui.moc"
