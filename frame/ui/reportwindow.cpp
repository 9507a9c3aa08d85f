/*
 * Shows a report's rows in a grid fed by a ReportModel, under a banner with the title and the
 * query condition, with an optional chart pane beside it. runStatement() records the condition and
 * runs the model. The model's runStarted signal starts a progress timer, and every way a run can
 * end (finished, cancelled, failed) goes through runEnded(), which hides the progress, puts back
 * the sort marker, re-evaluates the buttons and emits queryEnded. With a chart, each statement the
 * model runs also runs a ChartQuery, and printing waits for it. Print, preview and export first
 * fetch every row; printing builds its pages from the grid, with the chart as an appendix page.
 */
#include "frame/ui/reportwindow.h"

#include "frame/core/gridtable.h"
#include "frame/core/reportchart.h"
#include "frame/ui/chartpane.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/gridprinter.h"
#include "frame/ui/modal.h"
#include "frame/ui/printwindow.h"
#include "frame/ui/toolbuttons.h"
#include "frame/ui/waitcursor.h"
#include "store/logincontext.h"
#include "store/sql.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace frame {

namespace {

// A query that ends within this time shows no progress.
constexpr int kProgressDelayMs = 300;
// The timer's tick interval. The panel appears on the first tick at or past kProgressDelayMs: the
// tick at 200 ms is too early, and the one at 400 ms shows it. After that each tick refreshes the
// row count and the elapsed time.
constexpr int kProgressStepMs = 200;

} // namespace

// buildUi() must run before the signal wiring: it creates the grid and, only when the descriptor
// names a chart, chartPane, which the check further down depends on.
ReportWindow::ReportWindow(const ReportDescriptor& descriptor, store::LoginContext& ctx,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), m_descriptor(descriptor), m_ctx(ctx) {
    setObjectName(descriptor.windowClass);
    setProperty("chrome", QStringLiteral("report"));
    setWindowTitle(descriptor.windowCaption());
    // The model is a child of the window and must exist before buildUi(), because the grid and the
    // cancel button are connected to it there.
    resultModel = new ReportModel(descriptor, this);
    resultModel->setObjectName(QStringLiteral("Qdata"));
    resultModel->setConnectionName(ctx.connectionName());
    buildUi();

    connect(resultModel, &ReportModel::runStarted, this, &ReportWindow::runStarted);
    // After a run, the first row becomes current when no row is current, so 联查 has a row to work
    // on.
    connect(resultModel, &ReportModel::runFinished, this, [this] {
        runEnded();
        if (resultModel->rowCount() > 0 && !resultGrid->currentIndex().isValid())
            resultGrid->selectRow(0);
    });
    connect(resultModel, &ReportModel::runCancelled, this, &ReportWindow::runEnded);
    connect(resultModel, &ReportModel::runFailed, this, [this](const QString& text) {
        runEnded();
        ModalRunner::error(this, QStringLiteral("查询失败：%1").arg(text));
    });
    connect(resultModel, &ReportModel::fetchFailed, this, [this](const QString& text) {
        ModalRunner::error(this, QStringLiteral("读取数据失败：%1").arg(text));
    });
    connect(resultModel, &ReportModel::footerChanged, this, &ReportWindow::refreshFooter);
    connect(resultModel, &ReportModel::sortChanged, this, &ReportWindow::showSortMarker);
    connect(resultModel, &QAbstractItemModel::modelReset, this, &ReportWindow::refreshButtons);
    // A sort keeps the chosen row chosen where it is among the rows shown.
    connect(resultModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_currentKey = resultModel->keyAt(currentRow()); });
    // Walks the new rows looking for the key saved before the reset and selects each match, so
    // with duplicate keys the last one wins. An empty saved key skips the loop, and the key is
    // cleared for the next reset.
    connect(resultModel, &QAbstractItemModel::modelReset, this, [this] {
        for (int row = 0; !m_currentKey.isEmpty() && row < resultModel->rowCount(); ++row)
            if (resultModel->keyAt(row) == m_currentKey)
                resultGrid->selectRow(row);
        m_currentKey.clear();
    });
    connect(resultModel, &QAbstractItemModel::rowsInserted, this, &ReportWindow::refreshButtons);
    // chartPane is non-null only when buildUi() made one; otherwise m_chartQuery stays null, which
    // refreshButtons() and closeEvent() check.
    if (chartPane) {
        m_chartQuery = new ChartQuery(descriptor, this);
        connect(resultModel, &ReportModel::statementRun, this, &ReportWindow::runChart);
        // The pane takes the figures only once the query has stopped running. The buttons are
        // re-evaluated on every change, so 打印 and 预览 come back when the chart is done.
        connect(m_chartQuery, &ChartQuery::changed, this, [this] {
            if (!m_chartQuery->isRunning())
                chartPane->setData(m_chartQuery->data());
            refreshButtons();
        });
        // On failure the pane is emptied and shows the driver's text as a note.
        connect(m_chartQuery, &ChartQuery::failed, this, [this](const QString& text) {
            chartPane->setData(ChartData());
            chartPane->setNote(QStringLiteral("统计图读取失败：%1").arg(text));
            refreshButtons();
        });
    }

    // The timer runs only between runStarted() and runEnded().
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressStepMs);
    connect(m_progressTimer, &QTimer::timeout, this, &ReportWindow::showProgress);

    // Each window fills the screen: a window manager maximises it, a bare X server at least
    // gets the size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    // Asked after the geometry is set, so the window is screen-sized even where maximising has no
    // effect.
    setWindowState(Qt::WindowMaximized);
    // Sets the buttons once before any query, so their states match the model from the start.
    refreshButtons();
}

