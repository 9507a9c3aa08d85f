/*
 * Drives the editing of one document kind on top of EditSession. It holds the current Document and
 * shares it by pointer with a LineModel that edits the lines and totals. It turns window actions
 * into calls of the documents layer: numbering, saving, voiding, settling, stocktakes, and order
 * and original imports. Header setters work only in the New state and refetch display names after
 * each change. Actions on stored documents work only in Browse and mostly reload the record
 * afterwards with stateChanged. The actions answer with a frame::Result, and documentChanged tells
 * the window to redraw.
 */
#include "documents/session.h"

#include "documents/numbering.h"
#include "documents/returnable.h"
#include "documents/stockledger.h"

#include "store/schema.h"
#include "store/sql.h"

namespace documents {

DocumentSession::DocumentSession(const KindDescriptor& kind, const store::LoginContext& ctx,
                                 QObject* parent)
    : EditSession(kind, ctx, parent), m_kind(kind), m_ctx(ctx) {
    // The model is given a pointer to m_doc and edits it in place, so each later replacement of
    // m_doc is followed here by reload().
    m_lines = new LineModel(m_kind, m_ctx, &m_doc, this);
    attachLines(m_lines);
    m_lines->setPeriod(m_ctx.state.period);
    // A change of totals in the grid also counts as a change of the document.
    connect(m_lines, &LineModel::totalsChanged, this, &DocumentSession::documentChanged);
}

DocumentSession::~DocumentSession() = default;

void DocumentSession::opening() {
    // The period is set again on each opening, and m_firstStart, which isCarried depends on, is
    // read only here.
    m_lines->setPeriod(m_ctx.state.period);
    m_firstStart = firstPeriodStart(m_ctx.db());
}

void DocumentSession::showRecord(const QString& number) {
    std::optional<Document> doc = loadDocument(m_ctx.db(), m_kind, number);
    // When a number no longer loads, the session shows an empty Document rather than keeping the
    // previous one.
    m_doc = doc ? *doc : Document();
    // Adjustments left over from a modify are dropped, so browsing shows stock as stored.
    m_lines->clearStockAdjustments();
    m_lines->reload();
    emit documentChanged();
}

frame::Result DocumentSession::newDocument() {
    if (state() != SessionState::Browse)
        return frame::Result::nothing();
    // An opening-stock kind takes no new document while m_ctx.state.enabled is set.
    if (m_kind.openingStock && m_ctx.state.enabled)
        return frame::Result::nothing();
    // The number is drawn before beginNew, so when no number is left the session stays in Browse
    // unchanged.
    const QString number = nextNumber(m_ctx.db(), m_kind, m_ctx.state.userId);
    if (number.isEmpty())
        return frame::Result::failed(kNumbersExhausted);
    beginNew();
    Document doc;
    DocumentHeader& h = doc.header;
    h.rkdid = number;
    h.rq = m_ctx.state.loginDate;
    h.lx = m_kind.lx;
    // zt, sfjs and sfjz start at 0, while the date, period and creator come from the login state.
    h.zt = 0;
    h.sfjs = 0;
    h.sfjz = 0;
    h.kjqj = m_ctx.state.period;
    h.qtrkcode = m_kind.qtrkCode;
    h.zdrid = m_ctx.state.userId;
    // The display names are filled for whatever codes the header holds.
    lookupHeaderNames(m_ctx.db(), m_kind, h);
    m_doc = doc;
    m_lines->setPeriod(m_ctx.state.period);
    m_lines->clearStockAdjustments();
    m_lines->reload();
    setState(SessionState::New);
    emit documentChanged();
    return frame::Result::done();
}

bool DocumentSession::setPartner(const QString& gysid) {
    if (state() != SessionState::New || m_kind.partner == PartnerTable::None)
        return false;
    m_doc.header.gysid = gysid;
    lookupHeaderNames(m_ctx.db(), m_kind, m_doc.header);
    emit documentChanged();
    return true;
}

bool DocumentSession::setWarehouse(const QString& ckid) {
    if (state() != SessionState::New)
        return false;
    // A stocktake's book quantities belong to the warehouse they were generated for.
    if (m_kind.stocktake && ckid != m_doc.header.ckid && !m_doc.lines.isEmpty()) {
        // The old lines are cleared, reloaded and re-totalled before the new ckid is set, so the
        // grid and totals match the now empty list.
        m_doc.lines.clear();
        m_lines->reload();
        m_lines->recomputeTotals();
    }
    m_doc.header.ckid = ckid;
    lookupHeaderNames(m_ctx.db(), m_kind, m_doc.header);
    // Kinds with copiesWarehouseToLines keep each line's warehouse in step with the header.
    if (m_kind.copiesWarehouseToLines)
        m_lines->copyWarehouseToLines();
    emit documentChanged();
    return true;
}

bool DocumentSession::setSourceWarehouse(const QString& cckid) {
    if (state() != SessionState::New || !m_kind.transfer)
        return false;
    m_doc.header.cckid = cckid;
    lookupHeaderNames(m_ctx.db(), m_kind, m_doc.header);
    if (m_kind.copiesWarehouseToLines)
        m_lines->copyWarehouseToLines();
    emit documentChanged();
    return true;
}

bool DocumentSession::setSalesman(const QString& ywyid) {
    if (state() != SessionState::New)
        return false;
    m_doc.header.ywyid = ywyid;
    lookupHeaderNames(m_ctx.db(), m_kind, m_doc.header);
    emit documentChanged();
    return true;
}

bool DocumentSession::setMemo(const QString& memo) {
    if (state() != SessionState::New)
        return false;
    // A memo longer than its column is refused whole rather than cut at save.
    const int width = memoWidth();
    // A non-positive width puts no limit on the memo.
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
    // The focus field travels as an int, and no grid row or column is made current.
    return {kBusinessTitle, check.detail, check.main, int(check.focus), -1, -1, true};
}

frame::Prompt DocumentSession::checkHeader() const {
    const DocumentHeader& h = m_doc.header;
    for (const HeaderCheck& check : m_kind.headerChecks) {
        // SameWarehouses compares the two warehouse codes instead of testing one field; equal
        // codes, including both empty, raise its prompt.
        if (check.test == HeaderCheck::Test::SameWarehouses) {
            if (h.ckid == h.cckid)
                return headerPrompt(check);
            continue;
        }
        QString value;
        switch (check.field) {
        // Number and Status both test the document number.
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
            // None gets a non-empty placeholder, so a check on no field never fires.
            value = QStringLiteral("-");
            break;
        }
        // A whitespace-only value counts as missing, and the first failing check in headerChecks
        // order is the one shown.
        if (value.trimmed().isEmpty())
            return headerPrompt(check);
    }
    return {};
}

frame::Prompt DocumentSession::noLinesPrompt() const {
    return {kBusinessTitle,
            QStringLiteral("注意：缺少商品明细!"),
            QStringLiteral("您的单据忘记输入商品了!"),
            int(HeaderField::None),
            -1,
            -1,
            true};
}

frame::Valued<SavedAs> DocumentSession::writeRecord() {
    const frame::Valued<SavedAs> saved = saveDocument(m_ctx, m_kind, m_doc);
    // The blank lines purged before the save are gone from the edit as well.
    if (!saved.ok())
        emit documentChanged();
    return saved;
}

frame::Result DocumentSession::checkChangeable() const {
    // Generated documents are refused before carried ones, and each has its own prompt.
    if (isGeneratedDocument(m_kind, m_doc.header))
        return frame::Result::refused(generatedRefusal(m_kind, m_doc.header));
    if (isCarried())
        return frame::Result::refused(carriedDocumentPrompt());
    return frame::Result::done();
}

bool DocumentSession::isCarried() const {
    // Only a stored document can be carried, judged against the first period start read in
    // opening().
    return m_doc.stored && isCarriedDocument(m_kind, m_doc.header, m_firstStart);
}

frame::Result DocumentSession::modify() {
    if (state() != SessionState::Browse || !buttons().modify)
        return frame::Result::nothing();
    const frame::Result changeable = checkChangeable();
    if (!changeable.ok())
        return changeable;
    // Modify starts from the stored copy, not the browse view. If that copy is gone or no longer
    // changeable, the view moves to it or to the last number and the action fails.
    const std::optional<Document> stored = loadDocument(m_ctx.db(), m_kind, m_doc.header.rkdid);
    if (!stored || !isChangeable(stored->header)) {
        showRecord(stored ? stored->header.rkdid : lastNumber(m_ctx.db(), m_kind));
        m_browseNumber = number();
        emit stateChanged();
        return frame::Result::failed(kStaleDocument);
    }
    m_doc = *stored;
    m_browseNumber = m_doc.header.rkdid;
    // The old total is signed by partnerSign and kept with the old partner, so info() can take
    // this document's share out of the partner's unsettled amount while it is edited.
    m_oldTotal = m_kind.partnerSign * m_doc.header.totalJE;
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

frame::Result DocumentSession::voidDocument() {
    if (state() != SessionState::Browse || !buttons().voidDocument)
        return frame::Result::nothing();
    const frame::Result changeable = checkChangeable();
    if (!changeable.ok())
        return changeable;
    // The record is reloaded whatever the void's outcome, so the browse shows the stored status
    // either way.
    const frame::Result outcome = documents::voidDocument(m_ctx, m_kind, m_doc.header.rkdid);
    showRecord(m_doc.header.rkdid);
    m_browseNumber = number();
    emit stateChanged();
    return outcome;
}

frame::Result DocumentSession::settleQuestion() const {
    if (state() != SessionState::Browse || !buttons().settle)
        return frame::Result::nothing();
    return documents::settleQuestion(m_ctx.db(), m_kind, m_doc);
}

frame::Result DocumentSession::settle() {
    if (state() != SessionState::Browse || !buttons().settle)
        return frame::Result::nothing();
    const frame::Result outcome = settleDocument(m_ctx, m_kind, m_doc.header.rkdid);
    // A refusal leaves the view as it was, while done or failed reloads the record.
    if (outcome.status == frame::Result::Status::Refused)
        return outcome;
    showRecord(m_doc.header.rkdid);
    m_browseNumber = number();
    emit stateChanged();
    return outcome;
}

QString DocumentSession::openOrdersQuery() const {
    return documents::openOrdersQuery(m_kind);
}

frame::Result DocumentSession::importOrder(const QString& orderNumber) {
    // Imports work only outside Browse, for kinds that import orders.
    if (state() == SessionState::Browse || !m_kind.importsOrders || orderNumber.isEmpty())
        return frame::Result::nothing();
    const std::optional<OrderData> order = loadOpenOrder(m_ctx.db(), m_kind, orderNumber);
    // An order that does not load gives nothing rather than an error.
    if (!order)
        return frame::Result::nothing();
    DocumentHeader& h = m_doc.header;
    h.gysid = order->gysid;
    h.ywyid = order->ywyid;
    h.ckid = order->ckid;
    lookupHeaderNames(m_ctx.db(), m_kind, h);
    if (m_kind.copiesWarehouseToLines)
        m_lines->copyWarehouseToLines();
    // The order number is listed once even when the same order is imported again, while its lines
    // are appended on each import.
    if (!m_doc.importedOrders.contains(order->number))
        m_doc.importedOrders << order->number;
    frame::Result outcome;
    for (const DocumentLine& line : order->lines) {
        // The first line the model rejects stops the import; earlier lines stay, and the model's
        // error is reported.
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

frame::Result DocumentSession::generateLines(const QString& splid) {
    if (!m_kind.stocktake || state() == SessionState::Browse)
        return frame::Result::nothing();
    if (const frame::Result allowed = linesAllowed(); !allowed.ok())
        return allowed;
    // The generated lines replace any present ones and take the header's lx.
    m_doc.lines = generateStocktakeLines(m_ctx.db(), m_doc.header.ckid, splid, m_ctx.state.period);
    for (DocumentLine& line : m_doc.lines)
        line.lx = m_doc.header.lx;
    // The list the lines came from is recorded in the header.
    m_doc.header.splid = splid;
    m_lines->reload();
    m_lines->recomputeTotals();
    emit documentChanged();
    return frame::Result::done();
}

frame::Valued<StocktakePosting> DocumentSession::post() {
    frame::Valued<StocktakePosting> out;
    if (state() != SessionState::Browse || !buttons().post) {
        out.result = frame::Result::nothing();
        return out;
    }
    // The posting's own result is returned, and the record is reloaded in any case.
    out = postStocktake(m_ctx, m_doc.header.rkdid);
    showRecord(m_doc.header.rkdid);
    m_browseNumber = number();
    emit stateChanged();
    return out;
}

frame::Result DocumentSession::refreshBook() {
    if (state() != SessionState::Browse || !buttons().post)
        return frame::Result::nothing();
    const frame::Result outcome = refreshStocktakeBook(m_ctx, m_doc.header.rkdid);
    showRecord(m_doc.header.rkdid);
    m_browseNumber = number();
    emit stateChanged();
    return outcome;
}

QString DocumentSession::originalsQuery() const {
    // The query binds to the partner only when one is chosen, and originalsPartner supplies the
    // value for that placeholder.
    return documents::originalsQuery(m_kind, !m_doc.header.gysid.isEmpty());
}

QString DocumentSession::originalsPartner() const {
    return m_doc.header.gysid;
}

frame::Result DocumentSession::importOriginal(const QString& originalNumber) {
    if (state() == SessionState::Browse || !m_kind.hasOriginal || originalNumber.isEmpty())
        return frame::Result::nothing();
    const std::optional<OriginalData> original = loadOriginal(
        m_ctx.db(), m_kind, originalNumber, m_doc.stored ? m_doc.header.rkdid : QString());
    if (!original)
        return frame::Result::failed(kOriginalMissing);
    DocumentHeader& h = m_doc.header;
    h.gysid = original->gysid;
    h.ywyid = original->ywyid;
    h.ckid = original->ckid;
    h.ydid = original->number;
    lookupHeaderNames(m_ctx.db(), m_kind, h);
    // One original a return: its lines replace what was entered.
    m_doc.lines.clear();
    m_lines->reload();
    frame::Result outcome;
    for (const ReturnableLine& line : original->lines) {
        // Only what is still returnable is copied, at the original's price; original 5 with 2
        // returned gives a line of 3 at jg with amount 3·jg, and fully returned products are
        // skipped.
        const double sl = line.returnable();
        if (sl <= 0)
            continue;
        if (!m_lines->appendImportedLine(line.spid, line.jg, sl, line.jg * sl)) {
            outcome = frame::Result::failed(m_lines->lastError());
            break;
        }
    }
    // The totals are recomputed even when a rejected line stopped the loop early.
    m_lines->recomputeTotals();
    emit documentChanged();
    return outcome;
}

void DocumentSession::completeButtons(ButtonStates& b) const {
    const bool hasDoc = !m_doc.isEmpty();
    const DocumentHeader& h = m_doc.header;
    if (state() == SessionState::Browse) {
        b.newDocument = !(m_kind.openingStock && m_ctx.state.enabled);
        // Opening-stock documents follow their flags and m_ctx.state.enabled, while other kinds
        // use isChangeable and must not be carried.
        if (m_kind.openingStock)
            b.modify = b.voidDocument = hasDoc && h.sfjs == 0 && h.zt != 4 && !m_ctx.state.enabled;
        else
            b.modify = b.voidDocument = hasDoc && isChangeable(h) && !isCarried();
        b.settle = m_kind.settles && hasDoc && isUnsettled(h);
        if (m_kind.stocktake) {
            // A posted stocktake is read-only, and voided with its documents.
            b.post = hasDoc && isChangeable(h);
            // This replaces the void rule set above for stocktakes: only zt and sfjs count, posted
            // or not.
            b.voidDocument = hasDoc && h.zt == 0 && h.sfjs == 0;
        }
    } else {
        // Outside Browse only the import and generate buttons are set here; the others are left as
        // the caller passed them.
        b.importOrder = m_kind.importsOrders;
        b.generate = m_kind.stocktake;
        b.importOriginal = m_kind.hasOriginal;
    }
}

InfoStrip DocumentSession::info(int row) const {
    InfoStrip strip;
    strip.stock = m_lines->lineStock(row);
    if (m_kind.transfer)
        strip.sourceStock = m_lines->lineSourceStock(row);
    // partnerBalances fills both amounts through the pointers and reports whether there is a
    // partner to show.
    strip.hasPartner = partnerBalances(m_ctx.db(), m_kind.partner, m_doc.header.gysid,
                                       &strip.unsettled, &strip.prepaid);
    // While a stored document is modified its total still counts in the stored unsettled
    // amount; show it as taken out, as the save will do.
    if (strip.hasPartner && state() != SessionState::Browse && m_doc.stored &&
        !stockRule(m_kind.id).stock.isEmpty() && m_doc.header.gysid == m_oldPartner)
        strip.unsettled -= m_oldTotal;
    // Rows outside the lines, such as -1 with no current row, get no last price.
    if (row >= 0 && row < m_doc.lines.size())
        strip.lastPrice = lastPrice(m_ctx.db(), m_kind.partner, m_doc.header.gysid,
                                    m_doc.lines.at(row).spid, m_doc.header.rkdid);
    return strip;
}

bool DocumentSession::takeLastPrice(int row) {
    // Stocktakes and a read-only grid take no price.
    if (!m_lines->isEditable() || row < 0 || row >= m_doc.lines.size() || m_kind.stocktake)
        return false;
    const std::optional<LastPrice> last = lastPrice(m_ctx.db(), m_kind.partner, m_doc.header.gysid,
                                                    m_doc.lines.at(row).spid, m_doc.header.rkdid);
    // The price goes in through setData, as a typed edit would, and the result is false when there
    // is no last price.
    return last && m_lines->setData(m_lines->index(row, LineModel::Jg), last->price);
}

} // namespace documents
