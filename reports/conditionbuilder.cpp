/*
 * ConditionModel is a table model over the condition template rows of one family. load() reads
 * those rows and the field, comparison and logic choices. setData maps an edited caption back to
 * its SQL pieces, and data() maps them forward again. namePartners can fill in partner names
 * first. build() checks every used row against the columns the report offers, then writes the SQL
 * body with ? placeholders and bound values. It writes the conditions after the first part, writes
 * them again after the second part if there is one, and also returns a readable condition text.
 */
#include "reports/conditionbuilder.h"

#include "shell/routes.h"
#include "store/conditionrows.h"
#include "store/dialect.h"
#include "store/sql.h"

#include <QLocale>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace reports {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// The logic word of a used row whose own word is empty.
const QString kAnd = QStringLiteral(" and ");
// The logic slot of the first condition holds two spaces in place of a logic word.
const QString kLogicStart = QStringLiteral("  ");
// The prefix of the second part's conditions, whatever the builder.
const QString kSecondWhere = QStringLiteral("where  ");

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// A comparison that searches for a text takes any text, also on a date or number column.
bool searchesText(const ConditionRow& row) {
    // Any operator containing "like", in any case, skips the date and number checks and keeps its
    // value untrimmed.
    return row.sqlOp.contains(QLatin1String("like"), Qt::CaseInsensitive);
}

// The choice whose caption is `caption`: an empty caption empties the cell (an empty
// choice); a caption not offered is nullptr, so only the rows' own SQL texts reach a row.
template <class Choice>
const Choice* choiceOf(const QVector<Choice>& choices, const QString& caption) {
    // A static empty Choice: choosing an empty caption writes empty SQL pieces into the row and
    // clears the cell.
    static const Choice none{};
    if (caption.isEmpty())
        return &none;
    for (const Choice& choice : choices)
        if (choice.caption == caption)
            return &choice;
    // An unknown caption gives nullptr; setData then returns false and leaves the row unchanged.
    return nullptr;
}

template <class Choice> QStringList captionsOf(const QVector<Choice>& choices) {
    QStringList captions;
    for (const Choice& choice : choices)
        captions << choice.caption;
    return captions;
}

// Trims the row's name and compares without case, so " GYSID" matches the column gysid.
const frame::ConditionColumn* offered(const BuilderParts& parts, const QString& name) {
    for (const frame::ConditionColumn& column : parts.columns)
        if (column.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

// The master table and name column of a partner code column; empty for other columns.
struct PartnerTable {
    const char* column;
    const char* table;
};
// Both partner tables are read through the same column pair, GYSID and GYSM, in namePartners.
const PartnerTable kPartnerTables[] = {{"gysid", "GonYinShang"}, {"khid", "KeHu"}};

const char* partnerTableOf(const QString& column) {
    for (const PartnerTable& p : kPartnerTables)
        if (column.trimmed().compare(QLatin1String(p.column), Qt::CaseInsensitive) == 0)
            return p.table;
    return nullptr;
}

// Whether the row compares for (in)equality, where a name stands for the one code.
bool comparesEqual(const ConditionRow& row) {
    // The operator is trimmed, so prefillDate's " =" counts. A comparison with an end text (opend)
    // never counts as equality.
    const QString op = row.sqlOp.trimmed();
    return row.opend.isEmpty() && (op == QLatin1String("=") || op == QLatin1String("<>"));
}

bool isDate(const QString& text) {
    const QString t = text.trimmed();
    // Exactly ten characters in yyyy-MM-dd form are required, so a date with a one-digit month
    // fails even when it names a real day.
    return t.size() == 10 && QDate::fromString(t, kDateFormat).isValid();
}

bool isNumber(const QString& text) {
    bool ok = false;
    // The C locale accepts only '.' as the decimal point; isfinite refuses "inf" and "nan".
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

} // namespace

// The order follows the declaration of BuilderParts: first part, second part, tail, order, family,
// columns.
BuilderParts BuilderParts::of(const frame::ReportDescriptor& descriptor) {
    return {descriptor.baseQuery, descriptor.secondPart, descriptor.tail,
            descriptor.order,     descriptor.family,     descriptor.conditionColumns};
}

// The list builder writes " where "; every other style writes the same word as the second part
// does.
QString firstWhereWord(BuilderStyle style) {
    return style == BuilderStyle::List ? QStringLiteral(" where ") : QStringLiteral("where  ");
}

ConditionModel::ConditionModel(QObject* parent) : QAbstractTableModel(parent) {}

void ConditionModel::load(const QSqlDatabase& db, const QString& family) {
    QVector<ConditionRow> rows;
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT sql_bm, sql_name, fieldb, fielde, sql_op, "
                                             "opend, myvalue, myvaluemean, sql_log "
                                             "FROM sel_mysql WHERE sel_type=? ORDER BY sql_bm"),
                              {family});
    // Values are read by position, so the order of the select list must match the ConditionRow
    // fields.
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                     q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                     q.value(6).toString(), q.value(7).toString(), q.value(8).toString()});
    // The choices are offered in the order the template lists them: the order its rows were
    // written in (they are never updated), not that of their keys.
    const store::Dialect& dialect = store::Dialect::of(db);
    // The dialect is kept so that conditionLine can write each clause in the engine's own syntax.
    m_dialect = &dialect;
    QVector<FieldChoice> fields;
    q = store::exec(db,
                    QStringLiteral("SELECT field_sql, field_b, field_e, field_name FROM sel_field "
                                   "WHERE sel_type=? ORDER BY ") +
                        dialect.insertionOrder({}),
                    {family});
    while (q.next())
        fields.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString()});
    QVector<ComparisonChoice> comparisons;
    q = store::exec(db, QStringLiteral("SELECT op, opmean, opmeanend FROM sel_OP ORDER BY hh"));
    while (q.next())
        comparisons.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    QVector<LogicChoice> logic;
    q = store::exec(db, QStringLiteral("SELECT log, logmean FROM sel_log ORDER BY ") +
                            dialect.insertionOrder({}));
    while (q.next())
        logic.append({q.value(0).toString(), q.value(1).toString()});

    // Everything is read into locals first, so the model changes in a single reset and views never
    // see a half-loaded state.
    beginResetModel();
    m_rows = rows;
    m_fields = fields;
    m_comparisons = comparisons;
    m_logic = logic;
    endResetModel();
}

