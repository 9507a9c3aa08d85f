/*
 * Edits one payment or receipt voucher on top of documents::EditWindow, which takes ownership of
 * the VoucherSession and the module lock. The session's voucherChanged redraws the header, footers
 * and information strip and resets the buttons. The line model's totalChanged redraws the footers,
 * and a change to the partner table, from any window, rereads the party's balances. Party and
 * person are chosen through pickers that write into the session, and printing copies the voucher
 * into a PrintedVoucher for voucherReport. A receipt can start from a sale: startFromSale keeps it
 * and applySale applies it once.
 */
#include "funds/ui/voucherwindow.h"

#include "documents/document.h"
#include "documents/ui/digitgrid.h"
#include "documents/ui/documentreport.h"
#include "frame/core/changes.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/modal.h"
#include "master/pickers.h"
#include "shell/locks.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace funds {

namespace {

// The amount column keeps this width; the item column takes the rest of the viewport.
constexpr int kAmountWidth = 140;

QLabel* caption(const QString& text, QWidget* parent, const QString& name = QString()) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

// The session, the lock and the lock name from the kind are passed to EditWindow, which owns the
// first two from here on.
VoucherWindow::VoucherWindow(const VoucherKind& kind, store::LoginContext& ctx, Tdm* dm,
                             std::unique_ptr<shell::ModuleLock> lock, QWidget* parent)
    : documents::EditWindow(std::make_unique<VoucherSession>(kind, ctx), ctx, dm, std::move(lock),
                            kind.rows().lockName, parent),
      m_kind(kind) {
    setObjectName(kind.rows().windowClass);
    setWindowTitle(kind.rows().caption);
    buildUi();

    connect(&session(), &VoucherSession::voucherChanged, this, [this] {
        refreshShown();
        refreshButtons();
    });
    VoucherLineModel* lines = session().lines();
    connect(lines, &VoucherLineModel::totalChanged, this, &VoucherWindow::refreshFooters);
    // A refused entry is told after the editor has closed, never from inside its commit.
    connect(
        lines, &VoucherLineModel::entryRefused, this,
        [this](const QString& message) {
            frame::ModalRunner::error(this, message);
            // The cursor stays in the refused cell, the kept value selected.
            linesGrid->returnToRefusedCell();
        },
        Qt::QueuedConnection);
    // The party's amounts committed by this window or any other.
    frame::onTablesChanged(ctx.connectionName(), {documents::partnerTableName(kind.rows().partner)},
                           this, [this] { refreshInfo(); });
}

// --- construction ---------------------------------------------------------------------------

void VoucherWindow::buildUi() {
    // The document windows' toolbar, without 预定 and 结算.
    importOrderButton->hide();
    settleButton->hide();

    // Header.
    QWidget* body = this->body();
    partyEdit = headerEdit(QStringLiteral("DBEdit2"));
    personEdit = headerEdit(QStringLiteral("DBEdit5"));
    makerEdit = headerEdit(QStringLiteral("DBEdit7"));
    // With ClickFocus, Tab passes over the maker's edit, but a click can still put the cursor in
    // it.
    makerEdit->setFocusPolicy(Qt::ClickFocus);
    memoEdit = headerEdit(QStringLiteral("DBEdit8"));
    // A width of 0 or less leaves the edit's default length limit.
    if (session().memoWidth() > 0)
        memoEdit->setMaxLength(session().memoWidth());
    // textEdited fires only for the user's typing, not for showText, so a header refresh is not
    // written back.
    connect(memoEdit, &QLineEdit::textEdited, this,
            [this](const QString& text) { session().setMemo(text); });
    noteEdit = new QPlainTextEdit(this);
    noteEdit->setObjectName(QStringLiteral("DBMemo1"));
    noteEdit->setReadOnly(true);
    noteEdit->setTabChangesFocus(true);
    noteEdit->setFixedHeight(44);
    connect(noteEdit, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for programmatic text; a read-only box has nothing to store.
        if (noteEdit->isReadOnly())
            return;
        const QString text = noteEdit->toPlainText();
        // Text equal to the stored note is not set again.
        if (text == session().voucher().header.bz)
            return;
        // A note longer than its column is refused whole: the box keeps what the voucher has.
        if (!session().setNote(text)) {
            // The blocker keeps the restore from re-entering this handler.
            const QSignalBlocker block(noteEdit);
            noteEdit->setPlainText(session().voucher().header.bz);
            // The cursor goes to the end so typing continues after the kept text.
            noteEdit->moveCursor(QTextCursor::End);
        }
    });
    partyPickerButton = pickerButton(QStringLiteral("Button2"));
    personPickerButton = pickerButton(QStringLiteral("Button3"));
    // The edit and its button both open the same picker.
    addPickerEdit(partyEdit, partyPickerButton, [this] { pickParty(); });
    addPickerEdit(personEdit, personPickerButton, [this] { pickPerson(); });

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
    prepaidLabel = caption(m_kind.prepaidLabel, body, QStringLiteral("PrepaidLabel"));
    prepaidValue = caption(QString(), body, QStringLiteral("PrepaidValue"));
    unsettledLabel = caption(QStringLiteral("未结算："), body, QStringLiteral("UnsettledLabel"));
    unsettledValue = caption(QString(), body, QStringLiteral("UnsettledValue"));
    QFrame* info = infoStrip({{prepaidLabel, prepaidValue}, {unsettledLabel, unsettledValue}});

