#pragma once
// Reading, checking and writing master records and their categories. Every write is one
// transaction; every value is bound; a refused write answers Refused with the prompt to show
// (its detail line says why, naming the code or field) and leaves the account set unchanged.
// A database failure throws store::DbError.

#include "frame/core/result.h"
#include "master/categorytree.h"
#include "master/kinds.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace master {

using frame::prefixFilter;
using frame::SqlFilter;

// Caption of the prompts of the category windows and of category writes.
inline const QString kCategoryTitle = QStringLiteral("Orvanta提示！");

// --- Categories -----------------------------------------------------------------------------

// The category tree of a kind, read from its category table in code order.
// What the audit log calls a record of `kind`: the browser's caption without 档案 or 信息.
QString recordKind(const MasterKind& kind);

CategoryTree loadCategoryTree(const QSqlDatabase& db, const MasterKind& kind);

bool categoryExists(const QSqlDatabase& db, const QString& table, const QString& code);
// The name of the category `code`, empty when there is none.
QString categoryName(const QSqlDatabase& db, const QString& table, const QString& code);

// Checks a new category before it is written: code and name not empty, code not longer than
// the category code column, name not longer than its column, code not yet used. Refused with
// main line "不能保存数据".
frame::Result checkNewCategory(const QSqlDatabase& db, const QString& table, const QString& code,
                               const QString& name);
// Inserts a category (after checkNewCategory) with level `level`.
frame::Result insertCategory(const QSqlDatabase& db, const QString& table, const QString& code,
                             const QString& name, int level);
// Gives the category `code` a new name; refused (as checkNewCategory) for an empty or too
// long name and when the category no longer exists.
frame::Result renameCategory(const QSqlDatabase& db, const QString& table, const QString& code,
                             const QString& name);

enum class CategoryDeleteCheck {
    Allowed,
    HasChildren, // the node has child nodes in the tree
    HasRecords,  // some record's category code begins with the category's code
};

// Whether any record of the kind is filed under `code` or a category whose code begins with it.
bool categoryHoldsRecords(const QSqlDatabase& db, const MasterKind& kind, const QString& code);
// The checks before deleting node `node` of `tree` (not the root).
CategoryDeleteCheck checkCategoryDelete(const QSqlDatabase& db, const MasterKind& kind,
                                        const CategoryTree& tree, int node);
// The refusal of deleting a category that records are filed under ("当前分类包含商品!" /
// "不能删除当前分类！").
frame::Result categoryHoldsRecordsRefusal();
// Deletes the category `code`. Repeats the records check inside the transaction and is
// Refused (categoryHoldsRecordsRefusal) when records arrived meanwhile.
frame::Result deleteCategory(const QSqlDatabase& db, const MasterKind& kind, const QString& code);

// --- Records --------------------------------------------------------------------------------

// Column name (as the kind's field names it) -> value.
using Record = QMap<QString, QVariant>;

// A new record: the kind's new values, and the category code when given.
Record newRecord(const MasterKind& kind, const QString& categoryCode = QString());
// Reads the record `code`; `found` tells whether it exists. Throws store::DbError.
Record readRecord(const QSqlDatabase& db, const MasterKind& kind, const QString& code,
                  bool* found = nullptr);
bool recordExists(const QSqlDatabase& db, const MasterKind& kind, const QString& code);

// Checks a record before it is written: code not empty, every text within its column width
// (the category code within the category code column), numbers parse and lie within
// ±999999999.99 (frame/core/figures.h), a category code given
// names a category of the kind (one with sub-categories too). `insert` also refuses a code that
// exists. Refused with main line "不能保存记录!".
frame::Result checkRecord(const QSqlDatabase& db, const MasterKind& kind, const Record& record,
                          bool insert);
// Writes a new record (its code not yet used). Runs checkRecord first; refused as checkRecord.
frame::Result insertRecord(const QSqlDatabase& db, const MasterKind& kind, const Record& record);
// Writes the stored record `code` with the values of `record`; its code never changes. Refused
// as checkRecord, when `record` carries another code (a write never lands on a record other
// than the one given), and when the record no longer exists.
frame::Result updateRecord(const QSqlDatabase& db, const MasterKind& kind, const QString& code,
                           const Record& record);

// The usage check: whether any of the kind's usage tables names `code`.
bool recordInUse(const QSqlDatabase& db, const MasterKind& kind, const QString& code);
// The refusal of deleting a record in use or gone (detail line the kind's refusal, main line
// "不能删除记录!").
frame::Result recordInUseRefusal(const MasterKind& kind);
// Deletes the record `code`. Repeats the usage check inside the transaction and is Refused
// (recordInUseRefusal) when the record is in use or gone.
frame::Result deleteRecord(const QSqlDatabase& db, const MasterKind& kind, const QString& code);

// Text shown for a number field's value.
QString formatNumber(const FieldSpec& field, const QVariant& value);

} // namespace master
