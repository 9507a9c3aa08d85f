#include "reports/stockreports.h"

#include "reports/descriptorparts.h"

namespace reports {

namespace {

using frame::CellKind;
using frame::FooterKind;
using frame::GridColumn;
using frame::ValueKind;

constexpr quint32 kDarkGreen = 0x008040;

// The stock rows of every warehouse with their product and category; the conditions of
// rep_kc test the columns of the derived table before the totals are formed. The statements
// give their columns in the grid's order, so the rows are held as they come.
const char* const kStockQuery =
    " select spid,spm,splm,sum(kcs)as mykcs,jldw from( select a.ckid,a.spid,b.spm,b.jldw,"
    "c.splm,kcs from kucun a,shangpin b,splei c where((a.spid=b.spid)and (b.splid=c.splid))) "
    "myview";
const char* const kStockTail = "group by spid,spm,jldw,splm having sum(kcs)<>0";
// The chart's rows: the same stock rows and conditions, each valued at its product's cost -
// the weighted average of what the current period's ledger has coming in (opening, purchases
// and other inbound over every warehouse), as the purchase-sale-transfer-stock table computes
// it for that period - so the chart reads as book value. A product without a ledger row in
// the current period, or with nothing coming in, is valued at 0. The current period is the
// lowest one not closed.
const char* const kStockValueQuery =
    " select splm,kcs*cb as myje from( select a.ckid,a.spid,b.spm,b.jldw,c.splm,a.kcs,"
    "coalesce(d.cb,0) as cb from kucun a inner join shangpin b on (a.spid=b.spid) inner join "
    "splei c on (b.splid=c.splid) left join (select spid,case when sum(qcsl+rksl+qtrksl)=0 "
    "then 0 else sum(qcje+rkje+qtrkje)/sum(qcsl+rksl+qtrksl) end as cb from jxc where "
    "kjqj=(select min(qj) from kjqj where jz is null or jz<>1) group by spid) d on "
    "(d.spid=a.spid)) myview";

const char* const kLowerAlarmQuery =
    "select spid,spm,splm,jldw,sum(kcs)as mykcs ,dkc as bjkc from(  select a.ckid,a.spid,"
    "b.spm,b.jldw,b.dkc,b.gkc,c.splm,kcs   from kucun a,shangpin b,splei c where(a.spid=b.spid)"
    "and (b.splid=c.splid))myview group by spid,spm,jldw,splm,dkc having  (sum(kcs)<=dkc)and"
    "(dkc<>-1)";
const char* const kUpperAlarmQuery =
    "select spid,spm,splm,jldw,sum(kcs)as mykcs ,gkc as bjkc from(  select a.ckid,a.spid,"
    "b.spm,b.jldw,b.dkc,b.gkc,c.splm,kcs   from kucun a,shangpin b,splei c where(a.spid=b.spid)"
    "and (b.splid=c.splid))myview group by spid,spm,jldw,splm,gkc having  (sum(kcs)>=gkc)and"
    "(gkc<>-1)";

GridColumn column(const char* field, const char* title, CellKind kind, int width,
                  FooterKind footer = FooterKind::None, bool hidden = false) {
    GridColumn c = reportColumn(field, title, kind, width, footer);
    c.hidden = hidden;
    return c;
}

GridColumn totalCaption(const char* field, const char* title, int width) {
    GridColumn c = column(field, title, CellKind::Text, width, FooterKind::Caption);
    c.footerCaption = QStringLiteral("合计:");
    return c;
}

// A bar chart of one value summed per category over the rows of `query` (with the report's
// conditions and values).
frame::ChartSpec barChart(const char* title, const char* category, const char* field,
                          const char* valueTitle, const char* query) {
    frame::ChartSpec chart;
    chart.kind = frame::ChartKind::Bar;
    chart.title = QString::fromUtf8(title);
    chart.category = QString::fromLatin1(category);
    chart.values = {{QString::fromLatin1(field), QString::fromUtf8(valueTitle)}};
    chart.baseQuery = QString::fromLatin1(query);
    chart.unit = QStringLiteral("元");
    return chart;
}

frame::ReportDescriptor makeStockReport() {
    frame::ReportDescriptor d;
    d.windowClass = kStockReport;
    d.title = QStringLiteral("商品库存表");
    d.printTitle = QStringLiteral("商品库存分析表");
    d.exportTitle = d.title;
    d.functionCode = QStringLiteral("210");
    d.builder = frame::BuilderKind::Report;
    d.family = QStringLiteral("rep_kc");
    d.baseQuery = QString::fromLatin1(kStockQuery);
    d.tail = QString::fromLatin1(kStockTail);
    d.order = QStringLiteral("spid");
    d.columns = {totalCaption("spid", "商品编号", 120),
                 column("spm", "商品名称", CellKind::Text, 220),
                 column("splm", "商品分类", CellKind::Text, 140),
                 column("mykcs", "库存", CellKind::Number, 100, FooterKind::Sum),
                 column("jldw", "单位", CellKind::Text, 70)};
    d.conditionColumns = {
        {QStringLiteral("ckid"), ValueKind::Text}, {QStringLiteral("spid"), ValueKind::Text},
        {QStringLiteral("spm"), ValueKind::Text},  {QStringLiteral("jldw"), ValueKind::Text},
        {QStringLiteral("splm"), ValueKind::Text}, {QStringLiteral("kcs"), ValueKind::Number}};
    d.footer = true;
    d.selection = kDarkGreen;
    d.chart = barChart("库存金额（按本期成本，按商品分类）", "splm", "myje", "库存金额",
                       kStockValueQuery);
    return d;
}

frame::ReportDescriptor makeStockAlarm() {
    frame::ReportDescriptor d;
    d.windowClass = kStockAlarm;
    d.title = QString(); // the banner carries no title; the caption names the window
    d.caption = QStringLiteral("商品库存报警");
    d.printTitle = d.caption;
    d.exportTitle = d.caption;
    d.functionCode = QStringLiteral("211");
    d.builder = frame::BuilderKind::None;
    d.queryButton = false;
    d.columns = {column("spid", "商品编号", CellKind::Text, 120),
                 column("spm", "商品名称", CellKind::Text, 220),
                 column("splm", "商品分类", CellKind::Text, 140),
                 column("jldw", "单位", CellKind::Text, 70),
                 column("mykcs", "当前库存", CellKind::Number, 100),
                 column("bjkc", "报警库存", CellKind::Number, 100)};
    d.selection = 0x000000;
    return d;
}

// A unit price: the amount over the quantity, 0 when the quantity is exactly 0.
QString unitPrice(const char* amount, const char* quantity, const char* as) {
    return QStringLiteral("case when %2=0 then 0 else %1/%2 end as %3")
        .arg(QLatin1String(amount), QLatin1String(quantity), QLatin1String(as));
}

// The table's statement is one text whatever is asked; the values bound to it are, in order:
// first period, last period, the warehouse twice, first period, the warehouse twice. An
// empty warehouse stands for every warehouse; a code is compared as it is.
//
// The movements of the range per product (m), totalled before they meet the products, and
// the opening of the first period (o).
const char* const kMovements =
    "(select g.*,b.spm from (select spid,sum(rksl) as myrksl,sum(rkje) as myrkje,sum(xssl) as "
    "myxssl,sum(xsje) as myxsje,sum(qtrksl) as myqtrksl,sum(qtrkje) as myqtrkje,sum(qtcksl) "
    "as myqtcksl,sum(qtckje) as myqtckje from jxc where (kjqj>=?) and (kjqj<=?) "
    "and(coalesce(?,'')='' or ckid=?) group by spid) g,shangpin b where (g.spid=b.spid)) m";
const char* const kOpening =
    "(select spid,sum(qcsl) as myqcsl,sum(qcje) as myqcje from jxc where (kjqj=?) "
    "and(coalesce(?,'')='' or ckid=?) group by spid) o";

// The margin of each period of the range: per period and product the sales and other
// outbound at the product's cost over the whole range (the opening of the first period and
// everything that came in during the range), so the periods add up to the table's margin.
// Bound to the same values as the table.
const char* const kMarginByPeriod =
    "select kjqj,(myxsje+myqtckje)-(myxssl+myqtcksl)*(case when tq=0 then 0 else tj/tq end) "
    "as xsml from (select p.*,coalesce(o.myqcsl,0)+sum(p.myrksl+p.myqtrksl) over (partition "
    "by p.spid) as tq,coalesce(o.myqcje,0)+sum(p.myrkje+p.myqtrkje) over (partition by p.spid) "
    "as tj from (select g.* from (select kjqj,spid,sum(rksl) as myrksl,sum(rkje) as myrkje,"
    "sum(xssl) as myxssl,sum(xsje) as myxsje,sum(qtrksl) as myqtrksl,sum(qtrkje) as "
    "myqtrkje,sum(qtcksl) as myqtcksl,sum(qtckje) as myqtckje from jxc where (kjqj>=?) and "
    "(kjqj<=?) and(coalesce(?,'')='' or ckid=?) group by kjqj,spid) g,shangpin b where "
    "(g.spid=b.spid)) p left join (select spid,sum(qcsl) as myqcsl,sum(qcje) as myqcje from "
    "jxc where (kjqj=?) and(coalesce(?,'')='' or ckid=?) group by spid) o on (o.spid=p.spid)) "
    "w";

// The opening and the movements as numbers (s), the unit prices, the cost and the closing
// quantity (r), and last the closing amount and the margin at that cost. "+ 0.0" turns a
// negative zero (no stock at no cost) into 0.
QString stockFlowQuery() {
    const QString figures =
        QStringLiteral(
            "select m.spid as SPID,m.spm as spm,coalesce(o.myqcsl,0) as QCSL,"
            "coalesce(o.myqcje,0) as QCJE,coalesce(m.myrksl,0) as RKSL,coalesce(m.myrkje,0) as "
            "RKJE,coalesce(m.myxssl,0) as XSSL,coalesce(m.myxsje,0) as XSJE,coalesce(m.myqtrksl,0) "
            "as QTRKSL,coalesce(m.myqtrkje,0) as QTRKJE,coalesce(m.myqtcksl,0) as QTCKSL,"
            "coalesce(m.myqtckje,0) as QTCKJE from %1 left join %2 on (o.spid=m.spid)")
            .arg(QLatin1String(kMovements), QLatin1String(kOpening));
    const QString costs =
        QStringLiteral("select s.*,%1,%2,%3,%4,%5,"
                       "case when QCSL+RKSL+QTRKSL=0 then 0 "
                       "else (QCJE+RKJE+QTRKJE)/(QCSL+RKSL+QTRKSL) end as xscb,"
                       "QCSL+RKSL+QTRKSL-QTCKSL-XSSL as qmsl from (%6) s")
            .arg(unitPrice("QCJE", "QCSL", "qcdj"), unitPrice("RKJE", "RKSL", "rkdj"),
                 unitPrice("XSJE", "XSSL", "xsdj"), unitPrice("QTRKJE", "QTRKSL", "qtrkdj"),
                 unitPrice("QTCKJE", "QTCKSL", "qtckdj"), figures);
    return QStringLiteral("select SPID,spm,QCSL,qcdj,QCJE,RKSL,rkdj,RKJE,XSSL,xsdj,XSJE,"
                          "QTRKSL,qtrkdj,QTRKJE,QTCKSL,qtckdj,QTCKJE,xscb,qmsl,"
                          "qmsl*xscb+0.0 as qmje,(XSJE+QTCKJE)-(XSSL+QTCKSL)*xscb+0.0 as xsml "
                          "from (%1) r")
        .arg(costs);
}

// The ledger's figures, then the unit prices, cost, closing and margin computed from them;
// the unit prices and the other-inbound and other-outbound amounts are hidden until shown
// with 栏目.
frame::ReportDescriptor makeStockFlowTable() {
    frame::ReportDescriptor d;
    d.windowClass = kStockFlowTable;
    d.title = QStringLiteral("商品购销调存表");
    d.printTitle = d.title;
    d.exportTitle = d.title;
    d.functionCode = QStringLiteral("213");
    d.builder = frame::BuilderKind::None;
    const FooterKind sum = FooterKind::Sum;
    const FooterKind average = FooterKind::Average;
    const CellKind f2 = CellKind::Fixed2;
    const CellKind f4 = CellKind::Fixed4;
    // Amounts go through the one money text, as in the summaries.
    const CellKind money = CellKind::Money;
    d.columns = {column("SPID", "商品编号", CellKind::Text, 90),
                 totalCaption("spm", "商品名称", 140),
                 column("QCSL", "期初数量", f2, 80, sum),
                 column("qcdj", "期初单价", f4, 80, average, true),
                 column("QCJE", "期初金额", money, 86, sum),
                 column("RKSL", "采购数量", f2, 80, sum),
                 column("rkdj", "采购单价", f4, 80, average, true),
                 column("RKJE", "采购金额", money, 86, sum),
                 column("XSSL", "销售数量", f2, 80, sum),
                 column("xsdj", "销售单价", f4, 80, average, true),
                 column("XSJE", "销售金额", money, 86, sum),
                 column("QTRKSL", "其它入库数量", f2, 96, sum),
                 column("qtrkdj", "其它入库单价", f4, 96, average, true),
                 column("QTRKJE", "其它入库金额", money, 96, sum, true),
                 column("QTCKSL", "其它出库数量", f2, 96, sum),
                 column("qtckdj", "其它出库单价", f4, 96, average, true),
                 column("QTCKJE", "其它出库金额", money, 96, sum, true),
                 column("xscb", "本期成本", f4, 80, average),
                 column("qmsl", "结存数量", f2, 80, sum),
                 column("qmje", "结存金额", money, 86, sum),
                 column("xsml", "毛利", money, 86, sum)};
    // The statement has no condition lines: the period dialog's answers are bound to it.
    d.baseQuery = stockFlowQuery();
    d.footer = true;
    d.selection = kDarkGreen;
    d.chart = barChart("毛利（按营业期）", "kjqj", "xsml", "毛利", kMarginByPeriod);
    return d;
}

} // namespace

const frame::ReportDescriptor& stockReport() {
    static const frame::ReportDescriptor d = makeStockReport();
    return d;
}

const frame::ReportDescriptor& stockAlarm() {
    static const frame::ReportDescriptor d = makeStockAlarm();
    return d;
}

const frame::ReportDescriptor& stockFlowTable() {
    static const frame::ReportDescriptor d = makeStockFlowTable();
    return d;
}

QStringList alarmKindCaptions() {
    return {QStringLiteral("库存下限报警"), QStringLiteral("库存上限报警")};
}

frame::ReportStatement stockAlarmStatement(AlarmKind kind) {
    frame::ReportStatement s;
    s.body = QString::fromLatin1(kind == AlarmKind::Lower ? kLowerAlarmQuery : kUpperAlarmQuery);
    s.order = QStringLiteral("spid");
    return s;
}

frame::ReportStatement stockFlowStatement(const PeriodRange& range) {
    frame::ReportStatement s;
    s.body = stockFlowTable().baseQuery;
    // Empty (every warehouse) or the code, twice for each of the two parts.
    const QString warehouse = range.warehouse.isEmpty() ? QStringLiteral("") : range.warehouse;
    s.values << range.first << range.last << warehouse << warehouse << range.first << warehouse
             << warehouse;
    s.order = QStringLiteral("SPID");
    return s;
}

QString stockFlowCondition(const PeriodRange& range) {
    QString text = QStringLiteral("营业期: %1 至 %2").arg(range.first).arg(range.last);
    if (!range.warehouse.isEmpty())
        text += QStringLiteral(" 仓库:") + range.warehouse;
    return text;
}

} // namespace reports
