/*
 * Connects the tests to a PostgreSQL server described by the VELMORA_PG_* environment variables.
 * The free functions check that configuration, build the access for the public schema and empty
 * that schema. PgSchema gives itself a uniquely named connection and schema; its constructor reads
 * the password file and creates the schema, and createAccountSet then fills it. Further
 * connections open with their search path set to that schema. Those made by connect() are recorded
 * and closed by the destructor before it drops the schema, while connectUnowned() leaves closing
 * to its caller.
 */
#include "tests/support/pgserver.h"

#include "store/dialect.h"
#include "store/schema.h"
#include "store/serverset.h"
#include "store/sql.h"
#include "store/templatedata.h"

#include <QFile>
#include <QSqlError>
#include <QUuid>
#include <QtGlobal>

namespace testsupport {

QString pgSkipReason() {
    // The first empty variable in this order is named in the reason. The driver check runs only
    // once all five variables are set.
    for (const char* name : {"VELMORA_PG_HOST", "VELMORA_PG_PORT", "VELMORA_PG_DB",
                             "VELMORA_PG_USER", "VELMORA_PG_PASSWORD_FILE"})
        if (qEnvironmentVariableIsEmpty(name))
            return QStringLiteral("no PostgreSQL server configured (%1 is not set; "
                                  "eval \"$(scripts/pg.sh start)\" starts one)")
                .arg(QLatin1String(name));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return QStringLiteral("Qt's PostgreSQL driver QPSQL is not installed (libqt6sql6-psql)");
    return QString();
}

store::AccountSetAccess pgPublicAccess() {
    store::AccountSetAccess access;
    // An unreadable password file leaves the password empty here instead of failing, whereas
    // PgSchema's constructor treats the same case as an error.
    QFile passwordFile(qEnvironmentVariable("VELMORA_PG_PASSWORD_FILE"));
    if (passwordFile.open(QIODevice::ReadOnly))
        access.password = QString::fromUtf8(passwordFile.readAll()).trimmed();
    store::ServerAddress address;
    address.host = qEnvironmentVariable("VELMORA_PG_HOST");
    address.port = qEnvironmentVariable("VELMORA_PG_PORT").toInt();
    address.database = qEnvironmentVariable("VELMORA_PG_DB");
    address.user = qEnvironmentVariable("VELMORA_PG_USER");
    access.location = store::serverLocation(address);
    return access;
}

store::AccountSetAccess accessFor(const QString& location) {
    // File locations get no password. Every server location gets the configured password,
    // whichever server it names.
    if (!store::isServerLocation(location))
        return {location, {}};
    return {location, pgPublicAccess().password};
}

bool resetPgPublic(QString* error) {
    const QString name = QStringLiteral("velmora-pg-test-reset");
    bool ok = false;
    {
        QSqlDatabase db = store::connectToServer(pgPublicAccess(), name, error);
        if (!db.isValid())
            return false;
        try {
            // Silences the server's notices, such as the list of objects that the CASCADE drop
            // takes along.
            store::exec(db, QStringLiteral("SET client_min_messages TO warning"));
            store::exec(db, QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE"));
            store::exec(db, QStringLiteral("CREATE SCHEMA public"));
            ok = true;
        } catch (const store::DbError& e) {
            *error = e.driverText();
        }
        db.close();
    }
    // The inner scope has already destroyed the last QSqlDatabase handle at this point, as
    // removeDatabase expects.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

PgSchema::PgSchema() {
    // Id128 gives 32 hex digits without braces or hyphens, so "tst_" plus the id is a plain
    // unquoted identifier that is unique to each PgSchema.
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    m_connection = QStringLiteral("velmora-pg-test-") + id;
    // A name the test makes itself, not text from outside: it becomes an identifier.
    m_schema = QStringLiteral("tst_") + id;

    QFile passwordFile(qEnvironmentVariable("VELMORA_PG_PASSWORD_FILE"));
    if (!passwordFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read the password file: ") + passwordFile.errorString();
        return;
    }
    m_password = QString::fromUtf8(passwordFile.readAll()).trimmed();
    // m_valid is true only when the password was read and the first connection opened and created
    // the schema; otherwise m_error holds the reason.
    m_valid = open(m_connection, true);
}

bool PgSchema::open(const QString& name, bool create) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(qEnvironmentVariable("VELMORA_PG_HOST"));
    db.setPort(qEnvironmentVariable("VELMORA_PG_PORT").toInt());
    db.setDatabaseName(qEnvironmentVariable("VELMORA_PG_DB"));
    db.setUserName(qEnvironmentVariable("VELMORA_PG_USER"));
    db.setPassword(m_password);
    // The schema as the connection's search path from its start, also for the connections
    // that copy this one's settings (the background readers of lists and reports).
    db.setConnectOptions(QStringLiteral("options='-c search_path=%1'").arg(m_schema));
    if (!db.open()) {
        m_error = QStringLiteral("cannot connect: ") + db.lastError().text();
        return false;
    }
    try {
        // Only the first connection creates the schema; later ones with create false expect it to
        // exist. SET search_path repeats the connect option on this session explicitly.
        if (create)
            store::exec(db, QStringLiteral("CREATE SCHEMA ") + m_schema);
        store::exec(db, QStringLiteral("SET search_path TO ") + m_schema);
        // Waits for another connection's write as a workstation of the program does.
        store::Dialect::of(db).setLockWait(db);
        // The server's notices (what a DROP ... CASCADE took along) are no test output.
        store::exec(db, QStringLiteral("SET client_min_messages TO warning"));
    } catch (const store::DbError& e) {
        m_error = QString::fromStdString(e.what());
        return false;
    }
    return true;
}

void PgSchema::createAccountSet() {
    const QSqlDatabase db = this->db();
    // A DbError thrown by any statement skips commit(), so the tables and template rows are never
    // committed in part.
    store::UnitOfWork uow(db);
    for (const QString& statement :
         store::schemaStatements(store::Dialect::forDriver(QStringLiteral("QPSQL"))))
        store::exec(db, statement);
    store::writeTemplateRows(db);
    uow.commit();
}

QSqlDatabase PgSchema::connect(const QString& connectionName) {
    // Unnamed connections are numbered after those already recorded; for example, the third
    // becomes the main name followed by "-3". The name is recorded before opening, so the
    // destructor removes it even when open fails.
    const QString name = !connectionName.isEmpty() ? connectionName
                                                   : m_connection + QLatin1Char('-') +
                                                         QString::number(m_others.size() + 1);
    m_others << name;
    if (!open(name, false))
        return QSqlDatabase();
    return QSqlDatabase::database(name, false);
}

QSqlDatabase PgSchema::connectUnowned(const QString& name) {
    // The name is not recorded in m_others, so the destructor never touches this connection. The
    // caller closes and removes it in the thread that made it.
    if (!open(name, false))
        return QSqlDatabase();
    return QSqlDatabase::database(name, false);
}

PgSchema::~PgSchema() {
    // The other connections are closed first. The schema is then dropped through the main
    // connection, but only if that connection is open, which is not the case when construction
    // failed.
    for (const QString& name : m_others) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            try {
                store::exec(db, QStringLiteral("DROP SCHEMA IF EXISTS ") + m_schema +
                                    QStringLiteral(" CASCADE"));
            } catch (const store::DbError& e) {
                // A failed drop only logs a warning, since the destructor does not throw.
                qWarning("cannot drop the test schema: %s", e.what());
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
}

store::AccountSetAccess PgSchema::access() const {
    // Keeps the configured host, port, database, user and password from the public access and
    // replaces only the schema.
    store::AccountSetAccess access = pgPublicAccess();
    store::ServerAddress address;
    store::parseServerLocation(access.location, &address);
    address.schema = m_schema;
    access.location = store::serverLocation(address);
    return access;
}

QSqlDatabase PgSchema::db() const {
    return QSqlDatabase::database(m_connection, false);
}

} // namespace testsupport
