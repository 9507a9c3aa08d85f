/*
 * Implements a modal record form driven by a MasterKind's field list. Each non-memo field becomes
 * a row with a label, a required star and a stacked pair of a display label and a line edit. Any
 * memo field gets a multi-line box below the rows. m_values holds the record being shown. typed()
 * and chooseCategory() write into it, and display() rewrites every widget from it. m_state moves
 * between Browse, Edit and Insert, and m_modified tracks unsaved changes. The SheetHost supplies
 * the database, the current code, navigation and the category tree. runNew or runModify sets the
 * mode, loads a record and its stored code, and then opens the dialog.
 */
#include "master/editsheet.h"
#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "frame/ui/toolbuttons.h"
#include "master/categorydialogs.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QDoubleValidator>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace master {
namespace {

// Warning shown when saveRecord finds a required field empty.
const QString kRequired = QStringLiteral("请录完必输项(带红*的)!");
// Warning shown when leaveCheck blocks leaving because there are unsaved changes.
const QString kSaveFirst = QStringLiteral("请先保存所作的修改!");

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    // Tool-bar buttons never take focus, so clicking one does not move focus out of an open row
    // edit.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QPushButton* pictureButton(const QString& name, QStyle::StandardPixmap pixmap, const QString& tip,
                           QWidget* parent) {
    auto* b = button(name, QString(), parent);
    b->setIcon(parent->style()->standardIcon(pixmap));
    b->setToolTip(tip);
    b->setFixedWidth(36);
    return b;
}

const QString kLabelColour = QStringLiteral("rgb(1, 126, 67)");

} // namespace

