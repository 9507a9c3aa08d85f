#pragma once
// The nine document lists (单据查询): one descriptor of the report window each, with the
// title, the grid's columns, the base query, the right and module lock 联查 checks, and the
// document window 联查 opens.
//
// Every list shows the headers of one document kind - void ones included - in date order,
// narrowed by the conditions of the family list_cgrk (the same rows in every list; each list
// is offered only the family's columns its own query has - see conditionColumns). A list
// row is read by its document number (the key rkdid; the vouchers' fkdid comes out under that
// name).

#include "frame/core/reportdescriptor.h"

#include <QString>
#include <QVector>

namespace reports {

// The list windows' classes, in the order of the desktop's pop-up menus.
inline const QString kPurchaseInboundList = QStringLiteral("TFrmRP_B");
inline const QString kPurchaseOrderList = QStringLiteral("TFcgyd_list");
inline const QString kSalesOrderList = QStringLiteral("TFxsyd_list");
inline const QString kSalesOutboundList = QStringLiteral("TFxsck_list");
inline const QString kTransferList = QStringLiteral("TFzk_list");
inline const QString kOtherInboundList = QStringLiteral("TFqtrk_list");
inline const QString kOtherOutboundList = QStringLiteral("TFqtck_list");
inline const QString kStocktakeList = QStringLiteral("TFpd_list");
inline const QString kPaymentList = QStringLiteral("TFfkd_list");
inline const QString kReceiptList = QStringLiteral("TFskd_list");
inline const QString kPurchaseReturnList = QStringLiteral("TFcgth_list");
inline const QString kSalesReturnList = QStringLiteral("TFxsth_list");

// The eleven lists.
const QVector<frame::ReportDescriptor>& listDescriptors();
// The list of that window class, or nullptr.
const frame::ReportDescriptor* findList(const QString& windowClass);

} // namespace reports
