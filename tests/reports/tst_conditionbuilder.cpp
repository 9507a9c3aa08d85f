// The condition builder without its window: the rows of a family as the grid edits them, the
// statement and the condition text they make (lines, logic words, order, the UNION's two
// halves), the values bound and matched literally, and the rows refused before anything runs.

#include "reports/conditionbuilder.h"
#include "reports/lists.h"
#include "reports/summaries.h"
#include "store/conditionrows.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "tests/reports/listfixture.h"
#include "tests/support/engines.h"

#include <QLocale>
#include <QSqlQuery>
#include <QtTest>

using reports::BuilderParts;
using reports::BuilderStyle;
using reports::ConditionModel;

namespace {

// The lists' base statement, a subquery named myview over rukudh. Built statements begin with it
// unchanged, trailing blank included, and each condition, order or group line follows on a line of
// its own.
const QString kBase =
    QStringLiteral("select rkdid,rq from(select a.rkdid,a.rq from rukudh a) myview ");

// A row filled as the user fills it in the grid: column, comparison, value, logic word.
struct Fill {
    // The model row, 0-based. Prompts name it by number from 1, so row 2 reads as 第3行.
    int row;
    QString field;
    QString comparison;
    QString value;
    QString logic;
};

// Sets field, comparison and value in that order, and sets the logic word only when one is given,
// so an empty logic keeps the row's loaded word. A refused setData fails the test and returns from
// this helper only; the caller carries on.
void fill(ConditionModel& model, const QVector<Fill>& rows) {
    for (const Fill& f : rows) {
        QVERIFY(model.setData(model.index(f.row, ConditionModel::Field), f.field));
        QVERIFY(model.setData(model.index(f.row, ConditionModel::Comparison), f.comparison));
        QVERIFY(model.setData(model.index(f.row, ConditionModel::Value), f.value));
        if (!f.logic.isEmpty())
            QVERIFY(model.setData(model.index(f.row, ConditionModel::Logic), f.logic));
    }
}

// The lists' columns as the builder tests see them: a date, texts and a number.
BuilderParts listParts(const QString& base = kBase) {
    // Six columns covering each value kind the builder checks: rq is a date, totalje is a number
    // and the rest are text. refusedRows removes ywym from these to make a column the query lacks.
    BuilderParts parts;
    parts.firstPart = base;
    parts.order = QStringLiteral("rq");
    parts.family = QStringLiteral("list_cgrk");
    parts.columns = {{QStringLiteral("rq"), frame::ValueKind::Date},
                     {QStringLiteral("rkdid"), frame::ValueKind::Text},
                     {QStringLiteral("mean"), frame::ValueKind::Text},
                     {QStringLiteral("ywym"), frame::ValueKind::Text},
                     {QStringLiteral("zdrm"), frame::ValueKind::Text},
                     {QStringLiteral("totalje"), frame::ValueKind::Number}};
    return parts;
}

// Runs the statement's full text with its bound values and collects the first column of each row,
// in the order the engine returns them.
QStringList numbersOf(const QSqlDatabase& db, const frame::ReportStatement& statement) {
    QSqlQuery q = store::exec(db, statement.text(), statement.values);
    QStringList numbers;
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

} // namespace

class ConditionBuilderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void emptyRowsGiveBaseAndTail_data();
    void emptyRowsGiveBaseAndTail();
    void twoRowsJoinedByLogicWord_data();
    void twoRowsJoinedByLogicWord();
    void emptyLogicWordJoinsWithAnd();
    void rowsUsedInNumberOrder();
    void unionHalvesBothConditioned();
    void pickedDateWrittenIso();
    void picksAndTypedValues();
    void valuesMatchedLiterally_data();
    void valuesMatchedLiterally();
    void refusedRows_data();
    void refusedRows();
    void valuesHoldingNulRefused_data();
    void valuesHoldingNulRefused();
    void lookupsTakeOnlyOfferedCaptions();
    void partnersReadByName_data();
    void partnersReadByName();
    void rememberedRowsPutBack();

private:
    // Made afresh in init() before every test function and data row, so each run starts from the
    // same documents. The rukudh count in valuesMatchedLiterally depends on this.
    std::unique_ptr<liststest::ListFixture> m_fixture;
    ConditionModel* m_model = nullptr;
    // Owns the model that m_model points at.
    std::unique_ptr<ConditionModel> m_owned;
};

void ConditionBuilderTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void ConditionBuilderTest::init() {
    m_fixture = std::make_unique<liststest::ListFixture>(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(*m_fixture);
    m_owned = std::make_unique<ConditionModel>();
    m_model = m_owned.get();
    // Loads the stored rows of the list_cgrk family. Tests fill rows 0 to 2, which is why at least
    // three rows are required.
    m_model->load(m_fixture->db(), QStringLiteral("list_cgrk"));
    QVERIFY(m_model->rowCount() >= 3);
}

void ConditionBuilderTest::emptyRowsGiveBaseAndTail_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("text");
    // List style appends " order by" and the order after a newline. Report style puts the tail,
    // here a group by, on a line of its own and writes no order.
    QTest::newRow("list") << int(BuilderStyle::List) << QString() << QStringLiteral("rq")
                          << kBase + QStringLiteral("\n order by rq");
    QTest::newRow("report") << int(BuilderStyle::Report) << QStringLiteral("group by spid,spm,jldw")
                            << QString() << kBase + QStringLiteral("\ngroup by spid,spm,jldw");
}

void ConditionBuilderTest::emptyRowsGiveBaseAndTail() {
    QFETCH(int, style);
    QFETCH(QString, tail);
    QFETCH(QString, order);
    QFETCH(QString, text);
    BuilderParts parts = listParts();
    parts.tail = tail;
    parts.order = order;
    // A row with a column and a comparison but no value is not used either.
    fill(*m_model, {{0, QStringLiteral("日期"), QStringLiteral("等于"), QString(), QString()}});
    const auto built = m_model->build(BuilderStyle(style), parts);
    QVERIFY(built.ok());
    QCOMPARE(built.value.statement.text(), text);
    QVERIFY(built.value.statement.values.isEmpty());
    // When no row is used, the condition text is only its prefix.
    QCOMPARE(built.value.condition, QStringLiteral("查询条件: "));
}

void ConditionBuilderTest::twoRowsJoinedByLogicWord_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("firstLine");
    // The first condition line differs by style: List writes " where" followed by three blanks,
    // Report writes "where" followed by four.
    QTest::newRow("list: where and three blanks")
        << int(BuilderStyle::List) << QStringLiteral(" where   (rq >=?)");
    QTest::newRow("report: where and four blanks")
        << int(BuilderStyle::Report) << QStringLiteral("where    (rq >=?)");
}

void ConditionBuilderTest::twoRowsJoinedByLogicWord() {
    QFETCH(int, style);
    QFETCH(QString, firstLine);
    // The second row's logic word has nothing to join and is not used.
    fill(*m_model, {{0, QStringLiteral("日期"), QStringLiteral("大于等于"),
                     QStringLiteral("2026-01-06"), QStringLiteral("或者")},
                    {1, QStringLiteral("业务员"), QStringLiteral("等于"), QStringLiteral("张三"),
                     QStringLiteral("并且")}});
    // Row 0's 或者 joins it to row 1, which gives " or (ywym =?)". The values follow row order, and
    // the condition text lists each row as caption, comparison and value, ending in ";  ".
    const auto built = m_model->build(BuilderStyle(style), listParts());
    QVERIFY(built.ok());
    const QStringList lines = built.value.statement.body.split(QLatin1Char('\n'));
    QCOMPARE(lines, (QStringList{kBase, firstLine, QStringLiteral(" or (ywym =?)")}));
    QCOMPARE(built.value.statement.values, (QVariantList{"2026-01-06", "张三"}));
    QCOMPARE(built.value.condition,
             QStringLiteral("查询条件: 日期 大于等于 2026-01-06;  业务员 等于 张三;  "));
}

