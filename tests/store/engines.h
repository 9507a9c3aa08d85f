#pragma once
// Storage cases run over a table of connections: a fresh account set on each engine, an
// SQLite file always and a schema on the PostgreSQL server of tests/store/pgserver.h when
// one is configured (those rows skip otherwise). A case takes an "engine" column (see
// addEngineRows, or kEngines for rows of its own) and opens its account set with OPEN_ON.

#include "tests/store/pgserver.h"
#include "tests/support/fixture.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

namespace testsupport {

// The engines, as the first part of every row name.
constexpr const char* kEngines[] = {"sqlite", "postgres"};

// Adds the column "engine" and one row per engine.
void addEngineRows();

// A fresh account set on one engine: a copy of the template file, or the schema and the
// template rows in a schema of its own on the PostgreSQL server.
class AccountSetOn {
public:
    explicit AccountSetOn(const QString& engine);
    ~AccountSetOn();
    AccountSetOn(const AccountSetOn&) = delete;
    AccountSetOn& operator=(const AccountSetOn&) = delete;

    // Why the engine is not there to test (no PostgreSQL server configured), else empty.
    const QString& skipReason() const { return m_skip; }
    bool isValid() const { return m_valid; }
    const QString& errorString() const { return m_error; }
    QSqlDatabase db() const;
    // The account-set file (SQLite); empty on the server.
    QString path() const;
    // Another workstation's connection to the same account set.
    QSqlDatabase connect();

private:
    std::unique_ptr<TempAccountSet> m_file;
    std::vector<std::unique_ptr<store::LoginContext>> m_others;
    std::unique_ptr<PgSchema> m_pg;
    QString m_skip;
    QString m_error;
    bool m_valid = false;
};

} // namespace testsupport

// Opens `var` on `engine`; skips the row when the engine is not configured.
#define OPEN_ON(var, engine)                                                                       \
    testsupport::AccountSetOn var(engine);                                                         \
    if (!var.skipReason().isEmpty())                                                               \
        QSKIP(qPrintable(var.skipReason()));                                                       \
    QVERIFY2(var.isValid(), qPrintable(var.errorString()))