// Keeps only the template fields that the report offers, in template order. The break stops a
// field from being added twice when two offered columns share a name.
void ConditionModel::load(const QSqlDatabase& db, const QString& family,
                          const QVector<frame::ConditionColumn>& offered) {
    load(db, family);
    QVector<FieldChoice> fields;
    for (const FieldChoice& f : std::as_const(m_fields))
        for (const frame::ConditionColumn& c : offered)
            if (c.name.compare(f.sql.trimmed(), Qt::CaseInsensitive) == 0) {
                fields << f;
                break;
            }
    // A second reset, because the first load() already reset the model with every field.
    beginResetModel();
    m_fields = fields;
    endResetModel();
}

// Remembered rows are matched to the template by bm. A remembered row whose bm is no longer in the
// template is dropped, and when bm repeats, the last match wins.
void ConditionModel::restoreRows(const QVector<ConditionRow>& rows) {
    beginResetModel();
    for (const ConditionRow& remembered : rows)
        for (ConditionRow& row : m_rows)
            if (row.bm == remembered.bm)
                row = remembered;
    endResetModel();
}

// --- Captions ------------------------------------------------------------------------------

QString ConditionModel::fieldCaption(int row) const {
    // The match is exact, without trimming. An unmatched name gives an empty caption, and checkRow
    // then falls back to the raw name.
    const QString& name = m_rows[row].sqlName;
    for (const FieldChoice& f : m_fields)
        if (f.sql == name)
            return f.caption;
    return QString();
}

// Looks first for a choice whose start and end texts both match, then for one whose start text
// alone matches. A row whose end text no longer fits still shows a caption.
QString ConditionModel::comparisonCaption(int row) const {
    const ConditionRow& r = m_rows[row];
    for (const ComparisonChoice& c : m_comparisons)
        if (c.before == r.sqlOp && c.after == r.opend)
            return c.caption;
    for (const ComparisonChoice& c : m_comparisons)
        if (c.before == r.sqlOp)
            return c.caption;
    return QString();
}

QString ConditionModel::logicCaption(int row) const {
    for (const LogicChoice& l : m_logic)
        if (l.sql == m_rows[row].sqlLog)
            return l.caption;
    return QString();
}

// --- Editing -------------------------------------------------------------------------------

void ConditionModel::changed(int row) {
    // The whole row is refreshed, since one edit can change the captions of several columns.
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Sets the code and its name together, so the meaning always belongs to the value it was picked
// with.
void ConditionModel::setPicked(int row, const QString& code, const QString& name) {
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].value = code;
    m_rows[row].valueMeaning = name;
    changed(row);
}

void ConditionModel::setDate(int row, const QDate& date) {
    if (row < 0 || row >= m_rows.size() || !date.isValid())
        return;
    m_rows[row].value = date.toString(kDateFormat);
    changed(row);
}

// Unlike setDate, this also sets the comparison to equality with no end text.
void ConditionModel::prefillDate(int row, const QDate& date) {
    if (row < 0 || row >= m_rows.size() || !date.isValid())
        return;
    m_rows[row].sqlOp = QStringLiteral(" =");
    m_rows[row].opend.clear();
    m_rows[row].value = date.toString(kDateFormat);
    changed(row);
}

