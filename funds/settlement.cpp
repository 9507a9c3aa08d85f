/*
 * Builds the two settlement kinds from the navigation routes, lists the parties and their open
 * documents, and runs 结算 as one checked transaction. loadParties and loadOpenDocuments fill the
 * window's lists. settleQuestion tests the marked total against the available prepaid amount, both
 * before the user confirms and again inside settleDocuments. settleDocuments reads every marked
 * document again, refuses the whole settlement if any changed, and otherwise marks the documents
 * settled, moves the party's balance by the net total and writes one audit record per document,
 * all before the single commit. Returns count negative throughout, so the total settled is the net
 * of documents and returns.
 */
#include "funds/settlement.h"

#include "documents/document.h"
#include "documents/posting.h"
#include "frame/core/money.h"
#include "funds/voucherposting.h"
#include "period/closing.h"
#include "shell/routes.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSqlQuery>

namespace funds {
namespace {

// The window class and the right code are those of the kind's route: they are written once,
// in the navigation table.
SettlementKind makeKind(SettlementKindId id, const char* routeId, const char* caption,
                        documents::KindId documentKind, documents::KindId returnKind,
                        const char* listCaption, const char* nameTitle, const char* codeTitle,
                        const QString& refusalTitle) {
    // The route must exist in the navigation table; the assertion only catches a missing one in
    // debug builds, and the lines below dereference it.
    const shell::Route* route = shell::findRoute(QString::fromLatin1(routeId));
    Q_ASSERT(route);
    return {id,
            route->id,
            route->windowClass,
            QString::fromUtf8(caption),
            route->rightCode,
            documentKind,
            returnKind,
            QString::fromUtf8(listCaption),
            QString::fromUtf8(nameTitle),
            QString::fromUtf8(codeTitle),
            refusalTitle};
}

// The order matters: settlementKind picks Purchase at index 0 and Sales at index 1.
QVector<SettlementKind> makeKinds() {
    return {makeKind(SettlementKindId::Purchase, "purchaseSettlement", "采购结算",
                     documents::KindId::PurchaseInbound, documents::KindId::PurchaseReturn,
                     "  需结算供应商:", "供应商名称", "供应商编号", documents::kSettleShortTitle),
            makeKind(SettlementKindId::Sales, "salesSettlement", "销售结算",
                     documents::KindId::SalesOutbound, documents::KindId::SalesReturn,
                     "  需结算客户:", "客户名称", "客户编号", QStringLiteral("Quillmark提示！"))};
}

// Every refusal of a settlement carries the kind's own title, so both windows share the same
// refusal texts.
frame::Prompt refusal(const SettlementKind& kind, const QString& detail, const QString& main) {
    return {kind.refusalTitle, detail, main, -1, -1, -1, true};
}

// The stored state of a listed document, read inside the settlement's transaction.
struct StoredDocument {
    bool found = false;
    documents::DocumentHeader header; // LX, ZT, SFJS, GYSID and totalJE only
};

// `q` is prepared once per table and reused for each number. finish() releases the result before
// the next bind. found stays false when no row matches.
StoredDocument readDocument(QSqlQuery& q, const QString& number) {
    q.bindValue(0, number);
    store::execPrepared(q);
    StoredDocument d;
    if (q.next()) {
        d.found = true;
        d.header.lx = q.value(0).toInt();
        d.header.zt = q.value(1).toInt();
        d.header.sfjs = q.value(2).toInt();
        d.header.gysid = q.value(3).toString();
        d.header.totalJE = q.value(4).toDouble();
    }
    q.finish();
    return d;
}

} // namespace

// Built once, on the first call, and kept for the program's life, so the returned reference stays
// valid. Any id other than Purchase gives the sales kind.
const SettlementKind& settlementKind(SettlementKindId id) {
    static const QVector<SettlementKind> all = makeKinds();
    return all.at(id == SettlementKindId::Purchase ? 0 : 1);
}

// Each listed party costs one more query, for its held prepaid amount. Only the prepaid amount is
// reduced by it; the unsettled amount is shown as stored.
QVector<PartyRow> loadParties(const QSqlDatabase& db, const SettlementKind& kind) {
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT GYSID, GYSM, PHONE, ADDRESS, TYPE, VJSJE, "
                                                 "ZSKJE FROM %1 WHERE VJSJE<>0 OR ZSKJE<>0 "
                                                 "ORDER BY GYSID")
                                      .arg(documents::partnerTableName(kind.documents().partner)));
    QVector<PartyRow> rows;
    while (q.next()) {
        const QString gysid = q.value(0).toString();
        // The old total of a voucher under 修改 is not there to settle with.
        const double prepaid = frame::money::subtract(
            q.value(6).toDouble(), heldPrepaid(db, kind.documents().partner, gysid));
        rows.append({gysid, q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toDouble(), prepaid});
    }
    return rows;
}

