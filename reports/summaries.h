#pragma once
// The summary reports (汇总表) and the reconciliation reports (对帐表): one descriptor of the
// report window each.
//
// A summary totals the lines of one document kind per product (the salesman summary per
// salesman) over the documents the conditions select: quantity, amount and the average price,
// the amount divided by the quantity (a group whose quantities add up to zero has no price:
// its price cell stays empty and the rest of the report is unaffected). Only lines of
// documents that are not void and whose product, salesman and partner exist count. The
// footer shows "合计:" and the sums of quantity and amount. The purchase and sales summaries
// chart their amounts by month beside the grid.
//
// A reconciliation sets the partner's documents (amounts owed) against the payment or
// receipt vouchers (amounts paid) in date order: a UNION of the two, the conditions applied
// to each half; void documents and vouchers are left out.
//
// Every report is read whole (a row per product, salesman or document); " 查询 " opens the
// reports' condition builder TFcghzb_rp_sel over the report's family, 刷新 re-runs the query.

#include "frame/core/reportdescriptor.h"

#include <QString>
#include <QVector>

namespace reports {

inline const QString kPurchaseInboundSummary = QStringLiteral("TFcghzb_rp");
inline const QString kPurchaseOrderSummary = QStringLiteral("TFcgydhz_rp");
inline const QString kSalesSummaryByProduct = QStringLiteral("TFxshzRP");
inline const QString kSalesSummaryBySalesman = QStringLiteral("TFxsckhz_ywy_rp");
inline const QString kSalesOrderSummary = QStringLiteral("TFxsydhzrp");
inline const QString kTransferSummary = QStringLiteral("TFdbdhz_RP");
inline const QString kOtherInboundSummary = QStringLiteral("TFqtrkhz_rp");
inline const QString kOtherOutboundSummary = QStringLiteral("TFqtckhz_rp");
inline const QString kPurchaseReturnSummary = QStringLiteral("TFcgthhz_rp");
inline const QString kSalesReturnSummary = QStringLiteral("TFxsthhz_rp");
inline const QString kPurchaseReconciliation = QStringLiteral("TFcgfkdzr_rp");
inline const QString kSalesReconciliation = QStringLiteral("TFxsskdz_rp");

// The ten summaries (the two of the returns last), then the two reconciliations.
const QVector<frame::ReportDescriptor>& reportDescriptors();
// The report of that window class, or nullptr.
const frame::ReportDescriptor* findReport(const QString& windowClass);

} // namespace reports