    // Lines: an item column and an amount column with an up-down button.
    createLinesGrid(new documents::DigitGridDelegate({}, {VoucherLineModel::Amount}, -1),
                    {VoucherLineModel::Item, VoucherLineModel::Amount});
    headingStrip->setTexts({m_kind.itemLabel, QStringLiteral("金 额")});
    footerStrip->setAlignments({Qt::AlignLeft, Qt::AlignRight});

    finishFrame(m_kind.rows().caption, m_kind.rows().reportTitle, header, info);
}

// The item width is the viewport less 140, but at least 120. A 500-pixel viewport gives 360; a
// 200-pixel one gives 120, and the two columns then need 260 pixels.
void VoucherWindow::layoutColumns() {
    linesGrid->setColumnWidth(VoucherLineModel::Item,
                              std::max(120, linesGrid->viewport()->width() - kAmountWidth));
    linesGrid->setColumnWidth(VoucherLineModel::Amount, kAmountWidth);
    // The strips are repainted so headings and footers follow the new widths.
    headingStrip->update();
    footerStrip->update();
}

// --- display --------------------------------------------------------------------------------

void VoucherWindow::applyButtons(const documents::ButtonStates& b) {
    // Memo and note follow headerWritable directly. Party and person only take the look here,
    // since they change through pick, which returns early while the header is not writable.
    memoEdit->setReadOnly(!b.headerWritable);
    noteEdit->setReadOnly(!b.headerWritable);
    for (QWidget* edit : std::initializer_list<QWidget*>{partyEdit, personEdit, memoEdit, noteEdit})
        setWritableLook(edit, b.headerWritable);
}

void VoucherWindow::refreshShown() {
    refreshHeader();
    refreshFooters();
    refreshInfo();
}

void VoucherWindow::refreshHeader() {
    const VoucherHeader& h = session().voucher().header;
    showText(numberEdit, h.fkdid);
    showText(partyEdit, h.gysm);
    showText(personEdit, h.skym);
    showText(statusEdit, h.ztCaption);
    showText(makerEdit, h.zdym);
    showText(memoEdit, h.memo);
    // setPlainText resets the cursor, so it runs only when the text differs; the blocker keeps the
    // handler from storing it again.
    if (noteEdit->toPlainText() != h.bz) {
        const QSignalBlocker block(noteEdit);
        noteEdit->setPlainText(h.bz);
    }
    showDate(h.rq);
}

void VoucherWindow::refreshFooters() {
    // The footer's capitals go under the item column, and the line model's amount footer goes
    // under the amount column.
    const Capitals footer = session().footer();
    footerStrip->setTexts({footer.text, session().lines()->footerText(VoucherLineModel::Amount)});
    // Once a total fits again, the flag is cleared, so a later total that overflows is told again.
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
        // balances may throw; the catch below leaves the strip blank.
        const PartyBalances b = session().balances();
        // Without a party, both values are blank rather than 0.00.
        prepaidValue->setText(b.hasParty ? documents::formatFixed2(b.prepaid) : QString());
        unsettledValue->setText(b.hasParty ? documents::formatFixed2(b.unsettled) : QString());
    } catch (const std::exception&) {
        // The strip is information only; a failed read leaves it blank.
        prepaidValue->clear();
        unsettledValue->clear();
    }
}

