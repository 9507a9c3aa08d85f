#pragma once
// The document window: one class for every stock document kind and the orders, configured by
// the kind's descriptor (documents/kinds.h). It shows the document session
// (documents/session.h) and drives it from its controls; every rule - states, buttons,
// numbering, checks, line entry, postings - is the session's. The window adds what only a
// window can: the controls, the prompts and error boxes (through the modal seam), focus, the
// pickers, printing and the module lock. The frame, the toolbar's handlers, the grid's
// behaviour and the lock are those of every window of the document family
// (documents/ui/editwindow.h).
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
//   strip          现存量 / 未结算 / 预付款 (预收款 for customers) / 上次进价 (上次售价 for
//                  customers, F8 takes it); the mark 上年结转 of a document carried from
//                  last year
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
//   - the strip's balances ("未结算：", "预付款："/"预收款：") and last price only for kinds
//     with a partner;
//   - 预定 and 结算 only for kinds that import orders and settle;
//   - the small picker buttons can be switched off (other outbound);
//   - the printed party line follows the header's boxes.
// A stocktake (盘点单, documents/stocktake.h) shows in the same window: no box in the partner's
// place; the grid shows code, name, unit, 帐面数量, 实盘数量, 盘盈(+)盘亏(-), 成本价 and 金额,
// and Enter moves down the 实盘数量 column; the box ScanEdit in the strip takes a typed or
// scanned product code and goes to its line's count (adding the line when it is not there);
// Button4 生成 asks for a product category in the category picker of the product browser
// (TsplLF; its root 商品分类 for the whole warehouse) and fills the lines with the book quantities;
// PostButton 过帐 posts it, and when stock moved since 生成 offers to refresh the book quantities
// of the products it names. 打印 prints the count sheet, or the differences once there are any.
//
// A subclass adds what only one kind has (the sales outbound's link to a receipt) through
// addToInfoStrip() and buttonsRefreshed().
//
// The window holds the kind's module lock (where it has one) from show to close. Closing it in
// the middle of an edit asks first, then cancels the edit (a refusal keeps it open). It is
// borderless and stays on top; the strips at its sides and its title band move it.

#include "documents/kinds.h"
#include "documents/session.h"
#include "documents/ui/documentreport.h"
#include "documents/ui/editwindow.h"

#include <memory>
#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class Tdm;

namespace documents {

// What stands in the partner's place of the header, left of the warehouse.
enum class PartnerBox {
    None,            // no box (opening stock)
    Partner,         // the supplier or customer (GYSID), chosen with its picker
    Type,            // the caption of QTRKcode, read-only, without a picker (other in/out)
    SourceWarehouse, // a transfer's source warehouse "出库仓库" (CCKID), with the warehouse picker
};
PartnerBox partnerBoxOf(const KindDescriptor& kind);

class DocumentWindow : public EditWindow {
    Q_OBJECT
public:
    // `lock`: the kind's module lock, already taken by the navigator; when null the window
    // takes it itself when shown (and closes with the busy prompt if another user holds it).
    DocumentWindow(const KindDescriptor& kind, store::LoginContext& ctx, Tdm* dm,
                   std::unique_ptr<shell::ModuleLock> lock, QWidget* parent = nullptr);

    DocumentSession& session() { return static_cast<DocumentSession&>(editSession()); }
    const DocumentSession& session() const {
        return static_cast<const DocumentSession&>(editSession());
    }
    const KindDescriptor& kind() const { return m_kind; }
    PartnerBox partnerBox() const { return m_partnerBox; }

    // What the printed document shows (the report's band values).
    virtual PrintedDocument printedDocument() const;
    frame::BandReport report() const override;

