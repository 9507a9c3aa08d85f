// The nine document lists without their windows: the descriptors (titles, codes, columns,
// the columns their conditions may test), what each lists with and without conditions, read
// by key a page at a time, and sorting by a column title - in memory, and by the engine when
// the rows are not all fetched yet.

#include "frame/core/reportmodel.h"
#include "reports/conditionbuilder.h"
#include "reports/lists.h"
#include "shell/routes.h"
#include "store/sql.h"
#include "tests/reports/listfixture.h"
#include "tests/support/engines.h"

#include <QSignalSpy>
#include <QtTest>

using frame::ReportDescriptor;
using frame::ReportModel;
using liststest::Kind;

namespace {

// Checks the nine list descriptors and how ReportModel lists, filters, sorts and pages documents
// against a fixture database, once for each engine row added by initTestCase_data. Each test gets
// a new ListFixture from init, so rows that one test inserts or deletes never reach the next.
// Condition tests fill row 0 of a ConditionModel, turn it into a statement with
// liststest::statementOf, check and run it, then compare the listed keys in date order. Sorting
// and paging tests click column titles or fetch more rows, and count runStarted signals to tell
// in-memory work from a new query. listOf asserts that the kind's window class has a descriptor
// and returns it.
const ReportDescriptor& listOf(const Kind& kind) {
    const ReportDescriptor* d = reports::findList(kind.windowClass);
    // Callers pass only kinds from liststest::kinds(); in a debug build the assert stops at once
    // if a window class has no descriptor.
    Q_ASSERT(d);
    return *d;
}

// Adds `count` more purchase inbound documents dated through January with amounts 1..count.
void addInboundDocuments(const QSqlDatabase& db, int count) {
    store::UnitOfWork work(db);
    // With count 450, i = 1 gives key cgrk200001 (five-digit zero padding), date 2026-01-02 and
    // amount 37 % 450 + 1 = 38. Because 37 shares no factor with 450 or 1600, i*37 % count takes
    // every value 0..count-1 exactly once, so the amounts are 1..count with no repeats. Days run
    // from 1 to 28.
    for (int i = 1; i <= count; ++i)
        store::exec(db,
                    QStringLiteral("INSERT INTO rukudH (RKDID, LX, RQ, KJQJ, CKID, GYSID, YWYID, "
                                   "ZDRID, ZT, totalSL, totalJE) "
                                   "VALUES (?, 1, ?, 1, 'W1', 'S1', 'Y1', '001', 0, 1, ?)"),
                    {QStringLiteral("cgrk2%1").arg(i, 5, 10, QLatin1Char('0')),
                     QDate(2026, 1, 1 + i % 28).toString(Qt::ISODate),
                     double((i * 37) % count + 1)});
    work.commit();
}

} // namespace

// Qt runs every test function once for each global data row, and once for each of its own data
// rows where a _data function exists.
class ListsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void descriptors_data();
    void descriptors();
    void conditionColumnsAreTheBaseQuerys_data();
    void conditionColumnsAreTheBaseQuerys();
    void conditionsOnTheListsOwnColumns_data();
    void conditionsOnTheListsOwnColumns();
    void freshListIsEmpty();
    void everyDocumentOfTheKindByDate_data();
    void everyDocumentOfTheKindByDate();
    void conditionNarrowsTheList();
    void sortingTwiceReverses();
    void partlyFetchedListSortedByTheEngine();
    void rowsFetchedByPage();

private:
    // Replaced in init before each run, which destroys the previous fixture.
    std::unique_ptr<liststest::ListFixture> m_fixture;
};

void ListsTest::initTestCase_data() {
    // The rows added here are global data, so each engine gets a full pass of every test.
    testsupport::addEngineRows();
}

