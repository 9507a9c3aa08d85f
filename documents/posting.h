#pragma once
// Posting of documents: the writes of 保存, 作废 and 结算, each as ONE store::UnitOfWork.
//
// A failure at any step - a database error, a lost write lock, a document changed by
// another workstation - rolls the whole action back: stock, ledger, partner balances, the
// document and the imported orders stay exactly as they were, and the action answers
// Failed (frame::Result) with the kind's message ("单据保存失败!").
//
// 修改 writes nothing. Its undo (UndoStock, PostLedger -, unsettled amount - total) is
// deferred into the save transaction, where it is made from the document as stored at that
// moment, followed by the postings of the new content; 取消 after 修改 then has nothing to
// write back. So a crash or a kill between 修改 and 保存 leaves stock, ledger and balances
// matching the stored documents, and while the document is being modified the line checks
// see stock with the old lines taken out (LineModel::setStockAdjustments).
//
// Each action re-reads the stored document inside its transaction and refuses (Failed,
// kStaleDocument as detail) when it is no longer open (isChangeable for 保存 and 作废,
// isUnsettled for 结算; document.h) - for instance
// settled by the settlement window or voided elsewhere - so effects are never taken out
// twice.
//
// These functions are used by DocumentSession (session.h); tests and benchmarks also call
// them directly.

#include "documents/document.h"
#include "documents/editsession.h"
#include "documents/kinds.h"
#include "frame/core/result.h"

#include "store/logincontext.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace documents {

// The statements a save writes a document with. The benchmarks' raw rounds run the same text
// with the same values, so that what they compare with is the program's own SQL.
struct BoundStatement {
    QString text;
    QVariantList values;
};
// The INSERT of `header` into the kind's header table, with the columns the kind carries.
BoundStatement headerInsert(const KindDescriptor& kind, const DocumentHeader& header);
// The INSERT of one line into the kind's line table (a prepared statement) and the binding
// of `line` of document `number` to it; the line tables of purchases and sales keep the
// document's partner (`partner`, the header's GYSID) beside each line.
QString lineInsertStatement(const KindDescriptor& kind);
void bindLineInsert(QSqlQuery& q, const KindDescriptor& kind, const QString& number,
                    const DocumentLine& line, const QString& partner = {});
// The UPDATE adding an amount (first value) to the unsettled amount of a partner (second).
QString partnerUnsettledStatement(PartnerTable partner);

// Detail text of a refusal because the stored document changed since it was read.
inline const QString kStaleDocument =
    QStringLiteral("该单据已被其他用户修改、作废或结算，请刷新后再操作。");

// The refusal of 修改, 作废 and 保存 for a document a transfer wrote (other inbound QTRKcode
// 12, other outbound 14): "警告！" / "注意：转库生成的单据不能修改!". Such a document changes
// only through its transfer.
frame::Prompt generatedDocumentPrompt();
// True when `header` is a document a transfer or a stocktake wrote, in `kind`'s window.
bool isGeneratedDocument(const KindDescriptor& kind, const DocumentHeader& header);

// Documents a stocktake wrote (other inbound QTRKcode 21 盘盈入库, other outbound 22
// 盘亏出库, PDID = the stocktake's number) change only through their stocktake too: the
// refusal of 修改, 作废 and 保存 on one is "警告！" / "注意：盘点生成的单据不能修改!".
frame::Prompt stocktakeDocumentPrompt();
bool isStocktakeDocument(const KindDescriptor& kind, const DocumentHeader& header);
// The refusal of a generated document (isGeneratedDocument): the stocktake's or the
// transfer's prompt.
frame::Prompt generatedRefusal(const KindDescriptor& kind, const DocumentHeader& header);
// The refusal of 修改 and 保存 on a posted stocktake (SFJz = 1): it may only be voided.
frame::Prompt postedStocktakePrompt();
// Memo of the documents a stocktake writes: "盘点单 " + the stocktake's number.
QString stocktakeMemo(const QString& stocktakeNumber);
// The numbers of the documents of `side` (other inbound or outbound) whose PDID names the
// stocktake, void ones included, in number order. Throws store::DbError.
QStringList stocktakeDocumentNumbers(const QSqlDatabase& db, const KindDescriptor& side,
                                     const QString& stocktakeNumber);
