#include "frame/core/backgroundquery.h"

#include "store/sql.h"

#include <QAtomicInteger>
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

    static ConnectionSpec of(const QSqlDatabase& db) {
        return {db.driverName(), db.databaseName(), db.connectOptions(), db.hostName(),
                db.port(),       db.userName(),     db.password()};
    }
    bool isSqlite() const { return driver == QLatin1String("QSQLITE"); }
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

} // namespace

struct BackgroundQuery::Run {
    ConnectionSpec spec;
    BoundStatement main;
    BoundStatement totals;
    std::atomic<bool> cancel{false};
    std::atomic<qint64> rows{0};
    BackgroundResult result;

    void execute();
    QSqlQuery open(const QSqlDatabase& db, const BoundStatement& statement);
};

QSqlQuery BackgroundQuery::Run::open(const QSqlDatabase& db, const BoundStatement& statement) {
    QSqlQuery query = store::prepare(db, statement.sql);
    query.setForwardOnly(true);
    for (const QVariant& value : statement.values)
        query.addBindValue(value);
    store::execPrepared(query);
    return query;
}

void BackgroundQuery::Run::execute() {
    const QString name = nextConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(spec.driver, name);
        db.setDatabaseName(spec.databaseName);
        db.setHostName(spec.host);
        db.setPort(spec.port);
        db.setUserName(spec.user);
        db.setPassword(spec.password);
        // The reader of an account-set file waits for another workstation's commit, like
        // every connection to it, instead of failing at once.
        db.setConnectOptions(spec.isSqlite()
                                 ? spec.options + QStringLiteral(";QSQLITE_BUSY_TIMEOUT=8000")
                                 : spec.options);
        if (!db.open()) {
            result.error = db.lastError().text();
        } else {
            if (spec.isSqlite()) {
                // Nothing this connection runs can write.
                QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only=ON"));
                const QVariant handle = db.driver()->handle();
                if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
                    if (auto* sqlite = *static_cast<sqlite3* const*>(handle.constData()))
                        sqlite3_progress_handler(sqlite, 1000, interruptWhenCancelled, &cancel);
            }
            try {
                QSqlQuery query = open(db, main);
                const QSqlRecord record = query.record();
                const int columns = record.count();
                for (int c = 0; c < columns; ++c)
                    result.columns << record.fieldName(c);
                while (!cancel.load() && query.next()) {
                    QVector<QVariant> row(columns);
                    for (int c = 0; c < columns; ++c)
                        row[c] = query.value(c);
                    result.rows << row;
                    rows.fetch_add(1);
                }
                if (!cancel.load() && query.lastError().isValid()) {
                    result.error = query.lastError().text();
                    result.statement = main.sql;
                }
                query.finish();
                if (!cancel.load() && result.error.isEmpty() && !totals.isEmpty()) {
                    QSqlQuery sums = open(db, totals);
                    if (sums.next())
                        for (int c = 0; c < sums.record().count(); ++c)
                            result.totals << sums.value(c);
                }
            } catch (const store::DbError& e) {
                result.error = e.driverText();
                result.statement = e.statement();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (cancel.load()) {
        result.cancelled = true;
        result.error.clear();
        result.statement.clear();
        result.rows.clear();
    }
}

BackgroundQuery::BackgroundQuery(QObject* parent) : QObject(parent) {
    qRegisterMetaType<frame::BackgroundResult>();
}

BackgroundQuery::~BackgroundQuery() {
    stop();
}

void BackgroundQuery::stop() {
    if (!m_thread)
        return;
    m_run->cancel.store(true);
    QThread* thread = m_thread;
    m_thread = nullptr;
    thread->disconnect(this);
    thread->wait();
    delete thread;
    m_run.reset();
}

void BackgroundQuery::start(const QSqlDatabase& like, const BoundStatement& main,
                            const BoundStatement& totals) {
    stop();
    auto run = std::make_shared<Run>();
    run->spec = ConnectionSpec::of(like);
    run->main = main;
    run->totals = totals;
    m_run = run;
    m_thread = QThread::create([run] { run->execute(); });
    QThread* thread = m_thread;
    connect(thread, &QThread::finished, this, [this, thread, run] {
        // A run stopped by stop() has been waited for and deleted already.
        if (run != m_run)
            return;
        m_thread = nullptr;
        thread->deleteLater();
        const BackgroundResult result = run->result;
        m_run.reset();
        Q_EMIT finished(result);
    });
    thread->start();
}

void BackgroundQuery::cancel() {
    if (m_run)
        m_run->cancel.store(true);
}

qint64 BackgroundQuery::rowsRead() const {
    return m_run ? m_run->rows.load() : 0;
}

} // namespace frame
