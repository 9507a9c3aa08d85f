/*
 * Reads documents, a header row plus its lines, from the tables a KindDescriptor names, and
 * answers the lookups around them: stepping through numbers, existence, product by ID or barcode,
 * last partner price, stock, partner balances and number text. Queries are built as text from the
 * kind's table and column names, with values bound in placeholder order. kindFilter appends its
 * value to the list it is given, so it must be called where its placeholder falls. Kinds lacking a
 * column select NULL or 0 in its place, keeping result column indexes fixed.
 */
#include "documents/document.h"

#include "frame/core/money.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSqlQuery>

namespace documents {
namespace {

// Picks the product column read as a line's jgl. Zero selects a literal 0, so the result column
// still exists.
QString priceColumn(PriceSource price) {
    switch (price) {
    case PriceSource::PurchasePrice:
        return QStringLiteral("p.JG");
    case PriceSource::SalesPrice:
        return QStringLiteral("p.XSJG");
    case PriceSource::Zero:
        break;
    }
    return QStringLiteral("0");
}

// Keeps the first ten characters, so a value stored with a time part after the date still parses
// as an ISO date. An unparseable value gives an invalid QDate.
QDate toDate(const QVariant& v) {
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// " AND LX=?" with its value, for kinds whose table has a kind column.
QString kindFilter(const KindDescriptor& kind, QVariantList& values) {
    // An lx of 0 means the table has no kind column, so nothing is added to the text or to the
    // values.
    if (kind.lx == 0)
        return {};
    values << kind.lx;
    return QStringLiteral(" AND LX=?");
}

// Computes one aggregate over the kind's numbers: plain MIN or MAX for first and last, or MIN
// above and MAX below the given number for next and previous. The filter value is added before the
// number, matching the text "1=1 AND LX=? AND <number column>>?", which binds lx first and then
// the number.
QString cursorQuery(const QSqlDatabase& db, const KindDescriptor& kind, const QString& aggregate,
                    const QString& condition, const QString& number) {
    QVariantList values;
    QString where = QStringLiteral("1=1") + kindFilter(kind, values);
    if (!condition.isEmpty()) {
        where +=
            QStringLiteral(" AND ") + store::Dialect::portableName(kind.numberColumn) + condition;
        values << number;
    }
    return store::scalar(db,
                         QStringLiteral("SELECT %1(%2) FROM %3 WHERE %4")
                             .arg(aggregate, store::Dialect::portableName(kind.numberColumn),
                                  store::Dialect::portableName(kind.headerTable), where),
                         values)
        .toString();
}

} // namespace

void lookupHeaderNames(const QSqlDatabase& db, const KindDescriptor& kind, DocumentHeader& h) {
    // A kind without a partner selects no partner name (and binds no partner code), so the
    // other names keep their places.
    const QString partners = partnerTableName(kind.partner);
    QVariantList values;
    if (!partners.isEmpty())
        values << h.gysid;
    // Values follow the placeholders in order: partner when there is one, the two warehouses,
    // salesman, maker, state code, then qtrkcode.
    values << h.ckid << h.cckid << h.ywyid << h.zdrid << h.zt << h.qtrkcode;
    QSqlQuery q = store::exec(
        db,
        QStringLiteral("SELECT %1, (SELECT CKMC FROM CHANGKU WHERE CKID=?), "
                       "(SELECT CKMC FROM CHANGKU WHERE CKID=?), "
                       "(SELECT ywyM FROM YEWUYUAN WHERE ywyiD=?), "
                       "(SELECT USERM FROM Useright WHERE USERID=?), "
                       "(SELECT mean FROM CODE WHERE code=?), (SELECT mean FROM CODE WHERE code=?)")
            .arg(partners.isEmpty()
                     ? QStringLiteral("NULL")
                     : QStringLiteral("(SELECT GYSM FROM %1 WHERE GYSID=?)").arg(partners)),
        values);
    // Column indexes stay the same for every kind because a partnerless kind selects NULL in the
    // first place.
    if (q.next()) {
        h.gysm = q.value(0).toString();
        h.ckm = q.value(1).toString();
        h.cckm = q.value(2).toString();
        h.ywym = q.value(3).toString();
        h.zdrm = q.value(4).toString();
        h.ztCaption = q.value(5).toString();
        // The sub-query for qtrkcode runs even when the code is 0, but its result is only kept
        // when the code is set.
        h.qtrkName = h.qtrkcode ? q.value(6).toString() : QString();
    }
}

void lookupProduct(const QSqlDatabase& db, const KindDescriptor& kind, DocumentLine& line) {
    // The looked-up fields are cleared first, so an empty or unknown product ID leaves no name,
    // unit or price from an earlier product on the line.
    line.spm.clear();
    line.jldw.clear();
    line.jgl = 0;
    line.productKnown = false;
    if (line.spid.isEmpty())
        return;
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT p.SPM, p.JLDW, %1 FROM ShangPin p WHERE "
                                             "p.SpID=?")
                                  .arg(priceColumn(kind.price)),
                              {line.spid});
    if (q.next()) {
        line.spm = q.value(0).toString();
        line.jldw = q.value(1).toString();
        line.jgl = q.value(2).toDouble();
        line.productKnown = true;
    }
}

