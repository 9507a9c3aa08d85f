/*
 * Draws and edits the lines grid of a document, with money columns shown as one character per
 * fixed-width slot between vertical rules. DigitGridDelegate paints cells and creates a spin box,
 * a code edit with a picker button, or the default editor. It remembers that open editor in
 * m_editor, and uses the flags m_refused and m_stays to keep the editor on a cell whose entry the
 * model refused or left without a name. DocumentGrid opens editors itself rather than through edit
 * triggers, moves Enter and Tab over its input columns, appends a line past the last row through
 * the m_append callback, and brings the cursor back to a refused cell after the error box.
 */
#include "documents/ui/digitgrid.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

namespace documents {

namespace {

// Width of one digit slot; rules and slot centres both step by this many pixels leftward from the
// cell's right edge.
constexpr int kSlotWidth = 6;
// The first rule sits this far left of the right edge, between slot 0 and slot 1.
constexpr int kFirstRule = 10;
// Spin box range in both directions, so that the box itself never clamps what is typed.
constexpr double kEditorReach = 1e15;

// The trailing button of the product code editor: three dark dots along the bottom of a 16x16
// transparent pixmap, at x 3.5, 8 and 12.5.
QIcon ellipsisIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40));
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QPointF(3.5 + i * 4.5, 11), 1.3, 1.3);
    return QIcon(pixmap);
}

} // namespace

// Rule n sits at right - 10 - 6(n-1) and stops once it would fall left of `left`. Rule 2 gets
// kPointColour, rules 5, 8, 11 and so on get kThousandsColour, and the rest get buttonFace.
// Example: left 40, right 100 gives nine rules at 90, 84, ..., 42, with 84 in the point colour and
// 66 and 48 in the thousands colour. So two slots lie right of the point rule, and a thousands
// rule follows every third slot beyond it.
QVector<DigitRule> digitGridRules(int left, int right, const QColor& buttonFace) {
    QVector<DigitRule> rules;
    for (int n = 1;; ++n) {
        const int x = right - kFirstRule - kSlotWidth * (n - 1);
        if (x < left)
            break;
        QColor colour = buttonFace;
        if (n == 2)
            colour = kPointColour;
        else if (n >= 5 && (n - 5) % 3 == 0)
            colour = kThousandsColour;
        rules << DigitRule{x, colour};
    }
    return rules;
}

// Centre of slot k counted from the right: k 0 is at right - 7 and spans right-10 to right-4, so
// its left edge meets rule 1.
int digitSlotCentre(int right, int k) {
    return right - 7 - kSlotWidth * k;
}

QFont gridFont() {
    QFont font;
    font.setFamilies(
        {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    return font;
}

// --- DigitGridDelegate ----------------------------------------------------------------------

DigitGridDelegate::DigitGridDelegate(QVector<int> digitColumns, QVector<int> spinColumns,
                                     int pickerColumn, QObject* parent)
    : QStyledItemDelegate(parent), m_digitColumns(std::move(digitColumns)),
      m_spinColumns(std::move(spinColumns)), m_pickerColumn(pickerColumn) {}

// Every cell gets a white or light-blue background, then either slot digits or aligned text, then
// the frame lines. A cell draws its left, top and bottom edges but no right edge; the next cell's
// left edge closes it.
void DigitGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->fillRect(r, selected ? QColor(214, 230, 248) : QColor(Qt::white));
    painter->setFont(gridFont());

    const QString text = index.data(Qt::DisplayRole).toString();
    // Digit columns: the rules first, then one character per slot taken from the end of the text.
    // When there are more characters than slots, the leftmost ones are dropped.
    if (m_digitColumns.contains(index.column())) {
        const QColor face = option.palette.color(QPalette::Button).darker(112);
        for (const DigitRule& rule : digitGridRules(r.left(), r.right(), face)) {
            painter->setPen(rule.colour);
            painter->drawLine(rule.x, r.top(), rule.x, r.bottom());
        }
        // Digits a little smaller than the text, so that each fits its 6-pixel slot.
        QFont digits = gridFont();
        digits.setPixelSize(11);
        painter->setFont(digits);
        painter->setPen(Qt::black);
        for (int k = 0; k < text.size(); ++k) {
            const int centre = digitSlotCentre(r.right(), k);
            // Stops at the first slot whose left edge would cross the cell's left edge.
            if (centre - kSlotWidth / 2 < r.left())
                break;
            // The slot rectangle is one pixel wider on each side than the slot, so that wide
            // glyphs are not clipped.
            const QRect slot(centre - kSlotWidth / 2 - 1, r.top(), kSlotWidth + 2, r.height());
            painter->drawText(slot, Qt::AlignCenter, text.at(text.size() - 1 - k));
        }
    } else {
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        const Qt::Alignment align = alignment.isValid()
                                        ? Qt::Alignment(alignment.toInt())
                                        : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        const QRect inner = r.adjusted(3, 0, -3, 0);
        painter->setPen(Qt::black);
        // The vertical part of the item's alignment is replaced by vertical centring; only the
        // horizontal part is kept. Text too wide for the cell, less 3 pixels each side, ends in an
        // ellipsis.
        painter->drawText(inner, int(align | Qt::AlignVCenter) & ~Qt::AlignTop,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
    }

    painter->setPen(kGridFrameColour);
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

// Columns in m_spinColumns get a spin box, m_pickerColumn gets a code edit, and any other column
// gets the default editor. Each is stored in m_editor, which DocumentGrid reads to know whether an
// editor is open.
QWidget* DigitGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    if (m_spinColumns.contains(index.column())) {
        auto* spin = new QDoubleSpinBox(parent);
        spin->setObjectName(QStringLiteral("cellSpin"));
        spin->setFrame(false);
        spin->setDecimals(2);
        // Wider than the grid holds: the figure goes to the line model as typed, which
        // refuses one too large with a message instead of the box cutting it silently.
        spin->setRange(-kEditorReach, kEditorReach);
        spin->setSingleStep(1);
        spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        spin->setFont(gridFont());
        m_editor = spin;
        return spin;
    }
    if (index.column() == m_pickerColumn) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("cellCode"));
        edit->setFrame(false);
        // The code edit takes at most 15 characters.
        edit->setMaxLength(15);
        edit->setFont(gridFont());
        QAction* button = edit->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
        button->setObjectName(QStringLiteral("cellPicker"));
        button->setToolTip(QStringLiteral("选择商品"));
        // Clicking the dots button asks for the product picker through pickRequested.
        connect(button, &QAction::triggered, this, &DigitGridDelegate::pickRequested);
        m_editor = edit;
        return edit;
    }
    // A plain text cell (a voucher's item): tracked like the others, so that 保存 commits it.
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        editor->setFont(gridFont());
    m_editor = editor;
    return editor;
}

