/*
 * Carries out the category and record operations of a master kind against the database. SQL is
 * assembled from the kind's table and column names, passed through store::Dialect::portableName,
 * and values are bound. Each write opens a store::UnitOfWork and runs its database checks inside
 * it. It then runs the statement, writes an audit entry whose diff compares record images read
 * before and after, and commits last; a refusal returns before the commit. checkRecord holds the
 * record rules that insertRecord and updateRecord share through writeRecord. recordInUse serves
 * both the grid's pre-delete check and deleteRecord.
 */
#include "master/records.h"

#include "frame/core/figures.h"
#include "frame/core/money.h"
#include "shell/routes.h"
#include "store/auditlog.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

namespace master {
namespace {

// Every table and column name below passes through here before it is placed in SQL text.
QString q(const QString& identifier) {
    return store::Dialect::portableName(identifier);
}

QString quoted(const QString& value) {
    return QStringLiteral("“") + value + QStringLiteral("”");
}

// Null, empty and whitespace-only values all count as blank.
bool blank(const QVariant& value) {
    return value.toString().trimmed().isEmpty();
}

// Parses a number typed into the edit sheet; an empty text becomes the field's new value.
double numberValue(const FieldSpec& field, const QVariant& value, bool* ok) {
    *ok = true;
    // Values that are already numeric pass straight through with ok true; only text is parsed. For
    // example, " 12.5 " trims to 12.5. Empty text on a field whose newValue is 3 gives 3.0, or 0.0
    // when newValue is invalid. "abc" gives 0 with ok false.
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Int ||
        value.userType() == QMetaType::LongLong)
        return value.toDouble();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return field.newValue.isValid() ? field.newValue.toDouble() : 0.0;
    return text.toDouble(ok);
}

// Number fields are always bound as doubles, whatever the input type, and ok is not consulted
// because writeRecord has already run checkRecord. Other fields are bound as text, with an invalid
// or null value bound as a null string rather than an empty one.
QVariant storedValue(const FieldSpec& field, const QVariant& value) {
    if (field.kind == FieldKind::Number) {
        bool ok = false;
        return numberValue(field, value, &ok);
    }
    if (!value.isValid() || value.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    return value.toString();
}

frame::Result categoryRefusal(const QString& detail) {
    return frame::Result::refused({kCategoryTitle, detail, QStringLiteral("不能保存数据")});
}

frame::Result recordRefusal(const QString& detail) {
    return frame::Result::refused({shell::kOrvantaTitle, detail, QStringLiteral("不能保存记录!")});
}

} // namespace

// --- Categories -----------------------------------------------------------------------------

CategoryTree loadCategoryTree(const QSqlDatabase& db, const MasterKind& kind) {
    return buildCategoryTree(kind.treeTitle, readCategoryRows(db, kind.categoryTable));
}

bool categoryExists(const QSqlDatabase& db, const QString& table, const QString& code) {
    // A returned row makes the scalar valid and no row leaves it invalid; existence is tested this
    // way throughout this file.
    return store::scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE SPLID = ?").arg(q(table)),
                         {code})
        .isValid();
}

QString categoryName(const QSqlDatabase& db, const QString& table, const QString& code) {
    // An empty code answers empty without a query. A code with no row also answers empty, because
    // the invalid scalar converts to an empty string.
    if (code.isEmpty())
        return QString();
    return store::scalar(db, QStringLiteral("SELECT SPLM FROM %1 WHERE SPLID = ?").arg(q(table)),
                         {code})
        .toString();
}

namespace {

// What the audit log calls a category of `table`.
QString categoryKind(const QString& table) {
    static const QHash<QString, QString> kinds{
        {QStringLiteral("splei"), QStringLiteral("商品分类")},
        {QStringLiteral("gyslei"), QStringLiteral("供应商分类")},
        {QStringLiteral("khlei"), QStringLiteral("客户分类")},
        {QStringLiteral("ywylei"), QStringLiteral("业务员分类")},
    };
    // Table names match regardless of case; an unknown table is named by itself, as given.
    return kinds.value(table.toLower(), table);
}

// Category tables are all keyed by SPLID, so only the table varies.
store::RecordSpec categorySpec(const QString& table) {
    store::RecordSpec spec;
    spec.table = table;
    spec.keyColumn = QStringLiteral("SPLID");
    return spec;
}

store::RecordSpec recordSpec(const MasterKind& kind) {
    store::RecordSpec spec;
    spec.table = kind.recordTable;
    spec.keyColumn = kind.codeColumn;
    return spec;
}

} // namespace

