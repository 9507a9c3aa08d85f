// Company row, period dates of the enabling wizard, the copy of master data from another
// account set, and the enabling itself.

#include "company/company.h"
#include "shell/loginrules.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using testsupport::Builder;
using testsupport::DocumentSpec;
using testsupport::TempAccountSet;

namespace {

// Every row of the ten master tables, as text, in the order the rows were written where the
// engine keeps one (a file), else in the order of their keys.
QString dumpMasters(const QSqlDatabase& db) {
    // Each table is written as its name on a line, then one line per row, so two dumps compare
    // equal only when the same tables hold the same rows in the same order.
    QString out;
    // The table order comes from company::masterDataTables(), so dumps of the source and the
    // target list their tables in the same sequence.
    for (const QString& table : company::masterDataTables()) {
        QStringList key;
        // Key columns are passed through the dialect's portable names so the ORDER BY clause works
        // on each engine.
        for (const QString& column : store::schemaTable(table)->primaryKey)
            key << store::Dialect::portableName(column);
        QSqlQuery q = store::exec(db, QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                          .arg(store::Dialect::portableName(table),
                                               store::Dialect::of(db).insertionOrder(key)));
        out += table + QLatin1Char('\n');
        while (q.next()) {
            QStringList cells;
            // Every column of the row is taken, in the order the SELECT * returns them.
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

// One jxc row as ledger() reads it: the two key columns and the two opening values, in the order
// of the SELECT.
struct LedgerRow {
    QString ckid;
    QString spid;
    double qcsl;
    double qcje;
};

// Reads the whole jxc table sorted by ckid and spid, so callers can compare rows by position; with
// otherPeriods null, the count is skipped.
QVector<LedgerRow> ledger(const QSqlDatabase& db, int* otherPeriods = nullptr) {
    QVector<LedgerRow> rows;
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT ckid, spid, qcsl, qcje, kjqj, "
                                                 "rksl + xssl + qtrksl + qtcksl FROM jxc "
                                                 "ORDER BY ckid, spid"));
    int others = 0;
    while (q.next()) {
        rows << LedgerRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(),
                          q.value(3).toDouble()};
        // A row counts as other when it is not in period 1 or has any movement, e.g. a row with
        // kjqj 3, or one with rksl 5. If any of the four movement columns is NULL the sum is NULL,
        // which reads as 0 and does not count.
        if (q.value(4).toInt() != 1 || q.value(5).toDouble() != 0)
            ++others;
    }
    // otherPeriods is written only after the loop, so it holds the total for the whole table.
    if (otherPeriods)
        *otherPeriods = others;
    return rows;
}

// True when the qy column of GSXX is nonzero; a NULL value reads as 0 and gives false.
bool enabledFlag(const QSqlDatabase& db) {
    return store::scalar(db, QStringLiteral("SELECT qy FROM GSXX")).toInt() != 0;
}

// Builds a document with salesman Y1 whose state is zt and whose kind is lx. In the data rows, zt
// 0 marks a carried document and zt 4 a voided one. The default lx 3 goes with the qcjc numbers,
// while kinds 1 and 2 go with the cgrk and qtrk numbers.
DocumentSpec opening(const QString& number, const QString& ckid, int zt,
                     QVector<testsupport::LineSpec> lines, int lx = 3) {
    DocumentSpec doc;
    doc.number = number;
    doc.lx = lx;
    doc.ckid = ckid;
    doc.ywyid = QStringLiteral("Y1");
    doc.zt = zt;
    doc.lines = std::move(lines);
    return doc;
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry a vector of documents as a data column.
Q_DECLARE_METATYPE(QVector<DocumentSpec>)

class CompanyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Global data: each test function runs once for every engine row that addEngineRows() adds,
    // and globalEngine() then names the engine of the current row.
    void initTestCase_data();
    void companyRoundTrip();

    void recomputeFollowsTheYear_data();
    void recomputeFollowsTheYear();
    void recomputeKeepsHandEditedDays();
    void recomputeRefusesBadBox_data();
    void recomputeRefusesBadBox();
    void parseDateAndYear_data();
    void parseDateAndYear();
    void periodBoxesEndingBeforeStart();
    void writePeriodsInOrder();

    void enable_data();
    void enable();
    void enableStopsOnIncompleteLine();

    void copyReplacesMastersAndUsers();
    void copyFromBadFileChangesNothing_data();
    void copyFromBadFileChangesNothing();
};

void CompanyTest::initTestCase_data() {
    testsupport::addEngineRows();
}

// Writes every company field and the year, then reads them back on the current engine. The set is
// never enabled, so the flag must read false.
void CompanyTest::companyRoundTrip() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    company::CompanyInfo info;
    info.fullName = QStringLiteral("泽恩贸易有限公司");
    info.address = QStringLiteral("长江路8号");
    info.phone = QStringLiteral("010-1234567");
    info.email = QStringLiteral("info@example.com");
    info.postCode = QStringLiteral("100000");
    company::writeCompany(set.db(), info);
    company::writeCompanyYear(set.db(), QStringLiteral("2004"));
    const company::CompanyInfo read = company::readCompany(set.db());
    QCOMPARE(read.fullName, info.fullName);
    QCOMPARE(read.address, info.address);
    QCOMPARE(read.phone, info.phone);
    QCOMPARE(read.email, info.email);
    QCOMPARE(read.postCode, info.postCode);
    QCOMPARE(read.year, QStringLiteral("2004"));
    QVERIFY(!read.enabled);
    // Still exactly one company row.
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM GSXX")).toInt(), 1);
}

