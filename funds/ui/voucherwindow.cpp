#include "funds/ui/voucherwindow.h"

#include "documents/document.h"
#include "documents/ui/digitgrid.h"
#include "documents/ui/documentreport.h"
#include "frame/core/changes.h"
#include "frame/ui/documentchrome.h"
#include "frame/ui/modal.h"
#include "frame/ui/placement.h"
#include "frame/ui/tfrm_print_temp.h"
#include "master/pickers.h"
#include "shell/jsf.h"
#include "shell/locks.h"
#include "shell/tdm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace funds {

namespace {

constexpr int kAmountWidth = 140;

QLabel* caption(const QString& text, QWidget* parent, const QString& name = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// An edit with its small picker button beside it; the button's room is kept while it is
// hidden, so nothing moves when it shows.
QHBoxLayout* withButton(QLineEdit* edit, QToolButton* button) {
    auto* box = new QHBoxLayout;
    box->setSpacing(1);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(edit, 1);
    box->addWidget(button);
    QSizePolicy keep = button->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    button->setSizePolicy(keep);
    return box;
}

} // namespace

VoucherWindow::VoucherWindow(const VoucherKind& kind, store::LoginContext& ctx, Tdm* dm,
                             std::unique_ptr<shell::ModuleLock> lock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_kind(kind), m_ctx(ctx), m_dm(dm), m_lock(std::move(lock)),
      m_session(std::make_unique<VoucherSession>(kind, ctx)) {
    setObjectName(kind.rows().windowClass);
    setWindowTitle(kind.rows().caption);
    buildUi();

    connect(m_session.get(), &VoucherSession::voucherChanged, this, [this] {
        refreshHeader();
        refreshFooters();
        refreshInfo();
        refreshButtons();
    });
    connect(m_session.get(), &VoucherSession::stateChanged, this, &VoucherWindow::refreshButtons);
    VoucherLineModel* lines = m_session->lines();
    connect(lines, &VoucherLineModel::totalChanged, this, &VoucherWindow::refreshFooters);
    // A refused entry is told after the editor has closed, never from inside its commit.
    connect(
        lines, &VoucherLineModel::entryRefused, this,
        [this](const QString& message) { frame::ModalRunner::error(this, message); },
        Qt::QueuedConnection);
    // The party's amounts committed by this window or any other.
    frame::onTablesChanged(ctx.connectionName(), {documents::partnerTableName(kind.rows().partner)},
                           this, [this] { refreshInfo(); });
}

VoucherWindow::~VoucherWindow() {
    // A grid that loses the focus while it is destroyed must not call back into this window,
    // and the session's model goes before the grid that shows it.
    if (linesGrid) {
        disconnect(linesGrid, nullptr, this, nullptr);
        linesGrid->setModel(nullptr);
    }
}

// --- construction ---------------------------------------------------------------------------

QLineEdit* VoucherWindow::headerEdit(const QString& name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->installEventFilter(this);
    return edit;
}

QToolButton* VoucherWindow::pickerButton(const QString& name) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(QStringLiteral("…"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(20, 20);
    button->hide();
    return button;
}

void VoucherWindow::buildUi() {
    // Toolbar: the document windows' own, without 预定 and 结算.
    m_toolbar = new documents::DocumentToolbar(this);
    m_toolbar->importOrderButton->hide();
    m_toolbar->settleButton->hide();
    firstButton = m_toolbar->firstButton;
    previousButton = m_toolbar->previousButton;
    nextButton = m_toolbar->nextButton;
    lastButton = m_toolbar->lastButton;
    printButton = m_toolbar->printButton;
    previewButton = m_toolbar->previewButton;
    newButton = m_toolbar->newButton;
    modifyButton = m_toolbar->modifyButton;
    voidButton = m_toolbar->voidButton;
    refreshButton = m_toolbar->refreshButton;
    saveButton = m_toolbar->saveButton;
    cancelButton = m_toolbar->cancelButton;
    addLineButton = m_toolbar->addLineButton;
    deleteLineButton = m_toolbar->deleteLineButton;
    locateButton = m_toolbar->locateButton;
    closeButton = m_toolbar->closeButton;
    connect(firstButton, &QToolButton::clicked, this, &VoucherWindow::showFirst);
    connect(previousButton, &QToolButton::clicked, this, &VoucherWindow::showPrevious);
    connect(nextButton, &QToolButton::clicked, this, &VoucherWindow::showNext);
    connect(lastButton, &QToolButton::clicked, this, &VoucherWindow::showLast);
    connect(printButton, &QToolButton::clicked, this, &VoucherWindow::printVoucher);
    connect(previewButton, &QToolButton::clicked, this, &VoucherWindow::previewVoucher);
    connect(newButton, &QToolButton::clicked, this, &VoucherWindow::newVoucher);
    connect(modifyButton, &QToolButton::clicked, this, &VoucherWindow::modifyVoucher);
    connect(voidButton, &QToolButton::clicked, this, &VoucherWindow::voidVoucher);
    connect(refreshButton, &QToolButton::clicked, this, &VoucherWindow::refreshVoucher);
    connect(saveButton, &QToolButton::clicked, this, &VoucherWindow::saveVoucher);
    connect(cancelButton, &QToolButton::clicked, this, &VoucherWindow::cancelEdit);
    connect(addLineButton, &QToolButton::clicked, this, &VoucherWindow::addLine);
    connect(deleteLineButton, &QToolButton::clicked, this, &VoucherWindow::deleteLine);
    connect(locateButton, &QToolButton::clicked, this, &VoucherWindow::locateVoucher);
    connect(closeButton, &QToolButton::clicked, this, &VoucherWindow::closeWindow);

    // Header.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    auto* title = new QLabel(m_kind.rows().reportTitle, body);
    title->setObjectName(QStringLiteral("docTitle"));
    title->setAlignment(Qt::AlignCenter);
    m_date = new documents::DateLabels(body);
    yearLabel = m_date->yearLabel;
    monthLabel = m_date->monthLabel;
    dayLabel = m_date->dayLabel;

    numberEdit = headerEdit(QStringLiteral("DBEdit1"));
    numberEdit->setFocusPolicy(Qt::ClickFocus);
    partyEdit = headerEdit(QStringLiteral("DBEdit2"));
    personEdit = headerEdit(QStringLiteral("DBEdit5"));
    statusEdit = headerEdit(QStringLiteral("DBEdit6"));
    makerEdit = headerEdit(QStringLiteral("DBEdit7"));
    makerEdit->setFocusPolicy(Qt::ClickFocus);
    memoEdit = headerEdit(QStringLiteral("DBEdit8"));
    if (m_session->memoWidth() > 0)
        memoEdit->setMaxLength(m_session->memoWidth());
    connect(memoEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_session->setMemo(text); });
    noteEdit = new QPlainTextEdit(this);
    noteEdit->setObjectName(QStringLiteral("DBMemo1"));
    noteEdit->setReadOnly(true);
    noteEdit->setTabChangesFocus(true);
    noteEdit->setFixedHeight(44);
    connect(noteEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (noteEdit->isReadOnly())
            return;
        const QString text = noteEdit->toPlainText();
        if (text == m_session->voucher().header.bz)
            return;
        // A note longer than its column is refused whole: the box keeps what the voucher has.
        if (!m_session->setNote(text)) {
            const QSignalBlocker block(noteEdit);
            noteEdit->setPlainText(m_session->voucher().header.bz);
            noteEdit->moveCursor(QTextCursor::End);
        }
    });
    partyPickerButton = pickerButton(QStringLiteral("Button2"));
    personPickerButton = pickerButton(QStringLiteral("Button3"));
    connect(partyPickerButton, &QToolButton::clicked, this, &VoucherWindow::pickParty);
    connect(personPickerButton, &QToolButton::clicked, this, &VoucherWindow::pickPerson);
    companyLabel = caption(QString(), body, QStringLiteral("CompanyLabel"));

    auto* header = new QGridLayout;
    header->setHorizontalSpacing(6);
    header->setVerticalSpacing(4);
    header->addWidget(caption(QStringLiteral("NO："), body), 0, 0);
    header->addWidget(numberEdit, 0, 1);
    header->addWidget(caption(m_kind.companyLabel, body), 0, 2);
    header->addWidget(companyLabel, 0, 3, 1, 3);
    header->addWidget(caption(m_kind.partyLabel, body, QStringLiteral("PartyLabel")), 1, 0);
    header->addLayout(withButton(partyEdit, partyPickerButton), 1, 1, 1, 3);
    header->addWidget(caption(m_kind.personLabel, body, QStringLiteral("PersonLabel")), 1, 4);
    header->addLayout(withButton(personEdit, personPickerButton), 1, 5);
    header->addWidget(caption(QStringLiteral("状 态："), body), 2, 0);
    header->addWidget(statusEdit, 2, 1);
    header->addWidget(caption(QStringLiteral("制单人："), body), 2, 2);
    header->addWidget(makerEdit, 2, 3);
    header->addWidget(caption(QStringLiteral("摘要"), body), 2, 4);
    header->addWidget(memoEdit, 2, 5);
    header->addWidget(caption(QStringLiteral("备 注"), body), 3, 0, Qt::AlignTop);
    header->addWidget(noteEdit, 3, 1, 1, 5);
    header->setColumnStretch(1, 4);
    header->setColumnStretch(3, 3);
    header->setColumnStretch(5, 3);

    // Information strip: the party's prepaid and unsettled amounts.
    auto* info = new QFrame(body);
    info->setObjectName(QStringLiteral("infoStrip"));
    prepaidLabel = caption(m_kind.prepaidLabel, info, QStringLiteral("PrepaidLabel"));
    prepaidValue = caption(QString(), info, QStringLiteral("PrepaidValue"));
    unsettledLabel = caption(QStringLiteral("未结算："), info, QStringLiteral("UnsettledLabel"));
    unsettledValue = caption(QString(), info, QStringLiteral("UnsettledValue"));
    auto* strip = new QHBoxLayout(info);
    strip->setContentsMargins(8, 1, 8, 1);
    for (const auto& [label, value] :
         {std::pair{prepaidLabel, prepaidValue}, std::pair{unsettledLabel, unsettledValue}}) {
        value->setMinimumWidth(90);
        strip->addWidget(label);
        strip->addWidget(value);
        strip->addSpacing(24);
    }
    strip->addStretch();

    // Lines: headings, grid, footers - the document windows' grid with an item column and
    // an amount column.
    linesGrid = new documents::DocumentGrid(body);
    linesGrid->setObjectName(QStringLiteral("DBGrid1"));
    linesGrid->setModel(m_session->lines());
    auto* delegate =
        new documents::DigitGridDelegate({}, {VoucherLineModel::Amount}, -1, linesGrid);
    linesGrid->setItemDelegate(delegate);
    linesGrid->setInputColumns({VoucherLineModel::Item, VoucherLineModel::Amount});
    linesGrid->setAppendLine([this] {
        int row = -1;
        const frame::Result outcome = m_session->addLine(&row);
        if (!outcome.ok()) {
            showOutcome(outcome);
            return -1;
        }
        return row;
    });
    linesGrid->setMinimumHeight(120);
    linesGrid->viewport()->installEventFilter(this);
    connect(delegate, &documents::DigitGridDelegate::enterPressed, linesGrid,
            &documents::DocumentGrid::moveToNextCell, Qt::QueuedConnection);
    connect(linesGrid, &documents::DocumentGrid::entered, this, &VoucherWindow::gridEntered);
    connect(linesGrid, &documents::DocumentGrid::left, this, &VoucherWindow::gridLeft);
    connect(linesGrid, &documents::DocumentGrid::deleteRequested, this, [this] {
        if (!linesGrid->linesEditable() || currentRow() < 0)
            return;
        if (!shell::ask(documents::kBusinessTitle, QString(),
                        QStringLiteral("确定要删除当前行吗？")))
            return;
        deleteLine();
    });
    connect(linesGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (previous.isValid() && previous.row() == linesGrid->untouchedRow() &&
                    (!current.isValid() || current.row() != previous.row()))
                    QTimer::singleShot(0, this, &VoucherWindow::dropUntouchedLine);
            });
    connect(m_session->lines(), &QAbstractItemModel::modelReset, this, [this] {
        linesGrid->clearUntouchedRow();
        if (m_session->lines()->rowCount() > 0)
            linesGrid->setCurrentIndex(m_session->lines()->index(0, VoucherLineModel::Item));
    });
    auto* save = new QShortcut(QKeySequence::Save, this);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (saveButton->isEnabled())
            saveVoucher();
    });

    headingStrip = linesGrid->headingStrip();
    headingStrip->setObjectName(QStringLiteral("Headings"));
    headingStrip->setTexts({m_kind.itemLabel, QStringLiteral("金 额")});
    footerStrip = linesGrid->footerStrip();
    footerStrip->setObjectName(QStringLiteral("Footers"));
    footerStrip->setRuleColour(documents::kGridFrameColour);
    footerStrip->setAlignments({Qt::AlignLeft, Qt::AlignRight});
    headingStrip->setFixedHeight(20);
    footerStrip->setFixedHeight(22);

    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 4, 10, 6);
    bodyLayout->setSpacing(3);
    bodyLayout->addWidget(title);
    bodyLayout->addWidget(m_date);
    bodyLayout->addLayout(header);
    bodyLayout->addSpacing(2);
    bodyLayout->addWidget(info);
    bodyLayout->addSpacing(2);
    bodyLayout->addWidget(headingStrip);
    bodyLayout->addWidget(linesGrid, 1);
    bodyLayout->addWidget(footerStrip);

    m_chrome = new frame::DocumentChrome(this, m_kind.rows().caption, m_toolbar, body);
    closeLabel = m_chrome->closeLabel();
    statusBar = m_chrome->statusBar();

    // The client area of the document windows: 667 x 403, more only when the fonts need it.
    const QSize hint = sizeHint();
    resize(std::max(667, hint.width()),
           std::max(403 + m_chrome->titleBand()->height(), hint.height()));
    refreshButtons();
}