void ConditionBuilderTest::emptyLogicWordJoinsWithAnd() {
    fill(*m_model, {{0, QStringLiteral("日期"), QStringLiteral("大于等于"),
                     QStringLiteral("2026-01-06"), QString()},
                    {1, QStringLiteral("金额"), QStringLiteral("小于等于"), QStringLiteral("250"),
                     QString()}});
    // Clearing row 0's logic word empties its sqlLog, and row 1 is then joined with and.
    QVERIFY(m_model->setData(m_model->index(0, ConditionModel::Logic), QString()));
    QVERIFY(m_model->conditionRow(0).sqlLog.isEmpty());
    const auto built = m_model->build(BuilderStyle::List, listParts());
    QVERIFY(built.ok());
    // The number column compares as a number: "0+" on SQLite, a cast on the server.
    const QString amountLine =
        testsupport::globalEngine() == testsupport::Engine::SQLite
            ? QStringLiteral("\n and (totalje <=0+?)")
            : QStringLiteral("\n and (totalje <=CAST(? AS DOUBLE PRECISION))");
    QVERIFY2(built.value.statement.body.endsWith(amountLine),
             qPrintable(built.value.statement.body));
    // The statement runs: documents of 2026-01-10 (200) only, among a (300), b (100), c (200).
    const liststest::Kind& inbound = liststest::kinds().first();
    const frame::ReportDescriptor* list = reports::findList(inbound.windowClass);
    // BuilderParts::of gives the real list statement, so the same rows run against the fixture.
    // 2026-01-06 or later drops b (01-05, 100), and at most 250 drops a (300).
    const auto real = m_model->build(BuilderStyle::List, reports::BuilderParts::of(*list));
    QVERIFY(real.ok());
    QCOMPARE(numbersOf(m_fixture->db(), real.value.statement),
             QStringList{liststest::numberOf(inbound, 'c')});
}

void ConditionBuilderTest::rowsUsedInNumberOrder() {
    // Rows stored out of their number order, filled as stored: the statement follows sql_bm.
    const QSqlDatabase db = m_fixture->db();
    const QString family = QStringLiteral("test_order");
    // The rows are inserted as 3, 1, 2, each with value v plus its number. The bound values come
    // out as v1, v2, v3, so rows are used in sql_bm order, not in the order they were stored.
    for (int bm : {3, 1, 2})
        store::exec(db,
                    QStringLiteral("INSERT INTO sel_mysql (sel_type, sql_bm, sql_name, fieldb, "
                                   "fielde, sql_op, opend, myvalue, sql_log) "
                                   "VALUES (?, ?, ?, '', '', ' =', '', ?, ' and ')"),
                    {family, bm, QStringLiteral("rkdid"), QStringLiteral("v%1").arg(bm)});
    ConditionModel model;
    model.load(db, family);
    QCOMPARE(model.rowCount(), 3);
    const auto built = model.build(BuilderStyle::List, listParts());
    QVERIFY(built.ok());
    QCOMPARE(built.value.statement.values, (QVariantList{"v1", "v2", "v3"}));
}