ReportWindow::~ReportWindow() = default;

QToolButton* ReportWindow::toolButton(const QString& name, const QString& caption, int icon) {
    QToolButton* button = captionedToolButton(this, name, caption, icon);
    // A minimum width keeps short captions from giving narrow buttons.
    button->setMinimumWidth(56);
    return button;
}

void ReportWindow::buildUi() {
    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("reportBanner"));
    auto* icon = new QLabel(banner);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    productLabel = new QLabel(QStringLiteral("Velmora商务管理软件（报表）"), banner);
    productLabel->setObjectName(QStringLiteral("Label2"));
    titleLabel = new QLabel(m_descriptor.title, banner);
    titleLabel->setObjectName(QStringLiteral("Label3"));
    conditionLabel = new QLabel(banner);
    conditionLabel->setObjectName(QStringLiteral("Label1"));
    conditionLabel->setWordWrap(true);
    // The condition can be long: it wraps, and it can be selected and copied.
    conditionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titles = new QHBoxLayout;
    titles->addWidget(productLabel);
    titles->addSpacing(24);
    titles->addWidget(titleLabel);
    titles->addStretch();
    texts->addLayout(titles);
    texts->addWidget(conditionLabel);
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(10, 6, 10, 6);
    bannerLayout->addWidget(icon);
    bannerLayout->addSpacing(6);
    bannerLayout->addLayout(texts, 1);

    auto* tools = new QFrame(this);
    tools->setObjectName(QStringLiteral("reportTools"));
    printButton = toolButton(QStringLiteral("printButton"), QStringLiteral("打印"),
                             QStyle::SP_DialogSaveButton);
    previewButton = toolButton(QStringLiteral("previewButton"), QStringLiteral("预览"),
                               QStyle::SP_FileDialogContentsView);
    queryButton = toolButton(QStringLiteral("queryButton"), QStringLiteral(" 查询 "),
                             QStyle::SP_FileDialogListView);
    openDocumentButton = toolButton(QStringLiteral("openDocumentButton"), QStringLiteral("联查"),
                                    QStyle::SP_FileLinkIcon);
    columnsButton = toolButton(QStringLiteral("columnsButton"), QStringLiteral("栏目"),
                               QStyle::SP_FileDialogDetailedView);
    refreshButton = toolButton(QStringLiteral("refreshButton"), QStringLiteral("刷新"),
                               QStyle::SP_BrowserReload);
    exportButton =
        toolButton(QStringLiteral("exportButton"), QStringLiteral("导出"), QStyle::SP_DriveFDIcon);
    closeButton =
        toolButton(QStringLiteral("closeButton"), QStringLiteral("返回"), QStyle::SP_ArrowBack);
    // Hidden buttons are still created, connected and enabled or disabled by refreshButtons().
    queryButton->setVisible(m_descriptor.queryButton);
    openDocumentButton->setVisible(m_descriptor.opensDocuments());
    exportButton->setVisible(m_descriptor.exportButton);
    connect(printButton, &QToolButton::clicked, this, &ReportWindow::printList);
    connect(previewButton, &QToolButton::clicked, this, &ReportWindow::previewList);
    connect(queryButton, &QToolButton::clicked, this, &ReportWindow::query);
    // 查询 has the key every report window shares (frame/ui/toolbuttons.h).
    bindToolKey(this, queryButton, ToolKey::Query);
    connect(openDocumentButton, &QToolButton::clicked, this, &ReportWindow::openDocument);
    connect(columnsButton, &QToolButton::clicked, this, &ReportWindow::chooseColumns);
    connect(refreshButton, &QToolButton::clicked, this, &ReportWindow::refresh);
    connect(exportButton, &QToolButton::clicked, this, &ReportWindow::exportList);
    connect(closeButton, &QToolButton::clicked, this, &ReportWindow::closeWindow);
    auto* toolLayout = new QHBoxLayout(tools);
    toolLayout->setContentsMargins(4, 2, 4, 2);
    toolLayout->setSpacing(2);
    for (QToolButton* b : {printButton, previewButton, queryButton, openDocumentButton,
                           columnsButton, refreshButton, exportButton, closeButton})
        toolLayout->addWidget(b);
    toolLayout->addStretch();

    progressPanel = new QFrame(this);
    progressPanel->setObjectName(QStringLiteral("queryProgress"));
    progressBar = new QProgressBar(progressPanel);
    // A 0..0 range makes the bar a busy indicator, since the total row count is not known while
    // reading.
    progressBar->setRange(0, 0);
    progressBar->setMaximumWidth(240);
    progressBar->setTextVisible(false);
    progressLabel = new QLabel(progressPanel);
    progressLabel->setObjectName(QStringLiteral("progressLabel"));
    cancelQueryButton = new QPushButton(QStringLiteral("取消"), progressPanel);
    cancelQueryButton->setObjectName(QStringLiteral("cancelQueryButton"));
    // Cancelling goes straight to the model; the window learns of it through runCancelled, which
    // leads to runEnded().
    connect(cancelQueryButton, &QPushButton::clicked, resultModel, &ReportModel::cancel);
    auto* progressLayout = new QHBoxLayout(progressPanel);
    progressLayout->setContentsMargins(8, 3, 8, 3);
    progressLayout->addWidget(progressBar);
    progressLayout->addWidget(progressLabel);
    progressLayout->addWidget(cancelQueryButton);
    progressLayout->addStretch();
    progressPanel->hide();

    resultGrid = new DataGrid(this);
    resultGrid->setObjectName(QStringLiteral("DBlist"));
    resultGrid->setModel(resultModel);
    resultGrid->setUpReadOnly(QColor::fromRgb(m_descriptor.selection), Qt::white);
    resultGrid->setShowGrid(true);
    QHeaderView* header = resultGrid->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Column -1 means no column is marked until the model sorts.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // A title click asks the model to sort. The header's own marker change is then replaced on the
    // next event-loop turn by showSortMarker().
    connect(header, &QHeaderView::sectionClicked, resultModel, &ReportModel::clickTitle);
    // The marker follows the rows, not the click: a sort that has not ended yet, or that was
    // cancelled, keeps the marker of the order shown.
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this] { QTimer::singleShot(0, this, &ReportWindow::showSortMarker); });
    const QColor selection = QColor::fromRgb(m_descriptor.selection);
    // DataGrid::totalRowsRed supplies the total-row colours. A selected row takes the descriptor's
    // selection background and white text, unless the total rule already gave a text colour, so a
    // selected total row keeps its colour.
    resultGrid->setRowColours([selection](const QModelIndex& index, bool selected) {
        RowColours colours = DataGrid::totalRowsRed(index, selected);
        if (selected) {
            colours.background = selection;
            if (!colours.text.isValid())
                colours.text = Qt::white;
        }
        return colours;
    });
    const QFontMetrics metrics(resultGrid->font());
    for (int c = 0; c < m_descriptor.columns.size(); ++c) {
        const GridColumn& column = m_descriptor.columns[c];
        // A descriptor width above 0 wins. Otherwise the title's width plus 28 px, at least 70: a
        // 30 px title gives max(58, 70) = 70, a 60 px title gives 88.
        const int fit = std::max(metrics.horizontalAdvance(column.title) + 28, 70);
        resultGrid->setColumnWidth(c, column.width > 0 ? column.width : fit);
        resultGrid->setColumnHidden(c, column.hidden);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner);
    layout->addWidget(tools);
    layout->addWidget(progressPanel);
    // The grid and its footer; with a chart, in a splitter beside it.
    auto* gridBox = new QWidget(this);
    auto* gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(resultGrid, 1);
    // With a chart, the splitter shares space 3:2 between grid and chart, and neither side can be
    // collapsed away.
    if (m_descriptor.chart.isEmpty()) {
        layout->addWidget(gridBox, 1);
    } else {
        auto* splitter = new QSplitter(Qt::Horizontal, this);
        splitter->setObjectName(QStringLiteral("reportSplitter"));
        chartPane = new ChartPane(m_descriptor.chart, splitter);
        splitter->addWidget(gridBox);
        splitter->addWidget(chartPane);
        splitter->setStretchFactor(0, 3);
        splitter->setStretchFactor(1, 2);
        splitter->setChildrenCollapsible(false);
        layout->addWidget(splitter, 1);
    }
    // Caption cells are centred, and the other cells are aligned right or left by their column's
    // kind. refreshFooter() fills the texts once at build time; later updates come from
    // footerChanged.
    if (m_descriptor.footer) {
        GridStrip* footer = resultGrid->footerStrip();
        footer->setObjectName(QStringLiteral("footer"));
        QVector<Qt::Alignment> alignments;
        for (const GridColumn& column : m_descriptor.columns)
            alignments << (column.footer == FooterKind::Caption
                               ? Qt::AlignCenter
                               : (alignsRight(column.kind) ? Qt::AlignRight : Qt::AlignLeft));
        footer->setAlignments(alignments);
        gridLayout->addWidget(footer);
        refreshFooter();
    }
}