QString recordKind(const MasterKind& kind) {
    QString caption = kind.browserCaption;
    // Each tail is tried once, 档案 first. A caption ending in 信息档案 therefore loses both tails,
    // while one ending in 档案信息 keeps 档案.
    for (const QString& tail : {QStringLiteral("档案"), QStringLiteral("信息")})
        if (caption.endsWith(tail))
            caption.chop(tail.size());
    return caption;
}

frame::Result checkNewCategory(const QSqlDatabase& db, const QString& table, const QString& code,
                               const QString& name) {
    if (code.trimmed().isEmpty() || name.trimmed().isEmpty())
        return categoryRefusal(QStringLiteral("编码和内容不能为空"));
    if (code.size() > kCategoryCodeWidth)
        return categoryRefusal(
            QStringLiteral("分类编码%1超过%2个字符!").arg(quoted(code)).arg(kCategoryCodeWidth));
    // The code limit is the fixed kCategoryCodeWidth, while the name limit is read from the
    // table's SPLM column. A width of 0 or less leaves the name unlimited.
    const int nameWidth = store::columnWidth(table, QStringLiteral("SPLM"));
    if (nameWidth > 0 && name.size() > nameWidth)
        return categoryRefusal(
            QStringLiteral("分类名称%1超过%2个字符!").arg(quoted(name)).arg(nameWidth));
    if (categoryExists(db, table, code))
        return categoryRefusal(QStringLiteral("分类编码%1已存在!").arg(quoted(code)));
    return frame::Result::done();
}

frame::Result insertCategory(const QSqlDatabase& db, const QString& table, const QString& code,
                             const QString& name, int level) {
    // The unit opens before the checks, so the code-exists check and the insert share one
    // transaction; a refused check returns before the commit.
    store::UnitOfWork work(db);
    const frame::Result checked = checkNewCategory(db, table, code, name);
    if (!checked.ok())
        return checked;
    store::exec(db,
                QStringLiteral("INSERT INTO %1 (SPLID, SPLM, JB) VALUES (?, ?, ?)").arg(q(table)),
                {code, name, level});
    // The audit diff runs from an empty image to the row as read back after the insert.
    store::writeAudit(db,
                      {store::audit::kSave,
                       categoryKind(table),
                       code,
                       store::diffImages({}, store::readRecordImage(db, categorySpec(table), code)),
                       {}});
    work.commit();
    return frame::Result::done();
}

frame::Result renameCategory(const QSqlDatabase& db, const QString& table, const QString& code,
                             const QString& name) {
    // The name checks need no database, so they run before the unit opens; only the existence
    // check and the update run inside it.
    if (name.trimmed().isEmpty())
        return categoryRefusal(QStringLiteral("编码和内容不能为空"));
    const int nameWidth = store::columnWidth(table, QStringLiteral("SPLM"));
    if (nameWidth > 0 && name.size() > nameWidth)
        return categoryRefusal(
            QStringLiteral("分类名称%1超过%2个字符!").arg(quoted(name)).arg(nameWidth));
    store::UnitOfWork work(db);
    if (!categoryExists(db, table, code))
        return categoryRefusal(QStringLiteral("分类%1已不存在!").arg(quoted(code)));
    // The image is read before the update, so the audit diff sets the old name against the new one
    // read back afterwards.
    const store::RecordImage before = store::readRecordImage(db, categorySpec(table), code);
    store::exec(db, QStringLiteral("UPDATE %1 SET SPLM = ? WHERE SPLID = ?").arg(q(table)),
                {name, code});
    store::writeAudit(
        db, {store::audit::kModify,
             categoryKind(table),
             code,
             store::diffImages(before, store::readRecordImage(db, categorySpec(table), code)),
             {}});
    work.commit();
    return frame::Result::done();
}

