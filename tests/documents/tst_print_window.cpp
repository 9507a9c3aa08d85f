// The banded renderer and the print window: pagination, page buttons, zoom rules, mouse
// zoom and drag, printer setup, and printing a document to PDF whose text can be read back.

#include "documents/ui/documentreport.h"
#include "frame/ui/bandreport.h"
#include "frame/ui/modal.h"
#include "frame/ui/printwindow.h"
#include "frame/ui/theme.h"
#include "tests/support/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace documents;

namespace {

// A report whose pages are nothing but their number, `pages` of them.
frame::ReportRenderer numberedPages(int pages) {
    return [pages](QPrinter* printer) {
        QPainter painter;
        if (!painter.begin(printer))
            return 0;
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                printer->newPage();
            painter.drawText(QPointF(100, 100), QString::number(i + 1));
        }
        return pages;
    };
}

TFrm_Print_temp* openWindow(int pages) {
    auto* window = new TFrm_Print_temp(
        numberedPages(pages),
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()),
        QStringLiteral("测试报表"));
    window->show();
    QApplication::processEvents();
    return window;
}

PrintedDocument sampleDocument(int lineCount) {
    PrintedDocument doc;
    doc.title = QStringLiteral("采购入库单");
    doc.date = QDate(2026, 3, 7);
    doc.number = QStringLiteral("cgrk100042");
    doc.company = QStringLiteral("星河商贸有限公司");
    doc.partyLine = {{QStringLiteral("供应商:"), QStringLiteral("东方电器厂")},
                     {QStringLiteral("仓库:"), QStringLiteral("一号仓库")},
                     {QStringLiteral("备注:"), QStringLiteral("月初进货")}};
    doc.signatureLine = {{QStringLiteral("制单人："), QStringLiteral("system")},
                         {QStringLiteral("单据状态："), QStringLiteral("未结算")},
                         {QStringLiteral("业务员："), QStringLiteral("张三")}};
    for (int i = 0; i < lineCount; ++i) {
        PrintedLine line;
        line.spid = QStringLiteral("SP%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        line.spm = QStringLiteral("电冰箱%1型").arg(i + 1);
        line.unit = QStringLiteral("台");
        line.sl = 2;
        line.jg = 1234.5;
        line.je = 2469;
        doc.lines << line;
        doc.totalSL += line.sl;
        doc.totalJE += line.je;
    }
    return doc;
}

QString pdfText(const QString& file) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, const QPoint& at,
           Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

class PrintWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { frame::setDocumentsFolder(m_dir.path()); }

    void pagination_data();
    void pagination();
    void formats_data();
    void formats();

    void everyButtonReachableAndEscapeCloses();
    void pageButtons_data();
    void pageButtons();
    void zoomRules_data();
    void zoomRules();
    void opensFittingThePageWidth();
    void mouseZoomAndDrag();
    void printConfirmation_data();
    void printConfirmation();
    void pdfAsksWhereToWrite();
    void printerSetup();
    void documentToPdf();

private:
    QTemporaryDir m_dir;
};

// Rows per page follow from the band heights; the summary never splits from the last rows
// unless it does not fit, and every row is placed exactly once.
void PrintWindowTest::pagination_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // A4 portrait with 12 mm margins: 273 mm; header 27 + 8 + 8, footer 6, rows 7 mm.
    // First page: (273 - 6 - 43) / 7 = 32 rows; later pages (273 - 6 - 8) / 7 = 37.
    QTest::newRow("no line: header and summary on one page") << 0 << 1;
    QTest::newRow("one line") << 1 << 1;
    QTest::newRow("summary still fits") << 29 << 1;
    QTest::newRow("rows fit, summary moves on") << 32 << 2;
    QTest::newRow("one row over") << 33 << 2;
    QTest::newRow("three pages") << 32 + 37 + 1 << 3;
}

