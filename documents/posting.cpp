/*
 * Writes documents into the account set's tables and keeps stock, ledger and partner balances in
 * step with them. Header and line statements are built from the kind's columns. postEffects
 * applies a document's stock, ledger and unsettled-amount effects with a sign: +1 to add what it
 * writes, -1 to take out what was stored. saveDocument normalises a copy and gives saveNumbered a
 * DocumentAdapter, whose hooks re-read and check the stored document, replace or insert rows, and
 * post effects. voidDocument and settleDocument do their work inside a store::UnitOfWork that is
 * committed only after every step has passed. A transfer also writes other inbound and outbound
 * documents that carry its number in ZKID, and a stocktake's documents carry its number in PDID;
 * voiding either voids those documents too.
 */
#include "documents/posting.h"

#include "documents/numbering.h"
#include "documents/returnable.h"
#include "documents/stockledger.h"

#include "frame/core/money.h"
#include "period/closing.h"
#include "period/rebuild.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <algorithm>

namespace documents {
namespace {

frame::Prompt shortPrepaidPrompt() {
    return {kSettleShortTitle,
            QStringLiteral("注意：当前预付款少于结算所需金额!"),
            QStringLiteral("余额少于0!"),
            int(HeaderField::None),
            -1,
            -1,
            true};
}

// Prepaid money covers the total unless it is short of it at the fen (frame/core/money.h):
// amounts are sums of doubles, so a difference below half a fen is not a shortfall.
bool prepaidCovers(double prepaid, double total) {
    return !frame::money::less(prepaid, total);
}

} // namespace

// Builds the columns and the values in lockstep, so the nth column gets the nth value. Optional
// columns are added only when the kind has them and, for some, when the header has a value for
// them.
BoundStatement headerInsert(const KindDescriptor& kind, const DocumentHeader& h) {
    QStringList columns{QStringLiteral("RKDID")};
    QVariantList values{h.rkdid};
    if (kind.lx != 0) {
        columns << QStringLiteral("LX");
        values << h.lx;
    }
    columns << QStringLiteral("RQ") << QStringLiteral("KJQJ") << QStringLiteral("CKID");
    values << h.rq.toString(Qt::ISODate) << h.kjqj << h.ckid;
    if (kind.transfer) {
        columns << QStringLiteral("CCKID");
        values << h.cckid;
    }
    columns << QStringLiteral("GYSID") << QStringLiteral("YWYID") << QStringLiteral("ZDRID")
            << QStringLiteral("ZT") << QStringLiteral("SFJS");
    values << h.gysid << h.ywyid << h.zdrid << h.zt << h.sfjs;
    if (kind.hasSfjz) {
        columns << QStringLiteral("SFJz");
        values << h.sfjz;
    }
    // QTRKcode and PDID are written only for kinds with transfer links, and only when the header
    // has a nonzero code or a non-empty number.
    if (h.qtrkcode != 0 && kind.hasTransferLink) {
        columns << QStringLiteral("QTRKcode");
        values << h.qtrkcode;
    }
    if (!h.zkid.isEmpty()) {
        columns << QStringLiteral("ZKID");
        values << h.zkid;
    }
    if (!h.pdid.isEmpty() && kind.hasTransferLink) {
        columns << QStringLiteral("PDID");
        values << h.pdid;
    }
    if (kind.stocktake) {
        columns << QStringLiteral("SPLID");
        values << h.splid;
    }
    if (!h.ydid.isEmpty() && kind.hasOriginal) {
        columns << QStringLiteral("YDID");
        values << h.ydid;
    }
    columns << QStringLiteral("MEMO") << QStringLiteral("totalSL") << QStringLiteral("totalJE");
    values << h.memo << h.totalSL << h.totalJE;
    // One "?" per value, so the column list, the placeholders and the values have the same length.
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(store::Dialect::portableName(kind.headerTable), columns.join(QLatin1Char(',')),
                     QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            values};
}

// Must list its columns in the order in which bindLineInsert binds them. For a stocktake kind
// without GYSID the statement has 12 placeholders: the 10 common ones plus ZMSL and SPSL. For a
// transfer it has 11, with CCKID after CKID.
QString lineInsertStatement(const KindDescriptor& kind) {
    const bool source = kind.transfer;
    const bool counted = kind.stocktake;
    // Whether lines carry GYSID is decided by the table's schema, not by a flag of the kind.
    const bool party = store::hasColumn(kind.lineTable, QStringLiteral("GYSID"));
    return QStringLiteral("INSERT INTO %1 (RKDID, HID, SPID, CKID, %2SL, JG, JE, LX, KJQJ, ZT%4) "
                          "VALUES (?, ?, ?, ?, %3?, ?, ?, ?, ?, ?%5)")
        .arg(store::Dialect::portableName(kind.lineTable),
             source ? QStringLiteral("CCKID, ") : QString(),
             source ? QStringLiteral("?, ") : QString(),
             (counted ? QStringLiteral(", ZMSL, SPSL") : QString()) +
                 (party ? QStringLiteral(", GYSID") : QString()),
             (counted ? QStringLiteral(", ?, ?") : QString()) +
                 (party ? QStringLiteral(", ?") : QString()));
}

void bindLineInsert(QSqlQuery& q, const KindDescriptor& kind, const QString& number,
                    const DocumentLine& line, const QString& partner) {
    // Binds by position in lineInsertStatement's column order; `i` advances only for the columns
    // the kind has.
    int i = 0;
    q.bindValue(i++, number);
    q.bindValue(i++, line.hid);
    q.bindValue(i++, line.spid);
    q.bindValue(i++, line.ckid);
    if (kind.transfer)
        q.bindValue(i++, line.cckid);
    q.bindValue(i++, line.sl);
    q.bindValue(i++, line.jg);
    q.bindValue(i++, line.je);
    q.bindValue(i++, line.lx);
    q.bindValue(i++, line.kjqj);
    q.bindValue(i++, line.zt);
    if (kind.stocktake) {
        q.bindValue(i++, line.zmsl);
        q.bindValue(i++, line.spsl);
    }
    if (store::hasColumn(kind.lineTable, QStringLiteral("GYSID")))
        q.bindValue(i++, partner.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : partner);
}

// Adds the bound amount to the partner's unsettled amount VJSJE; a negative amount lowers it.
QString partnerUnsettledStatement(PartnerTable partner) {
    return QStringLiteral("UPDATE %1 SET VJSJE=VJSJE+? WHERE GYSID=?")
        .arg(partnerTableName(partner));
}

namespace {

void insertHeader(const QSqlDatabase& db, const KindDescriptor& kind, const DocumentHeader& h) {
    const BoundStatement insert = headerInsert(kind, h);
    store::exec(db, insert.text, insert.values);
}

// Writes only the header columns that changed: an unchanged indexed column then costs no
// index update, which on a large account set is what an update costs.
void updateHeader(const QSqlDatabase& db, const KindDescriptor& kind, const DocumentHeader& old,
                  const DocumentHeader& h) {
    QStringList sets;
    QVariantList values;
    // Compares each column's stored and new values as QVariants and adds a "COLUMN=?" part only
    // for the columns that differ.
    auto set = [&](const char* column, const QVariant& before, const QVariant& after) {
        if (before == after)
            return;
        sets << QLatin1String(column) + QStringLiteral("=?");
        values << after;
    };
    set("RQ", old.rq.toString(Qt::ISODate), h.rq.toString(Qt::ISODate));
    set("CKID", old.ckid, h.ckid);
    if (kind.transfer)
        set("CCKID", old.cckid, h.cckid);
    set("GYSID", old.gysid, h.gysid);
    set("YWYID", old.ywyid, h.ywyid);
    set("ZDRID", old.zdrid, h.zdrid);
    set("MEMO", old.memo, h.memo);
    if (kind.stocktake)
        set("SPLID", old.splid, h.splid);
    if (kind.hasOriginal)
        set("YDID", old.ydid, h.ydid);
    set("totalSL", old.totalSL, h.totalSL);
    set("totalJE", old.totalJE, h.totalJE);
    // When nothing changed, no statement is run.
    if (sets.isEmpty())
        return;
    // RKDID is bound last because the WHERE placeholder follows every SET placeholder.
    values << h.rkdid;
    store::exec(
        db,
        QStringLiteral("UPDATE %1 SET %2 WHERE RKDID=?")
            .arg(store::Dialect::portableName(kind.headerTable), sets.join(QStringLiteral(", "))),
        values);
}

// `partner` is the header's GYSID: the line tables of purchases and sales keep it beside each
// line, where a product's last price with a partner is looked up (lastPrice).
void insertLines(const QSqlDatabase& db, const KindDescriptor& kind, const QString& number,
                 const QVector<DocumentLine>& lines, const QString& partner) {
    // With no lines, no statement is prepared.
    if (lines.isEmpty())
        return;
    QSqlQuery q = store::prepare(db, lineInsertStatement(kind));
    for (const DocumentLine& line : lines) {
        bindLineInsert(q, kind, number, line, partner);
        store::execPrepared(q);
    }
}

// Replaces the stored lines `old` of a modified document by `lines`, line by line (HID):
// a line whose product and warehouses stay gets its numbers updated in place, which leaves
// the line table's indexes untouched; changed keys are updated, removed lines deleted and
// added lines inserted.
void replaceLines(const QSqlDatabase& db, const KindDescriptor& kind, const QString& number,
                  const QVector<DocumentLine>& old, const QVector<DocumentLine>& lines,
                  const QString& partner) {
    // Three statements are prepared once and reused for every line: one for numbers only, one for
    // keys and numbers, and one for deletion.
    const QString table = store::Dialect::portableName(kind.lineTable);
    const bool source = kind.transfer;
    const bool counted = kind.stocktake;
    const QString countedColumns = counted ? QStringLiteral(", ZMSL=?, SPSL=?") : QString();
    QSqlQuery numbers = store::prepare(
        db, QStringLiteral("UPDATE %1 SET SL=?, JG=?, JE=?, LX=?, KJQJ=?, ZT=?%2 WHERE RKDID=? "
                           "AND HID=?")
                .arg(table, countedColumns));
    QSqlQuery keys = store::prepare(
        db, QStringLiteral("UPDATE %1 SET SPID=?, CKID=?, %2SL=?, JG=?, JE=?, LX=?, KJQJ=?, "
                           "ZT=?%3 WHERE RKDID=? AND HID=?")
                .arg(table, source ? QStringLiteral("CCKID=?, ") : QString(), countedColumns));
    QSqlQuery remove =
        store::prepare(db, QStringLiteral("DELETE FROM %1 WHERE RKDID=? AND HID=?").arg(table));
    QVector<DocumentLine> added;
    for (const DocumentLine& line : lines) {
        const auto it = std::find_if(old.cbegin(), old.cend(),
                                     [&](const DocumentLine& o) { return o.hid == line.hid; });
        if (it == old.cend()) {
            added << line;
            continue;
        }
        // A line whose product and both warehouses are unchanged takes the numbers-only statement;
        // any other change of these takes the keys statement.
        if (it->spid == line.spid && it->ckid == line.ckid && it->cckid == line.cckid) {
            // Doubles are compared exactly, so any difference in a value leads to an update; equal
            // lines run no statement.
            if (it->sl == line.sl && it->jg == line.jg && it->je == line.je && it->lx == line.lx &&
                it->kjqj == line.kjqj && it->zt == line.zt && it->zmsl == line.zmsl &&
                it->spsl == line.spsl)
                continue;
            // The values follow the numbers statement's placeholders: SL..ZT, then ZMSL and SPSL
            // for a stocktake, then RKDID and HID.
            QVariantList values{line.sl, line.jg, line.je, line.lx, line.kjqj, line.zt};
            if (counted)
                values << line.zmsl << line.spsl;
            values << number << line.hid;
            for (int i = 0; i < values.size(); ++i)
                numbers.bindValue(i, values.at(i));
            store::execPrepared(numbers);
            continue;
        }
        // The values follow the keys statement: SPID, CKID, CCKID for a transfer, the numbers, and
        // then the key.
        QVariantList values{line.spid, line.ckid};
        if (source)
            values << line.cckid;
        values << line.sl << line.jg << line.je << line.lx << line.kjqj << line.zt;
        if (counted)
            values << line.zmsl << line.spsl;
        values << number << line.hid;
        for (int i = 0; i < values.size(); ++i)
            keys.bindValue(i, values.at(i));
        store::execPrepared(keys);
    }
    // An old HID that no new line carries is deleted.
    for (const DocumentLine& o : old) {
        const bool kept = std::any_of(lines.cbegin(), lines.cend(),
                                      [&](const DocumentLine& l) { return l.hid == o.hid; });
        if (kept)
            continue;
        remove.bindValue(0, number);
        remove.bindValue(1, o.hid);
        store::execPrepared(remove);
    }
    insertLines(db, kind, number, added, partner);
}

// The effects of `doc` on stock, ledger and the partner's unsettled amount, with `sign`, in
// `period`; the ledger postings that go into another period than the one of the document's
// date are gathered in `shifted`. Opening stock moves no month: its lines are period 1's
// opening.
void postEffects(const QSqlDatabase& db, const KindDescriptor& kind, const Document& doc,
                 int period, int sign, ShiftedPostings& shifted) {
    // Stock and ledger are both posted with the same sign. The ledger also feeds `shifted` when
    // the document's date falls in a period other than `period`, and the caller writes `shifted`
    // afterwards.
    const StockRule& rule = stockRule(kind.id);
    postStock(db, rule, doc.header, doc.lines, sign);
    postLedger(db, rule, doc.header, doc.lines, period, sign);
    // Rules without ledger postings have nothing to shift.
    if (!kind.openingStock && !rule.ledger.isEmpty())
        shifted.add(rule, doc.header, doc.lines, period::periodOfDate(db, doc.header.rq), period,
                    sign);
    // The partner's unsettled amount moves only for kinds with a partner whose rule moves stock.
    // With sign -1, partnerSign 1 and a total of 500, VJSJE drops by 500.
    if (kind.partner != PartnerTable::None && !rule.stock.isEmpty())
        addUnsettled(db, kind.partner, doc.header.gysid,
                     sign * kind.partnerSign * doc.header.totalJE);
}

// Lines as they are written: the header's warehouses, kind and status; totals from them.
void normalise(const KindDescriptor& kind, Document& doc, int period) {
    // Overwrites each line's warehouse, LX and status from the header, so lines never disagree
    // with their header when written.
    double sl = 0, je = 0;
    for (DocumentLine& line : doc.lines) {
        if (kind.copiesWarehouseToLines || !stockRule(kind.id).stock.isEmpty())
            line.ckid = doc.header.ckid;
        if (kind.transfer)
            line.cckid = doc.header.cckid;
        line.lx = doc.header.lx;
        line.zt = doc.header.zt;
        // A line that already has a period keeps it; only a line with period 0 takes `period`.
        if (line.kjqj == 0)
            line.kjqj = period;
        sl += line.sl;
        je += line.je;
    }
    // The totals are the plain sums of the lines: lines with SL 2 and 3 give totalSL 5.
    doc.header.totalSL = sl;
    doc.header.totalJE = je;
}

// One side of a transfer's documents: the kind it is stored as and the document itself.
struct TransferSide {
    KindId kind;
    Document doc;
};

QVector<TransferSide> transferSides(const Document& transfer) {
    // The inbound side comes first, then the outbound side; writeTransferDocuments handles them in
    // this order.
    TransferDocuments docs = transferDocuments(transfer);
    return {{KindId::OtherInbound, docs.inbound}, {KindId::OtherOutbound, docs.outbound}};
}

// The numbers of the documents of `side` that name `transferNumber`, in number order. The
// query has no ORDER BY: sorting by number would lead SQLite to walk the kind's (LX, RKDID)
// index, every document of the kind, instead of looking the transfer up by ZKID.
QStringList transferDocumentNumbers(const QSqlDatabase& db, const KindDescriptor& side,
                                    const QString& transferNumber) {
    QSqlQuery q =
        store::exec(db,
                    QStringLiteral("SELECT RKDID FROM %1 WHERE ZKID=? AND LX=? AND QTRKcode=?")
                        .arg(store::Dialect::portableName(side.headerTable)),
                    {transferNumber, side.lx, side.generatedQtrkCode});
    QStringList numbers;
    while (q.next())
        numbers << q.value(0).toString();
    // The numbers are sorted as text after reading; for equal-width numbers, text order is counter
    // order.
    numbers.sort();
    return numbers;
}

// Writes a transfer's documents: new ones under the next free numbers of their kinds, or,
// for a modified transfer, its current lines and header into the documents that name it (a
// side found missing is written anew). False when a kind's counter space is used up.
bool writeTransferDocuments(const QSqlDatabase& db, const Document& transfer, bool modified) {
    // `side` is a copy that can be changed, so that a newly taken number can be stored in its
    // header.
    for (TransferSide& side : transferSides(transfer)) {
        const KindDescriptor& k = kind(side.kind);
        const QStringList existing =
            modified ? transferDocumentNumbers(db, k, transfer.header.rkdid) : QStringList();
        // Every stored document of this side receives the same new header and lines, under its own
        // number.
        for (const QString& number : existing) {
            const std::optional<Document> stored = loadDocument(db, k, number);
            // A number whose document cannot be loaded is skipped.
            if (!stored)
                continue;
            DocumentHeader h = side.doc.header;
            h.rkdid = number;
            updateHeader(db, k, stored->header, h);
            replaceLines(db, k, number, stored->lines, side.doc.lines, h.gysid);
        }
        // When the side already exists, no new document is written for it.
        if (!existing.isEmpty())
            continue;
        // With an empty proposal, freeNumber goes straight to the next free number. The transfer's
        // maker is passed as the user id for kinds that append it.
        const QString number = freeNumber(db, k, {}, transfer.header.zdrid);
        // When the second side runs out of numbers, the first side has already been written in
        // this call.
        if (number.isEmpty())
            return false;
        side.doc.header.rkdid = number;
        insertHeader(db, k, side.doc.header);
        insertLines(db, k, number, side.doc.lines, side.doc.header.gysid);
    }
    return true;
}

// Voids the documents of a transfer with it, headers and lines.
void voidTransferDocuments(const QSqlDatabase& db, const QString& transferNumber) {
    // Sets status 4 on the lines, found through their headers' ZKID, LX and QTRKcode, and then on
    // the headers. Nothing is posted here.
    for (const KindId id : {KindId::OtherInbound, KindId::OtherOutbound}) {
        const KindDescriptor& side = kind(id);
        const QString headers = store::Dialect::portableName(side.headerTable);
        const QVariantList key{transferNumber, side.lx, side.generatedQtrkCode};
        store::exec(db,
                    QStringLiteral("UPDATE %1 SET ZT=4 WHERE RKDID IN (SELECT RKDID FROM %2 WHERE "
                                   "ZKID=? AND LX=? AND QTRKcode=?)")
                        .arg(store::Dialect::portableName(side.lineTable), headers),
                    key);
        store::exec(
            db,
            QStringLiteral("UPDATE %1 SET ZT=4 WHERE ZKID=? AND LX=? AND QTRKcode=?").arg(headers),
            key);
    }
}

// Voids the documents a stocktake wrote, headers and lines, and takes their effects out
// into `period` (they posted their own).
void voidStocktakeDocuments(const QSqlDatabase& db, const QString& stocktakeNumber, int period) {
    // Each generated document is loaded, voided and has its effects taken out under its own
    // number.
    for (const KindId id : {KindId::OtherInbound, KindId::OtherOutbound}) {
        const KindDescriptor& side = kind(id);
        for (const QString& number : stocktakeDocumentNumbers(db, side, stocktakeNumber)) {
            const std::optional<Document> stored = loadDocument(db, side, number);
            // A document already voided (ZT 4) is skipped, so its effects are never taken out
            // twice.
            if (!stored || stored->header.zt == 4)
                continue;
            store::exec(db,
                        QStringLiteral("UPDATE %1 SET ZT=4 WHERE RKDID=?")
                            .arg(store::Dialect::portableName(side.headerTable)),
                        {number});
            store::exec(db,
                        QStringLiteral("UPDATE %1 SET ZT=4 WHERE RKDID=?")
                            .arg(store::Dialect::portableName(side.lineTable)),
                        {number});
            ShiftedPostings shifted;
            postEffects(db, side, *stored, period, -1, shifted);
            shifted.write(db, number, period);
        }
    }
}

bool accountSetEnabled(const QSqlDatabase& db) {
    // Reads qy from one GSXX row; any nonzero value counts as enabled.
    return store::scalar(db, QStringLiteral("SELECT qy FROM GSXX LIMIT 1")).toInt() != 0;
}

} // namespace

frame::Prompt generatedDocumentPrompt() {
    return {kWarningTitle, kGeneratedDocument, QString(), int(HeaderField::None), -1, -1, true};
}

frame::Prompt stocktakeDocumentPrompt() {
    return {kWarningTitle,
            kStocktakeDocument,
            QStringLiteral("请作废生成它的盘点单。"),
            int(HeaderField::None),
            -1,
            -1,
            true};
}

frame::Prompt postedStocktakePrompt() {
    return {kWarningTitle,
            QStringLiteral("注意：盘点单已过帐，不能修改!"),
            QStringLiteral("过帐的盘点单只能作废。"),
            int(HeaderField::None),
            -1,
            -1,
            true};
}

// A kind with code 0 generates nothing, so a header's QTRKcode of 0 never matches by that test.
// Stocktake documents count as generated too.
bool isGeneratedDocument(const KindDescriptor& kind, const DocumentHeader& header) {
    return (kind.generatedQtrkCode != 0 && header.qtrkcode == kind.generatedQtrkCode) ||
           isStocktakeDocument(kind, header);
}

bool isStocktakeDocument(const KindDescriptor& kind, const DocumentHeader& header) {
    return kind.stocktakeQtrkCode != 0 && header.qtrkcode == kind.stocktakeQtrkCode;
}

frame::Prompt generatedRefusal(const KindDescriptor& kind, const DocumentHeader& header) {
    // Stocktake documents get the prompt that points to their stocktake; other generated documents
    // get the general one.
    return isStocktakeDocument(kind, header) ? stocktakeDocumentPrompt()
                                             : generatedDocumentPrompt();
}

QString stocktakeMemo(const QString& stocktakeNumber) {
    return QStringLiteral("盘点单 ") + stocktakeNumber;
}

// Same pattern as transferDocumentNumbers, but keyed on PDID and the kind's stocktake code.
QStringList stocktakeDocumentNumbers(const QSqlDatabase& db, const KindDescriptor& side,
                                     const QString& stocktakeNumber) {
    QSqlQuery q =
        store::exec(db,
                    QStringLiteral("SELECT RKDID FROM %1 WHERE PDID=? AND LX=? AND QTRKcode=?")
                        .arg(store::Dialect::portableName(side.headerTable)),
                    {stocktakeNumber, side.lx, side.stocktakeQtrkCode});
    QStringList numbers;
    while (q.next())
        numbers << q.value(0).toString();
    numbers.sort();
    return numbers;
}

// The caller must set the header's RKDID beforehand; no number is looked up here. The document is
// normalised, inserted and posted with +1, and then marked as stored.
void writeGeneratedDocument(const QSqlDatabase& db, const KindDescriptor& kind, Document& doc,
                            int period) {
    normalise(kind, doc, period);
    insertHeader(db, kind, doc.header);
    insertLines(db, kind, doc.header.rkdid, doc.lines, doc.header.gysid);
    ShiftedPostings shifted;
    postEffects(db, kind, doc, period, +1, shifted);
    shifted.write(db, doc.header.rkdid, period);
    doc.stored = true;
}

frame::Prompt carriedDocumentPrompt() {
    return {kWarningTitle,
            QStringLiteral("注意：上年结转的单据只能结算!"),
            QStringLiteral("商品明细在上年的帐套中，不能修改或作废。"),
            int(HeaderField::None),
            -1,
            -1,
            true};
}

// The first ten characters of period 1's QSRQ are read as an ISO date. A missing row gives an
// invalid date, for which isCarriedDocument answers false.
QDate firstPeriodStart(const QSqlDatabase& db) {
    return QDate::fromString(
        store::scalar(db, QStringLiteral("SELECT QSRQ FROM KJQJ WHERE QJ=1")).toString().left(10),
        Qt::ISODate);
}

// For example, a sales outbound dated one day before period 1 starts is carried; a header with an
// invalid date is not.
bool isCarriedDocument(const KindDescriptor& kind, const DocumentHeader& header,
                       const QDate& firstStart) {
    // Only purchase inbound and sales outbound headers are carried; opening stock entered
    // before the enabling may well be dated before the first period.
    return kind.settles && header.rq.isValid() && firstStart.isValid() && header.rq < firstStart;
}

QString transferMemo(const QString& transferNumber) {
    return QStringLiteral("调拔单 ") + transferNumber;
}

// Builds both sides from the transfer's header. The inbound side receives into CKID, and the
// outbound side issues from CCKID. GYSID stays empty, and the totals are copied rather than
// recomputed.
TransferDocuments transferDocuments(const Document& transfer) {
    const DocumentHeader& t = transfer.header;
    auto side = [&](const KindDescriptor& k, const QString& ckid) {
        Document d;
        DocumentHeader& h = d.header;
        h.lx = k.lx;
        h.qtrkcode = k.generatedQtrkCode;
        h.rq = t.rq;
        h.kjqj = t.kjqj;
        h.ckid = ckid;
        h.ywyid = t.ywyid;
        h.zdrid = t.zdrid;
        h.zt = t.zt;
        h.memo = transferMemo(t.rkdid);
        h.zkid = t.rkdid;
        h.totalSL = t.totalSL;
        h.totalJE = t.totalJE;
        for (int i = 0; i < transfer.lines.size(); ++i) {
            const DocumentLine& from = transfer.lines.at(i);
            DocumentLine line;
            // Generated lines are numbered from 0 by position, not by the transfer's HIDs:
            // transfer lines with HIDs 1 and 2 become 0 and 1.
            line.hid = i;
            line.spid = from.spid;
            line.ckid = ckid;
            line.sl = from.sl;
            line.jg = from.jg;
            line.je = from.je;
            line.lx = k.lx;
            line.kjqj = from.kjqj;
            line.zt = t.zt;
            d.lines << line;
        }
        return d;
    };
    return {side(kind(KindId::OtherInbound), t.ckid), side(kind(KindId::OtherOutbound), t.cckid)};
}

void addUnsettled(const QSqlDatabase& db, PartnerTable partner, const QString& gysid,
                  double amount) {
    // For kinds without a partner, no statement is run.
    if (partner == PartnerTable::None)
        return;
    store::exec(db, partnerUnsettledStatement(partner), {amount, gysid});
}

void settleBalance(const QSqlDatabase& db, PartnerTable partner, const QString& gysid,
                   double amount) {
    const QString table = partnerTableName(partner);
    if (table.isEmpty())
        return;
    // Lowers both VJSJE and ZSKJE by the amount: settling 300 takes 300 from each. A negative
    // amount raises both.
    store::exec(
        db, QStringLiteral("UPDATE %1 SET VJSJE=VJSJE-?, ZSKJE=ZSKJE-? WHERE GYSID=?").arg(table),
        {amount, amount, gysid});
}

void addPrepaid(const QSqlDatabase& db, PartnerTable partner, const QString& gysid, double amount) {
    const QString table = partnerTableName(partner);
    if (table.isEmpty())
        return;
    store::exec(db, QStringLiteral("UPDATE %1 SET ZSKJE=ZSKJE+? WHERE GYSID=?").arg(table),
                {amount, gysid});
}

namespace {

// Whether `stored`, the document as stored now, read inside the action's transaction, may
// still be changed by 保存 after 修改 or by 作废: not one a transfer wrote, not one carried
// from last year, and still open (isChangeable); a missing document is stale too.
frame::Result storedMayChange(const QSqlDatabase& db, const KindDescriptor& kind,
                              const std::optional<Document>& stored, bool voiding = false) {
    // The checks run in order: generated, posted stocktake, carried, then missing or no longer
    // changeable. The first one that fails decides the answer.
    if (stored && isGeneratedDocument(kind, stored->header))
        return frame::Result::refused(generatedRefusal(kind, stored->header));
    // A posted stocktake is read-only; voiding it voids its documents with it.
    if (stored && kind.stocktake && stored->header.sfjz != 0 && stored->header.zt == 0) {
        if (voiding)
            return frame::Result::done();
        return frame::Result::refused(postedStocktakePrompt());
    }
    // firstPeriodStart is queried only when a stored document exists.
    if (stored && isCarriedDocument(kind, stored->header, firstPeriodStart(db)))
        return frame::Result::refused(carriedDocumentPrompt());
    if (!stored || !isChangeable(stored->header))
        return frame::Result::failed(kStaleDocument);
    return frame::Result::done();
}

// The documents' side of the numbered save: the stored document re-read and checked, its
// effects taken out and its rows replaced; a new one inserted; then the postings of the
// content as written, a transfer's own documents and the imported orders taken over.
class DocumentAdapter : public RecordAdapter {
public:
    DocumentAdapter(const KindDescriptor& kind, Document& work, int period)
        : m_kind(kind), m_work(work), m_period(period) {}