void ConditionBuilderTest::unionHalvesBothConditioned() {
    // The second half has its own view, myview2, over fukuandh with fkdid renamed rkdid, so the
    // same condition rows can apply to it.
    const QString second = QStringLiteral(
        "union select rkdid,rq from(select a.fkdid as rkdid,a.rq from fukuandh a) myview2");
    BuilderParts parts = listParts();
    parts.secondPart = second;
    fill(*m_model, {{0, QStringLiteral("日期"), QStringLiteral("小于等于"),
                     QStringLiteral("2026-01-06"), QStringLiteral("并且")},
                    {1, QStringLiteral("单据号"), QStringLiteral("不等于"),
                     QStringLiteral("x' or '1'='1"), QString()}});
    const auto built = m_model->build(BuilderStyle::List, parts);
    QVERIFY(built.ok());
    const QStringList lines = built.value.statement.body.split(QLatin1Char('\n'));
    // Both halves get the same condition lines; after the union line, the second half uses
    // Report's "where" with four blanks. The values are bound twice, once for each half.
    QCOMPARE(lines, (QStringList{kBase, QStringLiteral(" where   (rq <=?)"),
                                 QStringLiteral(" and (rkdid <>?)"), second,
                                 QStringLiteral("where    (rq <=?)"),
                                 QStringLiteral(" and (rkdid <>?)")}));
    // The text x' or '1'='1 is bound as a plain value, so <> holds for every number and filters
    // nothing.
    QCOMPARE(built.value.statement.values,
             (QVariantList{"2026-01-06", "x' or '1'='1", "2026-01-06", "x' or '1'='1"}));
    // Both halves are filtered: the inbound documents and the payments of 2026-01-05 only.
    const liststest::Kind& inbound = liststest::kinds().at(0);
    const liststest::Kind& payment = liststest::kinds().at(7);
    QStringList expected{liststest::numberOf(inbound, 'b'), liststest::numberOf(payment, 'b')};
    // The other inbound kind and the sales returns share rukudh: their documents of that day
    // are in the first half too.
    expected << liststest::numberOf(liststest::kinds().at(5), 'b')
             << liststest::numberOf(liststest::kinds().at(10), 'b');
    // The four matching rows share one date, so their order is not fixed; both lists are sorted
    // before comparing.
    expected.sort();
    QStringList numbers = numbersOf(m_fixture->db(), built.value.statement);
    numbers.sort();
    QCOMPARE(numbers, expected);
}

void ConditionBuilderTest::pickedDateWrittenIso() {
    // Whatever the system's date format.
    const QLocale before;
    // The German default locale does not write dates as yyyy-MM-dd. It is restored before any
    // check, because a failing QCOMPARE returns at once and would otherwise leave it set for the
    // tests that follow.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    fill(*m_model, {{0, QStringLiteral("日期"), QStringLiteral("等于"), QString(), QString()}});
    m_model->setDate(0, QDate(2026, 3, 5));
    QLocale::setDefault(before);
    // Both the stored row and the shown cell hold yyyy-MM-dd.
    QCOMPARE(m_model->conditionRow(0).value, QStringLiteral("2026-03-05"));
    QCOMPARE(m_model->index(0, ConditionModel::Value).data().toString(),
             QStringLiteral("2026-03-05"));
}

void ConditionBuilderTest::picksAndTypedValues() {
    // Row 1 is filled as a picked record: the value cell shows the code Y1, and the meaning cell
    // shows the name.
    m_model->setPicked(1, QStringLiteral("Y1"), QStringLiteral("张三"));
    QCOMPARE(m_model->index(1, ConditionModel::Value).data().toString(), QStringLiteral("Y1"));
    QCOMPARE(m_model->index(1, ConditionModel::Meaning).data().toString(), QStringLiteral("张三"));
    QVERIFY(!(m_model->flags(m_model->index(1, ConditionModel::Meaning)) & Qt::ItemIsEditable));
    // A value typed over a picked one is no longer the picked record.
    QVERIFY(m_model->setData(m_model->index(1, ConditionModel::Value), QStringLiteral("Y2")));
    QCOMPARE(m_model->index(1, ConditionModel::Meaning).data().toString(), QString());
}