EditSheet::EditSheet(const MasterKind& kind, SheetHost* host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_kind(kind),
      m_host(host) {
    // The object name and title come from the kind, so one class serves every master kind.
    setObjectName(kind.editClass);
    setWindowTitle(kind.editCaption);
    setModal(true);

    // Tool bar: one row of buttons; the mode decides which of them show.
    saveButton = button(QStringLiteral("btnSave"), QStringLiteral("保存"), this);
    exitButton = button(QStringLiteral("btnExit"), QStringLiteral("退出"), this);
    newButton = button(QStringLiteral("btnNew"), QStringLiteral("新增"), this);
    firstButton = pictureButton(QStringLiteral("btnFirst"), QStyle::SP_MediaSkipBackward,
                                QStringLiteral("第一条"), this);
    priorButton = pictureButton(QStringLiteral("btnPrior"), QStyle::SP_MediaSeekBackward,
                                QStringLiteral("上一条"), this);
    nextButton = pictureButton(QStringLiteral("btnNext"), QStyle::SP_MediaSeekForward,
                               QStringLiteral("下一条"), this);
    lastButton = pictureButton(QStringLiteral("btnLast"), QStyle::SP_MediaSkipForward,
                               QStringLiteral("最后一条"), this);
    cancelButton = button(QStringLiteral("btnCancel"), QStringLiteral("取消"), this);
    saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    newButton->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    exitButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    for (QPushButton* b :
         {saveButton, exitButton, newButton, firstButton, priorButton, nextButton, lastButton})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(cancelButton);

    auto* sheet = new QFrame(this);
    sheet->setObjectName(QStringLiteral("sheet"));
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    buildRows(grid);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(bar);
    layout->addWidget(sheet);

    // Each Memo field gets a label and a plain-text box. Its text changes go through typed() under
    // that field's column. The event filter lets Up leave the box from its first line.
    for (const FieldSpec& f : m_kind.fields) {
        if (f.kind != FieldKind::Memo)
            continue;
        auto* memoLabel = new QLabel(f.label + QStringLiteral(":"), this);
        memoLabel->setObjectName(QStringLiteral("label_") + f.column);
        memoEdit = new QPlainTextEdit(this);
        memoEdit->setObjectName(QStringLiteral("DBMemo1"));
        memoEdit->setMinimumHeight(80);
        memoEdit->setTabChangesFocus(true);
        memoEdit->installEventFilter(this);
        layout->addWidget(memoLabel);
        layout->addWidget(memoEdit, 1);
        const QString column = f.column;
        connect(memoEdit, &QPlainTextEdit::textChanged, this,
                [this, column] { typed(column, memoEdit->toPlainText()); });
    }
    if (!m_kind.editHint.isEmpty()) {
        auto* hint = new QLabel(m_kind.editHint, this);
        hint->setObjectName(QStringLiteral("hint"));
        layout->addWidget(hint);
    }
    // Without a memo box, the stretch keeps the rows at the top when the dialog grows.
    if (!memoEdit)
        layout->addStretch();
    // A memo box gets a fixed 520-pixel height to grow into. Otherwise the height fits the
    // contents plus 10.
    resize(480, memoEdit ? 520 : sizeHint().height() + 10);

    // The keys every window shares (frame/ui/toolbuttons.h); 退出 asks first, as Esc does.
    frame::bindToolKey(this, saveButton, frame::ToolKey::Save);
    frame::bindToolKey(this, newButton, frame::ToolKey::New);
    frame::bindToolKey(this, exitButton, frame::ToolKey::Close);
    connect(saveButton, &QPushButton::clicked, this, &EditSheet::saveRecord);
    connect(exitButton, &QPushButton::clicked, this, &EditSheet::closeSheet);
    connect(newButton, &QPushButton::clicked, this, &EditSheet::startNew);
    connect(cancelButton, &QPushButton::clicked, this, &EditSheet::cancelEdit);
    // Each arrow runs through moveTo, which refuses to leave while unsaved changes exist.
    connect(firstButton, &QPushButton::clicked, this, [this] { moveTo(SheetHost::Move::First); });
    connect(priorButton, &QPushButton::clicked, this, [this] { moveTo(SheetHost::Move::Prior); });
    connect(nextButton, &QPushButton::clicked, this, [this] { moveTo(SheetHost::Move::Next); });
    connect(lastButton, &QPushButton::clicked, this, [this] { moveTo(SheetHost::Move::Last); });
}

// Lays out one grid row per non-memo field, in the kind's field order, and records each in m_rows.
// Row indexes in m_rows match the grid rows. Stack page 0 is the display label and page 1 is the
// line edit.
void EditSheet::buildRows(QGridLayout* grid) {
    // Row height allows 14 pixels of padding over the font height. For example, a 16-pixel font
    // gives 30-pixel rows.
    const int rowHeight = fontMetrics().height() + 14;
    int r = 0;
    for (const FieldSpec& f : m_kind.fields) {
        if (f.kind == FieldKind::Memo)
            continue;
        Row row;
        // The row keeps a pointer into m_kind.fields, and later lookups compare against it.
        row.field = &f;
        row.label = new QLabel(f.label, this);
        row.label->setObjectName(QStringLiteral("label_") + f.column);
        row.label->setProperty("sheetRole", QStringLiteral("label"));
        row.label->setFixedWidth(96);
        row.label->setMinimumHeight(rowHeight);
        row.label->setCursor(Qt::PointingHandCursor);
        if (m_kind.hoverLabels)
            frame::setRole(row.label, QStringLiteral("sheetLink"));
        row.star = new QLabel(f.required ? QStringLiteral("*") : QString(), this);
        row.star->setObjectName(QStringLiteral("star_") + f.column);
        row.star->setProperty("sheetRole", QStringLiteral("star"));
        row.star->setFixedWidth(14);
        row.star->setAlignment(Qt::AlignCenter);

        row.stack = new QStackedWidget(this);
        row.stack->setMinimumHeight(rowHeight);
        row.value = new QLabel(row.stack);
        row.value->setObjectName(QStringLiteral("value_") + f.column);
        row.value->setProperty("sheetRole", QStringLiteral("value"));
        row.value->setCursor(Qt::IBeamCursor);
        row.edit = new QLineEdit(row.stack);
        row.edit->setObjectName(QStringLiteral("edit_") + f.column);
        row.edit->setProperty("sheetRole", QStringLiteral("edit"));
        // The edit's length limit follows the database column width. A width of 0 or less leaves
        // it unlimited.
        const int width = store::columnWidth(m_kind.recordTable, f.column);
        if (width > 0)
            row.edit->setMaxLength(width);
        if (f.kind == FieldKind::Number) {
            // The C locale makes '.' the decimal point whatever the system locale is.
            // StandardNotation rejects exponents such as "1e3".
            auto* validator = new QDoubleValidator(row.edit);
            validator->setLocale(QLocale::c());
            validator->setNotation(QDoubleValidator::StandardNotation);
            row.edit->setValidator(validator);
            row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        row.stack->addWidget(row.value);
        row.stack->addWidget(row.edit);

        grid->addWidget(row.label, r, 0);
        grid->addWidget(row.star, r, 1);
        // A category row puts its stack and a "..." picker button in one cell. The button opens
        // chooseCategory.
        if (f.kind == FieldKind::Category) {
            auto* cell = new QWidget(this);
            auto* line = new QHBoxLayout(cell);
            line->setContentsMargins(0, 0, 4, 0);
            line->setSpacing(2);
            line->addWidget(row.stack, 1);
            categoryButton = new QToolButton(cell);
            categoryButton->setObjectName(QStringLiteral("btnCategory"));
            categoryButton->setText(QStringLiteral("..."));
            categoryButton->setToolTip(QStringLiteral("选择分类"));
            categoryButton->setFocusPolicy(Qt::NoFocus);
            line->addWidget(categoryButton);
            cell->setProperty("sheetRole", QStringLiteral("cell"));
            grid->addWidget(cell, r, 2);
            connect(categoryButton, &QToolButton::clicked, this, &EditSheet::chooseCategory);
        } else {
            grid->addWidget(row.stack, r, 2);
        }

        // All four widgets are filtered, so a click on any part of a row, or a key in its edit,
        // reaches eventFilter, and rowIndex can find the row.
        for (QWidget* w : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.value),
                           static_cast<QWidget*>(row.star), static_cast<QWidget*>(row.edit)})
            w->installEventFilter(this);
        const QString column = f.column;
        // textEdited fires only for user input, not for setText in refreshRow, so loading a record
        // does not mark it modified.
        connect(row.edit, &QLineEdit::textEdited, this,
                [this, column](const QString& text) { typed(column, text); });
        m_rows << row;
        ++r;
    }
    grid->setColumnStretch(2, 1);
}

