// One user action is one transaction: written whole or not at all.

#include "store/sql.h"
#include "tests/support/fixture.h"

#include <QtTest>
#include <stdexcept>

using store::exec;
using store::scalar;

class UnitOfWorkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outcome_data();
    void outcome();
    void failedStatementCarriesText();
    void writeLockIsTakenAtBegin();
};

void UnitOfWorkTest::outcome_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("commit") << "commit" << 2;
    QTest::newRow("exception") << "throw" << 0;
    QTest::newRow("no commit") << "return" << 0;
    QTest::newRow("database error") << "dberror" << 0;
}

void UnitOfWorkTest::outcome() {
    QFETCH(QString, ending);
    QFETCH(int, rowsAfter);
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    QSqlDatabase db = set.db();
    auto action = [&] {
        store::UnitOfWork uow(db);
        exec(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('01','一库')"));
        exec(db, QStringLiteral("INSERT INTO KuCun (ckid, spid, kcs) VALUES ('01','A',3)"));
        if (ending == QLatin1String("throw"))
            throw std::runtime_error("stop");
        if (ending == QLatin1String("dberror"))
            exec(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('01','重复')"));
        if (ending == QLatin1String("commit"))
            uow.commit();
    };
    try {
        action();
    } catch (const std::exception&) {
    }
    const int rows = scalar(db, QStringLiteral("SELECT (SELECT count(*) FROM CHANGKU)+(SELECT count(*) FROM KuCun)")).toInt();
    QCOMPARE(rows, rowsAfter);
    // The connection is usable for the next action.
    store::UnitOfWork next(db);
    exec(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('09','后来')"));
    next.commit();
}

void UnitOfWorkTest::failedStatementCarriesText() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    try {
        exec(set.db(), QStringLiteral("SELECT nosuchcolumn FROM KuCun"));
        QFAIL("no error raised");
    } catch (const store::DbError& e) {
        QVERIFY(e.statement().contains(QStringLiteral("nosuchcolumn")));
        QVERIFY(!e.driverText().isEmpty());
    }
}

void UnitOfWorkTest::writeLockIsTakenAtBegin() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    auto other = set.connect();
    QVERIFY(other);
    exec(other->db(), QStringLiteral("PRAGMA busy_timeout=50"));
    store::UnitOfWork first(set.db());
    // A second workstation cannot begin its own write while the first one holds the lock...
    QVERIFY_THROWS_EXCEPTION(store::DbError, store::UnitOfWork(other->db()));
    // ...but can still read the committed state.
    QCOMPARE(scalar(other->db(), QStringLiteral("SELECT count(*) FROM netkey")).toInt(), 9);
    first.commit();
    store::UnitOfWork second(other->db());
    second.commit();
}

QTEST_GUILESS_MAIN(UnitOfWorkTest)
#include "tst_unitofwork.moc"