void ListsTest::init() {
    // Built on the engine that globalEngine() gives for the current global row.
    m_fixture = std::make_unique<liststest::ListFixture>(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(*m_fixture);
}

// One row per list: window class, the expected title, window caption, export title, the route of
// its document window, and the column titles in order. The caption and export title may differ
// from the title, as for purchase orders and purchase inbound.
void ListsTest::descriptors_data() {
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("exportTitle");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("titles");

    const QStringList supplier{"单据号", "日期",   "仓库名称", "供应商", "状态",
                               "业务员", "制单人", "数量",     "金额"};
    // The customer lists have the supplier columns, with index 3 changed from 供应商 to 客户.
    QStringList customer = supplier;
    customer[3] = QStringLiteral("客户");
    // The other inbound and outbound lists have no partner column and show a memo instead.
    const QStringList other{"单据号", "日期", "仓库名称", "状态", "业务员",
                            "制单人", "备注", "数量",     "金额"};
    QTest::newRow("TFrmRP_B") << "TFrmRP_B"
                              << "采购入库单列表"
                              << "采购入库单列表"
                              << "采购入库单据列表"
                              << "purchaseInbound" << supplier;
    QTest::newRow("TFcgyd_list") << "TFcgyd_list"
                                 << "采购预定单列表"
                                 << "采购预定"
                                 << "采购预定单列表"
                                 << "purchaseOrder" << supplier;
    QTest::newRow("TFxsyd_list") << "TFxsyd_list"
                                 << "销售预定单列表"
                                 << "销售预定单列表"
                                 << "销售预定单列表"
                                 << "salesOrder" << customer;
    QTest::newRow("TFxsck_list") << "TFxsck_list"
                                 << "销售出库单列表"
                                 << "销售出库单列表"
                                 << "销售出库单列表"
                                 << "salesOutbound" << customer;
    QTest::newRow("TFzk_list") << "TFzk_list"
                               << "调拔单列表"
                               << "调拔单列表"
                               << "调拔单列表"
                               << "transfer"
                               << QStringList{"单据号", "日期",   "出库仓库", "入库仓库", "状态",
                                              "业务员", "制单人", "备注",     "数量",     "金额"};
    QTest::newRow("TFqtrk_list") << "TFqtrk_list"
                                 << "其它入库单列表"
                                 << "其它入库单列表"
                                 << "其它入库单列表"
                                 << "otherInbound" << other;
    QTest::newRow("TFqtck_list") << "TFqtck_list"
                                 << "其它出库单列表"
                                 << "其它出库单列表"
                                 << "其它出库单列表"
                                 << "otherOutbound" << other;
    QTest::newRow("TFpd_list") << "TFpd_list"
                               << "盘点单列表"
                               << "盘点单列表"
                               << "盘点单列表"
                               << "stocktake"
                               << QStringList{"单据号", "日期", "仓库名称",   "状态",      "业务员",
                                              "制单人", "备注", "盘盈亏数量", "盘盈亏金额"};
    QTest::newRow("TFfkd_list") << "TFfkd_list"
                                << "付款单列表"
                                << "付款单列表"
                                << "付款单列表"
                                << "payment" << QStringList{"单据号", "日期",   "供应商", "状态",
                                                            "业务员", "制单人", "金额"};
    QTest::newRow("TFskd_list") << "TFskd_list"
                                << "收款单列表"
                                << "收款单列表"
                                << "收款单列表"
                                << "receipt" << QStringList{"单据号", "日期",   "客户", "状态",
                                                            "业务员", "制单人", "金额"};
}

// The print title is checked against the same title as the list title. Every list shares the
// family list_cgrk and the key rkdid, and none has a footer.
void ListsTest::descriptors() {
    QFETCH(QString, windowClass);
    QFETCH(QString, title);
    QFETCH(QString, caption);
    QFETCH(QString, exportTitle);
    QFETCH(QString, route);
    QFETCH(QStringList, titles);
    const ReportDescriptor* d = reports::findList(windowClass);
    QVERIFY(d);
    QCOMPARE(d->title, title);
    QCOMPARE(d->windowCaption(), caption);
    QCOMPARE(d->printTitle, title);
    QCOMPARE(d->exportTitle, exportTitle);
    QStringList shown;
    for (const frame::GridColumn& c : d->columns)
        shown << c.title;
    QCOMPARE(shown, titles);
    QCOMPARE(d->family, QStringLiteral("list_cgrk"));
    QCOMPARE(d->key, QStringLiteral("rkdid"));
    QVERIFY(!d->footer);
    // 联查 checks the document's own right and lock and opens its window.
    const shell::Route* r = shell::findRoute(route);
    QVERIFY(r);
    // The route is found by the name in the data row, and three of its fields must match the
    // descriptor's.
    QCOMPARE(d->functionCode, r->rightCode);
    QCOMPARE(d->moduleName, r->lockKind);
    QCOMPARE(d->documentWindowClass, r->windowClass);
    // The desktop's pop-up menus offer it.
    bool offered = false;
    for (const shell::Route& menu : shell::routes())
        for (const shell::PopupItem& item : menu.popup)
            offered = offered || item.windowClass == windowClass;
    QVERIFY(offered);
}

void ListsTest::conditionColumnsAreTheBaseQuerys_data() {
    QTest::addColumn<QString>("windowClass");
    // One row per descriptor, named by its window class, so a list added later is covered without
    // changing this test.
    for (const ReportDescriptor& d : reports::listDescriptors())
        QTest::newRow(qPrintable(d.windowClass)) << d.windowClass;
}

// Each probe only prepares baseQuery plus a where clause testing the name for null and never runs
// it. A column counts as present when the engine accepts the prepared text.
void ListsTest::conditionColumnsAreTheBaseQuerys() {
    QFETCH(QString, windowClass);
    const ReportDescriptor* d = reports::findList(windowClass);
    const QSqlDatabase db = m_fixture->db();
    // Each column offered to conditions is a column of the derived table.
    for (const frame::ConditionColumn& c : d->conditionColumns)
        QVERIFY2(QSqlQuery(db).prepare(d->baseQuery + QStringLiteral(" where (") + c.name +
                                       QStringLiteral(" is null)")),
                 qPrintable(c.name));
    // The columns of the family's stored rows that every list has are offered by every list;
    // those only some lists have (partner, warehouses, memo) by the lists that have them.
    const QStringList common{"rkdid", "rq", "mean", "ywym", "zdrm", "totalje"};
    // The sel_field rows of type list_cgrk are the condition fields stored for the family.
    QSqlQuery q = store::exec(
        db, QStringLiteral("SELECT field_sql FROM sel_field WHERE sel_type='list_cgrk'"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        const bool offered =
            std::any_of(d->conditionColumns.cbegin(), d->conditionColumns.cend(),
                        [&](const frame::ConditionColumn& c) { return c.name == name; });
        // Each common name must be offered. Any other stored field must be offered exactly when
        // the list's base query has that column, so a list neither lacks one of its own columns
        // nor offers a foreign one.
        if (common.contains(name))
            QVERIFY2(offered, qPrintable(name));
        else
            QCOMPARE(offered, QSqlQuery(db).prepare(d->baseQuery + QStringLiteral(" where (") +
                                                    name + QStringLiteral(" is null)")));
    }
}

// Each row gives a kind index into liststest::kinds(), one condition as field caption, comparison
// and value, and the expected documents as letters, which numberOf maps to document numbers. An
// empty letter string means nothing is listed.
void ListsTest::conditionsOnTheListsOwnColumns_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("offered"); // the captions 选项 offers besides the common six
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("letters"); // the documents listed, in date order
    const QStringList partner{"客户/供应商", "仓库"};
    const QStringList other{"仓库", "备注"};
    const QStringList voucher{"客户/供应商"};
    QTest::newRow("purchase inbound by supplier") << 0 << partner << "客户/供应商"
                                                  << "包含"
                                                  << "一厂"
                                                  << "bca";
    QTest::newRow("purchase order by warehouse") << 1 << partner << "仓库"
                                                 << "等于"
                                                 << "一号库"
                                                 << "bca";
    QTest::newRow("sales order by customer") << 2 << partner << "客户/供应商"
                                             << "等于"
                                             << "客户一"
                                             << "bca";
    QTest::newRow("sales outbound, another warehouse") << 3 << partner << "仓库"
                                                       << "等于"
                                                       << "二号库"
                                                       << "";
    QTest::newRow("transfer by memo") << 4 << QStringList{"出库仓库", "入库仓库", "备注"} << "备注"
                                      << "等于"
                                      << "备注c"
                                      << "c";
    QTest::newRow("transfer by source warehouse")
        << 4 << QStringList{"出库仓库", "入库仓库", "备注"} << "出库仓库"
        << "等于"
        << "二号库"
        << "bca";
    QTest::newRow("other inbound by memo") << 5 << other << "备注"
                                           << "包含"
                                           << "a"
                                           << "a";
    QTest::newRow("other outbound by warehouse") << 6 << other << "仓库"
                                                 << "不等于"
                                                 << "一号库"
                                                 << "";
    QTest::newRow("payments by supplier") << 7 << voucher << "客户/供应商"
                                          << "等于"
                                          << "文具一厂"
                                          << "bca";
    // Strict comparisons leave out the value itself, the others keep it.
    QTest::newRow("receipts above 200") << 8 << voucher << "金额"
                                        << "大于"
                                        << "200"
                                        << "a";
    QTest::newRow("receipts below 200") << 8 << voucher << "金额"
                                        << "小于"
                                        << "200"
                                        << "b";
    QTest::newRow("inbound at least 200") << 0 << partner << "金额"
                                          << "大于等于"
                                          << "200"
                                          << "ca";
    // The transfer dates are b 2026-01-05, c 2026-01-10 and a 2026-01-20, so 小于 the 10th keeps
    // only b.
    QTest::newRow("transfers before the 10th")
        << 4 << QStringList{"出库仓库", "入库仓库", "备注"} << "日期"
        << "小于"
        << "2026-01-10"
        << "b";
}

// The ConditionModel is loaded with the family and the descriptor's own condition columns. The
// captions for the Field of row 0 must be the common six followed by the list's extras, and its
// comparisons must include the one under test. Each setData must succeed before the statement is
// built. check returns an empty string when it accepts the statement.
void ListsTest::conditionsOnTheListsOwnColumns() {
    QFETCH(int, kind);
    QFETCH(QStringList, offered);
    QFETCH(QString, field);
    QFETCH(QString, comparison);
    QFETCH(QString, value);
    QFETCH(QString, letters);
    const Kind& k = liststest::kinds().at(kind);
    const ReportDescriptor& d = listOf(k);
    reports::ConditionModel conditions;
    conditions.load(m_fixture->db(), d.family, d.conditionColumns);
    // The Field choices are compared in exact order, not as a set.
    const QStringList choices = conditions.index(0, reports::ConditionModel::Field)
                                    .data(reports::ConditionModel::ChoicesRole)
                                    .toStringList();
    QCOMPARE(choices,
             QStringList({"单据号", "日期", "状态", "业务员", "制单人", "金额"}) + offered);
    QVERIFY(conditions.index(0, reports::ConditionModel::Comparison)
                .data(reports::ConditionModel::ChoicesRole)
                .toStringList()
                .contains(comparison));
    QVERIFY(conditions.setData(conditions.index(0, reports::ConditionModel::Field), field));
    QVERIFY(
        conditions.setData(conditions.index(0, reports::ConditionModel::Comparison), comparison));
    QVERIFY(conditions.setData(conditions.index(0, reports::ConditionModel::Value), value));
    ReportModel model(d);
    model.setConnectionName(m_fixture->ctx().connectionName());
    const frame::ReportStatement statement =
        liststest::statementOf(d, &conditions, m_fixture->db());
    QCOMPARE(model.check(statement), QString());
    QVERIFY(liststest::runAndWait(model, statement));
    QStringList expected;
    // Each letter is narrowed to a char for numberOf. The result lists numbers in the same order
    // as the letters.
    for (QChar letter : letters)
        expected << liststest::numberOf(k, char(letter.unicode()));
    QCOMPARE(liststest::keysOf(model), expected);
}

// Before any statement is set, the model has no rows, nothing to fetch, and no statement for rerun
// to repeat.
void ListsTest::freshListIsEmpty() {
    ReportModel model(listOf(liststest::kinds().first()));
    model.setConnectionName(m_fixture->ctx().connectionName());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.hasStatement());
    QVERIFY(!model.canFetchMore(QModelIndex()));
    // 刷新 before the first query does nothing.
    QSignalSpy started(&model, &ReportModel::runStarted);
    model.rerun();
    QCOMPARE(started.count(), 0);
}

