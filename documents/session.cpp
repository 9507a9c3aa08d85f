#include "documents/session.h"

#include "documents/numbering.h"
#include "documents/stockledger.h"

#include "store/schema.h"
#include "store/sql.h"

namespace documents {

DocumentSession::DocumentSession(const KindDescriptor& kind, const store::LoginContext& ctx,
                                 QObject* parent)
    : EditSession(parent), m_kind(kind), m_ctx(ctx) {
    m_lines = new LineModel(m_kind, m_ctx, &m_doc, this);
    m_lines->setPeriod(m_ctx.state.period);
    connect(m_lines, &LineModel::totalsChanged, this, &DocumentSession::documentChanged);
}

DocumentSession::~DocumentSession() = default;

void DocumentSession::open() {
    m_lines->setPeriod(m_ctx.state.period);
    m_firstStart = firstPeriodStart(m_ctx.db());
    show(lastNumber(m_ctx.db(), m_kind));
    setState(SessionState::Browse);
}

QAbstractItemModel* DocumentSession::lineModel() {
    return m_lines;
}

void DocumentSession::show(const QString& number) {
    std::optional<Document> doc = loadDocument(m_ctx.db(), m_kind, number);
    m_doc = doc ? *doc : Document();
    m_browseNumber = m_doc.header.rkdid;
    m_lines->clearStockAdjustments();
    m_lines->reload();
    emit documentChanged();
}

void DocumentSession::setState(SessionState state) {
    m_state = state;
    m_lines->setEditable(state != SessionState::Browse);
    emit stateChanged();
}

frame::Result DocumentSession::first() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    show(firstNumber(m_ctx.db(), m_kind));
    emit stateChanged();
    return frame::Result::done();
}

frame::Result DocumentSession::last() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    show(lastNumber(m_ctx.db(), m_kind));
    emit stateChanged();
    return frame::Result::done();
}

frame::Result DocumentSession::next() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    const QString number = m_doc.isEmpty() ? firstNumber(m_ctx.db(), m_kind)
                                           : nextNumberAfter(m_ctx.db(), m_kind, m_browseNumber);
    if (number.isEmpty())
        return frame::Result::nothing();
    show(number);
    emit stateChanged();
    return frame::Result::done();
}

frame::Result DocumentSession::previous() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    const QString number = m_doc.isEmpty()
                               ? lastNumber(m_ctx.db(), m_kind)
                               : previousNumberBefore(m_ctx.db(), m_kind, m_browseNumber);
    if (number.isEmpty())
        return frame::Result::nothing();
    show(number);
    emit stateChanged();
    return frame::Result::done();
}

frame::Result DocumentSession::locate(const QString& number) {
    if (m_state != SessionState::Browse || number.isEmpty() ||
        !documentExists(m_ctx.db(), m_kind, number))
        return frame::Result::nothing();
    show(number);
    emit stateChanged();
    return frame::Result::done();
}

frame::Result DocumentSession::refresh() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    // A document deleted meanwhile: show the last one.
    show(documentExists(m_ctx.db(), m_kind, m_browseNumber) ? m_browseNumber
                                                            : lastNumber(m_ctx.db(), m_kind));
    emit stateChanged();
    return frame::Result::done();
}

bool DocumentSession::atBeginning() const {
    return m_doc.isEmpty() || previousNumberBefore(m_ctx.db(), m_kind, m_browseNumber).isEmpty();
}

bool DocumentSession::atEnd() const {
    return m_doc.isEmpty() || nextNumberAfter(m_ctx.db(), m_kind, m_browseNumber).isEmpty();
}

frame::Result DocumentSession::newDocument() {
    if (m_state != SessionState::Browse)
        return frame::Result::nothing();
    if (m_kind.openingStock && m_ctx.state.enabled)
        return frame::Result::nothing();
    const QString number = nextNumber(m_ctx.db(), m_kind, m_ctx.state.userId);
    if (number.isEmpty())
        return frame::Result::failed(kNumbersExhausted);
    // The header cursor moves to the last document, as numbering does.
    m_browseNumber = lastNumber(m_ctx.db(), m_kind);
    Document doc;
    DocumentHeader& h = doc.header;
    h.rkdid = number;
    h.rq = m_ctx.state.loginDate;
    h.lx = m_kind.lx;
    h.zt = 0;
    h.sfjs = 0;
    h.sfjz = 0;
    h.kjqj = m_ctx.state.period;
    h.qtrkcode = m_kind.qtrkCode;
    h.zdrid = m_ctx.state.userId;
    lookupHeaderNames(m_ctx.db(), m_kind, h);
    m_doc = doc;
    m_renumbered = false;
    m_lines->setPeriod(m_ctx.state.period);
    m_lines->clearStockAdjustments();
    m_lines->reload();
    setState(SessionState::New);
    emit documentChanged();
    return frame::Result::done();
}

