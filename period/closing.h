#pragma once
// Month-end closing (月末结转) and the guard every writer of documents runs.
//
// closePeriod() closes the login's current period N (1 to 11) in ONE write transaction that
// holds the write lock from its first statement to its commit, so no document is booked into
// period N while it runs, and a failure leaves period N open and period N+1 as it was:
//  1. a backup of the account set (store/backup.h's format) is written next to the account
//     set and read back to verify it while the other workstations go on working; the
//     transaction then begins and goes ahead only if nobody has committed since the backup's
//     snapshot, so the backup is the account set right before the closing (after two tries
//     in vain the backup is written under the write lock, which lets its reader read);
//  2. the current period is read again inside the transaction;
//  3. the ledger rows of N+1 are deleted and the closing of N (closingSelect(): the closing
//     quantity valued at the weighted average cost of everything that came in; rows with
//     nothing coming in skipped) is written as the opening of N+1 for every row whose closing
//     quantity is not 0;
//  4. KJQJ row N gets JZ = 1.
// Stock, documents and balances are not touched.
//
// A second closing of N from a workstation that has not logged in again since (N closed, N+1
// current) writes the same opening of N+1 again; it keeps the movements that other
// workstations, logged in to N+1 meanwhile, have posted there. A workstation whose login
// period lies further back is refused.
//
// checkLoginPeriod() is the guard of every write of a document, voucher or settlement: run
// inside the writer's transaction, it reads the current period again and refuses, with
// periodClosedPrompt(), when it is no longer the period of the login (closed meanwhile by
// another workstation, or by this one before its re-login).

#include "frame/core/result.h"
#include "store/logincontext.h"

#include <QDate>
#include <QString>

namespace period {

// "提示！" / "注意：第 N 期已经结转，不能再记入该期!" / "请重新登录帐套!"
frame::Prompt periodClosedPrompt(int period);
// Done while ctx.state.period is still the current period, else Refused with
// periodClosedPrompt. Reads only; throws store::DbError.
frame::Result checkLoginPeriod(const store::LoginContext& ctx);

// The prompt after a closing: "提示！" / "已经成功结转!" / "请重新登录帐套!".
frame::Prompt closedPrompt();

// Where the backup before closing `period` goes: beside the account set, named after it, the
// date and the period ("演示帐套_2026年12月13日_第11期结转前.dbk"); an existing file is never
// replaced (a number is added instead).
QString closingBackupPath(const QString& accountSetPath, const QDate& date, int period);

struct ClosingDone {
    int period = 0;     // the period closed
    int carried = 0;    // opening rows written into the next period
    QString backupPath; // the verified backup written first (empty when none was asked)
};

// Closes ctx.state.period as described above. `backupPath` empty: no backup (tests).
// Refused (nothing written) for period 12, for a login period already left behind, and
// Failed (nothing written) for a backup that could not be written or verified and for a
// database error; a backup is left only beside a closing that happened.
frame::Valued<ClosingDone> closePeriod(const store::LoginContext& ctx, const QString& backupPath);

} // namespace period
