/*
 * Drives one payment or receipt voucher for its window, keeping the voucher shown in m_voucher
 * and, during 修改, the stored copy in m_base that the save compares against. newVoucher and
 * newFromSale build a fresh header in the New state, and header edits go through editHeader, which
 * refuses outside New. modify re-reads the stored voucher into both fields and registers a
 * ModificationMark; writeRecord hands both to saveVoucher. stateEntered drops the mark once
 * editing ends, and balances subtracts m_base's total meanwhile so the prepaid amount shown
 * matches what the save will leave.
 */
#include "funds/vouchersession.h"

#include "documents/document.h"
#include "documents/numbering.h"
#include "funds/voucherposting.h"
#include "store/schema.h"

namespace funds {

using documents::SessionState;

VoucherSession::VoucherSession(const VoucherKind& kind, const store::LoginContext& ctx,
                               QObject* parent)
    : documents::EditSession(kind.rows(), ctx, parent), m_kind(kind), m_ctx(ctx) {
    // The line model edits m_voucher through this pointer, so every reassignment of m_voucher
    // below is followed by m_lines->reload().
    m_lines = new VoucherLineModel(m_kind, &m_voucher, this);
    attachLines(m_lines);
    connect(m_lines, &VoucherLineModel::totalChanged, this, &VoucherSession::voucherChanged);
}

VoucherSession::~VoucherSession() = default;

void VoucherSession::showRecord(const QString& number) {
    // A number with no stored voucher shows an empty Voucher, which hasRecord() reports as no
    // record and completeButtons treats as not modifiable.
    const std::optional<Voucher> stored = loadVoucher(m_ctx.db(), m_kind, number);
    m_voucher = stored ? *stored : Voucher();
    // Clearing m_base stops balances() from subtracting an old total once browsing resumes.
    m_base = Voucher();
    m_lines->reload();
    emit voucherChanged();
}

void VoucherSession::stateEntered(SessionState state) {
    // The mark is kept only in Modify and Line; any other state releases it, so settlement counts
    // the old total as available again.
    if (state != SessionState::Modify && state != SessionState::Line)
        m_mark.reset();
}

frame::Result VoucherSession::newVoucher() {
    if (state() != SessionState::Browse)
        return frame::Result::nothing();
    const QString number = documents::nextNumber(m_ctx.db(), m_kind.rows(), m_ctx.state.userId);
    // An empty number means the counter space is used up.
    if (number.isEmpty())
        return frame::Result::failed(documents::kNumbersExhausted);
    beginNew();
    m_voucher = Voucher();
    m_base = Voucher();
    VoucherHeader& h = m_voucher.header;
    h.fkdid = number;
    h.rq = m_ctx.state.loginDate;
    h.zdyid = m_ctx.state.userId;
    lookupVoucherNames(m_ctx.db(), m_kind, h);
    m_lines->reload();
    setState(SessionState::New);
    emit voucherChanged();
    return frame::Result::done();
}

frame::Result VoucherSession::newFromSale(const QString& gysid, const QString& ywyid,
                                          double amount) {
    if (!m_kind.fromSale || state() != SessionState::Browse)
        return frame::Result::nothing();
    // A failed newVoucher is passed on unchanged and no line is added.
    const frame::Result created = newVoucher();
    if (!created.ok())
        return created;
    // The state is New here, so these edits pass the state test; a value too wide for its column
    // is left out and reported by the header check at 保存.
    setParty(gysid);
    setPerson(ywyid);
    // The line is appended as the outbound window fills it in, without the header check of
    // 增行: a missing customer or salesman is told at 保存.
    const int row = m_lines->appendLine();
    // On refusal the session stays in New with the appended line but without its amount.
    if (!m_lines->setData(m_lines->index(row, VoucherLineModel::Amount), amount))
        return frame::Result::failed(m_lines->lastError());
    return frame::Result::done();
}

bool VoucherSession::editHeader(QString VoucherHeader::*field, const QString& value,
                                const QString& column) {
    if (state() != SessionState::New)
        return false;
    const int width = store::columnWidth(m_kind.rows().headerTable, column);
    // A width of 0 or less means no known limit; with width 20, a 21-character memo is refused
    // whole rather than cut.
    if (width > 0 && value.size() > width)
        return false;
    m_voucher.header.*field = value;
    lookupVoucherNames(m_ctx.db(), m_kind, m_voucher.header);
    emit voucherChanged();
    return true;
}

bool VoucherSession::setParty(const QString& gysid) {
    return editHeader(&VoucherHeader::gysid, gysid, QStringLiteral("GYSID"));
}

bool VoucherSession::setPerson(const QString& skyid) {
    return editHeader(&VoucherHeader::skyid, skyid, QStringLiteral("SKYID"));
}

bool VoucherSession::setMemo(const QString& memo) {
    return editHeader(&VoucherHeader::memo, memo, QStringLiteral("MEMO"));
}

bool VoucherSession::setNote(const QString& note) {
    return editHeader(&VoucherHeader::bz, note, QStringLiteral("BZ"));
}

int VoucherSession::memoWidth() const {
    return store::columnWidth(m_kind.rows().headerTable, QStringLiteral("MEMO"));
}

int VoucherSession::noteWidth() const {
    return store::columnWidth(m_kind.rows().headerTable, QStringLiteral("BZ"));
}

frame::Prompt VoucherSession::checkHeader() const {
    using documents::HeaderField;
    for (const documents::HeaderCheck& check : m_kind.rows().headerChecks) {
        // Header checks on any other field read "-", so they never fail.
        const QString value = check.field == HeaderField::Partner    ? m_voucher.header.gysid
                              : check.field == HeaderField::Salesman ? m_voucher.header.skyid
                                                                     : QStringLiteral("-");
        if (value.trimmed().isEmpty())
            return {documents::kBusinessTitle,
                    check.detail,
                    check.main,
                    int(check.focus),
                    -1,
                    -1,
                    true};
    }
    return {};
}

frame::Prompt VoucherSession::noLinesPrompt() const {
    return {documents::kBusinessTitle,
            QStringLiteral("注意：缺少项目明细!"),
            QStringLiteral("您的单据忘记输入明细了!"),
            -1,
            -1,
            -1,
            true};
}

frame::Valued<documents::SavedAs> VoucherSession::writeRecord() {
    return saveVoucher(m_ctx, m_kind, m_voucher, m_base);
}

frame::Result VoucherSession::modify() {
    if (state() != SessionState::Browse || !buttons().modify)
        return frame::Result::nothing();
    const std::optional<Voucher> stored = loadVoucher(m_ctx.db(), m_kind, m_voucher.header.fkdid);
    // A void voucher is shown again under its own number; a deleted one falls back to the kind's
    // last number, and stateChanged lets the window apply the new buttons.
    if (!stored || stored->isVoid()) {
        showRecord(stored ? stored->header.fkdid
                          : documents::lastNumber(m_ctx.db(), m_kind.rows()));
        m_browseNumber = number();
        emit stateChanged();
        return frame::Result::failed(kStaleVoucher);
    }
    // Both copies come from this fresh read, so the save's comparison is against what the user
    // edits from, not an older browse copy.
    m_voucher = *stored;
    m_base = *stored;
    m_browseNumber = m_voucher.header.fkdid;
    m_lines->reload();
    m_mark = std::make_unique<ModificationMark>(m_ctx.db(), m_kind.rows().partner,
                                                m_base.header.gysid, m_base.header.totalJE);
    setState(SessionState::Modify);
    emit voucherChanged();
    return frame::Result::done();
}

frame::Result VoucherSession::voidVoucher() {
    if (state() != SessionState::Browse || !buttons().voidDocument)
        return frame::Result::nothing();
    // The voucher is reloaded whatever the outcome, so after a successful void it reads as void
    // and completeButtons disables 修改 and 作废.
    const frame::Result outcome = funds::voidVoucher(m_ctx, m_kind, m_voucher.header.fkdid);
    showRecord(m_voucher.header.fkdid);
    m_browseNumber = number();
    emit stateChanged();
    return outcome;
}

void VoucherSession::completeButtons(documents::ButtonStates& b) const {
    if (state() == SessionState::Browse)
        b.modify = b.voidDocument = !m_voucher.isEmpty() && !m_voucher.isVoid();
}

Capitals VoucherSession::footer() const {
    return totalInCapitals(m_voucher.header.totalJE);
}

PartyBalances VoucherSession::balances() const {
    PartyBalances b;
    b.hasParty = documents::partnerBalances(m_ctx.db(), m_kind.rows().partner,
                                            m_voucher.header.gysid, &b.unsettled, &b.prepaid);
    // While a stored voucher is modified its total still counts in the stored prepaid
    // amount; show it taken out, as the save will do.
    if (b.hasParty && state() != SessionState::Browse && m_base.stored &&
        m_base.header.gysid == m_voucher.header.gysid)
        b.prepaid -= m_base.header.totalJE;
    return b;
}

} // namespace funds
