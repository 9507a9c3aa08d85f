/*
 * Builds a fresh account set for each storage test row. "sqlite" gets a temporary file copy, and
 * every other engine name gets a PostgreSQL schema. The db and connect methods serve whichever of
 * the two was made.
 */
#include "tests/store/engines.h"

#include "store/sql.h"

#include <QtTest>

namespace testsupport {

void addEngineRows() {
    QTest::addColumn<QString>("engine");
    for (const char* engine : kEngines)
        QTest::newRow(engine) << QString::fromLatin1(engine);
}

// Any name other than "sqlite" is treated as PostgreSQL. A DbError from createAccountSet becomes
// the error text, and m_valid stays false.
AccountSetOn::AccountSetOn(const QString& engine) {
    if (engine == QLatin1String("sqlite")) {
        m_file = std::make_unique<TempAccountSet>();
        m_valid = m_file->isValid();
        m_error = m_file->errorString();
        return;
    }
    m_skip = pgSkipReason();
    if (!m_skip.isEmpty())
        return;
    m_pg = std::make_unique<PgSchema>();
    m_error = m_pg->errorString();
    if (!m_pg->isValid())
        return;
    try {
        m_pg->createAccountSet();
        m_valid = true;
    } catch (const store::DbError& e) {
        m_error = QString::fromStdString(e.what());
    }
}

AccountSetOn::~AccountSetOn() = default;

QSqlDatabase AccountSetOn::db() const {
    // If the row was skipped, neither backend exists and a default QSqlDatabase is returned.
    return m_file ? m_file->db() : m_pg ? m_pg->db() : QSqlDatabase();
}

QString AccountSetOn::path() const {
    return m_file ? m_file->path() : QString();
}

// On SQLite each new context is kept in m_others, so its connection lives as long as this object.
QSqlDatabase AccountSetOn::connect() {
    if (m_pg)
        return m_pg->connect();
    m_others.push_back(m_file->connect());
    return m_others.back() ? m_others.back()->db() : QSqlDatabase();
}

} // namespace testsupport
