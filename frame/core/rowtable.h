#pragma once
// The rows of a result, held side by side: every value of every row in one array, a row
// after the other. A report of a hundred thousand rows is so one allocation (grown by
// doubling as rows come) instead of one per row, and is freed as one.
//
//     RowTable t(3);
//     QVariant* row = t.appendRow();   // three null values to fill
//     row[0] = ...;
//     t.at(0, 2);                      // row 0, column 2
//     for (qsizetype r = 0; r < t.size(); ++r) t.row(r).value(1);
//
// Copies share the values until one of them changes (as QVector does).

#include <QVariant>
#include <QVector>
#include <utility>

namespace frame {

// One row of a RowTable, valid while the table is not changed.
class RowView {
public:
    RowView(const QVariant* values, int count) : m_values(values), m_count(count) {}
    int size() const { return m_count; }
    const QVariant& operator[](int column) const { return m_values[column]; }
    // The value of `column`; a null value out of range.
    QVariant value(int column) const {
        return column >= 0 && column < m_count ? m_values[column] : QVariant();
    }
    const QVariant* begin() const { return m_values; }
    const QVariant* end() const { return m_values + m_count; }
    QVector<QVariant> toVector() const { return QVector<QVariant>(begin(), end()); }

private:
    const QVariant* m_values;
    int m_count;
};

class RowTable {
public:
    RowTable() = default;
    explicit RowTable(int columns) : m_columns(columns) {}
    // A table of `columns` columns holding `rows`, each cut or padded to that width.
    RowTable(int columns, const QVector<QVector<QVariant>>& rows);
    RowTable(const RowTable&) = default;
    RowTable& operator=(const RowTable&) = default;
    // A table moved from is empty.
    RowTable(RowTable&& other) noexcept
        : m_columns(other.m_columns), m_rows(std::exchange(other.m_rows, 0)),
          m_values(std::move(other.m_values)) {}
    RowTable& operator=(RowTable&& other) noexcept {
        swap(other);
        other.clear();
        return *this;
    }
    void swap(RowTable& other) noexcept {
        std::swap(m_columns, other.m_columns);
        std::swap(m_rows, other.m_rows);
        m_values.swap(other.m_values);
    }

    int columnCount() const { return m_columns; }
    qsizetype size() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }

    const QVariant& at(qsizetype row, int column) const {
        return m_values.at(row * m_columns + column);
    }
    QVariant& at(qsizetype row, int column) { return m_values[row * m_columns + column]; }
    // The value at `row`, `column`; a null value out of range.
    QVariant value(qsizetype row, int column) const;
    RowView row(qsizetype row) const {
        return RowView(m_values.constData() + row * m_columns, m_columns);
    }

    // Appends a row of null values and returns its first value, valid until the table is
    // changed again.
    QVariant* appendRow();
    // Appends `values`, cut or padded to the table's width.
    void appendRow(const QVector<QVariant>& values);
    // Removes the last row (there must be one).
    void removeLast() {
        m_values.resize(m_values.size() - m_columns);
        --m_rows;
    }
    void reserveRows(qsizetype rows) { m_values.reserve(rows * m_columns); }
    void clear() {
        m_values.clear();
        m_rows = 0;
    }
    // The table's rows in the order of `rows` (indexes of this table's rows).
    RowTable reordered(const QVector<int>& rows) const;

private:
    int m_columns = 0;
    qsizetype m_rows = 0;
    QVector<QVariant> m_values;
};

} // namespace frame