bool categoryHoldsRecords(const QSqlDatabase& db, const MasterKind& kind, const QString& code) {
    // The filter matches records whose category column begins with code. With an empty filter the
    // query has no WHERE, so it answers true when the table holds any record at all. LIMIT 1 stops
    // at the first match.
    const SqlFilter filter = prefixFilter(store::Dialect::of(db), kind.categoryColumn, code);
    const QString where = filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.where;
    return store::scalar(
               db, QStringLiteral("SELECT 1 FROM %1%2 LIMIT 1").arg(q(kind.recordTable), where),
               filter.values)
        .isValid();
}

CategoryDeleteCheck checkCategoryDelete(const QSqlDatabase& db, const MasterKind& kind,
                                        const CategoryTree& tree, int node) {
    // Children are checked first, so a node with children is reported as HasChildren without any
    // database query.
    if (!tree.node(node).children.isEmpty())
        return CategoryDeleteCheck::HasChildren;
    if (categoryHoldsRecords(db, kind, tree.node(node).code))
        return CategoryDeleteCheck::HasRecords;
    return CategoryDeleteCheck::Allowed;
}

frame::Result categoryHoldsRecordsRefusal() {
    return frame::Result::refused({kCategoryTitle, QStringLiteral("当前分类包含商品!"),
                                   QStringLiteral("不能删除当前分类！")});
}

frame::Result deleteCategory(const QSqlDatabase& db, const MasterKind& kind, const QString& code) {
    store::UnitOfWork work(db);
    // Repeated inside the transaction because records may have been filed under the category since
    // checkCategoryDelete ran.
    if (categoryHoldsRecords(db, kind, code))
        return categoryHoldsRecordsRefusal();
    const store::RecordImage before =
        store::readRecordImage(db, categorySpec(kind.categoryTable), code);
    store::exec(db, QStringLiteral("DELETE FROM %1 WHERE SPLID = ?").arg(q(kind.categoryTable)),
                {code});
    // The diff runs from the deleted row's image to an empty one.
    store::writeAudit(db, {store::audit::kDelete,
                           categoryKind(kind.categoryTable),
                           code,
                           store::diffImages(before, {}),
                           {}});
    work.commit();
    return frame::Result::done();
}

// --- Records --------------------------------------------------------------------------------

Record newRecord(const MasterKind& kind, const QString& categoryCode) {
    Record record;
    // Fields without a valid newValue start as empty strings, not nulls.
    for (const FieldSpec& f : kind.fields)
        record.insert(f.column, f.newValue.isValid() ? f.newValue : QVariant(QString()));
    // When the kind has a category field, it is set to categoryCode even when that is empty,
    // overriding the field's newValue.
    if (const FieldSpec* category = kind.categoryField())
        record.insert(category->column, categoryCode);
    return record;
}

Record readRecord(const QSqlDatabase& db, const MasterKind& kind, const QString& code,
                  bool* found) {
    // Columns are selected in the order of kind.fields, so query.value(i) below matches
    // fields.at(i).
    QStringList columns;
    for (const FieldSpec& f : kind.fields)
        columns << q(f.column);
    QSqlQuery query = store::exec(
        db,
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
            .arg(columns.join(QStringLiteral(", ")), q(kind.recordTable), q(kind.codeColumn)),
        {code});
    Record record;
    const bool exists = query.next();
    if (found)
        *found = exists;
    for (int i = 0; i < kind.fields.size(); ++i) {
        const FieldSpec& f = kind.fields.at(i);
        // A missing record still yields every field, with found set false: null for number fields
        // and an empty string for the rest.
        QVariant value = exists ? query.value(i) : QVariant();
        if (f.kind != FieldKind::Number && value.isNull())
            value = QString();
        record.insert(f.column, value);
    }
    return record;
}

bool recordExists(const QSqlDatabase& db, const MasterKind& kind, const QString& code) {
    return store::scalar(db,
                         QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                             .arg(q(kind.recordTable), q(kind.codeColumn)),
                         {code})
        .isValid();
}

