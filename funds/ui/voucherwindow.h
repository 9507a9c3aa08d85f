#pragma once
// The payment voucher window (TFrmfkd, "付款单") and the receipt voucher window (TFskd,
// "收款单"): one class configured by the voucher kind (funds/voucher.h). It shows the voucher
// session (funds/vouchersession.h) and drives it from its controls; every rule - states,
// buttons, numbering, checks, line entry, the footer in capitals, the postings - is the
// session's. The window adds the controls, the prompts and error boxes (through the modal
// seam), focus, the pickers, printing and the module lock.
//
// It is a window of the document family (documents/ui/editwindow.h): the frame, the toolbar
// (without 预定 and 结算) and its handlers, the date labels, the line grid with its heading
// and footer strips, the pickers' behaviour and the module lock are those of the document
// windows.
//
// Layout (objectNames; the members that hold them say what they are):
//   toolbar   LL 首条, l 前条, R 后条, RR 末条, ToolButton16 打印, ToolButton12 预览,
//             ToolButton1 新增, ToolButton5 修改, ToolButton2 作废, ToolButton14 刷新,
//             ToolButton3 保存, ToolButton4 取消, ToolButton8 增行, ToolButton10 删行,
//             ToolButton15 定位, ToolButton6 返回; the close label at the top right
//   header    DBEdit1 number "NO："; the date as year / month / day labels; CompanyLabel the
//             company's name after "付款单位："/"收款单位："; DBEdit2 party "收款单位(人)"/
//             "付款单位(人)" + Button2; DBEdit5 person "付款人："/"收款人：" + Button3;
//             DBEdit6 status "状 态："; DBEdit7 maker "制单人："; DBEdit8 summary "摘要";
//             DBMemo1 note "备 注" (several lines)
//   strip     "预付款："/"预收款：" PrepaidValue, "未结算：" UnsettledValue
//   lines     Headings ("付款项目"/"收款项目", "金 额"), DBGrid1 (item, amount with an
//             up-down button), Footers ("合计: " + the total in capitals, the total)
//   status    StatusBar1: the toolbar hints
//
// A total beyond what the capitals can write shows the error box "金额溢出。" once, and the
// footer "合计: " alone.
//
// The window holds its module lock ("fkd"/"skd") from show to close. Closing it in the middle
// of an edit cancels the edit; re-login and exit ask first (closeAsking). A receipt started
// from a sales outbound (startFromSale) calls the outbound back when it is left with 返回.

#include "documents/ui/editwindow.h"
#include "documents/ui/receiptfromsale.h"
#include "funds/ui/voucherreport.h"
#include "funds/vouchersession.h"

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class Tdm;

namespace funds {

class VoucherWindow : public documents::EditWindow {
    Q_OBJECT
public:
    // `lock`: the kind's module lock, already taken by the navigator; when null the window
    // takes it itself when shown (and closes with the busy prompt if another user holds it).
    VoucherWindow(const VoucherKind& kind, store::LoginContext& ctx, Tdm* dm,
                  std::unique_ptr<shell::ModuleLock> lock, QWidget* parent = nullptr);

    VoucherSession& session() { return static_cast<VoucherSession&>(editSession()); }
    const VoucherSession& session() const {
        return static_cast<const VoucherSession&>(editSession());
    }
    const VoucherKind& kind() const { return m_kind; }

    // A receipt for a sales outbound: once the window is shown (or at once when it is), a new
    // receipt with the sale's customer, salesman and one line "商品款" of its total; the
    // sale's `returned` is called when the window is left with 返回.
    void startFromSale(const documents::ReceiptFromSale& sale);
    // 返回: closes the window; a receipt started from a sale tells the sale, once.
    void closeWindow() override;

    // What the printed voucher shows.
    PrintedVoucher printedVoucher() const;
    frame::BandReport report() const override;

    // Header.
    QLineEdit* partyEdit = nullptr;            // DBEdit2 party's name
    QToolButton* partyPickerButton = nullptr;  // Button2 supplier or customer picker
    QLineEdit* personEdit = nullptr;           // DBEdit5 person's name
    QToolButton* personPickerButton = nullptr; // Button3 salesman picker
    QLineEdit* makerEdit = nullptr;            // DBEdit7 maker's name
    QLineEdit* memoEdit = nullptr;             // DBEdit8 summary 摘要
    QPlainTextEdit* noteEdit = nullptr;        // DBMemo1 note 备 注

    // Strip.
    QLabel* prepaidLabel = nullptr;   // PrepaidLabel "预付款："/"预收款："
    QLabel* prepaidValue = nullptr;   // PrepaidValue
    QLabel* unsettledLabel = nullptr; // UnsettledLabel "未结算："
    QLabel* unsettledValue = nullptr; // UnsettledValue

    void pickParty();  // party picker
    void pickPerson(); // salesman picker

protected:
    void refreshShown() override;
    void applyButtons(const documents::ButtonStates& b) override;
    QWidget* editFor(documents::HeaderField field) const override;
    bool lineUntouched(int row) const override;
    void layoutColumns() override;
    void opened() override { applySale(); }

private:
    void buildUi();
    void refreshHeader();
    void refreshInfo();
    void refreshFooters();
    void pick(bool party);
    void applySale();

    const VoucherKind& m_kind;
    std::optional<documents::ReceiptFromSale> m_sale; // the sale this receipt was started for
    bool m_saleApplied = false;
    bool m_overflowShown = false; // the error box of the current overflowing total was shown
};

} // namespace funds
