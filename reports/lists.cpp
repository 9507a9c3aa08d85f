/*
 * Defines the descriptors of the twelve document lists, builds them once on the first call to
 * listDescriptors and serves them by window class through findList. Each descriptor pairs a base
 * query with its grid columns, taken from shared column helpers, and with the condition columns
 * the builder may test. All of them use the List builder, the family list_cgrk, order rq and key
 * rkdid. The condition builder appends its WHERE lines after the base query, so every query ends
 * in the derived table myview, whose columns the conditions name directly.
 */
#include "reports/lists.h"

#include "reports/descriptorparts.h"

namespace reports {

namespace {

using frame::CellKind;
using frame::ConditionColumn;
using frame::GridColumn;

// The base queries, as the lists have always sent them: the headers of one kind joined with
// their warehouse, partner, salesman, maker and status caption (inner joins: a header
// without any of them is not listed), in a derived table myview whose every column the
// conditions may test.
const char* const kPurchaseInboundQuery =
    "select rkdid,rq,ckmc,gysm,mean,ywym,zdrm,totalsl,totalje from(select a.rkdid,"
    "a.gysid,a.ckid,h.ckmc,a.lx,a.zt,a.zdrid ,g.userm as zdrm,f.mean,c.gysm,a.rq,a.ywyid,"
    "e.ywym, a.totalsl,a.totalje from rukudh a ,gonyinshang c ,Yewuyuan e,code f,"
    "useright g,changku h where (a.gysid=c.gysid) and (a.lx=1)and (a.zdrid=g.userid) "
    "and(a.ywyid=e.ywyid) and( a.zt=f.code)and(a.ckid=h.ckid)) myview ";

// Has the same shape and columns as the purchase inbound query, but reads yurukuh.
const char* const kPurchaseOrderQuery =
    "select rkdid,rq,ckmc,gysm,mean,ywym,zdrm,totalsl,totalje from(select a.rkdid,"
    "a.gysid,a.ckid,h.ckmc,a.lx,a.zt,a.zdrid ,g.userm as zdrm,f.mean,c.gysm,a.rq,a.ywyid,"
    "e.ywym, a.totalsl,a.totalje from yurukuh a ,gonyinshang c ,Yewuyuan e,code f,"
    "useright g,changku h where (a.gysid=c.gysid) and (a.lx=1)and (a.zdrid=g.userid) "
    "and(a.ywyid=e.ywyid) and( a.zt=f.code)and(a.ckid=h.ckid)) myview ";

// Reads yucukuh and joins kehu. The partner name keeps the column name gysm, so the customer lists
// share the partner grid column and the condition columns with the supplier lists.
const char* const kSalesOrderQuery =
    "select rkdid,rq,ckmc,gysm,mean,ywym,zdrm,totalsl,totalje from(select a.rkdid,"
    "a.gysid,a.ckid,h.ckmc,a.lx,a.zt,a.zdrid ,g.userm as zdrm,f.mean,c.gysm,a.rq,a.ywyid,"
    "e.ywym, a.totalsl,a.totalje from yucukuh a ,kehu c ,Yewuyuan e,code f,useright g,"
    "changku h where (a.gysid=c.gysid) and (a.lx=1)and (a.zdrid=g.userid) "
    "and(a.ywyid=e.ywyid) and( a.zt=f.code)and(a.ckid=h.ckid)) myview ";

const char* const kSalesOutboundQuery =
    "select rkdid,rq,ckmc,gysm,mean,ywym,zdrm,totalsl,totalje from(select a.rkdid,"
    "a.gysid,a.ckid,h.ckmc,a.lx,a.zt,a.zdrid ,g.userm as zdrm,f.mean,c.gysm,a.rq,a.ywyid,"
    "e.ywym, a.totalsl,a.totalje from cukudh a ,kehu c ,Yewuyuan e,code f,useright g,"
    "changku h where (a.gysid=c.gysid) and (a.lx=1)and (a.zdrid=g.userid) "
    "and(a.ywyid=e.ywyid) and( a.zt=f.code)and(a.ckid=h.ckid)) myview ";

// The returns, as the documents they reverse: a purchase return is an outbound document to a
// supplier (cukudh, lx 3), a sales return an inbound document from a customer (rukudh, lx 4).
const char* const kPurchaseReturnQuery =
    "select rkdid,rq,ckmc,gysm,mean,ywym,zdrm,totalsl,totalje from(select a.rkdid,"
    "a.gysid,a.ckid,h.ckmc,a.lx,a.zt,a.zdrid ,g.userm as zdrm,f.mean,c.gysm,a.rq,a.ywyid,"
    "e.ywym, a.totalsl,a.totalje from cukudh a ,gonyinshang c ,Yewuyuan e,code f,"
    "useright g,changku h where (a.gysid=c.gysid) and (a.lx=3)and (a.zdrid=g.userid) "
    "and(a.ywyid=e.ywyid) and( a.zt=f.code)and(a.ckid=h.ckid)) myview ";

const char* const kSalesReturnQuery =
    "select rkdid,rq,ckmc,gysm,mean,ywym,zdrm,totalsl,totalje from(select a.rkdid,"
    "a.gysid,a.ckid,h.ckmc,a.lx,a.zt,a.zdrid ,g.userm as zdrm,f.mean,c.gysm,a.rq,a.ywyid,"
    "e.ywym, a.totalsl,a.totalje from rukudh a ,kehu c ,Yewuyuan e,code f,useright g,"
    "changku h where (a.gysid=c.gysid) and (a.lx=4)and (a.zdrid=g.userid) "
    "and(a.ywyid=e.ywyid) and( a.zt=f.code)and(a.ckid=h.ckid)) myview ";

// Joins changku twice, once for the outbound warehouse and once for the inbound one, and renames
// the results cckmc and rckmc. The query has no partner, so transferColumns offers neither gysid
// nor gysm. No trailing space is needed because the List style's first WHERE word begins with a
// space.
const char* const kTransferQuery =
    " select rkdid,rq,cckmc,rckmc,mean,ywym,zdrm,memo,totalsl,totalje from(select "
    "a.rkdid,a.memo,a.cckid,a.ckid as rckid,h.ckmc as cckmc,i.ckmc as rckmc,a.lx,a.zt,"
    "a.zdrid ,g.userm as zdrm, f.mean,a.rq,a.ywyid,e.ywym, a.totalsl,a.totalje from "
    "zuankudh a ,Yewuyuan e,code f,useright g,changku h,changku i where (a.lx=2)and "
    "(a.zdrid=g.userid) and(a.ywyid=e.ywyid) and( "
    "a.zt=f.code)and(a.cckid=h.ckid)and(a.ckid=i.ckid)) myview";

// lx 2 headers of rukudh, with no partner join, so the columns are warehouse, memo and the totals.
const char* const kOtherInboundQuery =
    "select rkdid,rq,ckmc,mean,ywym,zdrm,memo,totalsl,totalje  from(select a.rkdid,"
    "a.memo,a.ckid,h.ckmc,a.lx,a.zt,a.zdrid ,g.userm as zdrm,f.mean,a.rq,a.ywyid,e.ywym, "
    "a.totalsl,a.totalje from rukudh a ,Yewuyuan e,code f,useright g,changku h  where "
    "(a.lx=2)and (a.zdrid=g.userid) and(a.ywyid=e.ywyid) and( "
    "a.zt=f.code)and(a.ckid=h.ckid)) myview ";

// Same as the other inbound query, but over cukudh.
const char* const kOtherOutboundQuery =
    "select rkdid,rq,ckmc,mean,ywym,zdrm,memo,totalsl,totalje  from(select a.rkdid,"
    "a.memo,a.ckid,h.ckmc,a.lx,a.zt,a.zdrid ,g.userm as zdrm,f.mean,a.rq,a.ywyid,e.ywym, "
    "a.totalsl,a.totalje from cukudh a ,Yewuyuan e,code f,useright g,changku h  where "
    "(a.lx=2)and (a.zdrid=g.userid) and(a.ywyid=e.ywyid) and( "
    "a.zt=f.code)and(a.ckid=h.ckid)) myview ";

// Reads pandianh with lx 1. The inner select also carries sfjz, which otherDocumentColumns does
// not offer to conditions.
const char* const kStocktakeQuery =
    "select rkdid,rq,ckmc,mean,ywym,zdrm,memo,totalsl,totalje  from(select a.rkdid,"
    "a.memo,a.ckid,h.ckmc,a.lx,a.zt,a.sfjz,a.zdrid ,g.userm as zdrm,f.mean,a.rq,a.ywyid,e.ywym, "
    "a.totalsl,a.totalje from pandianh a ,Yewuyuan e,code f,useright g,changku h  where "
    "(a.lx=1)and (a.zdrid=g.userid) and(a.ywyid=e.ywyid) and( "
    "a.zt=f.code)and(a.ckid=h.ckid)) myview ";

// Renames fkdid to rkdid so the shared number column and the key rkdid apply. The maker joins
// through zdyid and the salesman through skyid, so the voucher condition columns name those
// instead of zdrid and ywyid.
const char* const kPaymentQuery =
    "select rkdid,rq,gysm,mean,ywym,zdrm,totalje from( select a.fkdid as rkdid,a.gysid,"
    "a.zt,a.zdyid , g.userm as zdrm,f.mean,c.gysm,a.rq,a.skyid,e.ywym,a.totalje from "
    "fukuandh a ,gonyinshang c ,Yewuyuan e,code f,useright g where (a.gysid=c.gysid) and "
    "(a.zdyid=g.userid)  and(a.skyid=e.ywyid) and( a.zt=f.code) )myview ";

// Same as the payment query, but over shoukuandh and joined to kehu.
const char* const kReceiptQuery =
    "select rkdid,rq,gysm,mean,ywym,zdrm,totalje from( select a.fkdid as rkdid,a.gysid,"
    "a.zt,a.zdyid , g.userm as zdrm,f.mean,c.gysm,a.rq,a.skyid,e.ywym,a.totalje from "
    "shoukuandh a ,kehu c ,Yewuyuan e,code f,useright g where (a.gysid=c.gysid) and "
    "(a.zdyid=g.userid)  and(a.skyid=e.ywyid) and( a.zt=f.code) )myview ";

// Every list column gets FooterKind::None.
GridColumn column(const char* field, const char* title, CellKind kind, int width) {
    return reportColumn(field, title, kind, width);
}

// Each helper fixes the field, title, kind and width, so a column looks the same in every list
// that uses it.
GridColumn number() {
    return column("rkdid", "单据号", CellKind::Text, 130);
}
GridColumn date() {
    return column("rq", "日期", CellKind::Date, 90);
}
GridColumn warehouse() {
    return column("ckmc", "仓库名称", CellKind::Text, 110);
}
// The title is passed in because supplier and customer lists both show the partner from gysm.
GridColumn partner(const char* title) {
    return column("gysm", title, CellKind::Text, 180);
}
GridColumn status() {
    return column("mean", "状态", CellKind::Text, 70);
}
GridColumn salesman() {
    return column("ywym", "业务员", CellKind::Text, 80);
}
GridColumn maker() {
    return column("zdrm", "制单人", CellKind::Text, 80);
}
GridColumn memo() {
    return column("memo", "备注", CellKind::Text, 180);
}
GridColumn quantity() {
    return column("totalsl", "数量", CellKind::Number, 90);
}
GridColumn amount() {
    return column("totalje", "金额", CellKind::Number, 110);
}

// Stock documents and orders with a partner.
QVector<ConditionColumn> partnerDocumentColumns() {
    return conditionColumns(
        {"rkdid", "gysid", "ckid", "ckmc", "zdrid", "zdrm", "mean", "gysm", "ywyid", "ywym"},
        {"lx", "zt", "totalsl", "totalje"});
}

// Offers the two warehouse ids and names in place of ckid, ckmc and the partner columns, which the
// transfer query lacks.
QVector<ConditionColumn> transferColumns() {
    return conditionColumns({"rkdid", "memo", "cckid", "rckid", "cckmc", "rckmc", "zdrid", "zdrm",
                             "mean", "ywyid", "ywym"},
                            {"lx", "zt", "totalsl", "totalje"});
}

// Used by the other inbound, other outbound and stocktake lists, whose queries carry memo but no
// partner.
QVector<ConditionColumn> otherDocumentColumns() {
    return conditionColumns(
        {"rkdid", "memo", "ckid", "ckmc", "zdrid", "zdrm", "mean", "ywyid", "ywym"},
        {"lx", "zt", "totalsl", "totalje"});
}

// Offers no warehouse, lx or totalsl columns, since the payment and receipt queries select none of
// them.
QVector<ConditionColumn> voucherColumns() {
    return conditionColumns({"rkdid", "gysid", "zdyid", "zdrm", "mean", "gysm", "skyid", "ywym"},
                            {"zt", "totalje"});
}

// The print and export titles start equal to the title. Callers change them on the returned copy,
// as the inbound list does for its export title.
frame::ReportDescriptor list(const QString& windowClass, const char* title, const char* code,
                             const char* module, const char* documentWindow, const char* query,
                             QVector<GridColumn> columns, QVector<ConditionColumn> conditions) {
    frame::ReportDescriptor d;
    d.windowClass = windowClass;
    d.title = QString::fromUtf8(title);
    d.printTitle = d.title;
    d.exportTitle = d.title;
    d.functionCode = QString::fromLatin1(code);
    d.moduleName = QString::fromLatin1(module);
    d.documentWindowClass = QString::fromLatin1(documentWindow);
    d.builder = frame::BuilderKind::List;
    // Every list reads its condition rows from the same family, so they share one set of stored
    // rows.
    d.family = QStringLiteral("list_cgrk");
    d.baseQuery = QString::fromLatin1(query);
    d.order = QStringLiteral("rq");
    // Every base query exposes rkdid, with payment and receipt renaming fkdid to it.
    d.key = QStringLiteral("rkdid");
    d.columns = std::move(columns);
    d.conditionColumns = std::move(conditions);
    return d;
}

QVector<frame::ReportDescriptor> makeLists() {
    QVector<frame::ReportDescriptor> lists;
    // These three column sets are shared by value across the lists that show the same layout.
    const QVector<GridColumn> supplierDocument{number(),          date(),     warehouse(),
                                               partner("供应商"), status(),   salesman(),
                                               maker(),           quantity(), amount()};
    const QVector<GridColumn> customerDocument{number(),        date(),     warehouse(),
                                               partner("客户"), status(),   salesman(),
                                               maker(),         quantity(), amount()};
    const QVector<GridColumn> otherDocument{number(), date(), warehouse(), status(), salesman(),
                                            maker(),  memo(), quantity(),  amount()};

    frame::ReportDescriptor inbound =
        list(kPurchaseInboundList, "采购入库单列表", "102", "cgrk", "TFrmcgrk",
             kPurchaseInboundQuery, supplierDocument, partnerDocumentColumns());
    // Only the export title differs; the print title stays the list title.
    inbound.exportTitle = QStringLiteral("采购入库单据列表");
    lists << inbound;

    frame::ReportDescriptor order =
        list(kPurchaseOrderList, "采购预定单列表", "101", "cgyd", "TFcgyd", kPurchaseOrderQuery,
             supplierDocument, partnerDocumentColumns());
    // The only list here that sets a caption.
    order.caption = QStringLiteral("采购预定");
    lists << order;

    lists << list(kSalesOrderList, "销售预定单列表", "103", "xsyd", "TFxsyd", kSalesOrderQuery,
                  customerDocument, partnerDocumentColumns());
    lists << list(kSalesOutboundList, "销售出库单列表", "104", "xsck", "Tfxsck",
                  kSalesOutboundQuery, customerDocument, partnerDocumentColumns());
    lists << list(kTransferList, "调拔单列表", "105", "zk", "TFzk", kTransferQuery,
                  {number(), date(), column("cckmc", "出库仓库", CellKind::Text, 110),
                   column("rckmc", "入库仓库", CellKind::Text, 110), status(), salesman(), maker(),
                   memo(), quantity(), amount()},
                  transferColumns());
    lists << list(kOtherInboundList, "其它入库单列表", "106", "qtrk", "TFqtrk", kOtherInboundQuery,
                  otherDocument, otherDocumentColumns());
    lists << list(kOtherOutboundList, "其它出库单列表", "107", "qtck", "TFqtck",
                  kOtherOutboundQuery, otherDocument, otherDocumentColumns());
    // A stocktake's quantity and amount are its net difference and what it is worth.
    lists << list(kStocktakeList, "盘点单列表", "112", "pd", "TFpd", kStocktakeQuery,
                  {number(), date(), warehouse(), status(), salesman(), maker(), memo(),
                   column("totalsl", "盘盈亏数量", CellKind::Number, 90),
                   column("totalje", "盘盈亏金额", CellKind::Number, 110)},
                  otherDocumentColumns());
    lists << list(kPaymentList, "付款单列表", "108", "fkd", "TFrmfkd", kPaymentQuery,
                  {number(), date(), partner("供应商"), status(), salesman(), maker(), amount()},
                  voucherColumns());
    lists << list(kReceiptList, "收款单列表", "109", "skd", "TFskd", kReceiptQuery,
                  {number(), date(), partner("客户"), status(), salesman(), maker(), amount()},
                  voucherColumns());
    lists << list(kPurchaseReturnList, "采购退货单列表", "110", "cgth", "TFcgth",
                  kPurchaseReturnQuery, supplierDocument, partnerDocumentColumns());
    lists << list(kSalesReturnList, "销售退货单列表", "111", "xsth", "TFxsth", kSalesReturnQuery,
                  customerDocument, partnerDocumentColumns());
    return lists;
}

} // namespace

// This function-local static is built once, on the first call, and its initialisation is
// thread-safe in C++11. It lives until the program ends, so the pointers findList hands out remain
// valid.
const QVector<frame::ReportDescriptor>& listDescriptors() {
    static const QVector<frame::ReportDescriptor> lists = makeLists();
    return lists;
}

// Returns nullptr for a window class that has no list.
const frame::ReportDescriptor* findList(const QString& windowClass) {
    return findDescriptor(listDescriptors(), windowClass);
}

} // namespace reports
