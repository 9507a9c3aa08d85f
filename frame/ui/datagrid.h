#pragma once
// The shared data grid of the list, report, record and document windows: a table view with
// - a read-only, whole-row set-up with chosen selection colours (setUpReadOnly);
// - sorting by column titles (setTitleSorting): the first click on a title sorts ascending,
//   each further click on the same title reverses, and only that title carries a marker.
//   The loaded rows are sorted in memory through a proxy; no query runs. A model that
//   fetches lazily (canFetchMore) is never sorted: sorting a part of its rows would show a
//   wrong order, and fetching all of them costs a whole-table read, so its titles do nothing;
//   the record grids over the paged model keep their key order and their key positioning;
// - heading and footer strips (GridStrip) kept in step with the columns' widths, positions,
//   visibility and the horizontal scroll; the window lays them out above and below the grid;
//   while the grid shows its vertical scroll bar the footer goes on below it as an empty
//   cell, so that it ends where the grid ends;
// - a row-colouring hook (setRowColours) consulted for every painted cell;
// - the column chooser (chooseColumns, the dialog TFlm).
//
// With title sorting on, model() is the sorting proxy: map its indexes with sourceIndex().

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVector>
#include <QWidget>
#include <functional>

class QSortFilterProxyModel;

namespace frame {

// Texts shown in step with a grid's columns: the headings above it, the footers below.
class GridStrip : public QWidget {
    Q_OBJECT
public:
    enum Mode { Headings, Footers };
    GridStrip(QTableView* grid, Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // The text of each column (index = the model's column).
    void setTexts(const QStringList& texts);
    QStringList texts() const { return m_texts; }
    void setAlignments(const QVector<Qt::Alignment>& alignments);
    // The alignment of column `column` (index = the model's column); 0 when none was set.
    Qt::Alignment alignment(int column) const { return m_alignments.value(column); }
    // The colour of the footer cells' rules.
    void setRuleColour(const QColor& colour);
    // Left x of column `column` in the strip's coordinates (as the grid places it).
    int columnLeft(int column) const;
    // Where column `column` is painted; empty when the column is hidden.
    QRect cellRect(int column) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QTableView> m_grid;
    Mode m_mode;
    QStringList m_texts;
    QVector<Qt::Alignment> m_alignments;
    QColor m_ruleColour;
};

// Colours of one painted row; an invalid colour keeps the grid's own.
struct RowColours {
    QColor text;
    QColor background;
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    // Asked for each painted cell: `index` is the view's index, `selected` whether its row is
    // selected.
    using RowColourHook = std::function<RowColours(const QModelIndex& index, bool selected)>;

    explicit DataGrid(QWidget* parent = nullptr);

    // Read-only grid: whole-row selection, one row at a time, no editing, compact rows, no
    // row numbers. `selection` and `selectionText` colour the selected row.
    void setUpReadOnly(const QColor& selection, const QColor& selectionText);

    // Shows `model`; with title sorting on, through the sorting proxy.
    void setModel(QAbstractItemModel* model) override;
    // The model given to setModel.
    QAbstractItemModel* sourceModel() const { return m_source; }
    // The source model's index of the view's `index` (the same index without sorting).
    QModelIndex sourceIndex(const QModelIndex& index) const;
    // The view's index of the source model's `index`.
    QModelIndex viewIndex(const QModelIndex& index) const;

    // Title clicks sort the rows (off by default). Turning it off restores the model's order.
    void setTitleSorting(bool on);
    bool titleSorting() const { return m_proxy != nullptr; }
    // The sorted column (-1: none) and its order.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Sorts as a click on the title of `column` does.
    void sortByTitle(int column);

    // The hook colouring the rows (none: the grid's colours).
    void setRowColours(RowColourHook hook);
    RowColours rowColours(const QModelIndex& index, bool selected) const;
    // Rows whose first field reads "合计" in red type.
    static RowColours totalRowsRed(const QModelIndex& index, bool selected);
    // Reports: the selected row white on black; total rows in red type.
    static RowColours reportRows(const QModelIndex& index, bool selected);

    // The strip of headings (for grids that paint their own titles) and the footer strip,
    // made on first use as siblings of the grid for the window to lay out.
    GridStrip* headingStrip();
    GridStrip* footerStrip();
    bool hasFooter() const { return m_footer != nullptr; }
    // The footer's texts, by model column.
    void setFooterTexts(const QStringList& texts);
    QStringList footerTexts() const;

    // The column chooser: shows TFlm over the grid and applies what it returns.
    void chooseColumns();

private:
    void titleClicked(int column);
    void installModel();

    QPointer<QAbstractItemModel> m_source;
    QSortFilterProxyModel* m_proxy = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    RowColourHook m_rowColours;
    GridStrip* m_headings = nullptr;
    GridStrip* m_footer = nullptr;
};

} // namespace frame
