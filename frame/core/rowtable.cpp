/*
 * Builds and reorders RowTables, whose rows sit back to back in one flat QVector of m_columns
 * values each, so row r starts at index r * m_columns.
 */
#include "frame/core/rowtable.h"

#include <algorithm>

namespace frame {

RowTable::RowTable(int columns, const QVector<QVector<QVariant>>& rows) : m_columns(columns) {
    // Reserving first lets the appends fill one allocation instead of growing it step by step.
    reserveRows(rows.size());
    for (const QVector<QVariant>& values : rows)
        appendRow(values);
}

QVariant RowTable::value(qsizetype row, int column) const {
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return QVariant();
    return at(row, column);
}

QVariant* RowTable::appendRow() {
    // QVector grows its storage by doubling, moving the values as they are (no copies).
    m_values.resize(m_values.size() + m_columns);
    ++m_rows;
    // With 3 columns, the third row (m_rows now 3) starts at offset 6.
    return m_values.data() + (m_rows - 1) * m_columns;
}

void RowTable::appendRow(const QVector<QVariant>& values) {
    QVariant* row = appendRow();
    // Shorter input leaves the rest of the row null; longer input is cut at the table's width.
    const int count = std::min<int>(m_columns, int(values.size()));
    for (int c = 0; c < count; ++c)
        row[c] = values.at(c);
}

RowTable RowTable::reordered(const QVector<int>& rows) const {
    RowTable table(m_columns);
    table.reserveRows(rows.size());
    // Indexes are not checked here, and row() does no bounds test, so each r must be below size();
    // a repeated index copies that row twice.
    for (const int r : rows) {
        QVariant* to = table.appendRow();
        const RowView from = row(r);
        for (int c = 0; c < m_columns; ++c)
            to[c] = from[c];
    }
    return table;
}

} // namespace frame
