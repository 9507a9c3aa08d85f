#pragma once
// Settlement: paying off a party's unsettled documents out of its prepaid money, several
// documents at once - purchase settlement (TFcgjs, "采购结算": suppliers and purchase
// inbound) and sales settlement (TFxsjs, "销售结算": customers and sales outbound).
//
// A purchase inbound (sales outbound) adds its total to the party's unsettled amount VJSJE
// when saved; a payment (receipt) voucher adds to the prepaid amount ZSKJE. Settling a
// document marks it settled (ZT = 1, SFJS = 1) and takes its total off both amounts.
//
// Only those documents are listed and settled: kind LX = 1 of the document table, open
// (ZT = 0) and unsettled (SFJS = 0), of the party, and the party's open, unsettled returns
// (purchase returns, LX = 3 of the sales table; sales returns, LX = 4 of the purchase table),
// listed after them as negative rows: a return lowered the unsettled amount by its total, and
// settling it takes that back while it raises the prepaid amount - the party owes the money.
// Settling documents and returns together moves the net amount. Other inbound and opening stock
// share the purchase table, and other outbound the sales table, but never add to a party's
// unsettled amount, so settling one would take money off that it never put in; void and
// settled documents have left the unsettled amount already.
//
// 结算 is ONE store::UnitOfWork that trusts nothing read when the window listed the
// documents: inside it every marked document is read again and must still be open, of the
// party and of the amount listed - else the whole settlement is refused naming them -,
// the party's prepaid amount is read again for the prepaid test, and the amounts change by
// relative updates (vjsje = vjsje - total, zskje = zskje - total). The write lock held from
// the first read to the commit serialises two workstations settling the same party: the
// second sees what the first wrote, so no update is lost and no document settled twice.

#include "documents/kinds.h"
#include "frame/core/result.h"
#include "store/logincontext.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace funds {

enum class SettlementKindId { Purchase, Sales };

struct SettlementKind {
    SettlementKindId id;
    QString routeId;                // the navigation row ("purchaseSettlement")
    QString windowClass;            // "TFcgjs" / "TFxsjs", from the route
    QString caption;                // "采购结算" / "销售结算"
    QString rightCode;              // "108" / "109", from the route
    documents::KindId documentKind; // purchase inbound / sales outbound: table and LX
    documents::KindId returnKind;   // purchase return / sales return: listed negative
    QString partyListCaption;       // "  需结算供应商:" / "  需结算客户:"
    QString partyNameTitle;         // "供应商名称" / "客户名称"
    QString partyCodeTitle;         // "供应商编号" / "客户编号"
    QString refusalTitle;           // "Orvanta提示 ！" / "Quillmark提示！"

    const documents::KindDescriptor& documents() const { return documents::kind(documentKind); }
    const documents::KindDescriptor& returns() const { return documents::kind(returnKind); }
};

const SettlementKind& settlementKind(SettlementKindId id);

// A row of the party list: every party with an unsettled or a prepaid amount.
struct PartyRow {
    QString gysid;
    QString gysm;
    QString phone;
    QString address;      // loaded, not shown
    QString type;         // category; loaded, not shown
    double unsettled = 0; // VJSJE "未结算总额"
    double prepaid = 0;   // ZSKJE "预付款"

    // "余 额": positive, money left over after every unsettled document; negative, owed.
    double balance() const { return prepaid - unsettled; }
};

// A row of the document list.
struct OpenDocument {
    bool marked = false; // "标识": the window's own mark, never written to the store
    QDate rq;
    QString rkdid;
    QString status; // caption of ZT from CODE
    QString gysid;
    double totalSL = 0;
    double totalJE = 0;    // negative for a return
    bool isReturn = false; // a return of the party (its kind's table and LX)
};

// The parties whose unsettled or prepaid amount is not 0 ("vjsje<>0 or zskje<>0"), by
// code. The prepaid amount is the one available: without the old totals of the party's
// vouchers under 修改 (heldPrepaid, voucherposting.h). Throws store::DbError.
QVector<PartyRow> loadParties(const QSqlDatabase& db, const SettlementKind& kind);

// The open, unsettled documents of the party `gysid` (one query on the header table's
// GYSID index), by number, unmarked, then its open, unsettled returns by number with their
// quantity and amount negative. Throws store::DbError.
QVector<OpenDocument> loadOpenDocuments(const QSqlDatabase& db, const SettlementKind& kind,
                                        const QString& gysid);

// The prompts of 结算, in the order they are tested:
// the prepaid amount is less than the selected total (at the fen) ->
//   refusal title, "注意：当前预付款少于结算所需金额!", "余额少于0!";
// the selected total is 0 -> refusal title, "注意：当前结算款不能等于零!", "未选中单据!";
// otherwise the confirmation "结算确认！", "注意：结算后该单据再不能修改!",
//   "结算金额为  " + total as a plain number + "元 请确认!".
// settleQuestion answers Refused with one of the first two, or Done carrying the
// confirmation in its prompt.
// `held` is the part of the stored prepaid amount that is the old total of vouchers under
// 修改 (already left out of `prepaid`); when it is not 0 the first refusal says so.
frame::Result settleQuestion(const SettlementKind& kind, double prepaid, double total,
                             double held = 0);

// The party's stored prepaid amount `stored` less the old totals of its vouchers under 修改
// in this program: what a settlement may spend.
double availablePrepaid(const QSqlDatabase& db, const SettlementKind& kind, const QString& gysid,
                        double stored);

// 结算 of the marked documents of `documents` for the party `gysid`, in one transaction as
// told above. Refused (nothing written) when a marked document is no longer open, of the
// party or of its listed amount (detail staleDocumentsDetail, main "请重新选择要结算的单
// 据!"), then by the prepaid test (on the available prepaid amount: without the old totals
// of vouchers under 修改) and the zero test on the amounts read inside the transaction; Failed
// ("单据结算失败!") on a database error. The numbers of the documents refused as changed go into
// *stale when given.
frame::Result settleDocuments(const store::LoginContext& ctx, const SettlementKind& kind,
                              const QString& gysid, const QVector<OpenDocument>& documents,
                              QStringList* stale = nullptr);

} // namespace funds