void PrintWindowTest::pagination() {
    QFETCH(int, rows);
    QFETCH(int, pages);
    const frame::BandReport report = documentReport(sampleDocument(rows));
    const QSizeF area = report.pageLayout().paintRect(QPageLayout::Millimeter).size();
    const QVector<frame::ReportPage> laid = frame::paginate(report, area);
    QCOMPARE(laid.size(), pages);
    int next = 0;
    for (int i = 0; i < laid.size(); ++i) {
        QCOMPARE(laid[i].firstRow, next);
        next += laid[i].rowCount;
        QCOMPARE(laid[i].summary, i == laid.size() - 1);
    }
    QCOMPARE(next, rows);
}

void PrintWindowTest::formats_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("yuan");
    QTest::newRow("zero") << 0.0 << "0.00"
                          << "￥.00元";
    QTest::newRow("half") << 0.5 << "0.50"
                          << "￥.50元";
    QTest::newRow("thousands") << 1234.5 << "1234.50"
                               << "￥1234.50元";
    QTest::newRow("return") << -3.0 << "-3.00"
                            << "￥-3.00元";
    // Half a fen rounds away from zero on the amount as written, although the double
    // nearest 2.005 lies a little below the half (frame/core/money.h).
    QTest::newRow("rounding") << 2.005 << "2.01"
                              << "￥2.01元";
    QTest::newRow("rounding 2.675") << 2.675 << "2.68"
                                    << "￥2.68元";
    QTest::newRow("rounding negative") << -0.125 << "-0.13"
                                       << "￥-.13元";
    QTest::newRow("below half a fen") << -0.004 << "0.00"
                                      << "￥.00元";
}

void PrintWindowTest::formats() {
    QFETCH(double, value);
    QFETCH(QString, fixed);
    QFETCH(QString, yuan);
    QCOMPARE(formatFixed2(value), fixed);
    QCOMPARE(formatYuanTotal(value), yuan);
}

// Page buttons after each move: 第一页/前一页 off on page 1, 后一页/最后一页 off on the last.
void PrintWindowTest::pageButtons_data() {
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("clicks"); // f first, p previous, n next, l last
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("enabled"); // first, previous, next, last as 1/0

    QTest::newRow("one page") << 1 << "" << 1 << "0000";
    QTest::newRow("one page, next does nothing") << 1 << "n" << 1 << "0000";
    QTest::newRow("three pages at start") << 3 << "" << 1 << "0011";
    QTest::newRow("next") << 3 << "n" << 2 << "1111";
    QTest::newRow("last") << 3 << "l" << 3 << "1100";
    QTest::newRow("last, previous") << 3 << "lp" << 2 << "1111";
    QTest::newRow("previous never below 1") << 3 << "npp" << 1 << "0011";
    QTest::newRow("last, first") << 3 << "lf" << 1 << "0011";
    QTest::newRow("next past the end stays") << 2 << "nn" << 2 << "1100";
}

// With the program's theme the tool bar must still show every button, 退出 included, in the
// window's starting size; Escape closes the window as 退出 does.
void PrintWindowTest::everyButtonReachableAndEscapeCloses() {
    frame::applyTheme(*qApp);
    QPointer<TFrm_Print_temp> window(openWindow(1));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    for (QToolButton* button : window->toolBar->findChildren<QToolButton*>()) {
        if (button->objectName().startsWith(QLatin1String("qt_")))
            continue; // the tool bar's own extension button
        QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
        const QRect inWindow(button->mapTo(window.data(), QPoint(0, 0)), button->size());
        QVERIFY2(window->rect().contains(inWindow), qPrintable(button->objectName()));
    }
    QTest::keyClick(window.data(), Qt::Key_Escape);
    QTRY_VERIFY(window.isNull());
}

