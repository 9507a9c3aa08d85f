#pragma once
// The document window: one class for every stock document kind, configured by the kind's
// descriptor (documents/kinds.h). It shows the document session (documents/session.h) and
// drives it from its controls; every rule - states, buttons, numbering, checks, line entry,
// postings - is the session's. The window adds what only a window can: the controls, the
// prompts and error boxes (through the modal seam), focus, the pickers, printing and the
// module lock.
//
// Layout (the controls' objectNames, the names the kinds' windows have always had; the
// members that hold them say what they are, with the objectName beside each declaration):
//   toolbar        LL 首条, l 前条, R 后条, RR 末条, ToolButton16 打印, ToolButton12 预览,
//                  ToolButton1 新增, ToolButton5 修改, ToolButton2 作废, ToolButton14 刷新,
//                  ToolButton3 保存, ToolButton4 取消, ToolButton8 增行, ToolButton10 删行,
//                  ToolButton7 预定, jstb 结算, ToolButton15 定位, ToolButton6 返回;
//                  the close label at the top right
//   header         DBEdit1 number, the date as year / month / day labels, the company name,
//                  DBEdit2 partner + Button2, DBEdit3 warehouse + Button1, DBEdit5 salesman
//                  + Button3, DBEdit6 status, DBEdit7 maker, DBEdit8 memo
//   strip          现存量 / 未结算 / 预付款 (预收款 for customers)
//   lines          headings, DBGrid1, footers
//   status bar     StatusBar1: the toolbar hints
// The frame around them (title band, side strips, status bar) is the document windows' frame,
// frame/ui/documentchrome.h.
//
// What differs between the kinds comes from the descriptor:
//   - the box in the partner's place (PartnerBox): the supplier or customer with its picker,
//     the read-only type caption of other inbound and outbound, a transfer's source warehouse
//     "出库仓库" with the warehouse picker, or no box at all (opening stock);
//   - a transfer's warehouse is its destination "入库仓库", and its strip shows the stock of
//     both warehouses ("出库仓库现存量：", "入库仓库现存量：");
//   - the strip's balances ("未结算：", "预付款："/"预收款：") only for kinds with a partner;
//   - 预定 and 结算 only for kinds that import orders and settle;
//   - the small picker buttons can be switched off (other outbound);
//   - the printed party line follows the header's boxes.
// A subclass adds what only one kind has (the sales outbound's link to a receipt) through
// addToInfoStrip() and buttonsRefreshed().
//
// The window holds the kind's module lock (where it has one) from show to close. Closing it in
// the middle of an edit asks first, then cancels the edit (a refusal keeps it open). It is
// borderless and stays on top; the strips at its sides and its title band move it.

#include "documents/kinds.h"
#include "documents/session.h"
#include "documents/ui/documentreport.h"
#include "frame/core/result.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;
class QFrame;
class Tdm;

namespace frame {
class DocumentChrome;
class GridStrip;
} // namespace frame
namespace shell {
class ModuleLock;
}
namespace store {
class LoginContext;
}

