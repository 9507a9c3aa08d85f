/*
 * Holds the rows of one query in memory, read a page at a time in key order: each page is a fresh
 * query for the rows whose key is greater than the last key held, so m_keys and m_rows grow in
 * step and m_atEnd stops further reads once a short page has come. setSource and clear drop
 * everything and set m_atEnd, so nothing is read until reload clears it and reads the first page.
 * rowOfKey and rowOfPrefix count the rows before a key and fetch pages until that row is held. The
 * view pulls later pages through canFetchMore and fetchMore, which report a database error through
 * fetchFailed instead of throwing.
 */
#include "frame/core/pagedmodel.h"

#include "store/dialect.h"
#include "store/sql.h"

#include <QSqlQuery>

namespace frame {

PagedQueryModel::PagedQueryModel(QObject* parent) : QAbstractTableModel(parent) {}

void PagedQueryModel::setSource(const QString& from, const QString& key,
                                const QVector<GridColumn>& columns) {
    beginResetModel();
    m_from = from;
    m_key = key;
    m_columns = columns;
    m_keys.clear();
    m_rows.clear();
    // With m_atEnd set, canFetchMore is false and fetchPage reads nothing until reload.
    m_atEnd = true;
    endResetModel();
}

// The filter's condition and the extra one joined with AND, or an empty string when both are
// empty. Callers append the filter's values first and the extra value last, the order of the
// placeholders here: filter "a = ?" and extra "k > ?" give " WHERE a = ? AND k > ?".
QString PagedQueryModel::whereClause(const QString& extra) const {
    QStringList parts;
    if (!m_filter.isEmpty())
        parts << m_filter.where;
    if (!extra.isEmpty())
        parts << extra;
    return parts.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

void PagedQueryModel::clear() {
    beginResetModel();
    m_keys.clear();
    m_rows.clear();
    m_atEnd = true;
    endResetModel();
}

void PagedQueryModel::reload() {
    clear();
    // clear left m_atEnd set; it is cleared here so that fetchPage reads.
    m_atEnd = false;
    try {
        fetchPage();
    } catch (...) {
        // A first page that failed leaves the model at its end, so the view does not ask for more;
        // the caller still gets the exception.
        m_atEnd = true;
        throw;
    }
}

int PagedQueryModel::fetchPage() {
    if (m_atEnd)
        return 0;
    // The key is column 0, the grid's columns follow from 1, which is why a row reads value(i +
    // 1).
    QStringList select{m_key};
    for (const GridColumn& c : m_columns)
        select << c.field;
    QVariantList values = m_filter.values;
    QString after;
    // Keyset paging: after the first page only keys beyond the last one held are asked for. The
    // key being unique is what keeps a row from being repeated or passed over at a page boundary.
    if (!m_keys.isEmpty()) {
        after = m_key + QStringLiteral(" > ?");
        values << m_keys.last();
    }
    // With from "t", key "code", one column "name", no filter and a page held: "SELECT code, name
    // FROM t WHERE code > ? ORDER BY code LIMIT 200".
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT %5")
            .arg(select.join(QStringLiteral(", ")), m_from, whereClause(after), m_key)
            .arg(m_pageSize);
    QSqlQuery query = store::exec(m_db, sql, values);
    QStringList keys;
    QVector<QVector<QVariant>> rows;
    while (query.next()) {
        keys << query.value(0).toString();
        QVector<QVariant> row;
        row.reserve(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            row << query.value(i + 1);
        rows << row;
    }
    // The statement is released at once, so none stays open between pages.
    query.finish();
    // A short page is the last one. A full page that happens to be the last leaves m_atEnd false,
    // so one more read comes back empty: with 400 rows and pages of 200 the third read sets it.
    if (rows.size() < m_pageSize)
        m_atEnd = true;
    if (rows.isEmpty())
        return 0;
    // New rows are inserted at the end with beginInsertRows, not by a reset, so views keep their
    // position and selection.
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_keys << keys;
    m_rows << rows;
    endInsertRows();
    return int(rows.size());
}

int PagedQueryModel::rowOfKey(const QString& key) {
    const int index = m_keys.indexOf(key);
    if (index >= 0)
        return index;
    // Everything is loaded and the key is not among it.
    if (m_atEnd)
        return -1; // every row is loaded
    QVariantList values = m_filter.values;
    values << key;
    // In key order the rows before `key` under the filter are exactly its row number: 523 such
    // rows put it at row 523, so pages are read until at least 524 rows are held.
    const int before = store::scalar(m_db,
                                     QStringLiteral("SELECT count(*) FROM %1%2")
                                         .arg(m_from, whereClause(m_key + QStringLiteral(" < ?"))),
                                     values)
                           .toInt();
    // The end check ends the loop when the table has fewer rows than the count.
    while (m_keys.size() <= before && !m_atEnd)
        fetchPage();
    // The row at that position must really carry the key; a key that is absent lands on a
    // neighbour and gives -1.
    if (before < m_keys.size() && m_keys.at(before) == key)
        return before;
    return -1;
}

int PagedQueryModel::rowOfPrefix(const QString& prefix) {
    // An empty prefix matches every key: the first row, when any is loaded.
    if (prefix.isEmpty())
        return m_keys.isEmpty() ? -1 : 0;
    // No key begins with a text the engine cannot hold (a NUL on PostgreSQL).
    if (!store::Dialect::of(m_db).holdsText(prefix))
        return -1;
    QVariantList values = m_filter.values;
    values << prefix;
    // The smallest key at or after the prefix in the engine's order, under the same filter.
    const QVariant first =
        store::scalar(m_db,
                      QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %1 LIMIT 1")
                          .arg(m_key, m_from, whereClause(m_key + QStringLiteral(" >= ?"))),
                      values);
    // startsWith is literal and case-sensitive, so a nearest key that differs only by case gives
    // -1.
    if (!first.isValid() || !first.toString().startsWith(prefix))
        return -1;
    return rowOfKey(first.toString());
}

int PagedQueryModel::countAll() const {
    return store::scalar(m_db,
                         QStringLiteral("SELECT count(*) FROM %1%2").arg(m_from, whereClause({})),
                         m_filter.values)
        .toInt();
}

// Stops at the first page that throws, keeping the pages read before it.
void PagedQueryModel::fetchAll() {
    while (!m_atEnd)
        fetchPage();
}

QString PagedQueryModel::keyAt(int row) const {
    return row >= 0 && row < m_keys.size() ? m_keys.at(row) : QString();
}

QVariant PagedQueryModel::valueAt(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return QVariant();
    return m_rows.at(row).at(column);
}

int PagedQueryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PagedQueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Cells come from memory only; nothing is queried while the grid paints.
QVariant PagedQueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return QVariant();
    const GridColumn& column = m_columns.at(index.column());
    const QVariant value = m_rows.at(index.row()).at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(column.kind, value);
    case Qt::TextAlignmentRole:
        return QVariant((alignsRight(column.kind) ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant PagedQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? m_columns.at(section).title
                                                          : QVariant();
    // Rows are numbered from 1 in the vertical header.
    return section + 1;
}

bool PagedQueryModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_atEnd;
}

// The view calls this, so an error cannot be thrown: m_atEnd is set so the view stops asking, and
// the driver's text goes out through fetchFailed.
void PagedQueryModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid())
        return;
    try {
        fetchPage();
    } catch (const store::DbError& e) {
        m_atEnd = true;
        Q_EMIT fetchFailed(e.driverText());
    }
}

} // namespace frame