void ListsTest::everyDocumentOfTheKindByDate_data() {
    QTest::addColumn<int>("kind");
    for (int i = 0; i < liststest::kinds().size(); ++i)
        QTest::newRow(qPrintable(liststest::kinds()[i].windowClass)) << i;
}

// nullptr means no conditions, so the list shows every document of the kind that the base query
// yields.
void ListsTest::everyDocumentOfTheKindByDate() {
    QFETCH(int, kind);
    const Kind& k = liststest::kinds()[kind];
    const ReportDescriptor& d = listOf(k);
    ReportModel model(d);
    model.setConnectionName(m_fixture->ctx().connectionName());
    QVERIFY(liststest::runAndWait(model, liststest::statementOf(d, nullptr, m_fixture->db())));
    // b (void), c, a by date; d, whose salesman is missing, not at all.
    QCOMPARE(liststest::keysOf(model), liststest::listedNumbers(k));
    // The five columns are read in the same b, c, a order as the keys. The salesman names include
    // a quote and the characters % and _, and they come out as stored.
    QCOMPARE(liststest::columnTexts(model, QStringLiteral("rq")),
             (QStringList{"2026-01-05", "2026-01-10", "2026-01-20"}));
    QCOMPARE(liststest::columnTexts(model, QStringLiteral("mean")),
             (QStringList{"作废", "正常", "正常"}));
    QCOMPARE(liststest::columnTexts(model, QStringLiteral("ywym")),
             (QStringList{"O'Brien", "x%_y", "张三"}));
    QCOMPARE(liststest::columnTexts(model, QStringLiteral("totalje")),
             (QStringList{"100", "200", "300"}));
    QCOMPARE(liststest::columnTexts(model, QStringLiteral("zdrm")),
             (QStringList{"system", "system", "system"}));
}

