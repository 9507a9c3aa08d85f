#pragma once
// The fixed rows of a new account set.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace store {

// Periods of a fresh template: period 1 spans every plausible login date, so that a new
// account set can be logged into on any day; the enabling wizard rewrites all twelve.
constexpr int kPeriodCount = 12;
QDate templatePeriodStart(int period);
QDate templatePeriodEnd(int period);

// The built-in users. Both have every right and an empty password.
struct BuiltInUser {
    const char* userId;
    const char* userName;
    const char* type;
};
extern const BuiltInUser kBuiltInUsers[2];

// The module-lock kinds, one netkey row each, with the format that brought each: the returns'
// and the stocktake's came with format 5.
struct ModuleLock {
    const char* kind;
    int sinceFormat;
};
extern const ModuleLock kModuleLocks[12];
// Every module-lock kind of an account set of the current format.
QStringList moduleLockKinds();
// Writes the netkey rows of the module locks that `format` brought (every format up to it
// when `upTo`), unlocked. Throws DbError.
void addModuleLocks(const QSqlDatabase& db, int format, bool upTo = false);

// Captions of the status codes and of the kinds of other inbound and outbound.
struct CodeCaption {
    int code;
    const char* caption;
};
extern const CodeCaption kCodeCaptions[7];

// The captions of the kinds of the other inbound and outbound documents a stocktake writes
// (21 盘盈入库, 22 盘亏出库).
extern const CodeCaption kStocktakeCodeCaptions[2];

// Writes the stocktake's captions into an account set that lacks them - the template, or an
// account set of an older format being upgraded - and grants its right "112" to every user
// who may enter both other inbound and other outbound documents ("106" and "107"), the two
// kinds a stocktake writes.
void addStocktakeRows(const QSqlDatabase& db);

// Writes every fixed row into an account set whose tables are empty: the company row, the
// twelve periods, the module locks, the message row, the built-in users, the code captions
// the condition-builder rows and the stocktake's rows.
void writeTemplateRows(const QSqlDatabase& db);

// The rights of the purchase and sales returns (format 5) in an account set that lacks them:
// 110 (采购退货) and 111 (销售退货), which every
// user gets as they hold 102 (采购入库) and 104 (销售出库). Part of a new account set's rows
// and of the upgrade to format 5. Throws DbError.
void addReturnRows(const QSqlDatabase& db);
// The rights 214 and 215 (supplier and customer statements) as the user holds 208 and 209,
// the reconciliations, and 216 (aging) as the user holds either.
void addStatementRights(const QSqlDatabase& db);

// The audit log's rows (format 6) in an upgraded account set: the right 311 (操作日志) for
// every user who holds 304 (用户权限), and the condition builder's rows of the log (family
// list_czrz). A new account set has them already (every right of the built-in users, every
// family's rows). Throws DbError.
void addAuditRows(const QSqlDatabase& db);

// Creates a complete template at `path` (replacing any file there). Throws DbError or
// std::runtime_error on failure.
void buildTemplateFile(const QString& path);

} // namespace store
