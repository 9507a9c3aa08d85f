/*
 * EditWindow is the base of the document family's windows. It builds the toolbar, the header
 * edits, the information strip and the lines grid as pieces that a subclass assembles, and it
 * routes every toolbar action to the EditSession. Each frame::Result is passed to showOutcome,
 * which reports it and, on a refusal, moves the focus to the refused line or header field. The
 * session's stateChanged signal drives refreshButtons, which spreads the ButtonStates over the
 * toolbar, the grid, the status edit, the picker buttons and the subclass. A subclass must call
 * createLinesGrid before finishFrame, because finishFrame and refreshButtons use the grid without
 * checking it. The first show takes the module lock and opens the session, and the close cancels
 * any open edit and releases the lock.
 */
#include "documents/ui/editwindow.h"

#include "documents/document.h"
#include "documents/ui/digitgrid.h"
#include "frame/ui/documentchrome.h"
#include "frame/ui/modal.h"
#include "frame/ui/placement.h"
#include "frame/ui/printwindow.h"
#include "frame/ui/toolbuttons.h"
#include "shell/datamodule.h"
#include "shell/locks.h"
#include "shell/promptwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace documents {

// The window is top-level, frameless and stays on top. It owns both the session and the lock, and
// the lock may still be null here for takeLockOnShow to fill.
EditWindow::EditWindow(std::unique_ptr<EditSession> session, store::LoginContext& ctx, Tdm* dm,
                       std::unique_ptr<shell::ModuleLock> lock, const QString& lockName,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_edit(std::move(session)), m_ctx(ctx), m_dm(dm), m_lock(std::move(lock)),
      m_lockName(lockName) {
    m_toolbar = new DocumentToolbar(this);
    // Copies the ToolbarButtons part of the toolbar into this window's own, so the button names
    // used by the connects below refer to the toolbar's buttons; without this copy they would
    // still be unset.
    static_cast<ToolbarButtons&>(*this) = *m_toolbar;
    connect(firstButton, &QToolButton::clicked, this, &EditWindow::showFirst);
    connect(previousButton, &QToolButton::clicked, this, &EditWindow::showPrevious);
    connect(nextButton, &QToolButton::clicked, this, &EditWindow::showNext);
    connect(lastButton, &QToolButton::clicked, this, &EditWindow::showLast);
    connect(printButton, &QToolButton::clicked, this, &EditWindow::printDocument);
    connect(previewButton, &QToolButton::clicked, this, &EditWindow::previewDocument);
    connect(newButton, &QToolButton::clicked, this, &EditWindow::newDocument);
    connect(modifyButton, &QToolButton::clicked, this, &EditWindow::modifyDocument);
    connect(voidButton, &QToolButton::clicked, this, &EditWindow::voidDocument);
    connect(refreshButton, &QToolButton::clicked, this, &EditWindow::refreshDocument);
    connect(saveButton, &QToolButton::clicked, this, &EditWindow::saveDocument);
    connect(cancelButton, &QToolButton::clicked, this, &EditWindow::cancelEdit);
    connect(addLineButton, &QToolButton::clicked, this, &EditWindow::addLine);
    connect(deleteLineButton, &QToolButton::clicked, this, &EditWindow::deleteLine);
    connect(locateButton, &QToolButton::clicked, this, &EditWindow::locateDocument);
    connect(closeButton, &QToolButton::clicked, this, &EditWindow::closeWindow);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    m_date = new DateLabels(m_body);
    yearLabel = m_date->yearLabel;
    monthLabel = m_date->monthLabel;
    dayLabel = m_date->dayLabel;
    companyLabel = new QLabel(m_body);
    companyLabel->setObjectName(QStringLiteral("CompanyLabel"));
    numberEdit = headerEdit(QStringLiteral("DBEdit1"));
    // Click focus only: Tab passes over the number edit.
    numberEdit->setFocusPolicy(Qt::ClickFocus);
    statusEdit = headerEdit(QStringLiteral("DBEdit6"));

    // Every change of the session's state re-applies the buttons, so no action below refreshes
    // them by hand.
    connect(m_edit.get(), &EditSession::stateChanged, this, &EditWindow::refreshButtons);
    // The keys of the tool bar (frame/ui/toolbuttons.h), each doing what its button does
    // while the button is enabled; Esc closes the window only while nothing is edited.
    using frame::ToolKey;
    frame::bindToolKey(this, newButton, ToolKey::New);
    frame::bindToolKey(this, modifyButton, ToolKey::Modify);
    frame::bindToolKey(this, voidButton, ToolKey::Void);
    frame::bindToolKey(this, saveButton, ToolKey::Save);
    frame::bindToolKey(this, printButton, ToolKey::Print);
    frame::bindToolKey(this, previewButton, ToolKey::Preview);
    frame::bindToolKey(this, refreshButton, ToolKey::Refresh);
    frame::bindToolKey(this, closeButton, ToolKey::Close,
                       [this] { return m_edit->state() == SessionState::Browse; });
}

EditWindow::~EditWindow() {
    // The children outlive this part of the window: a grid that loses the focus while it is
    // destroyed must not call back into a window that is already gone.
    if (linesGrid) {
        disconnect(linesGrid, nullptr, this, nullptr);
        // Taking the model away resizes the viewport when its scroll bar goes: the column
        // layout of the kind's part, already destroyed, must not be asked for.
        linesGrid->viewport()->removeEventFilter(this);
        // The session's model goes before the grid that shows it.
        linesGrid->setModel(nullptr);
    }
}

// --- construction ---------------------------------------------------------------------------

QLineEdit* EditWindow::headerEdit(const QString& name) {
    // Header edits are read-only. The filter is installed on every header edit, but eventFilter
    // acts only on edits later registered through addPickerEdit and passes the rest on.
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->installEventFilter(this);
    return edit;
}

QToolButton* EditWindow::pickerButton(const QString& name) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(QStringLiteral("…"));
    // With no focus of its own, pressing the button leaves the focus in its edit; otherwise the
    // edit's FocusOut would hide the button in the middle of the click.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(20, 20);
    button->hide();
    return button;
}

