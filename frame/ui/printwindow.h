#pragma once
// The print window: shows the prepared pages of one report, pages through them, zooms, sets
// up the printer and prints. Every document and voucher window previews here; each preview
// makes a new window, which frees itself when closed. It opens over most of the screen with
// the page fitting the window's width (as 页宽), its top left corner in view.
//
// The pages come from a render function that paints the whole report on a QPrinter (the
// banded renderer's printReport for documents); the preview, the printer and a PDF file are
// all painted by that one function.
//
// When the system has no printer, printing goes to a PDF file: each print asks where to write
// it (proposing the document's title in the documents folder, savedialog.h) and asks
// before replacing an existing file; the status bar names the file. A file chosen in
// 打印设置 is kept for the following prints.

#include "frame/ui/bandreport.h"
#include "frame/ui/savedialog.h"

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QGraphicsView;
class QLabel;
class QMenu;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;
class QToolButton;

namespace frame {

using ReportRenderer = std::function<int(QPrinter*)>;

// Makes `printer` ready for `docName`; without an installed printer it writes a PDF file.
void preparePrinter(QPrinter& printer, const QString& docName);

enum class PdfChoice {
    Kept,      // not a PDF, or its file was already chosen: nothing asked
    Chosen,    // the user chose the file now (overwriting confirmed)
    Cancelled, // the user cancelled the save dialog or the overwrite question
};

// When `printer` writes a PDF and has no file yet, asks where to write it (a save dialog
// through the modal runner, objectName "pdfSaveDialog") and, when the file exists, whether to
// overwrite it ("overwriteConfirm"); the chosen file becomes the printer's output file.
PdfChoice choosePdfFile(QPrinter& printer, const QString& docName, QWidget* parent);

// Prints `report` at once with the default printer, or to a PDF file asked for through
// choosePdfFile() when there is no printer. Returns the output file for PDF output, the
// printer name otherwise; an empty string when printing failed or was cancelled (then
// *cancelled is true).
QString printNow(const BandReport& report, QWidget* parent, bool* cancelled = nullptr);

// The zoom rules of the preview's mouse: a double-click zooms in by 10 up to 400, a right
// click out by 10 down to 20.
int zoomAfterDoubleClick(int zoom);
int zoomAfterRightClick(int zoom);

} // namespace frame

class TFrm_Print_temp : public QMainWindow {
    Q_OBJECT
public:
    TFrm_Print_temp(frame::ReportRenderer render, const QPageLayout& layout, const QString& docName,
                    QWidget* parent = nullptr);
    ~TFrm_Print_temp() override;

    // Creates a print window for `report` and shows it (not modal).
    static TFrm_Print_temp* preview(const frame::BandReport& report, QWidget* parent = nullptr);

    int currentPage() const { return m_page; }
    int pageCount() const { return m_total; }
    int zoom() const { return m_zoom; }
    QString pagePosition() const;    // the page panel of the status bar
    QString checkedZoomItem() const; // caption of the marked zoom item, empty when none
    QPrinter* printer() const { return m_printer.get(); }
    QGraphicsView* pageView() const { return m_view; }

    // Controls, with their objectNames.
    QToolBar* toolBar = nullptr;                  // ToolBar1
    QToolButton* wholePageButton = nullptr;       // TB_allscr 整页
    QToolButton* pageWidthButton = nullptr;       // TB_auto 页宽
    QToolButton* zoomMenuButton = nullptr;        // TB_100 自动 (zoom menu)
    QToolButton* firstPageButton = nullptr;       // TB_first 第一页
    QToolButton* previousPageButton = nullptr;    // TB_PRI 前一页
    QToolButton* nextPageButton = nullptr;        // TB_NEXT 后一页
    QToolButton* lastPageButton = nullptr;        // TB_LAST 最后一页
    QToolButton* printSetupButton = nullptr;      // TB_PRINTSETUP 打印设置
    QToolButton* printButton = nullptr;           // TB_PRINT 开始打印
    QToolButton* exitButton = nullptr;            // TB_EXIT 退出
    QMenu* zoomMenu = nullptr;                    // PopupMenu1 the zoom items
    QPrintPreviewWidget* previewWidget = nullptr; // QRP_print
    QLabel* documentNameLabel = nullptr;          // StatusPanel0 the document's name
    QLabel* pagePositionLabel = nullptr;          // StatusPanel1 page position
    QLabel* printStatusLabel = nullptr;           // StatusPanel2 where the pages were printed

    // What the tool bar does.
    void fitWholePage();     // 整页
    void fitPageWidth();     // 页宽
    void showZoomMenu();     // 自动
    void goToFirstPage();    // 第一页
    void goToPreviousPage(); // 前一页
    void goToNextPage();     // 后一页
    void goToLastPage();     // 最后一页
    void setUpPrinter();     // 打印设置
    void printPages();       // 开始打印
    void closePreview();     // 退出
    void chooseZoomItem(QAction* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* addButton(const QString& name, const QString& caption, int icon);
    void paintRequested(QPrinter* printer);
    void pagesAnnounced();
    void goToPage(int page);
    void setZoom(int percent);
    void clearZoomMarks();
    void refreshPagePosition();

    frame::ReportRenderer m_render;
    QString m_docName;
    std::unique_ptr<QPrinter> m_printer;
    QGraphicsView* m_view = nullptr;
    QList<QAction*> m_zoomItems;
    int m_page = 1;
    int m_total = 0;
    int m_zoom = 100;
    bool m_dragging = false;
    QPoint m_dragFrom;
    bool m_centred = false;
};