// Leap years follow the calendar rule: divisible by 4, except centuries, unless divisible by 400.
// So 2000 has a 29th of February, while 1900 and 2100 do not.
void CompanyTest::recomputeFollowsTheYear_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("februaryEnd");
    QTest::newRow("2003") << 2003 << "2003-02-28";
    QTest::newRow("2004 leap") << 2004 << "2004-02-29";
    QTest::newRow("2000 leap century") << 2000 << "2000-02-29";
    QTest::newRow("1900 common century") << 1900 << "1900-02-28";
    QTest::newRow("2100 common century") << 2100 << "2100-02-28";
}

void CompanyTest::recomputeFollowsTheYear() {
    QFETCH(int, year);
    QFETCH(QString, februaryEnd);
    // Starting from the default boxes of a common year means that only the recompute can produce a
    // leap day.
    QStringList boxes = company::defaultPeriodBoxes(2003);
    QCOMPARE(boxes.size(), company::kPeriodBoxCount);
    QCOMPARE(boxes.first(), QStringLiteral("2003-01-01"));
    // Box 3 is the end of period 2. Even indices are period starts and odd indices are ends, so
    // box 2k is the start of period k+1.
    QCOMPARE(boxes.at(3), QStringLiteral("2003-02-28"));
    QVERIFY(company::recomputePeriodBoxes(boxes, year));
    QCOMPARE(boxes.at(3), februaryEnd);
    // From the starting boxes the result is exactly the calendar months of the year.
    QCOMPARE(boxes, company::defaultPeriodBoxes(year));
}

// A start box keeps its month and day in the new year, and each inner end becomes the day before
// the next start. Box 4 of March 5th gives box 3 of March 4th. Box 2 of February 29th clamps to
// the 28th in 2005, so box 1 becomes the 27th. Box 5 follows April 1st in box 6 and becomes March
// 31st, while the last end box 23 keeps its day.
void CompanyTest::recomputeKeepsHandEditedDays() {
    QStringList boxes = company::defaultPeriodBoxes(2004);
    boxes[2] = QStringLiteral("2004-02-29");  // period 2 starts on a leap day
    boxes[4] = QStringLiteral("2004-03-05");  // period 3 starts on the 5th
    boxes[23] = QStringLiteral("2004-12-25"); // the last period ends early
    boxes[5] = QStringLiteral("2004-03-20");  // an end box is recomputed, not kept
    QVERIFY(company::recomputePeriodBoxes(boxes, 2005));
    QCOMPARE(boxes.at(1), QStringLiteral("2005-02-27")); // day before the new start
    QCOMPARE(boxes.at(2), QStringLiteral("2005-02-28")); // no 29th in 2005
    QCOMPARE(boxes.at(3), QStringLiteral("2005-03-04"));
    QCOMPARE(boxes.at(4), QStringLiteral("2005-03-05"));
    QCOMPARE(boxes.at(5), QStringLiteral("2005-03-31"));
    QCOMPARE(boxes.at(23), QStringLiteral("2005-12-25"));
}

void CompanyTest::recomputeRefusesBadBox_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("first start not a date") << 0 << "abc" << false;
    QTest::newRow("start with month 13") << 4 << "2003-13-01" << false;
    QTest::newRow("last end empty") << 23 << "" << false;
    QTest::newRow("slashes") << 10 << "2003/06/01" << false;
    // An end box other than the last is not read: it is recomputed from the next start.
    QTest::newRow("inner end not read") << 1 << "garbage" << true;
}

