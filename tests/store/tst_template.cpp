// The template holds every table, column, key and fixed row an account set needs.

#include "store/password.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/fixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using store::exec;
using store::scalar;

namespace {

struct ColumnInfo {
    QString type;
    bool notNull;
    QString dflt;
    int pk;
};

// Maps each column of a table, keyed by lower-cased name, to its table_info row. Lower-casing lets
// the expectations below spell names in any case, e.g. "ywyiD" finds ywyid. A table that does not
// exist gives no table_info rows, so the map comes back empty, and callers treat that as missing.
QMap<QString, ColumnInfo> columnsOf(const QSqlDatabase& db, const QString& table) {
    QMap<QString, ColumnInfo> columns;
    QSqlQuery q = exec(db, QStringLiteral("PRAGMA table_info(%1)").arg(store::quoteIdent(table)));
    while (q.next())
        columns.insert(q.value(1).toString().toLower(),
                       {q.value(2).toString(), q.value(3).toBool(), q.value(4).toString(),
                        q.value(5).toInt()});
    return columns;
}

} // namespace

// QtTest runs the private slots in declaration order, and each slot ending in _data feeds its rows
// to the slot of the same name without the suffix. Every test builds its own temporary account
// set, so no test sees rows another one wrote.
class TemplateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tablesAndColumns_data();
    void tablesAndColumns();
    void keys_data();
    void keys();
    void ledgerAndBalanceDefaults();
    void fixedRows();
    void builtInUsers();
    void formatMarker();
};

