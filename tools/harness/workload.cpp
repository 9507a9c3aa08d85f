/*
 * Drives one workstation through random steps of real work on the account set and reports each
 * step as a line of text. runStep draws one action by weight from two tables: the document
 * actions, counted once per covered kind they apply to, and the account-set and stocktake actions,
 * gated by the workstation's duties and its backup folder. Each action goes through the program's
 * own sessions and funds, store and period functions. Around every write it hands the observer an
 * ActionRecord through intend() before the call and settle() after it. answer() reads each result
 * for signs that the period was closed or the set restored, and followUp() then logs in or opens
 * again.
 */
#include "tools/harness/workload.h"

#include "documents/numbering.h"
#include "documents/posting.h"
#include "documents/session.h"
#include "funds/settlement.h"
#include "funds/voucherposting.h"
#include "period/closing.h"
#include "period/rebuild.h"
#include "shell/loginrules.h"
#include "store/backup.h"
#include "store/restoremark.h"
#include "store/sql.h"

#include <QDir>
#include <QSqlQuery>
#include <algorithm>

using namespace documents;

namespace harness {
namespace {

using store::column;

// Text for a result, used in step reports and as the reason passed to notDone(); Nothing falls out
// of the switch and reads "nothing".
QString outcome(const frame::Result& r) {
    switch (r.status) {
    case frame::Result::Status::Done:
        return QStringLiteral("done");
    case frame::Result::Status::Refused:
        return QStringLiteral("refused (%1)").arg(r.prompt.detail);
    case frame::Result::Status::Failed:
        return QStringLiteral("failed (%1 %2)").arg(r.error, r.technical);
    case frame::Result::Status::Nothing:
        break;
    }
    return QStringLiteral("nothing");
}

// The action table: what a step may do, to which kinds, how often.
struct ActionRow {
    // Shown through m_beginning together with the kind's caption.
    const char* name;
    // Called by runStep on this Workload with the kind that was drawn.
    QString (Workload::*run)(KindId);
    // Decides for each covered kind whether the row enters the draw.
    bool (*appliesTo)(const KindDescriptor&);
    // The relative share, added once per kind the row applies to: "save new" at 4 over the nine
    // covered kinds adds 36 to the total.
    int weight;
};

bool anyKind(const KindDescriptor&) {
    return true;
}
// Only kinds whose descriptor settles get the settle, pay, voucher and settlement-window actions.
bool settling(const KindDescriptor& k) {
    return k.settles;
}

const ActionRow kActions[] = {
    {"save new", &Workload::saveNew, anyKind, 4},
    {"modify and save", &Workload::modifyAndSave, anyKind, 3},
    {"modify and cancel", &Workload::modifyAndCancel, anyKind, 1},
    {"void", &Workload::voidOne, anyKind, 1},
    {"settle", &Workload::settleOne, settling, 2},
    {"pay", &Workload::pay, settling, 1},
    {"void a voucher", &Workload::voidVoucher, settling, 1},
    {"settlement window", &Workload::settleInWindow, settling, 1},
};

// The actions on the whole account set and the stocktakes, each with the duty a workstation
// needs for it. Together they weigh 11 against about 100 of the document actions, so the
// documents still make up most of the work.
struct SetActionRow {
    const char* name;
    QString (Workload::*run)();
    // Rows that write a backup file leave the draw when m_backupFolder is empty.
    bool needsBackupFolder;
    // A member of Duties; runStep reads m_duties.*duty, so a workstation only draws the actions it
    // was given.
    bool Duties::*duty;
    int weight;
};

const SetActionRow kSetActions[] = {
    {"backup", &Workload::backup, true, &Duties::backups, 1},
    {"backup and restore", &Workload::backupAndRestore, true, &Duties::restores, 1},
    {"month-end closing", &Workload::closeMonth, false, &Duties::closings, 1},
    {"rebuild stock", &Workload::rebuildStock, false, &Duties::rebuilds, 1},
    {"rebuild balances", &Workload::rebuildBalances, false, &Duties::rebuilds, 1},
    {"rebuild ledger", &Workload::rebuildLedger, false, &Duties::rebuilds, 1},
    {"take stock", &Workload::takeStock, false, &Duties::stocktakes, 2},
    {"post a stocktake", &Workload::postStocktake, false, &Duties::stocktakes, 2},
    {"void a stocktake", &Workload::voidStocktake, false, &Duties::stocktakes, 1},
};

} // namespace

// The journal's picture of a document as entered. Lines are sorted by hid so the same document
// yields the same order whatever the grid's order; stable_sort keeps equal hids as given. Rows
// with no product are left out, and sfjz is kept only for stocktakes and is 0 for every other
// kind.
DocState stateOf(const Document& doc, KindId kind) {
    DocState s;
    s.kind = kind;
    s.number = doc.header.rkdid;
    s.gysid = doc.header.gysid;
    s.ckid = doc.header.ckid;
    s.cckid = doc.header.cckid;
    s.ywyid = doc.header.ywyid;
    s.memo = doc.header.memo;
    s.rq = doc.header.rq;
    s.zt = doc.header.zt;
    s.sfjs = doc.header.sfjs;
    s.ydid = doc.header.ydid;
    s.sfjz = kind == KindId::Stocktake ? doc.header.sfjz : 0;
    QVector<DocumentLine> lines = doc.lines;
    std::stable_sort(lines.begin(), lines.end(),
                     [](const DocumentLine& a, const DocumentLine& b) { return a.hid < b.hid; });
    for (const DocumentLine& line : lines)
        if (!line.spid.isEmpty())
            s.lines.append({line.spid, line.sl, line.jg, line.je});
    return s;
}

namespace {

// A voucher in the same shape: fkdid as its number, the collector skyid in the salesman slot, and
// each line's item in the product slot with quantity and price 0 and only its amount.
DocState stateOf(const funds::Voucher& v, KindId kind) {
    DocState s;
    s.kind = kind;
    s.number = v.header.fkdid;
    s.gysid = v.header.gysid;
    s.ywyid = v.header.skyid;
    s.memo = v.header.memo;
    s.rq = v.header.rq;
    s.zt = v.header.zt;
    for (const funds::VoucherLine& line : v.lines)
        s.lines.append({line.fkxm, 0, 0, line.je});
    return s;
}

} // namespace

// The nine document kinds the document actions are drawn for. Stocktakes are not among them; they
// come only through the set actions.
const QVector<KindId>& kindsCovered() {
    static const QVector<KindId> kinds{
        KindId::PurchaseInbound, KindId::SalesOutbound,  KindId::OtherInbound,
        KindId::OtherOutbound,   KindId::Transfer,       KindId::PurchaseOrder,
        KindId::SalesOrder,      KindId::PurchaseReturn, KindId::SalesReturn};
    return kinds;
}

// Fills the login state as a login would. The user name comes from Useright, and the period and
// its bounds from shell::currentPeriod. The login date is today when today lies inside the period,
// otherwise the period's start. The enabled flag is GSXX.qy being nonzero.
void fillLoginState(store::LoginContext& ctx, const QString& userId) {
    const QSqlDatabase db = ctx.db();
    ctx.state.userId = userId;
    ctx.state.userName =
        store::scalar(db, QStringLiteral("SELECT USERM FROM Useright WHERE USERID = ?"), {userId})
            .toString();
    const shell::CurrentPeriod current = shell::currentPeriod(db);
    ctx.state.period = current.period;
    ctx.state.periodStart = current.start;
    ctx.state.periodEnd = current.end;
    const QDate today = QDate::currentDate();
    ctx.state.loginDate = today >= current.start && today <= current.end ? today : current.start;
    ctx.state.enabled = store::scalar(db, QStringLiteral("SELECT qy FROM GSXX")).toInt() != 0;
    ctx.state.loggedIn = true;
}

// The partner, warehouse, salesman and product lists are read once. ORDER BY keeps the picks a
// function of the seed for a given account set; only the first 60 products are used.
Workload::Workload(store::LoginContext& ctx, quint32 seed, const QString& backupFolder)
    : m_ctx(ctx), m_rng(seed), m_backupFolder(backupFolder) {
    const QSqlDatabase db = ctx.db();
    m_suppliers = column(db, QStringLiteral("SELECT GYSID FROM GonYinShang ORDER BY GYSID"));
    m_customers = column(db, QStringLiteral("SELECT GYSID FROM KeHu ORDER BY GYSID"));
    m_warehouses = column(db, QStringLiteral("SELECT CKID FROM CHANGKU ORDER BY CKID"));
    m_salesmen = column(db, QStringLiteral("SELECT ywyiD FROM YEWUYUAN ORDER BY ywyiD"));
    m_products = column(db, QStringLiteral("SELECT SpID FROM ShangPin ORDER BY SpID LIMIT 60"));
}

// An empty list yields an empty string, which the callers take as nothing to do; bounded(n) gives
// 0 to n-1.
QString Workload::pick(const QStringList& from) {
    return from.isEmpty() ? QString() : from.at(int(m_rng.bounded(from.size())));
}

// A fixed m_partner overrides the draw for every kind that has a partner; kinds with
// PartnerTable::None always get an empty partner.
QString Workload::partnerOf(const KindDescriptor& kind) {
    if (!m_partner.isEmpty() && kind.partner != PartnerTable::None)
        return m_partner;
    switch (kind.partner) {
    case PartnerTable::Supplier:
        return pick(m_suppliers);
    case PartnerTable::Customer:
        return pick(m_customers);
    case PartnerTable::None:
        break;
    }
    return {};
}

// Two results need work after the step. A refusal carrying the period-closed prompt of this
// login's period means the period was closed elsewhere, so log in again. A failure mentioning
// restoredText means the set was restored under this workstation, so open again.
QString Workload::answer(const frame::Result& r) {
    if (r.status == frame::Result::Status::Refused &&
        r.prompt.detail == period::periodClosedPrompt(m_ctx.state.period).detail)
        m_loginAgain = true;
    if (r.status == frame::Result::Status::Failed &&
        (r.technical.contains(store::restoredText()) || r.error.contains(store::restoredText())))
        m_openAgain = true;
    return outcome(r);
}

void Workload::intend(const ActionRecord& record) {
    if (m_observer)
        m_observer->intend(record);
}

// With no observer nothing is reported. On success the record goes out as written, possibly with
// the number the save assigned; on failure only the outcome text goes out.
void Workload::settle(const frame::Result& r, const ActionRecord& written) {
    if (!m_observer)
        return;
    if (r.ok())
        m_observer->done(written);
    else
        m_observer->notDone(outcome(r));
}

// The period is taken from the login state, and the model posts the action into that period
// whatever the document's date.
ActionRecord Workload::record(ActionType type, KindId id, const QString& number) const {
    ActionRecord r;
    r.type = type;
    r.kind = id;
    r.number = number;
    r.period = m_ctx.state.period;
    return r;
}

// Opening again takes precedence over logging in again, since fillLoginState runs in both cases.
// The user id is kept aside first and used to log the same user back in. Both flags are cleared at
// the end, so one step triggers at most one follow-up.
QString Workload::followUp() {
    QString said;
    if (m_openAgain) {
        // Restored under this workstation: open the account set again, then log in.
        const QString userId = m_ctx.state.userId;
        QString error;
        if (!m_ctx.open(m_ctx.access(), &error))
            return QStringLiteral("; cannot open again (%1)").arg(error);
        fillLoginState(m_ctx, userId);
        if (m_reopened)
            m_reopened();
        ++m_opensAfterRestore;
        said = QStringLiteral("; opened again after a restore");
    } else if (m_loginAgain) {
        fillLoginState(m_ctx, m_ctx.state.userId);
        ++m_loginsAfterClosing;
        said = QStringLiteral("; logged in again to period %1").arg(m_ctx.state.period);
    }
    m_openAgain = m_loginAgain = false;
    return said;
}

// The flags are cleared first so only answers given during this step can trigger a follow-up.
QString Workload::step() {
    m_openAgain = m_loginAgain = false;
    const QString done = runStep();
    return done + followUp();
}

// A weighted draw: r falls in [0, total) and is reduced by each weight, in the order the weights
// were added, until it goes below zero. With r = 5, save new of the first kind leaves 1 and save
// new of the second kind (SalesOutbound) takes it to -3, so that runs.
QString Workload::runStep() {
    int total = 0;
    struct Choice {
        const ActionRow* row;
        KindId kind;
    };
    QVector<Choice> choices;
    for (const ActionRow& row : kActions)
        for (KindId id : kindsCovered())
            if (row.appliesTo(kind(id)) && !m_periodActionsOnly) {
                choices.append({&row, id});
                total += row.weight;
            }
    QVector<const SetActionRow*> setChoices;
    for (const SetActionRow& row : kSetActions)
        if ((!row.needsBackupFolder || !m_backupFolder.isEmpty()) && m_duties.*row.duty &&
            (!m_periodActionsOnly || row.duty == &Duties::closings ||
             row.duty == &Duties::rebuilds)) {
            setChoices.append(&row);
            total += row.weight;
        }
    if (total == 0)
        return QStringLiteral("nothing to do");
    // The document choices come first and then the set choices, matching the order in which total
    // was summed.
    int r = int(m_rng.bounded(total));
    for (const Choice& c : choices) {
        r -= c.row->weight;
        if (r < 0) {
            if (m_beginning)
                m_beginning(
                    QStringLiteral("%1 %2").arg(QLatin1String(c.row->name), kind(c.kind).caption));
            return (this->*(c.row->run))(c.kind);
        }
    }
    for (const SetActionRow* row : setChoices) {
        r -= row->weight;
        if (r < 0) {
            if (m_beginning)
                m_beginning(QLatin1String(row->name));
            return (this->*(row->run))();
        }
    }
    // Reached only if the two loops miss r, which the running subtraction rules out while r is
    // below total.
    return {};
}

// Returns false when there is nothing to choose from or the grid refuses a step; the caller then
// cancels.
bool Workload::fillLines(DocumentSession& s, const KindDescriptor& k) {
    const QSqlDatabase db = m_ctx.db();
    // Kinds that take stock out pick products the warehouse they take from holds.
    const QuantityCheck check = stockRule(k.id).check;
    // Outbound kinds pick from products holding at least one unit at the warehouse they take from:
    // the source cckid for a transfer, ckid otherwise, at most 40 products.
    const bool outbound = check == QuantityCheck::Outbound || check == QuantityCheck::Transfer;
    QStringList products = m_products;
    if (outbound)
        products = column(db,
                          QStringLiteral("SELECT SPID FROM KuCun WHERE CKID = ? AND KCS >= 1 "
                                         "ORDER BY SPID LIMIT 40"),
                          {k.transfer ? s.document().header.cckid : s.document().header.ckid});
    if (products.isEmpty())
        return false;
    if (!s.enterLines().ok())
        return false;
    LineModel* model = s.lines();
    // One to four lines; the same product may be drawn twice.
    const int n = int(m_rng.bounded(1, 5));
    for (int i = 0; i < n; ++i) {
        int row = -1;
        if (!s.addLine(&row).ok())
            return false;
        model->setData(model->index(row, LineModel::Spid), pick(products));
        // Outbound lines take a single unit. Others take bounded(1, 41) / 2, which runs from 0.5
        // to 20 in halves.
        const double quantity = outbound ? 1 : double(m_rng.bounded(1, 41)) / 2;
        if (!model->setData(model->index(row, LineModel::Sl), quantity))
            model->setData(model->index(row, LineModel::Sl), 1);
        if (m_rng.bounded(3) == 0)
            model->setData(model->index(row, LineModel::Jg), double(m_rng.bounded(1, 20001)) / 100);
    }
    return true;
}

// The header is set through the session's setters, then the lines, either copied from an original
// or made up by fillLines.
QString Workload::saveNew(KindId id) {
    const KindDescriptor& k = kind(id);
    DocumentSession s(k, m_ctx);
    s.open();
    const frame::Result created = s.newDocument();
    if (!created.ok())
        return QStringLiteral("%1 new: %2").arg(k.caption, outcome(created));
    s.setPartner(partnerOf(k));
    const QString warehouse = pick(m_warehouses);
    s.setWarehouse(warehouse);
    if (k.transfer) {
        QStringList others = m_warehouses;
        others.removeAll(warehouse);
        // With a single warehouse, others is empty and the source stays empty.
        s.setSourceWarehouse(pick(others));
    }
    s.setSalesman(pick(m_salesmen));
    if (m_rng.bounded(4) == 0)
        s.setMemo(QStringLiteral("工作站%1").arg(m_rng.bounded(100)));
    // A return names its original half of the time: 选原单 copies what is still returnable,
    // and the clerk lowers a quantity or, now and then, asks for more than that.
    if (k.hasOriginal && m_rng.bounded(2) == 0) {
        const KindDescriptor& original = kind(k.originalKind);
        const QString number = pick(
            column(m_ctx.db(),
                   QStringLiteral("SELECT RKDID FROM %1 WHERE LX = ? AND ZT <> 4 AND GYSID = ? "
                                  "ORDER BY RKDID DESC LIMIT 20")
                       .arg(original.headerTable),
                   {original.lx, s.document().header.gysid}));
        if (!number.isEmpty() && s.importOriginal(number).ok() && !s.document().lines.isEmpty() &&
            s.enterLines().ok()) {
            LineModel* model = s.lines();
            const int row = int(m_rng.bounded(s.document().lines.size()));
            const double sl = s.document().lines.at(row).sl;
            // Of four draws, one asks for one more than was copied, two lower the quantity to
            // somewhere from 1 to int(sl), and one keeps it. With sl = 3 the lowered value is 1, 2
            // or 3, and lines of 1 or less are left alone.
            switch (m_rng.bounded(4)) {
            case 0:
                model->setData(model->index(row, LineModel::Sl), sl + 1);
                break;
            case 1:
            case 2:
                if (sl > 1)
                    model->setData(model->index(row, LineModel::Sl),
                                   double(m_rng.bounded(1, int(sl) + 1)));
                break;
            default:
                break;
            }
            return saveFilled(s, k);
        }
        // When no original could be used, the session is cancelled and a fresh document is
        // started. The partner, warehouse and salesman are set again; the memo and source
        // warehouse are not.
        s.cancel();
        if (!s.newDocument().ok())
            return QStringLiteral("%1 new: %2").arg(k.caption, QStringLiteral("refused again"));
        s.setPartner(partnerOf(k));
        s.setWarehouse(warehouse);
        s.setSalesman(pick(m_salesmen));
    }
    if (!fillLines(s, k)) {
        s.cancel();
        return QStringLiteral("%1 new: no lines").arg(k.caption);
    }
    return saveFilled(s, k);
}

// The intent goes out before the save with the number the header held. After a successful save the
// number the session reports replaces it in both the record and its state, so the done line names
// the saved document. A failed save is cancelled so the session holds nothing half-entered.
QString Workload::saveFilled(DocumentSession& s, const KindDescriptor& k) {
    const KindId id = k.id;
    ActionRecord r = record(ActionType::SaveDocument, id, s.document().header.rkdid);
    r.created = true;
    r.state = stateOf(s.document(), id);
    intend(r);
    const frame::Result saved = s.save();
    if (saved.ok() && !s.number().isEmpty())
        r.number = r.state.number = s.number();
    settle(saved, r);
    if (!saved.ok())
        s.cancel();
    return QStringLiteral("%1 save new %2: %3")
        .arg(k.caption, s.document().header.rkdid, answer(saved));
}

// Only documents with ZT = 0 and SFJS = 0 are candidates, plus SFJz = 0 for kinds that have that
// column. Documents whose QTRKcode marks them as written by a transfer or a posted stocktake are
// left out. With period 3, the earlier draw reads KJQJ < 3; period 1 never draws earlier.
QString Workload::randomOpenDocument(const KindDescriptor& k) {
    // The newest open documents of the current period, or one time in four of the earlier
    // periods, closed already; those a transfer wrote are changed only through it.
    const bool earlier = m_ctx.state.period > 1 && m_rng.bounded(4) == 0;
    QString sql = QStringLiteral("SELECT RKDID FROM %1 WHERE LX = ? AND ZT = 0 AND SFJS = 0 "
                                 "AND KJQJ %2 %3")
                      .arg(k.headerTable, earlier ? QStringLiteral("<") : QStringLiteral("="))
                      .arg(m_ctx.state.period);
    if (k.hasSfjz)
        sql += QStringLiteral(" AND SFJz = 0");
    if (k.generatedQtrkCode != 0)
        sql += QStringLiteral(" AND COALESCE(QTRKcode, 0) <> %1").arg(k.generatedQtrkCode);
    if (k.stocktakeQtrkCode != 0)
        sql += QStringLiteral(" AND COALESCE(QTRKcode, 0) <> %1").arg(k.stocktakeQtrkCode);
    const QStringList open =
        column(m_ctx.db(), sql + QStringLiteral(" ORDER BY RKDID DESC LIMIT 30"), {k.lx});
    return pick(open);
}

// Returns empty when there is no candidate or the session refuses to locate it or, when asked, to
// enter modify mode.
QString Workload::showRandomOpen(DocumentSession& s, bool modify) {
    s.open();
    const QString number = randomOpenDocument(s.kind());
    if (number.isEmpty() || !s.locate(number).ok() || (modify && !s.modify().ok()))
        return {};
    return number;
}

// Makes one of three edits: a quantity of 1 to 10, a price of 0.01 to 200.00, or deleting a line
// when more than one remains. The record carries the edited state and is not marked created.
QString Workload::modifyAndSave(KindId id) {
    const KindDescriptor& k = kind(id);
    DocumentSession s(k, m_ctx);
    const QString number = showRandomOpen(s, true);
    if (number.isEmpty())
        return QStringLiteral("%1 modify: nothing to modify").arg(k.caption);
    if (!s.enterLines().ok()) {
        s.cancel();
        return QStringLiteral("%1 modify %2: header refused").arg(k.caption, number);
    }
    LineModel* model = s.lines();
    const int rows = s.document().lines.size();
    // A document with no lines edits row 0.
    const int row = rows ? int(m_rng.bounded(rows)) : 0;
    switch (m_rng.bounded(3)) {
    case 0:
        model->setData(model->index(row, LineModel::Sl), double(m_rng.bounded(1, 11)));
        break;
    case 1:
        model->setData(model->index(row, LineModel::Jg), double(m_rng.bounded(1, 20001)) / 100);
        break;
    default:
        if (rows > 1)
            s.deleteLine(row);
        break;
    }
    ActionRecord r = record(ActionType::SaveDocument, id, number);
    r.state = stateOf(s.document(), id);
    intend(r);
    const frame::Result saved = s.save();
    settle(saved, r);
    if (!saved.ok())
        s.cancel();
    return QStringLiteral("%1 modify and save %2: %3").arg(k.caption, number, answer(saved));
}

// Nothing is journaled: after the cancel, the model expects the document unchanged in the file.
QString Workload::modifyAndCancel(KindId id) {
    const KindDescriptor& k = kind(id);
    DocumentSession s(k, m_ctx);
    const QString number = showRandomOpen(s, true);
    if (number.isEmpty())
        return QStringLiteral("%1 modify: nothing to modify").arg(k.caption);
    if (s.enterLines().ok())
        s.lines()->setData(s.lines()->index(0, LineModel::Sl), 1);
    s.cancel();
    return QStringLiteral("%1 modify and cancel %2").arg(k.caption, number);
}

// The total is read from the header before the void and travels with the record.
QString Workload::voidOne(KindId id) {
    const KindDescriptor& k = kind(id);
    DocumentSession s(k, m_ctx);
    const QString number = showRandomOpen(s, false);
    if (number.isEmpty())
        return QStringLiteral("%1 void: nothing to void").arg(k.caption);
    ActionRecord r = record(ActionType::VoidDocument, id, number);
    r.total = s.document().header.totalJE;
    intend(r);
    const frame::Result voided = s.voidDocument();
    settle(voided, r);
    return QStringLiteral("%1 void %2: %3").arg(k.caption, number, answer(voided));
}

// The session's confirmation question comes first. A refusal there is reported without an intent,
// so nothing reaches the journal.
QString Workload::settleOne(KindId id) {
    const KindDescriptor& k = kind(id);
    DocumentSession s(k, m_ctx);
    const QString number = showRandomOpen(s, false);
    if (number.isEmpty())
        return QStringLiteral("%1 settle: nothing to settle").arg(k.caption);
    const frame::Result question = s.settleQuestion();
    if (!question.ok())
        return QStringLiteral("%1 settle %2: %3").arg(k.caption, number, answer(question));
    ActionRecord r = record(ActionType::SettleDocument, id, number);
    r.total = s.document().header.totalJE;
    intend(r);
    const frame::Result settled = s.settle();
    settle(settled, r);
    return QStringLiteral("%1 settle %2: %3").arg(k.caption, number, answer(settled));
}

namespace {

// The voucher kind and the settlement window that go with a settling document kind.
const funds::VoucherKind& voucherFor(const KindDescriptor& k) {
    return funds::voucherKind(k.partner == PartnerTable::Supplier ? funds::VoucherKindId::Payment
                                                                  : funds::VoucherKindId::Receipt);
}
const funds::SettlementKind& settlementFor(const KindDescriptor& k) {
    return funds::settlementKind(k.partner == PartnerTable::Supplier
                                     ? funds::SettlementKindId::Purchase
                                     : funds::SettlementKindId::Sales);
}

} // namespace

// Lines are numbered from 1 and carry amounts from 10.00 to 5000.00, since bounded(1000, 500001) /
// 100 spans that. The voucher is dated on the login date. The number is unknown when the intent
// goes out and is copied from what saveVoucher returns.
QString Workload::pay(KindId id) {
    // A payment (receipt) voucher of one or two lines for a random party, saved as the
    // voucher window saves it.
    const KindDescriptor& k = kind(id);
    const funds::VoucherKind& vk = voucherFor(k);
    funds::Voucher v;
    v.header.gysid = partnerOf(k);
    v.header.rq = m_ctx.state.loginDate;
    v.header.skyid = pick(m_salesmen);
    const int lines = int(m_rng.bounded(1, 3));
    for (int i = 0; i < lines; ++i)
        v.lines.append({i + 1, funds::kDefaultItem, double(m_rng.bounded(1000, 500001)) / 100});
    ActionRecord r = record(ActionType::SaveVoucher, vk.documentKind);
    r.created = true;
    r.state = stateOf(v, vk.documentKind);
    intend(r);
    const frame::Valued<SavedAs> saved = funds::saveVoucher(m_ctx, vk, v);
    r.number = r.state.number = saved.value.number;
    settle(saved.result, r);
    return QStringLiteral("%1 %2 for %3: %4")
        .arg(vk.rows().caption, saved.value.number, v.header.gysid, answer(saved.result));
}

// Draws from the 20 newest vouchers with ZT = 0 in the voucher kind's header table.
QString Workload::voidVoucher(KindId id) {
    const funds::VoucherKind& vk = voucherFor(kind(id));
    const KindDescriptor& rows = vk.rows();
    const QString number = pick(column(
        m_ctx.db(), QStringLiteral("SELECT FKDID FROM %1 WHERE ZT = 0 ORDER BY FKDID DESC LIMIT 20")
                        .arg(rows.headerTable)));
    if (number.isEmpty())
        return QStringLiteral("%1 void: nothing to void").arg(rows.caption);
    const ActionRecord r = record(ActionType::VoidVoucher, vk.documentKind, number);
    intend(r);
    const frame::Result voided = funds::voidVoucher(m_ctx, vk, number);
    settle(voided, r);
    return QStringLiteral("%1 void %2: %3").arg(rows.caption, number, answer(voided));
}

// Only parties showing both a positive prepaid and a positive unsettled amount in the window's
// list are drawn.
QString Workload::settleInWindow(KindId id) {
    // The settlement window: a party with money on both sides, some of its open documents
    // marked, the question, then 结算.
    const funds::SettlementKind& sk = settlementFor(kind(id));
    const QSqlDatabase db = m_ctx.db();
    QStringList parties;
    for (const funds::PartyRow& p : funds::loadParties(db, sk))
        if (p.prepaid > 0 && p.unsettled > 0)
            parties << p.gysid;
    const QString party = pick(parties);
    if (party.isEmpty())
        return QStringLiteral("%1: no party to settle").arg(sk.caption);
    QVector<funds::OpenDocument> documents = funds::loadOpenDocuments(db, sk, party);
    double prepaid = 0, unsettled = 0, total = 0;
    // The drawn party's balances are read again through documents::partnerBalances, and that
    // prepaid amount caps the marking.
    documents::partnerBalances(db, kind(id).partner, party, &unsettled, &prepaid);
    // Each document is marked one time in three if the running total stays within prepaid. With
    // prepaid 100 and documents of 60 and 50 both drawn, the first is marked at 60, and the second
    // would make 110 and stays unmarked.
    for (funds::OpenDocument& d : documents)
        if (m_rng.bounded(3) == 0 && total + d.totalJE <= prepaid) {
            d.marked = true;
            total += d.totalJE;
        }
    const frame::Result question = funds::settleQuestion(sk, prepaid, total);
    if (!question.ok())
        return QStringLiteral("%1 %2: %3").arg(sk.caption, party, answer(question));
    ActionRecord r = record(ActionType::Settlement, sk.documentKind);
    r.party = party;
    r.total = total;
    // The record lists only the marked documents, in the order the window loaded them.
    for (const funds::OpenDocument& d : documents)
        if (d.marked)
            r.numbers << d.rkdid;
    intend(r);
    const frame::Result settled = funds::settleDocuments(m_ctx, sk, party, documents);
    settle(settled, r);
    return QStringLiteral("%1 %2: %3").arg(sk.caption, party, answer(settled));
}

// The plain backup writes no intent, so it never reaches the journal; it always uses the same file
// name in the folder.
QString Workload::backup() {
    const QString target = QDir(m_backupFolder).filePath(QStringLiteral("harness.dbk"));
    QString error;
    return store::backupAccountSet(m_ctx.access(), target, &error)
               ? QStringLiteral("backup: done")
               : QStringLiteral("backup: failed (%1)").arg(error);
}

QString Workload::backupAndRestore() {
    // A backup, restored at once, as the backup window does it. Half of the time the other
    // workstations are kept from committing in between (the intent takes the journal's lock,
    // see crash.cpp): the restore goes ahead. Otherwise whoever commits meanwhile makes the
    // restore refuse, so that no work saved since the backup is thrown away.
    const QString target = QDir(m_backupFolder).filePath(QStringLiteral("restore.dbk"));
    // In the quiet half the intent goes out before the backup is taken; otherwise it goes out only
    // after the backup succeeds.
    ActionRecord r = record(ActionType::Restore, KindId::PurchaseInbound);
    const bool quiet = m_rng.bounded(2) == 0;
    if (quiet)
        intend(r);
    QString error;
    store::BackupOrigin origin;
    if (!store::backupAccountSet(m_ctx.access(), target, &error, {}, &origin)) {
        if (quiet)
            settle(frame::Result::failed(error), r);
        return QStringLiteral("backup for restore: failed (%1)").arg(error);
    }
    if (!quiet)
        intend(r);
    // The path and login state are kept aside because the connection is closed for the restore and
    // reopened at the same path with the same state.
    const QString path = m_ctx.path();
    const store::LoginState state = m_ctx.state;
    m_ctx.close();
    const bool restored = store::restoreAccountSet(target, {path, {}}, origin, &error);
    QString reopenError;
    // If the set cannot be opened again, the restore is reported failed whatever restoreAccountSet
    // returned.
    if (!m_ctx.open(path, &reopenError)) {
        settle(frame::Result::failed(reopenError), r);
        return QStringLiteral("restore: cannot open again (%1)").arg(reopenError);
    }
    m_ctx.state = state;
    if (m_reopened)
        m_reopened();
    // The mark the restore gave the account set, as this workstation opened it again.
    if (restored)
        r.mark = store::readRestoreMark(m_ctx.db());
    settle(restored ? frame::Result::done() : frame::Result::failed(error), r);
    return restored ? QStringLiteral("backup and restore: done")
                    : QStringLiteral("restore: failed (%1)").arg(error);
}

// After a successful closing the workstation logs in again, so later records carry the next
// period.
QString Workload::closeMonth() {
    // As the closing window: the backup beside the account set, named after the day and the
    // period, then the closing. Period 12 is refused by the program, nothing written.
    const int n = m_ctx.state.period;
    const QString backupPath = period::closingBackupPath(m_ctx.path(), QDate::currentDate(), n);
    const ActionRecord r = record(ActionType::Closing, KindId::PurchaseInbound);
    intend(r);
    const frame::Valued<period::ClosingDone> done = period::closePeriod(m_ctx, backupPath);
    settle(done.result, r);
    if (done.result.ok())
        fillLoginState(m_ctx, m_ctx.state.userId);
    return QStringLiteral("month-end closing of period %1: %2")
        .arg(QString::number(n), answer(done.result));
}

QString Workload::rebuildStock() {
    ActionRecord r = record(ActionType::Rebuild, KindId::PurchaseInbound);
    r.what = QStringLiteral("stock");
    intend(r);
    const frame::Result rebuilt = period::rebuildStock(m_ctx.db());
    settle(rebuilt, r);
    return QStringLiteral("rebuild stock: ") + answer(rebuilt);
}

QString Workload::rebuildBalances() {
    ActionRecord r = record(ActionType::Rebuild, KindId::PurchaseInbound);
    r.what = QStringLiteral("balances");
    intend(r);
    const frame::Result rebuilt = period::rebuildBalances(m_ctx.db());
    settle(rebuilt, r);
    return QStringLiteral("rebuild balances: ") + answer(rebuilt);
}

// Half the time the current period, otherwise any month from 1 to 12.
QString Workload::rebuildLedger() {
    // The rebuild window offers every month of the year; a month after the current one has
    // no rows and gets none.
    const int month = m_rng.bounded(2) == 0 ? m_ctx.state.period : int(m_rng.bounded(1, 13));
    ActionRecord r = record(ActionType::Rebuild, KindId::PurchaseInbound);
    r.what = QStringLiteral("ledger of period %1").arg(month);
    r.month = month;
    intend(r);
    const frame::Result rebuilt = period::rebuildLedger(m_ctx.db(), month);
    settle(rebuilt, r);
    return QStringLiteral("rebuild ledger of period %1: %2")
        .arg(QString::number(month), answer(rebuilt));
}

// generateLines fills each line's book quantity, zmsl, for the chosen warehouse; with no lines
// there is nothing to count and the session is cancelled.
QString Workload::takeStock() {
    const KindDescriptor& k = kind(KindId::Stocktake);
    DocumentSession s(k, m_ctx);
    s.open();
    const frame::Result created = s.newDocument();
    if (!created.ok())
        return QStringLiteral("%1 new: %2").arg(k.caption, outcome(created));
    s.setWarehouse(pick(m_warehouses));
    s.setSalesman(pick(m_salesmen));
    if (!s.generateLines().ok() || s.document().lines.isEmpty() || !s.enterLines().ok()) {
        s.cancel();
        return QStringLiteral("%1 new: nothing to count").arg(k.caption);
    }
    // What was found differs from the book on a few lines, both ways; now and then the clerk
    // types a negative count, which the grid refuses.
    LineModel* model = s.lines();
    const int rows = s.document().lines.size();
    const int typed = int(m_rng.bounded(1, 4));
    // One to three lines are typed, and the same row may be drawn again.
    for (int i = 0; i < typed; ++i) {
        const int row = int(m_rng.bounded(rows));
        const double book = s.document().lines.at(row).zmsl;
        // A count is the book quantity plus bounded(-4, 5) / 2, a change of -2 to +2 in halves,
        // floored at zero: book 1 with -4 gives 0. One time in eight it is -1.
        const double counted =
            m_rng.bounded(8) == 0 ? -1 : std::max(0.0, book + double(m_rng.bounded(-4, 5)) / 2);
        model->setData(model->index(row, LineModel::Counted), counted);
    }
    const QString saved = saveFilled(s, k);
    // Posting right away needs m_postAtOnce, a saved number, the second half of a coin toss, and
    // no follow-up pending from the save, because answer() in saveFilled may have set either flag.
    if (!m_postAtOnce || s.number().isEmpty() || m_rng.bounded(2) == 0 || m_loginAgain ||
        m_openAgain)
        return saved;
    // The saved stocktake is located again before it is posted.
    if (!s.locate(s.number()).ok())
        return saved;
    return saved + QStringLiteral("; ") + post(s);
}

// The numbers of the generated inbound and outbound documents are added to the record only when
// the posting succeeds.
QString Workload::post(DocumentSession& s) {
    const QString number = s.number();
    ActionRecord r = record(ActionType::PostStocktake, KindId::Stocktake, number);
    intend(r);
    const frame::Valued<StocktakePosting> posted = s.post();
    if (posted.result.ok())
        r.numbers = QStringList{posted.value.inbound, posted.value.outbound};
    settle(posted.result, r);
    QString said = answer(posted.result);
    if (!posted.value.movements.isEmpty())
        said += QStringLiteral(" (%1 products moved)").arg(posted.value.movements.size());
    return QStringLiteral("%1 post %2: %3").arg(s.kind().caption, number, said);
}

// Draws from the 10 newest stocktakes with ZT = 0 and SFJz = 0.
QString Workload::postStocktake() {
    const KindDescriptor& k = kind(KindId::Stocktake);
    DocumentSession s(k, m_ctx);
    s.open();
    const QString number = pick(
        column(m_ctx.db(),
               QStringLiteral(
                   "SELECT RKDID FROM %1 WHERE ZT = 0 AND SFJz = 0 ORDER BY RKDID DESC LIMIT 10")
                   .arg(k.headerTable)));
    if (number.isEmpty() || !s.locate(number).ok())
        return QStringLiteral("%1 post: nothing to post").arg(k.caption);
    return post(s);
}

// Any stocktake with ZT = 0 qualifies, posted or not; per the model, voiding a posted one also
// voids the documents its posting generated.
QString Workload::voidStocktake() {
    const KindDescriptor& k = kind(KindId::Stocktake);
    DocumentSession s(k, m_ctx);
    s.open();
    const QString number = pick(column(
        m_ctx.db(), QStringLiteral("SELECT RKDID FROM %1 WHERE ZT = 0 ORDER BY RKDID DESC LIMIT 20")
                        .arg(k.headerTable)));
    if (number.isEmpty() || !s.locate(number).ok())
        return QStringLiteral("%1 void: nothing to void").arg(k.caption);
    ActionRecord r = record(ActionType::VoidDocument, KindId::Stocktake, number);
    r.total = s.document().header.totalJE;
    intend(r);
    const frame::Result voided = s.voidDocument();
    settle(voided, r);
    return QStringLiteral("%1 void %2: %3").arg(k.caption, number, answer(voided));
}

} // namespace harness
