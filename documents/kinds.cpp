/*
 * Builds two static tables behind the header: the stock rule of each stock-moving kind and the
 * descriptor of every document kind, each made once on first use by a function-local static. Every
 * descriptor starts from stockKind, which copies the window class, lock and right code from the
 * navigation route and fills the common defaults; each kind then overrides only what differs.
 * Lookups by KindId scan these tables and fall back to a fixed entry for an id they lack.
 * checkQuantity turns a QuantityCheck and the stock figures into an error text.
 */
#include "documents/kinds.h"

#include "shell/routes.h"

namespace documents {
namespace {

// Builds a Missing check, converting the UTF-8 literals here, so the shared constants below and
// the inline checks in makeKinds are made the same way.
HeaderCheck missing(HeaderField field, const char* detail, const char* main, HeaderField focus) {
    return {HeaderCheck::Test::Missing, field, QString::fromUtf8(detail), QString::fromUtf8(main),
            focus};
}

// Shared by most kinds; on a missing number its prompt focuses Status rather than Number, which
// opening stock's own number check in makeKinds focuses instead.
const HeaderCheck kNoNumber =
    missing(HeaderField::Number, "注意：缺少单据号!", "必须要有单据号？", HeaderField::Status);
const HeaderCheck kNoPartner =
    missing(HeaderField::Partner, "注意：缺少供应商!", "请问供应商是谁？!", HeaderField::Partner);
const HeaderCheck kNoWarehouse = missing(HeaderField::Warehouse, "注意：缺少仓库!",
                                         "存放在哪个仓库里？", HeaderField::Warehouse);
const HeaderCheck kNoSalesman =
    missing(HeaderField::Salesman, "注意：缺少业务员!", "没有业务员吗？", HeaderField::Salesman);

// One entry per stock-moving kind, in KindId order. Orders, vouchers and the stocktake have none,
// so stockRule gives them the empty fallback. Each entry lists its stock moves, its ledger moves,
// whether ledger posting may insert rows, and the entry check.
QVector<StockRule> makeRules() {
    using W = WarehouseRole;
    using L = LedgerColumns;
    return {
        {KindId::PurchaseInbound,
         {{W::Header, +1}},
         {{W::Header, L::Purchase}},
         true,
         QuantityCheck::Inbound},
        {KindId::SalesOutbound,
         {{W::Header, -1}},
         {{W::Header, L::Sales}},
         true,
         QuantityCheck::Outbound},
        {KindId::OtherInbound,
         {{W::Header, +1}},
         {{W::Header, L::OtherIn}},
         true,
         QuantityCheck::Inbound},
        {KindId::OtherOutbound,
         {{W::Header, -1}},
         {{W::Header, L::OtherOut}},
         true,
         QuantityCheck::Outbound},
        // Destination first for stock, source first for the ledger.
        {KindId::Transfer,
         {{W::Header, +1}, {W::Source, -1}},
         {{W::Source, L::OtherOut}, {W::Header, L::OtherIn}},
         true,
         QuantityCheck::Transfer},
        {KindId::OpeningStock,
         {{W::Header, +1}},
         {{W::Header, L::Purchase}},
         false,
         QuantityCheck::NotNegative},
        // A purchase return leaves the warehouse with the sales outbound's checks and takes
        // its quantity and amount out of the period's purchases; a sales return comes in and
        // takes them out of the period's sales.
        {KindId::PurchaseReturn,
         {{W::Header, -1}},
         {{W::Header, L::Purchase, -1}},
         true,
         QuantityCheck::Outbound},
        {KindId::SalesReturn,
         {{W::Header, +1}},
         {{W::Header, L::Sales, -1}},
         true,
         QuantityCheck::Inbound},
    };
}

// A kind's window class, module-lock name and right code are those of its route: they are
// written once, in the navigation table.
KindDescriptor stockKind(KindId id, const char* routeId, const char* caption,
                         const char* reportTitle, const char* header, const char* lines, int lx,
                         const char* prefix) {
    // The route must exist in the navigation table; its id, window class, lock kind and right code
    // are copied so that they are written in one place only.
    const shell::Route* route = shell::findRoute(QString::fromLatin1(routeId));
    Q_ASSERT(route);
    KindDescriptor k;
    k.id = id;
    k.routeId = route->id;
    k.windowClass = route->windowClass;
    k.caption = QString::fromUtf8(caption);
    k.reportTitle = QString::fromUtf8(reportTitle);
    k.headerTable = QString::fromLatin1(header);
    k.lineTable = QString::fromLatin1(lines);
    // These are the defaults every kind starts from: the stock-document number column, SFJz and
    // the transfer link present, and the generic save and void error. Vouchers, orders and the
    // others then reset what does not apply to them.
    k.numberColumn = QStringLiteral("RKDID");
    k.lx = lx;
    k.prefix = QString::fromLatin1(prefix);
    k.lockName = route->lockKind;
    k.rightCode = route->rightCode;
    k.hasSfjz = true;
    k.hasTransferLink = true;
    k.saveError = kSaveFailed;
    k.voidError = kSaveFailed;
    return k;
}

// Each k = stockKind(...) replaces the whole descriptor, so a field set for one kind (settles on
// purchase inbound, say) never carries over into the next. Fields a kind leaves untouched keep the
// stockKind or struct defaults. Kinds are appended in KindId order, which kinds() promises.
QVector<KindDescriptor> makeKinds() {
    QVector<KindDescriptor> all;

    KindDescriptor k = stockKind(KindId::PurchaseInbound, "purchaseInbound", "采购入库",
                                 "采购入库单", "rukudH", "rukud", 1, "cgrk");
    k.partner = PartnerTable::Supplier;
    k.partnerLabel = QStringLiteral("供应商");
    k.price = PriceSource::PurchasePrice;
    k.clearsUnknownProduct = true;
    k.settles = true;
    k.importsOrders = true;
    k.orderHeaderTable = QStringLiteral("YuRuKuH");
    k.orderLineTable = QStringLiteral("YuRuKud");
    // The checks run in this order and the first failure answers, so a header missing both partner
    // and warehouse is prompted for the partner.
    k.headerChecks = {kNoNumber, kNoPartner, kNoWarehouse, kNoSalesman};
    all << k;

    k = stockKind(KindId::SalesOutbound, "salesOutbound", "销售出库单", "销售出库单", "CuKudH",
                  "CuKuD", 1, "xsck");
    k.appendUserId = true;
    // An error while posting or voiding a sales outbound is shown as the database reports it.
    k.saveError.clear();
    k.voidError.clear();
    k.partner = PartnerTable::Customer;
    k.partnerLabel = QStringLiteral("客户");
    k.price = PriceSource::SalesPrice;
    k.settles = true;
    k.importsOrders = true;
    k.orderHeaderTable = QStringLiteral("YuCuKuH");
    k.orderLineTable = QStringLiteral("YuCuKuD");
    k.headerChecks = {kNoNumber, kNoPartner, kNoWarehouse, kNoSalesman};
    all << k;

    k = stockKind(KindId::OtherInbound, "otherInbound", "其它入库", "其它入库单", "rukudH", "rukud",
                  2, "qtrk");
    k.partnerLabel = QStringLiteral("类型");
    k.clearsUnknownProduct = true;
    // Other inbound stamps 11 on new headers and refuses to modify documents stamped 12 (written
    // by a transfer) or 21 (written by a stocktake).
    k.qtrkCode = 11;
    k.generatedQtrkCode = 12;
    k.stocktakeQtrkCode = 21;
    k.voidError = kRestoreStockFailed;
    k.headerChecks = {kNoNumber, kNoWarehouse, kNoSalesman};
    all << k;

    k = stockKind(KindId::OtherOutbound, "otherOutbound", "其它出库", "其它出库单", "CuKudH",
                  "CuKuD", 2, "qtck");
    k.partnerLabel = QStringLiteral("类型");
    k.clearsUnknownProduct = true;
    k.headerPickerButtons = false;
    k.qtrkCode = 11;
    // Other outbound does the same with 14 for transfers and 22 for stocktakes.
    k.generatedQtrkCode = 14;
    k.stocktakeQtrkCode = 22;
    k.voidError = kRestoreStockFailed;
    k.headerChecks = {kNoNumber, kNoWarehouse, kNoSalesman};
    all << k;

    k = stockKind(KindId::Transfer, "transfer", "调拔单", "商品调拔单", "ZuanKudH", "ZuanKuD", 2,
                  "zk");
    k.price = PriceSource::PurchasePrice;
    k.transfer = true;
    k.hasTransferLink = false;
    // As sales outbound: a save or void error is shown as itself.
    k.saveError.clear();
    k.voidError.clear();
    // Source and destination are checked one at a time before SameWarehouses; since the first
    // failure answers, the comparison runs only once both are filled.
    k.headerChecks = {kNoNumber,
                      missing(HeaderField::SourceWarehouse, "注意：缺少出库仓库!",
                              "丛哪个仓库里调出的？", HeaderField::SourceWarehouse),
                      missing(HeaderField::Warehouse, "注意：缺少入库仓库!", "存放在哪个仓库里？",
                              HeaderField::Warehouse),
                      kNoSalesman,
                      {HeaderCheck::Test::SameWarehouses, HeaderField::Warehouse,
                       QStringLiteral("注意：出库仓库与入库仓库不能相同!"),
                       QStringLiteral("同一个仓库也需要调拔吗？"), HeaderField::Warehouse}};
    all << k;

    k = stockKind(KindId::OpeningStock, "openingStock", "期初结存", "期初库存", "rukudH", "rukud",
                  3, "qcjc");
    k.price = PriceSource::PurchasePrice;
    k.openingStock = true;
    // Only its save is guarded by "单据保存失败!"; a void error is shown as itself.
    k.voidError.clear();
    // Opening stock's number check focuses the Number field itself, unlike kNoNumber, and it has
    // no partner check.
    k.headerChecks = {
        missing(HeaderField::Number, "注意：缺少单据号!", "必须要有单据号？", HeaderField::Number),
        kNoWarehouse, kNoSalesman};
    all << k;

    k = stockKind(KindId::PurchaseOrder, "purchaseOrder", "采购预定", "采购预定单", "YuRuKuH",
                  "YuRuKud", 1, "cgyd");
    k.hasSfjz = false;
    k.hasTransferLink = false;
    k.partner = PartnerTable::Supplier;
    k.partnerLabel = QStringLiteral("供应商");
    k.price = PriceSource::PurchasePrice;
    k.voidError = kRestoreStockFailed;
    k.headerChecks = {kNoNumber, kNoPartner, kNoWarehouse, kNoSalesman};
    all << k;

    k = stockKind(KindId::SalesOrder, "salesOrder", "销售预定", "销售预定单", "YuCuKuH", "YuCuKuD",
                  1, "xsyd");
    k.hasSfjz = false;
    k.hasTransferLink = false;
    k.partner = PartnerTable::Customer;
    k.partnerLabel = QStringLiteral("客户");
    k.price = PriceSource::SalesPrice;
    // A sales order keeps its line warehouses when the header warehouse changes.
    k.copiesWarehouseToLines = false;
    k.voidError = kRestoreStockFailed;
    k.headerChecks = {kNoNumber, kNoPartner, kNoWarehouse, kNoSalesman};
    all << k;

    k = stockKind(KindId::PaymentVoucher, "payment", "付款单", "付款单", "FuKuanDH", "FuKuanD", 0,
                  "fkd");
    // Vouchers have lx 0, so their tables carry no kind column, and they are numbered in FKDID.
    k.numberColumn = QStringLiteral("FKDID");
    k.hasSfjz = false;
    k.hasTransferLink = false;
    k.partner = PartnerTable::Supplier;
    k.partnerLabel = QStringLiteral("收款单位(人)");
    k.voidError = QStringLiteral("恢复预收款失败，请整理资金!");
    // Vouchers check only the partner and the salesman; they make no number check.
    k.headerChecks = {kNoPartner, kNoSalesman};
    all << k;

    k = stockKind(KindId::ReceiptVoucher, "receipt", "收款单", "收款单", "ShouKuanDh", "ShouKuanD",
                  0, "skd");
    k.numberColumn = QStringLiteral("FKDID");
    // Seven counter digits hold the first counter 1000000, one digit more than the default of 6
    // digits and 100000.
    k.digits = 7;
    k.firstCounter = 1000000;
    k.hasSfjz = false;
    k.hasTransferLink = false;
    k.partner = PartnerTable::Customer;
    k.partnerLabel = QStringLiteral("付款单位(人)");
    k.voidError = QStringLiteral("恢复预收款失败，请整理资金!");
    k.headerChecks = {kNoPartner, kNoSalesman};
    all << k;

    // A stocktake moves no stock of its own (no stock rule): its posting writes an other
    // inbound for the surpluses and an other outbound for the shortages, which do.
    k = stockKind(KindId::Stocktake, "stocktake", "盘点单", "盘点单", "PanDianH", "PanDianD", 1,
                  "pd");
    k.hasTransferLink = false;
    k.stocktake = true;
    k.voidError = kRestoreStockFailed;
    k.headerChecks = {kNoNumber, kNoWarehouse, kNoSalesman};
    all << k;

    // The returns are stored as the opposite movement of the document they reverse: a
    // purchase return as an outbound document to a supplier, a sales return as an inbound
    // document from a customer. Their totals lower the partner's unsettled amount.
    k = stockKind(KindId::PurchaseReturn, "purchaseReturn", "采购退货", "采购退货单", "CuKudH",
                  "CuKuD", 3, "cgth");
    k.partner = PartnerTable::Supplier;
    k.partnerLabel = QStringLiteral("供应商");
    k.price = PriceSource::PurchasePrice;
    k.clearsUnknownProduct = true;
    k.settles = true;
    // With partnerSign -1 the return's total lowers the supplier's unsettled amount, and
    // originalKind limits 选原单 to purchase inbounds.
    k.partnerSign = -1;
    k.hasOriginal = true;
    k.originalKind = KindId::PurchaseInbound;
    k.headerChecks = {kNoNumber, kNoPartner, kNoWarehouse, kNoSalesman};
    all << k;

    k = stockKind(KindId::SalesReturn, "salesReturn", "销售退货", "销售退货单", "rukudH", "rukud",
                  4, "xsth");
    k.partner = PartnerTable::Customer;
    k.partnerLabel = QStringLiteral("客户");
    k.price = PriceSource::SalesPrice;
    k.settles = true;
    k.partnerSign = -1;
    k.hasOriginal = true;
    k.originalKind = KindId::SalesOutbound;
    k.headerChecks = {kNoNumber, kNoPartner, kNoWarehouse, kNoSalesman};
    all << k;

    return all;
}

} // namespace

// Maps a column pair to its jxc quantity column. None gives an empty string, which callers can
// test to skip a ledger move.
QString ledgerQuantityColumn(LedgerColumns columns) {
    switch (columns) {
    case LedgerColumns::Purchase:
        return QStringLiteral("rksl");
    case LedgerColumns::Sales:
        return QStringLiteral("xssl");
    case LedgerColumns::OtherIn:
        return QStringLiteral("qtrksl");
    case LedgerColumns::OtherOut:
        return QStringLiteral("qtcksl");
    case LedgerColumns::None:
        break;
    }
    return {};
}

// Gives the amount column of the same pair, with the same empty result for None.
QString ledgerAmountColumn(LedgerColumns columns) {
    switch (columns) {
    case LedgerColumns::Purchase:
        return QStringLiteral("rkje");
    case LedgerColumns::Sales:
        return QStringLiteral("xsje");
    case LedgerColumns::OtherIn:
        return QStringLiteral("qtrkje");
    case LedgerColumns::OtherOut:
        return QStringLiteral("qtckje");
    case LedgerColumns::None:
        break;
    }
    return {};
}

// Built on the first call only; C++ guarantees that a local static is initialised once, even when
// several threads make the first call together.
const QVector<StockRule>& stockRules() {
    static const QVector<StockRule> rules = makeRules();
    return rules;
}

// Linear search of at most eight rules. For a kind without a rule, the shared fallback has no
// moves and QuantityCheck::None, so posting moves nothing and any quantity passes. Its kind field
// reads PurchaseOrder whatever kind was asked for.
const StockRule& stockRule(KindId kind) {
    for (const StockRule& rule : stockRules())
        if (rule.kind == kind)
            return rule;
    static const StockRule none{KindId::PurchaseOrder, {}, {}, false, QuantityCheck::None};
    return none;
}

// Worked numbers: Inbound with stock 3 and sl -5 gives -2 and is refused, while any sl of 0 or
// more passes. Outbound with a KuCun row holding 4 refuses sl 5. Transfer with source stock 4
// refuses sl 5 before the destination is tested. NotNegative looks at sl alone.
QString checkQuantity(QuantityCheck check, double sl, double stock, bool hasStockRow,
                      double sourceStock) {
    switch (check) {
    case QuantityCheck::None:
        break;
    case QuantityCheck::Inbound:
        if (stock + sl < 0)
            return kNotEnoughStock;
        break;
    case QuantityCheck::Outbound:
        // A missing stock row refuses an outbound line whatever its quantity, before the amount
        // test runs.
        if (!hasStockRow)
            return kNoStockRow;
        if (stock - sl < 0)
            return kNotEnoughStock;
        break;
    case QuantityCheck::Transfer:
        if (sourceStock - sl < 0)
            return kSourceNotEnough;
        if (stock + sl < 0)
            return kDestinationBelowZero;
        break;
    case QuantityCheck::NotNegative:
        if (sl < 0)
            return kStockNotNegative;
        break;
    }
    // An empty string means the quantity is accepted; callers test isEmpty.
    return {};
}

const QVector<KindDescriptor>& kinds() {
    static const QVector<KindDescriptor> all = makeKinds();
    return all;
}

// An unknown id falls back to the first descriptor, purchase inbound, so the result is always a
// valid reference.
const KindDescriptor& kind(KindId id) {
    for (const KindDescriptor& k : kinds())
        if (k.id == id)
            return k;
    return kinds().front();
}

} // namespace documents