// The same pick function serves the button's click, the opening keys and a double-click on the
// edit (see eventFilter).
void EditWindow::addPickerEdit(QLineEdit* edit, QToolButton* button, std::function<void()> pick) {
    connect(button, &QToolButton::clicked, this, pick);
    m_pickerEdits.append({edit, button, std::move(pick)});
}

QHBoxLayout* EditWindow::withButton(QLineEdit* edit, QToolButton* button) {
    auto* box = new QHBoxLayout;
    box->setSpacing(1);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(edit, 1);
    box->addWidget(button);
    // The button's room is kept while it is hidden, so nothing moves when it shows.
    QSizePolicy keep = button->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    button->setSizePolicy(keep);
    return box;
}

// Each label and value is moved into the strip, and each pair is followed by 24 pixels of space.
// The closing stretch packs the pairs to the left. Through `row` the caller keeps the layout so it
// can add widgets later (DocumentWindow's addToInfoStrip).
QFrame* EditWindow::infoStrip(const QVector<QPair<QLabel*, QLabel*>>& pairs, QHBoxLayout** row) {
    auto* info = new QFrame(m_body);
    info->setObjectName(QStringLiteral("infoStrip"));
    auto* strip = new QHBoxLayout(info);
    strip->setContentsMargins(8, 1, 8, 1);
    for (const auto& [label, value] : pairs) {
        label->setParent(info);
        value->setParent(info);
        value->setMinimumWidth(90);
        strip->addWidget(label);
        strip->addWidget(value);
        strip->addSpacing(24);
    }
    strip->addStretch();
    if (row)
        *row = strip;
    return info;
}

