#include "funds/vouchersession.h"

#include "documents/document.h"
#include "documents/numbering.h"
#include "funds/voucherposting.h"
#include "store/schema.h"

namespace funds {

using documents::SessionState;

VoucherSession::VoucherSession(const VoucherKind& kind, const store::LoginContext& ctx,
                               QObject* parent)
    : documents::EditSession(parent), m_kind(kind), m_ctx(ctx) {
    m_lines = new VoucherLineModel(m_kind, &m_voucher, this);
    connect(m_lines, &VoucherLineModel::totalChanged, this, &VoucherSession::voucherChanged);
}

VoucherSession::~VoucherSession() = default;

void VoucherSession::open() {
    show(documents::lastNumber(m_ctx.db(), m_kind.rows()));
    setState(SessionState::Browse);
}

QAbstractItemModel* VoucherSession::lineModel() {
    return m_lines;
}

void VoucherSession::show(const QString& number) {
    const std::optional<Voucher> stored = loadVoucher(m_ctx.db(), m_kind, number);
    m_voucher = stored ? *stored : Voucher();
    m_base = Voucher();
    m_browseNumber = m_voucher.header.fkdid;
    m_lines->reload();
    emit voucherChanged();
}

void VoucherSession::setState(SessionState state) {
    m_state = state;
    if (state != SessionState::Modify && state != SessionState::Line)
        m_mark.reset();
    m_lines->setEditable(state != SessionState::Browse);
    emit stateChanged();
}

// The header cursor moves through locate(), which answers Nothing outside the browse state
// and at an end (no number).
frame::Result VoucherSession::first() {
    return locate(documents::firstNumber(m_ctx.db(), m_kind.rows()));
}

frame::Result VoucherSession::last() {
    return locate(documents::lastNumber(m_ctx.db(), m_kind.rows()));
}

frame::Result VoucherSession::next() {
    const documents::KindDescriptor& rows = m_kind.rows();
    return locate(m_voucher.isEmpty()
                      ? documents::firstNumber(m_ctx.db(), rows)
                      : documents::nextNumberAfter(m_ctx.db(), rows, m_browseNumber));
}

frame::Result VoucherSession::previous() {
    const documents::KindDescriptor& rows = m_kind.rows();
    return locate(m_voucher.isEmpty()
                      ? documents::lastNumber(m_ctx.db(), rows)
                      : documents::previousNumberBefore(m_ctx.db(), rows, m_browseNumber));
}

frame::Result VoucherSession::locate(const QString& number) {
    if (m_state != SessionState::Browse || number.isEmpty() ||
        !documents::documentExists(m_ctx.db(), m_kind.rows(), number))
        return frame::Result::nothing();
    show(number);
    emit stateChanged();
    return frame::Result::done();
}

void VoucherSession::showCursor() {
    const documents::KindDescriptor& rows = m_kind.rows();
    show(documents::documentExists(m_ctx.db(), rows, m_browseNumber)
             ? m_browseNumber
             : documents::lastNumber(m_ctx.db(), rows));
}

frame::Result VoucherSession::refresh() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    showCursor();
    emit stateChanged();
    return frame::Result::done();
}

bool VoucherSession::atBeginning() const {
    return m_voucher.isEmpty() ||
           documents::previousNumberBefore(m_ctx.db(), m_kind.rows(), m_browseNumber).isEmpty();
}

bool VoucherSession::atEnd() const {
    return m_voucher.isEmpty() ||
           documents::nextNumberAfter(m_ctx.db(), m_kind.rows(), m_browseNumber).isEmpty();
}

frame::Result VoucherSession::newVoucher() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    const QString number = documents::nextNumber(m_ctx.db(), m_kind.rows(), m_ctx.state.userId);
    if (number.isEmpty())
        return frame::Result::failed(documents::kNumbersExhausted);
    // The header cursor moves to the last voucher, as numbering does.
    m_browseNumber = documents::lastNumber(m_ctx.db(), m_kind.rows());
    m_voucher = Voucher();
    m_base = Voucher();
    VoucherHeader& h = m_voucher.header;
    h.fkdid = number;
    h.rq = m_ctx.state.loginDate;
    h.zdyid = m_ctx.state.userId;
    lookupVoucherNames(m_ctx.db(), m_kind, h);
    m_renumbered = false;
    m_lines->reload();
    setState(SessionState::New);
    emit voucherChanged();
    return frame::Result::done();
}

frame::Result VoucherSession::newFromSale(const QString& gysid, const QString& ywyid,
                                          double amount) {
    if (!m_kind.fromSale || m_state != SessionState::Browse)
        return frame::Result::nothing();
    const frame::Result created = newVoucher();
    if (!created.ok())
        return created;
    setParty(gysid);
    setPerson(ywyid);
    // The line is appended as the outbound window fills it in, without the header check of
    // 增行: a missing customer or salesman is told at 保存.
    const int row = m_lines->appendLine();
    if (!m_lines->setData(m_lines->index(row, VoucherLineModel::Amount), amount))
        return frame::Result::failed(m_lines->lastError());
    return frame::Result::done();
}

