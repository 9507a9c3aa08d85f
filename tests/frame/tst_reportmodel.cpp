// The report model: rows read in the background by key or whole, the footer's sums and
// averages, the engine's order of values when sorting (empty first), computed columns, a
// failing statement, and a long statement cancelled while the engine still sorts.

#include "frame/core/pagedmodel.h"
#include "frame/core/reportmodel.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QSignalSpy>
#include <QtTest>

using frame::CellKind;
using frame::FooterKind;
using frame::GridColumn;
using frame::ReportDescriptor;
using frame::ReportModel;
using frame::ReportStatement;

namespace {

GridColumn column(const char* field, CellKind kind, FooterKind footer = FooterKind::None) {
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = c.field;
    c.kind = kind;
    c.footer = footer;
    return c;
}

// Items k1..k5 with a name (one empty) and a quantity (one empty).
ReportDescriptor items(const QString& key) {
    ReportDescriptor d;
    d.key = key;
    d.footer = true;
    GridColumn caption = column("k", CellKind::Text, FooterKind::Caption);
    caption.footerCaption = QStringLiteral("合计:");
    d.columns = {caption, column("name", CellKind::Text),
                 column("qty", CellKind::Fixed2, FooterKind::Sum),
                 column("price", CellKind::Fixed4, FooterKind::Average)};
    return d;
}

ReportStatement itemsStatement() {
    ReportStatement s;
    s.body = QStringLiteral("select k, name, qty, price from (select * from items) myview");
    s.order = QStringLiteral("k");
    return s;
}

bool wait(ReportModel& model) {
    QSignalSpy finished(&model, &ReportModel::runFinished);
    return model.isRunning() ? finished.wait(10000) : true;
}

bool runFresh(ReportModel& model) {
    model.run(itemsStatement());
    return wait(model);
}

QStringList column(const ReportModel& model, int c) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, c).data().toString();
    return texts;
}

} // namespace

class ReportModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void footers_data();
    void footers();
    void emptyValuesSortFirst_data();
    void emptyValuesSortFirst();
    void computedColumn();
    void quickOrBackground_data();
    void quickOrBackground();
    void slowStatementNotTriedAtOnceAgain();
    void failingStatement();
    void cancelledWhileTheEngineSorts();
    void cellTexts_data();
    void cellTexts();
    void recordGridShowsColumnsAsReports();
    void rowTable();

private:
    std::unique_ptr<testsupport::TempAccountSet> m_set;
};

void ReportModelTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void ReportModelTest::init() {
    m_set = std::make_unique<testsupport::TempAccountSet>(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(*m_set);
    const QSqlDatabase db = m_set->db();
    store::exec(db, QStringLiteral("CREATE TABLE items (k TEXT PRIMARY KEY, name TEXT, qty REAL, "
                                   "price REAL)"));
    const struct {
        const char* k;
        const char* name;
        QVariant qty;
        double price;
    } rows[] = {{"k1", "b", 2.5, 1.0},
                {"k2", "", 4.0, 2.0},
                {"k3", "a", QVariant(), 3.0},
                {"k4", "c", 10.0, 4.0},
                {"k5", "a", 1.25, 5.5}};
    for (const auto& r : rows)
        store::exec(db, QStringLiteral("INSERT INTO items VALUES (?, ?, ?, ?)"),
                    {QString::fromLatin1(r.k),
                     *r.name ? QVariant(QString::fromLatin1(r.name))
                             : QVariant(QMetaType::fromType<QString>()),
                     r.qty, r.price});
}

void ReportModelTest::footers_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("read by key: totals by the engine") << QStringLiteral("k");
    QTest::newRow("read whole: totals over the rows") << QString();
}

void ReportModelTest::footers() {
    QFETCH(QString, key);
    ReportModel model(items(key));
    model.setConnectionName(m_set->ctx().connectionName());
    QCOMPARE(model.footerTexts(), (QStringList{"合计:", "", "0.00", ""}));
    model.run(itemsStatement());
    QVERIFY(wait(model));
    QCOMPARE(model.resultRows(), 5);
    // The empty quantity counts for nothing; the average is over the five prices.
    QCOMPARE(model.footerTexts(), (QStringList{"合计:", "", "17.75", "3.1000"}));
}

void ReportModelTest::emptyValuesSortFirst_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("byEngine");
    QTest::newRow("in memory") << QString() << false;
    QTest::newRow("by the engine") << QStringLiteral("k") << true;
}

