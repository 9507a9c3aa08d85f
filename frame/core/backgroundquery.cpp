#include "frame/core/backgroundquery.h"

#include "store/dialect.h"
#include "store/sql.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <mutex>

namespace frame {

namespace {

// How to open another connection to the database of a given one.
struct ConnectionSpec {
    QString driver;
    QString databaseName;
    QString options;
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString file; // the file that holds the database; empty on a server engine

    static ConnectionSpec of(const QSqlDatabase& db) {
        ConnectionSpec spec{db.driverName(), db.databaseName(), db.connectOptions(), db.hostName(),
                            db.port(),       db.userName(),     db.password(),       QString()};
        try {
            spec.file = store::Dialect::of(db).mainFile(db);
        } catch (const store::DbError&) {
            // The run reports the connection's failure itself.
        }
        return spec;
    }
    bool operator==(const ConnectionSpec& o) const {
        return driver == o.driver && databaseName == o.databaseName && options == o.options &&
               host == o.host && port == o.port && user == o.user && password == o.password &&
               file == o.file;
    }
};

// What tells that an account-set file changed under an open connection: its time of change
// and size (a restore puts another file in its place).
struct FileStamp {
    QDateTime modified;
    qint64 size = -1;

    static FileStamp of(const QString& file) {
        if (file.isEmpty())
            return {};
        const QFileInfo info(file);
        return {info.lastModified(), info.size()};
    }
    bool operator==(const FileStamp& o) const { return modified == o.modified && size == o.size; }
};

QString nextConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("backgroundQuery%1").arg(counter.fetchAndAddRelaxed(1));
}

// Runs `statement` on `db` for reading its rows. Throws store::DbError.
std::unique_ptr<store::RowCursor> openStatement(const QSqlDatabase& db,
                                                const BoundStatement& statement) {
    return store::Dialect::of(db).readRows(db, statement.sql, statement.values);
}

// Reads the rows of `cursor` into `result` (its columns, rows and the sums of the columns
// named in `summed`) until they end or `cancel` turns true, counting them in `counter` when
// given. Throws store::DbError when the statement fails.
void readRows(store::RowCursor& cursor, const QStringList& summed, const std::atomic<bool>& cancel,
              std::atomic<qint64>* counter, BackgroundResult& result) {
    result.columns = cursor.columnNames();
    const int columns = int(result.columns.size());
    // The summed columns, by their place in the row (-1: not in the statement; of two
    // columns of one name, the last, as the report model takes them).
    QVector<int> places;
    for (const QString& name : summed) {
        int place = -1;
        for (int c = 0; c < columns; ++c)
            if (result.columns[c].compare(name, Qt::CaseInsensitive) == 0)
                place = c;
        places << place;
    }
    result.sums.fill(0, places.size());
    result.counts.fill(0, places.size());
    result.rows = RowTable(columns);
    while (!cancel.load()) {
        QVariant* row = result.rows.appendRow();
        if (!cursor.next(row)) {
            result.rows.removeLast();
            break;
        }
        // A text equal to the one above it shares that one's data: a report repeats most of
        // its dates, types and names, which are so held once.
        if (result.rows.size() > 1) {
            const QVariant* above = row - columns;
            for (int c = 0; c < columns; ++c)
                if (row[c].userType() == QMetaType::QString &&
                    above[c].userType() == QMetaType::QString &&
                    *static_cast<const QString*>(row[c].constData()) ==
                        *static_cast<const QString*>(above[c].constData()))
                    row[c] = above[c];
        }
        // Added while the values are at hand: summing afterwards walks every row again.
        for (int i = 0; i < places.size(); ++i) {
            const QVariant& value = row[qMax(places[i], 0)];
            if (places[i] >= 0 && !value.isNull()) {
                result.sums[i] += value.toDouble();
                ++result.counts[i];
            }
        }
        if (counter)
            counter->fetch_add(1);
    }
}

} // namespace

struct BackgroundQuery::Run {
    ConnectionSpec spec;
    BoundStatement main;
    BoundStatement totals;
    QStringList summed;
    std::atomic<bool> cancel{false};
    std::atomic<qint64> rows{0};
    BackgroundResult result;
    // What stops the statement at once on an engine that watchCancel cannot watch; set by
    // the reader while its connection runs the statements of this run.
    std::mutex interruptLock;
    std::function<void()> interrupt;

    void setInterrupt(std::function<void()> f) {
        const std::lock_guard<std::mutex> hold(interruptLock);
        interrupt = std::move(f);
    }
    void stop() {
        cancel.store(true);
        const std::lock_guard<std::mutex> hold(interruptLock);
        if (interrupt)
            interrupt();
    }
};

// The reading side, on the query's own thread.
class BackgroundQuery::Reader : public QObject {
public:
    void execute(Run& run);
    void close();

private:
    // Opens the connection for `spec` unless the open one still serves it. False with the
    // driver's message in *error.
    bool connect(const ConnectionSpec& spec, QString* error);
    void read(Run& run, const QSqlDatabase& db);

    QString m_name;
    ConnectionSpec m_spec;
    FileStamp m_stamp;
};