// On failure, bad receives the index of the offending box and the list is left exactly as it was,
// with no partial rewrite. On success only the unread inner end differed, so the result equals the
// plain 2004 defaults.
void CompanyTest::recomputeRefusesBadBox() {
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QStringList boxes = company::defaultPeriodBoxes(2003);
    boxes[box] = text;
    const QStringList before = boxes;
    // Starting at -1 makes a failing call that never sets bad show up in the comparison.
    int bad = -1;
    QCOMPARE(company::recomputePeriodBoxes(boxes, 2004, &bad), ok);
    if (ok) {
        QCOMPARE(boxes, company::defaultPeriodBoxes(2004));
    } else {
        QCOMPARE(bad, box);
        QCOMPARE(boxes, before);
    }
}

// An invalid QDate means the text is not a period date, and year 0 means it is not a wizard year.
// Each row is checked against both parsers, so a year alone is never taken as a date, and a full
// date is never taken as a year.
void CompanyTest::parseDateAndYear_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("year");
    QTest::newRow("iso") << "2003-01-05" << QDate(2003, 1, 5) << 0;
    QTest::newRow("short month and day") << "2003-1-5" << QDate(2003, 1, 5) << 0;
    QTest::newRow("blanks around") << " 2004-02-29 " << QDate(2004, 2, 29) << 0;
    QTest::newRow("no 29th in 2003") << "2003-02-29" << QDate() << 0;
    QTest::newRow("year zero") << "0000-01-01" << QDate() << 0;
    QTest::newRow("two-digit year") << "03-01-05" << QDate() << 0;
    QTest::newRow("empty") << "" << QDate() << 0;
    QTest::newRow("year 2004") << "2004" << QDate() << 2004;
    QTest::newRow("year 0000") << "0000" << QDate() << 0;
    QTest::newRow("three digits") << "204" << QDate() << 0;
    QTest::newRow("five digits") << "20045" << QDate() << 0;
}

void CompanyTest::parseDateAndYear() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(int, year);
    QCOMPARE(company::parsePeriodDate(text), date);
    QCOMPARE(company::parseWizardYear(text), year);
}

// Box 7 is the end of period 4. Setting it to a day before that period's start must fail on
// exactly that box and leave the output vector empty.
void CompanyTest::periodBoxesEndingBeforeStart() {
    QStringList boxes = company::defaultPeriodBoxes(2004);
    boxes[7] = QStringLiteral("2004-03-31"); // period 4 (April) ends in March
    int bad = -1;
    QVector<company::PeriodDates> periods;
    QVERIFY(!company::parsePeriodBoxes(boxes, &periods, &bad));
    QCOMPARE(bad, 7);
    QVERIFY(periods.isEmpty());
    boxes[7] = QStringLiteral("2004-04-30");
    // Once the box is fixed, parsing gives twelve periods, and period 2 ends on the leap day taken
    // from the defaults.
    QVERIFY(company::parsePeriodBoxes(boxes, &periods, &bad));
    QCOMPARE(periods.size(), 12);
    QCOMPARE(periods.at(1).end, QDate(2004, 2, 29));
}

// writePeriods must store one KJQJ row per period, numbered from 1 and not closed (JZ 0). The
// counter n both names the month expected for each row and, after the loop, proves there are
// exactly twelve rows.
void CompanyTest::writePeriodsInOrder() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QVector<company::PeriodDates> periods;
    QVERIFY(company::parsePeriodBoxes(company::defaultPeriodBoxes(2004), &periods));
    company::writePeriods(set.db(), periods);
    QSqlQuery q =
        store::exec(set.db(), QStringLiteral("SELECT QJ, QSRQ, JSRQ, JZ FROM KJQJ ORDER BY QJ"));
    int n = 0;
    while (q.next()) {
        ++n;
        QCOMPARE(q.value(0).toInt(), n);
        // The dates are compared as ISO text, so the engine must hand them back as yyyy-MM-dd
        // strings.
        QCOMPARE(q.value(1).toString(), QDate(2004, n, 1).toString(Qt::ISODate));
        QCOMPARE(q.value(2).toString(),
                 QDate(2004, n, QDate(2004, n, 1).daysInMonth()).toString(Qt::ISODate));
        QCOMPARE(q.value(3).toInt(), 0);
    }
    QCOMPARE(n, 12);
    // The login finds period 1 with the new bounds.
    const shell::CurrentPeriod current = shell::currentPeriod(set.db());
    QVERIFY(current.found);
    QCOMPARE(current.period, 1);
    QCOMPARE(current.start, QDate(2004, 1, 1));
    QCOMPARE(current.end, QDate(2004, 1, 31));
}

