/*
 * A table view that can pass its model through a sorting proxy, colour its rows through a hook,
 * and carry heading and footer strips that track its columns. setModel stores the source, and
 * installModel shows either the proxy over it or the source itself. setTitleSorting creates or
 * drops the proxy and then reinstalls the model. The sort column and order are reset whenever the
 * model or the proxy changes. A delegate asks the row hook for colours on every painted cell. The
 * strips are made on first use and repaint on the header and scroll-bar signals.
 */
#include "frame/ui/datagrid.h"

#include "frame/ui/columnchooser.h"
#include "frame/ui/modal.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

namespace frame {

namespace {

// A row counts as a total when its first model column shows exactly this text.
const QString kTotal = QStringLiteral("合计");

// Paints every cell with the colours the grid's row hook gives its row.
class RowColourDelegate : public QStyledItemDelegate {
public:
    explicit RowColourDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    // The hook's text colour is set for both Text and HighlightedText, so it holds whether or not
    // the row is selected. A selected cell is painted in Highlight, so the hook's background
    // replaces Highlight there; an unselected cell takes it as its background brush.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool selected = option->state & QStyle::State_Selected;
        // `index` is the view's index; with sorting on, it comes from the proxy.
        const RowColours colours = m_grid->rowColours(index, selected);
        if (colours.text.isValid()) {
            option->palette.setColor(QPalette::Text, colours.text);
            option->palette.setColor(QPalette::HighlightedText, colours.text);
        }
        if (colours.background.isValid()) {
            if (selected)
                option->palette.setColor(QPalette::Highlight, colours.background);
            else
                option->backgroundBrush = colours.background;
        }
    }

private:
    DataGrid* m_grid;
};

bool isTotalRow(const QModelIndex& index) {
    // siblingAtColumn(0) is model column 0, not the leftmost visible column, so moving or hiding
    // columns does not change which rows count as totals.
    return index.siblingAtColumn(0).data().toString() == kTotal;
}

} // namespace

// --- GridStrip ------------------------------------------------------------------------------

GridStrip::GridStrip(QTableView* grid, Mode mode, QWidget* parent)
    : QWidget(parent), m_grid(grid), m_mode(mode), m_ruleColour(palette().color(QPalette::Mid)) {
    // Uses the grid's font, so the strip's texts measure and read like the cells.
    setFont(grid->font());
    // The strip does not fill its whole area in Headings mode, so it must not claim to paint
    // opaquely.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Hiding a column resizes its section to nothing, so sectionResized covers hiding too.
    const QHeaderView* header = grid->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionCountChanged, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<>(&QWidget::update));
    // The vertical scroll bar comes and goes with the rows; the footer reaches under it.
    connect(grid->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            qOverload<>(&QWidget::update));
}

void GridStrip::setTexts(const QStringList& texts) {
    if (texts == m_texts)
        return;
    m_texts = texts;
    update();
}

void GridStrip::setAlignments(const QVector<Qt::Alignment>& alignments) {
    m_alignments = alignments;
    update();
}

void GridStrip::setRuleColour(const QColor& colour) {
    m_ruleColour = colour;
    update();
}

int GridStrip::columnLeft(int column) const {
    if (!m_grid)
        return 0;
    // The strip is a sibling of the grid, so positions go through global coordinates.
    // columnViewportPosition already allows for the horizontal scroll: with the viewport at x = 2
    // in the strip and a column at 100 scrolled by 30, the column starts at 2 + 70 = 72.
    const QPoint origin = mapFromGlobal(m_grid->viewport()->mapToGlobal(QPoint(0, 0)));
    return origin.x() + m_grid->columnViewportPosition(column);
}

QRect GridStrip::cellRect(int column) const {
    // An empty rect makes paintEvent skip the column.
    if (!m_grid || m_grid->isColumnHidden(column))
        return QRect();
    return QRect(columnLeft(column), 0, m_grid->columnWidth(column), height());
}

