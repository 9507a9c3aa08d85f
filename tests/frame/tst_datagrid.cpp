// The shared data grid: title sorting and its markers, the footer strip following the
// columns, the row-colouring hook, the column chooser; the grid printer's pages and the CSV
// export.

#include "frame/core/gridtable.h"
#include "frame/ui/columnchooser.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/gridprinter.h"
#include "frame/ui/printwindow.h"
#include "tests/support/dialogs.h"

#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using frame::DataGrid;
using frame::GridStrip;
using frame::GridTable;

namespace {

// The titles are in model column order, and both product models below use them as their header
// labels.
const QStringList kTitles = {QStringLiteral("编号"), QStringLiteral("名称"),
                             QStringLiteral("数量")};

// Four products: codes, names, and quantities held as numbers (so a sort by text would put
// 10 before 9).
QStandardItemModel* productModel(QObject* parent) {
    // The model starts with no rows and three columns; the rows are appended below.
    auto* model = new QStandardItemModel(0, 3, parent);
    model->setHorizontalHeaderLabels(kTitles);
    const struct {
        const char* code;
        const char* name;
        int quantity;
    } rows[] = {{"B", "电视", 9}, {"C", "冰箱", 10}, {"A", "空调", 2}, {"D", "风扇", 30}};
    for (const auto& r : rows) {
        auto* quantity = new QStandardItem;
        // Storing an int in the display role keeps the value numeric, so comparisons are made on
        // numbers.
        quantity->setData(r.quantity, Qt::DisplayRole);
        model->appendRow({new QStandardItem(QString::fromUtf8(r.code)),
                          new QStandardItem(QString::fromUtf8(r.name)), quantity});
    }
    return model;
}

// A model that has more rows to fetch, as the paged model has until its last page.
class LazyModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    // This always reports more rows, whatever the parent, so the grid treats the model as only
    // partly loaded.
    bool canFetchMore(const QModelIndex&) const override { return true; }
};

// The grid and its footer strip laid out in a window, shown.
struct GridWindow {
    QWidget window;
    DataGrid* grid = nullptr;
    GridStrip* footer = nullptr;

    // With a null model the window builds and owns the product model; a model passed in must be
    // reparented by the caller, as the tests below do.
    explicit GridWindow(QAbstractItemModel* model, bool withFooter = false) {
        auto* layout = new QVBoxLayout(&window);
        grid = new DataGrid(&window);
        grid->setModel(model ? model : productModel(&window));
        grid->setUpReadOnly(Qt::black, Qt::white);
        layout->addWidget(grid, 1);
        if (withFooter) {
            // The footer strip comes from the grid but is laid out under it as a sibling, so both
            // are positioned relative to the same window.
            footer = grid->footerStrip();
            layout->addWidget(footer);
        }
        // Three columns of 90 pixels each (270 in all) fit inside the 420-pixel window, so nothing
        // scrolls until a test widens a column.
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            grid->setColumnWidth(c, 90);
        window.resize(420, 260);
        window.show();
    }
};

// This reads the display text of column c, row by row, in the order the given model presents them,
// so a sorting model yields the sorted order.
QStringList column(const QAbstractItemModel* model, int c) {
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, c).data().toString();
    return texts;
}

