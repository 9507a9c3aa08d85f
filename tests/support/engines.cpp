/*
 * Engine-table helpers: one data row per engine, the current global engine, and extra workstation
 * connections.
 */
#include "tests/support/engines.h"

#include <QtTest>

namespace testsupport {

void addEngineRows() {
    QTest::addColumn<QString>("engine");
    for (const char* engine : kEngines)
        QTest::newRow(engine) << QString::fromLatin1(engine);
}

Engine globalEngine() {
    QFETCH_GLOBAL(QString, engine);
    return engineNamed(engine);
}

QSqlDatabase AccountSetOn::connect() {
    m_others.push_back(m_set.connect());
    // A failed connection is stored as null and yields an invalid QSqlDatabase.
    return m_others.back() ? m_others.back()->db() : QSqlDatabase();
}

} // namespace testsupport
