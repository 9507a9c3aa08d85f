#pragma once
// Shared test fixture: a fresh account set copied from the built template into a temporary
// folder, connections to it (one per simulated workstation), and builders that write master
// records and raw document rows in a line.

#include "store/logincontext.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <memory>

namespace testsupport {

// The template produced by the build.
QString builtTemplatePath();
// The demo account set produced by the build.
QString builtDemoPath();

class PgSchema;

// The engines an account set of the tests lives on, by the names the rows of two-engine
// cases carry ("sqlite", "postgres").
enum class Engine { SQLite, PostgreSQL };
constexpr const char* kEngines[] = {"sqlite", "postgres"};
Engine engineNamed(const QString& name);

class TempAccountSet {
public:
    // Copies `source` (the template by default) into a new temporary folder and opens it.
    explicit TempAccountSet(const QString& source = builtTemplatePath());
    // A fresh account set on `engine`: a copy of the template file, or a server account set
    // as the program creates one (tables, template rows, mark) in a schema of its own on the
    // PostgreSQL server of tests/support/pgserver.h (when none is configured, skipReason()
    // says so).
    explicit TempAccountSet(Engine engine);
    // A fresh account set on `engine` with the rows of the account-set file `source` (the
    // demo, say): a copy of the file, or a server account set in a schema of its own
    // restored from the file as the program restores a backup there.
    TempAccountSet(Engine engine, const QString& source);
    ~TempAccountSet();
    TempAccountSet(const TempAccountSet&) = delete;
    TempAccountSet& operator=(const TempAccountSet&) = delete;

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    // Why the engine is not there to test (no PostgreSQL server configured), else empty.
    const QString& skipReason() const { return m_skip; }
    Engine engine() const { return m_engine; }
    // The account-set file; empty on the server.
    const QString& path() const { return m_path; }
    // What opens the account set by its location, as the program opens one: the file, or
    // the server location of its schema with the password.
    store::AccountSetAccess access() const;
    // What the program opens the account set by: the file's path, or the server location
    // of its schema (accessFor() of tests/support/pgserver.h adds the password).
    QString location() const;
    QString folder() const { return m_dir.path(); }

    // The first workstation's connection.
    store::LoginContext& ctx() { return *m_ctx; }
    QSqlDatabase db() const { return m_ctx->db(); }

    // Another workstation on the same account set.
    std::unique_ptr<store::LoginContext> connect();
    // Opens `ctx` on the account set in the calling thread (a workstation of its own in a
    // thread); closeHere() closes it again in the same thread. False, with the reason in
    // *error, when it cannot.
    bool openHere(store::LoginContext& ctx, QString* error);
    void closeHere(store::LoginContext& ctx);

private:
    void openCopy(const QString& source);
    void openOnServer(const QString& source);
    QTemporaryDir m_dir;
    QString m_path;
    Engine m_engine = Engine::SQLite;
    std::unique_ptr<store::LoginContext> m_ctx;
    // The server's schema; destroyed before the contexts, whose connections it closes.
    std::unique_ptr<PgSchema> m_pg;
    bool m_valid = false;
    QString m_error;
    QString m_skip;
};

// Skips the current row when `set` (a TempAccountSet or a fixture with skipReason()) has no
// engine to run on, and fails it when the account set could not be made.
#define REQUIRE_ACCOUNT_SET(set)                                                                   \
    do {                                                                                           \
        if (!(set).skipReason().isEmpty())                                                         \
            QSKIP(qPrintable((set).skipReason()));                                                 \
        QVERIFY2((set).isValid(), qPrintable((set).errorString()));                                \
    } while (false)

struct LineSpec {
    QString spid;
    double sl = 0;
    double jg = 0;
};

// A stock document or order written as raw rows (header and lines), without postings.
struct DocumentSpec {
    QString headerTable = QStringLiteral("rukudH");
    QString lineTable = QStringLiteral("rukud");
    QString number;
    int lx = 1;
    QDate date = QDate(2026, 1, 15);
    int period = 1;
    QString ckid;
    QString cckid; // transfers only
    QString gysid;
    QString ywyid;
    QString maker = QStringLiteral("001");
    int zt = 0;
    int sfjs = 0;
    int qtrkcode = 0; // 0: leave empty
    QString memo;
    QVector<LineSpec> lines;
};

// Builders throw store::DbError when a write fails.
class Builder {
public:
    explicit Builder(const QSqlDatabase& db) : m_db(db) {}

    Builder& category(const QString& table, const QString& code, const QString& name, int level);
    Builder& product(const QString& code, const QString& name, const QString& category = {},
                     const QString& unit = QStringLiteral("个"), double price = 0,
                     double salePrice = 0);
    Builder& supplier(const QString& code, const QString& name, const QString& type = {});
    Builder& customer(const QString& code, const QString& name, const QString& type = {});
    Builder& warehouse(const QString& code, const QString& name);
    Builder& salesman(const QString& code, const QString& name, const QString& type = {});
    // A user with the given rights granted (every right when `rights` is empty and
    // `allRights` is true).
    Builder& user(const QString& id, const QString& name, const QString& password,
                  bool allRights = true, const QStringList& withdrawn = {});
    Builder& stock(const QString& ckid, const QString& spid, double kcs);
    // A ledger row: qcsl, qcje, rksl, rkje, xssl, xsje, qtrksl, qtrkje, qtcksl, qtckje.
    Builder& ledger(int period, const QString& ckid, const QString& spid,
                    const QVector<double>& values);
    Builder& document(const DocumentSpec& doc);
    // Rewrites the twelve periods to the months of `year`, closing those before `current`.
    Builder& periods(int year, int current = 1);
    Builder& enabled(bool on = true);

private:
    QSqlDatabase m_db;
};

// Makes every INSERT, UPDATE and DELETE on `table` fail until the guard is gone: a failure
// in the middle of an action.
class FailingTable {
public:
    FailingTable(const QSqlDatabase& db, const QString& table);
    ~FailingTable();
    FailingTable(const FailingTable&) = delete;
    FailingTable& operator=(const FailingTable&) = delete;

private:
    QSqlDatabase m_db;
    QString m_table;
};

// Fills the login state of `ctx` as a login of system (user 001) on `loginDate` leaves it in
// an enabled account set: `period` of the login date's year is current, a month long from
// its first day.
void logInAsSystem(store::LoginContext& ctx, const QDate& loginDate, int period);

// The ledger rows of `period` as "ckid/spid=qcsl,qcje,rksl,...,qtckje" joined by "; ", in
// warehouse and product order (numbers with up to 12 significant digits).
QString ledgerText(const QSqlDatabase& db, int period);

// The rows each query returns, as text ("a|b|c" per row, a null as empty text, "--" after
// each query), to compare everything an action may change before and after it.
QString snapshotOf(const QSqlDatabase& db, const QStringList& queries);

} // namespace testsupport
