#pragma once
// Reading, checking and writing master records and their categories. Every write is one
// transaction; every value is bound; a refused write throws RecordRefused with the Chinese
// message to show, and leaves the account set unchanged.

#include "master/categorytree.h"
#include "master/kinds.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace master {

using frame::prefixFilter;
using frame::SqlFilter;

// A write that the checks refused. `message` says why, naming the code or field.
class RecordRefused : public std::runtime_error {
public:
    explicit RecordRefused(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// --- Categories -----------------------------------------------------------------------------

// The category tree of a kind, read from its category table in code order.
CategoryTree loadCategoryTree(const QSqlDatabase& db, const MasterKind& kind);

bool categoryExists(const QSqlDatabase& db, const QString& table, const QString& code);
// The name of the category `code`, empty when there is none.
QString categoryName(const QSqlDatabase& db, const QString& table, const QString& code);

// Checks a new category before it is written: code and name not empty, code not longer than
// the category code column, name not longer than its column, code not yet used. Throws
// RecordRefused.
void checkNewCategory(const QSqlDatabase& db, const QString& table, const QString& code,
                      const QString& name);
// Inserts a category (after checkNewCategory) with level `level`.
void insertCategory(const QSqlDatabase& db, const QString& table, const QString& code,
                    const QString& name, int level);
// Gives the category `code` a new name; throws RecordRefused when it no longer exists.
void renameCategory(const QSqlDatabase& db, const QString& table, const QString& code,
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
// Deletes the category `code`. Repeats the records check inside the transaction and throws
// RecordRefused when records arrived meanwhile.
void deleteCategory(const QSqlDatabase& db, const MasterKind& kind, const QString& code);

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
// (the category code within the category code column), numbers parse. `insert` also refuses a
// code that exists. Throws RecordRefused.
void checkRecord(const QSqlDatabase& db, const MasterKind& kind, const Record& record, bool insert);
// Writes a record: insert (a new code) or update (the record of that code; its code never
// changes). Runs checkRecord first; throws RecordRefused or store::DbError.
void saveRecord(const QSqlDatabase& db, const MasterKind& kind, const Record& record, bool insert);

// The usage check: whether any of the kind's usage tables names `code`.
bool recordInUse(const QSqlDatabase& db, const MasterKind& kind, const QString& code);
// Deletes the record `code`. Repeats the usage check inside the transaction and throws
// RecordRefused (with the kind's refusal line) when the record is in use or gone.
void deleteRecord(const QSqlDatabase& db, const MasterKind& kind, const QString& code);

// Text shown for a number field's value.
QString formatNumber(const FieldSpec& field, const QVariant& value);

} // namespace master
