// The condition-builder rows of the template. The builder turns a filled row into
// "(" + sql_name + sql_op + fieldb + ? + opend + fielde + ")" and binds the typed value as
// text; these tests assemble exactly that text from the stored rows and run it.

#include "store/conditionrows.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QSqlQuery>
#include <QtTest>

using store::exec;
using store::scalar;

namespace {

// The eight sel_type values the data-driven tests walk; everyFieldWithEveryComparison and
// conditionRowsOfEachFamily each add one test row per entry, named by the entry itself.
const QStringList kFamilies = {QStringLiteral("list_cgrk"), QStringLiteral("rep_cghz"),
                               QStringLiteral("rep_xshz"),  QStringLiteral("rep_zk"),
                               QStringLiteral("rep_qtrk"),  QStringLiteral("rep_cgdz"),
                               QStringLiteral("rep_xsdz"),  QStringLiteral("rep_kc")};

// One sel_field row as fieldsOf reads it: sql is the column named in the clause, before and after
// are the texts placed around the bound value, and caption is what the grid shows and what
// assemble looks the row up by.
struct FieldRow {
    QString sql, before, after, caption;
};

// One sel_OP row: caption is the word the user picks, and before and after are the texts placed on
// either side of the placeholder.
struct OpRow {
    QString caption, before, after;
};

// Returns the family's offered columns. An unknown family gives an empty vector, which the callers
// reject with QVERIFY before probing anything.
QVector<FieldRow> fieldsOf(const QSqlDatabase& db, const QString& family) {
    QVector<FieldRow> rows;
    // In the order the rows were written (the template's rows are never updated).
    QSqlQuery q = exec(db,
                       QStringLiteral("SELECT field_sql, field_b, field_e, field_name FROM "
                                      "sel_field WHERE sel_type=? ORDER BY %1")
                           .arg(store::Dialect::of(db).insertionOrder({})),
                       {family});
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                     q.value(3).toString()});
    return rows;
}

// Reads every comparison in hh order; everyFieldWithEveryComparison pins that order to seven
// captions, so a reordered, missing or extra row fails there first.
QVector<OpRow> comparisons(const QSqlDatabase& db) {
    QVector<OpRow> rows;
    QSqlQuery q = exec(db, QStringLiteral("SELECT op, opmean, opmeanend FROM sel_OP ORDER BY hh"));
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

// As the builder writes it, in the words of the connection's engine.
QString clause(const store::Dialect& dialect, const FieldRow& f, const OpRow& op) {
    // The argument order differs from the structs: the comparison's two texts are passed before
    // the field's two texts.
    return store::conditionClause(dialect, f.sql, op.before, op.after, f.before, f.after);
}

// What each offered column holds, stated here rather than taken from the rows under test.
enum class Kind { Text, Date, Number };

// Any column not listed here is treated as text, so a new numeric column in sel_field gets text
// probes until it is added to this list; rq is the only date.
Kind kindOf(const QString& column) {
    static const QStringList numbers = {QStringLiteral("totalje"), QStringLiteral("sl"),
                                        QStringLiteral("jg"), QStringLiteral("je"),
                                        QStringLiteral("kcs")};
    if (column == QLatin1String("rq"))
        return Kind::Date;
    return numbers.contains(column) ? Kind::Number : Kind::Text;
}

// One probe: a column holding `sample`, compared with `value`, should or should not match.
struct Probe {
    // Caption of the comparison in UTF-8, turned into a QString before it is matched against
    // OpRow::caption.
    const char* op;
    // Bound to the probed column of the derived table; its variant type, double or string, decides
    // what SQLite stores for that column.
    QVariant sample;
    // What the user typed, bound as text to the clause's placeholder.
    QString value;
    // Whether count(*) over the one-row table must be 1 rather than 0.
    bool match;
};

// One sample mixing a lowercase letter, a CJK character, a single quote, both LIKE wildcards and a
// backslash, so a single probe set checks quoting, escaping and case together.
const QString kText = QStringLiteral("a商5'0%_9\\z");

// Every comparison caption needs at least one probe for each kind, because
// everyFieldWithEveryComparison fails on an operator with none.
QVector<Probe> probesFor(Kind kind) {
    switch (kind) {
    case Kind::Number:
        // Samples are bound as numbers: like an aggregate or a UNION column they carry no
        // type affinity, so only a converted value compares numerically.
        return {
            {"等于", 10.0, QStringLiteral("10"), true},
            {"等于", 10.0, QStringLiteral("10.00"), true},
            {"等于", 10.0, QStringLiteral("9"), false},
            {"不等于", 10.0, QStringLiteral("9"), true},
            {"不等于", 10.0, QStringLiteral("10"), false},
            {"大于等于", 10.0, QStringLiteral("9"), true},
            {"大于等于", 10.0, QStringLiteral("10"), true},
            {"大于等于", 10.0, QStringLiteral("10.5"), false},
            {"小于等于", 10.0, QStringLiteral("9"), false},
            {"小于等于", 10.0, QStringLiteral("10"), true},
            {"小于等于", 10.0, QStringLiteral("100"), true},
            {"大于等于", 12.5, QStringLiteral("12.25"), true},
            {"小于等于", -3.0, QStringLiteral("-2"), true},
            // Strict: the value itself is out; numbers compare as numbers (9 < 10).
            {"大于", 10.0, QStringLiteral("9"), true},
            {"大于", 10.0, QStringLiteral("10"), false},
            {"大于", 12.5, QStringLiteral("12.25"), true},
            {"小于", 10.0, QStringLiteral("11"), true},
            {"小于", 10.0, QStringLiteral("10"), false},
            {"小于", 10.0, QStringLiteral("9"), false},
            {"包含", 10.0, QStringLiteral("0"), true},
            {"包含", 12.5, QStringLiteral("2.5"), true},
            {"包含", 10.0, QStringLiteral("5"), false},
        };
    // Dates are bound as ISO text, so equal strings mean the same day, and the containment probes
    // search that text: "2026-03" is found in "2026-03-05", while "-04-" is not.
    case Kind::Date:
        return {
            {"等于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05"), true},
            {"等于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-06"), false},
            {"不等于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-06"), true},
            {"不等于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05"), false},
            {"大于等于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05"), true},
            {"大于等于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-06"), false},
            {"大于等于", QStringLiteral("2026-03-05"), QStringLiteral("2025-12-31"), true},
            {"小于等于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05"), true},
            {"小于等于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-04"), false},
            {"小于等于", QStringLiteral("2026-03-05"), QStringLiteral("2026-10-01"), true},
            {"大于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-04"), true},
            {"大于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05"), false},
            {"小于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-06"), true},
            {"小于", QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05"), false},
            {"包含", QStringLiteral("2026-03-05"), QStringLiteral("2026-03"), true},
            {"包含", QStringLiteral("2026-03-05"), QStringLiteral("-04-"), false},
        };
    case Kind::Text:
        break;
    }
    // Text probes, reached by falling out of the switch. The comparisons read as column against
    // value: sample "9" against value "10" counts as greater, because text order compares '9' with
    // '1'. Containment expects "A商" to be found in a sample beginning with "a商", and the values
    // shaped like SQL match only where they literally occur.
    return {
        {"等于", kText, kText, true},
        {"等于", kText, kText + QLatin1Char('x'), false},
        {"等于", kText, QStringLiteral("x') or ('1'='1"), false},
        {"不等于", kText, kText, false},
        {"不等于", kText, QStringLiteral("zz"), true},
        {"大于等于", kText, kText, true},
        {"大于等于", kText, QStringLiteral("~"), false},
        // Codes compare as text: "9" sorts after "10".
        {"大于等于", QStringLiteral("9"), QStringLiteral("10"), true},
        {"小于等于", kText, kText, true},
        {"小于等于", kText, QStringLiteral("A"), false},
        {"小于等于", QStringLiteral("9"), QStringLiteral("10"), false},
        {"大于", kText, kText, false},
        {"大于", QStringLiteral("9"), QStringLiteral("10"), true},
        {"小于", kText, kText, false},
        {"小于", kText, QStringLiteral("~"), true},
        {"小于", QStringLiteral("9"), QStringLiteral("10"), false},
        {"包含", kText, QStringLiteral("商5'0%"), true},
        {"包含", kText, QStringLiteral("A商"), true},
        {"包含", kText, QStringLiteral("\\z"), true},
        // % and _ typed by the user are searched for, not used as wildcards.
        {"包含", kText, QStringLiteral("5%9"), false},
        {"包含", kText, QStringLiteral("5_0"), false},
        {"包含", kText, QStringLiteral("%"), true},
        {"包含", kText, QStringLiteral("') or ('1'='1"), false},
    };
}

