// One user action is one transaction: written whole or not at all, on each engine. The
// statement helpers store and compare every bound text literally.

#include "store/sql.h"
#include "store/templatedata.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QSqlQuery>
#include <QtTest>
#include <stdexcept>

using store::exec;
using store::scalar;

class UnitOfWorkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outcome_data();
    void outcome();
    void failedStatementCarriesText_data();
    void failedStatementCarriesText();
    void writeLockIsTakenAtBegin();
    void textBoundLiterally_data();
    void textBoundLiterally();
};

void UnitOfWorkTest::outcome_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("rowsAfter");
    const struct {
        const char* name;
        const char* ending;
        int rowsAfter;
    } cases[] = {{"commit", "commit", 2},
                 {"exception", "throw", 0},
                 {"no commit", "return", 0},
                 {"database error", "dberror", 0}};
    for (const char* engine : testsupport::kEngines)
        for (const auto& c : cases)
            QTest::addRow("%s: %s", engine, c.name)
                << QString::fromLatin1(engine) << QString::fromLatin1(c.ending) << c.rowsAfter;
}

void UnitOfWorkTest::outcome() {
    QFETCH(QString, engine);
    QFETCH(QString, ending);
    QFETCH(int, rowsAfter);
    OPEN_ON(set, engine);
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
    const int rows =
        scalar(db,
               QStringLiteral("SELECT (SELECT count(*) FROM CHANGKU)+(SELECT count(*) FROM KuCun)"))
            .toInt();
    QCOMPARE(rows, rowsAfter);
    // The connection is usable for the next action.
    store::UnitOfWork next(db);
    exec(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('09','后来')"));
    next.commit();
}

void UnitOfWorkTest::failedStatementCarriesText_data() {
    testsupport::addEngineRows();
}

void UnitOfWorkTest::failedStatementCarriesText() {
    QFETCH(QString, engine);
    OPEN_ON(set, engine);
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
    QCOMPARE(scalar(other->db(), QStringLiteral("SELECT count(*) FROM netkey")).toInt(),
             int(store::moduleLockKinds().size()));
    first.commit();
    store::UnitOfWork second(other->db());
    second.commit();
}

void UnitOfWorkTest::textBoundLiterally_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    const QString plain = QStringLiteral("一库");
    const QChar mark(0xfeff), swapped(0xfffe), replacement(0xfffd);
    QTest::newRow("plain") << plain << plain;
    QTest::newRow("U+FEFF first") << mark + plain << mark + plain;
    QTest::newRow("U+FEFF alone") << QString(mark) << QString(mark);
    QTest::newRow("two U+FEFF") << QString(2, mark) << QString(2, mark);
    QTest::newRow("outside the BMP")
        << QStringLiteral("\U0001F600库") << QStringLiteral("\U0001F600库");
    // What SQLite cannot give back: the noncharacters and unpaired surrogates are kept as the
    // replacement character, which is what it reads them as.
    QTest::newRow("U+FFFE first") << swapped + plain << replacement + plain;
    QTest::newRow("U+FFFE alone") << QString(swapped) << QString(replacement);
    QTest::newRow("U+FFFF inside") << plain + QChar(0xffff) + plain << plain + replacement + plain;
    QTest::newRow("unpaired surrogates")
        << QString(QChar(0xdc00)) + plain + QChar(0xd800) << replacement + plain + replacement;
}

// A text is stored as it is (or as the replacement character where SQLite cannot keep it),
// read back as stored, found by the text itself, and bound again as it is when the prepared
// statement runs once more; the query keeps the values as they were bound. A text that begins
// with U+FEFF is no byte-order mark to SQLite here.
void UnitOfWorkTest::textBoundLiterally() {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const QSqlDatabase db = set.db();
    QSqlQuery insert =
        store::prepare(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES (?, ?)"));
    insert.bindValue(0, QStringLiteral("A1"));
    insert.bindValue(1, text);
    store::execPrepared(insert);
    QCOMPARE(insert.boundValues(), (QVariantList{QStringLiteral("A1"), text}));
    insert.bindValue(0, QStringLiteral("A2"));
    store::execPrepared(insert);
    QCOMPARE(store::column(db, QStringLiteral("SELECT CKMC FROM CHANGKU ORDER BY CKID")),
             QStringList({stored, stored}));
    for (const QString& key : {text, stored})
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM CHANGKU WHERE CKMC = ?"), {key})
                     .toInt(),
                 2);
    QCOMPARE(scalar(db, QStringLiteral("SELECT length(CAST(CKMC AS BLOB)) FROM CHANGKU")).toInt(),
             stored.toUtf8().size());
}

QTEST_GUILESS_MAIN(UnitOfWorkTest)
#include "tst_unitofwork.moc"