void VoucherWindow::layoutColumns() {
    linesGrid->setColumnWidth(VoucherLineModel::Item,
                              std::max(120, linesGrid->viewport()->width() - kAmountWidth));
    linesGrid->setColumnWidth(VoucherLineModel::Amount, kAmountWidth);
    headingStrip->update();
    footerStrip->update();
}

// --- display --------------------------------------------------------------------------------

void VoucherWindow::refreshButtons() {
    const documents::ButtonStates b = m_session->buttons();
    m_toolbar->apply(b);
    linesGrid->setLinesEditable(b.gridEditable);
    memoEdit->setReadOnly(!b.headerWritable);
    noteEdit->setReadOnly(!b.headerWritable);
    for (QWidget* edit : {static_cast<QWidget*>(partyEdit), static_cast<QWidget*>(personEdit),
                          static_cast<QWidget*>(statusEdit), static_cast<QWidget*>(memoEdit),
                          static_cast<QWidget*>(noteEdit)}) {
        if (edit->property("writable").toBool() != b.headerWritable) {
            edit->setProperty("writable", b.headerWritable);
            edit->style()->unpolish(edit);
            edit->style()->polish(edit);
        }
    }
    partyPickerButton->setVisible(b.pickersShown && partyEdit->hasFocus());
    personPickerButton->setVisible(b.pickersShown && personEdit->hasFocus());
}