void ConditionBuilderTest::valuesMatchedLiterally_data() {
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("letters");

    // letters are the fixture documents expected, in listed order (b, c, a by date). The salesmen
    // are b O'Brien, c x%_y and a 张三; d is never listed.
    QTest::newRow("quote") << "等于"
                           << "O'Brien" << QStringList{"b"};
    QTest::newRow("SQL text") << "等于"
                              << "x' or '1'='1" << QStringList{};
    // Bound as a value, this text is just a name no salesman has, so 不等于 keeps b, c and a.
    QTest::newRow("SQL text closing the parenthesis")
        << "不等于"
        << "x') or 1=1 --" << QStringList{"b", "c", "a"};
    // % and _ are matched as themselves, not as LIKE wildcards, so only x%_y contains them.
    QTest::newRow("percent searched for") << "包含"
                                          << "%" << QStringList{"c"};
    QTest::newRow("underscore searched for") << "包含"
                                             << "%_" << QStringList{"c"};
    QTest::newRow("quote searched for") << "包含"
                                        << "'" << QStringList{"b"};
    // A value shaped like a second statement matches no salesman. The count at the end shows no
    // row was deleted.
    QTest::newRow("statement as value") << "包含"
                                        << "'); delete from rukudh; --" << QStringList{};
}

void ConditionBuilderTest::valuesMatchedLiterally() {
    QFETCH(QString, comparison);
    QFETCH(QString, value);
    QFETCH(QStringList, letters);
    const liststest::Kind& inbound = liststest::kinds().first();
    const frame::ReportDescriptor* list = reports::findList(inbound.windowClass);
    fill(*m_model, {{0, QStringLiteral("业务员"), comparison, value, QString()}});
    const auto built = m_model->build(BuilderStyle::List, BuilderParts::of(*list));
    QVERIFY(built.ok());
    // The value is bound to the one placeholder of its line, never written into it.
    const reports::ConditionRow& r = m_model->conditionRow(0);
    // The last body line is the only condition: " where   " followed by the clause
    // store::conditionClause makes from the row's parts for this engine's dialect.
    const QString line = built.value.statement.body.section(QLatin1Char('\n'), -1);
    QCOMPARE(line, QStringLiteral(" where   ") +
                       store::conditionClause(store::Dialect::of(m_fixture->db()), r.sqlName,
                                              r.sqlOp, r.opend, r.fieldb, r.fielde));
    QCOMPARE(line.count(QLatin1Char('?')), 1);
    // The value list holds the typed text unchanged, with nothing added or escaped.
    QCOMPARE(built.value.statement.values, QVariantList{value});
    QStringList expected;
    for (const QString& letter : letters)
        expected << liststest::numberOf(inbound, letter.at(0).toLatin1());
    QCOMPARE(numbersOf(m_fixture->db(), built.value.statement), expected);
    // Nothing was written: four documents each of purchase inbound, other inbound and sales
    // returns.
    QCOMPARE(store::scalar(m_fixture->db(), QStringLiteral("SELECT count(*) FROM rukudh")).toInt(),
             12);
}

void ConditionBuilderTest::refusedRows_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("lacking");   // the caller's query does not offer the column
    QTest::addColumn<QString>("detail"); // empty: accepted

    // Rows are filled into row 2, so prompts read 第3行 and point at model row 2. A date must be
    // yyyy-MM-dd: surrounding blanks are accepted, month 13 and slashes are refused, and 包含 takes
    // part of a date.
    QTest::newRow("date") << "日期"
                          << "等于"
                          << "2026-01-05" << false << QString();
    QTest::newRow("date with blanks") << "日期"
                                      << "等于"
                                      << " 2026-01-05 " << false << QString();
    QTest::newRow("month 13") << "日期"
                              << "等于"
                              << "2026-13-01" << false
                              << "注意：第3行“日期”的值“2026-13-01”不是日期";
    QTest::newRow("slashes") << "日期"
                             << "大于等于"
                             << "2026/01/05" << false
                             << "注意：第3行“日期”的值“2026/01/05”不是日期";
    QTest::newRow("text as date") << "日期"
                                  << "小于等于"
                                  << "昨天" << false << "注意：第3行“日期”的值“昨天”不是日期";
    QTest::newRow("part of a date searched for") << "日期"
                                                 << "包含"
                                                 << "2026-01" << false << QString();
    // A number may have a decimal point and a sign; a comma is refused.
    QTest::newRow("number") << "金额"
                            << "大于等于"
                            << "12.5" << false << QString();
    QTest::newRow("negative number") << "金额"
                                     << "大于等于"
                                     << "-3" << false << QString();
    QTest::newRow("comma in number") << "金额"
                                     << "等于"
                                     << "12,5" << false << "注意：第3行“金额”的值“12,5”不是数字";
    QTest::newRow("text as number") << "金额"
                                    << "等于"
                                    << "abc" << false << "注意：第3行“金额”的值“abc”不是数字";
    // A known caption whose column the parts lack is refused on the field cell, not the value
    // cell.
    QTest::newRow("column the query lacks")
        << "业务员"
        << "等于"
        << "张三" << true << "注意：第3行的选项“业务员”不是本查询的栏目";
}