DocumentGrid* EditWindow::createLinesGrid(DigitGridDelegate* delegate,
                                          const QVector<int>& inputColumns) {
    QAbstractItemModel* lines = m_edit->lineModel();
    // QVector::value gives 0 when no input column is given, so the first column then stands in.
    const int firstInput = inputColumns.value(0);
    linesGrid = new DocumentGrid(m_body);
    linesGrid->setObjectName(QStringLiteral("DBGrid1"));
    linesGrid->setModel(lines);
    delegate->setParent(linesGrid);
    linesGrid->setItemDelegate(delegate);
    linesGrid->setInputColumns(inputColumns);
    // The grid calls this when Enter goes past the last line. It returns the new row, or -1 after
    // the session's refusal has been shown, and in that case no line is added.
    linesGrid->setAppendLine([this] {
        int row = -1;
        const frame::Result outcome = m_edit->addLine(&row);
        if (!outcome.ok()) {
            showOutcome(outcome);
            return -1;
        }
        return row;
    });
    linesGrid->setMinimumHeight(120);
    linesGrid->viewport()->installEventFilter(this);
    // Queued, so the move to the next cell happens only after the delegate's own handling of the
    // key has returned.
    connect(delegate, &DigitGridDelegate::enterPressed, linesGrid, &DocumentGrid::moveToNextCell,
            Qt::QueuedConnection);
    connect(delegate, &DigitGridDelegate::entryKept, linesGrid, &DocumentGrid::noteRefused);
    connect(linesGrid, &DocumentGrid::entered, this, &EditWindow::gridEntered);
    connect(linesGrid, &DocumentGrid::left, this, &EditWindow::gridLeft);
    connect(linesGrid, &DocumentGrid::deleteRequested, this, [this] {
        if (!linesGrid->linesEditable() || currentRow() < 0)
            return;
        if (!shell::ask(kBusinessTitle, QString(), QStringLiteral("确定要删除当前行吗？")))
            return;
        deleteLine();
    });
    connect(linesGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Leaving the freshly appended, untouched row for another row (or for no row)
                // schedules its removal on the next turn of the event loop, so the selection
                // change finishes before rows disappear. dropUntouchedLine then still keeps the
                // line when the focus has gone to a dialog.
                if (previous.isValid() && previous.row() == linesGrid->untouchedRow() &&
                    (!current.isValid() || current.row() != previous.row()))
                    QTimer::singleShot(0, this, &EditWindow::dropUntouchedLine);
                currentLineChanged();
            });
    connect(lines, &QAbstractItemModel::rowsInserted, this, [this, lines, firstInput] {
        // When rows arrive in a grid that has no current cell, the first row becomes current at
        // its first input column.
        if (!linesGrid->currentIndex().isValid() && lines->rowCount() > 0)
            linesGrid->setCurrentIndex(lines->index(0, firstInput));
    });
    connect(lines, &QAbstractItemModel::modelReset, this, [this, lines, firstInput] {
        // After a reset the row numbers no longer hold, so the mark of the untouched line is
        // cleared.
        linesGrid->clearUntouchedRow();
        // The first line is current, so the strip shows what belongs to it.
        if (lines->rowCount() > 0)
            linesGrid->setCurrentIndex(lines->index(0, firstInput));
        currentLineChanged();
    });
    headingStrip = linesGrid->headingStrip();
    headingStrip->setObjectName(QStringLiteral("Headings"));
    headingStrip->setFixedHeight(20);
    footerStrip = linesGrid->footerStrip();
    footerStrip->setObjectName(QStringLiteral("Footers"));
    footerStrip->setRuleColour(kGridFrameColour);
    footerStrip->setFixedHeight(22);
    return linesGrid;
}

// Needs createLinesGrid to have run first, because headingStrip, linesGrid and footerStrip are
// laid out here. The chrome then wraps the toolbar and the body and supplies the close label and
// the status bar.
void EditWindow::finishFrame(const QString& caption, const QString& title, QLayout* header,
                             QWidget* info) {
    auto* titleLabel = new QLabel(title, m_body);
    titleLabel->setObjectName(QStringLiteral("docTitle"));
    titleLabel->setAlignment(Qt::AlignCenter);
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(10, 4, 10, 6);
    bodyLayout->setSpacing(3);
    bodyLayout->addWidget(titleLabel);
    bodyLayout->addWidget(m_date);
    bodyLayout->addLayout(header);
    bodyLayout->addSpacing(2);
    bodyLayout->addWidget(info);
    bodyLayout->addSpacing(2);
    bodyLayout->addWidget(headingStrip);
    bodyLayout->addWidget(linesGrid, 1);
    bodyLayout->addWidget(footerStrip);

    m_chrome = new frame::DocumentChrome(this, caption, m_toolbar, m_body);
    closeLabel = m_chrome->closeLabel();
    statusBar = m_chrome->statusBar();

    // The client area of the document windows: 667 x 403, more only when the fonts need it.
    const QSize hint = sizeHint();
    // For example, a size hint of 600 x 380 with a title band 30 high gives 667 x 433.
    resize(std::max(667, hint.width()),
           std::max(403 + m_chrome->titleBand()->height(), hint.height()));
    // This is the first refresh, made once every control exists.
    refreshButtons();
}