void PrintWindowTest::pageButtons() {
    QFETCH(int, pages);
    QFETCH(QString, clicks);
    QFETCH(int, page);
    QFETCH(QString, enabled);
    std::unique_ptr<TFrm_Print_temp> window(openWindow(pages));
    QCOMPARE(window->pageCount(), pages);
    for (QChar c : clicks) {
        switch (c.toLatin1()) {
        case 'f':
            window->goToFirstPage();
            break;
        case 'p':
            window->goToPreviousPage();
            break;
        case 'n':
            window->goToNextPage();
            break;
        case 'l':
            window->goToLastPage();
            break;
        }
    }
    QCOMPARE(window->currentPage(), page);
    QCOMPARE(window->previewWidget->currentPage(), page);
    const QString states = QString::number(window->firstPageButton->isEnabled()) +
                           QString::number(window->previousPageButton->isEnabled()) +
                           QString::number(window->nextPageButton->isEnabled()) +
                           QString::number(window->lastPageButton->isEnabled());
    QCOMPARE(states, enabled);
    QCOMPARE(window->pagePositionLabel->text(),
             QStringLiteral(" 第 %1 页  总 %2 页").arg(page).arg(pages));
    // The buttons that are enabled act when clicked through the toolbar as well.
    if (window->firstPageButton->isEnabled()) {
        window->firstPageButton->click();
        QCOMPARE(window->currentPage(), 1);
    }
}

// Zoom: menu items, 自动, double-click (+10 up to 400) and right click (-10 down to 20).
void PrintWindowTest::zoomRules_data() {
    QTest::addColumn<QString>("item");    // menu item chosen first ("" none)
    QTest::addColumn<QString>("mouse");   // d double-click, r right click
    QTest::addColumn<bool>("autoButton"); // 自动 pressed last
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("marked");

    QTest::newRow("menu 100%") << "100%"
                               << "" << false << 100 << "100%";
    QTest::newRow("menu 200%") << "200%"
                               << "" << false << 200 << "200%";
    QTest::newRow("menu 10%") << "10%"
                              << "" << false << 10 << "10%";
    QTest::newRow("three double-clicks at 100") << "100%"
                                                << "ddd" << false << 130 << "";
    QTest::newRow("double-click at 400 stays") << "400%"
                                               << "d" << false << 400 << "";
    QTest::newRow("right click at 100") << "100%"
                                        << "r" << false << 90 << "";
    QTest::newRow("right click at 20 stays") << "20%"
                                             << "r" << false << 20 << "";
    QTest::newRow("right click at 10 stays") << "10%"
                                             << "r" << false << 10 << "";
    QTest::newRow("200% then 自动") << "200%"
                                    << "" << true << 100 << "100%";
    QTest::newRow("zoomed by mouse then 自动") << ""
                                               << "ddr" << true << 100 << "100%";
}

void PrintWindowTest::zoomRules() {
    QFETCH(QString, item);
    QFETCH(QString, mouse);
    QFETCH(bool, autoButton);
    QFETCH(int, zoom);
    QFETCH(QString, marked);
    std::unique_ptr<TFrm_Print_temp> window(openWindow(2));
    QWidget* viewport = window->pageView()->viewport();
    if (!item.isEmpty()) {
        QAction* chosen = nullptr;
        for (QAction* a : window->zoomMenu->actions())
            if (a->text() == item)
                chosen = a;
        QVERIFY(chosen);
        chosen->trigger();
    }
    for (QChar c : mouse) {
        if (c == QLatin1Char('d'))
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(50, 50));
        else
            QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(50, 50));
    }
    if (autoButton)
        window->zoomMenuButton->click();
    QCOMPARE(window->zoom(), zoom);
    QCOMPARE(qRound(window->previewWidget->zoomFactor() * 100), zoom);
    QCOMPARE(window->checkedZoomItem(), marked);
}