void ConditionBuilderTest::refusedRows() {
    QFETCH(QString, field);
    QFETCH(QString, comparison);
    QFETCH(QString, value);
    QFETCH(bool, lacking);
    QFETCH(QString, detail);
    BuilderParts parts = listParts();
    if (lacking)
        parts.columns.removeIf(
            [](const frame::ConditionColumn& c) { return c.name == QLatin1String("ywym"); });
    // Row 0 holds a valid condition, so the refusal must name row 2 rather than the first filled
    // row.
    fill(*m_model,
         {{0, QStringLiteral("单据号"), QStringLiteral("包含"), QStringLiteral("cg"), QString()},
          {2, field, comparison, value, QString()}});
    const auto built = m_model->build(BuilderStyle::List, parts);
    if (detail.isEmpty()) {
        QVERIFY2(built.ok(), qPrintable(built.result.prompt.detail));
        return;
    }
    // The detail names the row and the problem, main must not be empty, and row and column point
    // at the cell to correct.
    QCOMPARE(built.result.status, frame::Result::Status::Refused);
    QCOMPARE(built.result.prompt.detail, detail);
    QVERIFY(!built.result.prompt.main.isEmpty());
    QCOMPARE(built.result.prompt.row, 2);
    QCOMPARE(built.result.prompt.column,
             int(lacking ? ConditionModel::Field : ConditionModel::Value));
}

void ConditionBuilderTest::valuesHoldingNulRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<QString>("value");
    // U+0000 as a QChar, so it can be placed anywhere in a value.
    const QChar nul(0);
    // 包含: the engine reads the pattern only up to the NUL, so "\0" alone matched every row
    // and "张\0…" every row holding 张.
    QTest::newRow("contains, NUL alone") << "业务员"
                                         << "包含" << QString(nul);
    QTest::newRow("contains, NUL inside")
        << "业务员"
        << "包含" << QStringLiteral("张") + nul + QStringLiteral("某");
    QTest::newRow("contains on a number column") << "金额"
                                                 << "包含" << QStringLiteral("1") + nul;
    QTest::newRow("contains on a date column") << "日期"
                                               << "包含" << nul + QStringLiteral("2026");
    QTest::newRow("equals") << "业务员"
                            << "等于" << QStringLiteral("O'Brien") + nul;
    QTest::newRow("not equal") << "业务员"
                               << "不等于" << nul + QStringLiteral("张三");
    QTest::newRow("at least, text") << "单据号"
                                    << "大于等于" << QStringLiteral("a") + nul;
    QTest::newRow("at most, date") << "日期"
                                   << "小于等于" << QStringLiteral("2026-01-05") + nul;
    QTest::newRow("equals, number") << "金额"
                                    << "等于" << QStringLiteral("100") + nul;
}