void EditWindow::showText(QLineEdit* edit, const QString& text) {
    // An unchanged text is left alone, so the cursor and selection stay put. A new text shows from
    // its start.
    if (edit->text() == text)
        return;
    edit->setText(text);
    edit->setCursorPosition(0);
}

void EditWindow::setWritableLook(QWidget* edit, bool writable) {
    // The style is re-polished only when the property really changes, so that style-sheet rules
    // keyed on "writable" take effect.
    if (edit->property("writable").toBool() == writable)
        return;
    edit->setProperty("writable", writable);
    edit->style()->unpolish(edit);
    edit->style()->polish(edit);
}

// --- display --------------------------------------------------------------------------------

void EditWindow::refreshButtons() {
    const ButtonStates b = m_edit->buttons();
    m_toolbar->apply(b);
    linesGrid->setLinesEditable(b.gridEditable);
    setWritableLook(statusEdit, b.headerWritable);
    for (const PickerEdit& p : m_pickerEdits)
        p.button->setVisible(b.pickersShown && m_pickerButtonsShown && p.edit->hasFocus());
    // Runs last, so the subclass sees the toolbar and grid already set.
    applyButtons(b);
}

int EditWindow::currentRow() const {
    const QModelIndex index = linesGrid->currentIndex();
    // Returns -1 when the grid has no current cell.
    return index.isValid() ? index.row() : -1;
}

// Every result is reported; only a refusal also moves the focus. A prompt row goes first: for
// example, row 250 with 200 rows fetched makes the loop fetch until there are at least 251 rows or
// nothing is left. A prompt column below 0 means the first input column. Without a usable row, the
// header edit named by the prompt's focus field takes the focus, if the window has one.
void EditWindow::showOutcome(const frame::Result& outcome) {
    shell::show(this, outcome);
    if (outcome.status != frame::Result::Status::Refused)
        return;
    const frame::Prompt& p = outcome.prompt;
    QAbstractItemModel* lines = m_edit->lineModel();
    // The row told may lie beyond the rows the grid has been given yet.
    while (p.row >= lines->rowCount() && lines->canFetchMore({}))
        lines->fetchMore({});
    if (p.row >= 0 && p.row < lines->rowCount()) {
        const int column = p.column >= 0 ? p.column : linesGrid->inputColumns().value(0);
        linesGrid->setCurrentIndex(lines->index(p.row, column));
        linesGrid->setFocus(Qt::OtherFocusReason);
        linesGrid->showEditor();
    } else if (QWidget* edit = editFor(HeaderField(p.focus))) {
        edit->setFocus(Qt::OtherFocusReason);
    }
}

// --- toolbar --------------------------------------------------------------------------------

void EditWindow::showFirst() {
    guarded([this] { showOutcome(m_edit->first()); });
}
void EditWindow::showPrevious() {
    guarded([this] { showOutcome(m_edit->previous()); });
}
void EditWindow::showNext() {
    guarded([this] { showOutcome(m_edit->next()); });
}
void EditWindow::showLast() {
    guarded([this] { showOutcome(m_edit->last()); });
}

void EditWindow::printDocument() {
    // The session's state is checked again here as well, so this call does nothing whenever
    // printing is not allowed.
    if (!m_edit->buttons().print)
        return;
    printAtOnce(report(), this, statusBar);
}

void EditWindow::previewDocument() {
    if (!m_edit->buttons().preview)
        return;
    // The preview is kept so that closing this window closes it too.
    m_preview = TFrm_Print_temp::preview(report(), this);
}

void EditWindow::newDocument() {
    guarded([this] {
        const frame::Result outcome = m_edit->create();
        showOutcome(outcome);
        // After a new record, the focus starts in the status edit.
        if (outcome.ok())
            statusEdit->setFocus(Qt::OtherFocusReason);
    });
}

void EditWindow::modifyDocument() {
    guarded([this] { showOutcome(m_edit->modify()); });
}