bool isUnsettled(const DocumentHeader& header) {
    return header.zt == 0 && header.sfjs == 0;
}

bool isChangeable(const DocumentHeader& header) {
    // A document is changeable only while it is unsettled and sfjz is still 0.
    return isUnsettled(header) && header.sfjz == 0;
}

// Always yields 16 columns in the order loadDocument reads them. Non-transfer and non-stocktake
// kinds get NULL or "0, 0" there. The LEFT JOIN keeps lines whose product row is gone; p.SpID is
// then NULL, which marks the product unknown.
QString documentLinesSelect(const KindDescriptor& kind) {
    return QStringLiteral("SELECT l.HID, l.SPID, l.CKID, %1, l.SL, l.JG, l.JE, l.LX, l.KJQJ, l.ZT, "
                          "p.SPM, p.JLDW, %2, p.SpID, %3 FROM %4 l LEFT JOIN ShangPin p "
                          "ON p.SpID=l.SPID WHERE l.RKDID=? ORDER BY l.HID")
        .arg(kind.transfer ? QStringLiteral("l.CCKID") : QStringLiteral("NULL"),
             priceColumn(kind.price),
             kind.stocktake ? QStringLiteral("l.ZMSL, l.SPSL") : QStringLiteral("0, 0"),
             store::Dialect::portableName(kind.lineTable));
}

std::optional<Document> loadDocument(const QSqlDatabase& db, const KindDescriptor& kind,
                                     const QString& number) {
    // An empty number is not queried and counts as not found.
    if (number.isEmpty())
        return std::nullopt;
    const bool transfer = kind.transfer;
    const bool sfjz = kind.hasSfjz;
    // Both the QTRKcode column and the ZKID, PDID and YDID columns depend on the same
    // transfer-link flag.
    const bool code = kind.hasTransferLink;
    const bool zkid = kind.hasTransferLink;
    QVariantList values{number};
    const QString filter = kindFilter(kind, values);
    // The number is bound first, then the kind value for the trailing " AND LX=?" that kindFilter
    // appended.
    QSqlQuery h = store::exec(
        db,
        QStringLiteral(
            "SELECT RKDID, LX, RQ, KJQJ, CKID, %1, GYSID, YWYID, ZDRID, SHRID, ZT, SFJS, "
            "%2, %3, MEMO, totalSL, totalJE, %4, %5, %6, %7 FROM %8 WHERE RKDID=?%9")
            .arg(transfer ? QStringLiteral("CCKID") : QStringLiteral("NULL"),
                 sfjz ? QStringLiteral("SFJz") : QStringLiteral("0"),
                 code ? QStringLiteral("QTRKcode") : QStringLiteral("0"),
                 zkid ? QStringLiteral("ZKID") : QStringLiteral("NULL"),
                 zkid ? QStringLiteral("PDID") : QStringLiteral("NULL"),
                 kind.stocktake ? QStringLiteral("SPLID") : QStringLiteral("NULL"),
                 zkid ? QStringLiteral("YDID") : QStringLiteral("NULL"),
                 store::Dialect::portableName(kind.headerTable), filter),
        values);
    if (!h.next())
        return std::nullopt;
    Document doc;
    doc.stored = true;
    DocumentHeader& d = doc.header;
    d.rkdid = h.value(0).toString();
    d.lx = h.value(1).toInt();
    d.rq = toDate(h.value(2));
    d.kjqj = h.value(3).toInt();
    d.ckid = h.value(4).toString();
    d.cckid = h.value(5).toString();
    d.gysid = h.value(6).toString();
    d.ywyid = h.value(7).toString();
    d.zdrid = h.value(8).toString();
    d.shrid = h.value(9).toString();
    d.zt = h.value(10).toInt();
    d.sfjs = h.value(11).toInt();
    d.sfjz = h.value(12).toInt();
    d.qtrkcode = h.value(13).toInt();
    d.memo = h.value(14).toString();
    d.totalSL = h.value(15).toDouble();
    d.totalJE = h.value(16).toDouble();
    d.zkid = h.value(17).toString();
    d.pdid = h.value(18).toString();
    d.splid = h.value(19).toString();
    d.ydid = h.value(20).toString();
    lookupHeaderNames(db, kind, d);

    // Lines are matched by the header's stored number and come back in HID order.
    QSqlQuery l = store::exec(db, documentLinesSelect(kind), {d.rkdid});
    while (l.next()) {
        DocumentLine line;
        line.hid = l.value(0).toInt();
        line.spid = l.value(1).toString();
        line.ckid = l.value(2).toString();
        line.cckid = l.value(3).toString();
        line.sl = l.value(4).toDouble();
        line.jg = l.value(5).toDouble();
        line.je = l.value(6).toDouble();
        line.lx = l.value(7).toInt();
        line.kjqj = l.value(8).toInt();
        line.zt = l.value(9).toInt();
        line.spm = l.value(10).toString();
        line.jldw = l.value(11).toString();
        line.jgl = l.value(12).toDouble();
        line.productKnown = !l.value(13).isNull();
        line.zmsl = l.value(14).toDouble();
        line.spsl = l.value(15).toDouble();
        doc.lines << line;
    }
    return doc;
}