    // Header.
    QLabel* partnerLabel = nullptr;               // PartnerLabel (PartnerBox)
    QLineEdit* partnerEdit = nullptr;             // DBEdit2 partner name (PartnerBox)
    QLabel* warehouseLabel = nullptr;             // WarehouseLabel 仓库, 入库仓库
    QLineEdit* warehouseEdit = nullptr;           // DBEdit3 warehouse name
    QLineEdit* dateEdit = nullptr;                // DBEdit4 date (hidden)
    QLineEdit* salesmanEdit = nullptr;            // DBEdit5 salesman name
    QLineEdit* makerEdit = nullptr;               // DBEdit7 maker
    QLineEdit* memoEdit = nullptr;                // DBEdit8 memo
    QToolButton* warehousePickerButton = nullptr; // Button1 warehouse picker
    QToolButton* partnerPickerButton = nullptr;   // Button2 partner picker
    QToolButton* salesmanPickerButton = nullptr;  // Button3 salesman picker

    // Information strip.
    QLabel* sourceStockLabel = nullptr; // SourceStockLabel "出库仓库现存量：" (transfers)
    QLabel* sourceStockValue = nullptr; // SourceStockValue
    QLabel* stockLabel = nullptr;       // StockLabel "现存量：", "入库仓库现存量："
    QLabel* stockValue = nullptr;       // StockValue
    QLabel* unsettledLabel = nullptr;   // UnsettledLabel "未结算："
    QLabel* unsettledValue = nullptr;   // UnsettledValue
    QLabel* prepaidLabel = nullptr;     // PrepaidLabel "预付款：", "预收款："
    QLabel* prepaidValue = nullptr;     // PrepaidValue
    // LastPriceLabel "上次进价：" (supplier) / "上次售价：" (customer) and LastPriceValue: the
    // last price of the current line's product with the partner and its date; F8
    // (LastPriceAction) takes it into the line.
    QLabel* lastPriceLabel = nullptr;
    QLabel* lastPriceValue = nullptr;
    QAction* lastPriceAction = nullptr;
    // CarriedMark "上年结转": shown for a document carried from last year, which only settles.
    QLabel* carriedMark = nullptr;

    // What the kind's own controls do.
    void importOrder();    // 预定
    void importOriginal(); // 选原单
    void settleDocument(); // 结算
    void pickWarehouse();  // warehouse picker
    void pickPartner();    // the picker of the partner's box (none for the type caption)
    void pickSalesman();   // salesman picker
    void pickProduct();    // product picker
    void generateLines();  // 生成 (stocktakes)
    void postStocktake();  // 过帐 (stocktakes)
    void scanProduct();    // a code entered into ScanEdit (stocktakes)
    void takeLastPrice();  // F8: the current line takes the last price shown in the strip
    // A code that names no product, told in the status bar with one beep (a scanner's repeats
    // of it neither beep again nor open a box that would swallow the next scans).
    void tellUnknownCode(const QString& code);

    QLineEdit* scanEdit = nullptr; // ScanEdit the product code to count (stocktakes)

    // The window's edit that a header field names (for the focus after a prompt).
    QWidget* editFor(HeaderField field) const override;

protected:
    // Puts a widget of the kind's own at the end of the information strip.
    void addToInfoStrip(QWidget* widget);
    // Called at the end of every refresh of the buttons, with what they now are.
    virtual void buttonsRefreshed(const ButtonStates& buttons);

    void refreshShown() override;
    void applyButtons(const ButtonStates& b) override;
    bool lineUntouched(int row) const override;
    void layoutColumns() override;
    void currentLineChanged() override { refreshInfo(); }

private:
    enum class HeaderPicker { Warehouse, Partner, Salesman };

    void buildUi();
    void buildStocktakeLines();
    // The category chosen for 生成 (empty: the whole warehouse); false when cancelled.
    bool chooseCategory(QString* splid);
    void refreshHeader();
    void refreshInfo();
    void refreshFooters();
    void pickHeader(HeaderPicker which);
    bool hasPicker(HeaderPicker which) const;

    const KindDescriptor& m_kind;
    const PartnerBox m_partnerBox;
    DigitGridDelegate* m_delegate = nullptr;
    QHBoxLayout* m_strip = nullptr; // the information strip's row
};

} // namespace documents
