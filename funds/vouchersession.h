#pragma once
// VoucherSession: the vouchers' side of the editing engine (documents/editsession.h) behind
// the payment (TFrmfkd) and receipt (TFskd) windows. The engine holds the header cursor, the
// states, the shared button table, the lines' actions, 保存 and 取消; this session adds
// 新增's header, the header edits and check, 修改 (with its mark for settlement) and 作废,
// the footer in capitals, the party's balances beside the header, and a new receipt filled
// from a sales outbound. Its save is saveVoucher (voucherposting.h).
//
// The window holds one session, created with the voucher kind and the login context, calls
// open() when it is shown, and drives it from its handlers; it shows what the session
// answers: a frame::Result (prompt window, error box, or nothing), voucher() for its edits,
// lines() as the grid's model with footer() and lines()->footerText(), buttons() for the
// toolbar, balances() for the prepaid and unsettled amounts. The session shows nothing.
//
// Typical window code:
//   session.open();                                  // on show, after the module lock
//   connect(&session, &VoucherSession::voucherChanged, ...);  // refill edits and footer
//   connect(&session, &VoucherSession::stateChanged, ...);    // apply buttons()
//   // 新增: show(session.newVoucher())
//   // 保存: show(session.save())
//   // 修改: show(session.modify())
//   // 作废: if (ask(session.voidQuestion())) show(session.voidVoucher())
//   // entering the grid, 增行, 删行: show(session.enterLines()), addLine(), deleteLine(row)
//   // footer: Capitals c = session.footer(); if (c.overflow) errorBox(kCapitalsOverflow);
//   // close: if (session.buttons().cancel) session.cancel();
//
// States and buttons are those of the document window (documents::SessionState,
// documents::ButtonStates): 修改 and 作废 are enabled for a voucher that is not void; the
// header (party, person, summary, note) is writable in the new state only, so 修改 changes
// the lines alone. Nothing is written between 修改 and 保存 (voucherposting.h); while a
// stored voucher is modified balances() shows the party's prepaid amount without it, as
// the save will leave it before adding the new total.

#include "documents/session.h"
#include "frame/core/result.h"
#include "funds/capitals.h"
#include "funds/voucher.h"
#include "funds/voucherlines.h"
#include "store/logincontext.h"

#include <QObject>
#include <memory>

namespace funds {

class ModificationMark;

// The party's amounts shown beside the header ("预付款："/"预收款：" and "未结算：").
struct PartyBalances {
    bool hasParty = false; // the header names an existing party
    double prepaid = 0;    // ZSKJE
    double unsettled = 0;  // VJSJE
};

class VoucherSession : public documents::EditSession {
    Q_OBJECT
public:
    // `ctx` must stay open for the session's life; its state gives the user, the login date
    // and the connection.
    VoucherSession(const VoucherKind& kind, const store::LoginContext& ctx,
                   QObject* parent = nullptr);
    ~VoucherSession() override;

    const VoucherKind& kind() const { return m_kind; }
    QString number() const override { return m_voucher.header.fkdid; }

    // The voucher shown: the current one of the header cursor, or the one being edited.
    // Empty (isEmpty()) when the kind has no voucher.
    const Voucher& voucher() const { return m_voucher; }
    VoucherLineModel* lines() { return m_lines; }

    // The header cursor (首条 … 定位, 刷新), entering the grid, 增行, 删行, 保存 (its checks:
    // the header check, "注意：缺少项目明细!", the blank-line purge, the line checks; a zero
    // total is refused by the transaction, voucherposting.h) and 取消 are the engine's
    // (documents/editsession.h).

    // 新增 (browse): the next number is proposed and a new header made (date = login date,
    // ZT 0, sfjs 0, maker = the user); state New. Failed when the counter space is used up.
    frame::Result newVoucher();
    frame::Result create() override { return newVoucher(); }

    // 新增 filled from a sales outbound (receipts only, browse): a new receipt for the
    // outbound's customer `gysid` and salesman `ywyid` with one line "商品款" of `amount`
    // (its totalJE). State New: the user completes the header if needed and saves. Nothing
    // for a payment session or outside browse; Failed with the line model's message when
    // the amount cannot be entered (the new receipt then stays, without the amount).
    frame::Result newFromSale(const QString& gysid, const QString& ywyid, double amount);

    // Header edits, New state only (false otherwise); names are looked up. A summary or a
    // note longer than its column is refused whole.
    bool setParty(const QString& gysid);
    bool setPerson(const QString& skyid);
    bool setMemo(const QString& memo);
    bool setNote(const QString& note);
    int memoWidth() const;
    int noteWidth() const;

    // The header check: party, then person; the first failure as a prompt ("KVZ商务提示！",
    // "注意：缺少供应商!" / "请问供应商是谁？!" for both kinds, "注意：缺少业务员!" /
    // "没有业务员吗？"), focus documents::HeaderField::Partner or Salesman; empty when the
    // header passes.
    frame::Prompt checkHeader() const override;

    // 修改 (browse, voucher not void): state Modify on the voucher as stored now (Failed
    // with kStaleVoucher, showing it again, when it was voided or deleted meanwhile).
    // Writes nothing; marks the voucher as under 修改 (ModificationMark) until the session
    // is back in browse or destroyed.
    frame::Result modify() override;

    // 作废: voidQuestion() is the confirmation to ask first ("警告！" /
    // "注意：作废后该单据再不能修改!" / "真的要作废该单据吗？ 请确认!"), then voidVoucher()
    // after OK.
    frame::Result voidVoucher();
    frame::Result voidRecord() override { return voidVoucher(); }

    // The footer under the item column: "合计: " and the total in capitals, with the
    // overflow flag for the window's error box.
    Capitals footer() const;

    // The party's amounts, read afresh at each call.
    PartyBalances balances() const;

signals:
    // The voucher shown changed (moved, reloaded, header edited, total changed).
    void voucherChanged();

protected:
    void showRecord(const QString& number) override;
    bool hasRecord() const override { return !m_voucher.isEmpty(); }
    void completeButtons(documents::ButtonStates& b) const override;
    void stateEntered(documents::SessionState state) override;
    frame::Prompt noLinesPrompt() const override;
    frame::Valued<documents::SavedAs> writeRecord() override;

private:
    bool editHeader(QString VoucherHeader::*field, const QString& value, const QString& column);

    const VoucherKind& m_kind;
    const store::LoginContext& m_ctx;
    Voucher m_voucher;
    Voucher m_base; // the stored voucher as 修改 read it
    // Tells settlement that m_base's total is not available while 修改 lasts.
    std::unique_ptr<ModificationMark> m_mark;
    VoucherLineModel* m_lines = nullptr;
};

} // namespace funds