// Each row lookup does a linear search by column name. It returns nullptr for a column with no
// row, such as a memo field.
QLabel* EditSheet::rowLabel(const QString& column) const {
    for (const Row& row : m_rows)
        if (row.field->column == column)
            return row.label;
    return nullptr;
}

QLabel* EditSheet::rowValue(const QString& column) const {
    for (const Row& row : m_rows)
        if (row.field->column == column)
            return row.value;
    return nullptr;
}

QLineEdit* EditSheet::rowEdit(const QString& column) const {
    for (const Row& row : m_rows)
        if (row.field->column == column)
            return row.edit;
    return nullptr;
}

QLabel* EditSheet::rowStar(const QString& column) const {
    for (const Row& row : m_rows)
        if (row.field->column == column)
            return row.star;
    return nullptr;
}

// New mode shows 新增 and hides the record navigation arrows. Modify mode does the reverse.
void EditSheet::setModeLook() {
    const bool creating = m_mode == Mode::New;
    newButton->setVisible(creating);
    for (QPushButton* b : {firstButton, priorButton, nextButton, lastButton})
        b->setVisible(!creating);
}

void EditSheet::setStored(const QString& code) {
    m_storedCode = code;
    // A stored record keeps its code: a code typed over it would make the save write another
    // record. Only a record not yet stored takes a code, and only in new mode.
    if (QLineEdit* edit = rowEdit(m_kind.codeColumn))
        edit->setReadOnly(m_mode != Mode::New || !code.isEmpty());
}

// The order matters. display() resets the state and the modified flag, and setStored then makes
// the code box editable because the record is not stored yet.
void EditSheet::runNew(const Record& record) {
    m_mode = Mode::New;
    setModeLook();
    display(record, State::Insert);
    setStored(QString());
    frame::ModalRunner::exec(this);
}

