#pragma once
// A light read-only table model over one query, ordered by a unique text key and fetched a
// page at a time (keyset paging: each page is a short query that finishes at once, so no
// statement stays open while the grid is shown and other workstations can write).
// Positioning on a key counts the rows before it with one indexed query and fetches up to
// there; no query runs while cells are painted.

#include "frame/core/gridcolumn.h"
#include "frame/core/sqlfilter.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

namespace frame {

class PagedQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PagedQueryModel(QObject* parent = nullptr);

    // `from`: the FROM clause (tables and joins); `key`: the unique key expression the rows are
    // ordered by; `columns`: what the grid shows.
    void setSource(const QString& from, const QString& key, const QVector<GridColumn>& columns);
    void setDatabase(const QSqlDatabase& db) { m_db = db; }
    void setFilter(const SqlFilter& filter) { m_filter = filter; }
    const SqlFilter& filter() const { return m_filter; }
    void setPageSize(int rows) { m_pageSize = rows; }

    // Drops the rows and reads the first page. Throws store::DbError.
    void reload();
    // Drops the rows without reading (the connection is going away).
    void clear();

    // The row of `key` within the filtered rows, fetching pages up to it; -1 when absent.
    // Throws store::DbError.
    int rowOfKey(const QString& key);
    // The first row whose key begins with `prefix` (literally); -1 when none. Throws
    // store::DbError.
    int rowOfPrefix(const QString& prefix);

    // The number of filtered rows (one count query). Throws store::DbError.
    int countAll() const;
    // Reads every remaining page. Throws store::DbError.
    void fetchAll();

    QString keyAt(int row) const;
    QVariant valueAt(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    // A page could not be read while the view asked for more rows.
    void fetchFailed(const QString& driverText);

private:
    // Reads the next page; returns the number of rows added. Throws store::DbError.
    int fetchPage();
    QString whereClause(const QString& extra) const;

    QSqlDatabase m_db;
    QString m_from;
    QString m_key;
    QVector<GridColumn> m_columns;
    SqlFilter m_filter;
    int m_pageSize = 200;
    QStringList m_keys;
    QVector<QVector<QVariant>> m_rows;
    bool m_atEnd = true;
};

} // namespace frame
