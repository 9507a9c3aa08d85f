/*
 * Builds the KuCun and jxc movement statements and applies a kind's StockRule to a document's
 * lines through them. Each quantity and amount is multiplied by the caller's sign and by the
 * move's own sign. postStock and postLedger write at once through the given connection.
 * ShiftedPostings only gathers the ledger postings that fall in another period than the one of the
 * document's date, and writes them to jxckq in one pass at the end of the action. stockDeltas sums
 * in memory what postStock would add, without touching the database.
 */
#include "documents/stockledger.h"

#include "store/dialect.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <algorithm>

namespace documents {
namespace {

// A Source move posts at a transfer's outgoing warehouse (CCKID); every other role uses the
// header's CKID.
const QString& warehouseOf(WarehouseRole role, const DocumentHeader& header) {
    return role == WarehouseRole::Source ? header.cckid : header.ckid;
}

} // namespace

QString stockUpsertStatement(const QSqlDatabase& db) {
    return store::Dialect::of(db).upsert(
        QStringLiteral("KuCun"),
        {QStringLiteral("ckid"), QStringLiteral("spid"), QStringLiteral("kcs")},
        {QStringLiteral("ckid"), QStringLiteral("spid")}, {QStringLiteral("kcs")});
}

QString ledgerPostStatement(const QSqlDatabase& db, const QString& sl, const QString& je,
                            bool insertsRows) {
    const QStringList pair{QStringLiteral("kjqj"), QStringLiteral("ckid"), QStringLiteral("spid")};
    // With insertsRows the statement creates a missing (kjqj, ckid, spid) row; the plain UPDATE
    // form changes only rows that already exist.
    return insertsRows ? store::Dialect::of(db).upsert(QStringLiteral("jxc"),
                                                       pair + QStringList{sl, je}, pair, {sl, je})
                       : QStringLiteral("UPDATE jxc SET %1=%1+?, %2=%2+? WHERE kjqj=? AND ckid=? "
                                        "AND spid=?")
                             .arg(sl, je);
}

void postStock(const QSqlDatabase& db, const StockRule& rule, const DocumentHeader& header,
               const QVector<DocumentLine>& lines, int sign) {
    // A rule without stock moves, or a document without lines, prepares no statement.
    if (rule.stock.isEmpty() || lines.isEmpty())
        return;
    QSqlQuery q = store::prepare(db, stockUpsertStatement(db));
    for (const DocumentLine& line : lines) {
        for (const StockMove& move : rule.stock) {
            q.bindValue(0, warehouseOf(move.warehouse, header));
            q.bindValue(1, line.spid);
            // The two signs multiply: undoing (sign -1) an outbound move (sign -1) of 5 adds +5
            // back to the stock.
            q.bindValue(2, sign * move.sign * line.sl);
            store::execPrepared(q);
        }
    }
}

void postLedger(const QSqlDatabase& db, const StockRule& rule, const DocumentHeader& header,
                const QVector<DocumentLine>& lines, int period, int sign) {
    if (lines.isEmpty())
        return;
    for (const LedgerMove& move : rule.ledger) {
        const QString sl = ledgerQuantityColumn(move.columns);
        const QString je = ledgerAmountColumn(move.columns);
        // A move whose columns give no quantity column posts nothing to the ledger.
        if (sl.isEmpty())
            continue;
        QSqlQuery q = store::prepare(db, ledgerPostStatement(db, sl, je, rule.ledgerInsertsRows));
        const QString& ckid = warehouseOf(move.warehouse, header);
        // The upsert takes the key first, the update the amounts first.
        const int key = rule.ledgerInsertsRows ? 0 : 2;
        // Upsert: key at 0, 1, 2 and amounts at 3, 4. UPDATE: amounts at 0, 1 and key at 2, 3, 4.
        // Both match ledgerPostStatement's placeholder order.
        const int amounts = rule.ledgerInsertsRows ? 3 : 0;
        for (const DocumentLine& line : lines) {
            q.bindValue(key, period);
            q.bindValue(key + 1, ckid);
            q.bindValue(key + 2, line.spid);
            q.bindValue(amounts, sign * move.sign * line.sl);
            q.bindValue(amounts + 1, sign * move.sign * line.je);
            store::execPrepared(q);
        }
    }
}

void ShiftedPostings::add(const StockRule& rule, const DocumentHeader& header,
                          const QVector<DocumentLine>& lines, int datePeriod, int period,
                          int sign) {
    // A posting into the period of the document's own date needs no jxckq row.
    if (datePeriod == period)
        return;
    for (const LedgerMove& move : rule.ledger) {
        int slot = 0;
        // Each slot is the start of a quantity/amount pair in the row's array: 0 rksl/rkje, 2
        // xssl/xsje, 4 qtrksl/qtrkje, 6 qtcksl/qtckje.
        switch (move.columns) {
        case LedgerColumns::Purchase:
            slot = 0;
            break;
        case LedgerColumns::Sales:
            slot = 2;
            break;
        case LedgerColumns::OtherIn:
            slot = 4;
            break;
        case LedgerColumns::OtherOut:
            slot = 6;
            break;
        case LedgerColumns::None:
            continue;
        }
        const QString& ckid = warehouseOf(move.warehouse, header);
        for (const DocumentLine& line : lines) {
            // try_emplace value-initializes a new array to zeros. A later take-out of the same
            // pair in the same action therefore subtracts from the same row.
            auto it = m_rows.try_emplace({datePeriod, ckid, line.spid}).first;
            it->second[slot] += sign * move.sign * line.sl;
            it->second[slot + 1] += sign * move.sign * line.je;
        }
    }
}

void ShiftedPostings::write(const QSqlDatabase& db, const QString& number, int period) const {
    if (m_rows.empty())
        return;
    QSqlQuery q = store::prepare(
        db, QStringLiteral("INSERT INTO jxckq (rkdid, kjqj, djqj, ckid, spid, rksl, rkje, xssl, "
                           "xsje, qtrksl, qtrkje, qtcksl, qtckje) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const auto& [key, values] : m_rows) {
        // A pair whose take-out and put-back cancelled exactly writes no row.
        if (std::all_of(values.cbegin(), values.cend(), [](double v) { return v == 0; }))
            continue;
        int i = 0;
        q.bindValue(i++, number);
        q.bindValue(i++, period);
        // The key's period of the date goes into djqj and the action's period into kjqj, following
        // the column list.
        q.bindValue(i++, std::get<0>(key));
        q.bindValue(i++, std::get<1>(key));
        q.bindValue(i++, std::get<2>(key));
        // The eight values bind in array order, rksl through qtckje, to placeholders 5 to 12.
        for (const double v : values)
            q.bindValue(i++, v);
        store::execPrepared(q);
    }
}

QVector<StockDelta> stockDeltas(const StockRule& rule, const DocumentHeader& header,
                                const QVector<DocumentLine>& lines, int sign) {
    QVector<StockDelta> deltas;
    for (const DocumentLine& line : lines)
        for (const StockMove& move : rule.stock) {
            const QString& ckid = warehouseOf(move.warehouse, header);
            // A linear search keeps one delta per (warehouse, product) in order of first
            // appearance. A rule with moves at two warehouses gives two deltas per product.
            auto it = std::find_if(deltas.begin(), deltas.end(), [&](const StockDelta& d) {
                return d.ckid == ckid && d.spid == line.spid;
            });
            if (it == deltas.end())
                deltas.append({ckid, line.spid, sign * move.sign * line.sl});
            else
                it->sl += sign * move.sign * line.sl;
        }
    return deltas;
}

} // namespace documents
