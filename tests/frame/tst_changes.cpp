// Change notification: a connection's notifier hears the tables of each committed write,
// nothing of a rolled-back one, and nothing of another connection's writes.

#include "frame/core/changes.h"
#include "store/changes.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <stdexcept>

using frame::ChangeNotifier;
using frame::Changes;
using store::exec;

namespace {

QStringList sorted(const QSet<QString>& tables) {
    // QSet iteration order is unspecified, so the names are sorted before they are compared with a
    // fixed list.
    QStringList list(tables.begin(), tables.end());
    std::sort(list.begin(), list.end());
    return list;
}

// The tables of each notification the spy saw.
QList<QStringList> told(const QSignalSpy& spy) {
    QList<QStringList> result;
    for (const QList<QVariant>& args : spy)
        result << sorted(args.at(0).value<Changes>().tables());
    return result;
}

} // namespace

// Every test function runs once for each engine row that initTestCase_data adds as global data.
class ChangesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void writtenTable_data();
    void writtenTable();
    void committedUnitTellsItsTables_data();
    void committedUnitTellsItsTables();
    void rolledBackUnitTellsNothing_data();
    void rolledBackUnitTellsNothing();
    void writeOutsideUnitTellsAtOnce();
    void otherConnectionIsNotTold();
    void notifierEndsWithItsConnection();
    void changesMatchInAnyCase();
};

void ChangesTest::initTestCase_data() {
    // Global data rows make each test below repeat per engine.
    testsupport::addEngineRows();
}

void ChangesTest::writtenTable_data() {
    // The expected table is lower-cased and stripped of quotes, brackets and schema. An empty
    // expectation means the statement writes no table.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::newRow("insert") << "INSERT INTO ShangPin (SpID) VALUES (?)"
                            << "shangpin";
    QTest::newRow("lower case, leading space") << "  insert into kucun values (1)"
                                               << "kucun";
    QTest::newRow("insert or replace") << "INSERT OR REPLACE INTO jxc (a) VALUES (1)"
                                       << "jxc";
    QTest::newRow("replace") << "REPLACE INTO KuCun (ckid) VALUES (?)"
                             << "kucun";
    QTest::newRow("update") << "UPDATE GonYinShang SET VJSJE=VJSJE+? WHERE GYSID=?"
                            << "gonyinshang";
    QTest::newRow("update or ignore") << "update or ignore KeHu set GYSM = ?"
                                      << "kehu";
    // A standalone ONLY after UPDATE is skipped.
    QTest::newRow("update only") << "UPDATE ONLY kehu SET a = 1"
                                 << "kehu";
    // Only the whole word is skipped: only_x stays the table name.
    QTest::newRow("table named like a keyword") << "UPDATE only_x SET a = 1"
                                                << "only_x";
    QTest::newRow("delete") << "DELETE FROM CHANGKU WHERE CKID = ?"
                            << "changku";
    QTest::newRow("delete from only") << "delete from only public.changku"
                                      << "changku";
    QTest::newRow("double quotes") << "INSERT INTO \"ShangPin\" (SpID) VALUES (?)"
                                   << "shangpin";
    // A doubled quote inside a quoted name is one quote, so "a""b" names a"b.
    QTest::newRow("quote in a quoted name") << "DELETE FROM \"a\"\"b\""
                                            << "a\"b";
    QTest::newRow("back quotes") << "UPDATE `KuCun` SET kcs = 0"
                                 << "kucun";
    QTest::newRow("brackets") << "DELETE FROM [jxc]"
                              << "jxc";
    QTest::newRow("schema prefix") << "INSERT INTO main.\"CHANGKU\" (CKID) VALUES ('1')"
                                   << "changku";
    // A leading line comment is skipped before the verb is looked for.
    QTest::newRow("comment first") << "-- the stock\nUPDATE KuCun SET kcs = 0"
                                   << "kucun";
    QTest::newRow("select") << "SELECT * FROM ShangPin"
                            << "";
    // A quoted "update" after SELECT does not make the statement a write.
    QTest::newRow("select of a column named update") << "SELECT \"update\" FROM t"
                                                     << "";
    QTest::newRow("pragma") << "PRAGMA user_version"
                            << "";
    QTest::newRow("begin") << "BEGIN IMMEDIATE"
                           << "";
    QTest::newRow("create") << "CREATE TABLE t (a INTEGER)"
                            << "";
    // DELETE without FROM yields no table.
    QTest::newRow("delete without from") << "DELETE t"
                                         << "";
}

void ChangesTest::writtenTable() {
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QCOMPARE(store::writtenTable(sql), table);
}

