/*
 * Runs the print preview window and the printing steps it shares with direct printing. Free
 * helpers prepare a printer, falling back to PDF output when no printer is installed; they also
 * ask for a PDF file name and overwrite consent, print a report at once and step the zoom.
 * TFrm_Print_temp holds a render callback and its own QPrinter. The QPrintPreviewWidget calls the
 * callback through paintRequested whenever it rebuilds the pages, and pagesAnnounced then syncs
 * the page count, current page and navigation buttons. Zoom is kept in m_zoom and changed through
 * setZoom, the fit buttons or mouse clicks on the page view, whose viewport events this window
 * filters for zooming and hand-dragging.
 */
#include "frame/ui/printwindow.h"
#include "frame/ui/placement.h"

#include "frame/ui/modal.h"
#include "frame/ui/toolbuttons.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace frame {

namespace {
// Characters that cannot stand in a file name on the common desktops.
QString safeFileName(QString name) {
    // Any of these characters, and control characters below 0x20, become an underscore; for
    // example "a/b: c" becomes "a_b_ c".
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    name = name.trimmed();
    // A name that trims to nothing falls back to report, so the suggested file is never just .pdf.
    return name.isEmpty() ? QStringLiteral("report") : name;
}

// Percent steps of the zoom menu, in menu order; showZoomMenu relies on 100 sitting at index 4.
constexpr int kZoomSteps[] = {10, 20, 50, 75, 100, 150, 200, 400};
} // namespace

void preparePrinter(QPrinter& printer, const QString& docName) {
    printer.setDocName(docName);
    // Without an installed printer the native format has nowhere to go: the pages become a
    // PDF file, whose name choosePdfFile() asks for.
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        printer.setOutputFormat(QPrinter::PdfFormat);
}

PdfChoice choosePdfFile(QPrinter& printer, const QString& docName, QWidget* parent) {
    // Kept means nothing needs asking: the printer prints to a device, or a PDF file name was
    // already set, as the print setup dialog can do.
    if (printer.outputFormat() != QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        return PdfChoice::Kept;
    // The overwrite question is asked below, through the modal runner like every question.
    const QString file =
        chooseSaveFile(parent, QStringLiteral("pdfSaveDialog"), QStringLiteral("打印到PDF文件"),
                       QStringLiteral("PDF文件 (*.pdf)"), QStringLiteral("pdf"),
                       safeFileName(docName) + QStringLiteral(".pdf"));
    // An empty name means the save dialog was dismissed.
    if (file.isEmpty())
        return PdfChoice::Cancelled;
    if (QFileInfo::exists(file)) {
        QMessageBox box(
            QMessageBox::Question, QStringLiteral("打印到PDF文件"),
            QStringLiteral("文件“%1”已经存在，要覆盖它吗？").arg(QDir::toNativeSeparators(file)),
            QMessageBox::Yes | QMessageBox::No, parent);
        box.setObjectName(QStringLiteral("overwriteConfirm"));
        box.button(QMessageBox::Yes)->setText(QStringLiteral("覆盖"));
        box.button(QMessageBox::No)->setText(QStringLiteral("取消"));
        // No is the default, so pressing Enter does not overwrite a file.
        box.setDefaultButton(QMessageBox::No);
        if (ModalRunner::exec(&box) != QMessageBox::Yes)
            return PdfChoice::Cancelled;
    }
    // Only now is the name stored, so a cancelled choice leaves the printer as it was.
    printer.setOutputFileName(file);
    return PdfChoice::Chosen;
}

QString printNow(const BandReport& report, QWidget* parent, bool* cancelled) {
    // cancelled is optional. It is reset first so that a caller can tell a declined PDF choice
    // from a failed print, since both return an empty string.
    if (cancelled)
        *cancelled = false;
    // A fresh printer for each call, laid out as the report asks, so direct printing shares no
    // settings with a preview window.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report.pageLayout());
    preparePrinter(printer, report.title);
    if (choosePdfFile(printer, report.title, parent) == PdfChoice::Cancelled) {
        if (cancelled)
            *cancelled = true;
        return QString();
    }
    // printReport returning 0 is taken as failure: nothing was printed.
    if (printReport(report, &printer) == 0)
        return QString();
    // On success the result names where the pages went: the PDF file, or the printer.
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                         : printer.printerName();
}

// Each double-click adds 10 percent until the zoom reaches 400: 100 gives 110, and 400 stays 400.
int zoomAfterDoubleClick(int zoom) {
    return zoom < 400 ? zoom + 10 : zoom;
}
// Each right click takes off 10 percent while the zoom is above 20: 100 gives 90, and 20 stays 20.
int zoomAfterRightClick(int zoom) {
    return zoom > 20 ? zoom - 10 : zoom;
}

} // namespace frame