// A value holding U+0000 is refused with its row named, whatever the comparison: SQLite's
// LIKE reads a text only up to a NUL, and PostgreSQL's texts cannot hold one, so no engine
// would compare it as typed. Nothing runs.
void ConditionBuilderTest::valuesHoldingNulRefused() {
    QFETCH(QString, field);
    QFETCH(QString, comparison);
    QFETCH(QString, value);
    fill(*m_model,
         {{0, QStringLiteral("单据号"), QStringLiteral("包含"), QStringLiteral("cg"), QString()},
          {2, field, comparison, value, QString()}});
    const liststest::Kind& inbound = liststest::kinds().first();
    const auto built = m_model->build(BuilderStyle::List,
                                      BuilderParts::of(*reports::findList(inbound.windowClass)));
    QCOMPARE(built.result.status, frame::Result::Status::Refused);
    QCOMPARE(
        built.result.prompt.detail,
        QStringLiteral("注意：第3行“%1”的值含有空字符（U+0000），不能用作查询条件").arg(field));
    QCOMPARE(built.result.prompt.main, QStringLiteral("请重新输入第3行的值!"));
    QCOMPARE(built.result.prompt.row, 2);
    QCOMPARE(built.result.prompt.column, int(ConditionModel::Value));
    QVERIFY(built.value.statement.body.isEmpty());

    // The same row without the NUL is taken.
    QString plain = value;
    plain.remove(QChar(0));
    if (plain.isEmpty())
        plain = QStringLiteral("张");
    QVERIFY(m_model->setData(m_model->index(2, ConditionModel::Value), plain));
    const auto again = m_model->build(BuilderStyle::List,
                                      BuilderParts::of(*reports::findList(inbound.windowClass)));
    QVERIFY2(again.ok(), qPrintable(again.result.prompt.detail));
}

void ConditionBuilderTest::lookupsTakeOnlyOfferedCaptions() {
    const QModelIndex field = m_model->index(0, ConditionModel::Field);
    // Loaded without the caller's columns: every column of the family, in the template's
    // order.
    QCOMPARE(field.data(ConditionModel::ChoicesRole).toStringList(),
             (QStringList{"单据号", "日期", "状态", "业务员", "制单人", "金额", "客户/供应商",
                          "仓库", "出库仓库", "入库仓库", "备注"}));
    QCOMPARE(m_model->index(0, ConditionModel::Comparison)
                 .data(ConditionModel::ChoicesRole)
                 .toStringList(),
             (QStringList{"等于", "不等于", "大于等于", "小于等于", "包含", "大于", "小于"}));
    QCOMPARE(
        m_model->index(0, ConditionModel::Logic).data(ConditionModel::ChoicesRole).toStringList(),
        (QStringList{"并且", "或者"}));
    // Only the captions offered are taken: no SQL text reaches a row through the grid.
    QVERIFY(!m_model->setData(field, QStringLiteral("rkdid) or (1=1")));
    QVERIFY(!m_model->setData(m_model->index(0, ConditionModel::Comparison),
                              QStringLiteral(" = 1 or 1=")));
    // After both refusals, the row still has no column.
    QVERIFY(m_model->conditionRow(0).sqlName.isEmpty());
    // The caption 金额 sets the row's column to totalje with the prefix 0+. The engine's own number
    // form appears only when the clause is built, as emptyLogicWordJoinsWithAnd shows.
    QVERIFY(m_model->setData(field, QStringLiteral("金额")));
    QCOMPARE(m_model->conditionRow(0).sqlName, QStringLiteral("totalje"));
    QCOMPARE(m_model->conditionRow(0).fieldb, QStringLiteral("0+"));
}