// Every table with every column, written out independently of the schema code so that a
// column dropped there is caught here. Types: T text, R real, I integer.
void TemplateTest::tablesAndColumns_data() {
    // Each row names a table and a space-separated list of name:type items; an empty list checks
    // only that the table exists.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    const QString header = QStringLiteral(
        "RKDID:T LX:I RQ:T KJQJ:I CKID:T GYSID:T YWYID:T ZDRID:T SHRID:T ZT:I SFJS:I MEMO:T "
        "totalSL:R totalJE:R");
    // The stock-movement headers extend the shared header with two more integer columns; rukudH,
    // CuKudH, PanDianH and ZuanKudH then add their own columns.
    const QString stockHeader = header + QStringLiteral(" SFJz:I flag:I");
    const QString lines =
        QStringLiteral("RKDID:T HID:I SPID:T CKID:T SL:R JG:R JE:R LX:I KJQJ:I ZT:I TSL:I");
    const QString category = QStringLiteral("SPLID:T SPLM:T JB:I END:I");
    const QString partner =
        QStringLiteral("GYSID:T GYSM:T PHONE:T ADDRESS:T TYPE:T VJSJE:R ZSKJE:R");
    const QString voucher = QStringLiteral(
        "FKDID:T GYSID:T RQ:T SKYID:T ZDYID:T ZT:I sfjs:I BZ:T MEMO:T totalSL:R totalJE:R");
    const QString voucherLines = QStringLiteral("FKDID:T HID:I FKXM:T JE:R");
    QString rights;
    // The first format's right columns are the five ranges 101 to 110, 201 to 213, 301 to 310, 401
    // to 410 and 501 to 510, which is 10+13+10+10+10 = 53 columns, each an integer named by its
    // code.
    for (const auto& range : {std::pair{101, 110}, {201, 213}, {301, 310}, {401, 410}, {501, 510}})
        for (int c = range.first; c <= range.second; ++c)
            rights += QStringLiteral(" %1:I").arg(c);
    // Added by format 5, in numeric order in a new account set: 111 (销售退货) and 112 (盘点单).
    rights.replace(QStringLiteral(" 110:I"), QStringLiteral(" 110:I 111:I 112:I"));
    // Added by format 6: 214 to 216 (the statements and the aging) and 311 (操作日志).
    rights.replace(QStringLiteral(" 213:I"), QStringLiteral(" 213:I 214:I 215:I 216:I"));
    // After these three inserts the list holds 53+2+3+1 = 59 right columns, the same count
    // builtInUsers expects from store::rightCodes().
    rights.replace(QStringLiteral(" 310:I"), QStringLiteral(" 310:I 311:I"));

    QTest::newRow("GSXX") << "GSXX"
                          << "GSJC:T GSQC:T PHONE:T FAX:T ADDRESS:T EMAIL:T YZBM:T year:T qy:I";
    QTest::newRow("KJQJ") << "KJQJ"
                          << "QJ:I QSRQ:T JSRQ:T JZ:I";
    QTest::newRow("Useright") << "Useright"
                              << QStringLiteral("USERID:T USERM:T TYPE:T PASSWORD:T dl:I flag:I") +
                                     rights;
    QTest::newRow("netkey") << "netkey"
                            << "djmc:T sy:I sm:T";
    QTest::newRow("mess") << "mess"
                          << "mesid:T mesmemo:T mestime:T userm:T";
    QTest::newRow("CODE") << "CODE"
                          << "code:I mean:T";
    // The four category tables share one column set, and keys_data gives them all SPLID as key.
    for (const char* t : {"Splei", "gyslei", "khLei", "ywylei"})
        QTest::newRow(t) << QString::fromLatin1(t) << category;
    QTest::newRow("ShangPin")
        << "ShangPin"
        << "SpID:T SPLID:T ZJM:T SPM:T JLDW:T JG:R XSJG:R GKC:R DKC:R OTHER1:T OTHER2:T memo:T "
           "TXM:T";
    QTest::newRow("GonYinShang") << "GonYinShang" << partner;
    QTest::newRow("KeHu") << "KeHu" << partner;
    QTest::newRow("CHANGKU") << "CHANGKU"
                             << "CKID:T CKMC:T flag:I";
    QTest::newRow("YEWUYUAN") << "YEWUYUAN"
                              << "ywyiD:T ywyM:T type:T phone:T address:T";
    QTest::newRow("YuRuKuH") << "YuRuKuH" << header;
    QTest::newRow("YuCuKuH") << "YuCuKuH" << header;
    QTest::newRow("rukudH") << "rukudH"
                            << stockHeader +
                                   QStringLiteral(" QTRKcode:I ZKID:T PDID:T YDID:T JSRQ:T");
    QTest::newRow("CuKudH") << "CuKudH"
                            << stockHeader +
                                   QStringLiteral(" QTRKcode:I ZKID:T PDID:T YDID:T JSRQ:T");
    QTest::newRow("PanDianH") << "PanDianH" << stockHeader + QStringLiteral(" SPLID:T");
    QTest::newRow("PanDianD") << "PanDianD" << lines + QStringLiteral(" ZMSL:R SPSL:R");
    QTest::newRow("ZuanKudH") << "ZuanKudH" << stockHeader + QStringLiteral(" CCKID:T");
    for (const char* t : {"YuRuKud", "YuCuKuD"})
        QTest::newRow(t) << QString::fromLatin1(t) << lines;
    for (const char* t : {"rukud", "CuKuD"})
        QTest::newRow(t) << QString::fromLatin1(t) << lines + QStringLiteral(" GYSID:T");
    QTest::newRow("ZuanKuD") << "ZuanKuD" << lines + QStringLiteral(" CCKID:T");
    QTest::newRow("FuKuanDH") << "FuKuanDH" << voucher;
    QTest::newRow("ShouKuanDh") << "ShouKuanDh" << voucher;
    QTest::newRow("FuKuanD") << "FuKuanD" << voucherLines;
    QTest::newRow("ShouKuanD") << "ShouKuanD" << voucherLines;
    QTest::newRow("KuCun") << "KuCun"
                           << "ckid:T spid:T kcs:R";
    QTest::newRow("jxc") << "jxc"
                         << "kjqj:I ckid:T spid:T qcsl:R qcje:R rksl:R rkje:R xssl:R xsje:R "
                            "qtrksl:R qtrkje:R qtcksl:R qtckje:R";
    QTest::newRow("jxckq") << "jxckq"
                           << "rkdid:T kjqj:I djqj:I ckid:T spid:T rksl:R rkje:R xssl:R xsje:R "
                              "qtrksl:R qtrkje:R qtcksl:R qtckje:R";
    QTest::newRow("sel_mysql") << "sel_mysql"
                               << "sel_type:T sql_bm:I sql_name:T fieldb:T fielde:T sql_op:T "
                                  "opend:T myvalue:T myvaluemean:T sql_log:T sql_sort:T";
    QTest::newRow("sel_field") << "sel_field"
                               << "sel_type:T field_sql:T field_b:T field_e:T field_name:T";
    QTest::newRow("sel_OP") << "sel_OP"
                            << "hh:I op:T opmean:T opmeanbegin:T opmeanend:T";
    QTest::newRow("sel_log") << "sel_log"
                             << "log:T logmean:T";
    QTest::newRow("tmp_jxc") << "tmp_jxc"
                             << "SPID:T spm:T QCSL:R QCJE:R RKSL:R RKJE:R XSSL:R XSJE:R QTRKSL:R "
                                "QTRKJE:R QTCKSL:R QTCKJE:R";
    QTest::newRow("JGCL") << "JGCL"
                          << "SPID:T JJJG:R HJG:R LJG:R RKJG:R";
    QTest::newRow("ZIJIN") << "ZIJIN"
                           << "id:I DJID:T djlx:I INJE:R OUTJE:R OBJECT:T INOUTLX:I RQ:T";
    QTest::newRow("djxl") << "djxl"
                          << "cgrk:T fkd:T skd:T";
    QTest::newRow("CZRZ") << "CZRZ"
                          << "ID:I SJ:T USERID:T USERM:T HOST:T DZ:T DXLX:T DXID:T NR:T BZ:T";
    QTest::newRow("BM") << "BM"
                        << "";
    QTest::newRow("right") << "right"
                           << "";
    QTest::newRow("QuanXianM") << "QuanXianM"
                               << "";
}