// Value for every column other than the probed one, of that column's kind, so the derived table
// still binds and casts cleanly while only the probed column decides the match.
QVariant defaultSample(Kind kind) {
    switch (kind) {
    case Kind::Number:
        return 1.0;
    case Kind::Date:
        return QStringLiteral("2026-01-01");
    case Kind::Text:
        break;
    }
    return QStringLiteral("x");
}

// A filled condition row, named by the captions the user picks.
struct Filled {
    // Caption looked up in sel_field within the family.
    QString field;
    // Caption looked up in sel_OP.
    QString op;
    // Bound as text, one value per used row, in row order.
    QString value;
    QString logic; // caption of the logic word; empty keeps the row's stored word
};

// lines holds one text line per used row; values holds the values to bind in placeholder order,
// one for each line.
struct Assembled {
    QString lines;
    QVariantList values;
};

// The builder's assembly: the family's rows in row order, each filled row taking column and
// quoting from sel_field and comparison from sel_OP (looked up by caption), joined to the
// next used row by its own logic word, with `?` where the value goes.
Assembled assemble(const QSqlDatabase& db, const QString& family, const QString& firstWord,
                   const QVector<Filled>& filled) {
    Assembled out;
    // Only the first line carries firstWord; it is cleared after that row, so later lines begin
    // with the logic word alone.
    QString prefix = firstWord;
    // The first line has no row before it, so two spaces stand where a logic word would go, the
    // same leading text fieldsExistInEveryBaseQuery writes.
    QString logic = QStringLiteral("  ");
    QSqlQuery rows = exec(
        db,
        QStringLiteral("SELECT sql_bm, sql_log FROM sel_mysql WHERE sel_type=? ORDER BY sql_bm"),
        {family});
    // filled[i] pairs with the i-th stored row in sql_bm order; the loop stops when either list
    // runs out, so extra stored rows stay unused and extra filled entries are ignored.
    int i = 0;
    while (rows.next() && i < filled.size()) {
        const Filled& f = filled.at(i++);
        QSqlQuery field = exec(db,
                               QStringLiteral("SELECT field_sql, field_b, field_e FROM sel_field "
                                              "WHERE sel_type=? AND field_name=?"),
                               {family, f.field});
        QSqlQuery op =
            exec(db, QStringLiteral("SELECT opmean, opmeanend FROM sel_OP WHERE op=?"), {f.op});
        // A caption missing from either table throws instead of dropping the row, which would
        // misalign the later values with their placeholders.
        if (!field.next() || !op.next())
            throw std::runtime_error("unknown caption");
        out.lines += prefix + logic +
                     store::conditionClause(store::Dialect::of(db), field.value(0).toString(),
                                            op.value(0).toString(), op.value(1).toString(),
                                            field.value(1).toString(), field.value(2).toString()) +
                     QLatin1Char('\n');
        // One value per line, matching the single placeholder each clause holds.
        out.values << f.value;
        // The word found here joins this row to the next used one; after the last used row it is
        // computed but never written. A filled caption is turned into its SQL word through
        // sel_log, and an empty one takes the row's stored sql_log as is. In logicWordsJoinRows,
        // for example, the date row's caption decides the word written before the amount line.
        logic =
            f.logic.isEmpty()
                ? rows.value(1).toString()
                : scalar(db, QStringLiteral("SELECT logmean FROM sel_log WHERE log=?"), {f.logic})
                      .toString();
        prefix.clear();
    }
    return out;
}

} // namespace

