#pragma once
// The line grid of the document windows: a table view without title row or indicator, whose
// quantity, price and amount cells are ruled as a digit grid, with a heading strip above and
// a footer strip below that follow the column widths and the horizontal scroll.
//
// Digit grid: the cell shows the value's digits only (two decimals, no point, a leading "0"
// integer part dropped; the model's DisplayRole), one digit per 6-pixel slot from the right.
// Vertical rules run at x = right - 10, right - 16, right - 22, ... while x >= left; counted
// from the right from 1, rule 2 is red (the decimal point), rules 5, 8, 11, ... blue
// (thousands) and the others the button-face colour. Every cell has a dark green frame on
// its left, top and bottom edges; the footer cells have the same top and bottom edges and
// their left edges run up through the empty part of the grid, so the columns stay ruled
// below the last line.
//
// Entry: the editor is shown whenever the grid has the focus and may change lines; Enter
// moves to the next cell that takes input (product code, quantity, price; then the next
// line's code, appending a line at the end); the product code cell has an ellipsis button,
// quantity and price have up-down buttons. A value the line model refuses (a quantity the
// stock does not allow) leaves the cursor where it is: the editor stays open on the cell
// with the kept value selected, whether Enter or Tab was pressed.
//
// The heading and footer strips are the shared grid's (frame::DataGrid::headingStrip and
// footerStrip).

#include "frame/ui/datagrid.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVector>
#include <functional>

namespace documents {

inline const QColor kGridFrameColour(1, 126, 67);
inline const QColor kThousandsColour(53, 154, 255);
inline const QColor kPointColour(Qt::red);

struct DigitRule {
    int x = 0;
    QColor colour;
};
// The rules of a digit-grid cell spanning [left, right]; `buttonFace` colours the plain ones.
QVector<DigitRule> digitGridRules(int left, int right, const QColor& buttonFace);
// Centre of the slot of digit `k`, counted from the right from 0 (hundredths).
int digitSlotCentre(int right, int k);

// The font of the line grid: 宋体 12 pixels, or the CJK face the system has.
QFont gridFont();

class DigitGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `digitColumns`: columns ruled as digit grids; `spinColumns`: edited with up-down
    // buttons; `pickerColumn`: edited with an ellipsis button that emits pickRequested.
    DigitGridDelegate(QVector<int> digitColumns, QVector<int> spinColumns, int pickerColumn,
                      QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The editor open now (null when none).
    QWidget* openEditor() const { return m_editor; }

    // The column that shows the name of the picker column's code. When a code entered into
    // the picker column leaves the line without a name (an unknown code, or a scan that
    // counted on another line), Enter keeps the cursor on the code cell with its text selected,
    // so that the next code - typed or scanned - replaces it. -1 (the default): Enter moves on.
    void setNameColumn(int column) { m_nameColumn = column; }

signals:
    // The ellipsis button of the picker column, or a double-click in its editor.
    void pickRequested();
    // Enter was pressed in an editor: the grid moves on.
    void enterPressed();
    // The model refused what the editor of `index` held and kept the cell's value.
    void entryKept(const QModelIndex& index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After the model refused what the editor held: the editor shows the cell's kept value
    // again, selected.
    void keepRefused(QWidget* editor, const QModelIndex& index) const;
    // Commits the editor; true when the model refused the value.
    bool commitRefused(QWidget* editor);

    QVector<int> m_digitColumns;
    QVector<int> m_spinColumns;
    int m_pickerColumn;
    int m_nameColumn = -1;
    mutable QPointer<QWidget> m_editor;
    mutable bool m_refused = false;
    mutable bool m_stays = false; // the code committed left its line without a name
};

class DocumentGrid : public frame::DataGrid {
    Q_OBJECT
public:
    explicit DocumentGrid(QWidget* parent = nullptr);

    // Columns that Enter, Tab and Shift+Tab visit while lines may change (in order); the
    // looked-up columns (name, unit, amount) are skipped.
    void setInputColumns(const QVector<int>& columns) { m_inputColumns = columns; }
    const QVector<int>& inputColumns() const { return m_inputColumns; }
    // Asked when Enter or Down leaves the last line while lines may change; returns the new
    // row, or -1 when no line was added.
    void setAppendLine(std::function<int()> append) { m_append = std::move(append); }
    // Whether the lines may change now (the editor shows, Enter appends).
    void setLinesEditable(bool editable);
    bool linesEditable() const { return m_editable; }

    // Enter: the next input cell.
    void moveToNextCell();
    // Whether a row follows `row`, fetching the model's next rows when it has more to give
    // (a long document's lines are revealed as the grid goes down).
    bool hasRowAfter(int row);
    // The next Enter on the current cell goes on to the next line's first input cell (appending
    // a line at the end) instead of the next cell of this line: a scanned product is counted,
    // the next code follows. Forgotten once another cell is current.
    void nextLineAfterCurrent();
    // Appends a line (as Enter past the last cell does) and goes to its first input cell.
    void appendAndGo();
    // Commits the open editor to the model (before 保存).
    void commitEditor();
    // Closes the open editor without writing it (取消).
    void discardEditor();
    // The editor open on the current cell (null when none).
    QWidget* openEditor() const;
    // Opens the editor on the current cell when the grid has the focus and lines may change.
    void showEditor();

    // A refused entry: noteRefused() remembers the cell (DigitGridDelegate::entryKept), and
    // returnToRefusedCell(), called once the refusal has been told, makes it current again
    // with the focus and its editor open, the kept value selected.
    void noteRefused(const QModelIndex& index);
    void returnToRefusedCell();

    // The row appended by the keyboard that nothing has been typed into yet (-1: none).
    int untouchedRow() const { return m_untouchedRow; }
    void clearUntouchedRow() { m_untouchedRow = -1; }

signals:
    void entered();         // the grid took the focus
    void left();            // the focus went elsewhere (not to the grid's own editor)
    void deleteRequested(); // Ctrl+Delete
    void doubleClickedCell(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab (from the grid or from its editor) go to the next or previous input
    // cell, across lines; they stop at the first and the last input cell.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isInputColumn(int column) const { return m_inputColumns.contains(column); }

    QVector<int> m_inputColumns;
    std::function<int()> m_append;
    bool m_editable = false;
    int m_untouchedRow = -1;
    QPersistentModelIndex m_refusedCell;
    QPersistentModelIndex m_nextLineFrom;
};

} // namespace documents