// The condition is set before the run, so later prints and exports carry the condition of the rows
// being read.
void ReportWindow::runStatement(const ReportStatement& statement, const QString& condition) {
    conditionLabel->setText(condition);
    resultModel->run(statement);
}

QString ReportWindow::condition() const {
    return conditionLabel->text();
}

// Maps the grid's current index through sourceIndex to the model's row, so the row indexes
// resultModel even when the view's order differs; -1 when no row is current.
int ReportWindow::currentRow() const {
    const QModelIndex current = resultGrid->currentIndex();
    return current.isValid() ? resultGrid->sourceIndex(current).row() : -1;
}

// --- Running ---------------------------------------------------------------------------------

void ReportWindow::runStarted() {
    // The start time that showProgress() measures elapsed time from.
    m_startedAt = QDateTime::currentMSecsSinceEpoch();
    m_progressTimer->start();
    refreshButtons();
}

// Does nothing after the run has ended or before kProgressDelayMs. At 1234 ms the label reads 用时
// 1.2 秒, with one decimal.
void ReportWindow::showProgress() {
    if (!resultModel->isRunning())
        return;
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_startedAt;
    if (elapsed < kProgressDelayMs)
        return;
    progressLabel->setText(QStringLiteral("正在查询…  已读取 %1 行，用时 %2 秒")
                               .arg(resultModel->rowsRead())
                               .arg(elapsed / 1000.0, 0, 'f', 1));
    progressPanel->show();
}