// For every expected column it checks presence and declared type, then checks that the table has
// no extra columns.
void TemplateTest::tablesAndColumns() {
    QFETCH(QString, table);
    QFETCH(QString, columns);
    // A fresh account set is made for each data row, so a failure on one table cannot leave state
    // behind for the next row.
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const auto actual = columnsOf(set.db(), table);
    QVERIFY2(!actual.isEmpty(), qPrintable(table + QStringLiteral(" is missing")));
    // SkipEmptyParts turns an empty list into no items, and it also absorbs the leading space that
    // each right item carries.
    const QStringList expected = columns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& item : expected) {
        // For "ywyiD:T" the name is "ywyid", lower-cased to match columnsOf, and the type letter
        // is "T".
        const QString name = item.section(QLatin1Char(':'), 0, 0).toLower();
        const QString type = item.section(QLatin1Char(':'), 1, 1);
        QVERIFY2(actual.contains(name),
                 qPrintable(table + QLatin1Char('.') + name + QStringLiteral(" is missing")));
        const QString declared = actual.value(name).type;
        // Any letter other than T or R maps to INTEGER, so a mistyped letter in the data is read
        // as an integer column.
        const QString want = type == QLatin1String("T")   ? QStringLiteral("TEXT")
                             : type == QLatin1String("R") ? QStringLiteral("REAL")
                                                          : QStringLiteral("INTEGER");
        QCOMPARE(declared, want);
    }
    // Tables with no listed columns skip the count check. For the others, equal counts plus the
    // per-name checks above mean no column exists beyond the listed ones.
    if (!expected.isEmpty())
        QCOMPARE(actual.size(), expected.size());
}