void clickTitle(DataGrid* grid, int c) {
    QHeaderView* header = grid->horizontalHeader();
    // sectionViewportPosition takes moved sections and scrolling into account, so the click lands
    // on the centre of the section's current place.
    const QPoint centre(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    // This counts paint events and returns false, so the widget still paints normally.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

bool isRed(QRgb p) {
    // The loose thresholds still accept anti-aliased red pixels as red.
    return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90;
}

int redPixels(const QImage& image, const QRect& rect) {
    int count = 0;
    // Both bounds are inclusive to match QRect's inclusive right() and bottom().
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += isRed(image.pixel(x, y)) ? 1 : 0;
    return count;
}

} // namespace

class DataGridTest : public QObject {
    Q_OBJECT

private slots:
    void titleClicksSort_data();
    void titleClicksSort();
    void lazyModelIsNotSorted();
    void footerFollowsColumns_data();
    void footerFollowsColumns();
    void rowColourHook_data();
    void rowColourHook();
    void chooserListsColumnsInGridOrder();
    void chooserAppliesOrCancels_data();
    void chooserAppliesOrCancels();
    void printedPages_data();
    void printedPages();
    void printedPagesPreview();
    void csvText_data();
    void csvText();
    void csvFileOfGrid();
};

// --- sorting ---------------------------------------------------------------------------------

void DataGridTest::titleClicksSort_data() {
    // clicks lists the model columns whose titles are clicked in turn, and codes is the expected
    // column 0 afterwards.
    QTest::addColumn<QVector<int>>("clicks");
    QTest::addColumn<int>("markedColumn");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QStringList>("codes");

    QTest::newRow("first click ascending")
        << QVector<int>{0} << 0 << Qt::AscendingOrder << QStringList{"A", "B", "C", "D"};
    QTest::newRow("second click reverses")
        << QVector<int>{0, 0} << 0 << Qt::DescendingOrder << QStringList{"D", "C", "B", "A"};
    QTest::newRow("third click ascending again")
        << QVector<int>{0, 0, 0} << 0 << Qt::AscendingOrder << QStringList{"A", "B", "C", "D"};
    // Quantity ascending gives 2, 9, 10, 30, which is codes A, B, C, D only when the values
    // compare as numbers.
    QTest::newRow("numbers sort as numbers")
        << QVector<int>{2} << 2 << Qt::AscendingOrder << QStringList{"A", "B", "C", "D"};
    // Column 0 ends up descending after two clicks, yet the first click on column 2 still starts
    // it ascending.
    QTest::newRow("another title starts ascending")
        << QVector<int>{0, 0, 2} << 2 << Qt::AscendingOrder << QStringList{"A", "B", "C", "D"};
    // 0, 2, 2 gives a single click on column 0, then ascending and descending on quantity: 30, 10,
    // 9, 2, which is D, C, B, A.
    QTest::newRow("another title reversed")
        << QVector<int>{0, 2, 2} << 2 << Qt::DescendingOrder << QStringList{"D", "C", "B", "A"};
}

void DataGridTest::titleClicksSort() {
    QFETCH(QVector<int>, clicks);
    QFETCH(int, markedColumn);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QStringList, codes);

    GridWindow w(nullptr);
    // This is taken before sorting is turned on, so it is the model the grid was given; later
    // grid->model() calls return the sorted view of it.
    auto* source = w.grid->model();
    w.grid->setTitleSorting(true);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QHeaderView* header = w.grid->horizontalHeader();
    // No section is marked before any click.
    QCOMPARE(header->sortIndicatorSection(), -1);
    // The view starts in insertion order, which shows the rows are not sorted before the clicks.
    QCOMPARE(column(w.grid->model(), 0), (QStringList{"B", "C", "A", "D"}));

    for (int c : clicks)
        clickTitle(w.grid, c);
    QCOMPARE(column(w.grid->model(), 0), codes);
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), markedColumn);
    QCOMPARE(header->sortIndicatorOrder(), order);
    QCOMPARE(w.grid->sortColumn(), markedColumn);
    QCOMPARE(w.grid->sortOrder(), order);
    // The view's first row maps back to the source row that holds its code.
    const QModelIndex first = w.grid->sourceIndex(w.grid->model()->index(0, 0));
    QCOMPARE(first.model(), w.grid->sourceModel());
    QCOMPARE(first.data().toString(), codes.first());
    // Sorting reorders only the view; the source keeps its four rows.
    QCOMPARE(source->rowCount(), 4);
}