// showSortMarker() puts the header marker back on the model's actual order, so a cancelled or
// failed sort does not leave a marker on the clicked column.
void ReportWindow::runEnded() {
    m_progressTimer->stop();
    progressPanel->hide();
    showSortMarker();
    refreshButtons();
    Q_EMIT queryEnded();
}

// While a query runs, only 栏目 and 返回 stay usable among the handled buttons. 刷新 also needs a
// statement already run, 联查 needs rows, and 打印 and 预览 also wait for the chart.
void ReportWindow::refreshButtons() {
    const bool running = resultModel->isRunning();
    const bool rows = resultModel->rowCount() > 0;
    // The printed pages carry the chart: they wait for its figures as for the rows.
    const bool charting = m_chartQuery && m_chartQuery->isRunning();
    queryButton->setEnabled(!running);
    refreshButton->setEnabled(!running && resultModel->hasStatement());
    printButton->setEnabled(!running && !charting);
    previewButton->setEnabled(!running && !charting);
    exportButton->setEnabled(!running);
    openDocumentButton->setEnabled(!running && rows);
}

// Only a window with a footer updates it.
void ReportWindow::refreshFooter() {
    if (m_descriptor.footer)
        resultGrid->setFooterTexts(resultModel->footerTexts());
}

// Clears the pane and shows a note, then runs the chart on the same database and statement as the
// rows.
void ReportWindow::runChart() {
    chartPane->setData(ChartData());
    chartPane->setNote(QStringLiteral("正在统计…"));
    m_chartQuery->run(resultModel->database(), resultModel->statement());
    refreshButtons();
}