void ChangesTest::committedUnitTellsItsTables_data() {
    // Each row runs its statements in one unit, declares its touched tables, and expects one
    // notification at commit.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("touched"); // declared with UnitOfWork::touch
    QTest::addColumn<QStringList>("tables");  // told, sorted; empty: nothing told
    const QString warehouse =
        QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('07','七库')");
    QTest::newRow("insert") << QStringList{warehouse} << QStringList() << QStringList{"changku"};
    QTest::newRow("update")
        << QStringList{"UPDATE GonYinShang SET VJSJE = VJSJE + 1 WHERE GYSID = 'none'"}
        << QStringList() << QStringList{"gonyinshang"};
    QTest::newRow("delete") << QStringList{"DELETE FROM KuCun WHERE ckid = 'none'"} << QStringList()
                            << QStringList{"kucun"};
    QTest::newRow("quoted name")
        << QStringList{"INSERT INTO \"kucun\" (ckid, spid, kcs) VALUES ('07', 'P', 1)"}
        << QStringList() << QStringList{"kucun"};
    QTest::newRow("upsert")
        << QStringList{"INSERT INTO KuCun (ckid, spid, kcs) VALUES ('07', 'P', "
                       "1) ON CONFLICT (ckid, spid) DO UPDATE SET kcs = KuCun.kcs + 1"}
        << QStringList() << QStringList{"kucun"};
    // KuCun is written twice but named once, and the SELECT adds nothing. One notification holds
    // the three sorted names.
    QTest::newRow("several tables, one told once")
        << QStringList{warehouse, "INSERT INTO KuCun (ckid, spid, kcs) VALUES ('07', 'P', 1)",
                       "UPDATE KuCun SET kcs = 2 WHERE ckid = '07'",
                       "SELECT count(*) FROM ShangPin", "UPDATE GSXX SET year = year"}
        << QStringList() << QStringList{"changku", "gsxx", "kucun"};
    // A touched table that no statement wrote still appears, lower-cased, next to the written one.
    QTest::newRow("declared table")
        << QStringList{warehouse} << QStringList{"ShangPin"} << QStringList{"changku", "shangpin"};
    // A unit that only reads commits without any notification at all.
    QTest::newRow("reads only") << QStringList{"SELECT count(*) FROM CHANGKU"} << QStringList()
                                << QStringList();
}

void ChangesTest::committedUnitTellsItsTables() {
    QFETCH(QStringList, statements);
    QFETCH(QStringList, touched);
    QFETCH(QStringList, tables);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    const QSqlDatabase db = set.db();
    // The spy exists before the unit opens, so a notification at commit cannot be missed.
    QSignalSpy spy(ChangeNotifier::of(db), &ChangeNotifier::changed);
    {
        store::UnitOfWork work(db);
        for (const QString& sql : statements)
            exec(db, sql);
        for (const QString& table : touched)
            work.touch(table);
        // Nothing is told before the commit.
        QCOMPARE(spy.count(), 0);
        // The unit is destroyed at the closing brace after commit. Expecting exactly one list
        // shows that the destruction tells nothing more.
        work.commit();
    }
    // An empty expectation means no signal at all, not a signal carrying no tables.
    if (tables.isEmpty()) {
        QCOMPARE(spy.count(), 0);
        return;
    }
    QCOMPARE(told(spy), QList<QStringList>{tables});
}

void ChangesTest::rolledBackUnitTellsNothing_data() {
    // Three ways a unit ends without commit: leaving its scope, an exception unwinding it, or a
    // statement failing on the duplicate CKID '07'.
    QTest::addColumn<QString>("ending");
    QTest::newRow("destroyed without commit") << "return";
    QTest::newRow("exception") << "throw";
    QTest::newRow("failed statement") << "dberror";
}