QString firstNumber(const QSqlDatabase& db, const KindDescriptor& kind) {
    return cursorQuery(db, kind, QStringLiteral("MIN"), {}, {});
}

QString lastNumber(const QSqlDatabase& db, const KindDescriptor& kind) {
    return cursorQuery(db, kind, QStringLiteral("MAX"), {}, {});
}

// The comparison is strict, so the given number itself is never returned.
QString nextNumberAfter(const QSqlDatabase& db, const KindDescriptor& kind, const QString& number) {
    return cursorQuery(db, kind, QStringLiteral("MIN"), QStringLiteral(">?"), number);
}

QString previousNumberBefore(const QSqlDatabase& db, const KindDescriptor& kind,
                             const QString& number) {
    return cursorQuery(db, kind, QStringLiteral("MAX"), QStringLiteral("<?"), number);
}

bool documentExists(const QSqlDatabase& db, const KindDescriptor& kind, const QString& number) {
    if (number.isEmpty())
        return false;
    QVariantList values{number};
    const QString filter = kindFilter(kind, values);
    // A match is taken to be a valid value coming back from the scalar query.
    return store::scalar(db,
                         QStringLiteral("SELECT 1 FROM %1 WHERE %2=?%3")
                             .arg(store::Dialect::portableName(kind.headerTable),
                                  store::Dialect::portableName(kind.numberColumn), filter),
                         values)
        .isValid();
}

// Resolves typed text to a product ID. An exact ID match wins, even if the same text is another
// product's barcode; otherwise the barcode column is searched. byBarcode is cleared up front, so
// it is defined on every return, and it is set only when a barcode found the product.
QString productOfCode(const QSqlDatabase& db, const QString& code, bool* byBarcode) {
    if (byBarcode)
        *byBarcode = false;
    if (code.isEmpty())
        return {};
    if (store::scalar(db, QStringLiteral("SELECT 1 FROM ShangPin WHERE SpID=?"), {code}).isValid())
        return code;
    // The condition of the barcode's partial index is repeated so that the index is used.
    const QVariant spid =
        store::scalar(db,
                      QStringLiteral("SELECT SpID FROM ShangPin WHERE TXM=? AND ") +
                          store::nonEmptyCondition(QStringLiteral("TXM"), store::Dialect::of(db)),
                      {code});
    if (!spid.isValid())
        return {};
    if (byBarcode)
        *byBarcode = true;
    return spid.toString();
}

namespace {

// The kind whose documents hold the prices of business with the partner.
const KindDescriptor* priceKind(PartnerTable partner) {
    // Suppliers map to purchase inbound documents and customers to sales outbound ones. No partner
    // gives null, which the callers below treat as having no price history.
    switch (partner) {
    case PartnerTable::Supplier:
        return &kind(KindId::PurchaseInbound);
    case PartnerTable::Customer:
        return &kind(KindId::SalesOutbound);
    case PartnerTable::None:
        break;
    }
    return nullptr;
}

} // namespace