void DataGridTest::lazyModelIsNotSorted() {
    // The model has no parent at this point, so GridWindow uses it instead of building the product
    // model; it is then reparented so that it is deleted with the window.
    auto* model = new LazyModel(0, 1);
    for (const char* code : {"B", "A", "C"})
        model->appendRow(new QStandardItem(QString::fromLatin1(code)));
    GridWindow w(model);
    model->setParent(&w.window);
    w.grid->setTitleSorting(true);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    // Because canFetchMore always returns true, the click is expected to leave the order B, A, C
    // and to mark no section.
    clickTitle(w.grid, 0);
    QCOMPARE(column(w.grid->model(), 0), (QStringList{"B", "A", "C"}));
    QCOMPARE(w.grid->horizontalHeader()->sortIndicatorSection(), -1);
    QCOMPARE(w.grid->sortColumn(), -1);
}

// --- footer strip ------------------------------------------------------------------------------

enum ColumnChange { Resize, Move, Hide, Scroll };

void DataGridTest::footerFollowsColumns_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("resize") << int(Resize);
    QTest::newRow("move") << int(Move);
    QTest::newRow("hide") << int(Hide);
    QTest::newRow("scroll") << int(Scroll);
}

void DataGridTest::footerFollowsColumns() {
    QFETCH(int, change);
    GridWindow w(nullptr, true);
    // The footer texts are given one per model column, with an empty string for the name column.
    w.grid->setFooterTexts({QStringLiteral("合计"), QString(), QStringLiteral("51")});
    // A red rule makes each cell's left edge findable by its pixel colour further down.
    w.footer->setRuleColour(Qt::red);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // Flushing pending paints first means the counter sees only repaints caused by the change.
    QCoreApplication::processEvents();

    PaintCounter counter;
    w.footer->installEventFilter(&counter);
    // The change is carried through the data table as an int and cast back to the enum here.
    switch (ColumnChange(change)) {
    case Resize:
        w.grid->setColumnWidth(0, 150);
        break;
    case Move:
        w.grid->horizontalHeader()->moveSection(2, 0);
        break;
    case Hide:
        w.grid->setColumnHidden(1, true);
        break;
    case Scroll:
        // Widening column 1 to 600 makes the columns total 780 pixels, more than the viewport, so
        // the scroll bar gets a range; the repaint this causes is flushed and the count reset, so
        // that only the scroll is counted.
        w.grid->setColumnWidth(1, 600);
        QCoreApplication::processEvents();
        w.footer->update();
        QCoreApplication::processEvents();
        counter.paints = 0;
        w.grid->horizontalScrollBar()->setValue(120);
        break;
    }
    QCoreApplication::processEvents();
    QVERIFY2(counter.paints > 0, "the strip was not repainted");

    const QImage strip = w.footer->grab().toImage();
    const int middle = w.footer->height() / 2;
    for (int c = 0; c < 3; ++c) {
        if (w.grid->isColumnHidden(c)) {
            QVERIFY(w.footer->cellRect(c).isEmpty());
            continue;
        }
        // The column's left edge is mapped from viewport to window coordinates, then made relative
        // to the strip; after scrolling it can be negative, and such columns skip the pixel check.
        const int left =
            w.grid->viewport()->mapTo(&w.window, QPoint(w.grid->columnViewportPosition(c), 0)).x() -
            w.footer->x();
        QCOMPARE(w.footer->cellRect(c).left(), left);
        QCOMPARE(w.footer->cellRect(c).width(), w.grid->columnWidth(c));
        // The pixel is checked only when the edge falls inside the grabbed strip image.
        if (left >= 0 && left < strip.width())
            QVERIFY2(isRed(strip.pixel(left, middle)),
                     qPrintable(QStringLiteral("no rule at the left of column %1").arg(c)));
    }
}

// --- row colours -----------------------------------------------------------------------------

void DataGridTest::rowColourHook_data() {
    // Hook 0 installs no hook, 1 installs totalRowsRed and 2 installs reportRows.
    QTest::addColumn<int>("hook"); // 0 none, 1 total rows red, 2 report rows
    QTest::addColumn<bool>("totalRowRed");
    QTest::addColumn<bool>("selectedOnBlack");
    QTest::newRow("no hook") << 0 << false << false;
    QTest::newRow("total rows red") << 1 << true << false;
    QTest::newRow("report rows") << 2 << true << true;
}