void EditWindow::voidDocument() {
    guarded([this] {
        // Order: the button state is checked first, then whether the record may change at all,
        // then the question, and only then the void.
        if (!m_edit->buttons().voidDocument)
            return;
        // A record that may not change at all is refused before anything is asked.
        const frame::Result changeable = m_edit->checkChangeable();
        if (!changeable.ok()) {
            showOutcome(changeable);
            return;
        }
        const frame::Prompt question = m_edit->voidQuestion();
        if (!shell::ask(question.title, question.detail, question.main))
            return;
        showOutcome(m_edit->voidRecord());
    });
}

void EditWindow::refreshDocument() {
    guarded([this] { showOutcome(m_edit->refresh()); });
}

void EditWindow::saveDocument() {
    guarded([this] {
        if (!m_edit->buttons().save)
            return;
        // The value still being typed goes into the model before the save.
        linesGrid->commitEditor();
        // Enter past the last line appended one that was never filled: it is not part of
        // the record.
        dropIfUntouched();
        // The number is taken before the save so that a renumbered save can tell both numbers. The
        // message stays for 15000 ms, that is 15 seconds.
        const QString proposed = m_edit->number();
        const frame::Result outcome = m_edit->save();
        showOutcome(outcome);
        if (!outcome.ok())
            return;
        statusEdit->setFocus(Qt::OtherFocusReason);
        if (m_edit->lastSaveRenumbered())
            statusBar->showMessage(QStringLiteral("  单据号 %1 已被其他用户使用，本单据已保存为 %2")
                                       .arg(proposed, m_edit->number()),
                                   15000);
    });
}

void EditWindow::cancelEdit() {
    guarded([this] {
        // The open editor is thrown away rather than committed into the record being cancelled.
        linesGrid->discardEditor();
        showOutcome(m_edit->cancel());
    });
}

void EditWindow::addLine() {
    guarded([this] {
        // The typed value lands in the current line before a new line is added; the new line then
        // becomes current at its first input column.
        linesGrid->commitEditor();
        int row = -1;
        const frame::Result outcome = m_edit->addLine(&row);
        showOutcome(outcome);
        if (outcome.ok() && row >= 0)
            linesGrid->setCurrentIndex(
                m_edit->lineModel()->index(row, linesGrid->inputColumns().value(0)));
    });
}

void EditWindow::deleteLine() {
    guarded([this] {
        const int row = currentRow();
        // Nothing happens without a current line; the editor is discarded so it does not write
        // into the row being deleted.
        if (row < 0 || !m_edit->buttons().deleteLine)
            return;
        linesGrid->discardEditor();
        showOutcome(m_edit->deleteLine(row));
    });
}

void EditWindow::locateDocument() {
    guarded([this] {
        if (!m_edit->buttons().locate)
            return;
        const QString number = askDocumentNumber(this);
        // An empty number, such as from a cancelled question, locates nothing.
        if (number.isEmpty())
            return;
        showOutcome(m_edit->locate(number));
    });
}

void EditWindow::closeWindow() {
    // Goes through closeEvent, which cancels an open edit without asking; closeAsking is the path
    // that asks first.
    close();
}

// --- grid -----------------------------------------------------------------------------------

void EditWindow::gridEntered() {
    // m_enteringGrid stops re-entry, since the prompt or appendAndGo below can move the focus and
    // signal entered again. In Browse nothing is entered.
    if (m_enteringGrid || m_edit->state() == SessionState::Browse)
        return;
    m_enteringGrid = true;
    guarded([this] {
        const frame::Result outcome = m_edit->enterLines();
        // On a refusal the editor is dropped before the prompt is shown.
        if (outcome.status == frame::Result::Status::Refused)
            linesGrid->discardEditor();
        showOutcome(outcome);
        // Entering a record without lines starts its first line.
        if (outcome.ok() && m_edit->lineModel()->rowCount() == 0)
            linesGrid->appendAndGo();
    });
    m_enteringGrid = false;
}

void EditWindow::gridLeft() {
    // Leaving the grid applies the same checks as leaving the row.
    dropUntouchedLine();
}

