#pragma once
// The payment voucher window (TFrmfkd, "付款单") and the receipt voucher window (TFskd,
// "收款单"): one class configured by the voucher kind (funds/voucher.h). It shows the voucher
// session (funds/vouchersession.h) and drives it from its controls; every rule - states,
// buttons, numbering, checks, line entry, the footer in capitals, the postings - is the
// session's. The window adds the controls, the prompts and error boxes (through the modal
// seam), focus, the pickers, printing and the module lock.
//
// It is built like the document windows, from their parts (documents/ui/documentparts.h):
// the frame (frame::DocumentChrome), the toolbar without 预定 and 结算, the date labels and
// the line grid with its heading and footer strips (documents::DocumentGrid).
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

#include "documents/session.h"
#include "documents/ui/documentparts.h"
#include "documents/ui/receiptfromsale.h"
#include "frame/core/result.h"
#include "funds/ui/voucherreport.h"
#include "funds/vouchersession.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;
class QToolButton;
class Tdm;

namespace documents {
class DocumentGrid;
}
namespace frame {
class DocumentChrome;
class GridStrip;
} // namespace frame
namespace shell {
class ModuleLock;
}

namespace funds {

class VoucherWindow : public QWidget, public documents::ClosesAsking {
    Q_OBJECT
public:
    // `lock`: the kind's module lock, already taken by the navigator; when null the window
    // takes it itself when shown (and closes with the busy prompt if another user holds it).
    VoucherWindow(const VoucherKind& kind, store::LoginContext& ctx, Tdm* dm,
                  std::unique_ptr<shell::ModuleLock> lock, QWidget* parent = nullptr);
    ~VoucherWindow() override;

    VoucherSession& session() { return *m_session; }
    const VoucherKind& kind() const { return m_kind; }
    bool holdsLock() const { return bool(m_lock); }

    // A receipt for a sales outbound: once the window is shown (or at once when it is), a new
    // receipt with the sale's customer, salesman and one line "商品款" of its total; the
    // sale's `returned` is called when the window is left with 返回.
    void startFromSale(const documents::ReceiptFromSale& sale);

    bool closeAsking() override;

    // What the printed voucher shows.
    PrintedVoucher printedVoucher() const;
    frame::BandReport report() const;

    // Toolbar.
    QToolButton* firstButton = nullptr;      // LL
    QToolButton* previousButton = nullptr;   // l
    QToolButton* nextButton = nullptr;       // R
    QToolButton* lastButton = nullptr;       // RR
    QToolButton* printButton = nullptr;      // ToolButton16 打印
    QToolButton* previewButton = nullptr;    // ToolButton12 预览
    QToolButton* newButton = nullptr;        // ToolButton1 新增
    QToolButton* modifyButton = nullptr;     // ToolButton5 修改
    QToolButton* voidButton = nullptr;       // ToolButton2 作废
    QToolButton* refreshButton = nullptr;    // ToolButton14 刷新
    QToolButton* saveButton = nullptr;       // ToolButton3 保存
    QToolButton* cancelButton = nullptr;     // ToolButton4 取消
    QToolButton* addLineButton = nullptr;    // ToolButton8 增行
    QToolButton* deleteLineButton = nullptr; // ToolButton10 删行
    QToolButton* locateButton = nullptr;     // ToolButton15 定位
    QToolButton* closeButton = nullptr;      // ToolButton6 返回
    QLabel* closeLabel = nullptr;            // CloseLabel

    // Header.
    QLineEdit* numberEdit = nullptr;           // DBEdit1 number
    QLabel* companyLabel = nullptr;            // CompanyLabel
    QLineEdit* partyEdit = nullptr;            // DBEdit2 party's name
    QToolButton* partyPickerButton = nullptr;  // Button2 supplier or customer picker
    QLineEdit* personEdit = nullptr;           // DBEdit5 person's name
    QToolButton* personPickerButton = nullptr; // Button3 salesman picker
    QLineEdit* statusEdit = nullptr;           // DBEdit6 status caption
    QLineEdit* makerEdit = nullptr;            // DBEdit7 maker's name
    QLineEdit* memoEdit = nullptr;             // DBEdit8 summary 摘要
    QPlainTextEdit* noteEdit = nullptr;        // DBMemo1 note 备 注
    QLabel* yearLabel = nullptr;               // YearLabel
    QLabel* monthLabel = nullptr;              // MonthLabel
    QLabel* dayLabel = nullptr;                // DayLabel

    // Strip.
    QLabel* prepaidLabel = nullptr;   // PrepaidLabel "预付款："/"预收款："
    QLabel* prepaidValue = nullptr;   // PrepaidValue
    QLabel* unsettledLabel = nullptr; // UnsettledLabel "未结算："
    QLabel* unsettledValue = nullptr; // UnsettledValue

    // Lines.
    documents::DocumentGrid* linesGrid = nullptr; // DBGrid1
    frame::GridStrip* headingStrip = nullptr;     // Headings
    frame::GridStrip* footerStrip = nullptr;      // Footers
    QStatusBar* statusBar = nullptr;              // StatusBar1

    // What the controls do.
    void showFirst();
    void showPrevious();
    void showNext();
    void showLast();
    void printVoucher();   // 打印
    void previewVoucher(); // 预览
    void newVoucher();     // 新增
    void modifyVoucher();  // 修改
    void voidVoucher();    // 作废
    void refreshVoucher(); // 刷新
    void saveVoucher();    // 保存
    void cancelEdit();     // 取消
    void addLine();        // 增行
    void deleteLine();     // 删行
    void locateVoucher();  // 定位
    void closeWindow();    // 返回
    void pickParty();      // party picker
    void pickPerson();     // salesman picker
    void gridEntered();
    void gridLeft();

    int currentRow() const;
    // The print window of the last preview (null when closed).
    QWidget* lastPreview() const { return m_preview; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QLineEdit* headerEdit(const QString& name);
    QToolButton* pickerButton(const QString& name);
    void refreshButtons();
    void refreshHeader();
    void refreshInfo();
    void refreshFooters();
    void layoutColumns();
    void showOutcome(const frame::Result& outcome);
    void pick(bool party);
    void applySale();
    void dropUntouchedLine();
    void dropIfUntouched();
    template <typename F> void guarded(F action) { documents::runGuarded(this, std::move(action)); }

    const VoucherKind& m_kind;
    store::LoginContext& m_ctx;
    QPointer<Tdm> m_dm;
    std::unique_ptr<shell::ModuleLock> m_lock;
    std::unique_ptr<VoucherSession> m_session;
    documents::DocumentToolbar* m_toolbar = nullptr;
    documents::DateLabels* m_date = nullptr;
    frame::DocumentChrome* m_chrome = nullptr;
    QPointer<QWidget> m_preview;
    std::optional<documents::ReceiptFromSale> m_sale; // the sale this receipt was started for
    bool m_saleApplied = false;
    bool m_opened = false;
    bool m_closing = false;
    bool m_enteringGrid = false;
    bool m_overflowShown = false; // the error box of the current overflowing total was shown
};

} // namespace funds
