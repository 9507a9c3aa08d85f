// The summary and reconciliation windows driven as a user drives them: opened from the
// desktop's entries (a new maximised window each time), " 查询 " through the reports'
// builder (the sales summary's login-date row), the chart beside the grid following the
// query and 刷新, and export and print with a hidden column, its footer and the chart page.
// Modal dialogs are answered through the dialog script.

#include "frame/ui/chartpane.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/printwindow.h"
#include "reports/summaries.h"
#include "reports/ui/conditiondialog.h"
#include "reports/ui/listwindow.h"
#include "reports/ui/windows.h"
#include "shell/datepicker.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/reports/summaryfixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/workstation.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using reports::ConditionDialog;
using reports::ConditionModel;
using reports::ListWindow;
using testsupport::DialogScript;

namespace {

// Checks isRunning first because a query that has already ended would emit queryEnded before the
// spy exists, and the spy would then wait the full 10000 ms and return false.
bool waitForQuery(frame::ReportWindow* window) {
    if (!window->resultModel->isRunning())
        return true;
    QSignalSpy ended(window, &frame::ReportWindow::queryEnded);
    return ended.wait(10000);
}

// Confirms the builder's rows as they are; records the rows' values first.
int confirmRows(QDialog* dialog, QStringList* values = nullptr) {
    // The cast is static, so the caller must register this handler only under the builder dialog's
    // name. Values are read from each row's Value column before confirm(), so values[1] in the
    // caller is the second row's value.
    auto* builder = static_cast<ConditionDialog*>(dialog);
    if (values)
        for (int row = 0; row < builder->model()->rowCount(); ++row)
            *values << builder->model()->index(row, ConditionModel::Value).data().toString();
    // Returns the dialog's result after confirm(), which the script hands back as the modal's exit
    // code.
    builder->confirm();
    return dialog->result();
}

// Collects the captions of tool buttons visible relative to the window, in the order findChildren
// returns them. The caller's QStringList comparison is order-sensitive, so the expected list
// checks order as well as presence.
QStringList visibleButtons(QWidget* window) {
    QStringList captions;
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (b->isVisibleTo(window))
            captions << b->text();
    return captions;
}

} // namespace

// Each test function runs once per engine row from initTestCase_data. init builds a fresh fixture
// for every function and row, and cleanup drops it, so database edits made in one case do not
// carry into the next.
class ReportsUiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void desktopOpensReports_data();
    void desktopOpensReports();
    void desktopChecksTheRight();
    void exportAndPrintWithHiddenColumn();

private:
    std::unique_ptr<summarytest::SummaryFixture> m_fixture;
    // Serves as the documents folder set in initTestCase; the export test writes its CSV here.
    QTemporaryDir m_files;
};

// registerWindows runs before any desktop entry is clicked, and the documents folder is only set
// once the temporary directory is verified.
void ReportsUiTest::initTestCase() {
    reports::registerWindows();
    QVERIFY(m_files.isValid());
    frame::setDocumentsFolder(m_files.path());
}

void ReportsUiTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void ReportsUiTest::init() {
    m_fixture = std::make_unique<summarytest::SummaryFixture>(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(*m_fixture);
}

void ReportsUiTest::cleanup() {
    m_fixture.reset();
}

void ReportsUiTest::cleanupTestCase() {
    TjsF::destroyInstance();
    TdateF::destroyInstance();
}

// Each row gives a desktop route, the opened window's objectName, its title label, the row count
// after confirming the builder unchanged, and the chart's month categories joined by commas. "-"
// marks a window expected to have no chartPane.
void ReportsUiTest::desktopOpensReports_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rows");       // after " 查询 " with the rows as the builder shows them
    QTest::addColumn<QString>("months"); // the chart's categories; "-" for no chart
    QTest::newRow("purchase inbound") << "purchaseInboundSummary"
                                      << "TFcghzb_rp"
                                      << "采购入库汇总表" << 2 << "2026-01";
    QTest::newRow("purchase order") << "purchaseOrderSummary"
                                    << "TFcgydhz_rp"
                                    << "采购预定汇总表" << 2 << "2026-01";
    // The date row holds the login date (2026-01-15): that day's sales only.
    QTest::newRow("sales by product") << "salesSummaryByProduct"
                                      << "TFxshzRP"
                                      << "销售出库汇总表" << 1 << "2026-01";
    QTest::newRow("sales by salesman") << "salesSummaryBySalesman"
                                       << "TFxsckhz_ywy_rp"
                                       << "销售出库汇总表（业务员）" << 2 << "2026-01";
    QTest::newRow("sales order") << "salesOrderSummary"
                                 << "TFxsydhzrp"
                                 << "销售预定汇总表" << 2 << "2026-01";
    QTest::newRow("transfer") << "transferSummary"
                              << "TFdbdhz_RP"
                              << "调拔单汇总表" << 2 << "-";
    QTest::newRow("other inbound") << "otherInboundSummary"
                                   << "TFqtrkhz_rp"
                                   << "其它入库汇总表" << 2 << "-";
    QTest::newRow("other outbound") << "otherOutboundSummary"
                                    << "TFqtckhz_rp"
                                    << "其它出库汇总表" << 2 << "-";
    QTest::newRow("purchase return") << "purchaseReturnSummary"
                                     << "TFcgthhz_rp"
                                     << "采购退货汇总表" << 2 << "2026-01";
    QTest::newRow("sales return") << "salesReturnSummary"
                                  << "TFxsthhz_rp"
                                  << "销售退货汇总表" << 2 << "2026-01";
    // The returns are rows of the reconciliations too: three of each partner in the fixture.
    QTest::newRow("purchase reconciliation") << "purchaseReconciliation"
                                             << "TFcgfkdzr_rp"
                                             << "采购付款对帐表" << 10 << "-";
    QTest::newRow("sales reconciliation") << "salesReconciliation"
                                          << "TFxsskdz_rp"
                                          << "销售收款对帐表" << 6 << "-";
}

void ReportsUiTest::desktopOpensReports() {
    QFETCH(QString, route);
    QFETCH(QString, windowClass);
    QFETCH(QString, title);
    QFETCH(int, rows);
    QFETCH(QString, months);
    testsupport::Workstation ws(m_fixture->set().location());
    QVERIFY(ws.logIn());
    shell::Navigator* nav = ws.window->navigator();
    // The desktop entry is found by objectName "caption_" plus the route, for example
    // caption_transferSummary.
    auto* entry = ws.window->findChild<QAbstractButton*>(QStringLiteral("caption_") + route);
    QVERIFY(entry);
    entry->click();
    auto* report = qobject_cast<ListWindow*>(nav->openWindows().value(0));
    QVERIFY(report);
    QCOMPARE(report->objectName(), windowClass);
    QVERIFY(report->windowState() & Qt::WindowMaximized);
    QCOMPARE(report->titleLabel->text(), title);
    QCOMPARE(report->resultModel->rowCount(), 0);
    // Only the two reconciliation windows hide 导出, so it is removed from the expected list just
    // for those classes.
    const bool reconciliation = windowClass == reports::kPurchaseReconciliation ||
                                windowClass == reports::kSalesReconciliation;
    QStringList buttons{"打印", "预览", " 查询 ", "栏目", "刷新", "导出", "返回"};
    if (reconciliation)
        buttons.removeAll(QStringLiteral("导出"));
    QCOMPARE(visibleButtons(report), buttons);
    // Compares whether the chartPane pointer is set with whether the row names months, so a chart
    // appearing on a "-" row fails too.
    QCOMPARE(bool(report->chartPane), months != QLatin1String("-"));

    // A second click opens a second window.
    entry->click();
    QCOMPARE(nav->openWindows().size(), 2);
    // Only the second window is closed; report still points at the first, which the rest of the
    // test drives.
    nav->openWindows().last()->close();

    DialogScript script;
    QStringList values;
    // The same builder name is answered for every row. Any other modal would be recorded in
    // unexpected(), which is checked before closing.
    script.handleOnce(QStringLiteral("TFcghzb_rp_sel"),
                      [&](QDialog* dialog) { return confirmRows(dialog, &values); });
    report->queryButton->click();
    QVERIFY(waitForQuery(report));
    QCOMPARE(report->resultModel->rowCount(), rows);
    // Only the sales-by-product builder is expected to fill its second row with the login date.
    // For every other window value(1) must be empty, which also holds when the builder has fewer
    // than two rows.
    QCOMPARE(values.value(1), windowClass == reports::kSalesSummaryByProduct
                                  ? QStringLiteral("2026-01-15")
                                  : QString());
    QCOMPARE(report->resultGrid->footerTexts().value(0), QStringLiteral("合计:"));
    if (report->chartPane)
        QTRY_COMPARE(report->chartPane->data().categories.join(QLatin1Char(',')), months);

    // 刷新 follows a document saved since; the chart with it.
    store::exec(m_fixture->db(), QStringLiteral("UPDATE rukudH SET RQ='2026-02-01' WHERE "
                                                "RKDID='cgrk100002'"));
    // The UPDATE moves one purchase inbound document into February before 刷新. Only the purchase
    // inbound summary's chart is then expected to gain 2026-02 beside 2026-01.
    report->refreshButton->click();
    QVERIFY(waitForQuery(report));
    if (windowClass == reports::kPurchaseInboundSummary)
        QTRY_COMPARE(report->chartPane->data().categories, (QStringList{"2026-01", "2026-02"}));
    QVERIFY(script.unexpected().isEmpty());
    report->closeButton->click();
}

