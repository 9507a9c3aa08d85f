#pragma once
// What the stored running totals of an account set must equal, computed from the documents.
//
// Three stores are kept up to date line by line while documents are saved, voided and
// settled: current stock (KuCun), the suppliers' and customers' unsettled and prepaid
// amounts (VJSJE, ZSKJE) and the period ledger (jxc). Each can also be derived from the
// documents alone; the functions here do that with set-based SQL, exactly as the three
// "整理" (rebuild) functions define the result:
//
//  - expectedStock: per warehouse and product, the quantity of every non-void inbound line
//    (rukud: purchase inbound, other inbound, opening stock, the inbound half of a
//    transfer, sales returns) minus that of every non-void outbound line (CuKuD, purchase
//    returns among them).
//  - expectedBalances: per supplier (customer), the unsettled amount is the total of its
//    non-void, unsettled purchase inbound (sales outbound) documents less that of its
//    non-void, unsettled purchase (sales) returns; the prepaid amount is the total of its
//    non-void payment (receipt) vouchers minus the total of its settled documents plus that
//    of its settled returns. Only purchase inbound and sales outbound (LX = 1) and the returns
//    (CuKudH LX = 3, rukudH LX = 4) count; the prepaid amount may come out negative.
//  - expectedLedger: the ledger rows of one period. The opening of period 1 is the sum of
//    the non-void opening-stock lines; the opening of a later period is the previous
//    period's stored ledger closing, computed as month-end closing computes it (closing
//    quantity = qcsl + rksl + qtrksl - xssl - qtcksl, valued at the average cost of
//    opening and receipts; a pair whose opening and received quantities add up to 0 is not
//    carried). The movements are those of the non-void documents whose header date lies
//    in the period, at the header's warehouse (a purchase return taken out of the purchases,
//    a sales return out of the sales), adjusted by the postings the program made
//    into another period than the one of a document's date (below).
//
// Only pairs of an existing warehouse and an existing product, and existing partners, are
// rebuilt (the rebuilds walk the master tables), and a rebuilt row whose numbers are all 0
// is not written.
//
// Period of a posting versus date of a document - the one rule of the stored ledger, its
// rebuild, the check and month-end closing. Every save, modification and void posts into
// the period current at that moment (documents/stockledger.h), whatever the document's
// date; the rebuild finds a month's documents by their date. So that the two always agree,
// a posting into another period than the one of the document's date - in practice a
// document of an earlier, closed month modified or voided now: the new document gets the
// login date, which lies in the current period - is also recorded in jxckq: the movements
// posted, the period they went into (kjqj) and the period of the document's date (djqj; 0
// when no period encloses it), per document, action, warehouse and product. A month's
// movements are then:
//    the movements of the non-void documents dated in the month
//  + the recorded postings that went into the month (documents dated in another one)
//  - the recorded postings of documents dated in the month that went into another one.
// For a closed month that gives back exactly what it held when it was closed - its
// documents as they stood then, also those modified or voided since - and for the current
// month what was posted into it. A rebuild therefore never rewrites a closed month to move a
// later change back into it, and the check reports nothing on books written only by the
// program, whatever documents of earlier periods were modified or voided. Month-end closing
// carries the stored closing (closingSelect()), which the rebuild of the next month takes
// as its opening as well. Opening stock moves no month: its non-void lines are period 1's
// opening, which the enabling of the account set writes, and it changes only before that.
//
// The rebuilds write what the expected* functions compute, with the same statements (an
// INSERT or UPDATE over the computing SELECT), each as ONE write transaction that holds the
// write lock from its first statement to its commit: documents saved meanwhile on another
// workstation wait for it, and a failure leaves every row as it was.
//
// The differences* functions compare the stored stores with the expected values, one
// Difference per number that differs; the check* functions put them into readable lines (an
// empty list means consistent). A missing row counts as all zeros. The running totals add
// doubles in another order than the SQL sums, so two amounts are equal at the fen
// (frame/core/money.h: they differ by less than half a fen), and two quantities when they
// differ by at most 1e-6 of the larger of 1 and their magnitudes.
//
// The reading functions bind every value and throw store::DbError on a database error.

#include "frame/core/result.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace period {

struct StockRow {
    QString ckid;
    QString spid;
    double kcs = 0;
};

enum class PartnerKind { Supplier, Customer };

struct BalanceRow {
    QString gysid;
    double vjsje = 0; // unsettled amount
    double zskje = 0; // prepaid amount
};

// The ten numbers of one ledger row.
struct LedgerValues {
    double qcsl = 0, qcje = 0;     // opening
    double rksl = 0, rkje = 0;     // purchase inbound
    double xssl = 0, xsje = 0;     // sales outbound
    double qtrksl = 0, qtrkje = 0; // other inbound, transfers in
    double qtcksl = 0, qtckje = 0; // other outbound, transfers out