void DataGridTest::rowColourHook() {
    QFETCH(int, hook);
    QFETCH(bool, totalRowRed);
    QFETCH(bool, selectedOnBlack);

    auto* model = new QStandardItemModel(0, 2);
    model->appendRow({new QStandardItem(QStringLiteral("A01")), new QStandardItem("空调")});
    // The second row is the "合计" row that both hooks are expected to draw red.
    model->appendRow({new QStandardItem(QStringLiteral("合计")), new QStandardItem("3000")});
    GridWindow w(model);
    model->setParent(&w.window);
    // Selection drawn in a light colour without a hook, so black only comes from the hook.
    w.grid->setUpReadOnly(QColor(0xa0, 0xc0, 0xff), Qt::black);
    if (hook == 1)
        w.grid->setRowColours(DataGrid::totalRowsRed);
    else if (hook == 2)
        w.grid->setRowColours(DataGrid::reportRows);
    // Row 0 is selected so that its background shows whether the hook, not the light selection
    // colour, painted it black.
    w.grid->selectRow(0);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    const QImage image = w.grid->viewport()->grab().toImage();
    // Shrinking the rect by one pixel on each side keeps the cell borders out of the count.
    const QRect total = w.grid->visualRect(model->index(1, 0)).adjusted(1, 1, -1, -1);
    QCOMPARE(redPixels(image, total) > 0, totalRowRed);
    const QRect selected = w.grid->visualRect(model->index(0, 1));
    // The sample is taken 3 pixels in from the right edge at mid-height, away from the short cell
    // text and the border.
    const QRgb background = image.pixel(selected.right() - 3, selected.center().y());
    QCOMPARE(background == qRgb(0, 0, 0), selectedOnBlack);
}

// --- column chooser ---------------------------------------------------------------------------

void DataGridTest::chooserListsColumnsInGridOrder() {
    GridWindow w(nullptr);
    // Quantity is moved to the front and name (model column 1) is hidden, so the dialog must
    // follow visual order and hidden state.
    w.grid->horizontalHeader()->moveSection(2, 0);
    w.grid->setColumnHidden(1, true);

    QStringList items;
    QList<Qt::CheckState> ticks;
    testsupport::DialogScript script;
    // The script answers the chooser dialog, found by its object name, with this callback, which
    // records the title, each item with its tick, and the two button texts, then rejects so
    // nothing changes.
    script.handle(QStringLiteral("TFlm"), [&](QDialog* d) {
        items << d->windowTitle();
        const auto* list = d->findChild<QListWidget*>(QStringLiteral("CLBlm"));
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
            ticks << list->item(i)->checkState();
        }
        items << d->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->text()
              << d->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->text();
        return int(QDialog::Rejected);
    });
    w.grid->chooseColumns();
    QVERIFY(script.unexpected().isEmpty());
    // The visual order after the move is 数量, 编号, 名称, and only the hidden 名称 is unticked.
    QCOMPARE(items, (QStringList{"设置栏目", "数量", "编号", "名称", "确定", "取消"}));
    QCOMPARE(ticks, (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Unchecked}));
}

void DataGridTest::chooserAppliesOrCancels_data() {
    // Each listed item has its tick flipped, button names the button pressed, and hidden gives the
    // expected hidden state of each model column afterwards.
    QTest::addColumn<QStringList>("toggle"); // items whose tick is flipped
    QTest::addColumn<QString>("button");
    QTest::addColumn<QVector<bool>>("hidden"); // by model column afterwards

    // Column 2 starts hidden, so unticking 名称 leaves columns 1 and 2 hidden.
    QTest::newRow("untick and 确定")
        << QStringList{"名称"} << "BitBtn1" << QVector<bool>{false, true, true};
    QTest::newRow("tick a hidden one and 确定")
        << QStringList{"数量"} << "BitBtn1" << QVector<bool>{false, false, false};
    QTest::newRow("both and 确定")
        << QStringList{"编号", "数量"} << "BitBtn1" << QVector<bool>{true, false, false};
    // Cancel leaves the starting state, where only column 2 is hidden, even though two ticks were
    // flipped.
    QTest::newRow("取消 changes nothing")
        << QStringList{"名称", "数量"} << "BitBtn2" << QVector<bool>{false, false, true};
}