void PrintWindowTest::opensFittingThePageWidth() {
    // The preview opens over most of the screen with the page as wide as the window (页宽),
    // not at 100 % in a small window; no zoom of the menu is marked.
    std::unique_ptr<TFrm_Print_temp> window(openWindow(2));
    QTRY_COMPARE(window->zoom(), qRound(window->previewWidget->zoomFactor() * 100));
    const QRect available = window->screen()->availableGeometry();
    QVERIFY(window->width() >= available.width() * 3 / 4);
    QVERIFY(window->height() >= available.height() * 3 / 4);
    QCOMPARE(window->checkedZoomItem(), QString());
    const int opened = window->zoom();
    QVERIFY(opened != 100);
    window->pageWidthButton->click();
    QCOMPARE(window->zoom(), opened);
    QCOMPARE(window->pageView()->horizontalScrollBar()->value(),
             window->pageView()->horizontalScrollBar()->minimum());
}

void PrintWindowTest::mouseZoomAndDrag() {
    std::unique_ptr<TFrm_Print_temp> window(openWindow(2));
    window->resize(700, 500);
    window->chooseZoomItem(window->zoomMenu->actions().at(6)); // 200%
    QApplication::processEvents();
    QWidget* viewport = window->pageView()->viewport();
    QScrollBar* h = window->pageView()->horizontalScrollBar();
    QScrollBar* v = window->pageView()->verticalScrollBar();
    QVERIFY(h->maximum() > 100 && v->maximum() > 100);
    h->setValue(50);
    v->setValue(50);

    // Moving the pointer over the page shows the position with 共.
    mouse(viewport, QEvent::MouseMove, Qt::NoButton, QPoint(120, 120), Qt::NoButton);
    QCOMPARE(window->pagePositionLabel->text(), QStringLiteral(" 第 1 页  共 2 页"));
    QCOMPARE(h->value(), 50);

    // Dragging with the left button moves the page with the pointer.
    mouse(viewport, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(200, 200), Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, Qt::NoButton, QPoint(170, 180), Qt::LeftButton);
    QCOMPARE(h->value(), 80);
    QCOMPARE(v->value(), 70);
    mouse(viewport, QEvent::MouseMove, Qt::NoButton, QPoint(180, 150), Qt::LeftButton);
    QCOMPARE(h->value(), 70);
    QCOMPARE(v->value(), 100);
    mouse(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(180, 150), Qt::NoButton);
    // Released: moving no longer scrolls.
    mouse(viewport, QEvent::MouseMove, Qt::NoButton, QPoint(20, 20), Qt::NoButton);
    QCOMPARE(h->value(), 70);
    QCOMPARE(v->value(), 100);
    QCOMPARE(window->zoom(), 200);

    // 整页 and 页宽 zoom to the page and drop the mark of the menu.
    window->wholePageButton->click();
    QVERIFY(window->zoom() > 0 && window->zoom() < 200);
    QCOMPARE(window->checkedZoomItem(), QString());
    const int whole = window->zoom();
    window->pageWidthButton->click();
    QVERIFY(window->zoom() > whole);
}

void PrintWindowTest::printConfirmation_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("printed");
    QTest::newRow("确定 prints") << int(QMessageBox::Ok) << true;
    QTest::newRow("取消 prints nothing") << int(QMessageBox::Cancel) << false;
}

void PrintWindowTest::printConfirmation() {
    QFETCH(int, answer);
    QFETCH(bool, printed);
    const QString file = m_dir.filePath(QStringLiteral("confirm-%1.pdf").arg(answer));
    // The render function notes whether 开始打印 is enabled while it runs.
    TFrm_Print_temp* shown = nullptr;
    bool enabledWhileRendering = true;
    int renders = 0;
    frame::ReportRenderer pages = numberedPages(3);
    std::unique_ptr<TFrm_Print_temp> window(new TFrm_Print_temp(
        [&](QPrinter* printer) {
            ++renders;
            if (shown)
                enabledWhileRendering = shown->printButton->isEnabled();
            return pages(printer);
        },
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()),
        QStringLiteral("测试报表")));
    shown = window.get();
    window->show();
    QApplication::processEvents();
    window->printer()->setOutputFormat(QPrinter::PdfFormat);
    window->printer()->setOutputFileName(file);
    testsupport::DialogScript script;
    script.answer(answer);
    const int rendersBefore = renders;
    window->printButton->click();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(script.prompts().at(0).dialog, QStringLiteral("printConfirm"));
    QCOMPARE(script.prompts().at(0).main, QStringLiteral("确定要按当前设置进行打印吗？"));
    QCOMPARE(renders - rendersBefore, printed ? 1 : 0);
    if (printed)
        QVERIFY(!enabledWhileRendering);
    QVERIFY(window->printButton->isEnabled());
    QCOMPARE(QFile::exists(file), printed);
    if (printed)
        QVERIFY(window->printStatusLabel->text().contains(QStringLiteral("已打印到")));
}

