/*
 * Enforces the return-quantity rule by querying the header and line tables of each kind.
 * returnedOf sums, per product, what the returns of one original took back. loadOriginal merges
 * the original's lines per product and attaches those sums. checkReturn and checkOriginal compare
 * a document's per-product totals (from quantities) against them with a small tolerance.
 * originalsQuery only builds SQL text, and returnKindOf searches the kind table. All reads go
 * through store::exec on the caller's connection, so they run inside whatever transaction the
 * caller holds.
 */
#include "documents/returnable.h"

#include "store/dialect.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>

namespace documents {
namespace {

// Table names are spliced into the SQL text rather than bound, so each one goes through the
// dialect's portable naming first.
QString table(const QString& name) {
    return store::Dialect::portableName(name);
}

// A quantity above `limit` by more than what adding doubles leaves behind.
bool exceeds(double quantity, double limit) {
    // Summed doubles land slightly off, such as 0.1 + 0.2 just above 0.3, so an equal quantity
    // must not count as exceeding. With a limit of 3, a quantity of 3.0000004 passes and 3.00001
    // fails.
    return quantity > limit + 1e-6;
}

// Per product, the quantity the non-void returns of `returnKind` naming `original` took back,
// leaving out the return `except`.
std::map<QString, double> returnedOf(const QSqlDatabase& db, const KindDescriptor& returnKind,
                                     const QString& original, const QString& except) {
    std::map<QString, double> returned;
    // The values follow the order of the ? marks: YDID, then LX, then the left-out RKDID only when
    // the %3 clause adds its third placeholder.
    QVariantList values{original, returnKind.lx};
    if (!except.isEmpty())
        values << except;
    // The join keeps only returns of this kind that name the original and whose status is not 4,
    // and GROUP BY yields one row per product.
    QSqlQuery q =
        store::exec(db,
                    QStringLiteral("SELECT l.SPID, SUM(l.SL) FROM %1 l JOIN %2 h ON "
                                   "h.RKDID=l.RKDID WHERE h.YDID=? AND h.LX=? AND "
                                   "h.ZT<>4%3 GROUP BY l.SPID")
                        .arg(table(returnKind.lineTable), table(returnKind.headerTable),
                             except.isEmpty() ? QString() : QStringLiteral(" AND h.RKDID<>?")),
                    values);
    // A product that no return took back gets no entry, and the callers read an absent product as
    // zero.
    while (q.next())
        returned[q.value(0).toString()] += q.value(1).toDouble();
    return returned;
}

// Per product, the quantities of `lines`.
std::map<QString, double> quantities(const QVector<DocumentLine>& lines) {
    std::map<QString, double> out;
    // A product on several lines is summed; two lines of SP1 with 2 and 3 give SP1 → 5, the figure
    // the returnable rule compares.
    for (const DocumentLine& line : lines)
        out[line.spid] += line.sl;
    return out;
}

QString quantityText(double value) {
    // Twelve significant digits in 'g' form print 3 as "3" and 2.5 as "2.5", which hides the tiny
    // residue of summed doubles in the message.
    return QString::number(value, 'g', 12);
}

} // namespace

std::optional<OriginalData> loadOriginal(const QSqlDatabase& db, const KindDescriptor& returnKind,
                                         const QString& number, const QString& except) {
    // Without an original kind or a number there is nothing to load, and callers treat nullopt as
    // a missing original.
    if (!returnKind.hasOriginal || number.isEmpty())
        return std::nullopt;
    const KindDescriptor& original = kind(returnKind.originalKind);
    // The original must carry its kind's LX and a status other than 4; any other row counts as no
    // original.
    QSqlQuery h = store::exec(db,
                              QStringLiteral("SELECT RKDID, GYSID, YWYID, CKID FROM %1 WHERE "
                                             "RKDID=? AND LX=? AND ZT<>4")
                                  .arg(table(original.headerTable)),
                              {number, original.lx});
    if (!h.next())
        return std::nullopt;
    OriginalData data;
    data.number = h.value(0).toString();
    data.gysid = h.value(1).toString();
    data.ywyid = h.value(2).toString();
    data.ckid = h.value(3).toString();
    // ORDER BY HID keeps the products in the original's line order, and the lines that
    // importOriginal appends follow that order.
    QSqlQuery l =
        store::exec(db,
                    QStringLiteral("SELECT SPID, SL, JG FROM %1 WHERE RKDID=? ORDER BY HID")
                        .arg(table(original.lineTable)),
                    {number});
    while (l.next()) {
        const QString spid = l.value(0).toString();
        // Repeat lines of a product merge into one entry that keeps the first line's price and
        // adds the quantities; SP1×2 at 10 and SP1×3 at 12 give original 5 with jg 10.
        auto it = std::find_if(data.lines.begin(), data.lines.end(),
                               [&](const ReturnableLine& r) { return r.spid == spid; });
        if (it == data.lines.end()) {
            ReturnableLine line;
            line.spid = spid;
            line.jg = l.value(2).toDouble();
            data.lines << line;
            // The iterator is re-taken after the append because appending to the QVector may
            // reallocate and invalidate the one from find_if.
            it = data.lines.end() - 1;
        }
        it->original += l.value(1).toDouble();
    }
    // Only the returned sums are attached here, and returnable() does the subtraction later;
    // products that no return touched keep returned at 0.
    const std::map<QString, double> returned = returnedOf(db, returnKind, number, except);
    for (ReturnableLine& line : data.lines) {
        const auto r = returned.find(line.spid);
        if (r != returned.end())
            line.returned = r->second;
    }
    return data;
}

QString originalsQuery(const KindDescriptor& returnKind, bool partnerBound) {
    // A kind with no original yields an empty query.
    if (!returnKind.hasOriginal)
        return {};
    const KindDescriptor& original = kind(returnKind.originalKind);
    // Names rather than codes and the newest document first, as the order chooser: the goods
    // that come back most often came lately.
    return QStringLiteral("SELECT h.RKDID, h.RQ, p.GYSM, c.CKMC, y.ywyM, h.totalSL, h.totalJE, "
                          "h.MEMO FROM %1 h LEFT JOIN %2 p ON p.GYSID=h.GYSID "
                          "LEFT JOIN CHANGKU c ON c.CKID=h.CKID "
                          "LEFT JOIN YEWUYUAN y ON y.ywyiD=h.YWYID "
                          "WHERE h.LX=%3 AND h.ZT<>4%4 ORDER BY h.RQ DESC, h.RKDID DESC")
        .arg(table(original.headerTable), table(partnerTableName(original.partner)),
             QString::number(original.lx),
             partnerBound ? QStringLiteral(" AND h.GYSID=?") : QString());
}

frame::Result checkReturn(const QSqlDatabase& db, const KindDescriptor& returnKind,
                          const Document& doc) {
    // A return that names no original is not limited, so it passes.
    if (!returnKind.hasOriginal || doc.header.ydid.isEmpty())
        return frame::Result::done();
    // The return's own number is left out, so the stored lines of a modified return do not count
    // against themselves.
    const std::optional<OriginalData> original =
        loadOriginal(db, returnKind, doc.header.ydid, doc.header.rkdid);
    if (!original)
        return frame::Result::failed(kOriginalMissing);
    if (original->gysid != doc.header.gysid)
        return frame::Result::failed(
            QStringLiteral("原单的%1与退货单的不同!").arg(returnKind.partnerLabel));
    // Each product is totalled over the return first, so two lines of one product are checked
    // together. A product missing from the original has returnable 0. With original 5, returned 2
    // and this return 4, the check 4 > 3 + 1e-6 fails, and 5, 2 and 3 appear in the message.
    for (const auto& [spid, sl] : quantities(doc.lines)) {
        const auto it = std::find_if(original->lines.cbegin(), original->lines.cend(),
                                     [&](const ReturnableLine& r) { return r.spid == spid; });
        const double returnable = it == original->lines.cend() ? 0 : it->returnable();
        if (exceeds(sl, returnable))
            return frame::Result::failed(
                kReturnExceeds +
                QStringLiteral("\n商品 %1：原单 %2，已退 %3，可退 %4")
                    .arg(spid, quantityText(it == original->lines.cend() ? 0 : it->original),
                         quantityText(it == original->lines.cend() ? 0 : it->returned),
                         quantityText(returnable)));
    }
    return frame::Result::done();
}

frame::Result checkOriginal(const QSqlDatabase& db, const KindDescriptor& kind,
                            const QString& number, const QVector<DocumentLine>* lines) {
    const KindDescriptor* returnKind = returnKindOf(kind);
    // A kind that no return kind points at has nothing to check.
    if (!returnKind || number.isEmpty())
        return frame::Result::done();
    // No return is left out here, so every recorded return of the original counts.
    const std::map<QString, double> returned = returnedOf(db, *returnKind, number, {});
    // With no returns recorded, both a save and a void pass.
    if (returned.empty())
        return frame::Result::done();
    // A null lines pointer stands for a void, and a void is refused while returns exist.
    if (!lines)
        return frame::Result::failed(kOriginalHasReturns);
    const std::map<QString, double> kept = quantities(*lines);
    // The loop runs over the returned products, so a product dropped from the original counts as 0
    // kept; returned SP1 3 against a kept 2 is refused.
    for (const auto& [spid, sl] : returned) {
        const auto it = kept.find(spid);
        const double now = it == kept.end() ? 0 : it->second;
        if (exceeds(sl, now))
            return frame::Result::failed(
                kOriginalBelowReturns +
                QStringLiteral("\n商品 %1：已退 %2").arg(spid, quantityText(sl)));
    }
    return frame::Result::done();
}

const KindDescriptor* returnKindOf(const KindDescriptor& kind) {
    // The first kind in kinds() order whose originalKind equals this kind's id is the answer.
    for (const KindDescriptor& k : kinds())
        if (k.hasOriginal && k.originalKind == kind.id)
            return &k;
    return nullptr;
}

} // namespace documents