// Each expected entry is warehouse, product, quantity and amount, where the amount is the line's
// quantity times its second number. For example, 10 at 2 gives 20, and two lines of one pair, 10
// at 2 and 3 at 4, sum to quantity 13 and amount 32.
void CompanyTest::enable_data() {
    using testsupport::LineSpec;
    QTest::addColumn<QVector<DocumentSpec>>("documents");
    QTest::addColumn<QStringList>("expected"); // "ckid/spid/qcsl/qcje"

    // With no opening documents, enabling writes no ledger rows and reports a count of 0.
    QTest::newRow("no opening stock") << QVector<DocumentSpec>{} << QStringList{};
    QTest::newRow("one document") << QVector<DocumentSpec>{opening("qcjc100000", "01", 0,
                                                                   {LineSpec{"A", 10, 2}})}
                                  << QStringList{"01/A/10/20"};
    QTest::newRow("voided document not carried")
        << QVector<DocumentSpec>{opening("qcjc100000", "01", 4, {LineSpec{"A", 10, 2}}),
                                 opening("qcjc100001", "01", 0, {LineSpec{"B", 1, 5}})}
        << QStringList{"01/B/1/5"};
    QTest::newRow("two documents of one pair summed")
        << QVector<DocumentSpec>{opening("qcjc100000", "01", 0, {LineSpec{"A", 10, 2}}),
                                 opening("qcjc100001", "01", 0, {LineSpec{"A", 3, 4}})}
        << QStringList{"01/A/13/32"};
    QTest::newRow("pairs kept apart")
        << QVector<DocumentSpec>{opening("qcjc100000", "01", 0,
                                         {LineSpec{"A", 1, 1}, LineSpec{"B", 2, 1}}),
                                 opening("qcjc100001", "02", 0, {LineSpec{"A", 4, 1}})}
        << QStringList{"01/A/1/1", "01/B/2/2", "02/A/4/4"};
    QTest::newRow("other inbound kinds not carried")
        << QVector<DocumentSpec>{opening("cgrk100000", "01", 0, {LineSpec{"A", 7, 1}}, 1),
                                 opening("qtrk100000", "01", 0, {LineSpec{"A", 8, 1}}, 2)}
        << QStringList{};
}

// Enabling must carry the opening documents into period 1, clear what the ledger and jxckq held
// before, set the flag, and report how many ledger rows it wrote.
void CompanyTest::enable() {
    QFETCH(QVector<DocumentSpec>, documents);
    QFETCH(QStringList, expected);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder builder(set.db());
    // The current period is 3: the opening values still go to period 1.
    builder.periods(2026, 3);
    for (const DocumentSpec& doc : documents)
        builder.document(doc);
    // Rows already in the ledger (postings of opening stock before enabling) are replaced.
    store::exec(set.db(), QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl, rksl, rkje) "
                                         "VALUES (3, '01', 'A', 99, 5, 6)"));
    // So are postings recorded into another period than their document's date.
    store::exec(set.db(), QStringLiteral("INSERT INTO jxckq (rkdid, kjqj, djqj, ckid, spid, rksl) "
                                         "VALUES ('cgrk100000', 3, 1, '01', 'A', -5)"));
    QVERIFY(!enabledFlag(set.db()));

    // On failure, the prompt detail becomes the failure message, so the reason shows in the test
    // log.
    const frame::Valued<int> result = company::enableAccountSet(set.db());
    QVERIFY2(result.ok(), qPrintable(result.result.prompt.detail));
    QCOMPARE(result.value, int(expected.size()));
    QVERIFY(enabledFlag(set.db()));
    int others = -1;
    QStringList actual;
    for (const LedgerRow& row : ledger(set.db(), &others))
        actual << QStringLiteral("%1/%2/%3/%4").arg(row.ckid, row.spid).arg(row.qcsl).arg(row.qcje);
    QCOMPARE(actual, expected);
    // Zero others proves that the pre-inserted period 3 row with movement was replaced and not
    // kept beside the new rows.
    QCOMPARE(others, 0);
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT COUNT(*) FROM jxckq")).toInt(), 0);
}