bool ConditionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size())
        return false;
    ConditionRow& row = m_rows[index.row()];
    const QString text = value.toString();
    switch (index.column()) {
    case Field: {
        const FieldChoice* field = choiceOf(m_fields, text);
        if (!field)
            return false;
        row.sqlName = field->sql;
        row.fieldb = field->before;
        row.fielde = field->after;
        break;
    }
    case Comparison: {
        const ComparisonChoice* comparison = choiceOf(m_comparisons, text);
        if (!comparison)
            return false;
        row.sqlOp = comparison->before;
        row.opend = comparison->after;
        break;
    }
    case Value:
        // Committing an unchanged value returns true without clearing the meaning, so re-entering
        // a picked code keeps its name.
        if (text == row.value)
            return true;
        row.value = text;
        // A typed value is no longer the picked record.
        row.valueMeaning.clear();
        break;
    case Logic: {
        const LogicChoice* logic = choiceOf(m_logic, text);
        if (!logic)
            return false;
        row.sqlLog = logic->sql;
        break;
    }
    default:
        // Meaning, and any column not listed, cannot be edited.
        return false;
    }
    changed(index.row());
    return true;
}

// --- Building ------------------------------------------------------------------------------

void ConditionModel::namePartners(const QSqlDatabase& db) {
    // Names only used equality rows on a partner column that have no name yet. The lookup uses the
    // trimmed code; if no name is found, the meaning stays empty and the condition text shows the
    // code.
    for (int row = 0; row < m_rows.size(); ++row) {
        ConditionRow& r = m_rows[row];
        const char* table = partnerTableOf(r.sqlName);
        if (!table || !isUsed(r) || !comparesEqual(r) || !r.valueMeaning.isEmpty())
            continue;
        const QVariant name = store::scalar(
            db, QStringLiteral("SELECT GYSM FROM %1 WHERE GYSID=?").arg(QLatin1String(table)),
            {r.value.trimmed()});
        if (!name.isNull() && !name.toString().trimmed().isEmpty()) {
            r.valueMeaning = name.toString().trimmed();
            changed(row);
        }
    }
}

// A row counts only when its field, operator and value are all non-blank; the logic word is not
// needed.
bool ConditionModel::isUsed(const ConditionRow& row) const {
    return !isBlank(row.sqlName) && !isBlank(row.sqlOp) && !isBlank(row.value);
}

// The checks run in a fixed order: the column must be offered, the value must hold no NUL, like
// comparisons pass here, and then date and number columns are checked. The prompt points at the
// offending row and cell.
frame::Result ConditionModel::checkRow(int row, const BuilderParts& parts) const {
    const ConditionRow& r = m_rows[row];
    QString caption = fieldCaption(row);
    if (caption.isEmpty())
        caption = r.sqlName.trimmed();
    frame::Prompt prompt;
    prompt.title = shell::kQuillmarkTitle;
    prompt.row = row;
    const frame::ConditionColumn* column = offered(parts, r.sqlName);
    if (!column) {
        prompt.column = Field;
        prompt.detail =
            QStringLiteral("注意：第%1行的选项“%2”不是本查询的栏目").arg(row + 1).arg(caption);
        prompt.main = QStringLiteral("请另选第%1行的选项!").arg(row + 1);
        return frame::Result::refused(prompt);
    }
    prompt.column = Value;
    // No engine compares a value holding U+0000 as typed: SQLite's LIKE reads its pattern
    // only up to the NUL (包含 "\0" would match every row), and a PostgreSQL text cannot
    // hold one. Refused whatever the comparison, so every comparison of a row means the same.
    if (r.value.contains(QChar(0))) {
        prompt.detail = QStringLiteral("注意：第%1行“%2”的值含有空字符（U+0000），不能用作查询条件")
                            .arg(row + 1)
                            .arg(caption);
        prompt.main = QStringLiteral("请重新输入第%1行的值!").arg(row + 1);
        return frame::Result::refused(prompt);
    }
    // A like comparison takes any text, even on a date or number column.
    if (searchesText(r))
        return frame::Result::done();
    if (column->kind == frame::ValueKind::Date && !isDate(r.value)) {
        prompt.detail =
            QStringLiteral("注意：第%1行“%2”的值“%3”不是日期").arg(row + 1).arg(caption, r.value);
        prompt.main = QStringLiteral("日期请按yyyy-mm-dd输入!");
        return frame::Result::refused(prompt);
    }
    if (column->kind == frame::ValueKind::Number && !isNumber(r.value)) {
        prompt.detail =
            QStringLiteral("注意：第%1行“%2”的值“%3”不是数字").arg(row + 1).arg(caption, r.value);
        prompt.main = QStringLiteral("请输入数字!");
        return frame::Result::refused(prompt);
    }
    return frame::Result::done();
}

