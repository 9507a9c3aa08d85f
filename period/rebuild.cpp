#include "period/rebuild.h"

#include "frame/core/money.h"
#include "store/sql.h"

#include <QDate>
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

// The first day of `period` and the day after its last day, as ISO dates; both empty when
// the period does not exist or its dates are not dates. Comparing with the day after the
// last day keeps the last day in even when a date carries a time.
bool periodBounds(const QSqlDatabase& db, int period, QString* begin, QString* endExclusive) {
    QSqlQuery q =
        store::exec(db, QStringLiteral("SELECT QSRQ, JSRQ FROM KJQJ WHERE QJ=?"), {period});
    if (!q.next())
        return false;
    const QDate first = QDate::fromString(q.value(0).toString().left(10), Qt::ISODate);
    const QDate last = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
    if (first.isValid() && last.isValid()) {
        *begin = first.toString(Qt::ISODate);
        *endExclusive = last.addDays(1).toString(Qt::ISODate);
    }
    return true;
}

// One movement source of the ledger: the lines of the non-void documents of one kind whose
// header is dated in the period, at the header's warehouse, summed into the two columns of
// the kind (position 0..3 among rk, xs, qtrk, qtck).
QString movementSelect(const QString& header, const QString& lines, int lx, int slot) {
    QStringList cols;
    for (int i = 0; i < 4; ++i) {
        if (i == slot)
            cols << QStringLiteral("SUM(b.SL)") << QStringLiteral("SUM(b.JE)");
        else
            cols << QStringLiteral("0") << QStringLiteral("0");
    }
    return QStringLiteral("SELECT a.CKID, b.SPID, 0, 0, %1 FROM %2 a JOIN %3 b ON b.RKDID=a.RKDID "
                          "WHERE a.LX=%4 AND a.ZT<>4 AND a.RQ>=? AND a.RQ<? "
                          "GROUP BY a.CKID, b.SPID")
        .arg(cols.join(QStringLiteral(", ")), header, lines, QString::number(lx));
}

const char* const kLedgerColumns[10] = {"qcsl", "qcje",   "rksl",   "rkje",   "xssl",
                                        "xsje", "qtrksl", "qtrkje", "qtcksl", "qtckje"};

constexpr double LedgerValues::*kFields[10] = {
    &LedgerValues::qcsl,   &LedgerValues::qcje,  &LedgerValues::rksl,   &LedgerValues::rkje,
    &LedgerValues::xssl,   &LedgerValues::xsje,  &LedgerValues::qtrksl, &LedgerValues::qtrkje,
    &LedgerValues::qtcksl, &LedgerValues::qtckje};

} // namespace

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
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 1e-6 * scale;
}

QVector<StockRow> expectedStock(const QSqlDatabase& db) {
    // Inbound minus outbound over every non-void line, whatever its kind, date or period.
    QSqlQuery q = store::exec(
        db, QStringLiteral("SELECT m.ckid, m.spid, SUM(m.sl) FROM ("
                           "SELECT CKID AS ckid, SPID AS spid, SUM(SL) AS sl FROM rukud "
                           "WHERE ZT<>4 GROUP BY CKID, SPID "
                           "UNION ALL "
                           "SELECT CKID, SPID, -SUM(SL) FROM CuKuD "
                           "WHERE ZT<>4 GROUP BY CKID, SPID) m "
                           "WHERE %1 GROUP BY m.ckid, m.spid ORDER BY m.ckid, m.spid")
                .arg(kMasterPairs));
    QVector<StockRow> rows;
    while (q.next()) {
        const double kcs = q.value(2).toDouble();
        if (kcs != 0)
            rows.append({q.value(0).toString(), q.value(1).toString(), kcs});
    }
    return rows;
}

