#pragma once
// Posting of payment and receipt vouchers: the writes of 保存 and 作废, each as ONE
// store::UnitOfWork. A voucher's total is money paid to a supplier in advance (or received
// from a customer), so its only effect besides its own rows is on the party's prepaid amount
// ZSKJE, always by a relative update (zskje = zskje + amount).
//
// A failure at any step - a database error, a lost write lock, a voucher changed by another
// workstation - rolls the whole action back: the voucher and the party's prepaid amount
// stay exactly as they were, and the action answers Failed (frame::Result) with the kind's
// message.
//
// 修改 writes nothing. Its undo (prepaid - the stored total) is deferred into the save
// transaction, where it is made from the voucher as stored at that moment, followed by
// prepaid + the new total; 取消 after 修改 then has nothing to write back. So a crash
// between 修改 and 保存 leaves the prepaid amount matching the stored vouchers.
//
// Each action re-reads the stored voucher inside its transaction: a save after 修改 is
// refused (kStaleVoucher) when the stored voucher is no longer what 修改 read - modified,
// voided or deleted by another workstation -, and a void when the voucher is already void,
// so a total is never taken out twice.
//
// Because the undo waits for the save, the old total of a voucher under 修改 still stands in
// the stored prepaid amount meanwhile, and a settlement could spend it. Two guards keep the
// prepaid amount from going below zero that way:
//  - the save of a modified voucher is refused (spentPrepaidPrompt) when the prepaid amount
//    left after taking the old total off and adding the new one would be below zero while
//    the save lowers it: the money was used since 修改;
//  - while a voucher session of this program is in 修改 it registers the voucher
//    (ModificationMark); settlement counts the old totals of the party's vouchers under
//    修改 as not available (heldPrepaid), in its list, its question and its transaction.
// The mark lives in memory only, so a crash leaves nothing behind to clean up.

#include "documents/posting.h"
#include "frame/core/result.h"
#include "funds/voucher.h"
#include "store/logincontext.h"

#include <QSqlDatabase>
#include <QString>

namespace funds {

// Detail text of a refusal because the stored voucher changed since it was read.
inline const QString kStaleVoucher =
    QStringLiteral("该单据已被其他用户修改或作废，请刷新后再操作。");

// The refusal of a voucher whose total is 0 at the fen (its lines cancel out): it would
// move no money.
frame::Prompt zeroTotalPrompt();

// Saves `voucher` in one transaction as the login `ctx` (ZDYID = ctx.state.userId); the
// total is recomputed from the lines and refused (zeroTotalPrompt) when it is 0 at the fen.
//  - a stored voucher (修改 then 保存): the stored voucher is re-read and must equal `base`,
//    the voucher as 修改 read it (sameContent); its total is taken off its party's prepaid
//    amount, its header updated and its lines replaced;
//  - a new voucher: the header is inserted under voucher.header.fkdid when that number is
//    still free, else under the kind's next free number (a unique-key clash with another
//    workstation is retried with the next number a few times, then refused);
//  then the total is added to the party's prepaid amount.
// The checks of 保存 on the header and the lines are the caller's (VoucherSession::save).
// On success voucher.header.fkdid, .zdyid, .totalJE and voucher.stored are updated; on
// failure `voucher` is unchanged.
frame::Valued<documents::SavedAs> saveVoucher(const store::LoginContext& ctx,
                                              const VoucherKind& kind, Voucher& voucher,
                                              const Voucher& base = Voucher());

// The refusal of a modified voucher's save because part of its old total has been spent:
// the prepaid amount stored now is `prepaidNow`; the new total must be at least
// `minimumTotal`.
frame::Prompt spentPrepaidPrompt(const VoucherKind& kind, double prepaidNow, double minimumTotal);

// A voucher of this program under 修改, registered for the life of the object (the session
// holds one from 修改 to 保存 or 取消, and drops it when the window closes mid-edit). The
// account set is told by its connection's driver, host, port, database and options, so every
// connection of this program to the same account set sees the mark.
class ModificationMark {
public:
    ModificationMark(const QSqlDatabase& db, documents::PartnerTable partner, const QString& gysid,
                     double oldTotal);
    ~ModificationMark();
    ModificationMark(const ModificationMark&) = delete;
    ModificationMark& operator=(const ModificationMark&) = delete;

private:
    QString m_key;
    double m_total;
};

// The sum of the old totals of the vouchers of `gysid` under 修改 in this program on the
// account set of `db`: the part of the stored prepaid amount that is not available.
double heldPrepaid(const QSqlDatabase& db, documents::PartnerTable partner, const QString& gysid);

// 作废: in one transaction, the stored voucher must exist and not be void; its header gets
// ZT = 4 and its total is taken off its party's prepaid amount, once. Failed with the
// kind's void message ("恢复预收款失败，请整理资金!") on a database error.
frame::Result voidVoucher(const store::LoginContext& ctx, const VoucherKind& kind,
                          const QString& number);

} // namespace funds