void ReportModelTest::emptyValuesSortFirst() {
    QFETCH(QString, key);
    QFETCH(bool, byEngine);
    ReportModel model(items(key));
    model.setConnectionName(m_set->ctx().connectionName());
    // Pages of two rows, every run in the background: the keyed model has rows left to fetch
    // and sorts through the engine.
    model.setPageRows(2);
    model.setQuickBudget({});
    model.run(itemsStatement());
    QVERIFY(wait(model));
    auto sortBy = [&](int c, Qt::SortOrder order) {
        if (byEngine) {
            // Freshly run, two of five rows are fetched: the engine sorts.
            QVERIFY(runFresh(model));
            QCOMPARE(model.rowCount(), 2);
        }
        model.sort(c, order);
        QVERIFY(wait(model));
        model.fetchAll();
        QCOMPARE(model.sortColumn(), c);
    };
    // Empty names first, then by text; equal names keep the key order.
    sortBy(1, Qt::AscendingOrder);
    QCOMPARE(column(model, 0), (QStringList{"k2", "k3", "k5", "k1", "k4"}));
    sortBy(2, Qt::AscendingOrder);
    QCOMPARE(column(model, 0), (QStringList{"k3", "k5", "k1", "k2", "k4"}));
    sortBy(2, Qt::DescendingOrder);
    QCOMPARE(column(model, 0), (QStringList{"k4", "k2", "k1", "k5", "k3"}));
}

void ReportModelTest::computedColumn() {
    ReportDescriptor d = items(QString());
    GridColumn value;
    value.title = QStringLiteral("value");
    value.kind = CellKind::Fixed2;
    value.footer = FooterKind::Sum;
    value.compute = [](const QHash<QString, QVariant>& row) {
        return QVariant(row.value(QStringLiteral("qty")).toDouble() *
                        row.value(QStringLiteral("price")).toDouble());
    };
    d.columns << value;
    ReportModel model(d);
    model.setConnectionName(m_set->ctx().connectionName());
    model.run(itemsStatement());
    QVERIFY(wait(model));
    QCOMPARE(column(model, 4), (QStringList{"2.50", "8.00", "0.00", "40.00", "6.88"}));
    QCOMPARE(model.footerTexts().at(4), QStringLiteral("57.38"));
    model.clickTitle(4);
    QCOMPARE(column(model, 0), (QStringList{"k3", "k1", "k5", "k2", "k4"}));
}

// A small result is read at once, whole, on the window's connection; with no budget for that
// (or a statement that outruns it) the same rows come from the background, the keyed ones a
// page at a time. Both give the same rows, order and footer.
void ReportModelTest::quickOrBackground_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("budget"); // microseconds
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<int>("shown"); // rows held after the run, pages of two
    QTest::newRow("keyed, at once") << QStringLiteral("k") << 10000000 << true << 5;
    QTest::newRow("keyed, background") << QStringLiteral("k") << 0 << false << 2;
    QTest::newRow("keyed, budget outrun") << QStringLiteral("k") << 1 << false << 2;
    QTest::newRow("whole, at once") << QString() << 10000000 << true << 5;
    QTest::newRow("whole, background") << QString() << 0 << false << 5;
}

void ReportModelTest::quickOrBackground() {
    QFETCH(QString, key);
    QFETCH(int, budget);
    QFETCH(bool, atOnce);
    QFETCH(int, shown);
    if (atOnce && m_set->engine() == testsupport::Engine::PostgreSQL)
        QSKIP("no time budget watches a statement on PostgreSQL: every run reads in the "
              "background");
    // Enough rows that the engine looks at the budget while it reads them.
    store::exec(m_set->db(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 6 UNION ALL SELECT i "
                                            "+ 1 FROM n WHERE i < 3000) INSERT INTO items "
                                            "SELECT 'z' || i, 'n', 1, 1 FROM n"));
    ReportModel model(items(key));
    model.setConnectionName(m_set->ctx().connectionName());
    model.setPageRows(2);
    model.setQuickBudget(std::chrono::microseconds(budget));
    QSignalSpy started(&model, &ReportModel::runStarted);
    QSignalSpy finished(&model, &ReportModel::runFinished);
    ReportStatement statement = itemsStatement();
    statement.body += QStringLiteral(" where k like 'k%'");
    model.run(statement);
    QCOMPARE(started.count(), 1);
    QCOMPARE(!model.isRunning(), atOnce);
    QCOMPARE(finished.count(), atOnce ? 1 : 0);
    if (budget == 1) {
        // The budget is outrun only by a statement that reads many rows.
        model.run(itemsStatement());
        QVERIFY(model.isRunning());
        QVERIFY(wait(model));
        QCOMPARE(model.resultRows(), 3000);
        model.run(statement);
    }
    QVERIFY(wait(model));
    QCOMPARE(model.resultRows(), 5);
    QCOMPARE(model.rowCount(), shown);
    model.fetchAll();
    QCOMPARE(column(model, 0), (QStringList{"k1", "k2", "k3", "k4", "k5"}));
    QCOMPARE(model.footerTexts(), (QStringList{"合计:", "", "17.75", "3.1000"}));
}