// 不等于 作废 drops the void document b, leaving c and a in date order.
void ListsTest::conditionNarrowsTheList() {
    const Kind& k = liststest::kinds().at(3); // sales outbound
    const ReportDescriptor& d = listOf(k);
    reports::ConditionModel conditions;
    // The two-argument load is used here, without the descriptor's condition columns. 状态 is one of
    // the six common choices.
    conditions.load(m_fixture->db(), d.family);
    QVERIFY(conditions.setData(conditions.index(0, reports::ConditionModel::Field),
                               QStringLiteral("状态")));
    QVERIFY(conditions.setData(conditions.index(0, reports::ConditionModel::Comparison),
                               QStringLiteral("不等于")));
    QVERIFY(conditions.setData(conditions.index(0, reports::ConditionModel::Value),
                               QStringLiteral("作废")));
    ReportModel model(d);
    model.setConnectionName(m_fixture->ctx().connectionName());
    const frame::ReportStatement statement =
        liststest::statementOf(d, &conditions, m_fixture->db());
    QVERIFY(model.check(statement).isEmpty());
    QVERIFY(liststest::runAndWait(model, statement));
    QCOMPARE(liststest::keysOf(model),
             (QStringList{liststest::numberOf(k, 'c'), liststest::numberOf(k, 'a')}));
    // The customer's name with its quotes comes out as stored.
    QCOMPARE(liststest::columnTexts(model, QStringLiteral("gysm")).first(),
             QStringLiteral("\"大\"客户"));
}