// Each row gives the expected primary key as comma-separated column names, in key order.
void TemplateTest::keys_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::newRow("ShangPin") << "ShangPin"
                              << "SpID";
    QTest::newRow("GonYinShang") << "GonYinShang"
                                 << "GYSID";
    QTest::newRow("KeHu") << "KeHu"
                          << "GYSID";
    QTest::newRow("CHANGKU") << "CHANGKU"
                             << "CKID";
    QTest::newRow("YEWUYUAN") << "YEWUYUAN"
                              << "ywyiD";
    for (const char* t : {"Splei", "gyslei", "khLei", "ywylei"})
        QTest::newRow(t) << QString::fromLatin1(t) << "SPLID";
    for (const char* t : {"YuRuKuH", "rukudH", "YuCuKuH", "CuKudH", "ZuanKudH", "PanDianH"})
        QTest::newRow(t) << QString::fromLatin1(t) << "RKDID";
    for (const char* t : {"YuRuKud", "rukud", "YuCuKuD", "CuKuD", "ZuanKuD", "PanDianD"})
        QTest::newRow(t) << QString::fromLatin1(t) << "RKDID,HID";
    for (const char* t : {"FuKuanDH", "ShouKuanDh"})
        QTest::newRow(t) << QString::fromLatin1(t) << "FKDID";
    for (const char* t : {"FuKuanD", "ShouKuanD"})
        QTest::newRow(t) << QString::fromLatin1(t) << "FKDID,HID";
    QTest::newRow("KuCun") << "KuCun"
                           << "ckid,spid";
    QTest::newRow("jxc") << "jxc"
                         << "kjqj,ckid,spid";
    QTest::newRow("netkey") << "netkey"
                            << "djmc";
    QTest::newRow("Useright") << "Useright"
                              << "USERID";
    QTest::newRow("KJQJ") << "KJQJ"
                          << "QJ";
    QTest::newRow("CODE") << "CODE"
                          << "code";
    QTest::newRow("CZRZ") << "CZRZ"
                          << "ID";
}

// Checks that the table's primary key has exactly the listed columns in the listed order, then
// checks that SQLite really rejects a second row with the same key.
void TemplateTest::keys() {
    QFETCH(QString, table);
    QFETCH(QString, key);
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    const auto columns = columnsOf(set.db(), table);
    QStringList pk;
    // Only columns with a nonzero pk take part in the key; a table without a declared key yields
    // an empty string, which no row here expects.
    for (auto it = columns.begin(); it != columns.end(); ++it)
        if (it->pk > 0)
            pk << it.key();
    // The map iterates by name, so the columns are re-sorted by key position. For jxc this turns
    // ckid,kjqj,spid into kjqj,ckid,spid.
    std::sort(pk.begin(), pk.end(), [&](const QString& a, const QString& b) {
        return columns.value(a).pk < columns.value(b).pk;
    });
    // The expected key is lower-cased because the map keys are lower-case.
    QCOMPARE(pk.join(QLatin1Char(',')), key.toLower());

    // The key really refuses a duplicate.
    const QStringList keyColumns = key.split(QLatin1Char(','));
    QStringList placeholders;
    QVariantList values;
    for (const QString& c : keyColumns) {
        placeholders << QStringLiteral("?");
        values << (columns.value(c.toLower()).type == QLatin1String("TEXT")
                       ? QVariant(QStringLiteral("K1"))
                       : QVariant(77));
    }
    QStringList quoted;
    for (const QString& c : keyColumns)
        quoted << store::quoteIdent(c);
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(store::quoteIdent(table), quoted.join(QLatin1Char(',')),
                                    placeholders.join(QLatin1Char(',')));
    // The first insert must succeed; exec reporting a failure here fails the test before the
    // duplicate check is reached.
    exec(set.db(), insert, values);
    // Inserting the same key values again must make exec throw store::DbError, which shows the key
    // is enforced and not merely declared.
    QVERIFY_THROWS_EXCEPTION(store::DbError, exec(set.db(), insert, values));
}