// A statement that outran the immediate read goes straight to the background when it is run
// again with the same values; another statement, or other values, are tried at once again.
void ReportModelTest::slowStatementNotTriedAtOnceAgain() {
    if (m_set->engine() == testsupport::Engine::PostgreSQL)
        QSKIP("no time budget watches a statement on PostgreSQL: nothing is read at once");
    const QString slow = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 "
                                        "FROM n WHERE i < 200000) SELECT count(*) FROM n");
    frame::AtOnceReader reader;
    frame::BackgroundResult result;
    reader.setBudget(std::chrono::microseconds(1));
    QVERIFY(!reader.read(m_set->db(), {slow, {1}}, &result));
    // Given all the time it needs, the same statement is still left to the background...
    reader.setBudget(std::chrono::seconds(10));
    QVERIFY(!reader.read(m_set->db(), {slow, {1}}, &result));
    // ...but not with other values, nor another statement after it.
    result = frame::BackgroundResult();
    QVERIFY(reader.read(m_set->db(), {slow, {199990}}, &result));
    QCOMPARE(result.rows.value(0, 0).toInt(), 11);
    result = frame::BackgroundResult();
    QVERIFY(reader.read(m_set->db(), {slow, {1}}, &result));
    QCOMPARE(result.rows.value(0, 0).toInt(), 200000);
}

void ReportModelTest::failingStatement() {
    ReportModel model(items(QStringLiteral("k")));
    model.setConnectionName(m_set->ctx().connectionName());
    ReportStatement bad = itemsStatement();
    bad.body += QStringLiteral(" where (nosuchcolumn = ?)");
    bad.values = {1};
    QVERIFY(model.check(bad).contains(QStringLiteral("nosuchcolumn")));
    QVERIFY(model.check(itemsStatement()).isEmpty());
    QSignalSpy failed(&model, &ReportModel::runFailed);
    model.run(bad);
    QVERIFY(failed.wait(10000));
    QVERIFY2(failed.first().first().toString().contains(QStringLiteral("nosuchcolumn")),
             qPrintable(failed.first().first().toString()));
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.isRunning());
}

void ReportModelTest::cancelledWhileTheEngineSorts() {
    ReportDescriptor d;
    d.columns = {column("x", CellKind::Number)};
    ReportModel model(d);
    model.setConnectionName(m_set->ctx().connectionName());
    // Sorting fifty million numbers takes the engine far longer than the test waits: only an
    // interrupt ends it in time.
    ReportStatement endless;
    endless.body = QStringLiteral("with recursive c(x) as (select 1 union all select x+1 from c "
                                  "where x < 50000000) select x from c");
    endless.order = QStringLiteral("x desc");
    QSignalSpy cancelled(&model, &ReportModel::runCancelled);
    QSignalSpy finished(&model, &ReportModel::runFinished);
    model.run(endless);
    QVERIFY(model.isRunning());
    QTest::qWait(100);
    model.cancel();
    QVERIFY(cancelled.wait(5000));
    QCOMPARE(finished.count(), 0);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.isRunning());
    // The model runs again afterwards.
    ReportStatement small;
    small.body = QStringLiteral("select 7 as x");
    model.run(small);
    QVERIFY(wait(model));
    QCOMPARE(model.rowCount(), 1);
}