// Clears m_editor only when the editor being destroyed is the one it holds, so a newer editor is
// not forgotten.
void DigitGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    if (m_editor == editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void DigitGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        spin->setValue(index.data(Qt::EditRole).toDouble());
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DigitGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    // Only a changed value is written: passing over a cell neither re-runs its rules nor
    // repeats a refusal.
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        // Takes in text typed but not yet turned into the spin box's value.
        spin->interpretText();
        const double shown = index.data(Qt::EditRole).toDouble();
        // Both values are compared at two decimals, so a difference the box cannot show does not
        // count as a change.
        if (QString::number(spin->value(), 'f', 2) != QString::number(shown, 'f', 2) &&
            !model->setData(index, spin->value()))
            keepRefused(editor, index);
        return;
    }
    // The code edit compares its trimmed text with the cell; an unchanged code is not written
    // again.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        const QString text = edit->text().trimmed();
        if (text == index.data(Qt::EditRole).toString())
            return;
        if (!model->setData(index, text)) {
            keepRefused(editor, index);
            return;
        }
        // The model accepted the code, but the name cell beside it stayed empty. The editor then
        // stays on the code cell, reloaded from the model and selected, and m_stays tells
        // eventFilter to swallow this Enter. m_nameColumn below zero turns this off.
        if (index.column() == m_pickerColumn && m_nameColumn >= 0 && !text.isEmpty() &&
            index.siblingAtColumn(m_nameColumn).data().toString().isEmpty()) {
            m_stays = true;
            setEditorData(editor, index);
            edit->selectAll();
        }
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void DigitGridDelegate::keepRefused(QWidget* editor, const QModelIndex& index) const {
    // The model kept the cell's value: the editor shows it again, selected, so that what is
    // typed next replaces it.
    m_refused = true;
    // Told from inside setModelData, which the view calls on a const delegate.
    emit const_cast<DigitGridDelegate*>(this)->entryKept(index);
    setEditorData(editor, index);
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        spin->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->selectAll();
}

// Commits the editor synchronously and reports whether setModelData refused the entry, resetting
// the flag before and after.
bool DigitGridDelegate::commitRefused(QWidget* editor) {
    m_refused = false;
    emit commitData(editor);
    const bool refused = m_refused;
    m_refused = false;
    return refused;
}

void DigitGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
    // Inside the green frame.
    editor->setGeometry(option.rect.adjusted(1, 1, 0, -1));
}

