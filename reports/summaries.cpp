#include "reports/summaries.h"

#include "reports/descriptorparts.h"

namespace reports {

namespace {

using frame::CellKind;
using frame::ConditionColumn;
using frame::FooterKind;
using frame::GridColumn;
using frame::ValueKind;

// The derived tables of the summaries: the lines of one kind joined with their header,
// product, salesman and partner (inner joins: a line that lacks any of them does not count),
// void documents left out. Conditions may test any of their columns.
const char* const kPurchaseInboundLines =
    "select a.rkdid,a.gysid,a.ckid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,b.spid,d.spm, "
    "d.jldw,d.zjm,b.sl,b.jg,b.je from rukudh a ,rukud b,gonyinshang c ,shangpin d,yewuyuan e "
    "where (a.rkdid=b.rkdid ) and (a.gysid=c.gysid) and (a.lx=1) and (a.zt<>4) and "
    "(b.spid=d.spid) and(a.ywyid=e.ywyid)";

// Every purchase order header counts, whatever its kind.
const char* const kPurchaseOrderLines =
    "select a.rkdid,a.gysid,a.ckid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,b.spid,d.spm, "
    "d.jldw,d.zjm,b.sl,b.jg,b.je from yurukuh a ,yurukud b,gonyinshang c ,shangpin d,"
    "yewuyuan e where (a.rkdid=b.rkdid ) and (a.gysid=c.gysid) and (b.spid=d.spid) and"
    "(a.ywyid=e.ywyid) and(a.zt<>4)";

// The customer is offered to conditions as khid.
const char* const kSalesOutboundLines =
    "select a.rkdid,a.ckid,a.gysid as khid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,b.spid,d.spm, "
    "d.jldw,d.zjm,b.sl,b.jg,b.je from cukudh a ,cukud b,kehu c ,shangpin d,yewuyuan e where "
    "(a.rkdid=b.rkdid ) and (a.gysid=c.gysid) and (b.spid=d.spid) and (a.lx=1)and (a.zt<>4) "
    "and(a.ywyid=e.ywyid)";

// The returns' lines: purchase returns are outbound documents to a supplier (cukudh lx 3),
// sales returns inbound documents from a customer (rukudh lx 4, the customer as khid).
const char* const kPurchaseReturnLines =
    "select a.rkdid,a.gysid,a.ckid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,b.spid,d.spm, "
    "d.jldw,d.zjm,b.sl,b.jg,b.je from cukudh a ,cukud b,gonyinshang c ,shangpin d,yewuyuan e "
    "where (a.rkdid=b.rkdid ) and (a.gysid=c.gysid) and (a.lx=3) and (a.zt<>4) and "
    "(b.spid=d.spid) and(a.ywyid=e.ywyid)";

const char* const kSalesReturnLines =
    "select a.rkdid,a.ckid,a.gysid as khid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,b.spid,d.spm, "
    "d.jldw,d.zjm,b.sl,b.jg,b.je from rukudh a ,rukud b,kehu c ,shangpin d,yewuyuan e where "
    "(a.rkdid=b.rkdid ) and (a.gysid=c.gysid) and (b.spid=d.spid) and (a.lx=4)and (a.zt<>4) "
    "and(a.ywyid=e.ywyid)";

const char* const kSalesOrderLines =
    "select a.rkdid,a.gysid as khid,a.ckid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,b.spid,d.spm, "
    "d.jldw,d.zjm,b.sl,b.jg,b.je from yucukuh a ,yucukud b,kehu c ,shangpin d,yewuyuan e "
    "where (a.rkdid=b.rkdid ) and (a.gysid=c.gysid) and (b.spid=d.spid)  and (a.lx=1)and "
    "(a.zt<>4) and(a.ywyid=e.ywyid)";

// The line's source and destination warehouses are cckid and rckid; no partner.
const char* const kTransferLines =
    "select a.rkdid,a.lx,a.zt,a.rq,a.ywyid,e.ywym,b.cckid,b.ckid as rckid,b.spid,d.spm, "
    "d.jldw,d.zjm,b.sl,b.jg,b.je from zuankudh a ,zuankud b,shangpin d,yewuyuan e where "
    "(a.rkdid=b.rkdid ) and (a.lx=2)and (a.zt<>4) and (b.spid=d.spid) and(a.ywyid=e.ywyid) ";

const char* const kOtherLines =
    "select a.rkdid,a.ckid,a.gysid,a.lx,a.zt,a.rq,a.ywyid,e.ywym,b.spid,d.spm, "
    "d.jldw,d.zjm,b.sl,b.jg,b.je from %1 a ,%2 b,shangpin d,yewuyuan e where "
    "(a.rkdid=b.rkdid ) and (b.spid=d.spid) and (a.lx=2)and (a.zt<>4) and(a.ywyid=e.ywyid)";

// The average price of a group: the amount over the quantity. A group whose quantities add
// up to nothing (lines of quantity 0, or lines that cancel, also up to the float error of
// their sum) has no price: null, an empty cell, instead of a division by zero.
const char* const kAveragePrice =
    "case when abs(sum(sl))<0.0000005 then null else sum(je)/sum(sl) end";

// The select lists over the derived table myview.
QString byProduct(const QString& lines) {
    return QStringLiteral("select spid,spm ,sum(sl) as mysl,jldw,%1 as dj,sum(je) as myje "
                          "from(%2) myview")
        .arg(QLatin1String(kAveragePrice), lines);
}

// The orders' summaries show the unit before the quantity.
QString orderByProduct(const QString& lines) {
    return QStringLiteral("select spid,spm ,jldw,sum(sl) as mysl,%1 as dj,sum(je) as myje "
                          "from(%2) myview")
        .arg(QLatin1String(kAveragePrice), lines);
}

// The salesman's code and name come out as spid and spm; quantities of different products
// and units are added together.
QString bySalesman(const QString& lines) {
    return QStringLiteral("select  ywyid as spid,ywym as spm,sum(sl) as mysl,%1 as dj,sum(je) "
                          "as myje from(%2) myview")
        .arg(QLatin1String(kAveragePrice), lines);
}

const char* const kByProductTail = "group by spid,spm,jldw";
const char* const kBySalesmanTail = "group by  ywyid,ywym ";

GridColumn column(const char* field, const char* title, CellKind kind, int width,
                  FooterKind footer = FooterKind::None) {
    return reportColumn(field, title, kind, width, footer);
}

// The first column carries the footer's caption.
GridColumn captioned(GridColumn c) {
    c.footer = FooterKind::Caption;
    c.footerCaption = QStringLiteral("合计:");
    return c;
}

GridColumn code(const char* title = "商品编号") {
    return captioned(column("spid", title, CellKind::Text, 110));
}
GridColumn name(const char* title = "商品名称") {
    return column("spm", title, CellKind::Text, 200);
}
GridColumn unit() {
    return column("jldw", "单位", CellKind::Text, 60);
}
GridColumn quantity() {
    return column("mysl", "数量", CellKind::Fixed2, 100, FooterKind::Sum);
}
GridColumn price() {
    return column("dj", "价格", CellKind::Fixed4, 100);
}
GridColumn amount() {
    return column("myje", "金额", CellKind::Money, 120, FooterKind::Sum);
}

QVector<GridColumn> productColumns() {
    return {code(), name(), quantity(), unit(), price(), amount()};
}
QVector<GridColumn> orderColumns() {
    return {code(), name(), unit(), quantity(), price(), amount()};
}

QVector<ConditionColumn> lineColumns(std::initializer_list<const char*> partner) {
    QVector<ConditionColumn> columns = conditionColumns(
        {"rkdid", "ywyid", "ywym", "spid", "spm", "zjm", "jldw"}, {"lx", "zt", "sl", "jg", "je"});
    for (const char* n : partner)
        columns.append({QString::fromLatin1(n), ValueKind::Text});
    return columns;
}

// The amounts of the lines the conditions select, by month of their date.
frame::ChartSpec amountsByMonth(const QString& lines) {
    frame::ChartSpec chart;
    chart.kind = frame::ChartKind::Bar;
    chart.title = QStringLiteral("金额（按月）");
    chart.category = QStringLiteral("rq");
    chart.grouping = frame::ChartGrouping::Month;
    chart.values = {{QStringLiteral("je"), QStringLiteral("金额")}};
    chart.unit = QStringLiteral("元");
    chart.baseQuery = QStringLiteral("select rq,je from(%1) myview").arg(lines);
    return chart;
}

frame::ReportDescriptor report(const QString& windowClass, const char* title, const char* code,
                               const char* family, QString query, const char* tail,
                               QVector<GridColumn> columns, QVector<ConditionColumn> conditions) {
    frame::ReportDescriptor d;
    d.windowClass = windowClass;
    d.title = QString::fromUtf8(title);
    d.printTitle = d.title;
    d.exportTitle = d.title;
    d.functionCode = QString::fromLatin1(code);
    d.builder = frame::BuilderKind::Report;
    d.family = QString::fromLatin1(family);
    d.baseQuery = std::move(query);
    d.tail = QString::fromLatin1(tail);
    d.columns = std::move(columns);
    d.conditionColumns = std::move(conditions);
    d.footer = true;
    d.selection = 0x008040;
    return d;
}

frame::ReportDescriptor summary(const QString& windowClass, const char* title, const char* code,
                                const char* family, const QString& lines, bool order,
                                QVector<ConditionColumn> conditions) {
    frame::ReportDescriptor d =
        report(windowClass, title, code, family, order ? orderByProduct(lines) : byProduct(lines),
               kByProductTail, order ? orderColumns() : productColumns(), std::move(conditions));
    // By product code: a grouping alone promises no order (PostgreSQL may hash the groups).
    d.order = QStringLiteral("spid");
    return d;
}

frame::ReportDescriptor reconciliation(const QString& windowClass, const char* title,
                                       const char* code, const char* family, const char* first,
                                       const char* second, const char* owed, const char* paid,
                                       QVector<ConditionColumn> conditions) {
    frame::ReportDescriptor d = report(
        windowClass, title, code, family, QString::fromUtf8(first), "",
        {captioned(column("rq", "日期", CellKind::Date, 100)),
         column("id", "单据号", CellKind::Text, 130), column("dtype", "类型", CellKind::Text, 80),
         column("cgje", owed, CellKind::Money, 120, FooterKind::Sum),
         column("yfje", paid, CellKind::Money, 120, FooterKind::Sum)},
        std::move(conditions));
    d.secondPart = QString::fromUtf8(second);
    d.order = QStringLiteral("rq");
    d.exportButton = false;
    return d;
}

QVector<frame::ReportDescriptor> makeReports() {
    QVector<frame::ReportDescriptor> reports;
    const QString purchaseInbound = QString::fromLatin1(kPurchaseInboundLines);
    const QString purchaseOrder = QString::fromLatin1(kPurchaseOrderLines);
    const QString sales = QString::fromLatin1(kSalesOutboundLines);
    const QString salesOrder = QString::fromLatin1(kSalesOrderLines);

    frame::ReportDescriptor inbound =
        summary(kPurchaseInboundSummary, "采购入库汇总表", "202", "rep_cghz", purchaseInbound,
                false, lineColumns({"gysid", "gysm", "ckid"}));
    inbound.exportTitle = QStringLiteral("采购入库汇总报表");
    inbound.selection = 0x000000;
    inbound.chart = amountsByMonth(purchaseInbound);
    reports << inbound;

    frame::ReportDescriptor order =
        summary(kPurchaseOrderSummary, "采购预定汇总表", "201", "rep_cghz", purchaseOrder, true,
                lineColumns({"gysid", "gysm", "ckid"}));
    order.chart = amountsByMonth(purchaseOrder);
    reports << order;

    frame::ReportDescriptor byProductSales =
        summary(kSalesSummaryByProduct, "销售出库汇总表", "203", "rep_xshz", sales, false,
                lineColumns({"khid", "gysm", "ckid"}));
    // The date row totals the sales of the login date unless the user changes it.
    byProductSales.loginDateRow = 2;
    byProductSales.chart = amountsByMonth(sales);
    reports << byProductSales;

    frame::ReportDescriptor salesmen = report(
        kSalesSummaryBySalesman, "销售出库汇总表（业务员）", "212", "rep_xshz", bySalesman(sales),
        kBySalesmanTail, {code("业务员编号"), name("业务员姓名"), quantity(), price(), amount()},
        lineColumns({"khid", "gysm", "ckid"}));
    salesmen.order = QStringLiteral("spid");
    salesmen.chart = amountsByMonth(sales);
    reports << salesmen;

    frame::ReportDescriptor salesOrders =
        summary(kSalesOrderSummary, "销售预定汇总表", "204", "rep_xshz", salesOrder, true,
                lineColumns({"khid", "gysm", "ckid"}));
    salesOrders.chart = amountsByMonth(salesOrder);
    reports << salesOrders;

    reports << summary(kTransferSummary, "调拔单汇总表", "205", "rep_zk",
                       QString::fromLatin1(kTransferLines), false, lineColumns({"cckid", "rckid"}));
    reports << summary(
        kOtherInboundSummary, "其它入库汇总表", "206", "rep_qtrk",
        QString::fromLatin1(kOtherLines).arg(QStringLiteral("rukudh"), QStringLiteral("rukud")),
        false, lineColumns({"gysid", "ckid"}));
    reports << summary(
        kOtherOutboundSummary, "其它出库汇总表", "207", "rep_qtrk",
        QString::fromLatin1(kOtherLines).arg(QStringLiteral("cukudh"), QStringLiteral("cukud")),
        false, lineColumns({"gysid", "ckid"}));

    // The returns, by product with their monthly amounts, under their documents' rights.
    frame::ReportDescriptor purchaseReturns = summary(
        kPurchaseReturnSummary, "采购退货汇总表", "110", "rep_cghz",
        QString::fromLatin1(kPurchaseReturnLines), false, lineColumns({"gysid", "gysm", "ckid"}));
    purchaseReturns.chart = amountsByMonth(QString::fromLatin1(kPurchaseReturnLines));
    reports << purchaseReturns;
    frame::ReportDescriptor salesReturns = summary(
        kSalesReturnSummary, "销售退货汇总表", "111", "rep_xshz",
        QString::fromLatin1(kSalesReturnLines), false, lineColumns({"khid", "gysm", "ckid"}));
    salesReturns.chart = amountsByMonth(QString::fromLatin1(kSalesReturnLines));
    reports << salesReturns;

    // The first half reads the documents that make the amount owed - purchase inbound, and
    // purchase returns (outbound documents to the supplier) as negative rows that reduce it -
    // with the columns conditions may test; the second half the payments.
    reports << reconciliation(
        kPurchaseReconciliation, "采购付款对帐表", "208", "rep_cgdz",
        "select rq,rkdid as id,dtype,totalje as cgje,0 as yfje from(select rq,rkdid,gysid,memo,"
        "zt,totalje,'采购单' as dtype from rukudH where  (lx=1) and(zt<>4) union all select "
        "rq,rkdid,gysid,memo,zt,-totalje,'采购退货' from cukudH where (lx=3) and (zt<>4))myview ",
        "union select rq,fkdid as id,'付款单' as dtype,0 as cgje,totalje as yfje from(select * "
        "from fukuandH where   (zt<>4))myview2",
        "应付", "已付", conditionColumns({"gysid", "memo"}, {"zt", "totalje"}));
    // Both halves offer only the date, the customer, the amount and their own number; sales
    // returns (inbound documents from the customer) are negative rows of the first.
    reports << reconciliation(
        kSalesReconciliation, "销售收款对帐表", "209", "rep_xsdz",
        "select rq,rkdid as id,dtype,totalje as cgje,0 as yfje from( select "
        "rq,rkdid,gysid as khid,totalje,'销售单' as dtype from cukudH where  (lx=1) and(zt<>4) "
        "union all select rq,rkdid,gysid,-totalje,'销售退货' from rukudH where (lx=4) and "
        "(zt<>4)) myview",
        "union select rq,fkdid as id,'收款单' as dtype,0 as cgje,totalje as yfje from(  select "
        "rq,fkdid,gysid as khid ,totalje from shoukuandH where   (zt<>4)) myview2",
        "应收", "已收", conditionColumns({"khid"}, {"totalje"}));
    return reports;
}

} // namespace

const QVector<frame::ReportDescriptor>& reportDescriptors() {
    static const QVector<frame::ReportDescriptor> reports = makeReports();
    return reports;
}

const frame::ReportDescriptor* findReport(const QString& windowClass) {
    return findDescriptor(reportDescriptors(), windowClass);
}

} // namespace reports
