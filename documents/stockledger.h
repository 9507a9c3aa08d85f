#pragma once
// Current stock (KuCun) and the period ledger (jxc) as the documents change them.
//
// Each function applies a kind's StockRule (kinds.h) to the lines of one document. They
// write through the connection they are given and open no transaction of their own: the
// caller runs them inside the one store::UnitOfWork of the user's action, so that stock,
// ledger, balances and the document change together or not at all.
//
// Both stores are written with an upsert on their unique key (store::Dialect::upsert), a
// single statement that adds to the row or creates it:
//   INSERT INTO KuCun (ckid, spid, kcs) VALUES (?, ?, ?)
//     ON CONFLICT (ckid, spid) DO UPDATE SET kcs = KuCun.kcs + excluded.kcs
//   INSERT INTO jxc (kjqj, ckid, spid, rksl, rkje) VALUES (?, ?, ?, ?, ?)
//     ON CONFLICT (kjqj, ckid, spid) DO UPDATE SET rksl = jxc.rksl + excluded.rksl, ...
// so two workstations posting the same pair at the same moment can neither create a second
// row nor lose an addition. Taking stock out of a pair that has no row creates the row with
// the negative quantity: KuCun then still equals the sum of the non-void lines (a rebuild
// drops rows whose sum is 0, and a later void must still take its quantity out).

#include "documents/document.h"
#include "documents/kinds.h"

#include <QSqlDatabase>
#include <array>
#include <map>
#include <tuple>

namespace documents {

// The statement of a stock movement: adds quantity (third value) to the stock of a warehouse
// (first) and product (second), creating the row when there is none.
QString stockUpsertStatement(const QSqlDatabase& db);
// The statement of a ledger movement into the columns `sl` and `je`: an upsert on (kjqj,
// ckid, spid) taking the key then the amounts when `insertsRows`, else an UPDATE taking the
// amounts then the key.
QString ledgerPostStatement(const QSqlDatabase& db, const QString& sl, const QString& je,
                            bool insertsRows);

// PostStock (sign +1) and UndoStock (sign -1): every line's quantity, in line order, moved
// at the warehouses of the rule (the header's CKID, a transfer's CCKID). Throws
// store::DbError.
void postStock(const QSqlDatabase& db, const StockRule& rule, const DocumentHeader& header,
               const QVector<DocumentLine>& lines, int sign);

// PostLedger with sign +1 or -1: every line's quantity and amount added to the rule's ledger
// columns of (period, warehouse, product). `period` is the login's current period, not the
// document's own KJQJ: a document of an earlier period that is modified or voided now
// changes the current period's row. Throws store::DbError.
void postLedger(const QSqlDatabase& db, const StockRule& rule, const DocumentHeader& header,
                const QVector<DocumentLine>& lines, int period, int sign);

// The ledger postings of one action (a save, a modification, a void) that went into another
// period than the one of the document's date, gathered while the action posts and written
// into jxckq before it commits: the ledger rebuild counts a document in the month of its
// date and these postings in the month they went into (the rule of period/rebuild.h). What
// one action takes out and puts back for the same pair nets to one row, or to none.
class ShiftedPostings {
public:
    // The postings postLedger makes of `lines` with `sign` into `period`, for a document
    // dated in period `datePeriod` (0: a date in no period); nothing when the two are one.
    void add(const StockRule& rule, const DocumentHeader& header,
             const QVector<DocumentLine>& lines, int datePeriod, int period, int sign);
    // One row per period of a date, warehouse and product whose movements are not all 0,
    // named after the document `number`. Throws store::DbError.
    void write(const QSqlDatabase& db, const QString& number, int period) const;

private:
    // (period of the date, warehouse, product) -> rksl, rkje, xssl, xsje, qtrksl, qtrkje,
    // qtcksl, qtckje.
    std::map<std::tuple<int, QString, QString>, std::array<double, 8>> m_rows;
};

// Stock changes of posting `lines` with `sign`, summed per (warehouse, product): what
// postStock would add. Used to show stock as if a document's old lines were taken out.
struct StockDelta {
    QString ckid;
    QString spid;
    double sl = 0;
};
QVector<StockDelta> stockDeltas(const StockRule& rule, const DocumentHeader& header,
                                const QVector<DocumentLine>& lines, int sign);

} // namespace documents
