/*
 * Recomputes the derived stores (stock in KuCun, partner balances in VJSJE and ZSKJE, the period
 * ledger in jxc) from the documents in SQL, and either compares the results with what is stored or
 * writes them in place of it. The expected rows come from select builders; the compare step merges
 * expected and stored rows into a map keyed by warehouse and product (or GYSID) and turns each
 * unequal column into a Difference, which the check functions format as Chinese lines. Each
 * rebuild deletes or updates and rewrites inside one store::UnitOfWork, writes its audit entry and
 * commits; a store::DbError becomes a Failed result. The ledger of period N greater than 1 is
 * built on the stored jxc rows of N-1, so periods must be rebuilt in ascending order.
 */
#include "period/rebuild.h"

#include "frame/core/backgroundquery.h"
#include "frame/core/money.h"
#include "shell/loginrules.h"
#include "store/auditlog.h"
#include "store/sql.h"

#include <QDate>
#include <QPair>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace period {
namespace {

using Key = std::pair<QString, QString>;

// Only pairs of an existing warehouse and product are rebuilt.
const QLatin1String kMasterPairs("m.ckid IN (SELECT CKID FROM CHANGKU) "
                                 "AND m.spid IN (SELECT SpID FROM ShangPin)");

QString number(double v) {
    return QString::number(v, 'g', 15);
}

// The first day of `period` and the day after its last day, as ISO dates; false when the
// period has no row or its first or last day is not a date (the month cannot be selected).
// Comparing with the day after the last day keeps the last day in even when a date carries
// a time.
bool periodBounds(const QSqlDatabase& db, int period, QString* begin, QString* endExclusive) {
    QSqlQuery q =
        store::exec(db, QStringLiteral("SELECT QSRQ, JSRQ FROM KJQJ WHERE QJ=?"), {period});
    if (!q.next())
        return false;
    // Only the first ten characters, the ISO date, are parsed, so a stored value that also carries
    // a time still gives a valid date.
    const QDate first = QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
    const QDate last = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
    if (!first.isValid() || !last.isValid())
        return false;
    *begin = first.toString(Qt::ISODate);
    *endExclusive = last.addDays(1).toString(Qt::ISODate);
    return true;
}

// One movement source of the ledger: the lines of the non-void documents of one kind whose
// header is dated in the period, at the header's warehouse, summed into the two columns of
// the kind (position 0..3 among rk, xs, qtrk, qtck), with `sign` -1 for the returns, which
// take their quantities and amounts out of the purchases or sales.
QString movementSelect(const QString& header, const QString& lines, int lx, int slot,
                       int sign = +1) {
    // The minus goes in front of both sums, so a return's quantity and amount come out negative
    // and cancel against the purchases or sales they join.
    const QString minus = sign < 0 ? QStringLiteral("-") : QString();
    QStringList cols;
    // Builds the eight movement columns in the order rk, xs, qtrk, qtck. For example, slot 1 with
    // sign -1 gives "0, 0, -SUM(b.SL), -SUM(b.JE), 0, 0, 0, 0".
    for (int i = 0; i < 4; ++i) {
        if (i == slot)
            cols << minus + QStringLiteral("SUM(b.SL)") << minus + QStringLiteral("SUM(b.JE)");
        else
            cols << QStringLiteral("0") << QStringLiteral("0");
    }
    // The two leading zeros fill qcsl and qcje, because a movement carries no opening. The
    // statement has two placeholders, the period's begin and the day after its end, and ZT 4 marks
    // a void header.
    return QStringLiteral("SELECT a.CKID, b.SPID, 0, 0, %1 FROM %2 a JOIN %3 b ON b.RKDID=a.RKDID "
                          "WHERE a.LX=%4 AND a.ZT<>4 AND a.RQ>=? AND a.RQ<? "
                          "GROUP BY a.CKID, b.SPID")
        .arg(cols.join(QStringLiteral(", ")), header, lines, QString::number(lx));
}

// The postings recorded in jxckq as movements of the period (one placeholder, the period):
// those that went into it for documents dated in another period, plus, taken back out,
// those of documents dated in it that went into another period.
QString shiftedSelect() {
    // Both placeholders are bound to the same period. A posting recorded with kjqj and djqj both
    // equal to N appears in both branches and cancels out; movementSelect already counts it
    // through its document date.
    QStringList added, removed;
    // The order matches the eight movement columns of kLedgerColumns, after qcsl and qcje.
    for (const char* c : {"rksl", "rkje", "xssl", "xsje", "qtrksl", "qtrkje", "qtcksl", "qtckje"}) {
        added << QStringLiteral("SUM(%1)").arg(QLatin1String(c));
        removed << QStringLiteral("-SUM(%1)").arg(QLatin1String(c));
    }
    return QStringLiteral("SELECT ckid, spid, 0, 0, %1 FROM jxckq WHERE kjqj=? "
                          "GROUP BY ckid, spid UNION ALL "
                          "SELECT ckid, spid, 0, 0, %2 FROM jxckq WHERE djqj=? "
                          "GROUP BY ckid, spid")
        .arg(added.join(QStringLiteral(", ")), removed.join(QStringLiteral(", ")));
}

// The order of the ten numbers in every ledger select and in jxc. Even indices are quantities and
// odd indices are amounts, which compareLedger relies on.
const char* const kLedgerColumns[10] = {"qcsl", "qcje",   "rksl",   "rkje",   "xssl",
                                        "xsje", "qtrksl", "qtrkje", "qtcksl", "qtckje"};

// Parallel to kLedgerColumns, so result column i maps to the LedgerValues member kFields[i].
constexpr double LedgerValues::*kFields[10] = {
    &LedgerValues::qcsl,   &LedgerValues::qcje,  &LedgerValues::rksl,   &LedgerValues::rkje,
    &LedgerValues::xssl,   &LedgerValues::xsje,  &LedgerValues::qtrksl, &LedgerValues::qtrkje,
    &LedgerValues::qtcksl, &LedgerValues::qtckje};

// Current stock per existing warehouse and product: inbound minus outbound over every
// non-void line, whatever its kind, date or period; pairs whose stock is 0 are left out.
QString stockSelect() {
    // Uses the line tables' own CKID and ZT. The master-pair filter and the HAVING clause apply
    // after the union, so a pair whose inbound and outbound cancel to 0 yields no row.
    return QStringLiteral("SELECT m.ckid AS ckid, m.spid AS spid, SUM(m.sl) AS kcs FROM ("
                          "SELECT CKID AS ckid, SPID AS spid, SUM(SL) AS sl FROM rukud "
                          "WHERE ZT<>4 GROUP BY CKID, SPID "
                          "UNION ALL "
                          "SELECT CKID, SPID, -SUM(SL) FROM CuKuD "
                          "WHERE ZT<>4 GROUP BY CKID, SPID) m "
                          "WHERE %1 GROUP BY m.ckid, m.spid HAVING SUM(m.sl)<>0")
        .arg(kMasterPairs);
}

// The partner table, its documents, its returns and its vouchers, for one kind of partner.
struct PartnerTables {
    QString partners, documents, returns, vouchers;
};
PartnerTables partnerTables(PartnerKind kind) {
    // A supplier's returns are outbound documents (CuKudH LX 3), a customer's inbound ones
    // (rukudH LX 4).
    if (kind == PartnerKind::Supplier)
        return {QStringLiteral("GonYinShang"), QStringLiteral("rukudH"), QStringLiteral("CuKudH"),
                QStringLiteral("FuKuanDH")};
    return {QStringLiteral("KeHu"), QStringLiteral("CuKudH"), QStringLiteral("rukudH"),
            QStringLiteral("ShouKuanDh")};
}

// The unsettled and the prepaid amount of the partner `outer`.GYSID, as two expressions: the
// total of its non-void, unsettled purchase inbound (sales outbound) documents less that of
// its unsettled returns, and the total of its non-void vouchers minus that of its settled
// documents plus that of its settled returns; a sum over no row counts 0.
QPair<QString, QString> balanceExpressions(PartnerKind kind, const QString& outer) {
    // The sum template takes, in order, the document table, the outer name, LX and SFJS.
    const PartnerTables t = partnerTables(kind);
    const QString sum =
        QStringLiteral("COALESCE((SELECT SUM(h.totalJE) FROM %1 h WHERE h.GYSID=%2.GYSID AND "
                       "h.ZT<>4 AND h.LX=%3 AND h.SFJS=%4), 0)");
    const QString returnLx =
        kind == PartnerKind::Supplier ? QStringLiteral("3") : QStringLiteral("4");
    // Documents of LX 1 less the returns, restricted to one SFJS value. For example, unsettled
    // purchases of 500 and unsettled returns of 80 give 420.
    auto net = [&](const char* settled) {
        return QStringLiteral("(%1 - %2)")
            .arg(sum.arg(t.documents, outer, QStringLiteral("1"), QLatin1String(settled)),
                 sum.arg(t.returns, outer, returnLx, QLatin1String(settled)));
    };
    // Prepaid: with vouchers of 1000, settled documents of 700 and settled returns of 50, the
    // result is 1000 - (700 - 50) = 350. `outer` may be an alias or the table's own name, which
    // lets the UPDATE in rebuildBalances correlate the sums to the row being updated.
    return {net("0"), QStringLiteral("COALESCE((SELECT SUM(v.totalJE) FROM %1 v WHERE "
                                     "v.GYSID=%2.GYSID AND v.ZT<>4), 0) - %3")
                          .arg(t.vouchers, outer, net("1"))};
}

// The closing quantity is the opening plus purchases plus other inbound, less sales and other
// outbound. It is valued at the average cost of what came in: qcsl 10, qcje 100, rksl 30, rkje
// 360, xssl 25 give an average of 460/40 = 11.5, qmsl 15 and qmje 172.5. The WHERE clause drops
// rows with zero inbound, which would otherwise divide by 0. It has one placeholder, the period.
const char* const kClosingSelect =
    "SELECT ckid, spid, (qcsl+rksl+qtrksl-xssl-qtcksl) AS qmsl, "
    "(qcje+rkje+qtrkje)/(qcsl+rksl+qtrksl)*(qcsl+rksl+qtrksl-xssl-qtcksl) AS qmje "
    "FROM jxc WHERE (qcsl+rksl+qtrksl)<>0 AND kjqj=?";

// The ledger rows of `period` as the ledger rebuild writes them (columns ckid, spid and the
// ten numbers under their names), with its values; empty when the period has no dates.
frame::BoundStatement ledgerSelect(const QSqlDatabase& db, int period) {
    // The ISO dates are bound as strings and compared with the header RQ values.
    QString begin, endExclusive;
    if (!periodBounds(db, period, &begin, &endExclusive))
        return {};
    QVariantList values;
    QString opening;
    // Period 1 opens with the sum of every non-void rukud line of LX 3, whatever its date.
    if (period == 1) {
        opening = QStringLiteral(
            "SELECT CKID AS ckid, SPID AS spid, SUM(SL) AS qcsl, SUM(JE) AS qcje, "
            "0 AS rksl, 0 AS rkje, 0 AS xssl, 0 AS xsje, 0 AS qtrksl, 0 AS qtrkje, "
            "0 AS qtcksl, 0 AS qtckje FROM rukud WHERE LX=3 AND ZT<>4 GROUP BY CKID, SPID");
    } else {
        // The previous period's closing, exactly as month-end closing carries it.
        opening =
            QStringLiteral("SELECT c.ckid AS ckid, c.spid AS spid, c.qmsl AS qcsl, c.qmje AS qcje, "
                           "0 AS rksl, 0 AS rkje, 0 AS xssl, 0 AS xsje, 0 AS qtrksl, 0 AS qtrkje, "
                           "0 AS qtcksl, 0 AS qtckje FROM (%1) c")
                .arg(QLatin1String(kClosingSelect));
        // The opening comes first in the SQL text, so its placeholder is bound before the
        // movements' placeholders.
        values << period - 1;
    }
    const QStringList movements{
        movementSelect(QStringLiteral("rukudH"), QStringLiteral("rukud"), 1, 0),
        movementSelect(QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 1, 1),
        movementSelect(QStringLiteral("rukudH"), QStringLiteral("rukud"), 2, 2),
        movementSelect(QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 2, 3),
        // Purchase returns (CuKudH LX 3) and sales returns (rukudH LX 4).
        movementSelect(QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 3, 0, -1),
        movementSelect(QStringLiteral("rukudH"), QStringLiteral("rukud"), 4, 1, -1),
        shiftedSelect()};
    // The six movement selects take begin and end in list order; shiftedSelect's two period
    // placeholders come last.
    for (int i = 0; i < 6; ++i)
        values << begin << endExclusive;
    values << period << period;

    // A pair is kept when any of its ten sums is nonzero; a pair whose every column nets to 0 is
    // dropped.
    QStringList sums, nonZero;
    for (const char* c : kLedgerColumns) {
        sums << QStringLiteral("SUM(m.%1) AS %1").arg(QLatin1String(c));
        nonZero << QStringLiteral("SUM(m.%1)<>0").arg(QLatin1String(c));
    }
    // kMasterPairs refers to m.ckid and m.spid, so it depends on the union being aliased m here.
    return {QStringLiteral("SELECT m.ckid AS ckid, m.spid AS spid, %1 FROM (%2 UNION ALL %3) m "
                           "WHERE %4 GROUP BY m.ckid, m.spid HAVING %5")
                .arg(sums.join(QStringLiteral(", ")), opening,
                     movements.join(QStringLiteral(" UNION ALL ")), kMasterPairs,
                     nonZero.join(QStringLiteral(" OR "))),
            values};
}

// Progress is optional; an empty callback is skipped.
void step(const RebuildProgress& progress, int n, int steps) {
    if (progress)
        progress(n, steps);
}

// The message states that the account set was not changed; it is returned only from catch blocks
// reached before commit().
frame::Result rebuildFailed(const store::DbError& e) {
    return frame::Result::failed(QStringLiteral("整理失败，帐套未被改动。"), e.driverText());
}

// Compares expected with stored values per key; `same` tells equal numbers of column i.
template <class Key>
void compare(const std::map<Key, std::pair<QVector<double>, QVector<double>>>& pairs,
             const QStringList& columns, const std::function<bool(int, double, double)>& same,
             const std::function<Difference(const Key&)>& make, QVector<Difference>* out) {
    // The map yields its keys in order. QVector::value(i) returns 0 past the end, so a key present
    // on only one side is compared against zeros: a missing stored row with an expected 5 reports
    // stored 0 and computed 5.
    for (const auto& [key, v] : pairs)
        for (int i = 0; i < columns.size(); ++i) {
            const double computed = v.first.value(i), stored = v.second.value(i);
            if (!same(i, computed, stored)) {
                Difference d = make(key);
                d.column = columns[i];
                d.stored = stored;
                d.computed = computed;
                *out << d;
            }
        }
}

// The stored ledger rows of `period` compared with expectedLedger.
QVector<Difference> compareLedger(const QSqlDatabase& db, int period) {
    std::map<Key, std::pair<QVector<double>, QVector<double>>> pairs; // expected, stored
    // The rows of expectedLedger, read unordered: the map orders them.
    const frame::BoundStatement select = ledgerSelect(db, period);
    // With no dates or an unbegun period, nothing is expected, so every stored row of that period
    // shows up as a difference.
    if (!select.sql.isEmpty() && periodBegun(db, period)) {
        QSqlQuery expected = store::exec(db, select.sql, select.values);
        while (expected.next()) {
            QVector<double>& v =
                pairs[{expected.value(0).toString(), expected.value(1).toString()}].first;
            for (int i = 0; i < 10; ++i)
                v << expected.value(2 + i).toDouble();
        }
    }
    QStringList columns;
    for (const char* c : kLedgerColumns)
        columns << QLatin1String(c);
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT ckid, spid, %1 FROM jxc WHERE kjqj=?")
                                  .arg(columns.join(QStringLiteral(", "))),
                              {period});
    // Duplicate jxc rows for one pair are added together rather than overwritten; resize(10)
    // zero-fills the vector on the first row.
    while (q.next()) {
        QVector<double>& stored = pairs[{q.value(0).toString(), q.value(1).toString()}].second;
        stored.resize(10);
        for (int i = 0; i < 10; ++i)
            stored[i] += q.value(2 + i).toDouble();
    }
    QVector<Difference> out;
    compare<Key>(
        pairs, columns,
        // Quantity and amount columns alternate: qcsl, qcje, rksl, rkje, ...
        [](int i, double a, double b) {
            // Even columns are quantities and odd columns are amounts, as laid out in
            // kLedgerColumns.
            return i % 2 == 0 ? sameQuantity(a, b) : sameAmount(a, b);
        },
        [period](const Key& key) {
            Difference d;
            d.store = Store::Ledger;
            d.period = period;
            d.ckid = key.first;
            d.spid = key.second;
            return d;
        },
        &out);
    return out;
}

} // namespace

