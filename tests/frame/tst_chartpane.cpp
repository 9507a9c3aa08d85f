// The chart pane of the report window: the chart's statement and figures (by month of a date
// or by a column's value, over the report's rows or over a base query of its own with the
// report's conditions bound again), the pane following every statement the window runs
// (查询, 刷新), and the chart printed on a page of its own after the rows.

#include "frame/core/reportchart.h"
#include "frame/ui/chartpane.h"
#include "frame/ui/printwindow.h"
#include "frame/ui/reportwindow.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QPdfWriter>
#include <QPrinter>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>
#include <QtTest>

using frame::ChartData;
using frame::ChartGrouping;
using frame::ChartKind;
using frame::ChartQuery;
using frame::ReportDescriptor;
using frame::ReportStatement;

Q_DECLARE_METATYPE(frame::ChartSpec)

namespace {

// Lines of a month: product, date, amount. One line's product holds a quote.
const char* const kLines = "select prod, rq, je from sales";

ReportDescriptor byProduct() {
    ReportDescriptor d;
    d.windowClass = QStringLiteral("TChartTest");
    d.title = QStringLiteral("销售图表");
    d.printTitle = d.title;
    d.baseQuery =
        QStringLiteral("select prod, sum(je) as myje from(%1) myview").arg(QLatin1String(kLines));
    d.tail = QStringLiteral("group by prod");
    d.footer = true;
    frame::GridColumn prod;
    prod.field = QStringLiteral("prod");
    prod.title = QStringLiteral("商品");
    frame::GridColumn amount;
    amount.field = QStringLiteral("myje");
    amount.title = QStringLiteral("金额");
    amount.kind = frame::CellKind::Money;
    amount.footer = frame::FooterKind::Sum;
    d.columns = {prod, amount};
    return d;
}

frame::ChartSpec spec(ChartGrouping grouping, const QString& category, const QString& value,
                      const QString& baseQuery = QString()) {
    frame::ChartSpec c;
    c.kind = ChartKind::Bar;
    c.title = QStringLiteral("金额");
    c.category = category;
    c.grouping = grouping;
    c.values = {{value, QStringLiteral("金额")}};
    c.baseQuery = baseQuery;
    return c;
}

// The report's statement as the builder makes it: the base query, then the condition lines
// with their values bound.
ReportStatement statementOf(const ReportDescriptor& d, const QString& conditions = QString(),
                            const QVariantList& values = {}) {
    ReportStatement s;
    s.body = conditions.isEmpty() ? d.baseQuery : d.baseQuery + QLatin1Char('\n') + conditions;
    s.values = values;
    s.tail = d.tail;
    return s;
}

bool waitForChart(ChartQuery& query) {
    if (!query.isRunning())
        return true;
    QSignalSpy changed(&query, &ChartQuery::changed);
    return changed.wait(10000);
}

QString figuresOf(const ChartData& data) {
    QStringList texts;
    for (int c = 0; c < data.categories.size(); ++c)
        texts << data.categories[c] + QLatin1Char('=') +
                     QString::number(data.series.value(0).value(c), 'f', 2);
    return texts.join(QLatin1Char(' '));
}

} // namespace

class ChartPaneTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void figures_data();
    void figures();
    void manyCategories();
    void valuesOnTheBarsAndTheUnitOnTheAxis_data();
    void valuesOnTheBarsAndTheUnitOnTheAxis();
    void narrowRangeLabelsItsTicksApart_data();
    void narrowRangeLabelsItsTicksApart();
    void windowChartFollowsQuery();
    void chartPrintsOnAPageOfItsOwn();

private:
    std::unique_ptr<testsupport::TempAccountSet> m_set;
};

void ChartPaneTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void ChartPaneTest::init() {
    m_set = std::make_unique<testsupport::TempAccountSet>(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(*m_set);
    const QSqlDatabase db = m_set->db();
    store::exec(db, QStringLiteral("CREATE TABLE sales (prod TEXT, rq TEXT, je REAL)"));
    const struct {
        const char* prod;
        const char* rq;
        double je;
    } rows[] = {{"A", "2026-01-05", 100},  {"B", "2026-01-31", 50},   {"A", "2026-02-01", 30},
                {"O'B", "2026-02-14", 20}, {"B", "2026-03-10", -5.5}, {"A", "2025-12-31", 7}};
    for (const auto& r : rows)
        store::exec(db, QStringLiteral("INSERT INTO sales VALUES (?, ?, ?)"),
                    {QString::fromUtf8(r.prod), QString::fromLatin1(r.rq), r.je});
}

void ChartPaneTest::figures_data() {
    QTest::addColumn<frame::ChartSpec>("chart");
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected");
    const QString lines =
        QStringLiteral("select rq, je from(%1) myview").arg(QLatin1String(kLines));
    QTest::newRow("by the report's rows, a bar per product")
        << spec(ChartGrouping::Value, QStringLiteral("prod"), QStringLiteral("myje")) << QString()
        << QVariantList() << "A=137.00 B=44.50 O'B=20.00";
    QTest::newRow("by month of the lines, over the year end")
        << spec(ChartGrouping::Month, QStringLiteral("rq"), QStringLiteral("je"), lines)
        << QString() << QVariantList() << "2025-12=7.00 2026-01=150.00 2026-02=50.00 2026-03=-5.50";
    QTest::newRow("by month, the report's conditions bound again")
        << spec(ChartGrouping::Month, QStringLiteral("rq"), QStringLiteral("je"), lines)
        << "where  (rq >=?) and (rq <=?)"
        << QVariantList{QStringLiteral("2026-01-31"), QStringLiteral("2026-02-14")}
        << "2026-01=50.00 2026-02=50.00";
    QTest::newRow("a value holding a quote is matched literally")
        << spec(ChartGrouping::Month, QStringLiteral("rq"), QStringLiteral("je"), lines)
        << "where  (prod =?)" << QVariantList{QStringLiteral("O'B")} << "2026-02=20.00";
    QTest::newRow("no rows: no categories")
        << spec(ChartGrouping::Month, QStringLiteral("rq"), QStringLiteral("je"), lines)
        << "where  (prod =?)" << QVariantList{QStringLiteral("none")} << "";
}

void ChartPaneTest::figures() {
    QFETCH(frame::ChartSpec, chart);
    QFETCH(QString, conditions);
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    ReportDescriptor d = byProduct();
    d.chart = chart;
    ChartQuery query(d);
    query.run(m_set->db(), statementOf(d, conditions, values));
    QVERIFY(waitForChart(query));
    QCOMPARE(figuresOf(query.data()), expected);
}

void ChartPaneTest::manyCategories() {
    // 40 products: the 29 largest keep their order, the 11 smallest sum up under 其他.
    frame::RowTable rows(2);
    double smallest = 0;
    for (int p = 1; p <= 40; ++p) {
        const double amount = p % 2 ? 100.0 * p : p; // odd products large, even ones small
        rows.appendRow({QStringLiteral("P%1").arg(p, 2, 10, QLatin1Char('0')), amount});
    }
    const frame::ChartSpec chart =
        spec(ChartGrouping::Value, QStringLiteral("prod"), QStringLiteral("myje"));
    const ChartData data = frame::chartDataOf(chart, rows);
    QCOMPARE(data.categories.size(), frame::kChartCategories);
    QCOMPARE(data.categories.first(), QStringLiteral("P01"));
    QCOMPARE(data.categories.last(), QStringLiteral("其他"));
    // Kept: the 20 odd products and the 9 largest even ones (P24..P40); the rest is P02..P22.
    QVERIFY(!data.categories.contains(QStringLiteral("P22")));
    QVERIFY(data.categories.contains(QStringLiteral("P24")));
    for (int p = 2; p <= 22; p += 2)
        smallest += p;
    QCOMPARE(data.series[0].last(), smallest);
    double total = 0;
    for (double v : data.series[0])
        total += v;
    QCOMPARE(total, 100.0 * 400 + 420); // nothing lost: odd 1..39 x100, even 2..40
    // Months are never lumped.
    const frame::ChartSpec byMonth =
        spec(ChartGrouping::Month, QStringLiteral("rq"), QStringLiteral("je"));
    QCOMPARE(frame::chartDataOf(byMonth, rows).categories.size(), 40);
}

void ChartPaneTest::valuesOnTheBarsAndTheUnitOnTheAxis_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("axisTitle");
    QTest::newRow("bars in yuan") << int(frame::ChartKind::Bar) << "元"
                                  << "金额（元）";
    QTest::newRow("line in yuan") << int(frame::ChartKind::Line) << "元"
                                  << "金额（元）";
    QTest::newRow("no unit") << int(frame::ChartKind::Bar) << QString() << "金额";
}