void EditSheet::runModify() {
    const QString code = m_host->currentCode();
    // Nothing happens when the host has no current record.
    if (code.isEmpty())
        return;
    m_mode = Mode::Modify;
    setModeLook();
    bool found = false;
    Record record;
    try {
        record = readRecord(m_host->database(), m_kind, code, &found);
    } catch (const store::DbError& e) {
        // The error is parented to the parent widget because this dialog is not shown yet.
        frame::ModalRunner::error(parentWidget(),
                                  QStringLiteral("无法读取记录：%1").arg(e.driverText()));
        return;
    }
    // The record may have been deleted after the host listed it. The user is told and the dialog
    // is not opened.
    if (!found) {
        shell::tell(shell::kOrvantaTitle, m_kind.usageRefusal, QStringLiteral("记录已不存在!"));
        return;
    }
    display(record, State::Edit);
    setStored(code);
    frame::ModalRunner::exec(this);
}

void EditSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A new record opens with its code row already in edit mode.
    if (m_mode == Mode::New)
        activateRow(m_kind.codeColumn);
}

// Replaces the shown record and sets every row back to its display page. m_loading keeps the
// memo's textChanged, fired by setPlainText, out of typed(). A database error while looking up the
// category name leaves it blank, so the raw code is shown.
void EditSheet::display(const Record& record, State state) {
    m_loading = true;
    m_values = record;
    if (const FieldSpec* category = m_kind.categoryField()) {
        try {
            m_categoryName = categoryName(m_host->database(), m_kind.categoryTable,
                                          m_values.value(category->column).toString());
        } catch (const store::DbError&) {
            m_categoryName.clear();
        }
    }
    for (Row& row : m_rows) {
        row.stack->setCurrentIndex(0);
        refreshRow(row);
    }
    if (memoEdit) {
        for (const FieldSpec& f : m_kind.fields)
            if (f.kind == FieldKind::Memo)
                memoEdit->setPlainText(m_values.value(f.column).toString());
    }
    m_state = state;
    m_modified = false;
    m_loading = false;
}

// Shows the stored record with `code` in Browse state. An empty code, a read error or a missing
// record all give a blank new record instead.
void EditSheet::showStored(const QString& code) {
    Record record = newRecord(m_kind);
    bool found = false;
    if (!code.isEmpty()) {
        try {
            record = readRecord(m_host->database(), m_kind, code, &found);
        } catch (const store::DbError& e) {
            frame::ModalRunner::error(this, QStringLiteral("无法读取记录：%1").arg(e.driverText()));
        }
    }
    if (!found)
        record = newRecord(m_kind);
    display(record, State::Browse);
    // With nothing stored to show, typing starts a new record.
    setStored(found ? code : QString());
}

// A category shows its looked-up name, or its code when no name was found. Numbers use the field's
// format. Anything else is the value's plain text.
QString EditSheet::displayText(const Row& row) const {
    const QVariant value = m_values.value(row.field->column);
    switch (row.field->kind) {
    case FieldKind::Number:
        return formatNumber(*row.field, value);
    case FieldKind::Category:
        return m_categoryName.isEmpty() ? value.toString() : m_categoryName;
    case FieldKind::Text:
    case FieldKind::Memo:
        break;
    }
    return value.toString();
}

// Both stack pages are kept in step, so either one shows the current value.
void EditSheet::refreshRow(const Row& row) {
    row.value->setText(displayText(row));
    const QVariant value = m_values.value(row.field->column);
    row.edit->setText(row.field->kind == FieldKind::Number ? formatNumber(*row.field, value)
                                                           : value.toString());
}

// The first keystroke in Browse turns the form into Insert when nothing is stored, or into Edit
// when a record is. For example, typing into a blank form shown after a failed read starts a new
// record.
void EditSheet::typed(const QString& column, const QString& text) {
    if (m_loading)
        return;
    m_values[column] = text;
    if (m_state == State::Browse)
        m_state = m_storedCode.isEmpty() ? State::Insert : State::Edit;
    m_modified = true;
}

// Runs when a row edit loses focus. It re-reads the category name for a code that may have been
// typed in, then shows the display page again.
void EditSheet::editRowDone(Row& row) {
    if (row.field->kind == FieldKind::Category) {
        try {
            m_categoryName = categoryName(m_host->database(), m_kind.categoryTable,
                                          m_values.value(row.field->column).toString());
        } catch (const store::DbError&) {
            m_categoryName.clear();
        }
    }
    row.value->setText(displayText(row));
    row.stack->setCurrentIndex(0);
}