QSize GridStrip::sizeHint() const {
    return QSize(200, m_mode == Headings ? 20 : 22);
}

void GridStrip::paintEvent(QPaintEvent*) {
    if (!m_grid)
        return;
    QPainter painter(this);
    const QPoint origin = mapFromGlobal(m_grid->viewport()->mapToGlobal(QPoint(0, 0)));
    // Covers only the grid's viewport, so cells scrolled past its edges are clipped below.
    const QRect visible(origin.x(), 0, m_grid->viewport()->width(), height());
    if (m_mode == Footers) {
        painter.fillRect(visible, QColor(250, 252, 247));
        // Below the grid's vertical scroll bar the footer goes on as one empty cell, so that
        // it ends where the grid ends rather than a scroll bar's width short of it.
        const QScrollBar* bar = m_grid->verticalScrollBar();
        if (bar && bar->isVisibleTo(m_grid)) {
            const int left = visible.right() + 1;
            // The scroll bar's right edge in strip coordinates. When the bar does not lie right of
            // the viewport, right < left and no filler is drawn.
            const int right = mapFromGlobal(bar->mapToGlobal(QPoint(bar->width() - 1, 0))).x();
            if (right >= left) {
                const QRect filler(left, 0, right - left + 1, height());
                painter.fillRect(filler, QColor(250, 252, 247));
                painter.setPen(m_ruleColour);
                painter.drawLine(filler.topLeft(), filler.topRight());
                painter.drawLine(filler.bottomLeft(), filler.bottomRight());
                painter.drawLine(filler.topLeft(), filler.bottomLeft());
                painter.drawLine(filler.topRight(), filler.bottomRight());
            }
        }
    }
    // The clip is set after the filler so that the filler, which lies outside the viewport, is not
    // clipped away.
    painter.setClipRect(visible);
    painter.setFont(font());
    const int columns = m_grid->model() ? m_grid->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c) {
        const QRect cell = cellRect(c);
        if (cell.isEmpty())
            continue;
        // Texts and alignments are indexed by model column. A missing text paints nothing, and a
        // missing alignment is centred.
        const QString text = c < m_texts.size() ? m_texts[c] : QString();
        if (m_mode == Footers) {
            painter.setPen(m_ruleColour);
            painter.drawLine(cell.topLeft(), cell.topRight());
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            painter.drawLine(cell.topLeft(), cell.bottomLeft());
            painter.setPen(Qt::black);
        } else {
            painter.setPen(QColor(31, 78, 121));
        }
        const Qt::Alignment align = c < m_alignments.size() ? m_alignments[c] : Qt::AlignCenter;
        // Insets the text 3 px from the cell's left edge and 4 px from its right.
        painter.drawText(cell.adjusted(3, 0, -4, 0), int(align | Qt::AlignVCenter), text);
    }
}

// --- DataGrid -------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
}

void DataGrid::setUpReadOnly(const QColor& selection, const QColor& selectionText) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setVisible(false);
    // Row height is the font height plus 8 px.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(false);
    // The selection colours are the grid's own; the theme's sheet leaves them to the palette.
    QPalette colours = palette();
    // Both the Active and Inactive groups are set, so the selected row keeps its colours when the
    // grid loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, selection);
        colours.setColor(group, QPalette::HighlightedText, selectionText);
    }
    setPalette(colours);
}

void DataGrid::setModel(QAbstractItemModel* model) {
    m_source = model;
    // A new model's rows are unsorted, so the sort state starts over.
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    installModel();
}