QVector<OpenDocument> loadOpenDocuments(const QSqlDatabase& db, const SettlementKind& kind,
                                        const QString& gysid) {
    QVector<OpenDocument> rows;
    // Documents first, then returns, each ordered by number. The loop compares addresses to tell
    // which descriptor it is on.
    for (const documents::KindDescriptor* docs : {&kind.documents(), &kind.returns()}) {
        const bool isReturn = docs == &kind.returns();
        const double sign = isReturn ? -1 : 1;
        // The LEFT JOIN keeps a document whose ZT has no CODE row; its status is then empty.
        QSqlQuery q = store::exec(
            db,
            QStringLiteral("SELECT h.RQ, h.RKDID, c.mean, h.GYSID, h.totalSL, h.totalJE FROM %1 h "
                           "LEFT JOIN CODE c ON c.code=h.ZT WHERE h.GYSID=? AND h.LX=? AND h.ZT=0 "
                           "AND h.SFJS=0 ORDER BY h.RKDID")
                .arg(store::Dialect::portableName(docs->headerTable)),
            {gysid, docs->lx});
        while (q.next()) {
            OpenDocument d;
            // Only the first ten characters are parsed, so a stored date with a time part still
            // reads. Text that is not an ISO date gives an invalid QDate.
            d.rq = QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
            d.rkdid = q.value(1).toString();
            d.status = q.value(2).toString();
            d.gysid = q.value(3).toString();
            // Quantity and amount are both negated for a return: a return stored with totalJE 200
            // is listed as -200.
            d.totalSL = sign * q.value(4).toDouble();
            d.totalJE = sign * q.value(5).toDouble();
            d.isReturn = isReturn;
            rows.append(d);
        }
    }
    return rows;
}

double availablePrepaid(const QSqlDatabase& db, const SettlementKind& kind, const QString& gysid,
                        double stored) {
    return frame::money::subtract(stored, heldPrepaid(db, kind.documents().partner, gysid));
}

frame::Result settleQuestion(const SettlementKind& kind, double prepaid, double total,
                             double held) {
    // The prepaid test comes before the zero test. A negative net total passes both and reaches
    // the confirmation: prepaid 0 with only a return of -200 marked gives total -200, which is not
    // above 0 and not zero. With prepaid -50 and nothing marked, the first refusal is the one
    // given.
    if (frame::money::less(prepaid, total))
        return frame::Result::refused(refusal(
            kind,
            frame::money::isZero(held)
                ? QStringLiteral("注意：当前预付款少于结算所需金额!")
                : QStringLiteral("注意：当前预付款少于结算所需金额!（正在修改的单据的原金额%1元"
                                 "不能用于结算，请先保存或取消该单据的修改）")
                      .arg(frame::money::text(held)),
            QStringLiteral("余额少于0!")));
    if (frame::money::isZero(total))
        return frame::Result::refused(refusal(kind, QStringLiteral("注意：当前结算款不能等于零!"),
                                              QStringLiteral("未选中单据!")));
    // Callers tell this answer from a refusal by its status, not by whether a prompt is set.
    frame::Result question;
    question.prompt = {documents::kSettleConfirmTitle,
                       QStringLiteral("注意：结算后该单据再不能修改!"),
                       QStringLiteral("结算金额为  ") + documents::shortestNumber(total) +
                           QStringLiteral("元 请确认!"),
                       -1,
                       -1,
                       -1,
                       false};
    return question;
}