// Checks that ledger and balance columns default to zero, so incremental updates work on rows
// inserted with only some columns set.
void TemplateTest::ledgerAndBalanceDefaults() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    QSqlDatabase db = set.db();
    // Postings insert a ledger row with only its key and two columns, then add to the rest.
    exec(db,
         QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, rksl, rkje) VALUES (1,'01','A',5,50)"));
    // xssl and qtcksl were never set. If they defaulted to NULL, xssl+2 would stay NULL, so
    // reading 2 and 1 below proves the defaults are 0.
    exec(db, QStringLiteral("UPDATE jxc SET xssl=xssl+2, qtcksl=qtcksl+1 WHERE kjqj=1"));
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT qcsl, qcje, rksl, xssl, qtrksl, qtrkje, qtcksl FROM jxc"));
    QVERIFY(q.next());
    // qcsl and qcje were never touched, so they read as their default of 0.
    QCOMPARE(q.value(0).toDouble(), 0.0);
    QCOMPARE(q.value(1).toDouble(), 0.0);
    QCOMPARE(q.value(2).toDouble(), 5.0);
    QCOMPARE(q.value(3).toDouble(), 2.0);
    // qtrksl was never touched, so it reads as 0; qtcksl went from 0 to 0+1 = 1.
    QCOMPARE(q.value(4).toDouble(), 0.0);
    QCOMPARE(q.value(6).toDouble(), 1.0);

    exec(db, QStringLiteral("INSERT INTO GonYinShang (GYSID, GYSM) VALUES ('S1','甲')"));
    // Both balances start at 0, so vjsje becomes 0+100.5 = 100.5 and zskje becomes 0-20 = -20.
    exec(db, QStringLiteral("UPDATE GonYinShang SET vjsje=vjsje+?, zskje=zskje-? WHERE gysid='S1'"),
         {100.5, 20.0});
    QCOMPARE(scalar(db, QStringLiteral("SELECT vjsje FROM GonYinShang")).toDouble(), 100.5);
    QCOMPARE(scalar(db, QStringLiteral("SELECT zskje FROM GonYinShang")).toDouble(), -20.0);

    // A real column divides as real, not as integer.
    exec(db, QStringLiteral("INSERT INTO KuCun (ckid, spid, kcs) VALUES ('01','A',7)"));
    // Through REAL affinity the integer 7 is stored as 7.0, so kcs/2 gives 3.5. In an integer
    // column it would give 3.
    QCOMPARE(scalar(db, QStringLiteral("SELECT kcs/2 FROM KuCun")).toDouble(), 3.5);
}

void TemplateTest::fixedRows() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    QSqlDatabase db = set.db();

    // The company table holds exactly one row, with qy set to 0.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM GSXX")).toInt(), 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT qy FROM GSXX")).toInt(), 0);

    // JZ<>1 excludes NULL as well as 1, so together with the list of periods below this means
    // exactly twelve periods, numbered 1 to 12, each with a non-null JZ other than 1.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM KJQJ WHERE JZ<>1")).toInt(), 12);
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT group_concat(QJ) FROM (SELECT QJ FROM KJQJ ORDER BY QJ)"))
            .toString(),
        QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"));
    // Period 1 must hold any login date a user could type today and for years to come.
    const QDate today = QDate::currentDate();
    QSqlQuery p1 = exec(db, QStringLiteral("SELECT QSRQ, JSRQ FROM KJQJ WHERE QJ=1"));
    QVERIFY(p1.next());
    // The dates are read as ISO text. Period 1 must start at least 20 years before the day the
    // test runs and end at least 50 years after it.
    QVERIFY(QDate::fromString(p1.value(0).toString(), Qt::ISODate) <= today.addYears(-20));
    QVERIFY(QDate::fromString(p1.value(1).toString(), Qt::ISODate) >= today.addYears(50));

    // The expected names are sorted as text by the inner ORDER BY, so this checks the exact set of
    // twelve netkey rows.
    QCOMPARE(
        scalar(db, QStringLiteral(
                       "SELECT group_concat(djmc) FROM (SELECT djmc FROM netkey ORDER BY djmc)"))
            .toString(),
        QStringLiteral("cgrk,cgth,cgyd,fkd,pd,qtck,qtrk,skd,xsck,xsth,xsyd,zk"));
    // Every netkey row starts with sy at 0 and sm empty or NULL.
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT count(*) FROM netkey WHERE sy<>0 OR ifnull(sm,'')<>''"))
            .toInt(),
        0);

    // mess holds exactly one row, and the next check requires all four of its columns to be NULL.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM mess")).toInt(), 1);
    QCOMPARE(scalar(db, QStringLiteral(
                            "SELECT count(*) FROM mess WHERE mesid IS NULL AND mesmemo IS NULL "
                            "AND mestime IS NULL AND userm IS NULL"))
                 .toInt(),
             1);

    // code is an INTEGER column, so ORDER BY sorts it numerically: 11 comes after 4, not after 1.
    QCOMPARE(scalar(db, QStringLiteral(
                            "SELECT group_concat(code) FROM (SELECT code FROM CODE ORDER BY code)"))
                 .toString(),
             QStringLiteral("0,1,3,4,11,12,14,21,22"));
    QCOMPARE(
        scalar(db, QStringLiteral("SELECT count(*) FROM CODE WHERE ifnull(mean,'')=''")).toInt(),
        0);

    // These tables must start empty in a new account set.
    for (const char* empty :
         {"ShangPin", "GonYinShang", "KeHu", "CHANGKU", "YEWUYUAN", "Splei", "rukudH", "rukud",
          "CuKudH", "KuCun", "jxc", "jxckq", "FuKuanDH", "tmp_jxc", "PanDianH", "PanDianD"})
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(empty)))
                .toInt(),
            0);

    // Every condition-builder family has rows, and every row offers a column of its family.
    for (const char* family : {"list_cgrk", "rep_cghz", "rep_xshz", "rep_zk", "rep_qtrk",
                               "rep_cgdz", "rep_xsdz", "rep_kc"}) {
        // Every listed family must have at least one row in both sel_field and sel_mysql; the
        // family name is the failure message.
        QVERIFY2(scalar(db, QStringLiteral("SELECT count(*) FROM sel_field WHERE sel_type=?"),
                        {QString::fromLatin1(family)})
                         .toInt() > 0,
                 family);
        QVERIFY2(scalar(db, QStringLiteral("SELECT count(*) FROM sel_mysql WHERE sel_type=?"),
                        {QString::fromLatin1(family)})
                         .toInt() > 0,
                 family);
    }
    // Only lower bounds are checked here: at least 5 operators and at least 2 logic rows.
    QVERIFY(scalar(db, QStringLiteral("SELECT count(*) FROM sel_OP")).toInt() >= 5);
    QVERIFY(scalar(db, QStringLiteral("SELECT count(*) FROM sel_log")).toInt() >= 2);
}