// The first click sorts by amount ascending (b 100, c 200, a 300), and the second reverses it so
// that a comes first. All rows are already held, so both sorts happen without a run.
void ListsTest::sortingTwiceReverses() {
    const Kind& k = liststest::kinds().first();
    const ReportDescriptor& d = listOf(k);
    ReportModel model(d);
    model.setConnectionName(m_fixture->ctx().connectionName());
    const frame::ReportStatement statement = liststest::statementOf(d, nullptr, m_fixture->db());
    QVERIFY(liststest::runAndWait(model, statement));
    // columnOf maps the field name to the index that clickTitle and sortColumn use.
    const int amount = d.columnOf(QStringLiteral("totalje"));
    QSignalSpy sorted(&model, &ReportModel::sortChanged);
    QSignalSpy started(&model, &ReportModel::runStarted);
    model.clickTitle(amount);
    QCOMPARE(liststest::columnTexts(model, QStringLiteral("totalje")),
             (QStringList{"100", "200", "300"}));
    QCOMPARE(model.sortColumn(), amount);
    QCOMPARE(model.sortOrder(), Qt::AscendingOrder);
    model.clickTitle(amount);
    QCOMPARE(liststest::columnTexts(model, QStringLiteral("totalje")),
             (QStringList{"300", "200", "100"}));
    QCOMPARE(model.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(sorted.count(), 2);
    // Rows held whole sort in memory: no query ran.
    QCOMPARE(started.count(), 0);
    // The keys moved with their rows.
    QCOMPARE(model.keyAt(0), liststest::numberOf(k, 'a'));
    // Another title starts ascending again.
    model.clickTitle(d.columnOf(QStringLiteral("ywym")));
    QCOMPARE(liststest::columnTexts(model, QStringLiteral("ywym")),
             (QStringList{"O'Brien", "x%_y", "张三"}));
    // The next query returns to date order.
    QVERIFY(liststest::runAndWait(model, statement));
    // A new run clears the sort (column -1), and the rows return to the base query's date order.
    QCOMPARE(model.sortColumn(), -1);
    QCOMPARE(liststest::keysOf(model), liststest::listedNumbers(k));
}

// The fixture's three listed documents plus 450 added ones give 453 result rows. Only a first page
// is held, so a click on a title must start a new run rather than sort in memory.
void ListsTest::partlyFetchedListSortedByTheEngine() {
    addInboundDocuments(m_fixture->db(), 450);
    const ReportDescriptor& d = listOf(liststest::kinds().first());
    ReportModel model(d);
    model.setConnectionName(m_fixture->ctx().connectionName());
    // Every run in the background (a small list is otherwise read whole at once), so the
    // rows come a page at a time.
    model.setQuickBudget({});
    QVERIFY(liststest::runAndWait(model, liststest::statementOf(d, nullptr, m_fixture->db())));
    QCOMPARE(model.resultRows(), 453);
    QVERIFY(model.rowCount() < model.resultRows());
    QVERIFY(model.canFetchMore(QModelIndex()));

    const int amount = d.columnOf(QStringLiteral("totalje"));
    QSignalSpy started(&model, &ReportModel::runStarted);
    // Ordered by amount, equal amounts by number.
    auto checkOrder = [&](Qt::SortOrder order) {
        QCOMPARE(model.sortColumn(), amount);
        QCOMPARE(model.sortOrder(), order);
        for (int row = 1; row < model.rowCount(); ++row) {
            const double before = model.valueAt(row - 1, amount).toDouble();
            const double after = model.valueAt(row, amount).toDouble();
            QVERIFY(order == Qt::AscendingOrder ? before <= after : before >= after);
            if (before == after)
                QVERIFY(model.keyAt(row - 1) < model.keyAt(row));
        }
    };
    // One runStarted proves that the engine sorted. The smallest amount, 1 from the added rows, is
    // below the fixture's 100, so it must be first.
    model.clickTitle(amount);
    QCOMPARE(started.count(), 1);
    QVERIFY(liststest::waitForRun(model));
    checkOrder(Qt::AscendingOrder);
    QVERIFY(model.rowCount() < model.resultRows());
    QCOMPARE(model.valueAt(0, amount).toDouble(), 1.0);

    // The second click starts another run. After fetchAll, all 453 rows are checked, and 450 leads
    // because the fixture's largest amount is 300.
    model.clickTitle(amount);
    QCOMPARE(started.count(), 2);
    QVERIFY(liststest::waitForRun(model));
    model.fetchAll();
    QCOMPARE(model.rowCount(), 453);
    checkOrder(Qt::DescendingOrder);
    QCOMPARE(model.valueAt(0, amount).toDouble(), 450.0);
}

// 1600 added documents plus the fixture's three listed ones give 1603 result rows. The query runs
// in the background so that the first fetch holds only a page.
void ListsTest::rowsFetchedByPage() {
    addInboundDocuments(m_fixture->db(), 1600);
    const ReportDescriptor& d = listOf(liststest::kinds().first());
    ReportModel model(d);
    model.setConnectionName(m_fixture->ctx().connectionName());
    // Every run in the background (a small list is otherwise read whole at once), so the
    // rows come a page at a time.
    model.setQuickBudget({});
    QVERIFY(liststest::runAndWait(model, liststest::statementOf(d, nullptr, m_fixture->db())));
    const int first = model.rowCount();
    QCOMPARE(model.resultRows(), 1603);
    QVERIFY(first > 0 && first < 1603);
    // Documents removed after the query keep an empty row, so rows and keys stay in step:
    // one in the next page, one among the many rows that printing reads in one pass.
    const QString paged = model.keyAt(first);
    const QString bulk = model.keyAt(1500);
    // These deletes go straight to the table after the query has run, outside any unit of work.
    for (const QString& number : {paged, bulk})
        store::exec(m_fixture->db(), QStringLiteral("DELETE FROM rukudH WHERE RKDID=?"), {number});
    // The deleted document's row still exists with its key, but its first column is empty. The row
    // after it still shows its own key, so no row shifted up.
    model.fetchMore(QModelIndex());
    QVERIFY(model.rowCount() > first);
    QCOMPARE(model.keyAt(first), paged);
    QVERIFY(model.index(first, 0).data().toString().isEmpty());
    QCOMPARE(model.index(first + 1, 0).data().toString(), model.keyAt(first + 1));
    // fetchAll must reach all 1603 rows even with two documents deleted.
    model.fetchAll();
    QCOMPARE(model.rowCount(), 1603);
    QCOMPARE(model.keyAt(1500), bulk);
    QVERIFY(model.index(1500, 0).data().toString().isEmpty());
    // Every other row is its key's, and no key is lost or repeated.
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row) {
        keys << model.keyAt(row);
        if (row != first && row != 1500)
            QCOMPARE(model.index(row, 0).data().toString(), model.keyAt(row));
    }
    // The set size equals the row count, so no key repeats among the 1603 rows.
    QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 1603);
}

// QTEST_GUILESS_MAIN builds main on QCoreApplication. The .moc include is needed because the
// Q_OBJECT class is declared in this source.
QTEST_GUILESS_MAIN(ListsTest)
#include "tst_lists.moc"