void EditWindow::dropUntouchedLine() {
    // Returns when no untouched line is marked.
    const int row = linesGrid->untouchedRow();
    if (row < 0)
        return;
    // The focus went to a dialog (a picker, a prompt): the line is still being entered.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != this)
        return;
    const QModelIndex current = linesGrid->currentIndex();
    // The line also stays while its row is still current and the focus is in the grid or one of
    // its editors.
    const bool stillOnIt = current.isValid() && current.row() == row &&
                           (linesGrid->hasFocus() || linesGrid->isAncestorOf(focusWidget()));
    if (stillOnIt)
        return;
    dropIfUntouched();
}

void EditWindow::dropIfUntouched() {
    const int row = linesGrid->untouchedRow();
    if (row < 0)
        return;
    // The mark is cleared before the tests, so a line that turns out to be filled is never tested
    // again. A row beyond the model's count, such as one already gone, is skipped, and
    // lineUntouched is the subclass's test of an empty line.
    linesGrid->clearUntouchedRow();
    if (row >= m_edit->lineModel()->rowCount() || !lineUntouched(row))
        return;
    guarded([this, row] { m_edit->deleteLine(row); });
}

// --- pickers --------------------------------------------------------------------------------

const EditWindow::PickerEdit* EditWindow::pickerEditOf(const QObject* watched) const {
    for (const PickerEdit& p : m_pickerEdits)
        if (p.edit == watched)
            return &p;
    return nullptr;
}

bool EditWindow::eventFilter(QObject* watched, QEvent* event) {
    // The grid's viewport: columns follow its width.
    if (linesGrid && watched == linesGrid->viewport()) {
        // Returning false lets the viewport handle its own resize as well.
        if (event->type() == QEvent::Resize)
            layoutColumns();
        return false;
    }
    // Header edits: picker buttons show while their edit has the focus; a double-click picks.
    if (const PickerEdit* p = pickerEditOf(watched)) {
        const bool shown = m_edit->buttons().pickersShown;
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Enter, F4 and Alt+Down open the edit's picker, as a click on its button does.
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_F4 ||
                               (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier);
            if (opens && shown) {
                // The function is copied first, so the call does not run from an element of
                // m_pickerEdits, which could move if the list changes during the pick.
                const std::function<void()> pick = p->pick;
                pick();
                // The key is consumed, so Enter does not also reach the edit.
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            // Showing on focus-in follows the same three conditions as refreshButtons, apart from
            // the focus itself.
            p->button->setVisible(shown && m_pickerButtonsShown);
            break;
        case QEvent::FocusOut:
            p->button->hide();
            break;
        case QEvent::MouseButtonDblClick: {
            const std::function<void()> pick = p->pick;
            pick();
            return true;
        }
        default:
            break;
        }
    }
    // All other events, and all other watched objects, go on to the default handling.
    return QWidget::eventFilter(watched, event);
}

// --- lifetime -------------------------------------------------------------------------------

void EditWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show opens; later shows, such as after a minimise, only repaint. m_opened is
    // set before the lock is taken.
    if (m_opened)
        return;
    m_opened = true;
    frame::centreOnScreen(this);
    if (!takeLockOnShow(m_ctx, m_lockName, m_lock, this)) {
        // Without the lock the close is deferred to the next turn of the event loop rather than
        // run inside the show event.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // When opening fails, the display is not refreshed and the opened hook is not called.
    if (!openOnShow(this, [this] {
            companyLabel->setText(m_dm ? m_dm->companyName() : companyName(m_ctx.db()));
            m_edit->open();
        }))
        return;
    refreshShown();
    refreshButtons();
    opened();
}

bool EditWindow::closeAsking() {
    // Asks only while an edit is open, which is while the cancel button is enabled. A refusal
    // keeps the window open and returns false.
    if (m_opened && m_edit->buttons().cancel && !askDropEdit())
        return false;
    return close();
}

void EditWindow::closeEvent(QCloseEvent* event) {
    // The steps run once even if close is called again: an open edit is cancelled, the preview is
    // closed and the lock is released. The close itself is always accepted.
    if (!m_closing) {
        // An edit still open is cancelled first.
        if (m_opened && m_edit->buttons().cancel)
            cancelEdit();
        m_closing = true;
        if (m_preview)
            m_preview->close();
        releaseLock(m_lock);
    }
    event->accept();
}

} // namespace documents