// An opening line without a product must refuse the whole enabling: the flag stays off and jxc is
// not touched.
void CompanyTest::enableStopsOnIncompleteLine() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).document(opening("qcjc100000", "01", 0, {{"A", 1, 1}}));
    // The second document's only line has SPID NULL, and the refusal detail is expected to name
    // its document number.
    store::exec(set.db(), QStringLiteral("INSERT INTO rukud (RKDID, HID, SPID, CKID, SL, JG, JE, "
                                         "LX, KJQJ, ZT) VALUES ('qcjc100001', 1, NULL, '01', 1, "
                                         "1, 1, 3, 1, 0)"));
    // This sentinel row is the only one in jxc before the call. Finding exactly one row afterwards
    // shows that the refusal wrote nothing, not even the valid first document.
    store::exec(set.db(), QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl) "
                                         "VALUES (1, '09', 'Z', 5)"));
    const frame::Valued<int> result = company::enableAccountSet(set.db());
    QCOMPARE(result.result.status, frame::Result::Status::Refused);
    const frame::Prompt& p = result.result.prompt;
    QVERIFY2(p.detail.contains(QStringLiteral("qcjc100001")), qPrintable(p.detail));
    QCOMPARE(p.main, QStringLiteral("启用帐套失败!"));
    QVERIFY(!enabledFlag(set.db()));
    QCOMPARE(ledger(set.db()).size(), 1);
}

// The copy must replace the target's master data and users with the source's, while each file
// keeps its own login locks.
void CompanyTest::copyReplacesMastersAndUsers() {
    // The source is always an account-set file; the target is on the engine of the row.
    TempAccountSet source;
    TempAccountSet target(testsupport::globalEngine());
    QVERIFY2(source.isValid(), qPrintable(source.errorString()));
    REQUIRE_ACCOUNT_SET(target);
    Builder(source.db())
        .category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("食品"), 1)
        .product(QStringLiteral("P1"), QStringLiteral("面粉"), QStringLiteral("01"),
                 QStringLiteral("袋"), 3.5, 4.5)
        .supplier(QStringLiteral("G1"), QStringLiteral("东方粮油"))
        .customer(QStringLiteral("K1"), QStringLiteral("西街超市"))
        .warehouse(QStringLiteral("01"), QStringLiteral("总库"))
        .salesman(QStringLiteral("Y1"), QStringLiteral("张三"))
        .user(QStringLiteral("003"), QStringLiteral("wang"), QStringLiteral("secret"));
    // Balances travel with the partners; a null limit becomes the column's default.
    store::exec(source.db(), QStringLiteral("UPDATE GonYinShang SET VJSJE = 12.5, ZSKJE = 3"));
    store::exec(source.db(), QStringLiteral("UPDATE ShangPin SET GKC = NULL"));
    // Somebody is logged in to the source as wang: the lock stays in the source.
    store::exec(source.db(), QStringLiteral("UPDATE Useright SET dl = 1 WHERE USERM = 'wang'"));
    // The target's own product and user must be gone after the copy.
    Builder(target.db())
        .product(QStringLiteral("OLD"), QStringLiteral("旧商品"))
        .user(QStringLiteral("004"), QStringLiteral("lisi"), QStringLiteral("pw"));
    // The target's system is logged in and runs the copy.
    store::exec(target.db(), QStringLiteral("UPDATE Useright SET dl = 1 WHERE USERM = 'system'"));

    const frame::Valued<int> result =
        company::copyMasterData(target.db(), source.path(), QStringLiteral("system"));
    QVERIFY2(result.ok(), qPrintable(result.result.prompt.detail));
    // The returned count is checked only against a lower bound of 8.
    QVERIFY(result.value >= 8);

    // Copied users arrive unlocked; the user running the copy keeps the lock of this file.
    QCOMPARE(
        store::column(target.db(),
                      QStringLiteral("SELECT USERM FROM Useright WHERE dl = 1 ORDER BY USERM")),
        QStringList{QStringLiteral("system")});
    // The NULL GKC of the source arrived as -1 in the target.
    QCOMPARE(store::scalar(target.db(), QStringLiteral("SELECT GKC FROM ShangPin")).toDouble(),
             -1.0);

    // Apart from the locks and the defaulted null, the masters are now those of the source.
    store::exec(source.db(), QStringLiteral("UPDATE Useright SET dl = 0"));
    store::exec(source.db(), QStringLiteral("UPDATE ShangPin SET GKC = -1"));
    store::exec(target.db(), QStringLiteral("UPDATE Useright SET dl = 0"));
    QCOMPARE(dumpMasters(target.db()), dumpMasters(source.db()));
    QCOMPARE(store::scalar(target.db(), QStringLiteral("SELECT VJSJE FROM GonYinShang")).toDouble(),
             12.5);

    // Logging in now needs the source's credentials.
    const QDate day(2026, 1, 15);
    // The user from the source logs in with the source's password, and the target's former user is
    // now unknown, which shows that Useright was replaced.
    QCOMPARE(shell::checkLogin(target.db(), QStringLiteral("wang"), QStringLiteral("secret"), day)
                 .value.outcome,
             shell::LoginOutcome::Ok);
    QCOMPARE(shell::checkLogin(target.db(), QStringLiteral("lisi"), QStringLiteral("pw"), day)
                 .value.outcome,
             shell::LoginOutcome::WrongUserOrPassword);
}