// The window stays on top of the program's other windows. The render callback paints the pages
// into whichever printer it is given, preview or real, and returns how many it printed.
TFrm_Print_temp::TFrm_Print_temp(frame::ReportRenderer render, const QPageLayout& layout,
                                 const QString& docName, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                              Qt::WindowCloseButtonHint),
      m_render(std::move(render)), m_docName(docName),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("TFrm_Print_temp"));
    // Closing deletes the window, so callers of preview() must not use its pointer after the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Orvanta报表打印窗口"));
    setMinimumSize(600, 400);
    resize(697, 480);

    m_printer->setPageLayout(layout);
    // Done once here so that, with no printer installed, the preview already lays out PDF pages.
    frame::preparePrinter(*m_printer, docName);

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar->setIconSize(QSize(20, 20));
    addToolBar(Qt::TopToolBarArea, toolBar);

    // Buttons appear on the bar in the order they are added; addButton also fixes their widths.
    wholePageButton = addButton(QStringLiteral("TB_allscr"), QStringLiteral("整页"),
                                QStyle::SP_TitleBarNormalButton);
    pageWidthButton = addButton(QStringLiteral("TB_auto"), QStringLiteral("页宽"),
                                QStyle::SP_ToolBarHorizontalExtensionButton);
    zoomMenuButton = addButton(QStringLiteral("TB_100"), QStringLiteral("自动"),
                               QStyle::SP_FileDialogContentsView);
    toolBar->addSeparator();
    firstPageButton = addButton(QStringLiteral("TB_first"), QStringLiteral("第一页"),
                                QStyle::SP_MediaSkipBackward);
    previousPageButton =
        addButton(QStringLiteral("TB_PRI"), QStringLiteral("前一页"), QStyle::SP_MediaSeekBackward);
    nextPageButton =
        addButton(QStringLiteral("TB_NEXT"), QStringLiteral("后一页"), QStyle::SP_MediaSeekForward);
    lastPageButton = addButton(QStringLiteral("TB_LAST"), QStringLiteral("最后一页"),
                               QStyle::SP_MediaSkipForward);
    toolBar->addSeparator();
    printSetupButton = addButton(QStringLiteral("TB_PRINTSETUP"), QStringLiteral("打印设置"),
                                 QStyle::SP_FileDialogDetailedView);
    printButton = addButton(QStringLiteral("TB_PRINT"), QStringLiteral("开始打印"),
                            QStyle::SP_DialogSaveButton);
    toolBar->addSeparator();
    exitButton =
        addButton(QStringLiteral("TB_EXIT"), QStringLiteral("退出"), QStyle::SP_DialogCloseButton);

    zoomMenu = new QMenu(this);
    zoomMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // Each step becomes a checkable item carrying its percent as data, which chooseZoomItem reads
    // back. The items are not grouped, so clearZoomMarks is what keeps at most one of them
    // checked.
    for (int step : frame::kZoomSteps) {
        QAction* item = zoomMenu->addAction(QStringLiteral("%1%").arg(step));
        item->setObjectName(QStringLiteral("zoom%1").arg(step));
        item->setCheckable(true);
        item->setData(step);
        m_zoomItems << item;
    }
    zoomMenuButton->setMenu(zoomMenu);
    // With MenuButtonPopup, a click on the button body emits clicked, which showZoomMenu handles
    // by resetting to 100 percent, while the arrow part opens the step menu.
    zoomMenuButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(zoomMenu, &QMenu::triggered, this, &TFrm_Print_temp::chooseZoomItem);

    connect(wholePageButton, &QToolButton::clicked, this, &TFrm_Print_temp::fitWholePage);
    connect(pageWidthButton, &QToolButton::clicked, this, &TFrm_Print_temp::fitPageWidth);
    connect(zoomMenuButton, &QToolButton::clicked, this, &TFrm_Print_temp::showZoomMenu);
    connect(firstPageButton, &QToolButton::clicked, this, &TFrm_Print_temp::goToFirstPage);
    connect(previousPageButton, &QToolButton::clicked, this, &TFrm_Print_temp::goToPreviousPage);
    connect(nextPageButton, &QToolButton::clicked, this, &TFrm_Print_temp::goToNextPage);
    connect(lastPageButton, &QToolButton::clicked, this, &TFrm_Print_temp::goToLastPage);
    connect(printSetupButton, &QToolButton::clicked, this, &TFrm_Print_temp::setUpPrinter);
    connect(printButton, &QToolButton::clicked, this, &TFrm_Print_temp::printPages);
    connect(exitButton, &QToolButton::clicked, this, &TFrm_Print_temp::closePreview);
    // Escape leaves the preview as 退出 does.
    auto* leave = new QAction(this);
    leave->setShortcut(QKeySequence(Qt::Key_Escape));
    // Window scope lets Escape work wherever the focus is inside this window, the page view
    // included.
    leave->setShortcutContext(Qt::WindowShortcut);
    connect(leave, &QAction::triggered, this, &TFrm_Print_temp::closePreview);
    addAction(leave);

    // The preview widget draws into m_printer, so the printer has to outlive it, as the destructor
    // ensures.
    previewWidget = new QPrintPreviewWidget(m_printer.get(), this);
    previewWidget->setObjectName(QStringLiteral("QRP_print"));
    previewWidget->setSinglePageViewMode();
    setCentralWidget(previewWidget);
    // The page view inside QPrintPreviewWidget is found as a child. If none is found, mouse
    // zooming and dragging are not set up and eventFilter passes every event on.
    m_view = previewWidget->findChild<QGraphicsView*>();
    if (m_view) {
        m_view->viewport()->installEventFilter(this);
        // Mouse tracking delivers moves without a button held, which the page label update in
        // eventFilter uses.
        m_view->viewport()->setMouseTracking(true);
        // eventFilter does the dragging itself, so the view's own drag mode is switched off and
        // does not compete for the same presses.
        m_view->setDragMode(QGraphicsView::NoDrag);
    }
    connect(previewWidget, &QPrintPreviewWidget::paintRequested, this,
            &TFrm_Print_temp::paintRequested);
    connect(previewWidget, &QPrintPreviewWidget::previewChanged, this,
            &TFrm_Print_temp::pagesAnnounced);

    documentNameLabel = new QLabel(this);
    documentNameLabel->setObjectName(QStringLiteral("StatusPanel0"));
    pagePositionLabel = new QLabel(this);
    pagePositionLabel->setObjectName(QStringLiteral("StatusPanel1"));
    printStatusLabel = new QLabel(this);
    printStatusLabel->setObjectName(QStringLiteral("StatusPanel2"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(true);
    statusBar()->addWidget(documentNameLabel);
    statusBar()->addWidget(pagePositionLabel);
    // The print status label takes the spare width of the bar.
    statusBar()->addWidget(printStatusLabel, 1);
    documentNameLabel->setText(m_docName);

    // The pages are prepared now, so the page count and buttons are right before showing.
    previewWidget->updatePreview();
    // Zoom starts at 100 percent; the first show later switches to page width.
    setZoom(100);
    pagesAnnounced();
}

TFrm_Print_temp::~TFrm_Print_temp() {
    // The page view is destroyed with the preview widget below: stop watching it first, so
    // that no event of its destruction reaches the filter while it is half destroyed.
    if (m_view) {
        m_view->viewport()->removeEventFilter(this);
        m_view = nullptr;
    }
    // The preview widget refers to the printer: it goes first.
    delete previewWidget;
    // Set to null so that nothing later in teardown reaches the deleted widget through this
    // member.
    previewWidget = nullptr;
}

TFrm_Print_temp* TFrm_Print_temp::preview(const frame::BandReport& report, QWidget* parent) {
    // The lambda holds its own copy of the report, so the window can repaint and print after the
    // caller's report is gone.
    auto* window = new TFrm_Print_temp(
        [report](QPrinter* printer) { return frame::printReport(report, printer); },
        report.pageLayout(), report.title, parent);
    window->show();
    // raise and activateWindow bring the window in front of the one that opened it and give it the
    // keys.
    window->raise();
    window->activateWindow();
    return window;
}

QToolButton* TFrm_Print_temp::addButton(const QString& name, const QString& caption, int icon) {
    QToolButton* button = frame::captionedToolButton(toolBar, name, caption, icon);
    // Equal widths keep the bar even; the window widens at its first show if the theme needs it.
    button->setFixedWidth(name == QLatin1String("TB_100") ? 72 : 60);
    toolBar->addWidget(button);
    return button;
}

void TFrm_Print_temp::paintRequested(QPrinter* printer) {
    // Without a render callback the preview shows no pages.
    if (m_render)
        m_render(printer);
}

void TFrm_Print_temp::pagesAnnounced() {
    // Takes the page count from the widget after each rebuild. The widget's current page wins when
    // it lies within the count; otherwise a page beyond the end is pulled back, to 1 when there
    // are no pages.
    m_total = previewWidget->pageCount();
    const int shown = previewWidget->currentPage();
    if (shown >= 1 && shown <= m_total)
        m_page = shown;
    if (m_page > m_total)
        m_page = std::max(1, m_total);
    refreshPagePosition();
}

void TFrm_Print_temp::goToPage(int page) {
    // Clamped to the range 1 through the page count, with an empty preview counted as one page:
    // with 3 pages, 5 becomes 3 and 0 becomes 1.
    page = std::clamp(page, 1, std::max(1, m_total));
    m_page = page;
    previewWidget->setCurrentPage(page);
    refreshPagePosition();
}

void TFrm_Print_temp::refreshPagePosition() {
    // First and previous turn off on page 1, next and last on the final page; with no pages, next
    // and last are off as well.
    firstPageButton->setEnabled(m_page > 1);
    previousPageButton->setEnabled(m_page > 1);
    nextPageButton->setEnabled(m_page < m_total);
    lastPageButton->setEnabled(m_page < m_total);
    pagePositionLabel->setText(pagePosition());
}

QString TFrm_Print_temp::pagePosition() const {
    return QStringLiteral(" 第 %1 页  总 %2 页").arg(m_page).arg(m_total);
}

// The text of the checked zoom item, such as 150%, or an empty string when the zoom came from
// fitting or from clicks.
QString TFrm_Print_temp::checkedZoomItem() const {
    for (QAction* item : m_zoomItems)
        if (item->isChecked())
            return item->text();
    return QString();
}

// m_zoom mirrors the widget's factor so that the click steps start from the current zoom: 150 sets
// factor 1.5.
void TFrm_Print_temp::setZoom(int percent) {
    m_zoom = percent;
    previewWidget->setZoomFactor(percent / 100.0);
}

void TFrm_Print_temp::clearZoomMarks() {
    for (QAction* item : m_zoomItems)
        item->setChecked(false);
}

void TFrm_Print_temp::fitWholePage() {
    previewWidget->fitInView();
    // The fitted factor is read back and rounded so that later clicks step from it: a factor of
    // 0.837 gives 84, and a double-click then gives 94.
    m_zoom = qRound(previewWidget->zoomFactor() * 100);
    clearZoomMarks();
}

void TFrm_Print_temp::fitPageWidth() {
    previewWidget->fitToWidth();
    m_zoom = qRound(previewWidget->zoomFactor() * 100);
    clearZoomMarks();
}

// Clicking the button body resets to 100 percent and marks the 100% item, the fifth entry of
// kZoomSteps.
void TFrm_Print_temp::showZoomMenu() {
    clearZoomMarks();
    m_zoomItems.at(4)->setChecked(true);
    setZoom(100);
}

void TFrm_Print_temp::chooseZoomItem(QAction* item) {
    clearZoomMarks();
    item->setChecked(true);
    setZoom(item->data().toInt());
}

void TFrm_Print_temp::goToFirstPage() {
    goToPage(1);
}
void TFrm_Print_temp::goToPreviousPage() {
    // goToPage clamps as well; the max here only keeps page 1 from asking for page 0.
    goToPage(std::max(1, m_page - 1));
}
void TFrm_Print_temp::goToNextPage() {
    goToPage(m_page + 1);
}
void TFrm_Print_temp::goToLastPage() {
    // With no pages m_total is 0, which goToPage turns into page 1.
    goToPage(m_total);
}

void TFrm_Print_temp::setUpPrinter() {
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        // No printer: say so; the setup dialog still opens so that the pages can go to a
        // PDF file instead.
        frame::ModalRunner::error(this, QStringLiteral("没有找到或系统没有安装默认打印机!"));
    }
    // The dialog edits m_printer directly, so accepted settings such as page size or an output
    // file carry over to the preview and to printing.
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setObjectName(QStringLiteral("printSetup"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintPageRange);
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    // The dialog only sets the printer up: its accept button says so.
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>()) {
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("确定"));
        if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel))
            cancel->setText(QStringLiteral("取消"));
    }
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    // Run again after the dialog: the document name is reapplied and, with no printer installed,
    // PDF output is forced back.
    frame::preparePrinter(*m_printer, m_docName);
    // Page size or orientation may have changed, so the pages are rebuilt and the count and
    // position refreshed.
    previewWidget->updatePreview();
    pagesAnnounced();
}