// Writes `doc`, a new document of `kind` whose number is set, as it is (lines get the
// header's warehouse, kind and status, totals from the lines) and posts its stock and ledger
// into `period`, recording postings into another period than the one of its date. Runs
// inside the caller's transaction (the posting of a stocktake). Throws store::DbError.
void writeGeneratedDocument(const QSqlDatabase& db, const KindDescriptor& kind, Document& doc,
                            int period);

// Documents carried from last year: the year-end rollover keeps the purchase inbound and
// sales outbound headers of the old year that are not void, without their goods lines (the
// goods are in the new year's opening stock), so that the partners' accounts stay whole.
// Such a header is recognised by its date, which lies before the account set's first
// period; it may be settled and nothing else. The refusal of 修改, 作废 and 保存 on one:
// "警告！" / "注意：上年结转的单据只能结算!" / "商品明细在上年的帐套中，不能修改或作废。".
frame::Prompt carriedDocumentPrompt();
// The first day of the account set's first period (invalid when unknown). Throws
// store::DbError.
QDate firstPeriodStart(const QSqlDatabase& db);
// True when `header`, a stored document of `kind`, was carried from last year: the kind is
// one the rollover carries and its date lies before `firstStart`.
bool isCarriedDocument(const KindDescriptor& kind, const DocumentHeader& header,
                       const QDate& firstStart);
inline const QString kCarriedMark = QStringLiteral("上年结转");

// Refusal of a save or void of opening stock once the account set is enabled: the period
// ledger's opening values were taken from the opening-stock documents at that moment.
inline const QString kAccountSetEnabled = QStringLiteral("账套已经启用!");

// Memo of the documents a transfer writes: "调拔单 " + the transfer's number. Users and lists
// read it; the link itself is ZKID.
QString transferMemo(const QString& transferNumber);

// The two documents a transfer writes beside itself, as they are stored: an other inbound
// (QTRKcode 12) into the destination CKID and an other outbound (QTRKcode 14) out of the
// source CCKID, both LX = 2, with the transfer's date, period, salesman, maker, status and
// totals, the memo transferMemo(), ZKID = the transfer's number and the transfer's lines
// numbered from 0 at the document's warehouse. Their numbers are left empty: they come from
// the other-inbound and other-outbound numbering when the transfer is saved. They post no
// stock and no ledger of their own: the transfer's postings cover them, and the stock and
// ledger rebuilds count their lines in the transfer's place.
struct TransferDocuments {
    Document inbound;  // rukudH / rukud
    Document outbound; // CuKudH / CuKuD
};
TransferDocuments transferDocuments(const Document& transfer);

// Balance commands. `amount` may be negative.
// " update gonyinshang set vjsje=vjsje+:totalje where gysid=:gysid" (kehu for customers)
void addUnsettled(const QSqlDatabase& db, PartnerTable partner, const QString& gysid,
                  double amount);
// " update gonyinshang set vjsje=vjsje-:totalje,zskje=zskje-:totalje where gysid=:gysid"
void settleBalance(const QSqlDatabase& db, PartnerTable partner, const QString& gysid,
                   double amount);
// zskje = zskje + amount (payment and receipt vouchers; tests add prepaid money with it).
void addPrepaid(const QSqlDatabase& db, PartnerTable partner, const QString& gysid, double amount);

