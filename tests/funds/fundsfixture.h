#pragma once
// Helpers of the funds tests, over the documents fixture (doctest::DocFixture: suppliers
// S1..S3, customer K1, salesman Y1, products P01..P05, warehouses W1..W3, user 001 logged
// in on 2026-01-15): voucher entry through the session as the window drives it, the
// parties' amounts of either table, and a snapshot of everything vouchers and settlement
// may write.

#include "funds/vouchersession.h"
#include "tests/documents/docfixture.h"

#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace fundstest {

using VoucherLines = QVector<QPair<QString, double>>; // item, amount

// 新增, party and person, then the lines through the model (增行, item, amount).
frame::Result enterVoucher(funds::VoucherSession& s, const QString& party, const QString& person,
                           const VoucherLines& lines);
// Appends lines to the voucher being edited.
frame::Result addVoucherLines(funds::VoucherSession& s, const VoucherLines& lines);
// enterVoucher, then 保存.
frame::Result saveNewVoucher(funds::VoucherSession& s, const QString& party,
                             const VoucherLines& lines);

// ZSKJE and VJSJE of a supplier or customer.
double prepaidOf(const QSqlDatabase& db, documents::PartnerTable table, const QString& gysid);
double unsettledOf(const QSqlDatabase& db, documents::PartnerTable table, const QString& gysid);

// The party amounts, the vouchers and the document headers, as text.
QString snapshot(const QSqlDatabase& db);

// Differences between the stored party amounts and what the documents and vouchers give.
QStringList inconsistencies(const QSqlDatabase& db);

using testsupport::FailingTable;

} // namespace fundstest
