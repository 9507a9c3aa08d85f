#pragma once
// Cases run over a table of engines: a fresh account set on each, an SQLite file always and
// a schema on the PostgreSQL server of tests/support/pgserver.h when one is configured (those
// rows skip otherwise). A case takes an "engine" column (see addEngineRows, or kEngines for
// rows of its own) and opens its account set with OPEN_ON, or gives the engine to a fixture
// (TempAccountSet, the documents' fixture) and checks it with REQUIRE_ACCOUNT_SET.

#include "tests/support/fixture.h"
#include "tests/support/pgserver.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

namespace testsupport {

// Adds the column "engine" and one row per engine. Called from a test class's
// initTestCase_data(), it runs every case of the class on each engine (globalEngine()).
void addEngineRows();
// The engine of the current global row of a test class whose initTestCase_data() calls
// addEngineRows().
Engine globalEngine();

// A fresh account set on one engine (see TempAccountSet(Engine)), with more connections
// to it as other workstations.
class AccountSetOn {
public:
    explicit AccountSetOn(const QString& engine) : m_set(engineNamed(engine)) {}
    AccountSetOn(const AccountSetOn&) = delete;
    AccountSetOn& operator=(const AccountSetOn&) = delete;

    const QString& skipReason() const { return m_set.skipReason(); }
    bool isValid() const { return m_set.isValid(); }
    QString errorString() const { return m_set.errorString(); }
    QSqlDatabase db() const { return m_set.db(); }
    TempAccountSet& set() { return m_set; }
    // The account-set file (SQLite); empty on the server.
    QString path() const { return m_set.path(); }
    // Another workstation's connection to the same account set, kept while this lives.
    QSqlDatabase connect();

private:
    TempAccountSet m_set;
    std::vector<std::unique_ptr<store::LoginContext>> m_others;
};

} // namespace testsupport

// Opens `var` on `engine`; skips the row when the engine is not configured.
#define OPEN_ON(var, engine)                                                                       \
    testsupport::AccountSetOn var(engine);                                                         \
    REQUIRE_ACCOUNT_SET(var)