// Each test function runs once per engine row given by initTestCase_data, and each one creates its
// own temporary account set.
class ConditionRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void everyFieldWithEveryComparison_data();
    void everyFieldWithEveryComparison();
    void fieldsExistInEveryBaseQuery_data();
    void fieldsExistInEveryBaseQuery();
    void logicWordsJoinRows_data();
    void logicWordsJoinRows();
    void conditionRowsOfEachFamily_data();
    void conditionRowsOfEachFamily();
    void textsFitDeclaredWidths();
    void conditionsOnRealReports();
};

void ConditionRowsTest::initTestCase_data() {
    // Global data rows, so Qt repeats every test function for each engine.
    testsupport::addEngineRows();
}

// One data row per family.
void ConditionRowsTest::everyFieldWithEveryComparison_data() {
    QTest::addColumn<QString>("family");
    for (const QString& f : kFamilies)
        QTest::newRow(qPrintable(f)) << f;
}

// Every offered column with every comparison, against a derived table that offers the
// family's columns, with probes that separate numeric from text order, literal from
// wildcard matching and bound data from SQL.
void ConditionRowsTest::everyFieldWithEveryComparison() {
    QFETCH(QString, family);
    // A fresh account set for each data row, so the template rows read here are the stored ones.
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();

    // The comparisons are read once and reused for every field of the family.
    const QVector<FieldRow> fields = fieldsOf(db, family);
    const QVector<OpRow> ops = comparisons(db);
    // An empty family would let the loops below pass without probing anything.
    QVERIFY(!fields.isEmpty());
    QStringList opCaptions;
    for (const OpRow& op : ops)
        opCaptions << op.caption;
    // Pins both the set of captions and the order hh gives them.
    QCOMPARE(opCaptions,
             (QStringList{QStringLiteral("等于"), QStringLiteral("不等于"),
                          QStringLiteral("大于等于"), QStringLiteral("小于等于"),
                          QStringLiteral("包含"), QStringLiteral("大于"), QStringLiteral("小于")}));

    // On PostgreSQL a placeholder alone is text: the columns get the types of the base
    // queries' columns (SQLite takes each value as bound).
    const bool typed = store::Dialect::of(db).engine() != store::Dialect::Engine::SQLite;
    // Builds the one-row derived table "select ? as c1, ? as c2, ..." offering every column of the
    // family at once, with names taken from sel_field. On typed engines the number and date
    // columns are cast, so each comparison meets a typed column as it would in a base query.
    QStringList columns;
    for (const FieldRow& f : fields)
        columns << (!typed || kindOf(f.sql) == Kind::Text ? QStringLiteral("?")
                    : kindOf(f.sql) == Kind::Number ? QStringLiteral("CAST(? AS DOUBLE PRECISION)")
                                                    : QStringLiteral("CAST(? AS DATE)")) +
                       QStringLiteral(" as ") + f.sql;
    // count(*) is 1 when the clause holds for the single row and 0 when it does not.
    const QString table = QStringLiteral("select count(*) from (select %1) t where ")
                              .arg(columns.join(QStringLiteral(", ")));

    for (const FieldRow& field : fields) {
        // Probes come from the column's stated kind, not from the quoting stored in sel_field, so
        // quoting that does not fit the column shows up as a failed probe.
        const QVector<Probe> probes = probesFor(kindOf(field.sql));
        for (const OpRow& op : ops) {
            // Counts the probes written for this comparison; zero after the loop fails the test.
            int used = 0;
            for (const Probe& p : probes) {
                if (op.caption != QString::fromUtf8(p.op))
                    continue;
                ++used;
                QVariantList values;
                // Values follow the select list: one per field in fields order, the probed column
                // taking the sample and the others a default, then the typed value last for the
                // clause's placeholder. With three fields and the second probed, the list is
                // default, sample, default, value.
                for (const FieldRow& other : fields)
                    values << (other.sql == field.sql ? p.sample
                                                      : defaultSample(kindOf(other.sql)));
                values << p.value;
                const QString sql = table + clause(store::Dialect::of(db), field, op);
                const QString what =
                    QStringLiteral("%1: %2 [%3] %4 sample %5 value %6")
                        .arg(family, field.caption, sql, op.caption, p.sample.toString(), p.value);
                // -1 is never a count, so it only shows when no result was read.
                int found = -1;
                // A driver error becomes a failure that names the family, column, statement and
                // driver text, instead of an exception leaving the test.
                try {
                    found = scalar(db, sql, values).toInt();
                } catch (const store::DbError& e) {
                    QFAIL(qPrintable(what + QStringLiteral(": ") + e.driverText()));
                }
                QVERIFY2(found == (p.match ? 1 : 0), qPrintable(what));
            }
            QVERIFY2(used > 0, qPrintable(QStringLiteral("no probe for ") + op.caption));
        }
    }
}