// Until load() has set a dialect, the pieces are simply concatenated: sqlName "qj", sqlOp ">=" and
// empty other pieces give "(qj>=?)".
QString ConditionModel::conditionLine(const ConditionRow& row) const {
    // The stored texts are SQLite's; another engine says the same its own way.
    if (m_dialect)
        return store::conditionClause(*m_dialect, row.sqlName, row.sqlOp, row.opend, row.fieldb,
                                      row.fielde);
    return QLatin1Char('(') + row.sqlName + row.sqlOp + row.fieldb + QLatin1Char('?') + row.opend +
           row.fielde + QLatin1Char(')');
}

frame::Valued<BuiltQuery> ConditionModel::build(BuilderStyle style,
                                                const BuilderParts& parts) const {
    frame::Valued<BuiltQuery> out;
    QVector<int> used;
    // The first row that fails its check ends the build with that row's prompt and no statement.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!isUsed(m_rows[row]))
            continue;
        const frame::Result check = checkRow(row, parts);
        if (!check.ok()) {
            out.result = check;
            return out;
        }
        used << row;
    }

    // The condition lines after one part, with their values.
    QStringList lines{parts.firstPart};
    QVariantList values;
    // Only the first line gets the where prefix. Each row's logic word goes in front of the next
    // row; a blank word becomes " and ", and the last row's word is unused. Rows a (logic " or ")
    // and b give " where   (a…)" and " or (b…)".
    auto addConditions = [&](const QString& firstPrefix) {
        QString prefix = firstPrefix;
        QString logic = kLogicStart;
        for (int row : used) {
            const ConditionRow& r = m_rows[row];
            // Never null here, because checkRow has already accepted every used row.
            const frame::ConditionColumn* column = offered(parts, r.sqlName);
            lines << prefix + logic + conditionLine(r);
            // Values are trimmed except on text columns and in like comparisons, where spaces can
            // matter.
            values << (column->kind == frame::ValueKind::Text || searchesText(r)
                           ? r.value
                           : r.value.trimmed());
            logic = isBlank(r.sqlLog) ? kAnd : r.sqlLog;
            prefix.clear();
        }
    };
    addConditions(firstWhereWord(style));
    // The same conditions are written again after the second part, so each value is bound twice,
    // in the order of the placeholders.
    if (!parts.secondPart.isEmpty()) {
        lines << parts.secondPart;
        addConditions(kSecondWhere);
    }

    QString condition = QStringLiteral("查询条件: ");
    for (int row : used) {
        // A partner reads by its name (picked or named by namePartners), not by its code.
        const ConditionRow& r = m_rows[row];
        // A partner shows by its name only when the comparison is equality and a name is known;
        // otherwise it shows its code.
        const bool byName =
            partnerTableOf(r.sqlName) && comparesEqual(r) && !r.valueMeaning.isEmpty();
        condition += fieldCaption(row) + QLatin1Char(' ') + comparisonCaption(row) +
                     QLatin1Char(' ') + (byName ? r.valueMeaning : r.value) + QStringLiteral(";  ");
    }

    out.value.statement.body = lines.join(QLatin1Char('\n'));
    out.value.statement.values = values;
    out.value.statement.tail = parts.tail;
    out.value.statement.order = parts.order;
    out.value.condition = condition;
    return out;
}

// --- Model ---------------------------------------------------------------------------------

int ConditionModel::rowCount(const QModelIndex& parent) const {
    // A flat table: children of any valid index have no rows or columns.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ConditionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConditionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const int row = index.row();
    // ChoicesRole gives the editors their lists of captions; Value and Meaning have no list.
    if (role == ChoicesRole) {
        switch (index.column()) {
        case Field:
            return captionsOf(m_fields);
        case Comparison:
            return captionsOf(m_comparisons);
        case Logic:
            return captionsOf(m_logic);
        default:
            return QStringList();
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column()) {
    case Field:
        return fieldCaption(row);
    case Comparison:
        return comparisonCaption(row);
    case Value:
        return m_rows[row].value;
    case Meaning:
        return m_rows[row].valueMeaning;
    case Logic:
        return logicCaption(row);
    default:
        return QVariant();
    }
}

Qt::ItemFlags ConditionModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Meaning is the only read-only column; it changes through setPicked or a new value.
    if (index.column() != Meaning)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant ConditionModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Field:
        return QStringLiteral("选项");
    case Comparison:
        return QStringLiteral("比较");
    case Value:
        return QStringLiteral("值");
    case Meaning:
        return QStringLiteral("值说明");
    case Logic:
        return QStringLiteral("逻辑");
    default:
        return QVariant();
    }
}

} // namespace reports