    bool isZero() const;
};

struct LedgerRow {
    QString ckid;
    QString spid;
    LedgerValues v;
};

// Current stock as the stock rebuild writes it: one row per (warehouse, product) of the
// master tables whose quantity is not 0, ordered by warehouse and product.
QVector<StockRow> expectedStock(const QSqlDatabase& db);

// Unsettled and prepaid amounts of every supplier or customer, ordered by code.
QVector<BalanceRow> expectedBalances(const QSqlDatabase& db, PartnerKind kind);

// The ledger rows of `period` as the ledger rebuild writes them, ordered by warehouse and
// product. Empty when the period has no row in KJQJ or its first or last day is not a date,
// and for a period after the current one:
// it has not begun, and month-end closing writes its opening when it closes the one before.
QVector<LedgerRow> expectedLedger(const QSqlDatabase& db, int period);
// False for a period after the current one (every period has begun once all are closed).
bool periodBegun(const QSqlDatabase& db, int period);

// The number of the current period as shell::currentPeriod finds it (the one rule for the
// whole program), 0 when every period is closed. Throws store::DbError.
int currentPeriod(const QSqlDatabase& db);

// The period whose first and last day enclose `date`, as the ledger rebuild finds a month's
// documents by date (the lowest such period); 0 for an invalid date and when no period
// encloses it. Reads KJQJ; throws store::DbError.
int periodOfDate(const QSqlDatabase& db, const QDate& date);

// Differences between KuCun and expectedStock.
QStringList checkStock(const QSqlDatabase& db);
// Differences between the stored amounts of suppliers and customers and expectedBalances.
QStringList checkBalances(const QSqlDatabase& db);
// Differences between the stored ledger rows of `period` and expectedLedger.
QStringList checkLedger(const QSqlDatabase& db, int period);
// checkLedger for every period from 1 to the current one, and any ledger row of a later
// period (only month-end closing writes the next period, and only when it closes the
// current one).
QStringList checkLedgers(const QSqlDatabase& db);

// One number where the stored store differs from what the rebuild would write.
enum class Store { Stock, Balance, Ledger };
struct Difference {
    Store store = Store::Stock;
    int period = 0;                                  // ledger: the period
    QString ckid, spid;                              // stock and ledger
    PartnerKind partnerKind = PartnerKind::Supplier; // balances
    QString gysid;                                   // balances: the supplier's or customer's code
    QString column;                                  // kcs; vjsje, zskje; qcsl ... qtckje
    double stored = 0;
    double computed = 0;
};

// Differences between KuCun and expectedStock, by warehouse and product.
QVector<Difference> stockDifferences(const QSqlDatabase& db);
// Differences between the stored amounts and expectedBalances: suppliers, then customers.
QVector<Difference> balanceDifferences(const QSqlDatabase& db);
// Differences between the stored ledger rows of `period` and expectedLedger.
QVector<Difference> ledgerDifferences(const QSqlDatabase& db, int period);
// ledgerDifferences of every period from 1 to 12.
QVector<Difference> allLedgerDifferences(const QSqlDatabase& db);

// --- Rebuilds ------------------------------------------------------------------------------

// Called before each step of a rebuild (1 .. steps), so a window can show how far it got.
using RebuildProgress = std::function<void(int step, int steps)>;

// The prompt every successful rebuild ends with: "Quillmark提示！" / "注意：整理成功完成!".
frame::Prompt rebuildDonePrompt();
// The refusal of a ledger rebuild of a month without a period row in KJQJ, or whose row has
// no first or last day: the month's documents cannot be selected.
frame::Prompt noPeriodPrompt(int period);

// 整理现存量: KuCun becomes expectedStock.
frame::Result rebuildStock(const QSqlDatabase& db, const RebuildProgress& progress = {});
// 整理未结预收预付款: every supplier's and customer's VJSJE and ZSKJE become expectedBalances.
frame::Result rebuildBalances(const QSqlDatabase& db, const RebuildProgress& progress = {});
// 整理商品购销调存表: the ledger rows of `period` become expectedLedger. Refused with
// noPeriodPrompt (nothing written) when KJQJ has no row `period` or it has no dates.
frame::Result rebuildLedger(const QSqlDatabase& db, int period,
                            const RebuildProgress& progress = {});

// The closing of `period` as month-end closing computes it from the stored ledger, one row
// per warehouse and product whose opening and received quantities do not add up to 0: the
// SELECT of ckid, spid, qmsl, qmje with one placeholder, the period.
QString closingSelect();

// True when the amounts a and b are equal at the fen (frame::money::equal).
bool sameAmount(double a, double b);
// True when the quantities a and b are equal within the tolerance described above.
bool sameQuantity(double a, double b);

} // namespace period