bool BackgroundQuery::Reader::connect(const ConnectionSpec& spec, QString* error) {
    const FileStamp stamp = FileStamp::of(spec.file);
    if (!m_name.isEmpty() && m_spec == spec && m_stamp == stamp &&
        QSqlDatabase::database(m_name, false).isOpen())
        return true;
    close();
    m_name = nextConnectionName();
    m_spec = spec;
    m_stamp = stamp;
    QSqlDatabase db = QSqlDatabase::addDatabase(spec.driver, m_name);
    db.setDatabaseName(spec.databaseName);
    db.setHostName(spec.host);
    db.setPort(spec.port);
    db.setUserName(spec.user);
    db.setPassword(spec.password);
    try {
        // The reader of an account-set file waits for another workstation's commit, like
        // every connection to it, instead of failing at once.
        const store::Dialect& dialect = store::Dialect::forDriver(spec.driver);
        db.setConnectOptions(dialect.readerOptions(spec.options));
        if (!db.open()) {
            *error = db.lastError().text();
            close();
            return false;
        }
        // Nothing this connection runs can write.
        dialect.makeReadOnly(db);
    } catch (const store::DbError& e) {
        *error = e.driverText();
        close();
        return false;
    }
    return true;
}

void BackgroundQuery::Reader::close() {
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

void BackgroundQuery::Reader::read(Run& run, const QSqlDatabase& db) {
    BackgroundResult& result = run.result;
    try {
        readRows(*openStatement(db, run.main), run.summed, run.cancel, &run.rows, result);
        if (!run.cancel.load() && !run.totals.isEmpty()) {
            const std::unique_ptr<store::RowCursor> sums = openStatement(db, run.totals);
            QVector<QVariant> first(sums->columnNames().size());
            if (sums->next(first.data()))
                result.totals = first;
        }
    } catch (const store::DbError& e) {
        result.error = e.driverText();
        result.statement = e.statement();
    }
}

void BackgroundQuery::Reader::execute(Run& run) {
    if (!run.cancel.load()) {
        QString error;
        if (!connect(run.spec, &error)) {
            run.result.error = error;
        } else {
            const QSqlDatabase db = QSqlDatabase::database(m_name, false);
            const store::Dialect& dialect = store::Dialect::of(db);
            const store::CancelWatch watch = dialect.watchCancel(db, run.cancel);
            run.setInterrupt(dialect.interrupter(db));
            // A cancel that came before the interrupter was there is not missed: the flag is
            // looked at between rows, and the statement is stopped here for one still to run.
            if (!run.cancel.load())
                read(run, db);
            run.setInterrupt({});
        }
    }
    if (run.cancel.load()) {
        run.result = BackgroundResult();
        run.result.cancelled = true;
    }
}

bool readAtOnce(const QSqlDatabase& db, const BoundStatement& statement,
                std::chrono::microseconds budget, BackgroundResult* result,
                const QStringList& summed) {
    if (budget.count() <= 0)
        return false;
    try {
        const store::CancelWatch watch = store::Dialect::of(db).watchTime(db, budget);
        if (!watch.active())
            return false;
        const std::atomic<bool> never{false};
        readRows(*openStatement(db, statement), summed, never, nullptr, *result);
        return true;
    } catch (const store::DbError&) {
        // Interrupted when the budget was spent, or failed: the background run tells which.
        return false;
    }
}

bool AtOnceReader::read(const QSqlDatabase& db, const BoundStatement& statement,
                        BackgroundResult* result, const QStringList& summed) {
    if (statement.sql == m_outran.sql && statement.values == m_outran.values)
        return false;
    if (readAtOnce(db, statement, m_budget, result, summed)) {
        m_outran = BoundStatement();
        return true;
    }
    m_outran = statement;
    return false;
}

void releaseElsewhere(RowTable&& rows) {
    // Small results cost less to free than to hand over.
    if (rows.size() < 1000) {
        rows = {};
        return;
    }
    QThreadPool::globalInstance()->start([held = std::move(rows)]() mutable { held = {}; });
}

BackgroundQuery::BackgroundQuery(QObject* parent) : QObject(parent) {
    qRegisterMetaType<frame::BackgroundResult>();
}

BackgroundQuery::~BackgroundQuery() {
    if (!m_thread)
        return;
    cancel();
    m_thread->quit();
    m_thread->wait();
    delete m_reader;
    delete m_thread;
}

void BackgroundQuery::start(const QSqlDatabase& like, const BoundStatement& main,
                            const BoundStatement& totals, const QStringList& summed) {
    if (!m_thread) {
        m_thread = new QThread;
        m_reader = new Reader;
        m_reader->moveToThread(m_thread);
        // The connection belongs to the thread: it is closed there, as the thread ends.
        Reader* reader = m_reader;
        QObject::connect(
            m_thread, &QThread::finished, m_thread, [reader] { reader->close(); },
            Qt::DirectConnection);
        m_thread->start();
    }
    // A run still going is stopped; its result is dropped when it arrives.
    cancel();
    auto run = std::make_shared<Run>();
    run->spec = ConnectionSpec::of(like);
    run->main = main;
    run->totals = totals;
    run->summed = summed;
    m_run = run;
    Reader* reader = m_reader;
    QMetaObject::invokeMethod(
        m_reader,
        [this, reader, run] {
            reader->execute(*run);
            // The destructor stops this thread before the query goes away, so the query is
            // still there to post to.
            QMetaObject::invokeMethod(
                this, [this, run] { deliver(run); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BackgroundQuery::deliver(const std::shared_ptr<Run>& run) {
    if (run != m_run)
        return;
    m_run.reset();
    Q_EMIT finished(run->result);
}

void BackgroundQuery::cancel() {
    if (m_run)
        m_run->stop();
}

void BackgroundQuery::abandon() {
    cancel();
    m_run.reset();
}

qint64 BackgroundQuery::rowsRead() const {
    return m_run ? m_run->rows.load() : 0;
}

} // namespace frame
