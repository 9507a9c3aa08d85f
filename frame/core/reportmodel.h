#pragma once
// The rows of a list or report window (frame/core/reportdescriptor.h), read without holding
// up the window.
//
// run() hands the statement to a background query (frame/core/backgroundquery.h) and
// empties the grid; runFinished() tells when the rows are there, runFailed() and
// runCancelled() when they are not. A small result is read at once instead: while the
// background read starts, run() reads every row on the window's own connection within a
// small budget of time (two milliseconds). When that read ends within it, the background
// read is dropped and the run has ended (runStarted() and runFinished() both sent) when
// run() returns: a small result so skips the hand-off to the background thread and back,
// which would cost more than the read itself. A statement that outruns the budget is left
// to the background read, which has gone on meanwhile.
//
// - A report with a key (the lists) is read by key: the background query collects the keys
//   of every row in order ("select key from (statement) q order by ..., key"), and the grid
//   then fetches the rows of the keys it shows, a page at a time, by key (an indexed look-up
//   that costs the same on any size of account set). Only the keys are held for every row.
//   Footer sums and averages come from one aggregate over the statement.
// - A report without a key is read whole (summaries: a row per product).
//
// Sorting by a column title (clickTitle): the first click sorts ascending, each further
// click on the same title reverses, another title starts ascending again. Rows that are all
// in memory are sorted there, at once; a keyed result whose rows are not all fetched yet is
// sorted by the engine in the background (the keys are read again in the new order) and
// the grid keeps its rows meanwhile. Values compare as the engine compares them: empty
// first, then numbers by value, then texts; equal values keep the key order.

#include "frame/core/backgroundquery.h"
#include "frame/core/reportdescriptor.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVector>
#include <chrono>

namespace frame {

class ReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportModel(const ReportDescriptor& descriptor, QObject* parent = nullptr);

    const ReportDescriptor& descriptor() const { return m_descriptor; }

    // The connection the statements run against (by name, so a re-login's new connection is
    // used).
    void setConnectionName(const QString& name) { m_connectionName = name; }
    QSqlDatabase database() const;

    // Compiles what run() would run without running it: empty when the engine accepts it,
    // otherwise the engine's message.
    QString check(const ReportStatement& statement) const;

    // Rows fetched at a time as the grid scrolls (200).
    void setPageRows(int rows) { m_pageRows = rows; }
    // The budget of a run's first, immediate read; 0 sends every run to the background.
    void setQuickBudget(std::chrono::microseconds budget) { m_atOnce.setBudget(budget); }

    // Runs `statement` in the background, in its own order. The grid is empty until it ends.
    void run(const ReportStatement& statement);
    // Shows rows computed elsewhere, as a run of a report without a key ends: for a report
    // whose rows come from no single statement (the consistency check). `columns` name the
    // values of each row, matched with the descriptor's fields. 刷新 has nothing to run again.
    void showRows(const QStringList& columns, const QVector<QVector<QVariant>>& rows);
    // Runs the current statement again (刷新); nothing before the first run.
    void rerun();
    // Stops a running query or sort.
    void cancel();
    bool isRunning() const { return m_pending != Pending::None; }
    // Rows read so far by the running query.
    qint64 rowsRead() const { return m_query->rowsRead(); }
    bool hasStatement() const { return !m_statement.isEmpty(); }
    const ReportStatement& statement() const { return m_statement; }

    // The statements run() sends, for `statement` in its own order (benchmarks compare them
    // with the statement itself).
    BoundStatement mainStatement(const ReportStatement& statement) const;
    BoundStatement pageStatement(const QVariantList& keys) const;

    // Sorting (see above). Ignored while a query runs.
    void clickTitle(int column);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Renames a column's title (a report whose columns follow its conditions: the aging's
    // parts follow their edges).
    void setColumnTitle(int column, const QString& title);

    // Rows of the result, fetched or not.
    int resultRows() const { return isKeyed() ? int(m_keys.size()) : int(m_rows.size()); }
    // The key of `row` (the document number of a list row); empty when out of range.
    QString keyAt(int row) const;
    QVariant valueAt(int row, int column) const;
    // Fetches every row not fetched yet. Throws store::DbError.
    void fetchAll();

    // The footer row's texts, by column.
    QStringList footerTexts() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    // run() began reading a statement (查询, 刷新; not a sort of the rows shown).
    void statementRun();
    void runStarted();
    void runFinished();
    void runFailed(const QString& driverText);
    void runCancelled();
    // A page of rows could not be read while the grid asked for it.
    void fetchFailed(const QString& driverText);
    void sortChanged(int column, Qt::SortOrder order);
    void footerChanged();

private:
    enum class Pending { None, Query, Sort };
    bool isKeyed() const { return !m_descriptor.key.isEmpty(); }
    QString inner(const ReportStatement& statement) const;
    QString orderClause(int column, Qt::SortOrder order) const;
    // Every row of the statement, its key first, then each column's field.
    QString rowsStatement() const;
    BoundStatement keyStatement(const ReportStatement& statement, int column,
                                Qt::SortOrder order) const;
    BoundStatement totalsStatement(const ReportStatement& statement) const;
    // Reads every row of the current statement at once, within the quick budget
    // (AtOnceReader). False when that read did not end within it, or was not tried.
    bool runQuickly();
    void finished(const BackgroundResult& result);
    // The fields of the footer's sums and averages, for the background read to add up; empty
    // when one of them is computed (computeTotals() then adds up the rows taken).
    QStringList summedFields() const;
    // Takes the footer from the sums the background read added up; false when it has none.
    bool takeTotals(const BackgroundResult& result);
    void takeRows(const BackgroundResult& result);
    void takeKeys(const BackgroundResult& result);
    // Reads the rows of the next `count` keys. Throws store::DbError.
    void fetchRows(int count);
    // Appends the rows of `keys`, in their order, from the rows `query` brings (key first).
    void placeRows(const QVariantList& keys, QSqlQuery& query);
    // Fills `row` (a grid row) from `values`, a row of rowsStatement() (key first), named by
    // `names`.
    void fillRow(QVariant* row, RowView values, const QStringList& names) const;
    // Fills `row` with the computed columns from `values`, a row named by `names` from
    // `first` on.
    void computeRow(QVariant* row, RowView values, const QStringList& names, int first) const;
    RowTable noRows() const { return RowTable(int(m_descriptor.columns.size())); }
    void sortInMemory(int column, Qt::SortOrder order);
    void computeTotals();
    void setSortState(int column, Qt::SortOrder order);

    ReportDescriptor m_descriptor;
    QString m_connectionName;
    BackgroundQuery* m_query;
    Pending m_pending = Pending::None;
    ReportStatement m_statement;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_requestedColumn = -1; // the sort the background run is for
    Qt::SortOrder m_requestedOrder = Qt::AscendingOrder;
    QVariantList m_keys;
    RowTable m_rows;            // by descriptor column
    QVector<QVariant> m_totals; // by descriptor column
    bool m_fetchBroken = false; // a page failed: the grid stops asking
    int m_pageRows = 200;
    AtOnceReader m_atOnce;
    bool m_computed = false; // some column is computed from its row
};

} // namespace frame