bool VoucherSession::editHeader(QString VoucherHeader::*field, const QString& value,
                                const QString& column) {
    if (m_state != SessionState::New)
        return false;
    const int width = store::columnWidth(m_kind.rows().headerTable, column);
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

frame::Result VoucherSession::linesAllowed() const {
    if (m_state == SessionState::Browse)
        return frame::Result::nothing();
    const frame::Prompt prompt = checkHeader();
    return prompt.isEmpty() ? frame::Result::done() : frame::Result::refused(prompt);
}

frame::Result VoucherSession::enterLines() {
    const frame::Result allowed = linesAllowed();
    if (allowed.ok() && m_state != SessionState::Line)
        setState(SessionState::Line);
    return allowed;
}

frame::Result VoucherSession::addLine(int* row) {
    const frame::Result allowed = linesAllowed();
    if (allowed.ok()) {
        const int added = m_lines->appendLine();
        if (row)
            *row = added;
    }
    return allowed;
}

frame::Result VoucherSession::deleteLine(int row) {
    const frame::Result allowed = linesAllowed();
    if (!allowed.ok() || m_lines->removeLine(row))
        return allowed;
    return frame::Result::nothing();
}

frame::Result VoucherSession::save() {
    const frame::Result allowed = linesAllowed();
    if (!allowed.ok())
        return allowed;
    const frame::Prompt noLines{documents::kBusinessTitle,
                                QStringLiteral("注意：缺少项目明细!"),
                                QStringLiteral("您的单据忘记输入明细了!"),
                                -1,
                                -1,
                                -1,
                                true};
    if (m_voucher.lines.isEmpty())
        return frame::Result::refused(noLines);
    m_lines->purgeBlankLines();
    // Only blank lines: nothing is left to save.
    if (m_voucher.lines.isEmpty())
        return frame::Result::refused(noLines);
    const frame::Prompt lines = m_lines->checkLines();
    if (!lines.isEmpty())
        return frame::Result::refused(lines);

    const frame::Valued<documents::SavedAs> saved = saveVoucher(m_ctx, m_kind, m_voucher, m_base);
    if (!saved.ok())
        return saved.result;
    m_renumbered = saved.value.renumbered;
    show(saved.value.number);
    setState(SessionState::Browse);
    return frame::Result::done();
}

frame::Result VoucherSession::cancel() {
    if (m_state == SessionState::Browse)
        return frame::Result::nothing();
    // Nothing was written since 新增 or 修改: show the stored voucher again.
    showCursor();
    setState(SessionState::Browse);
    return frame::Result::done();
}

frame::Result VoucherSession::modify() {
    if (m_state != SessionState::Browse || !buttons().modify)
        return frame::Result::nothing();
    const std::optional<Voucher> stored = loadVoucher(m_ctx.db(), m_kind, m_voucher.header.fkdid);
    if (!stored || stored->isVoid()) {
        show(stored ? stored->header.fkdid : documents::lastNumber(m_ctx.db(), m_kind.rows()));
        emit stateChanged();
        return frame::Result::failed(kStaleVoucher);
    }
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

frame::Prompt VoucherSession::voidQuestion() const {
    return {documents::kWarningTitle,
            QStringLiteral("注意：作废后该单据再不能修改!"),
            QStringLiteral("真的要作废该单据吗？ 请确认!"),
            -1,
            -1,
            -1,
            false};
}

frame::Result VoucherSession::voidVoucher() {
    if (m_state != SessionState::Browse || !buttons().voidDocument)
        return frame::Result::nothing();
    const frame::Result outcome = funds::voidVoucher(m_ctx, m_kind, m_voucher.header.fkdid);
    show(m_voucher.header.fkdid);
    emit stateChanged();
    return outcome;
}

documents::ButtonStates VoucherSession::buttons() const {
    documents::ButtonStates b;
    const bool hasVoucher = !m_voucher.isEmpty();
    b.print = b.preview = hasVoucher;
    if (m_state == SessionState::Browse) {
        b.first = b.previous = !atBeginning();
        b.next = b.last = !atEnd();
        b.newDocument = b.refresh = b.locate = true;
        b.modify = b.voidDocument = hasVoucher && !m_voucher.isVoid();
    } else {
        b.save = b.cancel = b.addLine = b.deleteLine = true;
        b.headerWritable = m_state == SessionState::New;
        b.gridEditable = b.pickersShown = true;
    }
    return b;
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
    if (b.hasParty && m_state != SessionState::Browse && m_base.stored &&
        m_base.header.gysid == m_voucher.header.gysid)
        b.prepaid -= m_base.header.totalJE;
    return b;
}

} // namespace funds