void DataGridTest::chooserAppliesOrCancels() {
    QFETCH(QStringList, toggle);
    QFETCH(QString, button);
    QFETCH(QVector<bool>, hidden);

    GridWindow w(nullptr);
    w.grid->setColumnHidden(2, true);
    testsupport::DialogScript script;
    script.handle(QStringLiteral("TFlm"), [&](QDialog* d) {
        auto* list = d->findChild<QListWidget*>(QStringLiteral("CLBlm"));
        for (const QString& title : toggle) {
            QListWidgetItem* item = list->findItems(title, Qt::MatchExactly).value(0);
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
        // The chosen button is clicked inside the callback, and the dialog's resulting code is
        // passed back.
        d->findChild<QPushButton*>(button)->click();
        return d->result();
    });
    w.grid->chooseColumns();
    QVERIFY(script.unexpected().isEmpty());
    // Exactly one dialog must have been shown, so the chooser opens no second prompt.
    QCOMPARE(script.shown().size(), 1);
    QVector<bool> now;
    for (int c = 0; c < 3; ++c)
        now << w.grid->isColumnHidden(c);
    QCOMPARE(now, hidden);
}

// --- printing --------------------------------------------------------------------------------

namespace {

// A grid of `rows` products with a moved column, an optional hidden column and footer.
std::unique_ptr<GridWindow> printedGrid(int rows, bool hideName, bool footer) {
    // The model has no parent until GridWindow exists, and is then reparented to its window.
    auto* model = new QStandardItemModel(0, 3);
    model->setHorizontalHeaderLabels(kTitles);
    for (int r = 0; r < rows; ++r)
        model->appendRow({new QStandardItem(QStringLiteral("SP%1").arg(r + 1)),
                          new QStandardItem(QStringLiteral("商品%1").arg(r + 1)),
                          new QStandardItem(QString::number(r + 1))});
    // Quantities are right-aligned so that the printed detail band can be checked for the same
    // alignment.
    for (int r = 0; r < rows; ++r)
        model->setData(model->index(r, 2), int(Qt::AlignRight | Qt::AlignVCenter),
                       Qt::TextAlignmentRole);
    auto w = std::make_unique<GridWindow>(model);
    model->setParent(&w->window);
    // Model column 2 moves to visual position 1, giving the view order 编号, 数量, 名称.
    w->grid->horizontalHeader()->moveSection(2, 1); // 编号, 数量, 名称
    w->grid->setColumnHidden(1, hideName);
    if (footer)
        w->grid->setFooterTexts({QStringLiteral("合计"), QString(), QStringLiteral("820")});
    return w;
}

QStringList bandTexts(const frame::ReportBand& band, const QHash<QString, QString>& values,
                      int page, int pages) {
    QStringList texts;
    // Line items carry no text and are skipped; every other item is formatted with the report
    // values and the given page numbers.
    for (const frame::ReportItem& item : band.items)
        if (item.kind != frame::ReportItem::Line)
            texts << frame::itemText(item, values, page, pages);
    return texts;
}

} // namespace

void DataGridTest::printedPages_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("hideName");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("headings");

    const QStringList all{"编号", "数量", "名称"};
    // A grid with no rows still lays out one page, holding the headings.
    QTest::newRow("empty grid") << 0 << false << false << 1 << all;
    QTest::newRow("one page") << 5 << false << true << 1 << all;
    QTest::newRow("two pages") << 40 << false << false << 2 << all;
    QTest::newRow("two pages, footer row, hidden column")
        << 40 << true << true << 2 << QStringList{"编号", "数量"};
}