// kind selects how the source is damaged, and message is a fragment that the refusal detail must
// contain.
void CompanyTest::copyFromBadFileChangesNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("text file") << "text"
                               << "不是帐套文件";
    QTest::newRow("missing file") << "missing"
                                  << "不存在";
    QTest::newRow("table missing") << "dropTable"
                                   << "缺少数据表";
    QTest::newRow("column missing") << "dropColumn"
                                    << "缺少字段";
    QTest::newRow("newer program") << "newer"
                                   << "更新版本";
    QTest::newRow("the account set itself") << "self"
                                            << "就是当前帐套";
}

// Each damaged source must be refused with the fixed main text, and the target's master tables
// must stay byte-for-byte the same text as before.
void CompanyTest::copyFromBadFileChangesNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    if (kind == QLatin1String("self") &&
        testsupport::globalEngine() == testsupport::Engine::PostgreSQL)
        QSKIP("a server account set is no file that could be picked as the source");
    // The source is always an account-set file; the target is on the engine of the row.
    TempAccountSet target(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(target);
    // This content of the target is what the refusal must leave untouched.
    Builder(target.db())
        .product(QStringLiteral("P1"), QStringLiteral("面粉"))
        .warehouse(QStringLiteral("01"), QStringLiteral("总库"))
        .user(QStringLiteral("003"), QStringLiteral("wang"), QStringLiteral("secret"));

    // This is a valid account-set file, which most kinds then damage or replace with another path.
    TempAccountSet other;
    QVERIFY2(other.isValid(), qPrintable(other.errorString()));
    Builder(other.db()).product(QStringLiteral("X"), QStringLiteral("别的商品"));
    QString source = other.path();
    if (kind == QLatin1String("text")) {
        // A plain text file under the account-set suffix must be recognised by its content, not by
        // its name.
        source = other.folder() + QStringLiteral("/notes.Kvz");
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("这不是帐套\n");
    } else if (kind == QLatin1String("missing")) {
        // This path is never created.
        source = other.folder() + QStringLiteral("/nothing.Kvz");
    } else if (kind == QLatin1String("dropTable")) {
        store::exec(other.db(), QStringLiteral("DROP TABLE KeHu"));
    } else if (kind == QLatin1String("dropColumn")) {
        store::exec(other.db(), QStringLiteral("ALTER TABLE ShangPin DROP COLUMN memo"));
    } else if (kind == QLatin1String("newer")) {
        // The format version is set one past the program's own, so the file looks as if it was
        // written by a newer program.
        store::exec(other.db(),
                    QStringLiteral("PRAGMA user_version=%1").arg(store::kFormatVersion + 1));
    } else if (kind == QLatin1String("self")) {
        // Here the source is the target's own file.
        source = target.path();
    }
    // The connection to the other file is closed before the copy, so the copy works on a file that
    // this test no longer holds open.
    other.ctx().close();

    // The dump is taken after every setup step, so any change the call makes shows in the final
    // comparison.
    const QString before = dumpMasters(target.db());
    const frame::Valued<int> result = company::copyMasterData(target.db(), source);
    QCOMPARE(result.result.status, frame::Result::Status::Refused);
    const frame::Prompt& p = result.result.prompt;
    QVERIFY2(p.detail.contains(message), qPrintable(p.detail));
    QCOMPARE(p.main, QStringLiteral("提取档案资料失败!"));
    QCOMPARE(dumpMasters(target.db()), before);
}

// The test needs no widgets, so a non-GUI application object is enough.
QTEST_GUILESS_MAIN(CompanyTest)
#include "tst_company.moc"