bool DocumentSession::setPartner(const QString& gysid) {
    if (m_state != SessionState::New || m_kind.partner == PartnerTable::None)
        return false;
    m_doc.header.gysid = gysid;
    lookupHeaderNames(m_ctx.db(), m_kind, m_doc.header);
    emit documentChanged();
    return true;
}

bool DocumentSession::setWarehouse(const QString& ckid) {
    if (m_state != SessionState::New)
        return false;
    m_doc.header.ckid = ckid;
    lookupHeaderNames(m_ctx.db(), m_kind, m_doc.header);
    if (m_kind.copiesWarehouseToLines)
        m_lines->copyWarehouseToLines();
    emit documentChanged();
    return true;
}

bool DocumentSession::setSourceWarehouse(const QString& cckid) {
    if (m_state != SessionState::New || !m_kind.transfer)
        return false;
    m_doc.header.cckid = cckid;
    lookupHeaderNames(m_ctx.db(), m_kind, m_doc.header);
    if (m_kind.copiesWarehouseToLines)
        m_lines->copyWarehouseToLines();
    emit documentChanged();
    return true;
}

bool DocumentSession::setSalesman(const QString& ywyid) {
    if (m_state != SessionState::New)
        return false;
    m_doc.header.ywyid = ywyid;
    lookupHeaderNames(m_ctx.db(), m_kind, m_doc.header);
    emit documentChanged();
    return true;
}

bool DocumentSession::setMemo(const QString& memo) {
    if (m_state != SessionState::New)
        return false;
    // A memo longer than its column is refused whole rather than cut at save.
    const int width = memoWidth();
    if (width > 0 && memo.size() > width)
        return false;
    m_doc.header.memo = memo;
    emit documentChanged();
    return true;
}

int DocumentSession::memoWidth() const {
    return store::columnWidth(m_kind.headerTable, QStringLiteral("MEMO"));
}

frame::Prompt DocumentSession::headerPrompt(const HeaderCheck& check) const {
    return {kBusinessTitle, check.detail, check.main, int(check.focus), -1, -1, true};
}

frame::Prompt DocumentSession::checkHeader() const {
    const DocumentHeader& h = m_doc.header;
    for (const HeaderCheck& check : m_kind.headerChecks) {
        if (check.test == HeaderCheck::Test::SameWarehouses) {
            if (h.ckid == h.cckid)
                return headerPrompt(check);
            continue;
        }
        QString value;
        switch (check.field) {
        case HeaderField::Number:
        case HeaderField::Status:
            value = h.rkdid;
            break;
        case HeaderField::Partner:
            value = h.gysid;
            break;
        case HeaderField::Warehouse:
            value = h.ckid;
            break;
        case HeaderField::SourceWarehouse:
            value = h.cckid;
            break;
        case HeaderField::Salesman:
            value = h.ywyid;
            break;
        case HeaderField::None:
            value = QStringLiteral("-");
            break;
        }
        if (value.trimmed().isEmpty())
            return headerPrompt(check);
    }
    return {};
}

frame::Result DocumentSession::enterLines() {
    if (m_state == SessionState::Browse)
        return frame::Result::nothing();
    const frame::Prompt prompt = checkHeader();
    if (!prompt.isEmpty())
        return frame::Result::refused(prompt);
    if (m_state != SessionState::Line)
        setState(SessionState::Line);
    return frame::Result::done();
}

frame::Result DocumentSession::addLine(int* row) {
    if (m_state == SessionState::Browse)
        return frame::Result::nothing();
    const frame::Prompt prompt = checkHeader();
    if (!prompt.isEmpty())
        return frame::Result::refused(prompt);
    const int added = m_lines->appendLine();
    if (row)
        *row = added;
    return frame::Result::done();
}