QString lastPriceStatement(PartnerTable partner) {
    const KindDescriptor* k = priceKind(partner);
    if (!k)
        return {};
    // Walks the product's lines with the partner, of the kind, newest first on the index
    // (SPID, GYSID, LX, RKDID, HID) and stops at the first one not void: the cost does not grow
    // with the years of documents behind it.
    return QStringLiteral("SELECT l.JG, h.RQ, h.RKDID FROM %1 l JOIN %2 h ON h.RKDID = l.RKDID "
                          "WHERE l.SPID = ? AND l.GYSID = ? AND l.LX = ? AND l.RKDID <> ? "
                          "AND COALESCE(l.ZT, 0) <> 4 AND COALESCE(h.ZT, 0) <> 4 "
                          "ORDER BY l.RKDID DESC, l.HID DESC LIMIT 1")
        .arg(k->lineTable, k->headerTable);
}

std::optional<LastPrice> lastPrice(const QSqlDatabase& db, PartnerTable partner,
                                   const QString& gysid, const QString& spid,
                                   const QString& exceptNumber) {
    const KindDescriptor* k = priceKind(partner);
    if (!k || gysid.isEmpty() || spid.isEmpty())
        return std::nullopt;
    // The values are bound in placeholder order: product, partner, the price kind's lx, then the
    // number to skip, so the document being edited never supplies its own last price.
    QSqlQuery q = store::exec(db, lastPriceStatement(partner), {spid, gysid, k->lx, exceptNumber});
    if (!q.next())
        return std::nullopt;
    return LastPrice{q.value(0).toDouble(), toDate(q.value(1)), q.value(2).toString()};
}

double stockOf(const QSqlDatabase& db, const QString& ckid, const QString& spid, bool* hasRow) {
    const QVariant v = store::scalar(
        db, QStringLiteral("SELECT kcs FROM KuCun WHERE ckid=? AND spid=?"), {ckid, spid});
    // hasRow tells a missing stock row apart from a row holding 0; both read as 0.
    if (hasRow)
        *hasRow = v.isValid();
    return v.toDouble();
}

// An empty name stands for no partner, and callers test for it rather than for the enum.
QString partnerTableName(PartnerTable partner) {
    switch (partner) {
    case PartnerTable::Supplier:
        return QStringLiteral("GonYinShang");
    case PartnerTable::Customer:
        return QStringLiteral("KeHu");
    case PartnerTable::None:
        break;
    }
    return {};
}

bool partnerBalances(const QSqlDatabase& db, PartnerTable partner, const QString& gysid,
                     double* unsettled, double* prepaid) {
    const QString table = partnerTableName(partner);
    // Returns false with the outputs untouched when there is no partner table, no code or no row.
    // Both partner tables are keyed by a GYSID column.
    if (table.isEmpty() || gysid.isEmpty())
        return false;
    QSqlQuery q = store::exec(
        db, QStringLiteral("SELECT VJSJE, ZSKJE FROM %1 WHERE GYSID=?").arg(table), {gysid});
    if (!q.next())
        return false;
    if (unsettled)
        *unsettled = q.value(0).toDouble();
    if (prepaid)
        *prepaid = q.value(1).toDouble();
    return true;
}

QString companyName(const QSqlDatabase& db) {
    // LIMIT 1 makes the query return a single row even if GSXX holds several.
    return store::scalar(db, QStringLiteral("SELECT GSQC FROM GSXX LIMIT 1")).toString();
}

QString digitText(double value) {
    // Two decimals rounded at the fen as amounts are (1.005 -> "101").
    QString text = frame::money::text(value);
    // The money text is expected to carry two decimals. "-0.50" loses its sign, becomes ".50" and
    // then "50", and gets the sign back as "-50". "12.34" gives "1234".
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    if (text.startsWith(QStringLiteral("0.")))
        text.remove(0, 1);
    text.remove(QLatin1Char('.'));
    // "-0.00" is shown as 0.
    if (negative && text != QStringLiteral("00"))
        text.prepend(QLatin1Char('-'));
    return text;
}

QString shortestNumber(double value) {
    // Zero is tested first so that -0.0 prints as "0". Other values get up to 15 significant
    // digits with trailing zeros dropped, so 2.50 gives "2.5".
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

} // namespace documents
