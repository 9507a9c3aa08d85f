#pragma once
// Runs a long read away from the window thread, so a window stays responsive while a list or
// report query runs on a large account set, shows how far it got and can be cancelled.
//
//     auto* query = new frame::BackgroundQuery(this);
//     connect(query, &frame::BackgroundQuery::finished, this, [](const frame::BackgroundResult& r)
//     {
//         ...r.rows, r.totals, r.cancelled, r.error...
//     });
//     query->start(ctx.db(), {sql, values});
//
// The runs of one BackgroundQuery take turns on a thread of its own, with a connection of
// its own to the database of the given connection: the thread reads every row of the
// statement and hands the rows back on the caller's thread. The connection only reads (made
// read-only through the store's dialect) and holds nothing between runs, so the reader never holds
// the account set while the user looks at the rows; it stays open so its cache serves the
// next run, and is opened again when it is asked for another database or the account-set
// file has changed (written, or replaced by a restore).
//
// cancel() stops a run at once, also while the engine works before the first row: SQLite is
// interrupted through the store's dialect watch, a PostgreSQL server is asked to cancel the
// statement (store::Dialect::interrupter).

#include "frame/core/rowtable.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <chrono>
#include <memory>

class QThread;

namespace frame {

// One statement with the values bound to its placeholders.
struct BoundStatement {
    QString sql;
    QVariantList values;

    bool isEmpty() const { return sql.isEmpty(); }
};

struct BackgroundResult {
    QStringList columns;      // the main statement's column names
    RowTable rows;            // every row of the main statement
    QVector<QVariant> totals; // the first row of the totals statement, if one ran
    // For each column named in start()'s `summed`, in that order, the sum and the number of
    // its non-empty values (both 0 for a name the statement lacks), added up as the rows
    // were read.
    QVector<double> sums;
    QVector<qint64> counts;
    bool cancelled = false;
    QString error;     // the driver's message when a statement failed (empty: none)
    QString statement; // the statement that failed

    bool ok() const { return !cancelled && error.isEmpty(); }
};

// How long a window reads a statement at once, on its own connection, before leaving it to
// the background read started beside it (readAtOnce). A statement that outruns it has lost
// nothing, the background read being as far meanwhile; one within it skips the hand-off to
// the background thread and back, which costs more than reading a small result.
inline constexpr std::chrono::microseconds kAtOnceBudget{2000};

// Reads every row of `statement` on `db` itself, as a background run reads them (summing
// the columns named in `summed`), within `budget` of time (store::Dialect::watchTime).
// False when the read outran the budget, the engine cannot bound a statement, or it failed:
// *result is then undefined, and the background run tells a failure.
bool readAtOnce(const QSqlDatabase& db, const BoundStatement& statement,
                std::chrono::microseconds budget, BackgroundResult* result,
                const QStringList& summed = {});

// readAtOnce for a window that runs its statements again and again (刷新, a chart following
// its report): a statement that outran the budget is not tried again at once, the same
// statement with the same values being as slow the next time; it goes straight to the
// background read, and the window's thread and the background's share no core meanwhile.
class AtOnceReader {
public:
    // A budget of 0 reads nothing at once.
    void setBudget(std::chrono::microseconds budget) { m_budget = budget; }
    bool read(const QSqlDatabase& db, const BoundStatement& statement, BackgroundResult* result,
              const QStringList& summed = {});

private:
    std::chrono::microseconds m_budget = kAtOnceBudget;
    BoundStatement m_outran; // the last statement the budget did not suffice for
};

// Lets go of `rows` on a thread of the global pool: a large result is freed there instead
// of holding up the caller (a window about to read the next one).
void releaseElsewhere(RowTable&& rows);

class BackgroundQuery : public QObject {
    Q_OBJECT
public:
    explicit BackgroundQuery(QObject* parent = nullptr);
    // Cancels a running statement, waits for the thread and closes its connection.
    ~BackgroundQuery() override;

    // Runs `main`, then `totals` when given, on a connection like `like`, summing the
    // columns of `main` named in `summed` (any case) as it reads. A run still going is
    // cancelled first (its result is never delivered).
    void start(const QSqlDatabase& like, const BoundStatement& main,
               const BoundStatement& totals = {}, const QStringList& summed = {});
    // Stops the running statement; finished() then reports a cancelled run.
    void cancel();
    // Stops the running statement and drops its result: finished() is not sent for it (its
    // rows were had elsewhere).
    void abandon();
    bool isRunning() const { return m_run != nullptr; }
    // Rows read so far by the running statement.
    qint64 rowsRead() const;

Q_SIGNALS:
    void finished(const frame::BackgroundResult& result);

private:
    struct Run;
    class Reader;
    void deliver(const std::shared_ptr<Run>& run);

    QThread* m_thread = nullptr;
    Reader* m_reader = nullptr; // lives in m_thread
    std::shared_ptr<Run> m_run; // the run whose result is awaited
};

} // namespace frame

Q_DECLARE_METATYPE(frame::BackgroundResult)