void TFrm_Print_temp::printPages() {
    QMessageBox box(QMessageBox::Information, windowTitle(),
                    QStringLiteral("确定要按当前设置进行打印吗？"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("printConfirm"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    if (frame::ModalRunner::exec(&box) != QMessageBox::Ok)
        return;
    // Reapplied before each print, as after setup, so that choosePdfFile sees the right output
    // format.
    frame::preparePrinter(*m_printer, m_docName);
    const frame::PdfChoice choice = frame::choosePdfFile(*m_printer, m_docName, this);
    if (choice == frame::PdfChoice::Cancelled)
        return;
    // The button is off for the whole render call.
    printButton->setEnabled(false);
    const int printed = m_render ? m_render(m_printer.get()) : 0;
    printButton->setEnabled(true);
    // Read before the name may be cleared below, so the status text can still name the file just
    // written.
    const QString written = m_printer->outputFileName();
    // A file chosen for this print only: the next print asks again.
    if (choice == frame::PdfChoice::Chosen)
        m_printer->setOutputFileName(QString());
    // A render that printed no pages is reported as the printer failing to start.
    if (printed == 0) {
        frame::ModalRunner::error(this, QStringLiteral("打印失败：打印机无法开始打印!"));
        return;
    }
    if (m_printer->outputFormat() == QPrinter::PdfFormat)
        printStatusLabel->setText(
            QStringLiteral("已打印到 %1").arg(QDir::toNativeSeparators(written)));
    else
        printStatusLabel->setText(QStringLiteral("已送往打印机 %1").arg(m_printer->printerName()));
}

void TFrm_Print_temp::closePreview() {
    close();
}

bool TFrm_Print_temp::eventFilter(QObject* watched, QEvent* event) {
    // Only the page view's viewport is handled here; events for any other object go to the base
    // filter.
    if (!m_view || watched != m_view->viewport())
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            setZoom(frame::zoomAfterDoubleClick(m_zoom));
            clearZoomMarks();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            setZoom(frame::zoomAfterRightClick(m_zoom));
            clearZoomMarks();
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // The drag anchor is in viewport coordinates and moves to each new position, so each
            // move scrolls by the step since the previous one.
            m_dragFrom = mouse->position().toPoint();
            m_view->viewport()->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Every pointer move over the page rewrites the page label from m_page and m_total.
        pagePositionLabel->setText(QStringLiteral(" 第 %1 页  共 %2 页").arg(m_page).arg(m_total));
        if (m_dragging) {
            // The page follows the pointer: the scroll position moves by what the pointer
            // moved since the last event, the other way.
            const QPoint at = mouse->position().toPoint();
            QScrollBar* h = m_view->horizontalScrollBar();
            QScrollBar* v = m_view->verticalScrollBar();
            // Example: a move from (100, 50) to (90, 60) adds 10 to the horizontal scroll and
            // takes 10 from the vertical, so the page moves with the hand.
            h->setValue(h->value() + (m_dragFrom.x() - at.x()));
            v->setValue(v->value() + (m_dragFrom.y() - at.y()));
            m_dragFrom = at;
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release ends only a drag this filter began; other releases go on to the base class.
        if (mouse->button() == Qt::LeftButton && m_dragging) {
            m_dragging = false;
            m_view->viewport()->unsetCursor();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        return true; // the right button zooms out
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrm_Print_temp::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Only a loss of activation while the window is shown matters here; gaining focus, being
    // hidden and other changes return at once.
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || !isVisible())
        return;
    // Another window of the program took the focus while this one is open: beep and take
    // it back, so the user closes the preview before going back to the document. Dialogs
    // run from here (printer setup, confirmation, error box) and other programs are left
    // alone.
    QWidget* now = QApplication::activeWindow();
    // Nothing is done when the focus went to another program (no active window), to a modal dialog
    // or menu, or back to this window.
    if (now && now != this && !QApplication::activeModalWidget() && !qobject_cast<QDialog*>(now) &&
        !qobject_cast<QMenu*>(now)) {
        QApplication::beep();
        // The window is reactivated from the event loop after this change has finished; the
        // QPointer skips that step if the window was closed and deleted in between.
        QPointer<TFrm_Print_temp> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible()) {
                self->raise();
                self->activateWindow();
            }
        });
    }
}

void TFrm_Print_temp::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // m_centred limits the sizing and centring to the first show; later shows keep the size and
    // position the user left.
    if (!m_centred) {
        // The buttons' sizes come from the theme, known only once the window is polished:
        // the window starts wide enough to show every one of them, 退出 included.
        // It opens over most of the screen, so that a page can be read in it.
        QSize size = this->size();
        if (const QScreen* shown = screen()) {
            const QRect available = shown->availableGeometry();
            // The window grows to at least 4/5 of the available width and 9/10 of the height: on a
            // 1920 by 1040 area that is 1536 by 936.
            size = size.expandedTo(QSize(available.width() * 4 / 5, available.height() * 9 / 10));
        }
        const int toolBarWidth = toolBar->sizeHint().width();
        // Never narrower than the tool bar's size hint, so every button fits.
        size.setWidth(std::max(size.width(), toolBarWidth));
        resize(size);
        frame::centreOnScreen(this);
        m_centred = true;
        // The page opens fitting the width of the window (as 页宽 does), at its top left
        // corner, where the document starts.
        QTimer::singleShot(0, this, [this] {
            // Run from the event loop after the new size has been laid out, so the width fit uses
            // the final view width.
            fitPageWidth();
            if (m_view) {
                // Scrolls both bars to their minimum: the top-left corner of the first page.
                m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->minimum());
                m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->minimum());
            }
        });
    }
    // Every show, not only the first, refreshes the page count, position and navigation buttons.
    pagesAnnounced();
}