// Returns the statement with its single period placeholder still unbound.
QString closingSelect() {
    return QLatin1String(kClosingSelect);
}

// Compares exactly with 0, without the tolerances of sameAmount or sameQuantity.
bool LedgerValues::isZero() const {
    for (int i = 0; i < 10; ++i)
        if (this->*kFields[i] != 0)
            return false;
    return true;
}

bool sameAmount(double a, double b) {
    return frame::money::equal(a, b);
}

bool sameQuantity(double a, double b) {
    // The scale is at least 1, so below magnitude 1 the tolerance is an absolute 1e-6. For 1000000
    // and 1000000.5 the scale is 1e6, so the tolerance is 1.0 and the two count as equal.
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 1e-6 * scale;
}

QVector<StockRow> expectedStock(const QSqlDatabase& db) {
    // Only pairs with nonzero stock at an existing warehouse and product are returned.
    QSqlQuery q = store::exec(db, stockSelect() + QStringLiteral(" ORDER BY m.ckid, m.spid"));
    QVector<StockRow> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()});
    return rows;
}

QVector<BalanceRow> expectedBalances(const QSqlDatabase& db, PartnerKind kind) {
    // Every partner row is returned, including those whose balances are 0.
    const auto [unsettled, prepaid] = balanceExpressions(kind, QStringLiteral("p"));
    QSqlQuery q =
        store::exec(db, QStringLiteral("SELECT p.GYSID, %1, %2 FROM %3 p ORDER BY p.GYSID")
                            .arg(unsettled, prepaid, partnerTables(kind).partners));
    QVector<BalanceRow> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble()});
    return rows;
}