void VoucherWindow::refreshHeader() {
    const VoucherHeader& h = m_session->voucher().header;
    const auto show = [](QLineEdit* edit, const QString& text) {
        if (edit->text() == text)
            return;
        edit->setText(text);
        edit->setCursorPosition(0);
    };
    show(numberEdit, h.fkdid);
    show(partyEdit, h.gysm);
    show(personEdit, h.skym);
    show(statusEdit, h.ztCaption);
    show(makerEdit, h.zdym);
    show(memoEdit, h.memo);
    if (noteEdit->toPlainText() != h.bz) {
        const QSignalBlocker block(noteEdit);
        noteEdit->setPlainText(h.bz);
    }
    m_date->setDate(h.rq);
}

void VoucherWindow::refreshFooters() {
    const Capitals footer = m_session->footer();
    footerStrip->setTexts({footer.text, m_session->lines()->footerText(VoucherLineModel::Amount)});
    if (!footer.overflow) {
        m_overflowShown = false;
        return;
    }
    // Told once for the total that overflows, not at every refresh that shows it again.
    if (m_overflowShown)
        return;
    m_overflowShown = true;
    frame::ModalRunner::error(this, kCapitalsOverflow);
}

void VoucherWindow::refreshInfo() {
    try {
        const PartyBalances b = m_session->balances();
        prepaidValue->setText(b.hasParty ? documents::formatFixed2(b.prepaid) : QString());
        unsettledValue->setText(b.hasParty ? documents::formatFixed2(b.unsettled) : QString());
    } catch (const std::exception&) {
        // The strip is information only; a failed read leaves it blank.
        prepaidValue->clear();
        unsettledValue->clear();
    }
}