// Each data row is one caller's statement: its family, the word written before the first
// condition, the base query, an optional second half after union, and the text that follows the
// conditions.
void ConditionRowsTest::fieldsExistInEveryBaseQuery_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("firstWord");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("tail");
    // The family's columns this caller's query lacks: the lists share one family, and each
    // list is offered only the partner, warehouse and memo columns it has.
    QTest::addColumn<QStringList>("absent");

    // Lists write the where word with a space on each side; reports write it followed by two
    // spaces.
    const QString list = QStringLiteral(" where ");
    const QString report = QStringLiteral("where  ");
    // Tails come after the condition lines: an ordering for lists, a grouping for summaries.
    const QString order = QStringLiteral(" order by rq");
    const QString byProduct = QStringLiteral("group by spid,spm,jldw");
    // The four document lists share one query shape and differ only in header table and partner
    // table.
    const auto documentList = [](const char* header, const char* partner) {
        return QStringLiteral(
                   "select rkdid,rq,ckmc,gysm,mean,ywym,zdrm,totalsl,totalje from(select "
                   "a.rkdid,a.gysid,a.ckid,h.ckmc,a.lx,a.zt,a.zdrid ,g.userm as "
                   "zdrm,f.mean,c.gysm,a.rq,a.ywyid,e.ywym, a.totalsl,a.totalje from %1 a ,%2 c "
                   ",Yewuyuan e,code f,useright g,changku h where (a.gysid=c.gysid) and "
                   "(a.lx=1)and "
                   "(a.zdrid=g.userid) and(a.ywyid=e.ywyid) and( a.zt=f.code)and(a.ckid=h.ckid)) "
                   "myview ")
            .arg(QLatin1String(header), QLatin1String(partner));
    };
    // Lists of other documents: no partner column, but a memo column.
    const auto otherList = [](const char* header) {
        return QStringLiteral(
                   "select rkdid,rq,ckmc,mean,ywym,zdrm,memo,totalsl,totalje  from(select "
                   "a.rkdid,a.memo,a.ckid,h.ckmc,a.lx,a.zt,a.zdrid ,g.userm as "
                   "zdrm,f.mean,a.rq,a.ywyid,e.ywym, a.totalsl,a.totalje from %1 a ,Yewuyuan "
                   "e,code f,useright g,changku h  where (a.lx=2)and (a.zdrid=g.userid) "
                   "and(a.ywyid=e.ywyid) "
                   "and( a.zt=f.code)and(a.ckid=h.ckid)) myview ")
            .arg(QLatin1String(header));
    };
    // Payment and receipt vouchers rename fkdid to rkdid and carry neither warehouse, quantity nor
    // memo.
    const auto voucherList = [](const char* header, const char* partner) {
        return QStringLiteral(
                   "select rkdid,rq,gysm,mean,ywym,zdrm,totalje from( select a.fkdid as "
                   "rkdid,a.gysid,a.zt,a.zdyid , g.userm as zdrm,f.mean,c.gysm,a.rq,a.skyid,e.ywym,"
                   "a.totalje from %1 a ,%2 c ,Yewuyuan e,code f,useright g where "
                   "(a.gysid=c.gysid) "
                   "and (a.zdyid=g.userid)  and(a.skyid=e.ywyid) and( a.zt=f.code) )myview ")
            .arg(QLatin1String(header), QLatin1String(partner));
    };
    // Every list query uses list_cgrk, so each one must run with all of the family's columns
    // except those in its absent list.
    QTest::newRow("list purchase inbound")
        << "list_cgrk" << list << documentList("rukudh", "gonyinshang") << "" << order
        << QStringList{"cckmc", "rckmc", "memo"};
    QTest::newRow("list purchase order")
        << "list_cgrk" << list << documentList("yurukuh", "gonyinshang") << "" << order
        << QStringList{"cckmc", "rckmc", "memo"};
    QTest::newRow("list sales order") << "list_cgrk" << list << documentList("yucukuh", "kehu")
                                      << "" << order << QStringList{"cckmc", "rckmc", "memo"};
    QTest::newRow("list sales outbound") << "list_cgrk" << list << documentList("cukudh", "kehu")
                                         << "" << order << QStringList{"cckmc", "rckmc", "memo"};
    QTest::newRow("list transfer")
        << "list_cgrk" << list
        << QStringLiteral(
               " select rkdid,rq,cckmc,rckmc,mean,ywym,zdrm,memo,totalsl,totalje from(select "
               "a.rkdid,a.memo,a.cckid,a.ckid as rckid,h.ckmc as cckmc,i.ckmc as "
               "rckmc,a.lx,a.zt,a.zdrid ,g.userm as zdrm, f.mean,a.rq,a.ywyid,e.ywym, "
               "a.totalsl,a.totalje from zuankudh a ,Yewuyuan e,code f,useright g,changku "
               "h,changku i where (a.lx=2)and (a.zdrid=g.userid) and(a.ywyid=e.ywyid) and( "
               "a.zt=f.code)and(a.cckid=h.ckid)and(a.ckid=i.ckid)) myview")
        << "" << order << QStringList{"gysm", "ckmc"};
    QTest::newRow("list other inbound") << "list_cgrk" << list << otherList("rukudh") << "" << order
                                        << QStringList{"gysm", "cckmc", "rckmc"};
    QTest::newRow("list other outbound") << "list_cgrk" << list << otherList("cukudh") << ""
                                         << order << QStringList{"gysm", "cckmc", "rckmc"};
    QTest::newRow("list payment") << "list_cgrk" << list << voucherList("fukuandh", "gonyinshang")
                                  << "" << order << QStringList{"ckmc", "cckmc", "rckmc", "memo"};
    QTest::newRow("list receipt") << "list_cgrk" << list << voucherList("shoukuandh", "kehu") << ""
                                  << order << QStringList{"ckmc", "cckmc", "rckmc", "memo"};

    // Report queries are expected to have every offered column, hence the empty absent lists.
    QTest::newRow("purchase inbound summary")
        << "rep_cghz" << report
        << QStringLiteral(
               "select spid,spm ,sum(sl) as mysl,jldw,sum(je)/sum(sl) as dj,sum(je) as myje "
               "from(select a.rkdid,a.gysid,a.ckid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,b.spid,"
               "d.spm, d.jldw,d.zjm,b.sl,b.jg,b.je from rukudh a ,rukud b,gonyinshang c "
               ",shangpin d,yewuyuan e where (a.rkdid=b.rkdid ) and (a.gysid=c.gysid) and "
               "(a.lx=1) and (a.zt<>4) and (b.spid=d.spid) and(a.ywyid=e.ywyid)) myview")
        << "" << byProduct << QStringList();
    QTest::newRow("purchase order summary")
        << "rep_cghz" << report
        << QStringLiteral(
               "select spid,spm ,jldw,sum(sl) as mysl,sum(je)/sum(sl) as dj,sum(je) as myje "
               "from(select a.rkdid,a.gysid,a.ckid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,b.spid,"
               "d.spm, d.jldw,d.zjm,b.sl,b.jg,b.je from yurukuh a ,yurukud b,gonyinshang c "
               ",shangpin d,yewuyuan e where (a.rkdid=b.rkdid ) and (a.gysid=c.gysid) and "
               "(b.spid=d.spid) and(a.ywyid=e.ywyid) and(a.zt<>4)) myview")
        << "" << byProduct << QStringList();
    // Inner query shared by both sales summaries; the by-salesman one aliases ywyid and ywym as
    // spid and spm over it.
    const QString salesInner = QStringLiteral(
        "from(select a.rkdid,a.ckid,a.gysid as khid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,"
        "b.spid,d.spm, d.jldw,d.zjm,b.sl,b.jg,b.je from cukudh a ,cukud b,kehu c ,shangpin "
        "d,yewuyuan e where (a.rkdid=b.rkdid ) and (a.gysid=c.gysid) and (b.spid=d.spid) and "
        "(a.lx=1)and (a.zt<>4) and(a.ywyid=e.ywyid)) myview");
    QTest::newRow("sales summary by product")
        << "rep_xshz" << report
        << QStringLiteral("select spid,spm ,sum(sl) as mysl,jldw,sum(je)/sum(sl) as dj,sum(je) "
                          "as myje ") +
               salesInner
        << "" << byProduct << QStringList();
    QTest::newRow("sales summary by salesman")
        << "rep_xshz" << report
        << QStringLiteral("select  ywyid as spid,ywym as spm,sum(sl) as mysl,sum(je)/sum(sl) as "
                          "dj,sum(je) as myje ") +
               salesInner
        << ""
        << "group by  ywyid,ywym " << QStringList();
    QTest::newRow("sales order summary")
        << "rep_xshz" << report
        << QStringLiteral(
               "select spid,spm ,jldw,sum(sl) as mysl,sum(je)/sum(sl) as dj,sum(je) as myje "
               "from(select a.rkdid,a.gysid as khid,a.ckid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,"
               "b.spid,d.spm, d.jldw,d.zjm,b.sl,b.jg,b.je from yucukuh a ,yucukud b,kehu c "
               ",shangpin d,yewuyuan e where (a.rkdid=b.rkdid ) and (a.gysid=c.gysid) and "
               "(b.spid=d.spid)  and (a.lx=1)and (a.zt<>4) and(a.ywyid=e.ywyid)) myview")
        << "" << byProduct << QStringList();
    QTest::newRow("transfer summary")
        << "rep_zk" << report
        << QStringLiteral(
               "select spid,spm ,sum(sl) as mysl,jldw,sum(je)/sum(sl) as dj,sum(je) as myje "
               "from(select a.rkdid,a.lx,a.zt,a.rq,a.ywyid,e.ywym,b.cckid,b.ckid as "
               "rckid,b.spid,d.spm, d.jldw,d.zjm,b.sl,b.jg,b.je from zuankudh a ,zuankud "
               "b,shangpin d,yewuyuan e where (a.rkdid=b.rkdid ) and (a.lx=2)and (a.zt<>4) and "
               "(b.spid=d.spid) and(a.ywyid=e.ywyid) ) myview")
        << "" << byProduct << QStringList();
    const auto otherSummary = [](const char* header, const char* lines) {
        return QStringLiteral(
                   "select spid,spm ,sum(sl) as mysl,jldw,sum(je)/sum(sl) as dj,sum(je) as myje "
                   "from(select a.rkdid,a.ckid,a.gysid,a.lx,a.zt,a.rq,a.ywyid,e.ywym,b.spid,d.spm, "
                   "d.jldw,d.zjm,b.sl,b.jg,b.je from %1 a ,%2 b,shangpin d,yewuyuan e where "
                   "(a.rkdid=b.rkdid ) and (b.spid=d.spid) and (a.lx=2)and (a.zt<>4) and"
                   "(a.ywyid=e.ywyid)) myview")
            .arg(QLatin1String(header), QLatin1String(lines));
    };
    QTest::newRow("other inbound summary")
        << "rep_qtrk" << report << otherSummary("rukudh", "rukud") << "" << byProduct
        << QStringList();
    QTest::newRow("other outbound summary")
        << "rep_qtrk" << report << otherSummary("cukudh", "cukud") << "" << byProduct
        << QStringList();

    // Reconciliations join two halves with union; the second half gets its own where line and its
    // own bound value.
    QTest::newRow("purchase reconciliation")
        << "rep_cgdz" << report
        << QStringLiteral("select rq,rkdid as id,'采购单' as dtype,totalje as cgje,0 as yfje "
                          "from(select * from rukudH where  (lx=1) and(zt<>4))myview ")
        << QStringLiteral("union select rq,fkdid as id,'付款单' as dtype,0 as cgje,totalje as "
                          "yfje from(select * from fukuandH where   (zt<>4))myview2")
        << "order by rq" << QStringList();
    QTest::newRow("sales reconciliation")
        << "rep_xsdz" << report
        << QStringLiteral("select rq,rkdid as id,'销售单' as dtype,totalje as cgje,0 as yfje "
                          "from( select rq,rkdid,gysid as khid,totalje  from cukudH where  "
                          "(lx=1) and(zt<>4)) myview")
        << QStringLiteral("union select rq,fkdid as id,'收款单' as dtype,0 as cgje,totalje as "
                          "yfje from(  select rq,fkdid,gysid as khid ,totalje from shoukuandH "
                          "where   (zt<>4)) myview2")
        << "order by rq" << QStringList();
    // The stock tail keeps only products whose summed stock is nonzero.
    QTest::newRow("stock report")
        << "rep_kc" << report
        << QStringLiteral(" select spid,spm,jldw,splm,sum(kcs)as mykcs from( select "
                          "a.ckid,a.spid,b.spm,b.jldw,c.splm,kcs from kucun a,shangpin b,splei c "
                          "where((a.spid=b.spid)and (b.splid=c.splid))) myview")
        << ""
        << "group by spid,spm,jldw,splm having sum(kcs)<>0" << QStringList();
}

