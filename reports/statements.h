#pragma once
// Partner statements (对帐单) and the aging of what partners owe (帐龄分析).
//
// A statement lists, for one supplier (customer) and a range of dates, what changed the
// balance between the partner and the company:
//   - purchase inbound (sales outbound) documents: 应付 (应收) by their total;
//   - purchase (sales) returns: 应付 (应收) by minus their total;
//   - payment (receipt) vouchers: 已付 (已收) by their total;
//   - settlements: a document or return settled, on the date it was settled (its own date
//     when it was settled before that date was kept). A settlement moves money already paid
//     onto the document it pays, so it shows its amount in 结算 and leaves the balance as it
//     is.
// Void documents and vouchers are left out. The rows come in date order (documents, then
// returns, vouchers and settlements of one day, each by number); every row carries the
// running balance: the opening balance (everything before the first date) plus 应付 less
// 已付 up to and including the row. A positive balance is owed by the company to the
// supplier (by the customer to the company).
//
// The balance over every date equals the partner's stored amounts: VJSJE (the unsettled
// documents less the unsettled returns) less ZSKJE (the vouchers less what was settled),
// since a settlement takes the same amount off both.
//
// The aging takes, at a chosen date, every document and return of a side that was not void,
// dated on or before it and not yet settled by it, and splits each partner's sum by the age
// of the documents in days (the date less the document's date): up to the first edge, up to
// the second, up to the third, and above it (0-30, 31-60, 61-90, over 90 by default). A row
// per partner with such documents: the four parts, their total and the prepaid amount at
// that date; the partner with the oldest document first.
//
// Every statement is one SQL text with bound values; the benchmarks run the same text raw.

#include "frame/core/backgroundquery.h"
#include "frame/core/reportdescriptor.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace reports {

inline const QString kSupplierStatement = QStringLiteral("TFgysdzd_rp");
inline const QString kCustomerStatement = QStringLiteral("TFkhdzd_rp");
inline const QString kAgingReport = QStringLiteral("TFzlfx_rp");
inline const QString kAgingRight = QStringLiteral("216");

enum class PartnerSide { Supplier, Customer };

struct StatementKind {
    PartnerSide side;
    QString windowClass;     // TFgysdzd_rp / TFkhdzd_rp
    QString title;           // 供应商对帐单 / 客户对帐单
    QString rightCode;       // 214 / 215
    QString partnerTitle;    // 供应商 / 客户
    QString partners;        // the partner table
    QString documents;       // header table of the documents that make the amount owed
    int documentLx = 1;      //   and their kind
    QString documentCaption; // 采购入库单 / 销售出库单
    QString returns;         // header table of the returns
    int returnLx = 0;
    QString returnCaption;  // 采购退货单 / 销售退货单
    QString vouchers;       // header table of the payment / receipt vouchers
    QString voucherCaption; // 付款单 / 收款单
    QString owedTitle;      // 应付 / 应收
    QString paidTitle;      // 已付 / 已收
    QString prepaidTitle;   // 预付款 / 预收款
};

const StatementKind& statementKind(PartnerSide side);
// The kind of that window class, or nullptr.
const StatementKind* findStatementKind(const QString& windowClass);

enum class EntryType { Document = 1, Return = 2, Voucher = 3, Settlement = 4 };

struct StatementEntry {
    QDate rq;
    QString number;
    EntryType type = EntryType::Document;
    QString caption; // 采购入库单, 付款单, 结算...
    double owed = 0;
    double paid = 0;
    double settled = 0;
    double balance = 0; // running, after this row
    QString memo;
};

struct PartnerInfo {
    bool found = false;
    QString gysid;
    QString name;
    QString phone;
    QString address;
};

struct Statement {
    PartnerInfo partner;
    QDate from; // invalid: from the first date on, opening 0
    QDate to;   // invalid: up to the last date
    double opening = 0;
    QVector<StatementEntry> entries;
    double owed = 0;
    double paid = 0;
    double settled = 0;
    double closing = 0;
};

// What a window asks of a statement window it opens (the aging's drill-down, the partner
// browser): the partner and the range.
struct StatementRequest {
    QString gysid;
    QDate from;
    QDate to;
};

// The company's full name, phone and address (GSXX), the head of a printed statement.
// Throws store::DbError.
PartnerInfo loadCompany(const QSqlDatabase& db);
// The partner's name, phone and address. Throws store::DbError.
PartnerInfo loadPartner(const QSqlDatabase& db, const StatementKind& kind, const QString& gysid);

// The statement's rows (rq, number, type, owed, paid, settled, memo), in their order.
frame::BoundStatement statementRowsQuery(const StatementKind& kind, const QString& gysid,
                                         const QDate& from, const QDate& to);
// One row, one column: 应付 less 已付 before `from`.
frame::BoundStatement openingBalanceQuery(const StatementKind& kind, const QString& gysid,
                                          const QDate& from);

// The whole statement. Throws store::DbError.
Statement loadStatement(const QSqlDatabase& db, const StatementKind& kind, const QString& gysid,
                        const QDate& from, const QDate& to);

// The edges of the aging's parts in days: up to first, up to second, up to third, above.
struct AgingBuckets {
    int first = 30;
    int second = 60;
    int third = 90;

    // Each edge above the one before, the first at least 1.
    bool isValid() const { return first >= 1 && second > first && third > second; }
    // "0-30天", "31-60天", "61-90天", "90天以上".
    QStringList titles() const;
};

struct AgingRow {
    QString gysid;
    QString name;
    std::array<double, 4> parts{};
    double total = 0;
    double prepaid = 0;
    QDate oldest;
};

// The statement window's report: 日期, 单据号, 类型, 应付/应收, 已付/已收, 结算, 余额, 备注.
const frame::ReportDescriptor& statementReport(PartnerSide side);
// Its rows: the opening balance (期初余额), the entries, the closing balance (期末余额).
QStringList statementFields();
QVector<QVector<QVariant>> statementGridRows(const Statement& statement);
// "期间: from 至 to  期初余额: x  期末余额: y".
QString statementCondition(const Statement& statement);

// The aging window's report: 编号, 名称, the four parts, 合计, 预付款/预收款, 最早单据日期;
// a stacked bar per partner. 联查 opens the partner's statement.
const frame::ReportDescriptor& agingReport();
QStringList agingFields();
QVector<QVector<QVariant>> agingGridRows(const QVector<AgingRow>& rows);

frame::BoundStatement agingQuery(const StatementKind& kind, const QDate& at,
                                 const AgingBuckets& buckets);
// Throws store::DbError.
QVector<AgingRow> loadAging(const QSqlDatabase& db, const StatementKind& kind, const QDate& at,
                            const AgingBuckets& buckets);

} // namespace reports
