#pragma once
// The report window: the one window of every list and report, configured by a descriptor
// (frame/core/reportdescriptor.h).
//
// Layout (objectNames in brackets):
//   banner     the product caption (Label2), the window's title (Label3) and the conditions
//              of the last query (Label1, white)
//   tool bar   打印 (printButton), 预览 (previewButton), " 查询 " (queryButton), 联查
//              (openDocumentButton), 栏目 (columnsButton), 刷新 (refreshButton), 导出
//              (exportButton), 返回 (closeButton); the descriptor hides 查询, 联查 and 导出
//   progress   while a query runs longer than a moment: what it has read and 取消
//              (queryProgress, cancelQueryButton)
//   grid       resultGrid: read-only, whole rows, sorted by a click on a column title (the marker
//              shows the order); the selected row white on the descriptor's colour, a row
//              whose first field reads 合计 in red; the footer row below it where the
//              descriptor has one
//   chart      beside the grid in a splitter (reportSplitter), where the descriptor asks for
//              one: chartPane (frame/ui/chartpane.h), read anew with every statement the
//              window runs and printed on a page after the rows
//
// The grid shows the window's query resultModel (frame/core/reportmodel.h): empty until the first
// query, which runs in the background while the window stays usable. 刷新 runs the current
// query again. Printing and preview go through the grid printer (frame/ui/gridprinter.h)
// with the print title and the condition line; export writes the visible columns to a CSV
// file (frame/core/gridtable.h). " 查询 " and 联查 are the subclass's (query(),
// openDocument()): the condition builders and the document windows live above this layer.
//
// The window is a top-level window, shown maximised; closing it stops a running query.

#include "frame/core/reportdescriptor.h"
#include "frame/core/reportmodel.h"
#include "frame/ui/bandreport.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace store {
class LoginContext;
}

namespace frame {

class ChartPane;
class ChartQuery;
class DataGrid;

class ReportWindow : public QWidget {
    Q_OBJECT
public:
    ReportWindow(const ReportDescriptor& descriptor, store::LoginContext& ctx,
                 QWidget* parent = nullptr);
    ~ReportWindow() override;

    const ReportDescriptor& descriptor() const { return m_descriptor; }
    store::LoginContext& ctx() const { return m_ctx; }

    // Runs `statement` and shows `condition` (the builder's summary) in the banner.
    void runStatement(const ReportStatement& statement, const QString& condition);
    QString condition() const;
    // The model row of the grid's current row; -1 when there is none.
    int currentRow() const;
    // The pages 打印 and 预览 show: the print title, the condition line, the rows fetched so
    // far with the footer, then the chart's page where there is a chart.
    // A window may print its rows otherwise (a statement prints as a letter).
    virtual BandReport printedPages() const;
    // The print window of the last preview (null when closed).
    QWidget* lastPreview() const { return m_preview; }

    // Banner.
    QLabel* productLabel = nullptr;   // Label2 "Velmora商务管理软件（报表）"
    QLabel* titleLabel = nullptr;     // Label3 the title
    QLabel* conditionLabel = nullptr; // Label1 the conditions of the last query

    // Tool bar.
    QToolButton* printButton = nullptr;
    QToolButton* previewButton = nullptr;
    QToolButton* queryButton = nullptr;
    QToolButton* openDocumentButton = nullptr;
    QToolButton* columnsButton = nullptr;
    QToolButton* refreshButton = nullptr;
    QToolButton* exportButton = nullptr;
    QToolButton* closeButton = nullptr;

    // Progress of a running query.
    QFrame* progressPanel = nullptr; // queryProgress
    QProgressBar* progressBar = nullptr;
    QLabel* progressLabel = nullptr;
    QPushButton* cancelQueryButton = nullptr;

    DataGrid* resultGrid = nullptr;     // DBlist the query's rows
    ReportModel* resultModel = nullptr; // Qdata the query and its rows
    ChartPane* chartPane = nullptr;     // the chart; null when the descriptor has none

    // What the tool bar does.
    void printList();            // 打印
    void previewList();          // 预览
    virtual void query();        // " 查询 "
    virtual void openDocument(); // 联查
    void chooseColumns();        // 栏目
    void refresh();              // 刷新
    void exportList();           // 导出
    void closeWindow();          // 返回

Q_SIGNALS:
    // A query or a sort ended: rows shown, failed or cancelled.
    void queryEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    QToolButton* toolButton(const QString& name, const QString& caption, int icon);
    void runStarted();
    void runEnded();
    void showProgress();
    void refreshButtons();
    void refreshFooter();
    void runChart();
    void showSortMarker();
    // Fetches every row not fetched yet (printing and export need them all); false after
    // telling a database error.
    bool fetchAllRows();

    ReportDescriptor m_descriptor;
    store::LoginContext& m_ctx;
    QTimer* m_progressTimer = nullptr;
    ChartQuery* m_chartQuery = nullptr;
    qint64 m_startedAt = 0;
    QString m_currentKey; // the key of the chosen row while the rows are reordered
    QPointer<QWidget> m_preview;
};

} // namespace frame