// Enter and Tab are handled here, before the editor sees them, so that the commit can be checked
// first. A refused or staying entry swallows the key and leaves the editor open.
bool DigitGridDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(watched);
    if (editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A refused entry keeps the editor on its cell, showing the kept value selected:
        // neither Enter nor Tab carries the cursor on to the next cell.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Cleared before the commit, because only setModelData during this commit may set it.
            m_stays = false;
            if (commitRefused(editor))
                return true;
            if (m_stays) {
                m_stays = false;
                return true;
            }
            // The editor is closed without moving; enterPressed then lets the grid choose the next
            // cell.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit enterPressed();
            return true;
        }
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (commitRefused(editor))
                return true;
            // Shift+Tab may arrive as Key_Backtab or as Key_Tab with Shift held; both move back.
            const bool back =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            emit closeEditor(editor, back ? QAbstractItemDelegate::EditPreviousItem
                                          : QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    // A double click inside a code editor opens the picker instead of selecting a word.
    if (editor && event->type() == QEvent::MouseButtonDblClick &&
        editor->objectName() == QLatin1String("cellCode")) {
        emit pickRequested();
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// --- DocumentGrid ---------------------------------------------------------------------------

DocumentGrid::DocumentGrid(QWidget* parent) : frame::DataGrid(parent) {
    // No headers and no built-in grid lines; the delegate and paintEvent draw the frame. Edit
    // triggers are off because showEditor opens editors itself.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumSectionSize(18);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    setFont(gridFont());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Emits entered and left when the focus crosses the grid's boundary. An open cell editor is a
    // descendant of the grid, so moving between the grid and its editor emits neither.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        if (!inside(old) && inside(now))
            emit entered();
        else if (inside(old) && !inside(now))
            emit left();
    });
}

void DocumentGrid::setLinesEditable(bool editable) {
    if (m_editable == editable)
        return;
    m_editable = editable;
    // Turning editing off closes any open editor without writing it (RevertModelCache) and forgets
    // the appended, untouched row.
    if (!editable) {
        discardEditor();
        m_untouchedRow = -1;
    }
}

// Opens an editor on the current cell only when lines are editable, the model marks the cell
// editable, no editor is open yet, and the focus is on the grid or inside it. A queued call from
// currentChanged therefore does not pull the focus away from another widget.
void DocumentGrid::showEditor() {
    if (!m_editable || !model())
        return;
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !(model()->flags(index) & Qt::ItemIsEditable))
        return;
    if (openEditor())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus != this && !(focus && isAncestorOf(focus)))
        return;
    edit(index);
}

QWidget* DocumentGrid::openEditor() const {
    auto* delegate = qobject_cast<DigitGridDelegate*>(itemDelegate());
    // The view's state is not a reliable sign: removing other rows resets it while the
    // editor stays open. The delegate knows its editor until the view releases it.
    QWidget* editor = delegate ? delegate->openEditor() : nullptr;
    // A hidden editor counts as none.
    return editor && !editor->isHidden() ? editor : nullptr;
}