QVector<BalanceRow> expectedBalances(const QSqlDatabase& db, PartnerKind kind) {
    const bool supplier = kind == PartnerKind::Supplier;
    const QString partners = supplier ? QStringLiteral("GonYinShang") : QStringLiteral("KeHu");
    const QString documents = supplier ? QStringLiteral("rukudH") : QStringLiteral("CuKudH");
    const QString vouchers = supplier ? QStringLiteral("FuKuanDH") : QStringLiteral("ShouKuanDh");
    QSqlQuery q = store::exec(
        db, QStringLiteral("SELECT p.GYSID, "
                           "(SELECT SUM(h.totalJE) FROM %2 h WHERE h.GYSID=p.GYSID AND h.ZT<>4 "
                           "AND h.LX=1 AND h.SFJS=0), "
                           "(SELECT SUM(h.totalJE) FROM %2 h WHERE h.GYSID=p.GYSID AND h.ZT<>4 "
                           "AND h.LX=1 AND h.SFJS=1), "
                           "(SELECT SUM(v.totalJE) FROM %3 v WHERE v.GYSID=p.GYSID AND v.ZT<>4) "
                           "FROM %1 p ORDER BY p.GYSID")
                .arg(partners, documents, vouchers));
    QVector<BalanceRow> rows;
    while (q.next()) {
        // A sum over no row is null, which counts as 0.
        const double unsettled = q.value(1).toDouble();
        const double settled = q.value(2).toDouble();
        const double paid = q.value(3).toDouble();
        rows.append({q.value(0).toString(), unsettled, paid - settled});
    }
    return rows;
}

QVector<LedgerRow> expectedLedger(const QSqlDatabase& db, int period) {
    QString begin, endExclusive;
    if (!periodBounds(db, period, &begin, &endExclusive))
        return {};

    QVariantList values;
    QString opening;
    if (period == 1) {
        opening = QStringLiteral(
            "SELECT CKID AS ckid, SPID AS spid, SUM(SL) AS qcsl, SUM(JE) AS qcje, "
            "0 AS rksl, 0 AS rkje, 0 AS xssl, 0 AS xsje, 0 AS qtrksl, 0 AS qtrkje, "
            "0 AS qtcksl, 0 AS qtckje FROM rukud WHERE LX=3 AND ZT<>4 GROUP BY CKID, SPID");
    } else {
        // The previous period's closing, exactly as month-end closing carries it.
        opening = QStringLiteral(
            "SELECT ckid, spid, (qcsl+rksl+qtrksl-xssl-qtcksl) AS qcsl, "
            "(qcje+rkje+qtrkje)/(qcsl+rksl+qtrksl)*(qcsl+rksl+qtrksl-xssl-qtcksl) AS qcje, "
            "0 AS rksl, 0 AS rkje, 0 AS xssl, 0 AS xsje, 0 AS qtrksl, 0 AS qtrkje, "
            "0 AS qtcksl, 0 AS qtckje FROM jxc WHERE (qcsl+rksl+qtrksl)<>0 AND kjqj=?");
        values << period - 1;
    }
    const QStringList movements{
        movementSelect(QStringLiteral("rukudH"), QStringLiteral("rukud"), 1, 0),
        movementSelect(QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 1, 1),
        movementSelect(QStringLiteral("rukudH"), QStringLiteral("rukud"), 2, 2),
        movementSelect(QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 2, 3)};
    for (int i = 0; i < movements.size(); ++i)
        values << begin << endExclusive;

    QStringList sums;
    for (const char* c : kLedgerColumns)
        sums << QStringLiteral("SUM(m.%1)").arg(QLatin1String(c));
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT m.ckid, m.spid, %1 FROM (%2 UNION ALL %3) m "
                                             "WHERE %4 GROUP BY m.ckid, m.spid "
                                             "ORDER BY m.ckid, m.spid")
                                  .arg(sums.join(QStringLiteral(", ")), opening,
                                       movements.join(QStringLiteral(" UNION ALL ")), kMasterPairs),
                              values);
    QVector<LedgerRow> rows;
    while (q.next()) {
        LedgerRow row{q.value(0).toString(), q.value(1).toString(), {}};
        for (int i = 0; i < 10; ++i)
            row.v.*kFields[i] = q.value(2 + i).toDouble();
        if (!row.v.isZero())
            rows.append(row);
    }
    return rows;
}