// A family shared by several windows offers only columns that every one of their queries
// has: each offered column, with each comparison, must run in each caller's statement.
void ConditionRowsTest::fieldsExistInEveryBaseQuery() {
    QFETCH(QString, family);
    QFETCH(QString, firstWord);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, tail);
    QFETCH(QStringList, absent);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();

    const QVector<FieldRow> fields = fieldsOf(db, family);
    QVERIFY(!fields.isEmpty());
    for (const FieldRow& field : fields) {
        // Absent columns are not run with comparisons; the statement is prepared only to confirm
        // the column really is missing from this query.
        if (absent.contains(field.sql)) {
            // Not a column of this query indeed: offering it would break the statement.
            QVERIFY2(!QSqlQuery(db).prepare(first + QStringLiteral(" where (") + field.sql +
                                            QStringLiteral(" is null)")),
                     qPrintable(field.sql));
            continue;
        }
        // Any value valid for the column's kind will do; the statement only has to run, not to
        // return a row.
        const QString value = kindOf(field.sql) == Kind::Number ? QStringLiteral("1")
                              : kindOf(field.sql) == Kind::Date ? QStringLiteral("2026-03-05")
                                                                : QStringLiteral("x");
        for (const OpRow& op : comparisons(db)) {
            // Two leading spaces stand for the missing logic word, as on assemble's first line.
            const QString line = QStringLiteral("  ") + clause(store::Dialect::of(db), field, op);
            // Shape of the statement: base query, newline, the caller's first word and the
            // condition, newline, then optionally the union half with its own where and condition,
            // then the tail.
            QString sql = first + QLatin1Char('\n') + firstWord + line + QLatin1Char('\n');
            QVariantList values{value};
            // Each half holds its own placeholder, so the same value is bound a second time.
            if (!second.isEmpty()) {
                sql += second + QStringLiteral("\nwhere  ") + line + QLatin1Char('\n');
                values << value;
            }
            sql += tail;
            // Only that the statement runs is checked; its rows are not read.
            try {
                exec(db, sql, values);
            } catch (const store::DbError& e) {
                QFAIL(qPrintable(field.caption + QStringLiteral(" / ") + op.caption +
                                 QStringLiteral(": ") + e.driverText() + QLatin1Char('\n') + sql));
            }
        }
    }
}

