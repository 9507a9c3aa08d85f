/*
 * Table model of a report window. run keeps the builder's statement, starts a background read and
 * at once tries an immediate read beside it; whichever gives a result fills the model, finished()
 * handling the background one. A keyed report holds the ordered keys in m_keys and its rows, in
 * step with them, fetched for the keys a page at a time by "key IN (...)"; an unkeyed report holds
 * all its rows. Footer totals come with the result or are summed over the held rows. Sorting
 * reorders held rows in memory or, for a keyed report not fully loaded, reads the keys again in
 * the new order, with m_pending telling finished() which read it is taking.
 */
#include "frame/core/reportmodel.h"

#include "store/dialect.h"
#include "store/sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <numeric>

namespace frame {

namespace {

// Rows fetched at a time when every row is needed (printing, export).
constexpr int kBulkRows = 1000;

// Empty values first, then numbers, then texts, as the engine orders them.
int rankOf(const QVariant& value) {
    // Rank 0 for empty values, 1 for numeric types (Bool counted with them), 2 for anything else,
    // dates included.
    if (value.isNull() || !value.isValid())
        return 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return 1;
    default:
        return 2;
    }
}

// Different ranks order by rank; numbers compare as doubles, everything else as text. Null < 5 <
// "a", and 10 against 9 gives 1 where as text "10" < "9".
int compareValues(const QVariant& a, const QVariant& b) {
    const int ra = rankOf(a);
    const int rb = rankOf(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return a.toString().compare(b.toString());
}

// placeholders(3) is "?,?,?"; zero gives an empty string.
QString placeholders(int count) {
    QStringList marks;
    marks.reserve(count);
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

} // namespace

ReportModel::ReportModel(const ReportDescriptor& descriptor, QObject* parent)
    : QAbstractTableModel(parent), m_descriptor(descriptor), m_query(new BackgroundQuery(this)) {
    m_rows = noRows();
    // One total per column, so footerTexts can index it before any run.
    m_totals.resize(m_descriptor.columns.size());
    // A computed column means rows must be copied column by column; they can never be taken as
    // they came.
    m_computed = std::any_of(m_descriptor.columns.cbegin(), m_descriptor.columns.cend(),
                             [](const GridColumn& c) { return bool(c.compute); });
    connect(m_query, &BackgroundQuery::finished, this, &ReportModel::finished);
}

QSqlDatabase ReportModel::database() const {
    // Looks the connection up by name without opening it.
    return QSqlDatabase::database(m_connectionName, false);
}

// --- Statements ------------------------------------------------------------------------------

QString ReportModel::inner(const ReportStatement& statement) const {
    // Body and tail without the order, so the statement can stand as a derived table with an ORDER
    // BY outside it.
    return statement.tail.isEmpty() ? statement.body
                                    : statement.body + QLatin1Char('\n') + statement.tail;
}

// The key after the column makes the order total, so rows with equal values keep a fixed order.
// NULLS FIRST ascending and NULLS LAST descending match compareValues, which ranks empty values
// first, so a sort in memory and one by statement agree. Field "rq" descending with key "k": "rq
// DESC NULLS LAST, k".
QString ReportModel::orderClause(int column, Qt::SortOrder order) const {
    const QString& key = m_descriptor.key;
    const QString direction = order == Qt::AscendingOrder ? QStringLiteral(" ASC NULLS FIRST")
                                                          : QStringLiteral(" DESC NULLS LAST");
    return m_descriptor.columns[column].field + direction + QStringLiteral(", ") + key;
}

// Column -1 is the builder's order. Order "rq" and key "k" give "SELECT k FROM (\n<body and
// tail>\n) q ORDER BY rq, k".
BoundStatement ReportModel::keyStatement(const ReportStatement& statement, int column,
                                         Qt::SortOrder order) const {
    QString orderBy;
    if (column < 0)
        orderBy = statement.order.isEmpty()
                      ? m_descriptor.key
                      : statement.order + QStringLiteral(", ") + m_descriptor.key;
    else
        orderBy = orderClause(column, order);
    return {QStringLiteral("SELECT %1 FROM (\n%2\n) q ORDER BY %3")
                .arg(m_descriptor.key, inner(statement), orderBy),
            statement.values};
}

// A sum or avg for each column with a field and a Sum or Average footer, in column order;
// finished() takes result.totals back in that same order. No such column: an empty statement.
BoundStatement ReportModel::totalsStatement(const ReportStatement& statement) const {
    QStringList sums;
    for (const GridColumn& c : m_descriptor.columns) {
        if (c.field.isEmpty())
            continue;
        if (c.footer == FooterKind::Sum)
            sums << QStringLiteral("sum(%1)").arg(c.field);
        else if (c.footer == FooterKind::Average)
            sums << QStringLiteral("avg(%1)").arg(c.field);
    }
    if (sums.isEmpty())
        return {};
    return {QStringLiteral("SELECT %1 FROM (\n%2\n) q")
                .arg(sums.join(QStringLiteral(", ")), inner(statement)),
            statement.values};
}

// A keyed report first reads only its keys; an unkeyed one reads the whole statement.
BoundStatement ReportModel::mainStatement(const ReportStatement& statement) const {
    if (isKeyed())
        return keyStatement(statement, -1, Qt::AscendingOrder);
    return {statement.text(), statement.values};
}

// The key first, then each field in column order; fillRow and placeRows depend on this layout.
QString ReportModel::rowsStatement() const {
    QStringList fields{m_descriptor.key};
    for (const GridColumn& c : m_descriptor.columns)
        if (!c.field.isEmpty())
            fields << c.field;
    return QStringLiteral("SELECT %1 FROM (\n%2\n) q")
        .arg(fields.join(QStringLiteral(", ")), inner(m_statement));
}

// The statement's values come before the keys, as its placeholders come before the IN list: 2
// values and 3 keys bind 5.
BoundStatement ReportModel::pageStatement(const QVariantList& keys) const {
    QVariantList values = m_statement.values;
    values << keys;
    return {rowsStatement() + QStringLiteral(" WHERE %1 IN (%2)")
                                  .arg(m_descriptor.key, placeholders(int(keys.size()))),
            values};
}

// Prepares without running and returns the driver's text of the first failure, empty when all
// prepare. Only a keyed run sends the totals statement, so only then is it checked.
QString ReportModel::check(const ReportStatement& statement) const {
    try {
        store::prepare(database(), mainStatement(statement).sql);
        const BoundStatement totals = totalsStatement(statement);
        if (isKeyed() && !totals.isEmpty())
            store::prepare(database(), totals.sql);
    } catch (const store::DbError& e) {
        return e.driverText();
    }
    return QString();
}

// --- Running -------------------------------------------------------------------------------

void ReportModel::run(const ReportStatement& statement) {
    beginResetModel();
    m_statement = statement;
    m_keys.clear();
    // The rows of the last run are let go of on another thread: freeing a large result
    // would hold up the new one.
    RowTable previous = noRows();
    // The old rows are swapped out, leaving m_rows empty inside the reset.
    previous.swap(m_rows);
    releaseElsewhere(std::move(previous));
    m_totals = QVector<QVariant>(m_descriptor.columns.size());
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_fetchBroken = false;
    endResetModel();
    // No sort column after a run, and empty footers until the result is in.
    Q_EMIT sortChanged(m_sortColumn, m_sortOrder);
    Q_EMIT footerChanged();
    // The background read starts at once (a run still going is stopped and its result
    // dropped), and the immediate read runs beside it on the window's connection: a small
    // result is had without the hand-off, and a statement that outruns the budget has lost
    // nothing meanwhile, the background being that far already.
    m_pending = Pending::Query;
    // A keyed run reads keys and the totals statement; an unkeyed one reads the rows and passes
    // the fields whose sums takeTotals expects in this order.
    m_query->start(database(), mainStatement(statement),
                   isKeyed() ? totalsStatement(statement) : BoundStatement(),
                   isKeyed() ? QStringList() : summedFields());
    // The signals come in the same order as when the background finishes, all before run returns.
    if (runQuickly()) {
        m_query->abandon();
        m_pending = Pending::None;
        Q_EMIT statementRun();
        Q_EMIT runStarted();
        Q_EMIT footerChanged();
        Q_EMIT runFinished();
        return;
    }
    // Here runFinished comes later, from finished().
    Q_EMIT statementRun();
    Q_EMIT runStarted();
}

// Empty as soon as one summed column is computed or has no field: the totals are then summed over
// the held rows by computeTotals.
QStringList ReportModel::summedFields() const {
    QStringList fields;
    for (const GridColumn& c : m_descriptor.columns) {
        if (c.footer != FooterKind::Sum && c.footer != FooterKind::Average)
            continue;
        if (c.compute || c.field.isEmpty())
            return {}; // summed over the computed values, after the rows are taken
        fields << c.field;
    }
    return fields;
}

// i walks result.sums and result.counts in summedFields order; an average over no values is null.
// false tells the caller to sum the held rows itself.
bool ReportModel::takeTotals(const BackgroundResult& result) {
    const QStringList fields = summedFields();
    if (fields.isEmpty() || result.sums.size() != fields.size())
        return false;
    for (int c = 0, i = 0; c < m_descriptor.columns.size(); ++c) {
        const FooterKind kind = m_descriptor.columns[c].footer;
        if (kind == FooterKind::Sum)
            m_totals[c] = result.sums[i];
        else if (kind == FooterKind::Average)
            m_totals[c] =
                result.counts[i] > 0 ? QVariant(result.sums[i] / result.counts[i]) : QVariant();
        else
            continue;
        ++i;
    }
    return true;
}

bool ReportModel::runQuickly() {
    BackgroundResult result;
    if (!isKeyed()) {
        // Unkeyed: the statement with its order, as the background reads it.
        if (!m_atOnce.read(database(), {m_statement.text(), m_statement.values}, &result,
                           summedFields()))
            return false;
        takeRows(result);
        if (!takeTotals(result))
            computeTotals();
        return true;
    }
    // Every row at once, in the order the keys would come in.
    const QString order = m_statement.order.isEmpty()
                              ? m_descriptor.key
                              : m_statement.order + QStringLiteral(", ") + m_descriptor.key;
    if (!m_atOnce.read(database(),
                       {rowsStatement() + QStringLiteral(" ORDER BY ") + order, m_statement.values},
                       &result))
        return false;
    beginResetModel();
    m_keys.clear();
    m_keys.reserve(result.rows.size());
    m_rows = noRows();
    m_rows.reserveRows(result.rows.size());
    for (qsizetype r = 0; r < result.rows.size(); ++r) {
        // Column 0 of rowsStatement is the key.
        m_keys << result.rows.value(r, 0);
        fillRow(m_rows.appendRow(), result.rows.row(r), result.columns);
    }
    m_fetchBroken = false;
    endResetModel();
    // Every row is held, so the totals are summed here instead of by the totals statement.
    computeTotals();
    return true;
}

void ReportModel::showRows(const QStringList& columns, const QVector<QVector<QVariant>>& rows) {
    // A read still pending is cancelled before the given rows are placed.
    if (m_pending != Pending::None)
        m_query->cancel();
    m_pending = Pending::None;
    m_statement = ReportStatement();
    m_keys.clear();
    m_totals = QVector<QVariant>(m_descriptor.columns.size());
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_fetchBroken = false;
    BackgroundResult result;
    result.columns = columns;
    // The rows are placed by matching the descriptor's fields against `columns`, as a statement's
    // result would be.
    result.rows = RowTable(int(columns.size()), rows);
    takeRows(result);
    computeTotals();
    Q_EMIT sortChanged(m_sortColumn, m_sortOrder);
    Q_EMIT footerChanged();
    Q_EMIT runFinished();
}

void ReportModel::rerun() {
    if (hasStatement())
        run(m_statement);
}

void ReportModel::cancel() {
    m_query->cancel();
}

void ReportModel::finished(const BackgroundResult& result) {
    // m_pending is reset before any signal, so a run or sort started from a slot is recorded
    // afresh.
    const Pending pending = m_pending;
    m_pending = Pending::None;
    // A cancelled read changes nothing in the model.
    if (result.cancelled) {
        Q_EMIT runCancelled();
        return;
    }
    if (!result.error.isEmpty()) {
        Q_EMIT runFailed(result.error);
        return;
    }
    if (isKeyed()) {
        takeKeys(result);
        // A re-sort keeps the totals, the rows being the same; a run takes them in totalsStatement
        // order, t advancing only over the columns that statement sums.
        if (pending == Pending::Sort)
            setSortState(m_requestedColumn, m_requestedOrder);
        else
            for (int c = 0, t = 0; c < m_descriptor.columns.size(); ++c) {
                const GridColumn& column = m_descriptor.columns[c];
                if (!column.field.isEmpty() &&
                    (column.footer == FooterKind::Sum || column.footer == FooterKind::Average))
                    m_totals[c] = result.totals.value(t++);
            }
        try {
            // A failed first page is reported through fetchFailed, while runFinished still follows
            // because the keys are in.
            fetchRows(m_pageRows);
        } catch (const store::DbError& e) {
            Q_EMIT fetchFailed(e.driverText());
        }
    } else {
        takeRows(result);
        if (!takeTotals(result))
            computeTotals();
    }
    Q_EMIT footerChanged();
    Q_EMIT runFinished();
}

// The held rows are dropped, their order no longer matching the keys; they are fetched again a
// page at a time.
void ReportModel::takeKeys(const BackgroundResult& result) {
    beginResetModel();
    m_keys.clear();
    m_fetchBroken = false;
    m_keys.reserve(result.rows.size());
    for (qsizetype r = 0; r < result.rows.size(); ++r)
        m_keys << result.rows.value(r, 0);
    m_rows = noRows();
    endResetModel();
}

// source[c] is the result column whose name matches column c's field case-insensitively (the last
// match when several), or -1.
void ReportModel::takeRows(const BackgroundResult& result) {
    QVector<int> source;
    for (const GridColumn& c : m_descriptor.columns) {
        int index = -1;
        for (int i = 0; i < result.columns.size(); ++i)
            if (!c.field.isEmpty() && result.columns[i].compare(c.field, Qt::CaseInsensitive) == 0)
                index = i;
        source << index;
    }
    // Rows whose columns are the descriptor's, in its order, are taken as they came (shared,
    // not copied): a large report is held once.
    bool asTheyCame = !m_computed && source.size() == result.columns.size() &&
                      result.rows.columnCount() == source.size();
    for (int i = 0; asTheyCame && i < source.size(); ++i)
        asTheyCame = source[i] == i;
    beginResetModel();
    if (asTheyCame) {
        m_rows = result.rows;
        endResetModel();
        return;
    }
    m_rows = noRows();
    m_rows.reserveRows(result.rows.size());
    for (qsizetype r = 0; r < result.rows.size(); ++r) {
        const RowView values = result.rows.row(r);
        QVariant* row = m_rows.appendRow();
        for (int c = 0; c < source.size(); ++c)
            if (source[c] >= 0)
                row[c] = values[source[c]];
        if (m_computed)
            computeRow(row, values, result.columns, 0);
    }
    endResetModel();
}

// Names are lower-cased, with a later column of the same name replacing an earlier one; `first` =
// 1 leaves out the key of a keyed row.
void ReportModel::computeRow(QVariant* row, RowView values, const QStringList& names,
                             int first) const {
    QHash<QString, QVariant> named;
    for (int i = first; i < names.size(); ++i)
        named.insert(names[i].toLower(), values.value(i));
    for (int c = 0; c < m_descriptor.columns.size(); ++c)
        if (m_descriptor.columns[c].compute)
            row[c] = m_descriptor.columns[c].compute(named);
}

void ReportModel::fillRow(QVariant* row, RowView values, const QStringList& names) const {
    // The statement selects the key, then each column's field in the descriptor's order.
    int field = 1;
    for (int c = 0; c < m_descriptor.columns.size(); ++c)
        if (!m_descriptor.columns[c].field.isEmpty())
            row[c] = values.value(field++);
    if (m_computed)
        computeRow(row, values, names, 1);
}

// The query's rows may come in any order and miss keys, so they are first collected and indexed by
// key text, then placed in the order of `keys`.
void ReportModel::placeRows(const QVariantList& keys, QSqlQuery& query) {
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    RowTable found = noRows();
    QHash<QString, qsizetype> where;
    where.reserve(keys.size());
    QVector<QVariant> values(record.count());
    while (query.next()) {
        for (int i = 0; i < values.size(); ++i)
            values[i] = query.value(i);
        fillRow(found.appendRow(), RowView(values.constData(), int(values.size())), names);
        where.insert(values.at(0).toString(), found.size() - 1);
    }
    query.finish();
    // A document removed since the keys were read keeps an empty row, so the rows stay in
    // step with the keys.
    const int first = int(m_rows.size());
    // One row per key, found or not; callers always pass at least one key.
    beginInsertRows(QModelIndex(), first, first + int(keys.size()) - 1);
    m_rows.reserveRows(m_rows.size() + keys.size());
    for (const QVariant& key : keys) {
        QVariant* row = m_rows.appendRow();
        const auto it = where.constFind(key.toString());
        if (it == where.constEnd())
            continue;
        const RowView from = found.row(it.value());
        for (int c = 0; c < from.size(); ++c)
            row[c] = from[c];
    }
    endInsertRows();
}

// The next `count` keys after the rows held: with 200 held, 450 keys and a count of 200, keys 200
// to 399; nothing once every key has its row.
void ReportModel::fetchRows(int count) {
    const int first = int(m_rows.size());
    const int last = std::min(int(m_keys.size()), first + count);
    if (first >= last)
        return;
    const QVariantList keys = m_keys.mid(first, last - first);
    const BoundStatement page = pageStatement(keys);
    QSqlQuery query = store::exec(database(), page.sql, page.values);
    placeRows(keys, query);
}

void ReportModel::fetchAll() {
    const int first = int(m_rows.size());
    // Up to kBulkRows remaining keys fit one page statement: with 1500 keys and 200 held, 1300
    // remain and the full pass below is taken.
    if (m_keys.size() - first <= kBulkRows) {
        fetchRows(kBulkRows);
        return;
    }
    // Many rows to go: one pass over the statement, each row placed by its key, costs what
    // the statement costs; page by page it would cost a look-up per row.
    QSqlQuery query = store::prepare(database(), rowsStatement());
    query.setForwardOnly(true);
    for (const QVariant& value : m_statement.values)
        query.addBindValue(value);
    store::execPrepared(query);
    placeRows(m_keys.mid(first), query);
}

// --- Sorting -------------------------------------------------------------------------------

void ReportModel::clickTitle(int column) {
    if (column < 0 || column >= m_descriptor.columns.size())
        return;
    // A second click on the ascending column sorts descending; any other click sorts ascending.
    const Qt::SortOrder order = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    sort(column, order);
}

void ReportModel::sort(int column, Qt::SortOrder order) {
    // Ignored while a read is running.
    if (isRunning() || column < 0 || column >= m_descriptor.columns.size())
        return;
    // Unkeyed reports, and keyed ones whose every key has its row, are sorted where they are held.
    const bool inMemory = !isKeyed() || m_rows.size() == m_keys.size();
    if (inMemory) {
        sortInMemory(column, order);
        setSortState(column, order);
        return;
    }
    if (m_descriptor.columns[column].field.isEmpty())
        return; // a computed column is sorted only where its rows are held
    m_requestedColumn = column;
    m_requestedOrder = order;
    m_pending = Pending::Sort;
    // The keys are read again in the new order; finished() then sets the sort state and fetches
    // the first page.
    m_query->start(database(), keyStatement(m_statement, column, order));
    Q_EMIT runStarted();
}

void ReportModel::sortInMemory(int column, Qt::SortOrder order) {
    QVector<int> index(m_rows.size());
    std::iota(index.begin(), index.end(), 0);
    const bool keyed = isKeyed();
    // Descending negates the comparison, so empty values go last as with NULLS LAST; ties fall
    // back to the key, always ascending, as in orderClause.
    std::stable_sort(index.begin(), index.end(), [&](int a, int b) {
        int c = compareValues(m_rows.at(a, column), m_rows.at(b, column));
        if (order == Qt::DescendingOrder)
            c = -c;
        if (c == 0 && keyed)
            c = compareValues(m_keys[a], m_keys[b]);
        return c < 0;
    });
    beginResetModel();
    // The keys are reordered with the same index, so key i stays the key of row i.
    m_rows = m_rows.reordered(index);
    if (keyed) {
        QVariantList keys;
        keys.reserve(index.size());
        for (int i : index)
            keys << m_keys[i];
        m_keys = keys;
    }
    endResetModel();
}

void ReportModel::setSortState(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
    Q_EMIT sortChanged(column, order);
}

// --- Footer --------------------------------------------------------------------------------

void ReportModel::computeTotals() {
    for (int c = 0; c < m_descriptor.columns.size(); ++c) {
        const FooterKind kind = m_descriptor.columns[c].footer;
        if (kind != FooterKind::Sum && kind != FooterKind::Average)
            continue;
        double sum = 0;
        int count = 0;
        for (qsizetype r = 0; r < m_rows.size(); ++r) {
            const QVariant& value = m_rows.at(r, c);
            if (value.isNull())
                continue;
            sum += value.toDouble();
            ++count;
        }
        if (kind == FooterKind::Sum)
            m_totals[c] = sum;
        else
            m_totals[c] = count > 0 ? QVariant(sum / count) : QVariant();
    }
}

QStringList ReportModel::footerTexts() const {
    QStringList texts;
    for (int c = 0; c < m_descriptor.columns.size(); ++c) {
        const GridColumn& column = m_descriptor.columns[c];
        switch (column.footer) {
        case FooterKind::None:
            texts << QString();
            break;
        case FooterKind::Caption:
            texts << column.footerCaption;
            break;
        case FooterKind::Sum:
            // A sum over no rows is 0.
            texts << cellText(column.kind, m_totals[c].isNull() ? QVariant(0.0) : m_totals[c]);
            break;
        case FooterKind::Average:
            texts << cellText(column.kind, m_totals[c]);
            break;
        }
    }
    return texts;
}

// --- Model ---------------------------------------------------------------------------------

QString ReportModel::keyAt(int row) const {
    // Keys exist for rows not fetched yet, so any row below the number of keys has one.
    if (isKeyed())
        return row >= 0 && row < m_keys.size() ? m_keys[row].toString() : QString();
    return QString();
}

QVariant ReportModel::valueAt(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_descriptor.columns.size())
        return QVariant();
    return m_rows.at(row, column);
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_descriptor.columns.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() ||
        index.column() >= m_descriptor.columns.size())
        return QVariant();
    const GridColumn& column = m_descriptor.columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return cellText(column.kind, m_rows.at(index.row(), index.column()));
    case Qt::EditRole:
        return m_rows.at(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant((alignsRight(column.kind) ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The vertical header and titles out of range are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_descriptor.columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_descriptor.columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignCenter);
    return QVariant();
}

void ReportModel::setColumnTitle(int column, const QString& title) {
    if (column < 0 || column >= m_descriptor.columns.size() ||
        m_descriptor.columns[column].title == title)
        return;
    m_descriptor.columns[column].title = title;
    // The title changes only when it differs, and views are told to repaint that section.
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

bool ReportModel::canFetchMore(const QModelIndex& parent) const {
    // After a failed fetch the view stops asking until a new run, immediate read, key read or
    // showRows resets m_fetchBroken.
    return !parent.isValid() && isKeyed() && m_rows.size() < m_keys.size() && !m_fetchBroken;
}

void ReportModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid())
        return;
    try {
        fetchRows(m_pageRows);
    } catch (const store::DbError& e) {
        // m_fetchBroken keeps the view from calling again and again after the error.
        m_fetchBroken = true;
        Q_EMIT fetchFailed(e.driverText());
    }
}

} // namespace frame