void ReportWindow::showSortMarker() {
    QHeaderView* header = resultGrid->horizontalHeader();
    // Blocking the header's signals keeps this setSortIndicator from firing sortIndicatorChanged,
    // which would queue another showSortMarker() call and loop.
    const QSignalBlocker block(header);
    header->setSortIndicator(resultModel->sortColumn(), resultModel->sortOrder());
}

// --- Tool bar --------------------------------------------------------------------------------

void ReportWindow::query() {}

void ReportWindow::openDocument() {}

// Print, preview and export work on every row, so the rows not yet read are fetched first under a
// wait cursor. A DbError is reported and false returned, so the caller stops.
bool ReportWindow::fetchAllRows() {
    try {
        const WaitCursor wait;
        resultModel->fetchAll();
        return true;
    } catch (const store::DbError& e) {
        ModalRunner::error(this, QStringLiteral("读取数据失败：%1").arg(e.driverText()));
        return false;
    }
}

// Pages are laid out from the grid as shown, with the title and the condition.
BandReport ReportWindow::printedPages() const {
    GridPrinter printer(resultGrid);
    printer.setTitle(m_descriptor.printTitle);
    printer.setCondition(conditionLabel->text());
    BandReport report = printer.report();
    if (chartPane) {
        // The chart takes a page of its own after the rows: the page's width, at most
        // three quarters of it high, so its text keeps a readable size.
        const QSizeF area = report.pageLayout().paintRect(QPageLayout::Millimeter).size();
        // With a 190 × 277 mm paint area and a 10 mm page footer: min(277 − 10 − 4, 190 × 0.75 +
        // 10) = min(263, 152.5) = 152.5 mm high.
        const double height =
            std::min(area.height() - report.pageFooter.height - 4, area.width() * 0.75 + 10);
        report.appendix = chartPane->printBand(m_descriptor.printTitle, area.width(), height);
    }
    return report;
}

// An empty result with cancelled still false means printing failed; a cancel shows nothing.
void ReportWindow::printList() {
    if (!fetchAllRows())
        return;
    bool cancelled = false;
    if (printNow(printedPages(), this, &cancelled).isEmpty() && !cancelled)
        ModalRunner::error(this, QStringLiteral("打印失败：无法打开打印机。"));
}

// Each preview opens a new, non-modal window; m_preview holds the latest one.
void ReportWindow::previewList() {
    if (fetchAllRows())
        m_preview = TFrm_Print_temp::preview(printedPages(), this);
}

void ReportWindow::chooseColumns() {
    resultGrid->chooseColumns();
}

void ReportWindow::refresh() {
    resultModel->rerun();
}

// The file is chosen before any rows are fetched, so cancelling the dialog (an empty path) costs
// no fetch.
void ReportWindow::exportList() {
    // The file chosen is replaced, as the user asked for it by name.
    const QString path =
        chooseSaveFile(this, QStringLiteral("sd"), QStringLiteral("导出"), kExportFilters,
                       QStringLiteral("csv"), m_descriptor.exportTitle + QStringLiteral(".csv"));
    if (path.isEmpty() || !fetchAllRows())
        return;
    QString error;
    if (!exportGrid(resultGrid, m_descriptor.exportTitle, conditionLabel->text(), path, &error))
        ModalRunner::error(this, QStringLiteral("导出失败：无法写入文件“%1”。%2").arg(path, error));
}

void ReportWindow::closeWindow() {
    close();
}

// Any running row query and chart query are cancelled before the window closes.
void ReportWindow::closeEvent(QCloseEvent* event) {
    resultModel->cancel();
    if (m_chartQuery)
        m_chartQuery->cancel();
    QWidget::closeEvent(event);
}

} // namespace frame
