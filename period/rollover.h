#pragma once
// Year-end rollover (年终结转): a new account-set file for the next calendar year, made from
// the account set whose current period is 12. The old file is only read.
//
// Design:
//  - One committed state of the old file is copied byte for byte into a temporary file
//    beside the target (store::copyAccountSet: a read transaction on the old file, nothing
//    written to it), and everything else happens in that copy, in one transaction. Only
//    when it has committed and its connection is closed is the copy renamed to the chosen
//    name, so the chosen name never holds half a file; a failure removes the copy.
//  - Kept as they are: the company row, every master table, users with their rights and
//    passwords, code captions, condition rows, the message board, and the suppliers' and
//    customers' unsettled and prepaid amounts.
//  - The partners' accounts stay rebuildable: the purchase inbound and sales outbound
//    headers and the purchase and sales return headers that are not void (settled or not)
//    and the vouchers that are not void are kept
//    with their numbers and dates, so the balance rebuild of the new year gives the carried
//    amounts; their goods lines are dropped (the goods are in the opening stock), and in the
//    new year they may only be settled (documents/posting.h, isCarriedDocument). Open
//    orders are kept with their lines. Everything else of the old year goes: stock lines,
//    other inbound and outbound, transfers, opening stock, void documents, taken-over
//    orders, current stock and the ledger (with its postings into another period).
//  - The opening stock is the closing of period 12 exactly as month-end closing computes it
//    (period::closingSelect()): one opening-stock document per warehouse ("qcjc" numbers,
//    dated the new year's first day, period 1, memo "上年结转"), one line per product whose
//    closing quantity is not 0 (amount = closing amount, price = amount / quantity), and the
//    same figures as current stock and as the opening of period 1 in the ledger - what the
//    enabling writes from opening stock - so the new year's rebuilds agree with it.
//  - The periods are the twelve calendar months of the year after the old year's period 12,
//    all open; GSXX.year is that year and the account set is enabled. Login and module
//    locks of the old file are not carried.

#include "frame/core/result.h"
#include "store/logincontext.h"

#include <QString>

namespace period {

// The year the rollover of `db` opens: the year of period 12's last day + 1 (0 when unknown).
// Throws store::DbError.
int rolloverYear(const QSqlDatabase& db);
// The name proposed for the new file: beside the account set, its name + "_" + year + "年".
QString proposedRolloverPath(const QString& accountSetPath, int year);

struct RolloverDone {
    QString path;        // the new account set
    int year = 0;        // its year
    int openingRows = 0; // products carried into its opening stock
};

// Writes the new account set `newPath` as described above. Refused (nothing written) when
// the current period is not 12, when `newPath` is the account set itself, and when the file
// exists and `replace` is false; Failed (nothing written, an existing file untouched) on any
// error.
frame::Valued<RolloverDone> rollOverYear(const store::LoginContext& ctx, const QString& newPath,
                                         bool replace);

} // namespace period