bool periodBegun(const QSqlDatabase& db, int period) {
    const int current = currentPeriod(db);
    // When no current period is found, every period counts as begun. With current period 5,
    // periods 1 to 5 have begun and period 6 has not.
    return current == 0 || period <= current;
}

QVector<LedgerRow> expectedLedger(const QSqlDatabase& db, int period) {
    const frame::BoundStatement select = ledgerSelect(db, period);
    if (select.sql.isEmpty() || !periodBegun(db, period))
        return {};
    QSqlQuery q =
        store::exec(db, select.sql + QStringLiteral(" ORDER BY m.ckid, m.spid"), select.values);
    QVector<LedgerRow> rows;
    while (q.next()) {
        LedgerRow row{q.value(0).toString(), q.value(1).toString(), {}};
        for (int i = 0; i < 10; ++i)
            row.v.*kFields[i] = q.value(2 + i).toDouble();
        rows.append(row);
    }
    return rows;
}

int periodOfDate(const QSqlDatabase& db, const QDate& date) {
    if (!date.isValid())
        return 0;
    // The first period in QJ order whose first and last day contain `date` wins; rows with
    // unparsable dates are skipped, and 0 means no match.
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT QJ, QSRQ, JSRQ FROM KJQJ ORDER BY QJ"));
    while (q.next()) {
        const QDate first = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
        const QDate last = QDate::fromString(q.value(2).toString().left(10), Qt::ISODate);
        if (first.isValid() && last.isValid() && first <= date && date <= last)
            return q.value(0).toInt();
    }
    return 0;
}