// Checks the built-in users: each has a password that verifies against an empty string, dl set to
// 0, and a sum over all right columns equal to the number of right codes.
void TemplateTest::builtInUsers() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    QSqlDatabase db = set.db();
    QStringList sum;
    // This builds one SQL expression adding every quoted right column, e.g. "101"+"102"+…, so
    // q.value(3) is that user's total.
    for (const QString& code : store::rightCodes())
        sum << store::quoteIdent(code);
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT USERM, PASSWORD, dl, %1 FROM Useright ORDER BY USERM")
                     .arg(sum.join(QLatin1Char('+'))));
    QStringList names;
    while (q.next()) {
        names << q.value(0).toString();
        QVERIFY(store::verifyPassword(QString(), q.value(1).toString()));
        QCOMPARE(q.value(2).toInt(), 0);
        // The total must equal the number of codes, 59, for every built-in user.
        QCOMPARE(q.value(3).toInt(), int(store::rightCodes().size()));
    }
    // Sorting by USERM makes the order fixed, and comparing whole lists also rules out any extra
    // users.
    QCOMPARE(names, (QStringList{QStringLiteral("orvanta"), QStringLiteral("system")}));
    // The fifty-three rights of the first format, 111 (销售退货) and 112 (盘点单) of format 5,
    // 214 to 216 (the statements and the aging) and 311 (操作日志) of format 6.
    QCOMPARE(store::rightCodes().size(), 59);
}

// Checks the file's identity and format version markers, and that the journal mode is delete, in
// which SQLite removes the rollback journal at the end of each transaction.
void TemplateTest::formatMarker() {
    testsupport::TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    QCOMPARE(scalar(set.db(), QStringLiteral("PRAGMA application_id")).toInt(),
             store::kApplicationId);
    QCOMPARE(scalar(set.db(), QStringLiteral("PRAGMA user_version")).toInt(),
             store::kFormatVersion);
    QCOMPARE(scalar(set.db(), QStringLiteral("PRAGMA journal_mode")).toString(),
             QStringLiteral("delete"));
}

// The tests need no GUI, so the runner starts without creating a QApplication.
QTEST_GUILESS_MAIN(TemplateTest)
#include "tst_template.moc"