frame::Result DocumentSession::deleteLine(int row) {
    if (m_state == SessionState::Browse)
        return frame::Result::nothing();
    const frame::Prompt prompt = checkHeader();
    if (!prompt.isEmpty())
        return frame::Result::refused(prompt);
    return m_lines->removeLine(row) ? frame::Result::done() : frame::Result::nothing();
}

frame::Result DocumentSession::save() {
    if (m_state == SessionState::Browse)
        return frame::Result::nothing();
    const frame::Prompt header = checkHeader();
    if (!header.isEmpty())
        return frame::Result::refused(header);
    const frame::Prompt noLines{kBusinessTitle,
                                QStringLiteral("注意：缺少商品明细!"),
                                QStringLiteral("您的单据忘记输入商品了!"),
                                int(HeaderField::None),
                                -1,
                                -1,
                                true};
    if (m_doc.lines.isEmpty())
        return frame::Result::refused(noLines);
    m_lines->purgeBlankLines();
    // Only blank lines: nothing is left to save.
    if (m_doc.lines.isEmpty())
        return frame::Result::refused(noLines);
    const frame::Prompt lines = m_lines->checkLines();
    if (!lines.isEmpty())
        return frame::Result::refused(lines);

    const frame::Valued<SavedAs> result = saveDocument(m_ctx, m_kind, m_doc);
    if (!result.ok()) {
        emit documentChanged();
        return result.result;
    }
    m_renumbered = result.value.renumbered;
    show(result.value.number);
    setState(SessionState::Browse);
    return frame::Result::done();
}

frame::Result DocumentSession::cancel() {
    if (m_state == SessionState::Browse)
        return frame::Result::nothing();
    // Nothing was written since 新增 or 修改: show the stored document again.
    show(documentExists(m_ctx.db(), m_kind, m_browseNumber) ? m_browseNumber
                                                            : lastNumber(m_ctx.db(), m_kind));
    setState(SessionState::Browse);
    return frame::Result::done();
}

frame::Result DocumentSession::checkChangeable() const {
    if (isGeneratedDocument(m_kind, m_doc.header))
        return frame::Result::refused(generatedDocumentPrompt());
    if (isCarried())
        return frame::Result::refused(carriedDocumentPrompt());
    return frame::Result::done();
}

bool DocumentSession::isCarried() const {
    return m_doc.stored && isCarriedDocument(m_kind, m_doc.header, m_firstStart);
}

frame::Result DocumentSession::modify() {
    if (m_state != SessionState::Browse || !buttons().modify)
        return frame::Result::nothing();
    const frame::Result changeable = checkChangeable();
    if (!changeable.ok())
        return changeable;
    const std::optional<Document> stored = loadDocument(m_ctx.db(), m_kind, m_doc.header.rkdid);
    if (!stored || stored->header.zt != 0 || stored->header.sfjs != 0 || stored->header.sfjz != 0) {
        show(stored ? stored->header.rkdid : lastNumber(m_ctx.db(), m_kind));
        emit stateChanged();
        return frame::Result::failed(kStaleDocument);
    }
    m_doc = *stored;
    m_browseNumber = m_doc.header.rkdid;
    m_oldTotal = m_doc.header.totalJE;
    m_oldPartner = m_doc.header.gysid;
    // The undo of 修改 is made by the save transaction; until then the checks see stock as
    // if the old lines were taken out.
    m_lines->setStockAdjustments(stockDeltas(stockRule(m_kind.id), m_doc.header, m_doc.lines, -1));
    m_lines->setPeriod(m_ctx.state.period);
    m_lines->reload();
    setState(SessionState::Modify);
    emit documentChanged();
    return frame::Result::done();
}

frame::Prompt DocumentSession::voidQuestion() const {
    return {kWarningTitle,
            QStringLiteral("注意：作废后该单据再不能修改!"),
            QStringLiteral("真的要作废该单据吗？ 请确认!"),
            int(HeaderField::None),
            -1,
            -1,
            false};
}