void ChartPaneTest::valuesOnTheBarsAndTheUnitOnTheAxis() {
    // A reader sees each bar's (or point's) value, at the fen, and what the values are
    // counted in, without reading them off the axis.
    QFETCH(int, kind);
    QFETCH(QString, unit);
    QFETCH(QString, axisTitle);
    frame::ChartSpec chart =
        spec(ChartGrouping::Value, QStringLiteral("prod"), QStringLiteral("myje"));
    chart.kind = frame::ChartKind(kind);
    chart.values = {{QStringLiteral("myje"), QStringLiteral("金额")}};
    chart.unit = unit;
    frame::ChartPane pane(chart);
    ChartData data;
    data.categories = {QStringLiteral("A"), QStringLiteral("B")};
    data.series = {{1234.5678, 2.675}};
    pane.setData(data);
    const QList<QAbstractSeries*> series = pane.chart()->series();
    QCOMPARE(series.size(), 1);
    if (auto* bars = qobject_cast<QBarSeries*>(series.first())) {
        QVERIFY(bars->isLabelsVisible());
        QCOMPARE(bars->labelsFormat(), QStringLiteral("@value"));
        QCOMPARE(bars->barSets().first()->at(0), 1234.57);
        QCOMPARE(bars->barSets().first()->at(1), 2.68);
    } else {
        auto* line = qobject_cast<QLineSeries*>(series.first());
        QVERIFY(line);
        QVERIFY(line->pointLabelsVisible());
        QCOMPARE(line->at(0).y(), 1234.57);
    }
    const QList<QAbstractAxis*> axes = pane.chart()->axes(Qt::Vertical);
    QCOMPARE(axes.size(), 1);
    QCOMPARE(axes.first()->titleText(), axisTitle);
    QCOMPARE(static_cast<QValueAxis*>(axes.first())->labelFormat(), QStringLiteral("%.0f"));
}

void ChartPaneTest::narrowRangeLabelsItsTicksApart_data() {
    QTest::addColumn<QVector<double>>("figures");
    QTest::addColumn<QString>("format");
    QTest::newRow("every figure 0") << QVector<double>{0.0} << "%.2f";
    QTest::newRow("a few yuan") << QVector<double>{1.5, 3.25} << "%.2f";
    QTest::newRow("thousands") << QVector<double>{1500.0, 3200.0} << "%.0f";
}

void ChartPaneTest::narrowRangeLabelsItsTicksApart() {
    // Ticks between whole numbers are labelled with decimals, so no two read alike.
    QFETCH(QVector<double>, figures);
    QFETCH(QString, format);
    frame::ChartPane pane(
        spec(ChartGrouping::Value, QStringLiteral("prod"), QStringLiteral("myje")));
    ChartData data;
    for (int i = 0; i < figures.size(); ++i)
        data.categories << QString::number(i + 1);
    data.series = {figures};
    pane.setData(data);
    auto* axis = static_cast<QValueAxis*>(pane.chart()->axes(Qt::Vertical).value(0));
    QVERIFY(axis);
    QCOMPARE(axis->labelFormat(), format);
}

void ChartPaneTest::windowChartFollowsQuery() {
    ReportDescriptor d = byProduct();
    d.chart = spec(ChartGrouping::Month, QStringLiteral("rq"), QStringLiteral("je"),
                   QStringLiteral("select rq, je from(%1) myview").arg(QLatin1String(kLines)));
    frame::ReportWindow window(d, m_set->ctx());
    window.show();
    auto* pane = window.findChild<frame::ChartPane*>(QStringLiteral("chartPane"));
    QVERIFY(pane);
    QVERIFY(window.findChild<QSplitter*>(QStringLiteral("reportSplitter")));
    QVERIFY(pane->data().isEmpty()); // nothing before the first query
    // The figures come from a background read, which a busy machine may hold up for a while.
    constexpr int kWait = 20000;

    // 查询 with a condition: the chart shows the months of the selected lines.
    window.runStatement(statementOf(d, QStringLiteral("where  (prod =?)"), {QStringLiteral("A")}),
                        QStringLiteral("查询条件: "));
    QTRY_COMPARE_WITH_TIMEOUT(figuresOf(pane->data()),
                              QStringLiteral("2025-12=7.00 2026-01=100.00 2026-02=30.00"), kWait);
    QTRY_VERIFY(pane->note().isEmpty());
    // The chart shown draws the same figures.
    auto* bars = qobject_cast<QBarSeries*>(pane->chart()->series().value(0));
    QVERIFY(bars);
    QCOMPARE(bars->barSets().value(0)->count(), 3);
    QCOMPARE(bars->barSets().value(0)->at(1), 100.0);

    // 刷新 after a change: the chart follows.
    store::exec(m_set->db(), QStringLiteral("INSERT INTO sales VALUES ('A', '2026-03-01', 1000)"));
    // 刷新 is offered once the grid's own read has ended; the chart may be drawn before it.
    QTRY_VERIFY_WITH_TIMEOUT(window.refreshButton->isEnabled(), kWait);
    window.refreshButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        figuresOf(pane->data()),
        QStringLiteral("2025-12=7.00 2026-01=100.00 2026-02=30.00 2026-03=1000.00"), kWait);

    // A new query without conditions: every line again. Sorting the grid reads nothing anew.
    window.runStatement(statementOf(d), QStringLiteral("查询条件: "));
    QTRY_COMPARE_WITH_TIMEOUT(
        figuresOf(pane->data()),
        QStringLiteral("2025-12=7.00 2026-01=150.00 2026-02=50.00 2026-03=994.50"), kWait);
    QTRY_VERIFY(!window.resultModel->isRunning());
    QSignalSpy statements(window.resultModel, &frame::ReportModel::statementRun);
    window.resultModel->clickTitle(1);
    QCOMPARE(statements.count(), 0);

    // A statement the chart cannot run leaves an empty chart with a note, not a crash.
    ReportDescriptor broken = d;
    broken.chart.category = QStringLiteral("nosuchcolumn");
    frame::ReportWindow other(broken, m_set->ctx());
    other.show();
    other.runStatement(statementOf(broken), QString());
    QTRY_VERIFY(other.chartPane->note().startsWith(QStringLiteral("统计图读取失败")));
    QVERIFY(other.chartPane->data().isEmpty());
    QTRY_COMPARE(other.resultModel->rowCount(), 3); // the report itself is intact
}