int currentPeriod(const QSqlDatabase& db) {
    // A missing current period is reported as 0, which callers treat as "none".
    const shell::CurrentPeriod current = shell::currentPeriod(db);
    return current.found ? current.period : 0;
}

QVector<Difference> stockDifferences(const QSqlDatabase& db) {
    std::map<Key, std::pair<QVector<double>, QVector<double>>> pairs; // expected, stored
    // The rows of expectedStock, read unordered: the map orders them.
    QSqlQuery expected = store::exec(db, stockSelect());
    while (expected.next())
        pairs[{expected.value(0).toString(), expected.value(1).toString()}].first = {
            expected.value(2).toDouble()};
    // KuCun rows are summed per pair. A stored row with kcs 0 matches the absent expected row,
    // because both sides read as 0.
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT ckid, spid, kcs FROM KuCun"));
    while (q.next()) {
        QVector<double>& stored = pairs[{q.value(0).toString(), q.value(1).toString()}].second;
        stored = {stored.value(0) + q.value(2).toDouble()};
    }
    QVector<Difference> out;
    compare<Key>(
        pairs, {QStringLiteral("kcs")}, [](int, double a, double b) { return sameQuantity(a, b); },
        [](const Key& key) {
            Difference d;
            d.store = Store::Stock;
            d.ckid = key.first;
            d.spid = key.second;
            return d;
        },
        &out);
    return out;
}