int VoucherWindow::currentRow() const {
    const QModelIndex index = linesGrid->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void VoucherWindow::showOutcome(const frame::Result& outcome) {
    shell::show(this, outcome);
    if (outcome.status != frame::Result::Status::Refused)
        return;
    const frame::Prompt& p = outcome.prompt;
    if (p.row >= 0 && p.row < m_session->lines()->rowCount()) {
        const int column = p.column >= 0 ? p.column : int(VoucherLineModel::Item);
        linesGrid->setCurrentIndex(m_session->lines()->index(p.row, column));
        linesGrid->setFocus(Qt::OtherFocusReason);
        linesGrid->showEditor();
        return;
    }
    switch (documents::HeaderField(p.focus)) {
    case documents::HeaderField::Partner:
        partyEdit->setFocus(Qt::OtherFocusReason);
        break;
    case documents::HeaderField::Salesman:
        personEdit->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
}

// --- toolbar --------------------------------------------------------------------------------

void VoucherWindow::showFirst() {
    guarded([this] { showOutcome(m_session->first()); });
}
void VoucherWindow::showPrevious() {
    guarded([this] { showOutcome(m_session->previous()); });
}
void VoucherWindow::showNext() {
    guarded([this] { showOutcome(m_session->next()); });
}
void VoucherWindow::showLast() {
    guarded([this] { showOutcome(m_session->last()); });
}

PrintedVoucher VoucherWindow::printedVoucher() const {
    const Voucher& v = m_session->voucher();
    const VoucherHeader& h = v.header;
    PrintedVoucher printed;
    printed.title = m_kind.rows().reportTitle;
    printed.date = h.rq;
    printed.number = h.fkdid;
    printed.companyCaption = m_kind.printedCompanyLabel;
    printed.company = companyLabel->text();
    printed.partyCaption = m_kind.printedPartyLabel;
    printed.party = h.gysm;
    printed.memo = h.memo;
    printed.itemTitle = m_kind.itemLabel;
    printed.lines = v.lines;
    // The footer's text takes the place of the total caption.
    printed.totalCaption = m_session->footer().text;
    printed.total = h.totalJE;
    printed.salesman = h.skym;
    printed.maker = h.zdym;
    printed.status = h.ztCaption;
    return printed;
}

frame::BandReport VoucherWindow::report() const {
    return voucherReport(printedVoucher());
}

void VoucherWindow::printVoucher() {
    if (!m_session->buttons().print)
        return;
    documents::printAtOnce(report(), this, statusBar);
}

void VoucherWindow::previewVoucher() {
    if (!m_session->buttons().preview)
        return;
    m_preview = TFrm_Print_temp::preview(report(), this);
}

void VoucherWindow::newVoucher() {
    guarded([this] {
        const frame::Result outcome = m_session->newVoucher();
        showOutcome(outcome);
        if (outcome.ok())
            statusEdit->setFocus(Qt::OtherFocusReason);
    });
}

void VoucherWindow::modifyVoucher() {
    guarded([this] { showOutcome(m_session->modify()); });
}

void VoucherWindow::voidVoucher() {
    guarded([this] {
        if (!m_session->buttons().voidDocument)
            return;
        const frame::Prompt question = m_session->voidQuestion();
        if (!shell::ask(question.title, question.detail, question.main))
            return;
        showOutcome(m_session->voidVoucher());
    });
}

void VoucherWindow::refreshVoucher() {
    guarded([this] { showOutcome(m_session->refresh()); });
}

void VoucherWindow::saveVoucher() {
    guarded([this] {
        if (!m_session->buttons().save)
            return;
        linesGrid->commitEditor();
        // Enter past the last amount appended a line that was never filled: it is not part
        // of the voucher (its proposed item would otherwise be refused for want of an amount).
        dropIfUntouched();
        const QString proposed = m_session->voucher().header.fkdid;
        const frame::Result outcome = m_session->save();
        showOutcome(outcome);
        if (!outcome.ok())
            return;
        statusEdit->setFocus(Qt::OtherFocusReason);
        if (m_session->lastSaveRenumbered())
            statusBar->showMessage(QStringLiteral("  单据号 %1 已被其他用户使用，本单据已保存为 %2")
                                       .arg(proposed, m_session->voucher().header.fkdid),
                                   15000);
    });
}

void VoucherWindow::cancelEdit() {
    guarded([this] {
        linesGrid->discardEditor();
        showOutcome(m_session->cancel());
    });
}

void VoucherWindow::addLine() {
    guarded([this] {
        linesGrid->commitEditor();
        int row = -1;
        const frame::Result outcome = m_session->addLine(&row);
        showOutcome(outcome);
        if (outcome.ok() && row >= 0)
            linesGrid->setCurrentIndex(m_session->lines()->index(row, VoucherLineModel::Item));
    });
}

void VoucherWindow::deleteLine() {
    guarded([this] {
        const int row = currentRow();
        if (row < 0 || !m_session->buttons().deleteLine)
            return;
        linesGrid->discardEditor();
        showOutcome(m_session->deleteLine(row));
    });
}

void VoucherWindow::locateVoucher() {
    guarded([this] {
        if (!m_session->buttons().locate)
            return;
        const QString number = documents::askDocumentNumber(this);
        if (number.isEmpty())
            return;
        showOutcome(m_session->locate(number));
    });
}

void VoucherWindow::closeWindow() {
    // A receipt started from a sales outbound tells it, once, that it was left with 返回.
    std::function<void()> returned;
    if (m_sale)
        returned = m_sale->returned;
    if (!close())
        return;
    if (m_sale)
        m_sale->returned = nullptr;
    if (returned)
        returned();
}

// --- pickers --------------------------------------------------------------------------------

void VoucherWindow::pick(bool party) {
    guarded([this, party] {
        // A picker does nothing while its edit is read-only.
        if (!m_session->buttons().headerWritable)
            return;
        master::MasterPicker* picker = nullptr;
        if (!party)
            picker = master::Tywylf::instance();
        else if (m_kind.rows().partner == documents::PartnerTable::Supplier)
            picker = master::Tgyslf::instance();
        else
            picker = master::Tfkhlf::instance();
        if (!picker->pick(m_ctx.db()))
            return;
        if (party)
            m_session->setParty(picker->ChosenCode());
        else
            m_session->setPerson(picker->ChosenCode());
    });
}

void VoucherWindow::pickParty() {
    pick(true);
}
void VoucherWindow::pickPerson() {
    pick(false);
}

bool VoucherWindow::eventFilter(QObject* watched, QEvent* event) {
    if (linesGrid && watched == linesGrid->viewport()) {
        if (event->type() == QEvent::Resize)
            layoutColumns();
        return false;
    }
    if (watched == partyEdit || watched == personEdit) {
        const bool party = watched == partyEdit;
        QToolButton* button = party ? partyPickerButton : personPickerButton;
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Enter, F4 and Alt+Down open the edit's picker, as a click on its button does.
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_F4 ||
                               (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier);
            if (opens && m_session->buttons().pickersShown) {
                pick(party);
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            button->setVisible(m_session->buttons().pickersShown);
            break;
        case QEvent::FocusOut:
            button->hide();
            break;
        case QEvent::MouseButtonDblClick:
            pick(party);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- grid -----------------------------------------------------------------------------------

void VoucherWindow::gridEntered() {
    if (m_enteringGrid || m_session->state() == documents::SessionState::Browse)
        return;
    m_enteringGrid = true;
    guarded([this] {
        const frame::Result outcome = m_session->enterLines();
        if (outcome.status == frame::Result::Status::Refused)
            linesGrid->discardEditor();
        showOutcome(outcome);
        // Entering a voucher without lines starts its first line.
        if (outcome.ok() && m_session->lines()->rowCount() == 0)
            linesGrid->appendAndGo();
    });
    m_enteringGrid = false;
}

void VoucherWindow::gridLeft() {
    dropUntouchedLine();
}

void VoucherWindow::dropUntouchedLine() {
    // A line the keyboard appended and nothing was typed into goes when the grid is left.
    const int row = linesGrid->untouchedRow();
    if (row < 0)
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != this)
        return; // a dialog has the focus: the line is still being entered
    const QModelIndex current = linesGrid->currentIndex();
    if (current.isValid() && current.row() == row &&
        (linesGrid->hasFocus() || linesGrid->isAncestorOf(focusWidget())))
        return;
    dropIfUntouched();
}

void VoucherWindow::dropIfUntouched() {
    const int row = linesGrid->untouchedRow();
    if (row < 0)
        return;
    linesGrid->clearUntouchedRow();
    // Still as it was appended: the proposed item and no amount.
    const QVector<VoucherLine>& lines = m_session->voucher().lines;
    if (row >= lines.size() || lines[row].fkxm != kDefaultItem || lines[row].je != 0)
        return;
    guarded([this, row] { m_session->deleteLine(row); });
}

// --- lifetime -------------------------------------------------------------------------------

void VoucherWindow::startFromSale(const documents::ReceiptFromSale& sale) {
    m_sale = sale;
    m_saleApplied = false;
    if (m_opened)
        applySale();
}

void VoucherWindow::applySale() {
    if (!m_sale || m_saleApplied)
        return;
    m_saleApplied = true;
    guarded([this] {
        const frame::Result outcome =
            m_session->newFromSale(m_sale->gysid, m_sale->skyid, m_sale->amount);
        showOutcome(outcome);
        if (m_session->lines()->rowCount() > 0)
            linesGrid->setCurrentIndex(m_session->lines()->index(0, VoucherLineModel::Amount));
    });
}

void VoucherWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    frame::centreOnScreen(this);
    if (!documents::takeLockOnShow(m_ctx, m_kind.rows().lockName, m_lock, this)) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    if (!documents::openOnShow(this, [this] {
            companyLabel->setText(m_dm ? m_dm->companyName() : documents::companyName(m_ctx.db()));
            m_session->open();
        }))
        return;
    refreshHeader();
    refreshFooters();
    refreshInfo();
    refreshButtons();
    applySale();
}

bool VoucherWindow::closeAsking() {
    if (m_opened && m_session->buttons().cancel && !documents::askDropEdit())
        return false;
    return close();
}

void VoucherWindow::closeEvent(QCloseEvent* event) {
    if (!m_closing) {
        // An edit still open is cancelled first.
        if (m_opened && m_session->buttons().cancel)
            cancelEdit();
        m_closing = true;
        if (m_preview)
            m_preview->close();
        documents::releaseLock(m_lock);
    }
    event->accept();
}

} // namespace funds