void DataGridTest::printedPages() {
    QFETCH(int, rows);
    QFETCH(bool, hideName);
    QFETCH(bool, footer);
    QFETCH(int, pages);
    QFETCH(QStringList, headings);

    auto w = printedGrid(rows, hideName, footer);
    // The table is read from the grid with its title, and the report is given a fixed date so that
    // the footer date text is predictable.
    const GridTable table = frame::readGrid(w->grid, QStringLiteral("商品列表"));
    const frame::BandReport report =
        frame::gridReport(table, QStringLiteral("仓库：一号仓库"), QDate(2026, 3, 7));

    QCOMPARE(report.margins, QMarginsF(10, 20, 10, 20));
    // The printable area, in millimetres, is what paginate splits the bands across.
    const QSizeF area = report.pageLayout().paintRect(QPageLayout::Millimeter).size();
    const QVector<frame::ReportPage> laidOut = frame::paginate(report, area);
    QCOMPARE(laidOut.size(), pages);

    // Title on every page, centred, bold, 16 pixels; an empty line, then the condition.
    QCOMPARE(report.header.size(), 3);
    const frame::ReportItem title = report.header[0].items.value(0);
    QCOMPARE(title.text, QStringLiteral("商品列表"));
    QVERIFY(report.header[0].everyPage);
    QVERIFY(title.bold);
    QCOMPARE(title.align, Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(title.pointSize, 12.0);
    const frame::ReportItem condition = report.header[1].items.value(0);
    QCOMPARE(condition.text, QStringLiteral("仓库：一号仓库"));
    // A condition top below zero would remove the empty line left above it.
    QVERIFY(condition.rect.top() > 0);
    // The condition prints on the first page only, while the title and headings repeat on every
    // page.
    QVERIFY(!report.header[1].everyPage);
    QCOMPARE(bandTexts(report.header[2], report.values, 1, pages), headings);
    QVERIFY(report.header[2].everyPage);

    // Rows in view order, hidden columns left out.
    QCOMPARE(report.rows.size(), rows);
    if (rows > 0) {
        QStringList first;
        // Row values are keyed c0, c1 and so on by printed column position, not by model column.
        for (int c = 0; c < headings.size(); ++c)
            first << report.rows[0].value(QStringLiteral("c%1").arg(c));
        QCOMPARE(first, (hideName ? QStringList{"SP1", "1"} : QStringList{"SP1", "1", "商品1"}));
        // Quantities print right-aligned, as the grid shows them.
        QCOMPARE(report.detail.items[1].align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(report.detail.items[0].align & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }

    // The footer row after the last row, on the last page.
    QCOMPARE(report.summary.size(), footer ? 1 : 0);
    if (footer) {
        // The summary is formatted as on the last page. With 名称 hidden only 合计 and 820 remain;
        // otherwise the empty 名称 cell is kept as "".
        QCOMPARE(bandTexts(report.summary[0], report.values, pages, pages),
                 (hideName ? QStringList{"合计", "820"} : QStringList{"合计", "820", ""}));
        QVERIFY(laidOut.last().summary);
    }

    // Page footer: page n of m on the left, the print date on the right, a double line above.
    int lines = 0;
    for (const frame::ReportItem& item : report.pageFooter.items)
        lines += item.kind == frame::ReportItem::Line ? 1 : 0;
    // Two line items make the double line above the page footer.
    QCOMPARE(lines, 2);
    QCOMPARE(bandTexts(report.pageFooter, report.values, 1, pages),
             (QStringList{QStringLiteral("第1页 共%1页").arg(pages),
                          "打印日期:2026年03月07日[Quillmark]"}));
    // The last footer item is the print date: right-aligned, at 9 points.
    QCOMPARE(report.pageFooter.items.last().align & Qt::AlignRight, Qt::AlignRight);
    QCOMPARE(report.pageFooter.items.last().pointSize, 9.0);
}

void DataGridTest::printedPagesPreview() {
    auto w = printedGrid(40, true, true);
    frame::GridPrinter printer(w->grid);
    printer.setTitle(QStringLiteral("商品列表"));
    printer.setCondition(QStringLiteral("全部"));
    const frame::BandReport report = printer.report();
    // No date is given to the GridPrinter, so the footer is expected to show today's date.
    QCOMPARE(report.pageFooter.items.last().text,
             QStringLiteral("打印日期:") +
                 QDate::currentDate().toString(QStringLiteral("yyyy'年'MM'月'dd'日'")) +
                 QStringLiteral("[Quillmark]"));
    // The caller owns the preview window, and the unique_ptr deletes it at the end of the test.
    std::unique_ptr<TFrm_Print_temp> window(printer.preview());
    // Forty rows need two pages here, matching the "two pages" rows of printedPages.
    QCOMPARE(window->pageCount(), 2);
}

// --- CSV -------------------------------------------------------------------------------------

void DataGridTest::csvText_data() {
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QVector<QStringList>>("rows");
    QTest::addColumn<bool>("hasFooter");
    QTest::addColumn<QStringList>("footer");
    QTest::addColumn<QString>("csv");

    const QStringList titles{"编号", "数量"};
    // The title line comes first, every line ends with a trailing comma and CRLF, and an empty
    // grid still writes the heading line.
    QTest::newRow("empty grid") << titles << QVector<QStringList>{} << false << QStringList{}
                                << "库存\r\n编号,数量,\r\n";
    // An empty cell leaves nothing between its commas.
    QTest::newRow("rows") << titles << QVector<QStringList>{{"A", "1"}, {"B", ""}} << false
                          << QStringList{} << "库存\r\n编号,数量,\r\nA,1,\r\nB,,\r\n";
    QTest::newRow("footer") << titles << QVector<QStringList>{{"A", "1"}} << true
                            << QStringList{"合计", "1"}
                            << "库存\r\n编号,数量,\r\nA,1,\r\n合计,1,\r\n";
    // A footer row is written even when there are no data rows.
    QTest::newRow("empty grid with footer")
        << titles << QVector<QStringList>{} << true << QStringList{"合计", "0"}
        << "库存\r\n编号,数量,\r\n合计,0,\r\n";
    // A field holding a comma or a quote is wrapped in quotes, and each inner quote is doubled.
    QTest::newRow("comma and quote kept in their column")
        << titles << QVector<QStringList>{{"A,B", "say \"1\""}} << false << QStringList{}
        << "库存\r\n编号,数量,\r\n\"A,B\",\"say \"\"1\"\"\",\r\n";
}

void DataGridTest::csvText() {
    QFETCH(QStringList, titles);
    QFETCH(QVector<QStringList>, rows);
    QFETCH(bool, hasFooter);
    QFETCH(QStringList, footer);
    QFETCH(QString, csv);

    // The table is filled in directly, so csvText is tested without any grid.
    GridTable table;
    table.title = QStringLiteral("库存");
    table.titles = titles;
    table.rows = rows;
    table.hasFooter = hasFooter;
    table.footer = footer;
    QCOMPARE(frame::csvText(table), csv);
}

void DataGridTest::csvFileOfGrid() {
    auto w = printedGrid(2, true, true);
    w->grid->setTitleSorting(true);
    // Two title sorts on column 0 leave it descending, so the rows come out SP2 then SP1, while
    // the footer row still comes last.
    w->grid->sortByTitle(0);
    w->grid->sortByTitle(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("商品.csv"));
    QString error;
    QVERIFY2(frame::exportGridCsv(w->grid, QStringLiteral("商品列表"), path, &error),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // UTF-8 after a byte-order mark, so spreadsheet programs read the Chinese.
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // The first three bytes are the byte-order mark and are skipped before decoding.
    QCOMPARE(QString::fromUtf8(bytes.mid(3)),
             QStringLiteral("商品列表\r\n编号,数量,\r\nSP2,2,\r\nSP1,1,\r\n合计,820,\r\n"));

    // A path inside a directory that does not exist in the fresh temporary directory cannot be
    // opened, so the export must fail and fill in the error text.
    QVERIFY(!frame::exportGridCsv(w->grid, QStringLiteral("商品列表"),
                                  dir.filePath(QStringLiteral("无此目录/商品.csv")), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(DataGridTest)
#include "tst_datagrid.moc"