frame::Result settleDocuments(const store::LoginContext& ctx, const SettlementKind& kind,
                              const QString& gysid, const QVector<OpenDocument>& documents,
                              QStringList* staleNumbers) {
    const QSqlDatabase db = ctx.db();
    const documents::KindDescriptor& docs = kind.documents();
    const documents::KindDescriptor& returns = kind.returns();
    const QString table = store::Dialect::portableName(docs.headerTable);
    const QString returnTable = store::Dialect::portableName(returns.headerTable);
    // Nothing is written until every marked document and the prepaid amount have passed their
    // tests. Any refusal returns before commit().
    try {
        store::UnitOfWork uow(db);
        // The period is checked inside the transaction, so a refused period returns before
        // anything is read.
        if (const frame::Result open = period::checkLoginPeriod(ctx); !open.ok())
            return open;
        const QString select =
            QStringLiteral("SELECT LX, ZT, SFJS, GYSID, totalJE FROM %1 WHERE RKDID=?");
        QSqlQuery read = store::prepare(db, select.arg(table));
        QSqlQuery readReturn = store::prepare(db, select.arg(returnTable));
        QStringList stale;
        QStringList numbers, returnNumbers;
        double total = 0;
        for (const OpenDocument& listed : documents) {
            // Numbers are kept per table, since a document and a return can share a number. A
            // number listed twice is settled and added to the total only once.
            QStringList& marked = listed.isReturn ? returnNumbers : numbers;
            if (!listed.marked || marked.contains(listed.rkdid))
                continue;
            // A return counts negative: listed so, and so in the total settled.
            const double sign = listed.isReturn ? -1 : 1;
            const StoredDocument d =
                readDocument(listed.isReturn ? readReturn : read, listed.rkdid);
            // A document counts as changed if it is gone, has another kind, is no longer
            // unsettled, belongs to another party, or has an amount that differs from the listed
            // one at the fen. The listed amount of a return is compared after the stored one is
            // negated.
            if (!d.found || d.header.lx != (listed.isReturn ? returns.lx : docs.lx) ||
                !documents::isUnsettled(d.header) || d.header.gysid != gysid ||
                !frame::money::equal(sign * d.header.totalJE, listed.totalJE)) {
                stale << listed.rkdid;
                continue;
            }
            marked << listed.rkdid;
            total += sign * d.header.totalJE;
        }
        // One changed document refuses the whole settlement. The caller may reload with the
        // numbers given in *staleNumbers.
        if (!stale.isEmpty()) {
            if (staleNumbers)
                *staleNumbers = stale;
            return frame::Result::refused(
                refusal(kind,
                        QStringLiteral("注意：单据已被其他用户结算、作废或修改：") +
                            stale.join(QStringLiteral("、")),
                        QStringLiteral("请重新选择要结算的单据!")));
        }
        double prepaid = 0;
        // The prepaid amount is read again inside the transaction; the value the window showed is
        // not reused.
        documents::partnerBalances(db, docs.partner, gysid, nullptr, &prepaid);
        const frame::Result question =
            settleQuestion(kind, availablePrepaid(db, kind, gysid, prepaid), total,
                           heldPrepaid(db, docs.partner, gysid));
        // A confirmation answer only lets the settlement go on here; its prompt is not used.
        if (question.status == frame::Result::Status::Refused)
            return question;
        // The login date is the settlement's date: the partners' statements list it then.
        const QString settledOn = ctx.state.loginDate.toString(Qt::ISODate);
        // The ZT=0 AND SFJS=0 guard repeats the open test in the UPDATE itself, so a document
        // already settled is not settled again.
        const QString update =
            QStringLiteral("UPDATE %1 SET ZT=1, SFJS=1, JSRQ=? WHERE RKDID=? AND ZT=0 AND SFJS=0");
        QSqlQuery settle = store::prepare(db, update.arg(table));
        for (const QString& number : numbers) {
            settle.bindValue(0, settledOn);
            settle.bindValue(1, number);
            store::execPrepared(settle);
        }
        QSqlQuery settleReturn = store::prepare(db, update.arg(returnTable));
        for (const QString& number : returnNumbers) {
            settleReturn.bindValue(0, settledOn);
            settleReturn.bindValue(1, number);
            store::execPrepared(settleReturn);
        }
        // The net amount: below zero it raises the prepaid amount.
        documents::settleBalance(db, docs.partner, gysid, total);
        for (const QString& number : numbers)
            documents::auditRecord(ctx, docs, store::audit::kSettle, number, gysid);
        for (const QString& number : returnNumbers)
            documents::auditRecord(ctx, returns, store::audit::kSettle, number, gysid);
        uow.commit();
    } catch (const store::DbError& e) {
        // A database error anywhere in the block gives Failed with the driver's text, and commit()
        // is never reached.
        return frame::Result::failed(QStringLiteral("单据结算失败!"), e.driverText());
    }
    return frame::Result::done();
}

} // namespace funds