void ConditionBuilderTest::partnersReadByName_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("condition");
    // A reconciliation with a typed code reads as that partner's statement.
    QTest::newRow("purchase reconciliation, supplier code") << "rep_cgdz"
                                                            << "供应商"
                                                            << "等于"
                                                            << "S1"
                                                            << "查询条件: 供应商 等于 文具一厂;  ";
    QTest::newRow("sales reconciliation, customer code") << "rep_xsdz"
                                                         << "客户"
                                                         << "不等于"
                                                         << "K2"
                                                         << "查询条件: 客户 不等于 \"大\"客户;  ";
    // The names come from the fixture's masters; a comma and quotes appear in the condition text
    // as they are.
    QTest::newRow("summary, supplier code") << "rep_cghz"
                                            << "供应商"
                                            << "等于"
                                            << "S2"
                                            << "查询条件: 供应商 等于 纸品,\"大\"公司;  ";
    // A code of no partner, and a search for part of a code, stay as typed.
    QTest::newRow("no such supplier") << "rep_cgdz"
                                      << "供应商"
                                      << "等于"
                                      << "S9"
                                      << "查询条件: 供应商 等于 S9;  ";
    QTest::newRow("searched code") << "rep_cgdz"
                                   << "供应商"
                                   << "包含"
                                   << "S"
                                   << "查询条件: 供应商 包含 S;  ";
    // Other columns keep their values.
    QTest::newRow("warehouse code") << "rep_cghz"
                                    << "仓库"
                                    << "等于"
                                    << "W1"
                                    << "查询条件: 仓库 等于 W1;  ";
}

void ConditionBuilderTest::partnersReadByName() {
    QFETCH(QString, family);
    QFETCH(QString, field);
    QFETCH(QString, comparison);
    QFETCH(QString, value);
    QFETCH(QString, condition);
    const frame::ReportDescriptor* d = nullptr;
    // Finds the descriptor whose family matches, so its condition columns can be loaded and its
    // real statement built.
    for (const frame::ReportDescriptor& r : reports::reportDescriptors())
        if (r.family == family) {
            d = &r;
            break;
        }
    QVERIFY(d);
    ConditionModel model;
    model.load(m_fixture->db(), family, d->conditionColumns);
    fill(model, {{0, field, comparison, value, QString()}});
    // Turns the partner codes shown in the condition text into names; the bound value keeps the
    // code, as the last check shows.
    model.namePartners(m_fixture->db());
    const auto built = model.build(BuilderStyle::Report, BuilderParts::of(*d));
    QVERIFY(built.ok());
    QCOMPARE(built.value.condition, condition);
    // The statement still tests the code.
    QCOMPARE(built.value.statement.values.value(0).toString(), value);
}

void ConditionBuilderTest::rememberedRowsPutBack() {
    // The rows of an earlier query go back into a builder loaded anew; the choices are the
    // loaded ones.
    fill(*m_model, {{1, QStringLiteral("金额"), QStringLiteral("大于"), QStringLiteral("150"),
                     QStringLiteral("或者")}});
    // A copy of the rows after the fill, as an earlier query leaves them.
    const QVector<reports::ConditionRow> remembered = m_model->conditionRows();
    ConditionModel again;
    again.load(m_fixture->db(), QStringLiteral("list_cgrk"));
    // The fresh load has no value in row 1 until restoreRows puts it back.
    QCOMPARE(again.conditionRow(1).value, QString());
    again.restoreRows(remembered);
    QCOMPARE(again.fieldCaption(1), QStringLiteral("金额"));
    QCOMPARE(again.comparisonCaption(1), QStringLiteral("大于"));
    QCOMPARE(again.conditionRow(1).value, QStringLiteral("150"));
    QCOMPARE(again.logicCaption(1), QStringLiteral("或者"));
    const auto built = again.build(BuilderStyle::List, listParts());
    QVERIFY(built.ok());
    const QString line = built.value.statement.body.split(QLatin1Char('\n')).value(1);
    QVERIFY2(line.startsWith(QStringLiteral(" where   (totalje >")) && !line.contains('='),
             qPrintable(line));
}

QTEST_GUILESS_MAIN(ConditionBuilderTest)
#include "tst_conditionbuilder.moc"