// The two logic captions, with whether the joined rows must match the single test row.
void ConditionRowsTest::logicWordsJoinRows_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("match");
    QTest::newRow("and") << QStringLiteral("并且") << false;
    QTest::newRow("or") << QStringLiteral("或者") << true;
}

// Two used rows joined by a logic word: the first condition holds, the second does not.
void ConditionRowsTest::logicWordsJoinRows() {
    QFETCH(QString, word);
    QFETCH(bool, match);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    // Exactly two logic words are stored, so the two data rows cover all of them.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM sel_log")).toInt(), 2);

    // Date row: '2026-03-05' >= '2026-03-01' holds; amount row: 12.5 >= 100 does not. The first
    // row's logic caption joins them, so and gives a count of 0 and or gives 1.
    const Assembled a = assemble(
        db, QStringLiteral("rep_cghz"), QStringLiteral("where  "),
        {{QStringLiteral("日期"), QStringLiteral("大于等于"), QStringLiteral("2026-03-01"), word},
         {QStringLiteral("金额"), QStringLiteral("大于等于"), QStringLiteral("100"), {}}});
    // A derived table standing in for a summary's myview, with only the two columns the filled
    // rows name; a.lines begins with "where".
    const QString sql = QStringLiteral("select count(*) from (select '2026-03-05' as rq, 12.5 as "
                                       "je) myview\n") +
                        a.lines;
    QCOMPARE(scalar(db, sql, a.values).toInt(), match ? 1 : 0);
}