// Saves `doc` by the numbered save (editsession.h: saveNumbered), as the login `ctx` (ZDRID =
// ctx.state.userId, ledger period = ctx.state.period). Refused with generatedDocumentPrompt() for a
// document a transfer wrote; Failed with kAccountSetEnabled for opening stock once the account set
// is enabled (read inside the transaction).
//  - a stored document (doc.stored, i.e. 修改 then 保存): the stored document is re-read,
//    must still be open, and its effects are taken out (UndoStock, PostLedger -, unsettled
//    - its total); its lines are replaced and its header updated;
//  - a new document: the header is inserted under doc.header.rkdid when that number is
//    still free, else under the kind's next free number (a unique-key clash is retried
//    with the next number, a few times, then refused);
//  then PostStock, PostLedger + and unsettled + totalJE for the new content, and every
//  order of doc.importedOrders that is still open gets ZT = 3. The ledger postings of the
//  save that go into another period than the one of the document's date (taking out a
//  document of an earlier, closed month) are recorded with it (ShiftedPostings,
//  stockledger.h; the rule is in period/rebuild.h).
// A transfer also writes its two documents (transferDocuments) under the next free
// other-inbound and other-outbound numbers when it is new; when it is modified, the
// documents whose ZKID names it get its current lines and header (date, warehouses,
// salesman, maker, totals) - and are written anew only when they are missing.
// A database error fails the save with the kind's saveError, or - for kinds without one
// (sales outbound, transfer) - with the database's own text.
// Lines get the header's warehouses, LX and (new lines) the current period; totals are
// recomputed from the lines. The checks of 保存 (lines present, blank lines, line checks)
// are the caller's (DocumentSession::save); this function writes what it is given.
// On success doc.header.rkdid, doc.header.zdrid and doc.stored are updated and
// doc.importedOrders is cleared; on failure `doc` is unchanged.
frame::Valued<SavedAs> saveDocument(const store::LoginContext& ctx, const KindDescriptor& kind,
                                    Document& doc);

// 作废: in one transaction, the stored document must be open; its header and lines get
// ZT = 4, its effects are taken out once (UndoStock, PostLedger -, unsettled - totalJE),
// into the current period; for a document dated in another period that posting is recorded
// as saveDocument records it.
// Voiding a transfer voids the documents whose ZKID names it (headers and lines); voiding a
// stocktake (posted or not) voids the documents whose PDID names it and takes their stock
// and ledger out, in the same transaction. Refused
// like saveDocument for a document a transfer wrote, for a document carried from last year
// and for opening stock once enabled.
frame::Result voidDocument(const store::LoginContext& ctx, const KindDescriptor& kind,
                           const QString& number);

// What 结算 asks before it settles: Refused with the short-prepaid prompt ("注意：当前预付款
// 少于结算所需金额!") when the partner's prepaid amount is less than the document's total,
// else Done with the confirmation prompt ("结算金额为  " + total + "元 请确认!") in
// `prompt`, which the window shows and settles on OK.
frame::Result settleQuestion(const QSqlDatabase& db, const KindDescriptor& kind,
                             const Document& doc);

// 结算: in one transaction, the stored document must be open and the partner's prepaid
// amount (read inside the transaction) at least the total, else Refused with the
// short-prepaid prompt; then unsettled - total and prepaid - total in one command, and the
// header gets SFJS = 1, ZT = 1.
frame::Result settleDocument(const store::LoginContext& ctx, const KindDescriptor& kind,
                             const QString& number);

// An open order to import (预定), read from the kind's order tables.
struct OrderData {
    QString number;
    QString gysid, ywyid, ckid;
    double totalSL = 0, totalJE = 0;
    QVector<DocumentLine> lines; // spid, sl, jg, je in HID order
};
// The order chooser's query: the open orders of the kind, newest first (by date, then
// number), with the partner's, warehouse's and salesman's names instead of their codes; the
// number is the first column.
QString openOrdersQuery(const KindDescriptor& kind);
// Reads the open order `number`; std::nullopt when there is no such open order.
std::optional<OrderData> loadOpenOrder(const QSqlDatabase& db, const KindDescriptor& kind,
                                       const QString& number);

} // namespace documents