// Writes the open editor's value to the model through the delegate, then closes it without moving
// the cursor.
void DocumentGrid::commitEditor() {
    if (QWidget* editor = openEditor()) {
        commitData(editor);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DocumentGrid::discardEditor() {
    if (QWidget* editor = openEditor())
        QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DocumentGrid::noteRefused(const QModelIndex& index) {
    m_refusedCell = index;
}

void DocumentGrid::returnToRefusedCell() {
    // The stored cell is cleared first, so each refusal brings the cursor back only once. Being
    // persistent, the index follows row moves and becomes invalid if its row is removed.
    const QModelIndex cell = m_refusedCell;
    m_refusedCell = QPersistentModelIndex();
    if (!cell.isValid() || !m_editable || !model())
        return;
    // The error box took the focus and closed the editor on its way; the cursor goes back to
    // the refused cell, whatever Enter, Tab or a click had meant to move it to.
    if (currentIndex() != cell)
        setCurrentIndex(cell);
    if (!hasFocus() && !isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    showEditor();
    QWidget* editor = openEditor();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor))
        spin->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->selectAll();
}

// At the last loaded row, asks the model for more rows before answering, so that lazy models do
// not stop navigation early.
bool DocumentGrid::hasRowAfter(int row) {
    if (row + 1 >= model()->rowCount() && model()->canFetchMore({}))
        model()->fetchMore({});
    return row + 1 < model()->rowCount();
}

// Enter moves to the next input column to the right in the same row, then to the first input
// column of the next row, and past the last row appends a line. Example: with input columns {2, 4,
// 6}, column 4 goes to 6, and column 6 goes to column 2 of the next row. Without input columns or
// editing, it steps through every column and stays at the last cell.
void DocumentGrid::moveToNextCell() {
    if (!model())
        return;
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    hasRowAfter(row);
    const int rows = model()->rowCount();
    const int column = current.isValid() ? current.column() : -1;
    if (rows == 0) {
        if (m_editable)
            appendAndGo();
        return;
    }
    // nextLineAfterCurrent makes this one move skip the rest of the row. It applies only while the
    // cursor is still on the cell it was set for, and it is cleared on every call.
    const bool nextLine = m_nextLineFrom.isValid() && m_nextLineFrom == current;
    m_nextLineFrom = QPersistentModelIndex();
    if (m_editable && !m_inputColumns.isEmpty()) {
        for (int c : m_inputColumns) {
            if (c > column && !nextLine) {
                setCurrentIndex(model()->index(row, c));
                showEditor();
                return;
            }
        }
        if (row + 1 < rows) {
            setCurrentIndex(model()->index(row + 1, m_inputColumns.first()));
            showEditor();
            return;
        }
        appendAndGo();
        return;
    }
    const int columns = model()->columnCount();
    if (column + 1 < columns)
        setCurrentIndex(model()->index(row, column + 1));
    else if (row + 1 < rows)
        setCurrentIndex(model()->index(row + 1, 0));
}

void DocumentGrid::nextLineAfterCurrent() {
    m_nextLineFrom = currentIndex();
}

// m_append adds a line and returns its row, or a negative number to refuse. The new row is
// remembered as untouched, and its first input column is opened.
void DocumentGrid::appendAndGo() {
    if (!m_append || m_inputColumns.isEmpty())
        return;
    const int row = m_append();
    if (row < 0)
        return;
    m_untouchedRow = row;
    setCurrentIndex(model()->index(row, m_inputColumns.first()));
    showEditor();
}

void DocumentGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        moveToNextCell();
        return;
    }
    // Ctrl+Delete asks for the current line to be deleted; a plain Delete goes to the view.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        emit deleteRequested();
        return;
    }
    // Down on the last row appends a line when lines are editable.
    if (event->key() == Qt::Key_Down && m_editable && model() &&
        !hasRowAfter(currentIndex().row())) {
        appendAndGo();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Tab and Shift+Tab step over input columns only; other moves, and grids that are not editing, use
// the view's own moves. Tab on the last input column goes to the next row, but stays put on the
// last row and never appends. Shift+Tab on row 0 stays too.
QModelIndex DocumentGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    if ((action != MoveNext && action != MovePrevious) || !m_editable || !model() ||
        m_inputColumns.isEmpty() || !current.isValid())
        return QTableView::moveCursor(action, modifiers);
    int row = current.row();
    int at = m_inputColumns.indexOf(current.column());
    if (action == MoveNext) {
        // From a column that is not an input column, starts just before the first input column to
        // its right. Example: inputs {2, 4, 6} and column 3 give a count of 1 and at 0; the
        // increment then lands on column 4.
        if (at < 0)
            at = int(std::count_if(m_inputColumns.cbegin(), m_inputColumns.cend(),
                                   [&](int c) { return c < current.column(); })) -
                 1;
        if (++at >= m_inputColumns.size()) {
            if (!hasRowAfter(row))
                return current;
            ++row;
            at = 0;
        }
    } else {
        // Moving back from column 3 in that example gives at 1; the decrement lands on column 2.
        if (at < 0)
            at = int(std::count_if(m_inputColumns.cbegin(), m_inputColumns.cend(),
                                   [&](int c) { return c < current.column(); }));
        if (--at < 0) {
            if (row == 0)
                return current;
            --row;
            at = int(m_inputColumns.size()) - 1;
        }
    }
    return model()->index(row, m_inputColumns.at(at));
}

void DocumentGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // Entering an empty-cursor grid selects the first input column of row 0, or column 0 when
    // there are no input columns, and opens its editor.
    if (model() && !currentIndex().isValid() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, m_inputColumns.isEmpty() ? 0 : m_inputColumns.first()));
    showEditor();
}

void DocumentGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The current cell also moves while the model removes rows or resets (保存 drops blank
    // lines and reads the document again): an editor opened in the middle of that is lost
    // by the view and stays over the grid. The editor opens once the change is over, and
    // only if the grid may still change lines then.
    if (current.isValid())
        QMetaObject::invokeMethod(this, &DocumentGrid::showEditor, Qt::QueuedConnection);
}

void DocumentGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // Emits the cell under the pointer, or an invalid index below the last row.
    emit doubleClickedCell(indexAt(event->position().toPoint()));
}

void DocumentGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!model())
        return;
    // The column rules continue below the last line down to the footer.
    QPainter painter(viewport());
    painter.setPen(kGridFrameColour);
    const int rows = model()->rowCount();
    // Lines start at the bottom of the last row, or at the top when there are no rows. When the
    // rows fill the viewport, nothing is drawn.
    const int top = rows > 0 ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : 0;
    if (top >= viewport()->height())
        return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const int x = columnViewportPosition(c);
        // Each visible column's left edge, drawn down to the bottom of the viewport.
        painter.drawLine(x, top, x, viewport()->height());
    }
}

} // namespace documents