// dateRow is the sql_bm of the row expected to name rq; 0 names no row, because numbering starts
// at 1.
void ConditionRowsTest::conditionRowsOfEachFamily_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("dateRow");
    for (const QString& f : kFamilies)
        QTest::newRow(qPrintable(f)) << f << (f == QLatin1String("rep_xshz") ? 2 : 0);
}

// The blank rows the user fills: numbered 1..n, nothing chosen and no value, joined by a
// logic word the grid can show. The sales summary by product writes the login date and " ="
// into its second row, so that row names the date column.
void ConditionRowsTest::conditionRowsOfEachFamily() {
    QFETCH(QString, family);
    QFETCH(int, dateRow);
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();

    // coalesce folds NULL into the empty string, so one comparison covers both. The last column
    // maps the stored SQL logic word back to its caption through sel_log; it is NULL when no
    // caption matches, which then fails the check against 并且.
    QSqlQuery q =
        exec(db,
             QStringLiteral("SELECT sql_bm, coalesce(sql_name,''), coalesce(fieldb,''), "
                            "coalesce(fielde,''), coalesce(sql_op,''), coalesce(opend,''), "
                            "coalesce(myvalue,''), coalesce(myvaluemean,''), "
                            "(SELECT log FROM sel_log WHERE logmean=sql_log) "
                            "FROM sel_mysql WHERE sel_type=? ORDER BY sql_bm"),
             {family});
    int expected = 0;
    while (q.next()) {
        // sql_bm must run 1, 2, 3, ... with no gap or repeat.
        QCOMPARE(q.value(0).toInt(), ++expected);
        const bool isDateRow = expected == dateRow;
        QCOMPARE(q.value(1).toString(), isDateRow ? QStringLiteral("rq") : QString());
        QCOMPARE(q.value(4).toString(), QString());
        QCOMPARE(q.value(5).toString(), QString());
        QCOMPARE(q.value(6).toString(), QString());
        QCOMPARE(q.value(7).toString(), QString());
        QCOMPARE(q.value(8).toString(), QStringLiteral("并且"));
        // The date row's quoting must equal sel_field's quoting for rq, so the prefilled row
        // builds the same clause as a date the user picks.
        if (isDateRow) {
            QSqlQuery f = exec(db,
                               QStringLiteral("SELECT field_b, field_e FROM sel_field WHERE "
                                              "sel_type=? AND field_sql='rq'"),
                               {family});
            QVERIFY(f.next());
            QCOMPARE(q.value(2).toString(), f.value(0).toString());
            QCOMPARE(q.value(3).toString(), f.value(1).toString());
        }
    }
    // Every family offers at least six rows.
    QVERIFY(expected >= 6);
    if (dateRow) {
        // What the report writes into the date row is the equality comparison.
        QCOMPARE(scalar(db, QStringLiteral("SELECT op FROM sel_OP WHERE opmean=' ='")).toString(),
                 QStringLiteral("等于"));
    }

    // Captions are unique within a family, so that the grid's lookup is unambiguous.
    QCOMPARE(scalar(db,
                    QStringLiteral("SELECT count(DISTINCT field_name) = count(*) AND "
                                   "min(length(field_name)) > 0 FROM sel_field WHERE sel_type=?"),
                    {family})
                 .toInt(),
             1);
}

// Every stored text fits the width the schema declares for its column.
void ConditionRowsTest::textsFitDeclaredWidths() {
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    // The four template tables whose texts are checked.
    for (const char* name : {"sel_mysql", "sel_field", "sel_OP", "sel_log"}) {
        // A table missing from the schema description fails here instead of being skipped.
        const store::Table* table = store::schemaTable(QString::fromLatin1(name));
        QVERIFY(table);
        for (const store::Column& column : table->columns) {
            // Only text columns with a positive declared width are checked.
            if (column.type != store::ColumnType::Text || column.width <= 0)
                continue;
            // coalesce gives 0 for an empty table; length counts characters, so each CJK character
            // counts as one.
            const QString sql = QStringLiteral("SELECT coalesce(max(length(%1)),0) FROM %2")
                                    .arg(store::quoteIdent(column.name), table->name);
            const int longest = scalar(set.db(), sql).toInt();
            QVERIFY2(longest <= column.width, qPrintable(QStringLiteral("%1.%2: %3 > %4")
                                                             .arg(table->name, column.name)
                                                             .arg(longest)
                                                             .arg(column.width)));
        }
    }
}