frame::Result checkRecord(const QSqlDatabase& db, const MasterKind& kind, const Record& record,
                          bool insert) {
    const QString code = record.value(kind.codeColumn).toString();
    const FieldSpec* codeField = kind.field(kind.codeColumn);
    if (blank(code))
        return recordRefusal(QStringLiteral("%1不能为空!").arg(kind.codeLabel));
    for (const FieldSpec& f : kind.fields) {
        const QVariant value = record.value(f.column);
        // A number is checked in two steps: first that its text parses, then that the parsed value
        // passes frame::figures::fits. For example, 1e12 parses but is refused as out of range.
        // Numbers skip the width check below.
        if (f.kind == FieldKind::Number) {
            bool ok = false;
            numberValue(f, value, &ok);
            if (!ok)
                return recordRefusal(QStringLiteral("%1%2不是有效的数字!")
                                         .arg(f.label, quoted(value.toString().trimmed())));
            if (!frame::figures::fits(numberValue(f, value, &ok)))
                return recordRefusal(f.label + quoted(value.toString().trimmed()) +
                                     frame::figures::outOfRange());
            continue;
        }
        // A width of 0 or less means no known limit. The message names the code field by
        // kind.codeLabel and any category field generically, and every other field by its label.
        const int width = store::columnWidth(kind.recordTable, f.column);
        const QString text = value.toString();
        if (width > 0 && text.size() > width) {
            const QString label = &f == codeField                 ? kind.codeLabel
                                  : f.kind == FieldKind::Category ? QStringLiteral("分类编码")
                                                                  : f.label;
            return recordRefusal(
                QStringLiteral("%1%2超过%3个字符!").arg(label, quoted(text)).arg(width));
        }
    }
    // A record filed under a code that is no category would show under no node of the tree.
    if (const FieldSpec* category = kind.categoryField()) {
        const QString categoryCode = record.value(category->column).toString();
        // An empty category code passes; only a non-empty one must name an existing row of the
        // category table.
        if (!categoryCode.isEmpty() && !categoryExists(db, kind.categoryTable, categoryCode))
            return recordRefusal(
                QStringLiteral("分类编码%1不存在，请选择已有的分类!").arg(quoted(categoryCode)));
    }
    // Only an insert checks that the code is free; for an update, updateRecord keeps the code
    // fixed.
    if (insert && recordExists(db, kind, code))
        return recordRefusal(QStringLiteral("%1%2已存在!").arg(kind.codeLabel, quoted(code)));
    for (const FieldSpec& f : kind.fields) {
        const QString value = record.value(f.column).toString();
        // Fields that are not unique, and empty values, are never checked for collisions.
        if (!f.unique || value.isEmpty())
            continue;
        // The query looks for another record holding the same value and excludes this record's own
        // code, so an update that keeps its value does not collide with itself. For example,
        // saving 001 with a value that 002 already holds returns 002 and refuses, naming 002.
        const QVariant holder =
            store::scalar(db,
                          QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %1 <> ?")
                              .arg(q(kind.codeColumn), q(kind.recordTable), q(f.column)),
                          {value, code});
        if (holder.isValid())
            return recordRefusal(
                QStringLiteral("%1%2已被%3%4使用!")
                    .arg(f.label, quoted(value), kind.codeLabel, quoted(holder.toString())));
    }
    return frame::Result::done();
}

namespace {

// Inserts `record` or updates the stored record of its code, in one transaction.
frame::Result writeRecord(const QSqlDatabase& db, const MasterKind& kind, const Record& record,
                          bool insert) {
    // The unit is opened before checkRecord, so its checks and the write run in one transaction.
    store::UnitOfWork work(db);
    const frame::Result checked = checkRecord(db, kind, record, insert);
    if (!checked.ok())
        return checked;
    const QString code = record.value(kind.codeColumn).toString();
    // An insert has no previous image, so its audit diff runs from empty.
    const store::RecordImage before =
        insert ? store::RecordImage() : store::readRecordImage(db, recordSpec(kind), code);
    QStringList columns;
    QVariantList values;
    for (const FieldSpec& f : kind.fields) {
        // An update leaves the code column out of SET; the code is bound only in WHERE, which
        // keeps it unchanged.
        if (!insert && f.column == kind.codeColumn)
            continue;
        columns << q(f.column);
        values << storedValue(f, record.value(f.column));
    }
    if (insert) {
        QStringList marks;
        // One placeholder is added per listed column, in the same order as values.
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        store::exec(db,
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(q(kind.recordTable), columns.join(QStringLiteral(", ")),
                             marks.join(QStringLiteral(", "))),
                    values);
    } else {
        // Rechecked inside the transaction, because the record may have been deleted since it was
        // read for editing.
        if (!recordExists(db, kind, code))
            return recordRefusal(
                QStringLiteral("%1%2的记录已不存在!").arg(kind.codeLabel, quoted(code)));
        // Joining the columns with " = ?, " and adding the template's trailing " = ?" gives, for
        // columns A and B, "SET A = ?, B = ? WHERE K = ?". The code is appended last to fill the
        // WHERE placeholder.
        values << code;
        store::exec(db,
                    QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                        .arg(q(kind.recordTable), columns.join(QStringLiteral(" = ?, ")),
                             q(kind.codeColumn)),
                    values);
    }
    // The after image is read back inside the transaction, so the diff records what was stored,
    // including numbers converted by storedValue.
    store::writeAudit(
        db, {insert ? store::audit::kSave : store::audit::kModify,
             recordKind(kind),
             code,
             store::diffImages(before, store::readRecordImage(db, recordSpec(kind), code)),
             {}});
    work.commit();
    return frame::Result::done();
}

} // namespace