// Opens every row whose column matches. The kind's columns are expected to be distinct.
void EditSheet::activateRow(const QString& column) {
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).field->column == column)
            focusRow(i);
}

// An index past the last row moves focus to the memo box when there is one. A negative index does
// nothing.
void EditSheet::focusRow(int index) {
    if (index < 0)
        return;
    if (index >= m_rows.size()) {
        if (memoEdit)
            memoEdit->setFocus();
        return;
    }
    Row& row = m_rows[index];
    row.stack->setCurrentIndex(1);
    row.edit->setFocus();
    row.edit->selectAll();
}

int EditSheet::rowIndex(QObject* watched) const {
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows.at(i);
        if (watched == row.label || watched == row.value || watched == row.star ||
            watched == row.edit)
            return i;
    }
    return -1;
}

bool EditSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memoEdit && event->type() == QEvent::KeyPress) {
        // The description box answers the Up key on its first line.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QTextCursor cursor = memoEdit->textCursor();
        // The first line is the first visual line of the first block, so a wrapped first paragraph
        // counts only its top line. A block without a layout counts as the first line.
        const bool firstLine =
            cursor.block() == memoEdit->document()->firstBlock() &&
            (!cursor.block().layout() ||
             cursor.block().layout()->lineForTextPosition(cursor.positionInBlock()).lineNumber() <=
                 0);
        if (key->key() == Qt::Key_Up && firstLine) {
            focusRow(int(m_rows.size()) - 1);
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    const int index = rowIndex(watched);
    if (index < 0)
        return QDialog::eventFilter(watched, event);
    Row& row = m_rows[index];
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press on the label, value or star opens the row's edit. The event is consumed so the
        // label does not handle it.
        if (watched != row.edit) {
            focusRow(index);
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        // Double-clicking a category edit opens the picker instead of selecting text.
        if (watched == row.edit && row.field->kind == FieldKind::Category) {
            chooseCategory();
            return true;
        }
        break;
    case QEvent::FocusOut:
        if (watched == row.edit)
            editRowDone(row);
        break;
    case QEvent::KeyPress:
        if (watched == row.edit) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Down from the last row gives focusRow an index of m_rows.size(), which moves focus
            // to the memo box.
            if (key->key() == Qt::Key_Down) {
                focusRow(index + 1);
                return true;
            }
            // Tab and Enter walk the rows; from the last row they start again at the first,
            // so the description is reached only with Down or a click, never by a tab.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Return ||
                key->key() == Qt::Key_Enter) {
                focusRow(index + 1 < m_rows.size() ? index + 1 : 0);
                return true;
            }
            if (key->key() == Qt::Key_Backtab) {
                focusRow(index > 0 ? index - 1 : int(m_rows.size()) - 1);
                return true;
            }
            // Up on the first row is consumed and focus stays where it is.
            if (key->key() == Qt::Key_Up) {
                if (index > 0)
                    focusRow(index - 1);
                return true;
            }
        }
        break;
    case QEvent::Enter:
        // The hover role is swapped only for kinds that enable label hovering. Leave puts the
        // plain link role back.
        if (watched == row.label && m_kind.hoverLabels)
            frame::setRole(row.label, QStringLiteral("sheetLinkHover"));
        break;
    case QEvent::Leave:
        if (watched == row.label && m_kind.hoverLabels)
            frame::setRole(row.label, QStringLiteral("sheetLink"));
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Checks every field, memo included, against m_values. Text made only of blanks counts as missing.
bool EditSheet::requiredMissing() const {
    for (const FieldSpec& f : m_kind.fields)
        if (f.required && m_values.value(f.column).toString().trimmed().isEmpty())
            return true;
    return false;
}

bool EditSheet::post() {
    const bool insert = m_state == State::Insert;
    // An insert takes the typed code. An update keeps the stored code, which setStored has made
    // read-only.
    const QString code = insert ? m_values.value(m_kind.codeColumn).toString() : m_storedCode;
    try {
        const frame::Result saved =
            insert ? insertRecord(m_host->database(), m_kind, m_values)
                   : updateRecord(m_host->database(), m_kind, m_storedCode, m_values);
        // If the insert or update result is not accepted by shell::show, the form stays in its
        // edit state with the typed values.
        if (!shell::show(this, saved))
            return false;
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("记录保存失败：%1").arg(e.driverText()));
        return false;
    }
    // The host is told before the record is re-read, so its list can move to the saved code.
    // showStored then puts the form back to Browse.
    m_host->recordSaved(code);
    showStored(code);
    return true;
}