// The rows at work in real reports over real documents: a date range and a partner joined
// by the stored logic word, a reconciliation whose conditions filter both halves, and a
// stock quantity compared as a number.
void ConditionRowsTest::conditionsOnRealReports() {
    testsupport::TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    // The master data the three reports join against: one category and product, two suppliers, two
    // warehouses, one salesman, and P1 stocked at 9 in CK1 and 10 in CK2.
    testsupport::Builder b(db);
    b.category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("五金"), 1)
        .product(QStringLiteral("P1"), QStringLiteral("螺丝"), QStringLiteral("01"))
        .supplier(QStringLiteral("S01"), QStringLiteral("甲商行"))
        .supplier(QStringLiteral("S02"), QStringLiteral("乙商行"))
        .warehouse(QStringLiteral("CK1"), QStringLiteral("一库"))
        .warehouse(QStringLiteral("CK2"), QStringLiteral("二库"))
        .salesman(QStringLiteral("Y1"), QStringLiteral("张三"))
        .stock(QStringLiteral("CK1"), QStringLiteral("P1"), 9)
        .stock(QStringLiteral("CK2"), QStringLiteral("P1"), 10);
    // Each purchase is one document in CK1 by Y1 with one P1 line of sl units and 2.0 as the
    // line's last value; 9 units give the amount 18 checked below.
    const auto purchase = [&](const char* number, QDate date, const char* supplier, double sl) {
        testsupport::DocumentSpec doc;
        doc.number = QString::fromLatin1(number);
        doc.date = date;
        doc.ckid = QStringLiteral("CK1");
        doc.gysid = QString::fromLatin1(supplier);
        doc.ywyid = QStringLiteral("Y1");
        doc.lines = {{QStringLiteral("P1"), sl, 2.0}};
        b.document(doc);
    };
    // Only the first purchase is both in March and from S01; the second is from S01 in April, and
    // the third is in March from S02.
    purchase("cgrk100001", QDate(2026, 3, 5), "S01", 9);
    purchase("cgrk100002", QDate(2026, 4, 2), "S01", 1);
    purchase("cgrk100003", QDate(2026, 3, 10), "S02", 5);
    // One payment to S01 on 2026-03-20, inside the March range, so the reconciliation's second
    // half has a row to keep.
    exec(db, QStringLiteral("INSERT INTO FuKuanDH (FKDID, GYSID, RQ, SKYID, ZDYID, ZT, sfjs, "
                            "totalJE) VALUES ('fkd100000','S01','2026-03-20','Y1','001',0,0,7)"));

    // Three rows with empty logic captions, so the stored words join them.
    const QVector<Filled> march = {
        {QStringLiteral("日期"), QStringLiteral("大于等于"), QStringLiteral("2026-03-01"), {}},
        {QStringLiteral("日期"), QStringLiteral("小于等于"), QStringLiteral("2026-03-31"), {}},
        {QStringLiteral("供应商"), QStringLiteral("等于"), QStringLiteral("S01"), {}}};

    const Assembled summary =
        assemble(db, QStringLiteral("rep_cghz"), QStringLiteral("where  "), march);
    QSqlQuery s =
        exec(db,
             QStringLiteral(
                 "select spid,spm ,sum(sl) as mysl,jldw,sum(je)/sum(sl) as dj,sum(je) as myje "
                 "from(select a.rkdid,a.gysid,a.ckid,a.lx,a.zt,c.gysm,a.rq,a.ywyid,e.ywym,"
                 "b.spid,d.spm, d.jldw,d.zjm,b.sl,b.jg,b.je from rukudh a ,rukud "
                 "b,gonyinshang c ,shangpin d,yewuyuan e where (a.rkdid=b.rkdid ) and "
                 "(a.gysid=c.gysid) and (a.lx=1) and (a.zt<>4) and (b.spid=d.spid) and"
                 "(a.ywyid=e.ywyid)) myview\n") +
                 summary.lines + QStringLiteral("group by spid,spm,jldw"),
             summary.values);
    // Only the first purchase survives the conditions: 9 units, amount 18, and a single group.
    QVERIFY(s.next());
    QCOMPARE(s.value(2).toDouble(), 9.0);
    QCOMPARE(s.value(5).toDouble(), 18.0);
    QVERIFY(!s.next());

    // The same filled rows under the reconciliation family; its condition lines follow both
    // halves, so the values are bound twice, in the order the placeholders appear.
    const Assembled rec =
        assemble(db, QStringLiteral("rep_cgdz"), QStringLiteral("where  "), march);
    QSqlQuery r = exec(db,
                       QStringLiteral("select rq,rkdid as id,'采购单' as dtype,totalje as cgje,0 "
                                      "as yfje from(select * from rukudH where  (lx=1) "
                                      "and(zt<>4))myview \n") +
                           rec.lines +
                           QStringLiteral("union select rq,fkdid as id,'付款单' as dtype,0 as "
                                          "cgje,totalje as yfje from(select * from fukuandH "
                                          "where   (zt<>4))myview2\n") +
                           rec.lines + QStringLiteral("order by rq"),
                       rec.values + rec.values);
    QStringList ids;
    while (r.next())
        ids << r.value(1).toString();
    // Ordered by rq: the 03-05 purchase, then the 03-20 payment; the April purchase and the S02
    // purchase drop out.
    QCOMPARE(ids, (QStringList{QStringLiteral("cgrk100001"), QStringLiteral("fkd100000")}));

    // The condition filters the stock rows before grouping: CK1's 9 fails >= 9.5, CK2's 10 passes,
    // so mykcs is 10. Compared as text, "10" would sort below "9.5" and no row would come back.
    const Assembled stock = assemble(
        db, QStringLiteral("rep_kc"), QStringLiteral("where  "),
        {{QStringLiteral("库存数量"), QStringLiteral("大于等于"), QStringLiteral("9.5"), {}}});
    QSqlQuery k =
        exec(db,
             QStringLiteral(" select spid,spm,jldw,splm,sum(kcs)as mykcs from( select "
                            "a.ckid,a.spid,b.spm,b.jldw,c.splm,kcs from kucun "
                            "a,shangpin b,splei c where((a.spid=b.spid)and "
                            "(b.splid=c.splid))) myview\n") +
                 stock.lines + QStringLiteral("group by spid,spm,jldw,splm having sum(kcs)<>0"),
             stock.values);
    QVERIFY(k.next());
    QCOMPARE(k.value(4).toDouble(), 10.0);
    QVERIFY(!k.next());
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(ConditionRowsTest)
#include "tst_conditionrows.moc"