void ReportModelTest::cellTexts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("number as stored") << int(CellKind::Number) << QVariant(1234.5) << "1234.5";
    QTest::newRow("number without noise") << int(CellKind::Number) << QVariant(0.1 + 0.2) << "0.3";
    QTest::newRow("fixed 2") << int(CellKind::Fixed2) << QVariant(2.0) << "2.00";
    // Quantities with two decimals round the decimal as amounts do, not the double just
    // below it.
    QTest::newRow("fixed 2 half up") << int(CellKind::Fixed2) << QVariant(2.675) << "2.68";
    QTest::newRow("fixed 2 half up, 1.005") << int(CellKind::Fixed2) << QVariant(1.005) << "1.01";
    QTest::newRow("fixed 2 negative half") << int(CellKind::Fixed2) << QVariant(-0.125) << "-0.13";
    QTest::newRow("money 2.675") << int(CellKind::Money) << QVariant(2.675) << "2.68";
    QTest::newRow("fixed 4") << int(CellKind::Fixed4) << QVariant(1.0 / 3) << "0.3333";
    QTest::newRow("money half up") << int(CellKind::Money) << QVariant(1.005) << "1.01";
    QTest::newRow("date") << int(CellKind::Date) << QVariant("2026-01-05") << "2026-01-05";
    QTest::newRow("date and time")
        << int(CellKind::Date) << QVariant("2026-01-05 10:00:00") << "2026-01-05";
    QTest::newRow("empty") << int(CellKind::Fixed2) << QVariant() << "";
}

void ReportModelTest::cellTexts() {
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(frame::cellText(CellKind(kind), value), text);
}

// A record grid (the paged model) and a report take the same column description and show
// each cell alike: the same text (quantities and prices with their decimals, empty for null)
// and the same alignment.
void ReportModelTest::recordGridShowsColumnsAsReports() {
    const ReportDescriptor d = items(QString());
    ReportModel report(d);
    report.setConnectionName(m_set->ctx().connectionName());
    QVERIFY(runFresh(report));
    frame::PagedQueryModel grid;
    grid.setDatabase(m_set->db());
    grid.setSource(QStringLiteral("items"), QStringLiteral("k"), d.columns);
    grid.reload();
    QCOMPARE(grid.rowCount(), report.rowCount());
    QCOMPARE(grid.columnCount(), report.columnCount());
    QCOMPARE(grid.data(grid.index(0, 2)).toString(), QStringLiteral("2.50"));
    QCOMPARE(grid.data(grid.index(2, 2)).toString(), QString());
    QCOMPARE(grid.data(grid.index(4, 3)).toString(), QStringLiteral("5.5000"));
    for (int row = 0; row < grid.rowCount(); ++row)
        for (int c = 0; c < grid.columnCount(); ++c) {
            const QString where = QStringLiteral("row %1, column %2").arg(row).arg(c);
            QVERIFY2(grid.data(grid.index(row, c)) == report.index(row, c).data(),
                     qPrintable(where));
            QVERIFY2(grid.data(grid.index(row, c), Qt::TextAlignmentRole) ==
                         report.index(row, c).data(Qt::TextAlignmentRole),
                     qPrintable(where));
        }
    QCOMPARE(grid.headerData(3, Qt::Horizontal).toString(), QStringLiteral("price"));
}

QTEST_GUILESS_MAIN(ReportModelTest)
// The rows held side by side: a row given short or long is fitted to the width, a copy
// changes apart from its original, a table moved from is empty, rows survive the growth of
// the storage, and a reordering keeps each row whole.
void ReportModelTest::rowTable() {
    frame::RowTable t(3);
    t.appendRow({1, 2});
    t.appendRow({4, 5, 6, 7});
    QCOMPARE(t.size(), 2);
    QVERIFY(t.value(0, 2).isNull());
    QCOMPARE(t.row(1).toVector(), (QVector<QVariant>{4, 5, 6}));
    QVERIFY(!t.value(1, 3).isValid());
    QVERIFY(!t.value(2, 0).isValid());

    frame::RowTable copy = t;
    copy.at(0, 0) = 9;
    QCOMPARE(t.at(0, 0).toInt(), 1);
    frame::RowTable moved = std::move(copy);
    QVERIFY(copy.isEmpty());
    QCOMPARE(moved.size(), 2);
    QCOMPARE(moved.at(0, 0).toInt(), 9);

    for (int r = 2; r < 10000; ++r) {
        QVariant* row = t.appendRow();
        row[0] = r;
        row[2] = QString::number(r);
    }
    QCOMPARE(t.at(5000, 0).toInt(), 5000);
    QCOMPARE(t.at(9999, 2).toString(), QStringLiteral("9999"));
    const frame::RowTable turned = t.reordered({1, 0});
    QCOMPARE(turned.size(), 2);
    QCOMPARE(turned.row(0).toVector(), (QVector<QVariant>{4, 5, 6}));
    QCOMPARE(turned.at(1, 0).toInt(), 1);
}

#include "tst_reportmodel.moc"