void ChartPaneTest::chartPrintsOnAPageOfItsOwn() {
    ReportDescriptor d = byProduct();
    d.chart = spec(ChartGrouping::Value, QStringLiteral("prod"), QStringLiteral("myje"));
    frame::ReportWindow window(d, m_set->ctx());
    window.show();
    window.runStatement(statementOf(d), QStringLiteral("查询条件: "));
    // Printing waits for the chart's figures as for the rows (read at once on a file, in the
    // background on a server).
    const bool chartThere = window.chartPane->data().categories.size() == 3;
    QCOMPARE(window.printButton->isEnabled(), chartThere && !window.resultModel->isRunning());
    QCOMPARE(window.previewButton->isEnabled(), window.printButton->isEnabled());
    QTRY_COMPARE(window.chartPane->data().categories.size(), 3);
    QTRY_VERIFY(window.printButton->isEnabled() && window.previewButton->isEnabled());

    const frame::BandReport pages = window.printedPages();
    QVERIFY(pages.appendix.height > 0);
    const QSizeF area = pages.pageLayout().paintRect(QPageLayout::Millimeter).size();
    const QVector<frame::ReportPage> laid = frame::paginate(pages, area);
    QCOMPARE(laid.size(), 2);
    QVERIFY(laid[0].summary && !laid[0].appendix);
    QVERIFY(laid[1].appendix && laid[1].rowCount == 0);

    // Preview shows the chart's page after the rows.
    window.previewButton->click();
    auto* preview = qobject_cast<TFrm_Print_temp*>(window.lastPreview());
    QVERIFY(preview);
    QTRY_COMPARE(preview->pageCount(), 2);
    preview->close();

    // A PDF of the pages has the chart's page, drawn (a chart adds far more than its title).
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(pages.pageLayout());
    printer.setOutputFileName(dir.filePath(QStringLiteral("chart.pdf")));
    QCOMPARE(frame::printReport(pages, &printer), 2);
    frame::BandReport noChart = pages;
    noChart.appendix = frame::ReportBand();
    QPrinter plain(QPrinter::HighResolution);
    plain.setOutputFormat(QPrinter::PdfFormat);
    plain.setPageLayout(pages.pageLayout());
    plain.setOutputFileName(dir.filePath(QStringLiteral("plain.pdf")));
    QCOMPARE(frame::printReport(noChart, &plain), 1);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("chart.pdf"))).size() >
            QFileInfo(dir.filePath(QStringLiteral("plain.pdf"))).size() + 2000);

    // A report without a chart has no pane and no chart page.
    ReportDescriptor none = byProduct();
    frame::ReportWindow plainWindow(none, m_set->ctx());
    QVERIFY(!plainWindow.chartPane);
    QVERIFY(!plainWindow.findChild<frame::ChartPane*>());
    QCOMPARE(plainWindow.printedPages().appendix.height, 0.0);
}

QTEST_MAIN(ChartPaneTest)
#include "tst_chartpane.moc"
