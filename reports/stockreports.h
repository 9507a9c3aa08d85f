#pragma once
// The stock reports: the stock report 商品库存表 (TFkc_rp), the stock alarm 商品库存报警
// (TFkcbj_rp) and the purchase-sale-transfer-stock table 商品购销调存表 (TFgxdc_rp), as
// descriptors of the report window, with the statements their windows run.
//
// - The stock report totals the current stock (kucun) of each product over the stock rows the
//   conditions of the family rep_kc select (a warehouse, a product, a category...), and
//   leaves out the products whose total is exactly 0; negative totals are listed.
// - The stock alarm totals each product's stock over all warehouses and lists the products
//   at or below their lowest stock (lower alarm) or at or above their highest stock (upper
//   alarm); a limit of -1 is not watched, and a product without a stock row is never listed.
// - The purchase-sale-transfer-stock table reads the period ledger (jxc) for a range of
//   periods and optionally one warehouse: per product the opening of the first period, the
//   movements of the range, the weighted average cost of everything that came in, the
//   closing stock at that cost and the gross margin. The whole computation is one statement.
//
// Every join is an inner join: a stock or ledger row whose product (or, in the stock
// reports, the product's category) is missing is left out. The reports are read whole: a
// row per product, so what they hold is bounded by the products, whatever the number of
// documents.

#include "frame/core/reportdescriptor.h"

#include <QString>
#include <QStringList>

namespace reports {

inline const QString kStockReport = QStringLiteral("TFkc_rp");
inline const QString kStockAlarm = QStringLiteral("TFkcbj_rp");
inline const QString kStockFlowTable = QStringLiteral("TFgxdc_rp");

const frame::ReportDescriptor& stockReport();
const frame::ReportDescriptor& stockAlarm();
const frame::ReportDescriptor& stockFlowTable();

// The alarm kinds, in the order of the alarm window's selector.
enum class AlarmKind { Lower, Upper };
// "库存下限报警", "库存上限报警".
QStringList alarmKindCaptions();
// The stock alarm's statement for one kind.
frame::ReportStatement stockAlarmStatement(AlarmKind kind);

// What the period dialog of the purchase-sale-transfer-stock table asks.
struct PeriodRange {
    int first = 1;     // 起始营业期
    int last = 1;      // 结束营业期
    QString warehouse; // 仓库编号; empty: every warehouse
};

// The table's statement. The warehouse code is bound and compared as it is: a code holding
// % or _ matches only itself. A range whose first period lies after its last gives no rows.
frame::ReportStatement stockFlowStatement(const PeriodRange& range);
// The condition line: "营业期: 1 至 3", then " 仓库:" + the code when one was given.
QString stockFlowCondition(const PeriodRange& range);

} // namespace reports
