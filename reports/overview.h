#pragma once
// The business overview of the desktop's welcome page: one statement, one row, read off the
// window thread whenever documents, vouchers, stock or partners change.
//
// At a day (the login date):
//   - sales and purchases: the totals of the sales outbound (purchase inbound) documents that
//     are not void, of the day, of its month up to the end of the month and of the month
//     before - what 销售出库汇总表 and 采购入库汇总表 total for those dates;
//   - receivables and payables: the unsettled sales outbound (purchase inbound) documents
//     dated up to the day less the unsettled returns, and the part of them older than 90 days
//     - the totals of 帐龄分析 at that day with its default edges;
//   - the products at or below their lowest stock (商品库存报警, 库存下限报警);
//   - the purchase inbound and sales outbound documents not yet settled.

#include "frame/core/backgroundquery.h"

#include <QDate>
#include <QSqlDatabase>
#include <QVariant>
#include <QVector>

namespace reports {

struct OverviewFigures {
    double salesToday = 0;
    double salesMonth = 0;
    double salesLastMonth = 0;
    double purchasesToday = 0;
    double purchasesMonth = 0;
    double purchasesLastMonth = 0;
    double receivable = 0;
    double receivableOver90 = 0;
    double payable = 0;
    double payableOver90 = 0;
    qint64 productsUnderAlarm = 0;
    qint64 unsettledDocuments = 0;
};

frame::BoundStatement overviewQuery(const QDate& day);
// The figures of the statement's one row.
OverviewFigures overviewFrom(const QVector<QVariant>& row);
// Runs the statement here. Throws store::DbError.
OverviewFigures loadOverview(const QSqlDatabase& db, const QDate& day);

// The tables whose changes the overview follows.
QStringList overviewTables();

} // namespace reports