void ChangesTest::rolledBackUnitTellsNothing() {
    QFETCH(QString, ending);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    const QSqlDatabase db = set.db();
    QSignalSpy spy(ChangeNotifier::of(db), &ChangeNotifier::changed);
    // The lambda gives the unit a scope that ends in each of the three ways.
    auto action = [&] {
        store::UnitOfWork work(db);
        exec(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('07','七库')"));
        work.touch(QStringLiteral("ShangPin"));
        if (ending == QLatin1String("throw"))
            throw std::runtime_error("stop");
        // CKID '07' was inserted just above in this unit, so this second insert fails.
        if (ending == QLatin1String("dberror"))
            exec(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('07','重复')"));
    };
    // Exceptions are swallowed so that the checks run after every ending.
    try {
        action();
    } catch (const std::exception&) {
    }
    QCOMPARE(spy.count(), 0);
    // A count of zero shows the insert was rolled back, not merely left unannounced.
    QCOMPARE(
        store::scalar(db, QStringLiteral("SELECT count(*) FROM CHANGKU WHERE CKID='07'")).toInt(),
        0);
    // The next unit tells its own tables only, none of the rolled-back one.
    store::UnitOfWork next(db);
    exec(db, QStringLiteral("INSERT INTO KuCun (ckid, spid, kcs) VALUES ('07', 'P', 1)"));
    next.commit();
    // Neither changku nor the touched ShangPin from the rolled-back unit may leak into the next
    // commit's tables.
    QCOMPARE(told(spy), QList<QStringList>{{QStringLiteral("kucun")}});
}

void ChangesTest::writeOutsideUnitTellsAtOnce() {
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    const QSqlDatabase db = set.db();
    QSignalSpy spy(ChangeNotifier::of(db), &ChangeNotifier::changed);
    // Outside a unit a read tells nothing, and each successful write tells at once.
    exec(db, QStringLiteral("SELECT count(*) FROM CHANGKU"));
    QCOMPARE(spy.count(), 0);
    exec(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('07','七库')"));
    QCOMPARE(told(spy), QList<QStringList>{{QStringLiteral("changku")}});
    // A prepared statement run again tells again; a failing one tells nothing.
    QSqlQuery update =
        store::prepare(db, QStringLiteral("UPDATE KuCun SET kcs = ? WHERE ckid = ?"));
    update.addBindValue(1);
    update.addBindValue(QStringLiteral("07"));
    // A statement run through execPrepared tells its table just as exec does.
    store::execPrepared(update);
    // The failing duplicate adds no notification, so exactly two are expected.
    QVERIFY_THROWS_EXCEPTION(
        store::DbError,
        exec(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('07','重复')")));
    QCOMPARE(told(spy),
             (QList<QStringList>{{QStringLiteral("changku")}, {QStringLiteral("kucun")}}));
}

void ChangesTest::otherConnectionIsNotTold() {
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    auto other = set.connect();
    QVERIFY(other);
    // Each connection has its own notifier, so a write is heard only by the connection that made
    // it.
    QVERIFY(ChangeNotifier::of(set.db()) != ChangeNotifier::of(other->db()));
    QSignalSpy mine(ChangeNotifier::of(set.db()), &ChangeNotifier::changed);
    QSignalSpy theirs(ChangeNotifier::of(other->db()), &ChangeNotifier::changed);
    {
        store::UnitOfWork work(other->db());
        exec(other->db(), QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('07','七库')"));
        work.commit();
    }
    // The other connection's commit reaches its own notifier only.
    QCOMPARE(mine.count(), 0);
    QCOMPARE(told(theirs), QList<QStringList>{{QStringLiteral("changku")}});
    // While one connection holds a unit open, a write of the other is its own.
    {
        store::UnitOfWork work(set.db());
        exec(set.db(), QStringLiteral("UPDATE GSXX SET year = year"));
        work.commit();
    }
    QCOMPARE(told(mine), QList<QStringList>{{QStringLiteral("gsxx")}});
    // The count stays at 1, so the first connection's write never reached the other's notifier.
    QCOMPARE(theirs.count(), 1);
}

void ChangesTest::notifierEndsWithItsConnection() {
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    auto other = set.connect();
    QVERIFY(other);
    const QString name = other->connectionName();
    // The QPointer becomes null when the notifier is destroyed.
    QPointer<ChangeNotifier> notifier = ChangeNotifier::of(name);
    // Kept while the name is closed and opened again.
    set.closeHere(*other);
    QString error;
    QVERIFY2(set.openHere(*other, &error), qPrintable(error));
    QCOMPARE(ChangeNotifier::of(name), notifier.data());
    // Releasing the other connection destroys its notifier as well.
    other.reset();
    QVERIFY(notifier.isNull());

    // Dropped on request: a new one hears the next commit, the old one is gone.
    QPointer<ChangeNotifier> first = ChangeNotifier::of(set.db());
    // Dropping destroys the notifier for that name. The next ChangeNotifier::of call makes a fresh
    // one, which the spy then watches.
    ChangeNotifier::drop(set.ctx().connectionName());
    QVERIFY(first.isNull());
    QSignalSpy spy(ChangeNotifier::of(set.db()), &ChangeNotifier::changed);
    store::UnitOfWork work(set.db());
    exec(set.db(), QStringLiteral("DELETE FROM CHANGKU WHERE CKID = 'none'"));
    work.commit();
    // A DELETE that removed no row still tells once, because notification follows the written
    // table, not the rows affected.
    QCOMPARE(spy.count(), 1);
}

void ChangesTest::changesMatchInAnyCase() {
    // Names are held lower-case, and touches compares them regardless of case.
    const Changes changes(QSet<QString>{QStringLiteral("shangpin"), QStringLiteral("kucun")});
    QVERIFY(changes.touches(QStringLiteral("ShangPin")));
    QVERIFY(!changes.touches(QStringLiteral("SPFL")));
    QVERIFY(changes.touchesAny({QStringLiteral("SPFL"), QStringLiteral("KuCun")}));
    // An empty name matches nothing.
    QVERIFY(!changes.touchesAny({QString(), QStringLiteral("CHANGKU")}));

    // A listener hears only the tables it names.
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QObject receiver;
    int products = 0;
    // The callback fires only for commits that touch ShangPin, in any case.
    frame::onTablesChanged(set.ctx().connectionName(), {QStringLiteral("ShangPin")}, &receiver,
                           [&products] { ++products; });
    for (const QString& sql : {QStringLiteral("UPDATE ShangPin SET SPM = SPM"),
                               QStringLiteral("UPDATE CHANGKU SET CKMC = CKMC")}) {
        store::UnitOfWork work(set.db());
        exec(set.db(), sql);
        work.commit();
    }
    QCOMPARE(products, 1);
}

QTEST_GUILESS_MAIN(ChangesTest)
#include "tst_changes.moc"
