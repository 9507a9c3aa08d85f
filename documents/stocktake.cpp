/*
 * Supports the stocktake kind. It generates lines from current stock with their book quantity and
 * average cost, and keeps counted minus book as each line's quantity and amount. Posting runs in
 * one unit of work: it checks the login period and the stored stocktake's state, then compares the
 * book quantities with current stock. When they differ it refuses and returns the list of moved
 * products. Otherwise it writes the surpluses as an other-inbound document and the shortages as an
 * other-outbound one, and marks the stocktake posted. After a refusal, refreshStocktakeBook moves
 * the book quantities to current stock and saves the stocktake again, so posting can be retried.
 */
#include "documents/stocktake.h"

#include "documents/kinds.h"
#include "documents/numbering.h"
#include "documents/posting.h"

#include "period/closing.h"
#include "store/dialect.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <map>

namespace documents {
namespace {

// At most this many products are named in the movement prompt.
constexpr int kNamedMovements = 10;

// Two quantities are the same stock when they differ by less than this: stock is a sum of
// doubles, added in another order than the stocktake read it.
bool sameStock(double a, double b) {
    // The tolerance is relative for large values and absolute below 1. 1000 and 1000.0005 differ
    // by 0.0005 ≤ 0.001 and count as the same stock; 0 and 0.000002 differ by more than 1e-6 and
    // do not.
    return std::abs(a - b) <= 1e-6 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

QString placeholders(int n) {
    // placeholders(3) gives ?,?,? and 0 gives an empty string; the callers leave the IN clause out
    // for 0.
    return QStringList(n, QStringLiteral("?")).join(QLatin1Char(','));
}

// Book and counted quantities of the lines, per product (a product typed twice counts its
// lines together).
std::map<QString, double> bookByProduct(const Document& stocktake) {
    std::map<QString, double> book;
    for (const DocumentLine& line : stocktake.lines)
        if (!line.spid.isEmpty())
            book[line.spid] += line.zmsl;
    return book;
}

void recomputeTotals(Document& doc) {
    double sl = 0, je = 0;
    for (const DocumentLine& line : doc.lines) {
        sl += line.sl;
        je += line.je;
    }
    doc.header.totalSL = sl;
    doc.header.totalJE = je;
}

// The document of one side of a posted stocktake: the lines whose difference has `sign`,
// as positive quantities.
Document differenceDocument(const KindDescriptor& side, const Document& stocktake, int sign,
                            const QString& userId, int period) {
    Document d;
    DocumentHeader& h = d.header;
    const DocumentHeader& t = stocktake.header;
    h.lx = side.lx;
    h.qtrkcode = side.stocktakeQtrkCode;
    h.rq = t.rq;
    h.kjqj = period;
    h.ckid = t.ckid;
    h.ywyid = t.ywyid;
    h.zdrid = userId;
    h.memo = stocktakeMemo(t.rkdid);
    // PDID holds the stocktake's number on the generated document.
    h.pdid = t.rkdid;
    int hid = 0;
    for (const DocumentLine& from : stocktake.lines) {
        // Sign +1 keeps the surpluses (SL > 0) and sign -1 the shortages, turned positive. SL -3
        // at price 2 becomes an outbound line of 3 with JE 6. Lines without a difference go to
        // neither side.
        if (from.spid.isEmpty() || from.sl * sign <= 0)
            continue;
        DocumentLine line;
        // Lines are renumbered from 1, since only some of the stocktake's lines are taken.
        line.hid = ++hid;
        line.spid = from.spid;
        line.ckid = t.ckid;
        line.sl = from.sl * sign;
        line.jg = from.jg;
        line.je = line.sl * line.jg;
        line.kjqj = period;
        d.lines << line;
    }
    return d;
}

} // namespace

QString productCostSelect() {
    // The cost is (qcje+rkje+qtrkje) over (qcsl+rksl+qtrksl) of the period's jxc row. NULLIF turns
    // a zero quantity into NULL and a missing row also gives NULL, so COALESCE falls back to the
    // product's JG. The parameters are period, warehouse, product.
    return QStringLiteral("SELECT p.SPM, p.JLDW, COALESCE((j.qcje+j.rkje+j.qtrkje)/"
                          "NULLIF(j.qcsl+j.rksl+j.qtrksl, 0), p.JG) FROM ShangPin p "
                          "LEFT JOIN jxc j ON j.kjqj=? AND j.ckid=? AND j.spid=p.SpID "
                          "WHERE p.SpID=?");
}

QStringList categoryWithSubcategories(const QSqlDatabase& db, const QString& splid) {
    // Categories are read in code order, in which a category's subtree follows it directly, with
    // JB as its level.
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT SPLID, JB FROM Splei ORDER BY SPLID"));
    QStringList codes;
    int level = -1;
    while (q.next()) {
        const QString code = q.value(0).toString();
        const int jb = q.value(1).toInt();
        if (level < 0) {
            if (code == splid) {
                level = jb;
                codes << code;
            }
            continue;
        }
        // The categories after it in code order with a deeper level are its subtree.
        if (jb <= level)
            break;
        codes << code;
    }
    // A code missing from Splei is returned alone, so the query still filters by it instead of
    // reading every category.
    if (codes.isEmpty() && !splid.isEmpty())
        codes << splid;
    return codes;
}

QString bookLinesSelect(int categories) {
    const QString category =
        categories > 0 ? QStringLiteral(" AND p.SPLID IN (%1)").arg(placeholders(categories))
                       : QString();
    // The parameters are period, warehouse, then the category codes. Only products with a KuCun
    // row in that warehouse appear.
    return QStringLiteral("SELECT k.spid, p.SPM, p.JLDW, k.kcs, "
                          "COALESCE((j.qcje+j.rkje+j.qtrkje)/NULLIF(j.qcsl+j.rksl+j.qtrksl, 0), "
                          "p.JG) FROM KuCun k JOIN ShangPin p ON p.SpID=k.spid "
                          "LEFT JOIN jxc j ON j.kjqj=? AND j.ckid=k.ckid AND j.spid=k.spid "
                          "WHERE k.ckid=?%1 ORDER BY p.SPLID, k.spid")
        .arg(category);
}

QVector<DocumentLine> generateStocktakeLines(const QSqlDatabase& db, const QString& ckid,
                                             const QString& splid, int period) {
    const QStringList categories =
        splid.isEmpty() ? QStringList() : categoryWithSubcategories(db, splid);
    QVariantList values{period, ckid};
    for (const QString& code : categories)
        values << code;
    QSqlQuery q = store::exec(db, bookLinesSelect(int(categories.size())), values);
    QVector<DocumentLine> lines;
    while (q.next()) {
        DocumentLine line;
        // hid numbers the lines from 1 in the query's category-then-product order.
        line.hid = int(lines.size()) + 1;
        line.spid = q.value(0).toString();
        line.spm = q.value(1).toString();
        line.jldw = q.value(2).toString();
        line.productKnown = true;
        line.ckid = ckid;
        line.zmsl = q.value(3).toDouble();
        // Counted starts equal to book, so an untouched line counts its book quantity.
        line.spsl = line.zmsl;
        line.jg = q.value(4).toDouble();
        line.jgl = line.jg;
        line.kjqj = period;
        lines << line;
    }
    return lines;
}

std::optional<DocumentLine> stocktakeLine(const QSqlDatabase& db, const QString& ckid,
                                          const QString& spid, int period) {
    QSqlQuery q = store::exec(db, productCostSelect(), {period, ckid, spid});
    // No row means the product is not in ShangPin. A product without a jxc row still comes back,
    // priced at JG.
    if (!q.next())
        return std::nullopt;
    DocumentLine line;
    line.spid = spid;
    line.spm = q.value(0).toString();
    line.jldw = q.value(1).toString();
    line.productKnown = true;
    line.ckid = ckid;
    line.jg = q.value(2).toDouble();
    line.jgl = line.jg;
    line.zmsl = stockOf(db, ckid, spid);
    line.spsl = line.zmsl;
    line.kjqj = period;
    return line;
}

QString setCounted(DocumentLine& line, double counted) {
    // A negative count is refused with kCountedNegative and leaves the line unchanged; success
    // returns an empty string.
    if (counted < 0)
        return kCountedNegative;
    line.spsl = counted;
    // Book 10, counted 7, price 2.5 give SL -3 and JE -7.5.
    line.sl = line.spsl - line.zmsl;
    line.je = line.sl * line.jg;
    return {};
}

void setBook(DocumentLine& line, double book) {
    line.zmsl = book;
    // The counted quantity stays; only the difference follows the new book quantity.
    line.sl = line.spsl - line.zmsl;
    line.je = line.sl * line.jg;
}

QString scopeStockSelect(int categories) {
    // Unlike bookLinesSelect it takes no period: the parameters are warehouse, then the category
    // codes.
    return QStringLiteral("SELECT k.spid, p.SPM, k.kcs FROM KuCun k JOIN ShangPin p ON "
                          "p.SpID=k.spid WHERE k.ckid=?%1")
        .arg(categories == 0
                 ? QString()
                 : QStringLiteral(" AND p.SPLID IN (%1)").arg(placeholders(categories)));
}

QString stocktakePostedStatement() {
    // SFJz=1 is what postStocktake checks to refuse a second posting.
    return QStringLiteral("UPDATE %1 SET SFJz=1 WHERE RKDID=?")
        .arg(store::Dialect::portableName(kind(KindId::Stocktake).headerTable));
}

QVector<StocktakeMovement> stocktakeMovements(const QSqlDatabase& db, const Document& stocktake) {
    const std::map<QString, double> book = bookByProduct(stocktake);
    const DocumentHeader& h = stocktake.header;
    const QStringList categories =
        h.splid.isEmpty() ? QStringList() : categoryWithSubcategories(db, h.splid);
    // The stock of the stocktake's scope, read in one go: the products it has rows for.
    QVariantList values{h.ckid};
    for (const QString& code : categories)
        values << code;
    QSqlQuery q = store::exec(db, scopeStockSelect(int(categories.size())), values);
    std::map<QString, StocktakeMovement> moved;
    // seen marks every product the scope query returned, moved or not, so the second loop only
    // reads products outside it.
    std::map<QString, bool> seen;
    while (q.next()) {
        const QString spid = q.value(0).toString();
        const double stock = q.value(2).toDouble();
        const auto it = book.find(spid);
        seen[spid] = true;
        if (it == book.end()) {
            // Scope stock the lines do not list counts as moved when it is not 0. It gets book 0
            // and onLines false, so applyMovements adds a line for it.
            if (!sameStock(stock, 0))
                moved[spid] = {spid, q.value(1).toString(), 0, stock, false};
            continue;
        }
        if (!sameStock(stock, it->second))
            moved[spid] = {spid, q.value(1).toString(), it->second, stock, true};
    }
    // Lines of products outside the scope's stock rows (typed in, or their row gone).
    for (const DocumentLine& line : stocktake.lines) {
        // Products the scope query covered are skipped. book.at cannot throw, because every line
        // with a product put its spid into book.
        if (line.spid.isEmpty() || seen.count(line.spid) || moved.count(line.spid))
            continue;
        const double stock = stockOf(db, h.ckid, line.spid);
        const double onBook = book.at(line.spid);
        if (!sameStock(stock, onBook))
            moved[line.spid] = {line.spid, line.spm, onBook, stock, true};
    }
    QVector<StocktakeMovement> out;
    // The map orders the result by product code.
    for (const auto& entry : moved)
        out << entry.second;
    return out;
}

frame::Prompt movementPrompt(const QVector<StocktakeMovement>& movements) {
    QStringList named;
    // A list of 13 movements names the first 10 and adds a line counting the other 3.
    for (int i = 0; i < movements.size() && i < kNamedMovements; ++i) {
        const StocktakeMovement& m = movements.at(i);
        named << QStringLiteral("%1 %2：帐面 %3 → 现存 %4")
                     .arg(m.spid, m.spm, shortestNumber(m.book), shortestNumber(m.stock));
    }
    if (movements.size() > kNamedMovements)
        named << QStringLiteral("另有 %1 种商品").arg(movements.size() - kNamedMovements);
    return {kBusinessTitle,
            QStringLiteral("注意：盘点期间仓库有出入库!"),
            named.join(QLatin1Char('\n')) +
                QStringLiteral("\n请刷新这些商品的帐面数量，或取消过帐。"),
            int(HeaderField::None),
            -1,
            -1,
            true};
}

void applyMovements(const QSqlDatabase& db, Document& stocktake,
                    const QVector<StocktakeMovement>& movements, int period) {
    // Added lines continue after the highest existing hid.
    int hid = 0;
    for (const DocumentLine& line : stocktake.lines)
        hid = std::max(hid, line.hid);
    for (const StocktakeMovement& m : movements) {
        if (m.onLines) {
            // A product on several lines: the first carries the book quantity.
            bool first = true;
            for (DocumentLine& line : stocktake.lines) {
                if (line.spid != m.spid)
                    continue;
                // Only the first line keeps the book quantity, so the product's lines still sum to
                // current stock: stock 8 over two lines gives book 8 and 0.
                setBook(line, first ? m.stock : 0);
                first = false;
            }
            continue;
        }
        std::optional<DocumentLine> line = stocktakeLine(db, stocktake.header.ckid, m.spid, period);
        // A product missing from ShangPin gets no line.
        if (!line)
            continue;
        line->hid = ++hid;
        stocktake.lines << *line;
    }
    recomputeTotals(stocktake);
}

frame::Valued<StocktakePosting> postStocktake(const store::LoginContext& ctx,
                                              const QString& number) {
    frame::Valued<StocktakePosting> out;
    const KindDescriptor& k = kind(KindId::Stocktake);
    const QSqlDatabase db = ctx.db();
    try {
        // Everything from the period check to the posted mark runs in this unit, and each early
        // return leaves before commit().
        store::UnitOfWork uow(db);
        if (const frame::Result open = period::checkLoginPeriod(ctx); !open.ok()) {
            out.result = open;
            return out;
        }
        const std::optional<Document> stocktake = loadDocument(db, k, number);
        if (!stocktake) {
            out.result = frame::Result::failed(kStocktakeNotSaved);
            return out;
        }
        // Only a stored stocktake with ZT 0 and SFJz 0 may be posted.
        if (stocktake->header.zt != 0) {
            out.result = frame::Result::failed(kStaleDocument);
            return out;
        }
        if (stocktake->header.sfjz != 0) {
            out.result = frame::Result::failed(kStocktakePosted);
            return out;
        }
        const QVector<StocktakeMovement> moved = stocktakeMovements(db, *stocktake);
        // Any movement refuses the posting and returns the list in the value, for refreshBook to
        // act on.
        if (!moved.isEmpty()) {
            out.value.movements = moved;
            out.result = frame::Result::refused(movementPrompt(moved));
            return out;
        }
        const int period = ctx.state.period;
        const struct {
            KindId id;
            int sign;
            QString* number;
        } sides[] = {{KindId::OtherInbound, +1, &out.value.inbound},
                     {KindId::OtherOutbound, -1, &out.value.outbound}};
        for (const auto& side : sides) {
            const KindDescriptor& sk = kind(side.id);
            Document doc = differenceDocument(sk, *stocktake, side.sign, ctx.state.userId, period);
            // A side without differences writes no document and leaves its number empty.
            if (doc.lines.isEmpty())
                continue;
            doc.header.rkdid = freeNumber(db, sk, {}, ctx.state.userId);
            // An empty number means the counter space is used up. The return comes before
            // commit(), so neither side nor the posted mark is committed.
            if (doc.header.rkdid.isEmpty()) {
                out.result = frame::Result::failed(kNumbersExhausted);
                return out;
            }
            writeGeneratedDocument(db, sk, doc, period);
            *side.number = doc.header.rkdid;
        }
        // The stocktake is marked posted only after both sides are written.
        store::exec(db, stocktakePostedStatement(), {number});
        QStringList written;
        // The audit detail lists the written numbers, separated by a space: only the inbound
        // number when there were only surpluses.
        for (const QString* n : {&out.value.inbound, &out.value.outbound})
            if (!n->isEmpty())
                written << *n;
        auditRecord(ctx, k, store::audit::kPost, number, written.join(QLatin1Char(' ')));
        uow.commit();
    } catch (const store::DbError& e) {
        // A database error clears any numbers already assigned, so the caller is given no partial
        // posting.
        out.value = StocktakePosting();
        out.result = databaseFailure(QString(), e);
        return out;
    }
    out.result = frame::Result::done();
    return out;
}

frame::Result refreshStocktakeBook(const store::LoginContext& ctx, const QString& number) {
    const KindDescriptor& k = kind(KindId::Stocktake);
    std::optional<Document> stocktake;
    QVector<StocktakeMovement> moved;
    try {
        // This runs outside a unit of work; the reloaded stocktake and its new book quantities are
        // read without a transaction.
        stocktake = loadDocument(ctx.db(), k, number);
        if (!stocktake)
            return frame::Result::failed(kStocktakeNotSaved);
        moved = stocktakeMovements(ctx.db(), *stocktake);
        applyMovements(ctx.db(), *stocktake, moved, ctx.state.period);
    } catch (const store::DbError& e) {
        return databaseFailure(QString(), e);
    }
    // The save re-reads the stocktake in its transaction and refuses one posted or voided
    // meanwhile.
    return saveDocument(ctx, k, *stocktake).result;
}

} // namespace documents
