#include "frame/core/backgroundquery.h"

#include "store/dialect.h"
#include "store/sql.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <atomic>
#include <sqlite3.h>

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
    QString file; // the file of an SQLite database

    static ConnectionSpec of(const QSqlDatabase& db) {
        ConnectionSpec spec{db.driverName(), db.databaseName(), db.connectOptions(), db.hostName(),
                            db.port(),       db.userName(),     db.password(),       QString()};
        if (spec.isSqlite()) {
            try {
                spec.file = store::Dialect::of(db).mainFile(db);
            } catch (const store::DbError&) {
                // The run reports the connection's failure itself.
            }
        }
        return spec;
    }
    bool isSqlite() const { return driver == QLatin1String("QSQLITE"); }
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

// SQLite calls this every thousand steps of its engine; a non-zero answer interrupts the
// statement, also while it sorts before its first row.
int interruptWhenCancelled(void* flag) {
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

} // namespace

struct BackgroundQuery::Run {
    ConnectionSpec spec;
    BoundStatement main;
    BoundStatement totals;
    std::atomic<bool> cancel{false};
    std::atomic<qint64> rows{0};
    BackgroundResult result;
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
    // The reader of an account-set file waits for another workstation's commit, like every
    // connection to it, instead of failing at once.
    db.setConnectOptions(spec.isSqlite()
                             ? spec.options + QStringLiteral(";QSQLITE_BUSY_TIMEOUT=8000")
                             : spec.options);
    if (!db.open()) {
        *error = db.lastError().text();
        close();
        return false;
    }
    // Nothing this connection runs can write.
    if (spec.isSqlite())
        QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only=ON"));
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
    auto open = [&db](const BoundStatement& statement) {
        QSqlQuery query = store::prepare(db, statement.sql);
        query.setForwardOnly(true);
        for (const QVariant& value : statement.values)
            query.addBindValue(value);
        store::execPrepared(query);
        return query;
    };
    BackgroundResult& result = run.result;
    try {
        QSqlQuery query = open(run.main);
        const QSqlRecord record = query.record();
        const int columns = record.count();
        for (int c = 0; c < columns; ++c)
            result.columns << record.fieldName(c);
        while (!run.cancel.load() && query.next()) {
            QVector<QVariant> row(columns);
            for (int c = 0; c < columns; ++c)
                row[c] = query.value(c);
            result.rows << row;
            run.rows.fetch_add(1);
        }
        if (!run.cancel.load() && query.lastError().isValid()) {
            result.error = query.lastError().text();
            result.statement = run.main.sql;
        }
        query.finish();
        if (!run.cancel.load() && result.error.isEmpty() && !run.totals.isEmpty()) {
            QSqlQuery sums = open(run.totals);
            if (sums.next())
                for (int c = 0; c < sums.record().count(); ++c)
                    result.totals << sums.value(c);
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
            sqlite3* sqlite = run.spec.isSqlite() ? sqliteHandle(db) : nullptr;
            if (sqlite)
                sqlite3_progress_handler(sqlite, 1000, interruptWhenCancelled, &run.cancel);
            read(run, db);
            if (sqlite)
                sqlite3_progress_handler(sqlite, 0, nullptr, nullptr);
        }
    }
    if (run.cancel.load())
        run.result = BackgroundResult{{}, {}, {}, true, {}, {}};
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
                            const BoundStatement& totals) {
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
        m_run->cancel.store(true);
}

qint64 BackgroundQuery::rowsRead() const {
    return m_run ? m_run->rows.load() : 0;
}

} // namespace frame