// Without a printer every 开始打印 asks where the PDF goes, proposing the document's title in
// the documents folder; an existing file is overwritten only when the user says so.
void PrintWindowTest::pdfAsksWhereToWrite() {
    std::unique_ptr<TFrm_Print_temp> window(openWindow(2));
    window->printer()->setOutputFormat(QPrinter::PdfFormat);
    window->printer()->setOutputFileName(QString());
    const QString chosen = m_dir.filePath(QStringLiteral("选定的文件.pdf"));
    testsupport::DialogScript script;
    QStringList proposed;
    bool acceptSave = false;
    script.handle(QStringLiteral("pdfSaveDialog"), [&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files)
            return int(QDialog::Rejected);
        acceptSave = files->acceptMode() == QFileDialog::AcceptSave;
        proposed << files->selectedFiles().value(0);
        files->selectFile(chosen);
        return int(QDialog::Accepted);
    });

    // The first print after the window opened writes the chosen file.
    script.answer(QMessageBox::Ok);
    window->printButton->click();
    QVERIFY(script.unexpected().isEmpty());
    QCOMPARE(proposed.size(), 1);
    QVERIFY(acceptSave);
    QCOMPARE(QFileInfo(proposed.at(0)).fileName(), QStringLiteral("测试报表.pdf"));
    QCOMPARE(QFileInfo(proposed.at(0)).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
    QVERIFY(QFile::exists(chosen));
    QVERIFY(window->printStatusLabel->text().contains(QStringLiteral("选定的文件.pdf")));

    // The next print asks again; refusing to overwrite leaves the file as it was.
    {
        QFile marker(chosen);
        QVERIFY(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marker.write("earlier");
    }
    script.clear();
    script.answer(QMessageBox::Ok).answer(QMessageBox::No);
    window->printButton->click();
    QCOMPARE(proposed.size(), 2);
    QCOMPARE(script.prompts().size(), 2);
    QCOMPARE(script.prompts().at(1).dialog, QStringLiteral("overwriteConfirm"));
    QVERIFY(script.prompts().at(1).main.contains(QStringLiteral("选定的文件.pdf")));
    QCOMPARE(QFileInfo(chosen).size(), qint64(7));

    // Saying yes overwrites it.
    script.clear();
    script.answer(QMessageBox::Ok).answer(QMessageBox::Yes);
    window->printButton->click();
    QVERIFY(QFileInfo(chosen).size() > 7);

    // Cancelling the save dialog prints nothing and says nothing more.
    script.clear();
    script.handleOnce(QStringLiteral("pdfSaveDialog"),
                      [](QDialog*) { return int(QDialog::Rejected); });
    script.answer(QMessageBox::Ok);
    const QString before = window->printStatusLabel->text();
    window->printButton->click();
    QCOMPARE(script.prompts().size(), 1);
    QCOMPARE(window->printStatusLabel->text(), before);
    QVERIFY(script.unexpected().isEmpty());
}

void PrintWindowTest::printerSetup() {
    std::unique_ptr<TFrm_Print_temp> window(openWindow(1));
    testsupport::DialogScript script;
    int setupShown = 0;
    const QString file = m_dir.filePath(QStringLiteral("setup.pdf"));
    script.handle(QStringLiteral("printSetup"), [&](QDialog* dialog) {
        ++setupShown;
        auto* printDialog = qobject_cast<QPrintDialog*>(dialog);
        if (!printDialog)
            return int(QDialog::Rejected);
        printDialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        printDialog->printer()->setOutputFileName(file);
        printDialog->printer()->setPageOrientation(QPageLayout::Landscape);
        return int(QDialog::Accepted);
    });
    window->printSetupButton->click();
    QCOMPARE(setupShown, 1);
    QVERIFY(script.unexpected().isEmpty());
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        QCOMPARE(script.prompts().size(), 1);
        QCOMPARE(script.prompts().at(0).dialog, QStringLiteral("errorBox"));
        QCOMPARE(script.prompts().at(0).main, QStringLiteral("没有找到或系统没有安装默认打印机!"));
    }
    // The settings chosen there are the ones printing uses.
    QCOMPARE(window->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    script.answer(QMessageBox::Ok);
    window->printButton->click();
    QVERIFY(QFile::exists(file));
}

// A document through the band layout to PDF: the Chinese texts can be read back, the rows
// come out once each, and the page footer counts the pages.
void PrintWindowTest::documentToPdf() {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    const frame::BandReport report = documentReport(sampleDocument(40));
    std::unique_ptr<TFrm_Print_temp> window(TFrm_Print_temp::preview(report));
    QCOMPARE(window->windowTitle(), QStringLiteral("Orvanta报表打印窗口"));
    QCOMPARE(window->pageCount(), 2);
    testsupport::DialogScript script;
    // No printer: the save dialog proposes the document's name in the documents folder,
    // taken as proposed.
    QString file;
    script.handle(QStringLiteral("pdfSaveDialog"), [&](QDialog* dialog) {
        file = qobject_cast<QFileDialog*>(dialog)->selectedFiles().value(0);
        return int(QDialog::Accepted);
    });
    window->printButton->click();
    QVERIFY(script.unexpected().isEmpty());
    if (window->printer()->outputFormat() != QPrinter::PdfFormat)
        QSKIP("a real printer is installed; the PDF path is covered by printerSetup");
    QVERIFY2(file.startsWith(m_dir.path()), qPrintable(file));
    const QString text = pdfText(file);
    // VELMORA_PRINT_OUT=folder keeps a copy to look at.
    if (qEnvironmentVariableIsSet("VELMORA_PRINT_OUT"))
        QFile::copy(file, QDir(qEnvironmentVariable("VELMORA_PRINT_OUT"))
                              .filePath(QStringLiteral("document.pdf")));
    // pdftotext spaces text by its position: compare without blanks.
    QString squeezed = text;
    squeezed.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const QString& expected :
         {QStringLiteral("采购入库单"),      QStringLiteral("2026年03月07日"),
          QStringLiteral("cgrk100042"),      QStringLiteral("星河商贸有限公司"),
          QStringLiteral("供应商:"),         QStringLiteral("东方电器厂"),
          QStringLiteral("一号仓库"),        QStringLiteral("月初进货"),
          QStringLiteral("商品编号"),        QStringLiteral("商品名称"),
          QStringLiteral("电冰箱1型"),       QStringLiteral("1234.50"),
          QStringLiteral("2469.00元"),       QStringLiteral("合  计："),
          QStringLiteral("80.00"),           QStringLiteral("￥98760.00元"),
          QStringLiteral("制单人："),        QStringLiteral("张三"),
          QStringLiteral("[Quillmark]"),     QStringLiteral("第 1 页  共 2 页"),
          QStringLiteral("第 2 页  共 2 页")})
        QVERIFY2(squeezed.contains(QString(expected).remove(QLatin1Char(' '))),
                 qPrintable(expected));
    QCOMPARE(text.count(QStringLiteral("电冰箱40型")), 1);
    QCOMPARE(text.count(QStringLiteral("SP001")), 1);
    // The headings come again at the top of the second page.
    QCOMPARE(text.count(QStringLiteral("商品名称")), 2);
}

QTEST_MAIN(PrintWindowTest)
#include "tst_print_window.moc"