void ReportsUiTest::desktopChecksTheRight() {
    // 李四 has every right but the purchase inbound summary's (202).
    testsupport::Builder(m_fixture->db())
        .user(QStringLiteral("009"), QStringLiteral("李四"), QString(), true,
              {QStringLiteral("202")});
    testsupport::Workstation ws(m_fixture->set().location());
    QVERIFY(ws.logIn(QStringLiteral("李四")));
    DialogScript script;
    ws.window->findChild<QAbstractButton*>(QStringLiteral("caption_purchaseInboundSummary"))
        ->click();
    // The refused click opens no window and raises exactly one prompt, which the script records
    // instead of blocking.
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().first().main, QStringLiteral("注意：您没有此项操作的权限!"));
    QVERIFY(ws.window->navigator()->openWindows().isEmpty());
    // Another report of the same page opens.
    ws.window->findChild<QAbstractButton*>(QStringLiteral("caption_purchaseOrderSummary"))->click();
    // The right is checked per entry, so a refusal on one report leaves the others of the page
    // usable by the same user.
    QCOMPARE(ws.window->navigator()->openWindows().size(), 1);
    QCOMPARE(ws.window->navigator()->openWindows().first()->objectName(),
             reports::kPurchaseOrderSummary);
}

void ReportsUiTest::exportAndPrintWithHiddenColumn() {
    // The navigator is built without a logged-in workstation, and the window is built on the stack
    // from the report definition. findReport's result is dereferenced, so that definition must
    // exist.
    shell::Navigator navigator(m_fixture->ctx(), nullptr, nullptr);
    ListWindow report(*reports::findReport(reports::kPurchaseInboundSummary), m_fixture->ctx(),
                      &navigator);
    report.show();
    DialogScript script;
    script.handleOnce(QStringLiteral("TFcghzb_rp_sel"),
                      [](QDialog* dialog) { return confirmRows(dialog); });
    report.queryButton->click();
    QVERIFY(waitForQuery(&report));
    // QTRY is used because the chart's data is still being filled after queryEnded; the later
    // chart page relies on it being non-empty.
    QTRY_VERIFY(!report.chartPane->data().isEmpty());
    // 栏目: 数量 (a column with a footer sum) unticked.
    script.handleOnce(QStringLiteral("TFlm"), [](QDialog* dialog) {
        // Unticking item 2 of the column list must leave the grid's column 2 hidden, checked right
        // after the dialog returns.
        dialog->findChild<QListWidget*>(QStringLiteral("CLBlm"))
            ->item(2)
            ->setCheckState(Qt::Unchecked);
        return int(QDialog::Accepted);
    });
    report.columnsButton->click();
    QVERIFY(report.resultGrid->isColumnHidden(2));

    const QString path = m_files.filePath(QStringLiteral("采购入库汇总.csv"));
    script.handleOnce(QStringLiteral("sd"), [&](QDialog* dialog) {
        qobject_cast<QFileDialog*>(dialog)->selectFile(path);
        return int(QDialog::Accepted);
    });
    // Export runs synchronously; the file dialog's answer selects path in the temporary folder, so
    // the file can be opened right after the click.
    report.exportButton->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Three leading bytes are skipped before decoding. Lines end with CRLF, so the split ends with
    // an empty element, and each data line ends with a comma, giving an empty last field.
    const QStringList lines =
        QString::fromUtf8(file.readAll().mid(3)).split(QStringLiteral("\r\n"));
    // The hidden 数量 column is absent from the headings, the rows and the totals line, while the 金额
    // sum stays 26.00 = 11.00 + 15.00.
    QCOMPARE(lines, (QStringList{"采购入库汇总报表", "商品编号,商品名称,单位,价格,金额,",
                                 "P01,钢笔,支,1.5714,11.00,", "P02,本子,本,3.0000,15.00,",
                                 "合计:,,,,26.00,", ""}));

    // The printed pages leave the column and its footer out; the chart follows the rows.
    const frame::BandReport pages = report.printedPages();
    QStringList headings;
    for (const frame::ReportBand& band : pages.header)
        if (band.name == QLatin1String("headings"))
            for (const frame::ReportItem& item : band.items)
                headings << item.text;
    QCOMPARE(headings, (QStringList{"商品编号", "商品名称", "单位", "价格", "金额"}));
    QStringList footer;
    // Footer keys f0..f4 follow the printed columns after the hidden one is dropped, so f4 holds
    // the 金额 sum. A missing key reads as an empty string.
    for (int c = 0; c < 5; ++c)
        footer << pages.values.value(QStringLiteral("f%1").arg(c));
    QCOMPARE(footer, (QStringList{"合计:", "", "", "", "26.00"}));
    // The printed footer aligns as the grid's: "合计:" centred, the sum to the right.
    QStringList aligned;
    for (const frame::ReportBand& band : pages.summary)
        if (band.name == QLatin1String("footerRow"))
            for (const frame::ReportItem& item : band.items)
                if (item.text == QLatin1String("f0") || item.text == QLatin1String("f4"))
                    aligned << item.text + QLatin1Char('=') +
                                   QString::number(int(item.align & Qt::AlignHorizontal_Mask));
    QCOMPARE(aligned, (QStringList{QStringLiteral("f0=%1").arg(int(Qt::AlignHCenter)),
                                   QStringLiteral("f4=%1").arg(int(Qt::AlignRight))}));
    // A positive appendix height marks the chart page, which is why the preview is expected to
    // have two pages: the rows and the chart.
    QVERIFY(pages.appendix.height > 0);
    report.previewButton->click();
    auto* preview = qobject_cast<TFrm_Print_temp*>(report.lastPreview());
    QVERIFY(preview);
    QTRY_COMPARE(preview->pageCount(), 2);
    preview->close();
    QVERIFY(script.unexpected().isEmpty());
}

// QTEST_MAIN creates a full application object, which the shown windows and dialogs need.
QTEST_MAIN(ReportsUiTest)
#include "tst_reports_ui.moc"
