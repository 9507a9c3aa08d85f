#pragma once
// The document kinds, described as data.
//
// Every business document - the six stock kinds, the two orders and the two vouchers - is
// one KindDescriptor: its tables, its kind column value LX, its number form, its module
// lock, its partner, its captions, its header checks and what it does to current stock and
// the period ledger (its StockRule). The document window, the line model, the numbering and
// the posting read the descriptor and contain no per-kind branches of their own; a new kind
// is a new row here (plus, where a kind really differs, a small subclass of the window).
//
// The stock rules of the six stock kinds form one table, stockRules(): for each kind the
// direction in which its lines move current stock, the ledger columns they add to, whether
// the ledger posting may insert a missing row, and the quantity check made when a line's
// quantity is entered.

#include <QString>
#include <QVector>

namespace documents {

enum class KindId {
    PurchaseInbound, // 采购入库 rukudH LX=1
    SalesOutbound,   // 销售出库 CuKudH LX=1
    OtherInbound,    // 其它入库 rukudH LX=2
    OtherOutbound,   // 其它出库 CuKudH LX=2
    Transfer,        // 调拔单 ZuanKudH LX=2
    OpeningStock,    // 期初结存 rukudH LX=3
    PurchaseOrder,   // 采购预定 YuRuKuH LX=1
    SalesOrder,      // 销售预定 YuCuKuH LX=1
    PaymentVoucher,  // 付款单 FuKuanDH
    ReceiptVoucher,  // 收款单 ShouKuanDh
    Stocktake,       // 盘点单 PanDianH LX=1
    PurchaseReturn,  // 采购退货 CuKudH LX=3: goods go back to a supplier
    SalesReturn,     // 销售退货 rukudH LX=4: goods come back from a customer
};

// Which partner table the header's GYSID names, and whose balances the document changes.
enum class PartnerTable { None, Supplier, Customer };

// Where a line's default price comes from when its product code changes.
enum class PriceSource { Zero, PurchasePrice /* ShangPin.JG */, SalesPrice /* ShangPin.XSJG */ };

// The header fields a check or a prompt can name; the window maps them to its edits
// (purchase inbound: Number and Status -> DBEdit6 "状 态", Partner -> DBEdit2, Warehouse ->
// DBEdit3, Salesman -> DBEdit5; a transfer's Warehouse is the destination "入库仓库" and
// SourceWarehouse the source "出库仓库"). A prompt's focus (frame::Prompt::focus) holds one
// of them as an int; None is -1, a prompt's "no field".
enum class HeaderField { None = -1, Number, Status, Partner, Warehouse, SourceWarehouse, Salesman };

// One step of CheckHeader, run in order; the first failing step answers no.
struct HeaderCheck {
    enum class Test {
        Missing,        // `field` is empty
        SameWarehouses, // CKID equals CCKID (transfers)
    };
    Test test = Test::Missing;
    HeaderField field = HeaderField::None;
    QString detail; // detail line of the prompt ("注意：缺少供应商!")
    QString main;   // main line of the prompt ("请问供应商是谁？!")
    HeaderField focus = HeaderField::None;
};

// The warehouse of a line movement: the header's CKID (for a transfer the destination) or
// the header's CCKID (a transfer's source).
enum class WarehouseRole { Header, Source };

// The two columns of jxc a movement adds to.
enum class LedgerColumns {
    None,
    Purchase /* rksl, rkje */,
    Sales /* xssl, xsje */,
    OtherIn /* qtrksl, qtrkje */,
    OtherOut /* qtcksl, qtckje */
};

// Column names of a LedgerColumns value: {"rksl", "rkje"} and so on; empty for None.
QString ledgerQuantityColumn(LedgerColumns columns);
QString ledgerAmountColumn(LedgerColumns columns);

// The quantity check made when a line quantity is entered.
enum class QuantityCheck {
    None,     // orders: no check
    Inbound,  // stock + SL < 0: "库存数量不够!" (a missing stock row counts as 0)
    Outbound, // no stock row: "当前仓库没有库存!"; stock - SL < 0: "库存数量不够!"
    Transfer, // source - SL < 0: "出库仓库库存数量不够!";
              // destination + SL < 0: "入库仓库库存数量小于零!" (missing rows count 0)
    NotNegative, // SL < 0: "库存数量不能小于零!"
};

struct StockMove {
    WarehouseRole warehouse;
    int sign; // +1 adds SL to current stock when the document is posted, -1 takes it out
};

struct LedgerMove {
    WarehouseRole warehouse;
    LedgerColumns columns; // the columns the line's quantity and amount are added to
    // +1: added as they are; -1: taken out (a return lowers the purchases or sales of the
    // period it is posted into, so that purchases, cost and margin are net of returns).
    int sign = +1;
};

// What posting a document of the kind does, line by line. Undoing (modify, void) applies
// the same moves with the opposite sign.
struct StockRule {
    KindId kind;
    QVector<StockMove> stock;      // PostStock, in this order per line
    QVector<LedgerMove> ledger;    // PostLedger, in this order per line
    bool ledgerInsertsRows = true; // false: only existing ledger rows change (opening stock)
    QuantityCheck check = QuantityCheck::None;
};

// The stock rules of the stock kinds (the six and the two returns), in KindId order.
const QVector<StockRule>& stockRules();
// The rule of `kind`; kinds that move no stock (orders, vouchers) get an empty rule.
const StockRule& stockRule(KindId kind);

// Error texts of the quantity checks.
inline const QString kNotEnoughStock = QStringLiteral("库存数量不够!");
inline const QString kNoStockRow = QStringLiteral("当前仓库没有库存!");
inline const QString kSourceNotEnough = QStringLiteral("出库仓库库存数量不够!");
inline const QString kDestinationBelowZero = QStringLiteral("入库仓库库存数量小于零!");
inline const QString kStockNotNegative = QStringLiteral("库存数量不能小于零!");

// The quantity check of `check` for a line quantity `sl`. `stock` is the current stock of
// the line's warehouse and product (for a transfer the destination) and `hasStockRow` says
// whether KuCun has that row; `sourceStock` is a transfer's source stock. Returns the error
// text, or an empty string when the quantity is accepted.
QString checkQuantity(QuantityCheck check, double sl, double stock, bool hasStockRow,
                      double sourceStock = 0);

struct KindDescriptor {
    KindId id;
    QString routeId;           // the navigation row ("purchaseInbound")
    QString windowClass;       // "TFrmcgrk", from the route
    QString caption;           // window caption "采购入库"
    QString reportTitle;       // title printed on the report "采购入库单"
    QString headerTable;       // "rukudH"
    QString lineTable;         // "rukud"
    QString numberColumn;      // "RKDID" ("FKDID" for vouchers)
    int lx = 0;                // value of the kind column LX; 0: the table has none (vouchers)
    QString prefix;            // "cgrk"
    int digits = 6;            // counter digits after the prefix
    bool appendUserId = false; // sales outbound: the maker's USERID follows the counter
    int firstCounter = 100000; // the counter of the first document
    QString lockName;  // netkey row taken while the window is open, from the route; empty: none
    QString rightCode; // function code that opens the window ("102"), from the route
    PartnerTable partner = PartnerTable::None;
    QString partnerLabel; // header label of the partner edit ("供应商", "客户"; empty: none)
    PriceSource price = PriceSource::Zero;
    bool clearsUnknownProduct = false;  // an unknown product code is cleared when entered
    bool copiesWarehouseToLines = true; // a changed header warehouse is written into the lines
    bool settles = false;               // has 结算 (settle against the partner's prepaid amount)
    bool importsOrders = false;         // has 预定 (import an open order)
    QString orderHeaderTable;           // "YuRuKuH": where 预定 reads open orders
    QString orderLineTable;             // "YuRuKud"
    int qtrkCode = 0;                   // QTRKcode of a new header (11 for other inbound/outbound)
    // QTRKcode of documents this window may not modify or void (12 and 14: written by a
    // transfer, changed only through it); 0: none.
    int generatedQtrkCode = 0;
    // QTRKcode of documents a stocktake wrote (21 盘盈入库, 22 盘亏出库), which change only
    // through their stocktake as well; 0: none.
    int stocktakeQtrkCode = 0;
    // The shape of the kind's tables, which columns beyond the common ones they have. Loading
    // and posting read it here; tst_kinds holds it against the schema description.
    bool transfer = false;        // header and lines carry CCKID
    bool hasTransferLink = false; // the header table has QTRKcode and ZKID (rukudH, CuKudH)
    bool openingStock = false;    // 新增/修改/作废 only while the account set is not enabled
    bool hasSfjz = false;         // the header table has SFJz (stock documents)
    // A stocktake: the header has SPLID, the lines ZMSL (book) and SPSL (counted), SL is
    // their difference; it moves no stock itself, its posting writes other inbound and
    // outbound documents (documents/stocktake.h).
    bool stocktake = false;
    QVector<HeaderCheck> headerChecks; // CheckHeader, in order
    // Error reported when a save fails ("单据保存失败!"); empty: the database's own error text
    // is reported (sales outbound, transfer).
    QString saveError;
    // Error reported when a void fails; empty: the database's own error text is reported
    // (sales outbound, transfer, opening stock).
    QString voidError;
    // The small picker buttons beside the header edits show while their edit has the focus;
    // false: never shown (other outbound), a double-click or Enter/F4/Alt+Down still picks.
    bool headerPickerButtons = true;
    // The sign with which the document's total enters its partner's unsettled amount and,
    // when settled, its prepaid amount: -1 for returns, which the partner owes back.
    int partnerSign = +1;
    // Returns: 选原单 chooses a document of `originalKind` of the same partner, and the
    // return's lines never take back more of a product than that document holds less what
    // earlier returns of it took (returnable.h).
    bool hasOriginal = false;
    KindId originalKind = KindId::PurchaseInbound;
};

// Every kind, in KindId order.
const QVector<KindDescriptor>& kinds();
const KindDescriptor& kind(KindId id);

// Titles and texts shared by the kinds.
inline const QString kBusinessTitle = QStringLiteral("KVZ商务提示！");
inline const QString kWarningTitle = QStringLiteral("警告！");
inline const QString kSettleShortTitle = QStringLiteral("Orvanta提示 ！");
inline const QString kSettleConfirmTitle = QStringLiteral("结算确认！");
inline const QString kSaveFailed = QStringLiteral("单据保存失败!");
inline const QString kRestoreStockFailed = QStringLiteral("恢复现存失败，请整理现存量!");
inline const QString kGeneratedDocument = QStringLiteral("注意：转库生成的单据不能修改!");
inline const QString kStocktakeDocument = QStringLiteral("注意：盘点生成的单据不能修改!");

} // namespace documents