void DataGrid::installModel() {
    if (m_proxy) {
        m_proxy->setSourceModel(m_source);
        // sort(-1) returns the proxy to the source model's order before it is shown.
        m_proxy->sort(-1);
        QTableView::setModel(m_proxy);
    } else {
        QTableView::setModel(m_source);
    }
    horizontalHeader()->setSortIndicatorShown(m_proxy != nullptr);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

QModelIndex DataGrid::sourceIndex(const QModelIndex& index) const {
    return m_proxy ? m_proxy->mapToSource(index) : index;
}

QModelIndex DataGrid::viewIndex(const QModelIndex& index) const {
    return m_proxy ? m_proxy->mapFromSource(index) : index;
}

void DataGrid::setTitleSorting(bool on) {
    if (on == titleSorting())
        return;
    // The old proxy is deleted only after installModel has given the view its replacement, so the
    // view never holds a deleted model.
    QSortFilterProxyModel* old = m_proxy;
    if (on) {
        m_proxy = new QSortFilterProxyModel(this);
        // Sorts the display texts, as the user reads them.
        m_proxy->setSortRole(Qt::DisplayRole);
        m_proxy->setSortLocaleAware(true);
    } else {
        m_proxy = nullptr;
    }
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    // Turning sorting off leaves the titles clickable if they already were.
    horizontalHeader()->setSectionsClickable(on || horizontalHeader()->sectionsClickable());
    installModel();
    delete old;
}

void DataGrid::titleClicked(int column) {
    if (!m_proxy || !m_source || column < 0)
        return;
    // The header may already have moved its marker on the click, so the marker is put back on the
    // current sort column (-1 clears it).
    if (m_source->canFetchMore(QModelIndex())) {
        // Keep the marker off a column the rows are not sorted by.
        horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
        return;
    }
    // Clicking column 2 sorts ascending, clicking it again sorts descending, and clicking column 5
    // starts over ascending.
    if (column == m_sortColumn)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        m_sortOrder = Qt::AscendingOrder;
    m_sortColumn = column;
    m_proxy->sort(column, m_sortOrder);
    horizontalHeader()->setSortIndicator(column, m_sortOrder);
}

void DataGrid::sortByTitle(int column) {
    // Follows the same rules as a click, including refusing while the model can fetch more rows.
    titleClicked(column);
}

void DataGrid::setRowColours(RowColourHook hook) {
    m_rowColours = std::move(hook);
    // The colour delegate is installed only once and replaces any other delegate. Later calls only
    // swap the hook.
    if (!dynamic_cast<RowColourDelegate*>(itemDelegate()))
        setItemDelegate(new RowColourDelegate(this));
    viewport()->update();
}

RowColours DataGrid::rowColours(const QModelIndex& index, bool selected) const {
    // Without a hook, both colours are invalid and the grid keeps its own.
    return m_rowColours ? m_rowColours(index, selected) : RowColours();
}

RowColours DataGrid::totalRowsRed(const QModelIndex& index, bool) {
    RowColours colours;
    if (isTotalRow(index))
        colours.text = Qt::red;
    return colours;
}

// A selected row is black. Its text is white unless the row is a total, which keeps its red.
RowColours DataGrid::reportRows(const QModelIndex& index, bool selected) {
    RowColours colours = totalRowsRed(index, selected);
    if (selected) {
        colours.background = Qt::black;
        if (!colours.text.isValid())
            colours.text = Qt::white;
    }
    return colours;
}

GridStrip* DataGrid::headingStrip() {
    if (!m_headings)
        m_headings =
            new GridStrip(this, GridStrip::Headings, parentWidget() ? parentWidget() : this);
    return m_headings;
}

GridStrip* DataGrid::footerStrip() {
    if (!m_footer)
        m_footer = new GridStrip(this, GridStrip::Footers, parentWidget() ? parentWidget() : this);
    return m_footer;
}

void DataGrid::setFooterTexts(const QStringList& texts) {
    footerStrip()->setTexts(texts);
}

QStringList DataGrid::footerTexts() const {
    // Does not create the footer; with no footer, the list is empty.
    return m_footer ? m_footer->texts() : QStringList();
}

void DataGrid::chooseColumns() {
    // The dialog changes the grid only when it returns Accepted.
    TFlm chooser(this, window());
    if (frame::ModalRunner::exec(&chooser) == QDialog::Accepted)
        chooser.applyToGrid();
}

} // namespace frame