frame::Result DocumentSession::voidDocument() {
    if (m_state != SessionState::Browse || !buttons().voidDocument)
        return frame::Result::nothing();
    const frame::Result changeable = checkChangeable();
    if (!changeable.ok())
        return changeable;
    const frame::Result outcome = documents::voidDocument(m_ctx, m_kind, m_doc.header.rkdid);
    show(m_doc.header.rkdid);
    emit stateChanged();
    return outcome;
}

frame::Result DocumentSession::settleQuestion() const {
    if (m_state != SessionState::Browse || !buttons().settle)
        return frame::Result::nothing();
    return documents::settleQuestion(m_ctx.db(), m_kind, m_doc);
}

frame::Result DocumentSession::settle() {
    if (m_state != SessionState::Browse || !buttons().settle)
        return frame::Result::nothing();
    const frame::Result outcome = settleDocument(m_ctx, m_kind, m_doc.header.rkdid);
    if (outcome.status == frame::Result::Status::Refused)
        return outcome;
    show(m_doc.header.rkdid);
    emit stateChanged();
    return outcome;
}

QString DocumentSession::openOrdersQuery() const {
    return documents::openOrdersQuery(m_kind);
}

frame::Result DocumentSession::importOrder(const QString& orderNumber) {
    if (m_state == SessionState::Browse || !m_kind.importsOrders || orderNumber.isEmpty())
        return frame::Result::nothing();
    const std::optional<OrderData> order = loadOpenOrder(m_ctx.db(), m_kind, orderNumber);
    if (!order)
        return frame::Result::nothing();
    DocumentHeader& h = m_doc.header;
    h.gysid = order->gysid;
    h.ywyid = order->ywyid;
    h.ckid = order->ckid;
    lookupHeaderNames(m_ctx.db(), m_kind, h);
    if (m_kind.copiesWarehouseToLines)
        m_lines->copyWarehouseToLines();
    if (!m_doc.importedOrders.contains(order->number))
        m_doc.importedOrders << order->number;
    frame::Result outcome;
    for (const DocumentLine& line : order->lines) {
        if (!m_lines->appendImportedLine(line.spid, line.jg, line.sl, line.je)) {
            outcome = frame::Result::failed(m_lines->lastError());
            break;
        }
    }
    // The totals follow the lines, also when the order's lines were appended to existing
    // ones.
    m_lines->recomputeTotals();
    emit documentChanged();
    return outcome;
}

ButtonStates DocumentSession::buttons() const {
    ButtonStates b;
    const bool browse = m_state == SessionState::Browse;
    const bool hasDoc = !m_doc.isEmpty();
    const DocumentHeader& h = m_doc.header;
    b.print = b.preview = hasDoc;
    if (browse) {
        b.first = b.previous = !atBeginning();
        b.next = b.last = !atEnd();
        b.newDocument = !(m_kind.openingStock && m_ctx.state.enabled);
        b.refresh = b.locate = true;
        if (m_kind.openingStock)
            b.modify = b.voidDocument = hasDoc && h.sfjs == 0 && h.zt != 4 && !m_ctx.state.enabled;
        else
            b.modify = b.voidDocument = hasDoc && h.sfjz == 0 && h.zt == 0 && !isCarried();
        b.settle = m_kind.settles && hasDoc && h.sfjs == 0 && h.zt == 0;
    } else {
        b.save = b.cancel = b.addLine = b.deleteLine = true;
        b.importOrder = m_kind.importsOrders;
        b.headerWritable = m_state == SessionState::New;
        b.gridEditable = true;
        b.pickersShown = true;
    }
    return b;
}

InfoStrip DocumentSession::info(int row) const {
    InfoStrip strip;
    strip.stock = m_lines->lineStock(row);
    if (m_kind.transfer)
        strip.sourceStock = m_lines->lineSourceStock(row);
    strip.hasPartner = partnerBalances(m_ctx.db(), m_kind.partner, m_doc.header.gysid,
                                       &strip.unsettled, &strip.prepaid);
    // While a stored document is modified its total still counts in the stored unsettled
    // amount; show it as taken out, as the save will do.
    if (strip.hasPartner && m_state != SessionState::Browse && m_doc.stored &&
        !stockRule(m_kind.id).stock.isEmpty() && m_doc.header.gysid == m_oldPartner)
        strip.unsettled -= m_oldTotal;
    return strip;
}

} // namespace documents