// Only Partner and Salesman have an edit in this window; any other field gets nullptr.
QWidget* VoucherWindow::editFor(documents::HeaderField field) const {
    switch (field) {
    case documents::HeaderField::Partner:
        return partyEdit;
    case documents::HeaderField::Salesman:
        return personEdit;
    default:
        return nullptr;
    }
}

bool VoucherWindow::lineUntouched(int row) const {
    // Still as it was appended: the proposed item and no amount.
    const VoucherLine& line = session().voucher().lines.at(row);
    return line.fkxm == kDefaultItem && line.je == 0;
}

// --- printing -------------------------------------------------------------------------------

PrintedVoucher VoucherWindow::printedVoucher() const {
    const Voucher& v = session().voucher();
    const VoucherHeader& h = v.header;
    PrintedVoucher printed;
    printed.title = m_kind.rows().reportTitle;
    printed.date = h.rq;
    printed.number = h.fkdid;
    printed.companyCaption = m_kind.printedCompanyLabel;
    // The company is printed as the label shows it.
    printed.company = companyLabel->text();
    printed.partyCaption = m_kind.printedPartyLabel;
    printed.party = h.gysm;
    printed.memo = h.memo;
    printed.itemTitle = m_kind.itemLabel;
    // The lines are copied whole, with their line numbers, into the printed voucher.
    printed.lines = v.lines;
    // The footer's text takes the place of the total caption.
    printed.totalCaption = session().footer().text;
    // The printed total is the header's totalJE, not a sum of the lines.
    printed.total = h.totalJE;
    printed.salesman = h.skym;
    printed.maker = h.zdym;
    printed.status = h.ztCaption;
    return printed;
}

frame::BandReport VoucherWindow::report() const {
    return voucherReport(printedVoucher());
}

// --- pickers --------------------------------------------------------------------------------

void VoucherWindow::pick(bool party) {
    guarded([this, party] {
        // A picker does nothing while its edit is read-only.
        if (!session().buttons().headerWritable)
            return;
        master::MasterPicker* picker = nullptr;
        // The person picker is always Tywylf; the party picker follows the kind's partner table.
        if (!party)
            picker = master::Tywylf::instance();
        else if (m_kind.rows().partner == documents::PartnerTable::Supplier)
            picker = master::Tgyslf::instance();
        else
            picker = master::Tfkhlf::instance();
        // A pick that returns false changes nothing.
        if (!picker->pick(loginContext().db()))
            return;
        if (party)
            session().setParty(picker->ChosenCode());
        else
            session().setPerson(picker->ChosenCode());
    });
}

void VoucherWindow::pickParty() {
    pick(true);
}
void VoucherWindow::pickPerson() {
    pick(false);
}

// --- a receipt from a sale ------------------------------------------------------------------

void VoucherWindow::startFromSale(const documents::ReceiptFromSale& sale) {
    // A new sale replaces the old one and may be applied again. Applied here only while visible;
    // otherwise it waits for a later applySale.
    m_sale = sale;
    m_saleApplied = false;
    if (isVisible())
        applySale();
}

void VoucherWindow::applySale() {
    // Each startFromSale is applied at most once.
    if (!m_sale || m_saleApplied)
        return;
    // The flag is set before the attempt, so a failed newFromSale is not retried.
    m_saleApplied = true;
    guarded([this] {
        const frame::Result outcome =
            session().newFromSale(m_sale->gysid, m_sale->skyid, m_sale->amount);
        showOutcome(outcome);
        // The cursor goes to the first line's amount when a line exists.
        if (session().lines()->rowCount() > 0)
            linesGrid->setCurrentIndex(session().lines()->index(0, VoucherLineModel::Amount));
    });
}

void VoucherWindow::closeWindow() {
    // A receipt started from a sales outbound tells it, once, that it was left with 返回.
    std::function<void()> returned;
    // The callback is copied before close and called only if close succeeds. Clearing it on the
    // kept sale means a later close does not call it a second time.
    if (m_sale)
        returned = m_sale->returned;
    if (!close())
        return;
    if (m_sale)
        m_sale->returned = nullptr;
    if (returned)
        returned();
}

} // namespace funds