frame::Result insertRecord(const QSqlDatabase& db, const MasterKind& kind, const Record& record) {
    return writeRecord(db, kind, record, true);
}

frame::Result updateRecord(const QSqlDatabase& db, const MasterKind& kind, const QString& code,
                           const Record& record) {
    // A record whose code differs from code is refused, so a write always targets the record being
    // edited. For example, editing 001 with a record that carries 002 is refused.
    const QString carried = record.value(kind.codeColumn).toString();
    if (carried != code)
        return recordRefusal(QStringLiteral("%1%2与正在修改的记录%3不符!")
                                 .arg(kind.codeLabel, quoted(carried), quoted(code)));
    return writeRecord(db, kind, record, false);
}

bool recordInUse(const QSqlDatabase& db, const MasterKind& kind, const QString& code) {
    QStringList parts;
    QVariantList values;
    // Each usage source adds one EXISTS clause and one bound copy of the code, and a source's
    // condition is appended as written after AND. Two sources give "SELECT EXISTS (...) OR EXISTS
    // (...)" with two bound values.
    for (const UsageSource& source : kind.usage) {
        const QString condition =
            source.condition.isEmpty() ? QString() : QStringLiteral(" AND ") + source.condition;
        parts << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 = ?%3)")
                     .arg(q(source.table), q(source.column), condition);
        values << code;
    }
    // A kind with no usage sources is never in use, and no query runs.
    if (parts.isEmpty())
        return false;
    // The result is read as an integer, so any non-zero value means in use.
    return store::scalar(db, QStringLiteral("SELECT ") + parts.join(QStringLiteral(" OR ")), values)
               .toInt() != 0;
}

frame::Result recordInUseRefusal(const MasterKind& kind) {
    return frame::Result::refused(
        {shell::kOrvantaTitle, kind.usageRefusal, QStringLiteral("不能删除记录!")});
}

frame::Result deleteRecord(const QSqlDatabase& db, const MasterKind& kind, const QString& code) {
    store::UnitOfWork work(db);
    // A record that is already gone is refused with the same refusal as one in use.
    if (!recordExists(db, kind, code) || recordInUse(db, kind, code))
        return recordInUseRefusal(kind);
    const store::RecordImage before = store::readRecordImage(db, recordSpec(kind), code);
    // The audit entry is written before the DELETE; both stay inside the uncommitted unit until
    // commit.
    store::writeAudit(
        db, {store::audit::kDelete, recordKind(kind), code, store::diffImages(before, {}), {}});
    store::exec(
        db,
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(q(kind.recordTable), q(kind.codeColumn)),
        {code});
    work.commit();
    return frame::Result::done();
}

QString formatNumber(const FieldSpec& field, const QVariant& value) {
    // Null, invalid and empty values show as empty text; text that does not parse is shown
    // unchanged.
    if (!value.isValid() || value.isNull() || value.toString().isEmpty())
        return QString();
    bool ok = false;
    const double v = value.toString().toDouble(&ok);
    if (!ok)
        return value.toString();
    if (field.decimals == 2) // prices: rounded at the fen (2.675 -> "2.68")
        return frame::money::text(v);
    // Other non-negative decimal counts fix the number of places: 3 decimals turn 1.5 into
    // "1.500". A negative count shows up to 15 significant digits, so 0.1 shows as "0.1".
    if (field.decimals >= 0)
        return QString::number(v, 'f', field.decimals);
    return QString::number(v, 'g', 15);
}

} // namespace master