QVector<Difference> balanceDifferences(const QSqlDatabase& db) {
    QVector<Difference> out;
    for (const PartnerKind kind : {PartnerKind::Supplier, PartnerKind::Customer}) {
        // Each kind gets its own map, so the same GYSID in a supplier table and in a customer
        // table never merges.
        std::map<QString, std::pair<QVector<double>, QVector<double>>> pairs;
        QSqlQuery q = store::exec(
            db,
            QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM %1").arg(partnerTables(kind).partners));
        while (q.next())
            pairs[q.value(0).toString()].second = {q.value(1).toDouble(), q.value(2).toDouble()};
        for (const BalanceRow& row : expectedBalances(db, kind))
            pairs[row.gysid].first = {row.vjsje, row.zskje};
        compare<QString>(
            pairs, {QStringLiteral("vjsje"), QStringLiteral("zskje")},
            [](int, double a, double b) { return sameAmount(a, b); },
            [kind](const QString& gysid) {
                Difference d;
                d.store = Store::Balance;
                d.partnerKind = kind;
                d.gysid = gysid;
                return d;
            },
            &out);
    }
    return out;
}

QVector<Difference> ledgerDifferences(const QSqlDatabase& db, int period) {
    return compareLedger(db, period);
}

QVector<Difference> allLedgerDifferences(const QSqlDatabase& db) {
    QVector<Difference> out;
    // All twelve periods are checked. Periods not yet begun contribute each of their stored rows
    // as a difference.
    for (int k = 1; k <= 12; ++k)
        out << ledgerDifferences(db, k);
    return out;
}

QStringList checkStock(const QSqlDatabase& db) {
    QStringList lines;
    for (const Difference& d : stockDifferences(db))
        lines << QStringLiteral("现存量不符：仓库 %1，商品 %2，应为 %3，实为 %4")
                     .arg(d.ckid, d.spid, number(d.computed), number(d.stored));
    return lines;
}

QStringList checkBalances(const QSqlDatabase& db) {
    QStringList lines;
    for (const Difference& d : balanceDifferences(db)) {
        const bool supplier = d.partnerKind == PartnerKind::Supplier;
        const QString who = supplier ? QStringLiteral("供应商") : QStringLiteral("客户");
        // A vjsje difference is worded as the unsettled amount; a zskje difference is worded as
        // prepayment for a supplier and as advance receipt for a customer.
        const QString what = d.column == QLatin1String("vjsje") ? QStringLiteral("未结金额")
                             : supplier                         ? QStringLiteral("预付款")
                                                                : QStringLiteral("预收款");
        lines << QStringLiteral("%1 %2 的%3不符：应为 %4，实为 %5")
                     .arg(who, d.gysid, what, number(d.computed), number(d.stored));
    }
    return lines;
}

QStringList checkLedger(const QSqlDatabase& db, int period) {
    QStringList lines;
    for (const Difference& d : compareLedger(db, period))
        lines << QStringLiteral("第 %1 期购销调存表不符：仓库 %2，商品 %3，%4 应为 %5，实为 %6")
                     .arg(QString::number(period), d.ckid, d.spid, d.column, number(d.computed),
                          number(d.stored));
    return lines;
}

QStringList checkLedgers(const QSqlDatabase& db) {
    const int current = currentPeriod(db);
    // Periods 1 up to the current period are checked, or all twelve when there is no current
    // period. jxc rows of any later period are reported as counts.
    const int last = current > 0 ? current : 12;
    QStringList differences;
    for (int k = 1; k <= last; ++k)
        differences << checkLedger(db, k);
    QSqlQuery q = store::exec(
        db,
        QStringLiteral("SELECT kjqj, COUNT(*) FROM jxc WHERE kjqj>? GROUP BY kjqj ORDER BY kjqj"),
        {last});
    while (q.next())
        differences << QStringLiteral("第 %1 期尚未开始，却已有 %2 行购销调存表记录")
                           .arg(q.value(0).toString(), q.value(1).toString());
    return differences;
}

// --- Rebuilds --------------------------------------------------------------------------------

frame::Prompt rebuildDonePrompt() {
    frame::Prompt p;
    p.title = QStringLiteral("Quillmark提示！");
    p.main = QStringLiteral("注意：整理成功完成!");
    // The success prompt is shown without a beep.
    p.beep = false;
    return p;
}

frame::Prompt noPeriodPrompt(int period) {
    frame::Prompt p;
    p.title = QStringLiteral("Quillmark提示！");
    p.detail = QStringLiteral("注意：营业期表中没有第 %1 期的起止日期!").arg(period);
    p.main = QStringLiteral("没有找到要整理的营业期，购销调存表未被改动!");
    return p;
}

frame::Result rebuildStock(const QSqlDatabase& db, const RebuildProgress& progress) {
    try {
        // The first step is reported before the transaction is opened.
        step(progress, 1, 3);
        store::UnitOfWork uow(db);
        // Every stock row is deleted and only nonzero master pairs are written back, so stale or
        // zero-stock rows disappear.
        store::exec(db, QStringLiteral("DELETE FROM KuCun"));
        step(progress, 2, 3);
        store::exec(db, QStringLiteral("INSERT INTO KuCun (ckid, spid, kcs) "
                                       "SELECT s.ckid, s.spid, s.kcs FROM (%1) s")
                            .arg(stockSelect()));
        // The audit entry is written inside the same transaction, so it is committed together with
        // the rows.
        store::writeAudit(db,
                          {store::audit::kRebuild, QStringLiteral("现存量"), QString(), {}, {}});
        step(progress, 3, 3);
        uow.commit();
    } catch (const store::DbError& e) {
        return rebuildFailed(e);
    }
    return frame::Result::done();
}

frame::Result rebuildBalances(const QSqlDatabase& db, const RebuildProgress& progress) {
    try {
        step(progress, 1, 3);
        store::UnitOfWork uow(db);
        int n = 1;
        for (const PartnerKind kind : {PartnerKind::Supplier, PartnerKind::Customer}) {
            const QString table = partnerTables(kind).partners;
            const auto [unsettled, prepaid] = balanceExpressions(kind, table);
            store::exec(
                db,
                QStringLiteral("UPDATE %1 SET VJSJE=%2, ZSKJE=%3").arg(table, unsettled, prepaid));
            // Steps 2 and 3 follow the supplier and customer updates in turn.
            step(progress, ++n, 3);
        }
        store::writeAudit(
            db, {store::audit::kRebuild, QStringLiteral("未结预收预付款"), QString(), {}, {}});
        uow.commit();
    } catch (const store::DbError& e) {
        return rebuildFailed(e);
    }
    return frame::Result::done();
}

frame::Result rebuildLedger(const QSqlDatabase& db, int period, const RebuildProgress& progress) {
    try {
        step(progress, 1, 3);
        store::UnitOfWork uow(db);
        // Read inside the transaction: the period's dates are those the rows are written by.
        const frame::BoundStatement select = ledgerSelect(db, period);
        if (select.sql.isEmpty())
            return frame::Result::refused(noPeriodPrompt(period));
        store::exec(db, QStringLiteral("DELETE FROM jxc WHERE kjqj=?"), {period});
        step(progress, 2, 3);
        const store::AuditEntry audited{
            store::audit::kRebuild, QStringLiteral("购销调存表"), QString::number(period), {}, {}};
        // For a period that has not begun, the deleted rows stay deleted and nothing is inserted;
        // the rebuild still counts as done and is audited.
        if (!periodBegun(db, period)) {
            store::writeAudit(db, audited);
            uow.commit();
            return frame::Result::done();
        }
        QStringList columns;
        for (const char* c : kLedgerColumns)
            columns << QLatin1String(c);
        const QString list = columns.join(QStringLiteral(", "));
        // The leading placeholder binds kjqj, followed by the select's own values in their order.
        QVariantList values{period};
        values << select.values;
        store::exec(
            db,
            QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, %1) "
                           "SELECT ?, l.ckid, l.spid, %2 FROM (%3) l")
                .arg(list, QStringLiteral("l.") + columns.join(QStringLiteral(", l.")), select.sql),
            values);
        store::writeAudit(db, audited);
        step(progress, 3, 3);
        uow.commit();
    } catch (const store::DbError& e) {
        return rebuildFailed(e);
    }
    return frame::Result::done();
}

} // namespace period