void EditSheet::saveRecord() {
    // A box still open holds the latest text already (typed() follows every keystroke).
    if (requiredMissing()) {
        shell::tell(shell::kOrvantaTitle, QString(), kRequired);
        return;
    }
    // In Browse there is nothing to write, so only the modified flag is cleared.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    else
        m_modified = false;
}

// Unsaved changes block leaving. An edit or insert with no changes is cancelled back to Browse and
// leaving is allowed.
bool EditSheet::leaveCheck() {
    if ((m_state == State::Edit || m_state == State::Insert) && m_modified) {
        shell::tell(shell::kOrvantaTitle, QString(), kSaveFirst);
        return false;
    }
    if (m_state != State::Browse)
        cancelEdit();
    return true;
}

void EditSheet::closeSheet() {
    if (leaveCheck())
        accept();
}

// Esc and the window's close button reach reject(), so they follow the same rule as 退出.
void EditSheet::reject() {
    if (leaveCheck())
        QDialog::reject();
}

void EditSheet::cancelEdit() {
    // A dropped insert returns to the host's current record. A dropped edit re-reads the stored
    // record.
    if (m_state == State::Insert)
        showStored(m_host->currentCode());
    else if (m_state == State::Edit)
        showStored(m_storedCode);
    m_modified = false;
}

void EditSheet::moveTo(SheetHost::Move to) {
    if (!leaveCheck())
        return;
    // The host performs the move and returns the code to show. An empty code shows a blank form.
    showStored(m_host->move(to));
}

void EditSheet::startNew() {
    const FieldSpec* category = m_kind.categoryField();
    // The category is captured before post or cancelEdit redisplays the form and replaces
    // m_values.
    const QString categoryCode = category ? m_values.value(category->column).toString() : QString();
    if (m_state == State::Edit || m_state == State::Insert) {
        // What was entered is stored as typed; an untouched record is dropped.
        if (m_modified) {
            if (!post())
                return;
        } else {
            cancelEdit();
        }
    }
    // The new record keeps the previous category only when the kind asks for it.
    display(newRecord(m_kind, m_kind.carryCategoryOnNew ? categoryCode : QString()), State::Insert);
    setStored(QString());
    activateRow(m_kind.codeColumn);
}

void EditSheet::chooseCategory() {
    const FieldSpec* category = m_kind.categoryField();
    if (!category)
        return;
    // The source captures the host, not this sheet, and pick clears the source once the picker
    // closes.
    SheetHost* host = m_host;
    if (!TsplLF::instance()->pick([host] { return host->categoryTree(); }))
        return;
    const QString code = TsplLF::instance()->ChosenCode();
    // Choosing the root gives an empty code, which is ignored, so the field keeps its value.
    if (code.isEmpty())
        return;
    if (m_state == State::Browse)
        m_state = m_storedCode.isEmpty() ? State::Insert : State::Edit;
    m_values[category->column] = code;
    m_modified = true;
    // The edit is set without textEdited, and editRowDone refreshes the category name and the
    // display page.
    for (Row& row : m_rows)
        if (row.field == category) {
            row.edit->setText(code);
            editRowDone(row);
        }
}

Tfrmspda_ed::Tfrmspda_ed(SheetHost* host, QWidget* parent)
    : EditSheet(productKind(), host, parent) {}

// The kind comes from the caller, unlike the two neighbouring classes, which fix their own kind.
Tfgysda_ed::Tfgysda_ed(const MasterKind& kind, SheetHost* host, QWidget* parent)
    : EditSheet(kind, host, parent) {}

TFywyda_ed::TFywyda_ed(SheetHost* host, QWidget* parent)
    : EditSheet(salesmanKind(), host, parent) {}

} // namespace master