    const KindDescriptor& rows() const override { return m_kind; }
    // Clears what an earlier attempt gathered, so a new attempt starts with no shifted postings
    // and no stored document.
    void beginAttempt() override {
        m_shifted = ShiftedPostings();
        m_stored.reset();
    }
    frame::Result guard(const QSqlDatabase& db) override {
        // Once the account set is enabled, opening stock can no longer be saved.
        if (m_kind.openingStock && accountSetEnabled(db))
            return frame::Result::failed(kAccountSetEnabled);
        return frame::Result::done();
    }
    frame::Result checkStored(const QSqlDatabase& db) override {
        // The loaded document is kept for replaceStored, which dereferences it. replaceStored
        // therefore needs a checkStored that passed, because a missing document fails the check.
        m_stored = loadDocument(db, m_kind, m_work.header.rkdid);
        return storedMayChange(db, m_kind, m_stored);
    }
    void replaceStored(const QSqlDatabase& db) override {
        // 修改 then 保存: take out what is stored now, then write the new content.
        documents::postEffects(db, m_kind, *m_stored, m_period, -1, m_shifted);
        updateHeader(db, m_kind, m_stored->header, m_work.header);
        replaceLines(db, m_kind, m_work.header.rkdid, m_stored->lines, m_work.lines,
                     m_work.header.gysid);
    }
    void insertNew(const QSqlDatabase& db, const QString& number) override {
        m_work.header.rkdid = number;
        insertHeader(db, m_kind, m_work.header);
        insertLines(db, m_kind, number, m_work.lines, m_work.header.gysid);
    }
    frame::Result postEffects(const QSqlDatabase& db) override {
        // A return stays within what its original still holds; an original keeps what its
        // returns took back. Read after the write, under the write lock.
        if (const frame::Result fits = checkReturn(db, m_kind, m_work); !fits.ok())
            return fits;
        // Only a document that was already stored is checked against the returns taken from it,
        // using the new lines.
        if (m_work.stored)
            if (const frame::Result kept =
                    checkOriginal(db, m_kind, m_work.header.rkdid, &m_work.lines);
                !kept.ok())
                return kept;
        // For a new transfer (stored false) the side documents get new numbers; for a modified one
        // they are rewritten in place.
        if (m_kind.transfer && !writeTransferDocuments(db, m_work, m_work.stored))
            return frame::Result::failed(kNumbersExhausted);
        documents::postEffects(db, m_kind, m_work, m_period, +1, m_shifted);
        // The shifted postings are written under the work's number, which insertNew has set for a
        // new document.
        m_shifted.write(db, m_work.header.rkdid, m_period);
        // Each imported order moves from status 0 to 3. The ZT=0 condition leaves alone an order
        // whose status is no longer 0.
        if (!m_kind.orderHeaderTable.isEmpty())
            for (const QString& order : m_work.importedOrders)
                store::exec(db,
                            QStringLiteral("UPDATE %1 SET ZT=3 WHERE RKDID=? AND ZT=0")
                                .arg(store::Dialect::portableName(m_kind.orderHeaderTable)),
                            {order});
        return frame::Result::done();
    }

private:
    const KindDescriptor& m_kind;
    Document& m_work;
    const int m_period;
    ShiftedPostings m_shifted;
    std::optional<Document> m_stored;
};

} // namespace

frame::Valued<SavedAs> saveDocument(const store::LoginContext& ctx, const KindDescriptor& kind,
                                    Document& doc) {
    // Generated documents are refused before any database work.
    if (isGeneratedDocument(kind, doc.header)) {
        frame::Valued<SavedAs> refused;
        refused.result = frame::Result::refused(generatedRefusal(kind, doc.header));
        return refused;
    }
    // Works on a copy with the current user as maker. The caller's document is replaced only when
    // the save succeeds, so a failed save leaves it unchanged.
    Document work = doc;
    work.header.zdrid = ctx.state.userId;
    normalise(kind, work, ctx.state.period);
    DocumentAdapter adapter(kind, work, ctx.state.period);
    const frame::Valued<SavedAs> result =
        saveNumbered(ctx, adapter, work.stored, work.header.rkdid);
    if (result.ok()) {
        // The number saved under can differ from the one proposed, when that one was taken in the
        // meantime.
        work.header.rkdid = result.value.number;
        work.stored = true;
        work.importedOrders.clear();
        doc = work;
    }
    return result;
}

frame::Result voidDocument(const store::LoginContext& ctx, const KindDescriptor& kind,
                           const QString& number) {
    const QSqlDatabase db = ctx.db();
    try {
        // Every check and write below happens inside this unit of work, and only the final commit
        // completes them. Each early return leaves before the commit.
        store::UnitOfWork uow(db);
        if (const frame::Result open = period::checkLoginPeriod(ctx); !open.ok())
            return open;
        if (kind.openingStock && accountSetEnabled(db))
            return frame::Result::failed(kAccountSetEnabled);
        const std::optional<Document> stored = loadDocument(db, kind, number);
        if (const frame::Result may = storedMayChange(db, kind, stored, true); !may.ok())
            return may;
        // checkOriginal is passed no lines here.
        if (const frame::Result free = checkOriginal(db, kind, number, nullptr); !free.ok())
            return free;
        // Documents generated by a transfer or a stocktake are voided before the document itself.
        if (kind.transfer)
            voidTransferDocuments(db, number);
        if (kind.stocktake)
            voidStocktakeDocuments(db, number, ctx.state.period);
        store::exec(db,
                    QStringLiteral("UPDATE %1 SET ZT=4 WHERE RKDID=?")
                        .arg(store::Dialect::portableName(kind.headerTable)),
                    {number});
        store::exec(db,
                    QStringLiteral("UPDATE %1 SET ZT=4 WHERE RKDID=?")
                        .arg(store::Dialect::portableName(kind.lineTable)),
                    {number});
        ShiftedPostings shifted;
        // `stored` is never empty here, because storedMayChange fails for a missing document. Its
        // effects are taken out with -1 into the login's current period.
        postEffects(db, kind, *stored, ctx.state.period, -1, shifted);
        shifted.write(db, number, ctx.state.period);
        auditRecord(ctx, kind, store::audit::kVoid, number);
        uow.commit();
    } catch (const store::DbError& e) {
        // A database error becomes the kind's void failure message.
        return databaseFailure(kind.voidError, e);
    }
    return frame::Result::done();
}

frame::Result settleQuestion(const QSqlDatabase& db, const KindDescriptor& kind,
                             const Document& doc) {
    double prepaid = 0;
    // The prepaid balance is read outside any transaction; settleDocument checks it again under
    // its unit of work.
    partnerBalances(db, kind.partner, doc.header.gysid, nullptr, &prepaid);
    // A return's amount is owed back by the partner: it settles as a negative amount.
    const double amount = kind.partnerSign * doc.header.totalJE;
    // For example, with prepaid 100.00 and an amount of 120.00 the prompt refuses. A return's
    // negative amount is covered by any prepaid balance that is not below it.
    if (!prepaidCovers(prepaid, amount))
        return frame::Result::refused(shortPrepaidPrompt());
    frame::Result question;
    question.prompt = {kSettleConfirmTitle,
                       QStringLiteral("注意：结算后该单据再不能修改!"),
                       QStringLiteral("结算金额为  ") + shortestNumber(amount) +
                           QStringLiteral("元 请确认!"),
                       int(HeaderField::None),
                       -1,
                       -1,
                       false};
    return question;
}

frame::Result settleDocument(const store::LoginContext& ctx, const KindDescriptor& kind,
                             const QString& number) {
    const QSqlDatabase db = ctx.db();
    try {
        store::UnitOfWork uow(db);
        if (const frame::Result open = period::checkLoginPeriod(ctx); !open.ok())
            return open;
        const std::optional<Document> stored = loadDocument(db, kind, number);
        // The document is read again inside the unit of work, and one that has been settled or
        // changed in the meantime is refused as stale.
        if (!stored || !isUnsettled(stored->header))
            return frame::Result::failed(kStaleDocument);
        double prepaid = 0;
        // A failed balance lookup is answered with the same short-prepaid prompt as a shortfall.
        if (!partnerBalances(db, kind.partner, stored->header.gysid, nullptr, &prepaid) ||
            !prepaidCovers(prepaid, kind.partnerSign * stored->header.totalJE))
            return frame::Result::refused(shortPrepaidPrompt());
        // A settled return raises the prepaid amount: the partner owes its total back.
        settleBalance(db, kind.partner, stored->header.gysid,
                      kind.partnerSign * stored->header.totalJE);
        // The login date is the settlement's date: the partner's statement lists it then.
        store::exec(db,
                    QStringLiteral("UPDATE %1 SET SFJS=1, ZT=1, JSRQ=? WHERE RKDID=?")
                        .arg(store::Dialect::portableName(kind.headerTable)),
                    {ctx.state.loginDate.toString(Qt::ISODate), number});
        auditRecord(ctx, kind, store::audit::kSettle, number);
        uow.commit();
    } catch (const store::DbError& e) {
        return databaseFailure(kind.saveError, e);
    }
    return frame::Result::done();
}

// Kinds without an order table get an empty query.
QString openOrdersQuery(const KindDescriptor& kind) {
    if (kind.orderHeaderTable.isEmpty())
        return {};
    // Names rather than codes, the newest order first: the clerk looks for the order just
    // entered by its partner.
    return QStringLiteral("SELECT h.RKDID, h.RQ, p.GYSM, c.CKMC, y.ywyM, h.totalSL, h.totalJE, "
                          "h.MEMO FROM %1 h LEFT JOIN %2 p ON p.GYSID=h.GYSID "
                          "LEFT JOIN CHANGKU c ON c.CKID=h.CKID "
                          "LEFT JOIN YEWUYUAN y ON y.ywyiD=h.YWYID "
                          "WHERE h.ZT=0 ORDER BY h.RQ DESC, h.RKDID DESC")
        .arg(store::Dialect::portableName(kind.orderHeaderTable),
             store::Dialect::portableName(partnerTableName(kind.partner)));
}

std::optional<OrderData> loadOpenOrder(const QSqlDatabase& db, const KindDescriptor& kind,
                                       const QString& number) {
    // With no order table or an empty number, no query is run.
    if (kind.orderHeaderTable.isEmpty() || number.isEmpty())
        return std::nullopt;
    QSqlQuery h = store::exec(db,
                              QStringLiteral("SELECT RKDID, GYSID, YWYID, CKID, totalSL, totalJE "
                                             "FROM %1 WHERE RKDID=? AND ZT=0")
                                  .arg(store::Dialect::portableName(kind.orderHeaderTable)),
                              {number});
    if (!h.next())
        return std::nullopt;
    OrderData order;
    order.number = h.value(0).toString();
    order.gysid = h.value(1).toString();
    order.ywyid = h.value(2).toString();
    order.ckid = h.value(3).toString();
    order.totalSL = h.value(4).toDouble();
    order.totalJE = h.value(5).toDouble();
    // Voided order lines (ZT 4) are left out, and the rest are read in HID order.
    QSqlQuery l = store::exec(
        db,
        QStringLiteral("SELECT HID, SPID, SL, JG, JE FROM %1 WHERE RKDID=? AND ZT<>4 ORDER BY HID")
            .arg(store::Dialect::portableName(kind.orderLineTable)),
        {number});
    while (l.next()) {
        DocumentLine line;
        line.hid = l.value(0).toInt();
        line.spid = l.value(1).toString();
        line.sl = l.value(2).toDouble();
        line.jg = l.value(3).toDouble();
        line.je = l.value(4).toDouble();
        order.lines << line;
    }
    return order;
}

} // namespace documents