namespace documents {

class DigitGridDelegate;
class DocumentGrid;

// What stands in the partner's place of the header, left of the warehouse.
enum class PartnerBox {
    None,            // no box (opening stock)
    Partner,         // the supplier or customer (GYSID), chosen with its picker
    Type,            // the caption of QTRKcode, read-only, without a picker (other in/out)
    SourceWarehouse, // a transfer's source warehouse "出库仓库" (CCKID), with the warehouse picker
};
PartnerBox partnerBoxOf(const KindDescriptor& kind);

class DocumentWindow : public QWidget {
    Q_OBJECT
public:
    // `lock`: the kind's module lock, already taken by the navigator; when null the window
    // takes it itself when shown (and closes with the busy prompt if another user holds it).
    DocumentWindow(const KindDescriptor& kind, store::LoginContext& ctx, Tdm* dm,
                   std::unique_ptr<shell::ModuleLock> lock, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    DocumentSession& session() { return *m_session; }
    const KindDescriptor& kind() const { return m_kind; }
    PartnerBox partnerBox() const { return m_partnerBox; }
    bool holdsLock() const { return bool(m_lock); }

    // Closes the window as 返回 does (an open edit is cancelled), but first asks whether the
    // edit may be dropped; false when the user keeps it (the window stays open). Re-login and
    // exit close the document windows this way.
    bool closeAsking();

    // What the printed document shows (the report's band values).
    virtual PrintedDocument printedDocument() const;
    frame::BandReport report() const;

    // Toolbar.
    QToolButton* firstButton = nullptr;       // LL
    QToolButton* previousButton = nullptr;    // l
    QToolButton* nextButton = nullptr;        // R
    QToolButton* lastButton = nullptr;        // RR
    QToolButton* printButton = nullptr;       // ToolButton16 打印
    QToolButton* previewButton = nullptr;     // ToolButton12 预览
    QToolButton* newButton = nullptr;         // ToolButton1 新增
    QToolButton* modifyButton = nullptr;      // ToolButton5 修改
    QToolButton* voidButton = nullptr;        // ToolButton2 作废
    QToolButton* refreshButton = nullptr;     // ToolButton14 刷新
    QToolButton* saveButton = nullptr;        // ToolButton3 保存
    QToolButton* cancelButton = nullptr;      // ToolButton4 取消
    QToolButton* addLineButton = nullptr;     // ToolButton8 增行
    QToolButton* deleteLineButton = nullptr;  // ToolButton10 删行
    QToolButton* importOrderButton = nullptr; // ToolButton7 预定
    QToolButton* settleButton = nullptr;      // jstb 结算
    QToolButton* locateButton = nullptr;      // ToolButton15 定位
    QToolButton* closeButton = nullptr;       // ToolButton6 返回
    QLabel* closeLabel = nullptr;             // CloseLabel the close label at the top right

    // Header.
    QLineEdit* numberEdit = nullptr;              // DBEdit1 number
    QLabel* partnerLabel = nullptr;               // PartnerLabel (PartnerBox)
    QLineEdit* partnerEdit = nullptr;             // DBEdit2 partner name (PartnerBox)
    QLabel* warehouseLabel = nullptr;             // WarehouseLabel 仓库, 入库仓库
    QLineEdit* warehouseEdit = nullptr;           // DBEdit3 warehouse name
    QLineEdit* dateEdit = nullptr;                // DBEdit4 date (hidden)
    QLineEdit* salesmanEdit = nullptr;            // DBEdit5 salesman name
    QLineEdit* statusEdit = nullptr;              // DBEdit6 status caption
    QLineEdit* makerEdit = nullptr;               // DBEdit7 maker
    QLineEdit* memoEdit = nullptr;                // DBEdit8 memo
    QToolButton* warehousePickerButton = nullptr; // Button1 warehouse picker
    QToolButton* partnerPickerButton = nullptr;   // Button2 partner picker
    QToolButton* salesmanPickerButton = nullptr;  // Button3 salesman picker
    QLabel* yearLabel = nullptr;                  // YearLabel
    QLabel* monthLabel = nullptr;                 // MonthLabel
    QLabel* dayLabel = nullptr;                   // DayLabel
    QLabel* companyLabel = nullptr;               // CompanyLabel

    // Information strip.
    QLabel* sourceStockLabel = nullptr; // SourceStockLabel "出库仓库现存量：" (transfers)
    QLabel* sourceStockValue = nullptr; // SourceStockValue
    QLabel* stockLabel = nullptr;       // StockLabel "现存量：", "入库仓库现存量："
    QLabel* stockValue = nullptr;       // StockValue
    QLabel* unsettledLabel = nullptr;   // UnsettledLabel "未结算："
    QLabel* unsettledValue = nullptr;   // UnsettledValue
    QLabel* prepaidLabel = nullptr;     // PrepaidLabel "预付款：", "预收款："
    QLabel* prepaidValue = nullptr;     // PrepaidValue

    // Lines.
    DocumentGrid* linesGrid = nullptr;        // DBGrid1
    frame::GridStrip* headingStrip = nullptr; // Headings
    frame::GridStrip* footerStrip = nullptr;  // Footers
    QStatusBar* statusBar = nullptr;          // StatusBar1

    // What the controls do, one function per control event.
    void showFirst();
    void showPrevious();
    void showNext();
    void showLast();
    void printDocument();   // 打印
    void previewDocument(); // 预览
    void newDocument();     // 新增
    void modifyDocument();  // 修改
    void voidDocument();    // 作废
    void refreshDocument(); // 刷新
    void saveDocument();    // 保存
    void cancelEdit();      // 取消
    void addLine();         // 增行
    void deleteLine();      // 删行
    void importOrder();     // 预定
    void settleDocument();  // 结算
    void locateDocument();  // 定位
    void closeWindow();     // 返回
    void pickWarehouse();   // warehouse picker
    void pickPartner();     // the picker of the partner's box (none for the type caption)
    void pickSalesman();    // salesman picker
    void pickProduct();     // product picker
    void gridEntered();     // the grid took the focus
    void gridLeft();        // the grid lost the focus

    // The window's edit that a header field names (for the focus after a prompt).
    QWidget* editFor(HeaderField field) const;
    // The current line of the grid (-1: none).
    int currentRow() const;
    // The print window of the last preview (null when closed).
    QWidget* lastPreview() const { return m_preview; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Shows what an action answered: nothing, a prompt (with beep and focus) or an error.
    void showOutcome(const frame::Result& outcome);
    // Puts a widget of the kind's own at the end of the information strip.
    void addToInfoStrip(QWidget* widget);
    // Called at the end of every refresh of the buttons, with what they now are.
    virtual void buttonsRefreshed(const ButtonStates& buttons);
    // Runs `action`, turning a database error into the error box.
    template <typename F> void guarded(F action);

private:
    enum class HeaderPicker { Warehouse, Partner, Salesman };
    static constexpr HeaderPicker kHeaderPickers[] = {
        HeaderPicker::Warehouse, HeaderPicker::Partner, HeaderPicker::Salesman};

    void buildUi();
    QToolButton* toolButton(const QString& name, const QString& caption, const QString& hint,
                            int icon);
    QLineEdit* headerEdit(const QString& name);
    QToolButton* pickerButton(const QString& name);
    void refreshButtons();
    void refreshHeader();
    void refreshInfo();
    void refreshFooters();
    void pickHeader(HeaderPicker which);
    // The picker of a header edit, and its small button; null when the edit has none.
    std::optional<HeaderPicker> pickerOf(const QObject* edit) const;
    QToolButton* pickerButtonOf(HeaderPicker which) const;
    QLineEdit* editOf(HeaderPicker which) const;
    bool hasPicker(HeaderPicker which) const;
    void layoutColumns();
    bool takeLockOnShow();
    void dropUntouchedLine();

    const KindDescriptor& m_kind;
    const PartnerBox m_partnerBox;
    store::LoginContext& m_ctx;
    QPointer<Tdm> m_dm;
    std::unique_ptr<shell::ModuleLock> m_lock;
    std::unique_ptr<DocumentSession> m_session;
    DigitGridDelegate* m_delegate = nullptr;
    frame::DocumentChrome* m_chrome = nullptr; // title band, side strips, status bar
    QHBoxLayout* m_strip = nullptr;            // the information strip's row
    QPointer<QWidget> m_preview;
    bool m_opened = false;
    bool m_closing = false;
    bool m_enteringGrid = false;
};

} // namespace documents
