#pragma once
// The PostgreSQL server the storage tests run on when one is configured: scripts/pg.sh
// starts a throwaway one and prints the environment (VELMORA_PG_HOST, _PORT, _DB, _USER and
// _PASSWORD_FILE, the file that holds the password). Each PgSchema is a connection that
// works in a schema of its own, made empty and dropped with everything in it at the end,
// so tests neither see nor leave anything of each other's.

#include "store/location.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace testsupport {

// Empty when a server is configured, else why the PostgreSQL cases are skipped.
QString pgSkipReason();

// The public schema of the configured test database as a server account-set location, with
// the password (store/location.h). The tests that open account sets by location work there
// (their ctest entries share the lock pg_public); the schema tests keep to schemas of their
// own.
store::AccountSetAccess pgPublicAccess();
// Empties the public schema. False with the reason in *error.
bool resetPgPublic(QString* error);
// What opens `location`: a file as it is, a server location of the test server with its
// password (read from the password file, never passed on a command line).
store::AccountSetAccess accessFor(const QString& location);

class PgSchema {
public:
    // Connects to the configured server and makes a new schema the connection's only one.
    PgSchema();
    ~PgSchema();
    PgSchema(const PgSchema&) = delete;
    PgSchema& operator=(const PgSchema&) = delete;

    bool isValid() const { return m_valid; }
    // Creates the account set's tables in the schema from the schema description and
    // writes the template rows, in one transaction. Throws store::DbError.
    void createAccountSet();
    // Another connection to the same schema, as a second workstation, under the connection
    // name `name` (a name of its own when empty); closed and removed with the PgSchema.
    // Invalid when it cannot connect (see errorString()).
    QSqlDatabase connect(const QString& name = QString());
    // The same for a connection that its caller closes and removes, in its own thread
    // (a connection belongs to the thread that made it).
    QSqlDatabase connectUnowned(const QString& name);
    // Why the connection or the schema could not be made.
    const QString& errorString() const { return m_error; }
    QSqlDatabase db() const;
    const QString& schema() const { return m_schema; }
    // The schema as a server account-set location, with the password.
    store::AccountSetAccess access() const;

private:
    // Opens the connection `name` to the server and makes the schema its search path
    // (`create`: creates the schema first). Sets m_error and returns false on failure.
    bool open(const QString& name, bool create);
    QString m_password;
    QStringList m_others;
    QString m_connection;
    QString m_schema;
    QString m_error;
    bool m_valid = false;
};

} // namespace testsupport