int currentPeriod(const QSqlDatabase& db) {
    return store::scalar(db, QStringLiteral("SELECT MIN(QJ) FROM KJQJ WHERE JZ IS NULL OR JZ<>1"))
        .toInt();
}

QStringList checkStock(const QSqlDatabase& db) {
    std::map<Key, std::pair<double, double>> pairs; // expected, stored
    for (const StockRow& row : expectedStock(db))
        pairs[{row.ckid, row.spid}].first = row.kcs;
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT ckid, spid, kcs FROM KuCun"));
    while (q.next())
        pairs[{q.value(0).toString(), q.value(1).toString()}].second += q.value(2).toDouble();
    QStringList differences;
    for (const auto& [key, v] : pairs)
        if (!sameQuantity(v.first, v.second))
            differences << QStringLiteral("现存量不符：仓库 %1，商品 %2，应为 %3，实为 %4")
                               .arg(key.first, key.second, number(v.first), number(v.second));
    return differences;
}

QStringList checkBalances(const QSqlDatabase& db) {
    QStringList differences;
    for (const PartnerKind kind : {PartnerKind::Supplier, PartnerKind::Customer}) {
        const bool supplier = kind == PartnerKind::Supplier;
        std::map<QString, std::pair<double, double>> stored;
        QSqlQuery q = store::exec(
            db, QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM %1")
                    .arg(supplier ? QStringLiteral("GonYinShang") : QStringLiteral("KeHu")));
        while (q.next())
            stored[q.value(0).toString()] = {q.value(1).toDouble(), q.value(2).toDouble()};
        const QString who = supplier ? QStringLiteral("供应商") : QStringLiteral("客户");
        const QString prepaid = supplier ? QStringLiteral("预付款") : QStringLiteral("预收款");
        for (const BalanceRow& row : expectedBalances(db, kind)) {
            const auto& actual = stored[row.gysid];
            if (!sameAmount(row.vjsje, actual.first))
                differences << QStringLiteral("%1 %2 的未结金额不符：应为 %3，实为 %4")
                                   .arg(who, row.gysid, number(row.vjsje), number(actual.first));
            if (!sameAmount(row.zskje, actual.second))
                differences << QStringLiteral("%1 %2 的%3不符：应为 %4，实为 %5")
                                   .arg(who, row.gysid, prepaid, number(row.zskje),
                                        number(actual.second));
        }
    }
    return differences;
}

QStringList checkLedger(const QSqlDatabase& db, int period) {
    std::map<Key, std::pair<LedgerValues, LedgerValues>> pairs; // expected, stored
    for (const LedgerRow& row : expectedLedger(db, period))
        pairs[{row.ckid, row.spid}].first = row.v;
    QStringList columns;
    for (const char* c : kLedgerColumns)
        columns << QLatin1String(c);
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT ckid, spid, %1 FROM jxc WHERE kjqj=?")
                                  .arg(columns.join(QStringLiteral(", "))),
                              {period});
    while (q.next()) {
        LedgerValues& stored = pairs[{q.value(0).toString(), q.value(1).toString()}].second;
        for (int i = 0; i < 10; ++i)
            stored.*kFields[i] += q.value(2 + i).toDouble();
    }
    QStringList differences;
    for (const auto& [key, v] : pairs)
        for (int i = 0; i < 10; ++i)
            // Quantity and amount columns alternate: qcsl, qcje, rksl, rkje, ...
            if (i % 2 == 0 ? !sameQuantity(v.first.*kFields[i], v.second.*kFields[i])
                           : !sameAmount(v.first.*kFields[i], v.second.*kFields[i]))
                differences << QStringLiteral("第 %1 期购销调存表不符：仓库 %2，商品 %3，%4 应为 "
                                              "%5，实为 %6")
                                   .arg(QString::number(period), key.first, key.second, columns[i],
                                        number(v.first.*kFields[i]), number(v.second.*kFields[i]));
    return differences;
}

QStringList checkLedgers(const QSqlDatabase& db) {
    const int current = currentPeriod(db);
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

} // namespace period
