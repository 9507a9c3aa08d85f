// Category trees, the category and record checks, the usage checks before deletion, the
// literal code-prefix filter and the paged grid model, against a fresh account set.

#include "frame/core/pagedmodel.h"
#include "master/categorytree.h"
#include "master/kinds.h"
#include "master/records.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/engines.h"

#include <QtTest>

using namespace master;
using testsupport::Builder;
using testsupport::TempAccountSet;

namespace {

// "01:1;0101:2" -> rows (the names repeat the codes).
QVector<CategoryRow> rows(const QString& text) {
    // Tests the master core, each function once per engine row on a fresh temporary account set
    // filled through Builder: category trees built from rows ordered by level, inserting, renaming
    // and deleting categories, refusing to delete records named by any document, voucher, stock or
    // ledger row, the literal code-prefix filter, the record and barcode checks on insert and
    // update, and the paged query model. The helpers build category rows from a compact text,
    // print a tree as nested brackets, and look a kind up by id; kindById stops the run with
    // qFatal for an id it does not know.
    QVector<CategoryRow> result;
    for (const QString& item : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        // Each item is code:level, and the name is n followed by the code: 0101:2 gives code 0101,
        // name n0101, level 2.
        result << CategoryRow{parts.at(0), QStringLiteral("n") + parts.at(0), parts.at(1).toInt()};
    }
    return result;
}

// The tree as text: every node's code followed by its children in brackets.
QString describe(const CategoryTree& tree, int node = 0) {
    // The root's own code is not printed, only its children, each followed by its own children in
    // brackets: 01[0101 0102] 02.
    QStringList parts;
    for (int child : tree.node(node).children) {
        QString text = tree.node(child).code;
        if (!tree.node(child).children.isEmpty())
            text += QLatin1Char('[') + describe(tree, child) + QLatin1Char(']');
        parts << text;
    }
    return parts.join(QLatin1Char(' '));
}

int count(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    // The first column of the first row as an int; the values are bound to the statement's
    // placeholders.
    return store::scalar(db, sql, values).toInt();
}

void insertVoucher(const QSqlDatabase& db, const QString& table, const QString& number,
                   const QString& partner, const QString& salesman) {
    // Binds number, partner and salesman to FKDID, GYSID and SKYID; date, ZDYID, ZT, sfjs and
    // totalJE are the same for every voucher.
    store::exec(db,
                QStringLiteral("INSERT INTO %1 (FKDID, GYSID, RQ, SKYID, ZDYID, ZT, sfjs, totalJE) "
                               "VALUES (?, ?, '2026-01-15', ?, '001', 0, 0, 100)")
                    .arg(table),
                {number, partner, salesman});
}

const MasterKind& kindById(const QString& id) {
    // The five kinds are compared by id in turn; an unknown id ends the run with qFatal.
    for (const MasterKind* k :
         {&productKind(), &supplierKind(), &customerKind(), &salesmanKind(), &warehouseKind()})
        if (k->id == id)
            return *k;
    qFatal("unknown kind");
}

} // namespace

class MasterCoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void treeBuilding_data();
    void treeBuilding();
    void treeFromTableIsInCodeOrder();
    void nodeCaptionAndCode();
    void treeEditing();

    void newCategory_data();
    void newCategory();
    void categoryRename();
    void categoryDelete_data();
    void categoryDelete();

    void usageCheck_data();
    void usageCheck();
    void deleteRecordRechecksUsage();
    void everyCodeColumnCounts_data();
    void everyCodeColumnCounts();

    void prefixFilterIsLiteral_data();
    void prefixFilterIsLiteral();

    void recordChecks_data();
    void recordChecks();
    void barcodes_data();
    void barcodes();
    void recordSaveAndRead();
    void updateWritesOnlyItsRecord_data();
    void updateWritesOnlyItsRecord();

    void pagedModel();
};

void MasterCoreTest::initTestCase_data() {
    // Adds one global row per database engine, so each test function runs once for each engine.
    testsupport::addEngineRows();
}

void MasterCoreTest::treeBuilding_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // An empty table gives the root alone, which describes as an empty string.
    QTest::newRow("empty table: root alone") << ""
                                             << "";
    QTest::newRow("flat") << "01:1;02:1;03:1"
                          << "01 02 03";
    QTest::newRow("nested") << "01:1;0101:2;0102:2;02:1;0201:2"
                            << "01[0101 0102] 02[0201]";
    QTest::newRow("three levels") << "01:1;0101:2;010101:3;010102:3;0102:2"
                                  << "01[0101[010101 010102] 0102]";
    // Placed by level and order alone: under the most recent row of the level above, even
    // when its code does not begin with that row's code.
    QTest::newRow("under most recent row of level above") << "01:1;0101:2;02:1;0299:3"
                                                          << "01[0101[0299]] 02";
    // A and C at level 1 with B at level 2 under A: the codes play no part in placement.
    QTest::newRow("code not starting with parent's") << "A:1;B:2;C:1"
                                                     << "A[B] C";
    // A row whose level has no row before it goes under the nearest level that has one.
    QTest::newRow("first row below level 1") << "0101:2;02:1"
                                             << "0101 02";
    // 010101 at level 3 goes under 01, the nearest level above with a row, and its depth is 2.
    QTest::newRow("level gap") << "01:1;010101:3"
                               << "01[010101]";
    // Level 0 is placed as level 1, so 01 and 02 are siblings.
    QTest::newRow("level 0 counts as 1") << "01:0;02:1"
                                         << "01 02";
    // Level 11 is placed as level 10: k becomes j's sibling under i, not j's child.
    QTest::newRow("level beyond 10") << "a:1;b:2;c:3;d:4;e:5;f:6;g:7;h:8;i:9;j:10;k:11"
                                     << "a[b[c[d[e[f[g[h[i[j k]]]]]]]]]";
}

void MasterCoreTest::treeBuilding() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const CategoryTree tree = buildCategoryTree(QStringLiteral("商品分类"), rows(input));
    QCOMPARE(tree.title(), QStringLiteral("商品分类"));
    // Node 0 is the root and its caption is the title.
    QCOMPARE(tree.caption(0), QStringLiteral("商品分类"));
    QCOMPARE(describe(tree), expected);
    // Each node's depth is its parent's depth plus one, the gap and level 0 cases included.
    for (int i = 1; i < tree.size(); ++i)
        QCOMPARE(tree.node(i).depth, tree.node(tree.node(i).parent).depth + 1);
}

void MasterCoreTest::treeFromTableIsInCodeOrder() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    // The rows are inserted out of code order; read in that order, placement by level alone would
    // give 02[0101] 01[0201], so loadCategoryTree has to read them sorted by code.
    Builder(set.db())
        .category(QStringLiteral("Splei"), QStringLiteral("02"), QStringLiteral("电脑耗材"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("0101"), QStringLiteral("纸张"), 2)
        .category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("办公用品"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("0201"), QStringLiteral("打印"), 2);
    const CategoryTree tree = loadCategoryTree(set.db(), productKind());
    QCOMPARE(describe(tree), QStringLiteral("01[0101] 02[0201]"));
    // A node's caption is its code, a space and its name.
    QCOMPARE(tree.caption(tree.find(QStringLiteral("0101"))), QStringLiteral("0101 纸张"));
}

void MasterCoreTest::nodeCaptionAndCode() {
    QCOMPARE(nodeCaption(QStringLiteral("0101"), QStringLiteral("饮料")),
             QStringLiteral("0101 饮料"));
    // nodeCode keeps the text before the first space, so a name holding spaces still gives 0101,
    // and a text with no space comes back whole.
    QCOMPARE(nodeCode(QStringLiteral("0101 饮料")), QStringLiteral("0101"));
    QCOMPARE(nodeCode(QStringLiteral("0101 冷 饮")), QStringLiteral("0101"));
    QCOMPARE(nodeCode(QStringLiteral("商品分类")), QStringLiteral("商品分类"));
}

void MasterCoreTest::treeEditing() {
    CategoryTree tree =
        buildCategoryTree(QStringLiteral("T"), rows(QStringLiteral("01:1;0101:2;02:1")));
    // add returns the new node's index; a child of the level 1 node 02 gets depth 2.
    const int added =
        tree.add(tree.find(QStringLiteral("02")), QStringLiteral("0201"), QStringLiteral("新"));
    QCOMPARE(tree.node(added).depth, 2);
    QCOMPARE(describe(tree), QStringLiteral("01[0101] 02[0201]"));
    tree.remove(tree.find(QStringLiteral("0101")));
    QCOMPARE(describe(tree), QStringLiteral("01 02[0201]"));
    // After the removal 0201's parent link still points at 02, as found again by code.
    QCOMPARE(tree.node(tree.find(QStringLiteral("0201"))).parent, tree.find(QStringLiteral("02")));
    // A node with children stays.
    tree.remove(tree.find(QStringLiteral("02")));
    QCOMPARE(describe(tree), QStringLiteral("01 02[0201]"));
    tree.rename(tree.find(QStringLiteral("01")), QStringLiteral("办公"));
    // rename changes only the name part of the caption.
    QCOMPARE(tree.caption(tree.find(QStringLiteral("01"))), QStringLiteral("01 办公"));
}

void MasterCoreTest::newCategory_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("top level") << "03"
                               << "日用"
                               << "";
    QTest::newRow("child") << "0102"
                           << "笔"
                           << "";
    // Six characters is the longest category code accepted.
    QTest::newRow("six characters") << "010203"
                                    << "深"
                                    << "";
    QTest::newRow("duplicate") << "0101"
                               << "纸张"
                               << "分类编码“0101”已存在!";
    // Seven characters is one over the limit.
    QTest::newRow("longer than 6") << "0101011"
                                   << "太深"
                                   << "分类编码“0101011”超过6个字符!";
    // An empty name and an empty code get the same refusal.
    QTest::newRow("empty name") << "04"
                                << ""
                                << "编码和内容不能为空";
    QTest::newRow("empty code") << ""
                                << "名"
                                << "编码和内容不能为空";
    // A quote in the code is accepted and stored like any other character.
    QTest::newRow("quote in code") << "0'1"
                                   << "引号"
                                   << "";
}

void MasterCoreTest::newCategory() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder(db)
        .category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("办公"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("0101"), QStringLiteral("纸张"), 2);
    const int before = count(db, QStringLiteral("SELECT count(*) FROM Splei"));
    // The level passed is half the code length in integer division: 03 gives 1, 0102 gives 2,
    // 010203 gives 3, the empty code 0 and 0'1 gives 1.
    const frame::Result result =
        insertCategory(db, QStringLiteral("Splei"), code, name, code.size() / 2);
    // A refusal's detail is exactly the listed text; an accepted insert leaves the detail empty.
    QCOMPARE(result.prompt.detail, refusal);
    QCOMPARE(result.ok(), refusal.isEmpty());
    if (!result.ok()) {
        QCOMPARE(result.status, frame::Result::Status::Refused);
        // This title has no space before the full-width mark, unlike the record refusal title
        // checked in recordChecks.
        QCOMPARE(result.prompt.title, QStringLiteral("Orvanta提示！"));
        QCOMPARE(result.prompt.main, QStringLiteral("不能保存数据"));
    }
    const int after = count(db, QStringLiteral("SELECT count(*) FROM Splei"));
    // Only an accepted insert adds a row; a refusal leaves the table as it was.
    QCOMPARE(after, before + (refusal.isEmpty() ? 1 : 0));
    if (refusal.isEmpty()) {
        QCOMPARE(categoryName(db, QStringLiteral("Splei"), code), name);
        // JB holds the level that was passed.
        QCOMPARE(count(db, QStringLiteral("SELECT JB FROM Splei WHERE SPLID = ?"), {code}),
                 int(code.size() / 2));
    }
}

void MasterCoreTest::categoryRename() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder(db).category(QStringLiteral("khLei"), QStringLiteral("01"), QStringLiteral("学校"), 1);
    // Renaming a stored category succeeds; a code stored nowhere (09) and an empty name are both
    // refused and leave the name as it was.
    QVERIFY(
        renameCategory(db, QStringLiteral("khLei"), QStringLiteral("01"), QStringLiteral("高校"))
            .ok());
    QCOMPARE(categoryName(db, QStringLiteral("khLei"), QStringLiteral("01")),
             QStringLiteral("高校"));
    QCOMPARE(renameCategory(db, QStringLiteral("khLei"), QStringLiteral("09"), QStringLiteral("无"))
                 .status,
             frame::Result::Status::Refused);
    QCOMPARE(renameCategory(db, QStringLiteral("khLei"), QStringLiteral("01"), QString()).status,
             frame::Result::Status::Refused);
    QCOMPARE(categoryName(db, QStringLiteral("khLei"), QStringLiteral("01")),
             QStringLiteral("高校"));
}

void MasterCoreTest::categoryDelete_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("expected");
    // A leaf with no records filed under it may be deleted.
    QTest::newRow("leaf without records") << "product"
                                          << "0102" << int(CategoryDeleteCheck::Allowed);
    // 01 has the child categories 0101 and 0102.
    QTest::newRow("has child categories") << "product"
                                          << "01" << int(CategoryDeleteCheck::HasChildren);
    // P1 is filed under 0101.
    QTest::newRow("own product") << "product"
                                 << "0101" << int(CategoryDeleteCheck::HasRecords);
    // 02 has no child node, but product 0299x's category 0299 begins with 02.
    QTest::newRow("product of a longer code") << "product"
                                              << "02" << int(CategoryDeleteCheck::HasRecords);
    // S1 is filed under supplier category 01; the empty supplier category 02 beside it may be
    // deleted.
    QTest::newRow("supplier filed under it") << "supplier"
                                             << "01" << int(CategoryDeleteCheck::HasRecords);
    QTest::newRow("empty supplier category") << "supplier"
                                             << "02" << int(CategoryDeleteCheck::Allowed);
    // Y1 is filed under salesman category 01.
    QTest::newRow("salesman filed under it") << "salesman"
                                             << "01" << int(CategoryDeleteCheck::HasRecords);
    // Customer category 01 has no customer, and the products under product category 01 do not
    // count for it, since each kind checks only its own records.
    QTest::newRow("customer category, product codes do not count")
        << "customer"
        << "01" << int(CategoryDeleteCheck::Allowed);
}

void MasterCoreTest::categoryDelete() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(int, expected);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    // Every kind but customers gets both categories and a record; P2's category 0299 is stored
    // only on the product, not as a category row.
    Builder(db)
        .category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("办公"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("0101"), QStringLiteral("纸张"), 2)
        .category(QStringLiteral("Splei"), QStringLiteral("0102"), QStringLiteral("笔"), 2)
        .category(QStringLiteral("Splei"), QStringLiteral("02"), QStringLiteral("耗材"), 1)
        .product(QStringLiteral("P1"), QStringLiteral("复印纸"), QStringLiteral("0101"))
        .product(QStringLiteral("P2"), QStringLiteral("硒鼓"), QStringLiteral("0299"))
        .category(QStringLiteral("gyslei"), QStringLiteral("01"), QStringLiteral("厂家"), 1)
        .category(QStringLiteral("gyslei"), QStringLiteral("02"), QStringLiteral("批发"), 1)
        .supplier(QStringLiteral("S1"), QStringLiteral("纸厂"), QStringLiteral("01"))
        .category(QStringLiteral("khLei"), QStringLiteral("01"), QStringLiteral("学校"), 1)
        .category(QStringLiteral("ywylei"), QStringLiteral("01"), QStringLiteral("销售部"), 1)
        .salesman(QStringLiteral("Y1"), QStringLiteral("张三"), QStringLiteral("01"));
    const MasterKind& k = kindById(kind);
    const CategoryTree tree = loadCategoryTree(db, k);
    // Node 0 is the root, so a stored code must be found at a later index.
    const int node = tree.find(code);
    QVERIFY(node > 0);
    QCOMPARE(int(checkCategoryDelete(db, k, tree, node)), expected);
    // A category with records is refused by deleteCategory as well; one with child categories is
    // only checked here and not deleted.
    if (expected == int(CategoryDeleteCheck::HasRecords)) {
        // The store refuses too, inside its transaction.
        const frame::Result refused = deleteCategory(db, k, code);
        QCOMPARE(refused.status, frame::Result::Status::Refused);
        // The same detail text comes back for every kind, the supplier and salesman rows included.
        QCOMPARE(refused.prompt.detail, QStringLiteral("当前分类包含商品!"));
        QCOMPARE(refused.prompt.main, QStringLiteral("不能删除当前分类！"));
        QVERIFY(categoryExists(db, k.categoryTable, code));
    } else if (expected == int(CategoryDeleteCheck::Allowed)) {
        QVERIFY(deleteCategory(db, k, code).ok());
        QVERIFY(!categoryExists(db, k.categoryTable, code));
    }
}

void MasterCoreTest::usageCheck_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("where"); // what names the record
    QTest::addColumn<bool>("inUse");

    QTest::newRow("product: nothing") << "product"
                                      << "nothing" << false;
    QTest::newRow("product: purchase order line") << "product"
                                                  << "YuRuKud" << true;
    QTest::newRow("product: sales order line") << "product"
                                               << "YuCuKuD" << true;
    QTest::newRow("product: inbound line") << "product"
                                           << "rukud" << true;
    QTest::newRow("product: outbound line") << "product"
                                            << "CuKuD" << true;
    // A voided line still counts as use.
    QTest::newRow("product: voided inbound line") << "product"
                                                  << "rukud void" << true;
    // A stock or ledger row alone, with no document, counts as use too.
    QTest::newRow("product: stock row only") << "product"
                                             << "KuCun" << true;
    QTest::newRow("product: ledger row only") << "product"
                                              << "jxc" << true;
    QTest::newRow("product: transfer line only") << "product"
                                                 << "ZuanKuD" << true;

    QTest::newRow("supplier: inbound header") << "supplier"
                                              << "rukudH" << true;
    QTest::newRow("supplier: purchase order") << "supplier"
                                              << "YuRuKuH" << true;
    // Payment vouchers count only for suppliers and receipt vouchers only for customers, in both
    // directions.
    QTest::newRow("supplier: payment voucher only") << "supplier"
                                                    << "FuKuanDH" << true;
    QTest::newRow("supplier: receipt voucher") << "supplier"
                                               << "ShouKuanDh" << false;
    // For suppliers CuKudH counts only with LX 3 and rukudH only with LX 1; for customers the
    // other way round, rukudH with LX 4 and CuKudH with LX 1.
    QTest::newRow("supplier: outbound header") << "supplier"
                                               << "CuKudH" << false;
    QTest::newRow("supplier: purchase return") << "supplier"
                                               << "CuKudH lx3" << true;
    QTest::newRow("supplier: sales return of a customer") << "supplier"
                                                          << "rukudH lx4" << false;

    QTest::newRow("customer: outbound header") << "customer"
                                               << "CuKudH" << true;
    QTest::newRow("customer: sales order") << "customer"
                                           << "YuCuKuH" << true;
    QTest::newRow("customer: receipt voucher only") << "customer"
                                                    << "ShouKuanDh" << true;
    QTest::newRow("customer: payment voucher") << "customer"
                                               << "FuKuanDH" << false;
    QTest::newRow("customer: inbound header") << "customer"
                                              << "rukudH" << false;
    QTest::newRow("customer: sales return") << "customer"
                                            << "rukudH lx4" << true;
    QTest::newRow("customer: purchase return to a supplier") << "customer"
                                                             << "CuKudH lx3" << false;
    // A voided sales return line still names its product.
    QTest::newRow("product: voided sales return line") << "product"
                                                       << "rukud lx4 void" << true;
    // A purchase return line names its warehouse.
    QTest::newRow("warehouse: purchase return line") << "warehouse"
                                                     << "CuKuD lx3" << true;

    QTest::newRow("salesman: inbound header") << "salesman"
                                              << "rukudH" << true;
    QTest::newRow("salesman: outbound header") << "salesman"
                                               << "CuKudH" << true;
    QTest::newRow("salesman: purchase order") << "salesman"
                                              << "YuRuKuH" << true;
    QTest::newRow("salesman: sales order") << "salesman"
                                           << "YuCuKuH" << true;
    // SKYID is the salesman column of both vouchers, and the only one they have.
    QTest::newRow("salesman: only SKYID of a receipt") << "salesman"
                                                       << "ShouKuanDh" << true;
    QTest::newRow("salesman: only SKYID of a payment") << "salesman"
                                                       << "FuKuanDH" << true;
    // The transfer header names its salesman.
    QTest::newRow("salesman: transfer header") << "salesman"
                                               << "ZuanKudH" << true;

    QTest::newRow("warehouse: inbound line") << "warehouse"
                                             << "rukud" << true;
    QTest::newRow("warehouse: sales order line") << "warehouse"
                                                 << "YuCuKuD" << true;
    QTest::newRow("warehouse: stock row only") << "warehouse"
                                               << "KuCun" << true;
    QTest::newRow("warehouse: ledger row only") << "warehouse"
                                                << "jxc" << true;
}

void MasterCoreTest::usageCheck() {
    QFETCH(QString, kind);
    QFETCH(QString, where);
    QFETCH(bool, inUse);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    const MasterKind& k = kindById(kind);
    // Every record shares a code with a quote in it, so the checks must handle the quote like any
    // other character.
    const QString code = QStringLiteral("X'1");
    // Every record carries the same code, so that only the table named decides.
    Builder(db)
        .product(code, QStringLiteral("商品"))
        .supplier(code, QStringLiteral("供应商"))
        .customer(code, QStringLiteral("客户"))
        .salesman(code, QStringLiteral("业务员"))
        .warehouse(code, QStringLiteral("仓库"))
        .product(QStringLiteral("OTHER"), QStringLiteral("别的"))
        .warehouse(QStringLiteral("W9"), QStringLiteral("别的库"));

    // Only the kind tested gets the shared code in the document; the other columns get codes of
    // other records (OTHER, W9) or codes stored nowhere (P9, Y9).
    const QString product = kind == QLatin1String("product") ? code : QStringLiteral("OTHER");
    const QString warehouse = kind == QLatin1String("warehouse") ? code : QStringLiteral("W9");
    const QString party = kind == QLatin1String("supplier") || kind == QLatin1String("customer")
                              ? code
                              : QStringLiteral("P9");
    const QString salesman = kind == QLatin1String("salesman") ? code : QStringLiteral("Y9");

    // where is a table, optionally followed by lxN and void: rukud lx4 void gives table rukud, LX
    // 4 and a voided document; with no lx part the LX is 1.
    const QString table = where.section(QLatin1Char(' '), 0, 0);
    const bool voided = where.endsWith(QLatin1String("void"));
    // "lx3": the document's type (returns are LX 3 of CuKudH and LX 4 of rukudH).
    const QString type = where.section(QLatin1Char(' '), 1, 1);
    const int lx = type.startsWith(QLatin1String("lx")) ? type.mid(2).toInt() : 1;
    auto doc = [&](const QString& header, const QString& lines, const QString& number) {
        testsupport::DocumentSpec d;
        d.headerTable = header;
        d.lineTable = lines;
        d.number = number;
        d.ckid = warehouse;
        d.gysid = party;
        d.ywyid = salesman;
        d.lx = lx;
        // A voided document is written with ZT 4, any other with 0.
        d.zt = voided ? 4 : 0;
        d.lines = {{product, 2, 3}};
        Builder(db).document(d);
    };
    // A header or a line table maps to its header and line pair, so naming either one builds the
    // whole document.
    const QMap<QString, QPair<QString, QString>> documents = {
        {QStringLiteral("rukud"), {QStringLiteral("rukudH"), QStringLiteral("rukud")}},
        {QStringLiteral("rukudH"), {QStringLiteral("rukudH"), QStringLiteral("rukud")}},
        {QStringLiteral("CuKuD"), {QStringLiteral("CuKudH"), QStringLiteral("CuKuD")}},
        {QStringLiteral("CuKudH"), {QStringLiteral("CuKudH"), QStringLiteral("CuKuD")}},
        {QStringLiteral("YuRuKud"), {QStringLiteral("YuRuKuH"), QStringLiteral("YuRuKud")}},
        {QStringLiteral("YuRuKuH"), {QStringLiteral("YuRuKuH"), QStringLiteral("YuRuKud")}},
        {QStringLiteral("YuCuKuD"), {QStringLiteral("YuCuKuH"), QStringLiteral("YuCuKuD")}},
        {QStringLiteral("YuCuKuH"), {QStringLiteral("YuCuKuH"), QStringLiteral("YuCuKuD")}},
        {QStringLiteral("ZuanKuD"), {QStringLiteral("ZuanKudH"), QStringLiteral("ZuanKuD")}},
        {QStringLiteral("ZuanKudH"), {QStringLiteral("ZuanKudH"), QStringLiteral("ZuanKuD")}},
    };
    // The table nothing matches no branch, so no row names the record.
    if (documents.contains(table)) {
        doc(documents.value(table).first, documents.value(table).second, QStringLiteral("D1"));
    } else if (table == QLatin1String("FuKuanDH") || table == QLatin1String("ShouKuanDh")) {
        insertVoucher(db, table, QStringLiteral("V1"), party, salesman);
    } else if (table == QLatin1String("KuCun")) {
        Builder(db).stock(warehouse, product, 5);
    } else if (table == QLatin1String("jxc")) {
        store::exec(db,
                    QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl) VALUES (1, ?, ?, 3)"),
                    {warehouse, product});
    }
    QCOMPARE(recordInUse(db, k, code), inUse);

    // A record in use is refused with the kind's own usage text and stays; any other record is
    // deleted.
    if (inUse) {
        const frame::Result refused = deleteRecord(db, k, code);
        QCOMPARE(refused.status, frame::Result::Status::Refused);
        QCOMPARE(refused.prompt.detail, k.usageRefusal);
        QCOMPARE(refused.prompt.main, QStringLiteral("不能删除记录!"));
        QVERIFY(recordExists(db, k, code));
    } else {
        QVERIFY(deleteRecord(db, k, code).ok());
        QVERIFY(!recordExists(db, k, code));
    }
}

void MasterCoreTest::deleteRecordRechecksUsage() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    // deleteRecord makes its own check: a warehouse code stored nowhere is refused with the
    // warehouse's not-found-or-in-use text.
    const frame::Result refused = deleteRecord(db, warehouseKind(), QStringLiteral("NONE"));
    QCOMPARE(refused.status, frame::Result::Status::Refused);
    QCOMPARE(refused.prompt.detail, QStringLiteral("注意:当前仓库不存在或已做业务!"));
}

void MasterCoreTest::everyCodeColumnCounts_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("lx"); // the row's LX where the table has one (0: none)
    // Each case names one column of one table that holds the kind's code; warehouses appear in
    // transfers as both CKID and CCKID, and with LX 2 the GYSID of rukudH and CuKudH counts for
    // suppliers and customers alike.
    const struct {
        const char* kind;
        const char* table;
        const char* column;
        int lx;
    } cases[] = {
        {"product", "rukud", "SPID", 1},
        {"product", "CuKuD", "SPID", 1},
        {"product", "YuRuKud", "SPID", 1},
        {"product", "YuCuKuD", "SPID", 1},
        {"product", "ZuanKuD", "SPID", 2},
        {"product", "KuCun", "spid", 0},
        {"product", "jxc", "spid", 0},
        {"warehouse", "rukudH", "CKID", 1},
        {"warehouse", "rukud", "CKID", 1},
        {"warehouse", "CuKudH", "CKID", 1},
        {"warehouse", "CuKuD", "CKID", 1},
        {"warehouse", "YuRuKuH", "CKID", 1},
        {"warehouse", "YuRuKud", "CKID", 1},
        {"warehouse", "YuCuKuH", "CKID", 1},
        {"warehouse", "YuCuKuD", "CKID", 1},
        {"warehouse", "ZuanKudH", "CKID", 2},
        {"warehouse", "ZuanKudH", "CCKID", 2},
        {"warehouse", "ZuanKuD", "CKID", 2},
        {"warehouse", "ZuanKuD", "CCKID", 2},
        {"warehouse", "KuCun", "ckid", 0},
        {"warehouse", "jxc", "ckid", 0},
        {"supplier", "rukudH", "GYSID", 1},
        {"supplier", "rukudH", "GYSID", 2},
        {"supplier", "CuKudH", "GYSID", 2},
        {"supplier", "YuRuKuH", "GYSID", 1},
        {"supplier", "FuKuanDH", "GYSID", 0},
        {"customer", "CuKudH", "GYSID", 1},
        {"customer", "CuKudH", "GYSID", 2},
        {"customer", "rukudH", "GYSID", 2},
        {"customer", "YuCuKuH", "GYSID", 1},
        {"customer", "ShouKuanDh", "GYSID", 0},
        {"salesman", "rukudH", "YWYID", 1},
        {"salesman", "CuKudH", "YWYID", 1},
        {"salesman", "YuRuKuH", "YWYID", 1},
        {"salesman", "YuCuKuH", "YWYID", 1},
        {"salesman", "ZuanKudH", "YWYID", 2},
        {"salesman", "FuKuanDH", "SKYID", 0},
        {"salesman", "ShouKuanDh", "SKYID", 0},
        // A stocktake names its products, warehouse and counter too.
        {"product", "PanDianD", "SPID", 1},
        {"warehouse", "PanDianH", "CKID", 1},
        {"warehouse", "PanDianD", "CKID", 1},
        {"salesman", "PanDianH", "YWYID", 1},
    };
    // Rows are named like product: rukud.SPID LX 1.
    for (const auto& c : cases)
        QTest::addRow("%s: %s.%s LX %d", c.kind, c.table, c.column, c.lx)
            << c.kind << c.table << c.column << c.lx;
}

// A single row of `table` naming the record in `column` (every other key filled with another
// value) makes the record undeletable.
void MasterCoreTest::everyCodeColumnCounts() {
    QFETCH(QString, kind);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, lx);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    const MasterKind& k = kindById(kind);
    const QString code = QStringLiteral("C1");
    // The record goes in through insertRecord, so it passes the kind's own checks first.
    Record record = newRecord(k);
    record[k.codeColumn] = code;
    record[k.nameColumn] = QStringLiteral("名");
    QVERIFY(insertRecord(db, k, record).ok());

    const store::Table* schema = store::schemaTable(table);
    // The schema description of the table supplies its primary key, and the column tested must be
    // one of its columns.
    QVERIFY(schema && schema->column(column));
    QStringList columns{column};
    QVariantList values{code};
    // Every other primary key column gets D1 when it is text and 1 otherwise, so the row is
    // complete and no other key holds C1.
    for (const QString& key : schema->primaryKey) {
        if (key.compare(column, Qt::CaseInsensitive) == 0)
            continue;
        columns << key;
        values << (schema->column(key)->type == store::ColumnType::Text ? QVariant("D1")
                                                                        : QVariant(1));
    }
    // An lx of 0 leaves the table's LX unset.
    if (lx != 0) {
        columns << QStringLiteral("LX");
        values << lx;
    }
    // One placeholder per column: the tested column, the other key columns, then LX when given,
    // bound in that order.
    store::exec(
        db,
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, columns.join(QStringLiteral(", ")),
                 QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
        values);

    QVERIFY(recordInUse(db, k, code));
    const frame::Result refused = deleteRecord(db, k, code);
    QCOMPARE(refused.status, frame::Result::Status::Refused);
    QCOMPARE(refused.prompt.detail, k.usageRefusal);
    QVERIFY(recordExists(db, k, code));
}

void MasterCoreTest::prefixFilterIsLiteral_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("expected");
    // The plain prefix matches every code beginning with 01, including those with %, _ or a
    // backslash after it.
    QTest::newRow("plain") << "01"
                           << QStringList{"01", "0101", "01%x", "01_1", "011", "01x", "01\\x"};
    // % and _ are plain characters here: 01% matches only 01%x, not 011 or 01x.
    QTest::newRow("percent") << "01%" << QStringList{"01%x"};
    QTest::newRow("underscore") << "01_" << QStringList{"01_1"};
    // A trailing backslash matches only codes with a backslash there; it escapes nothing.
    QTest::newRow("backslash") << "01\\" << QStringList{"01\\x"};
    QTest::newRow("quote") << "a'" << QStringList{"a'b"};
    // Matching is case-sensitive: A matches neither a'b nor ab.
    QTest::newRow("case") << "A" << QStringList{};
    // 纸 matches both codes beginning with it; the character outside the basic plane must be
    // compared whole.
    QTest::newRow("chinese") << "纸" << QStringList{"纸张", "纸𠀀"};
    QTest::newRow("beyond the basic plane") << "纸𠀀" << QStringList{"纸𠀀"};
    // A NUL after 01 matches nothing rather than cutting the prefix down to 01.
    QTest::newRow("NUL") << QStringLiteral("01") + QChar(0) << QStringList{};
    // An empty prefix gives no filter, so all eleven codes come back.
    QTest::newRow("empty: everything")
        << "" << QStringList{"01", "0101", "01%x", "01_1", "011",  "a'b",
                             "ab", "纸张", "纸𠀀", "01x",  "01\\x"};
}

void MasterCoreTest::prefixFilterIsLiteral() {
    QFETCH(QString, prefix);
    QFETCH(QStringList, expected);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder b(db);
    int n = 0;
    // Each code is the category of one product, P0 to P10.
    for (const char* code :
         {"01", "0101", "01%x", "01_1", "011", "a'b", "ab", "纸张", "纸𠀀", "01x", "01\\x"})
        b.product(QStringLiteral("P%1").arg(n++), QStringLiteral("商品"), QString::fromUtf8(code));
    // "011" and "01x" must not match "01%" or "01_" as LIKE patterns would, nor "01x" match
    // the prefix "01\" as an escape would.
    const SqlFilter filter =
        prefixFilter(store::Dialect::of(db), QStringLiteral("SPLID"), prefix, QStringLiteral("a"));
    // The filter's condition and its bound values are added only when the filter is not empty; the
    // alias a is the one passed to prefixFilter.
    QSqlQuery query =
        store::exec(db,
                    QStringLiteral("SELECT a.SPLID FROM ShangPin a") +
                        (filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.where) +
                        QStringLiteral(" ORDER BY a.SPLID"),
                    filter.values);
    QStringList got;
    while (query.next())
        got << query.value(0).toString();
    // Both lists are sorted here, so the result does not depend on how the engine collates ORDER
    // BY.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

void MasterCoreTest::recordChecks_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("insert");
    // An empty refusal means the write must succeed.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("valid product") << "product"
                                   << "SPM"
                                   << "铅笔" << true << "";
    QTest::newRow("duplicate product code") << "product"
                                            << "SpID"
                                            << "P1" << true << "商品编码“P1”已存在!";
    // Updating P1 with its own code is not a duplicate.
    QTest::newRow("update keeps its code") << "product"
                                           << "SpID"
                                           << "P1" << false << "";
    // A code of blanks is refused as empty.
    QTest::newRow("empty code") << "product"
                                << "SpID"
                                << "  " << true << "商品编码不能为空!";
    // Sixteen characters, one over the 15 the code may have.
    QTest::newRow("code longer than its column")
        << "product"
        << "SpID"
        << "1234567890123456" << true << "商品编码“1234567890123456”超过15个字符!";
    QTest::newRow("product category longer than 6")
        << "product"
        << "SPLID"
        << "0101010" << true << "分类编码“0101010”超过6个字符!";
    QTest::newRow("unit longer than 8") << "product"
                                        << "JLDW"
                                        << "123456789" << true << "计量单位“123456789”超过8个字符!";
    QTest::newRow("price not a number") << "product"
                                        << "JG"
                                        << "12元" << true << "采购价格“12元”不是有效的数字!";
    // Blanks around a number are accepted.
    QTest::newRow("price with blanks") << "product"
                                       << "JG"
                                       << " 12.5 " << true << "";
    // Suppliers, warehouses and salesmen word their refusals their own way.
    QTest::newRow("duplicate supplier") << "supplier"
                                        << "GYSID"
                                        << "S1" << true << "编码“S1”已存在!";
    QTest::newRow("duplicate warehouse") << "warehouse"
                                         << "CKID"
                                         << "W1" << true << "仓库编号“W1”已存在!";
    QTest::newRow("empty warehouse code") << "warehouse"
                                          << "CKID"
                                          << "" << true << "仓库编号不能为空!";
    QTest::newRow("salesman name longer than 10")
        << "salesman"
        << "ywyM"
        << "12345678901" << true << "名称“12345678901”超过10个字符!";

    // Numbers the sheet's boxes and the grids cannot hold are refused, not cut.
    QTest::newRow("largest price") << "product"
                                   << "XSJG"
                                   << "999999999.99" << true << "";
    // Ten digits exceed 999999999.99, and a negative number with ten digits does too.
    QTest::newRow("price of ten digits")
        << "product"
        << "JG"
        << "1234567890" << true << "采购价格“1234567890”超出可录入的范围(最大999999999.99)!";
    QTest::newRow("negative stock threshold of ten digits")
        << "product"
        << "DKC"
        << "-9999999999" << true << "最低库存“-9999999999”超出可录入的范围(最大999999999.99)!";

    // The category must be one of the kind's categories, at any level.
    QTest::newRow("product in a leaf category") << "product"
                                                << "SPLID"
                                                << "0101" << true << "";
    QTest::newRow("product in a category with sub-categories") << "product"
                                                               << "SPLID"
                                                               << "01" << true << "";
    QTest::newRow("product in no category")
        << "product"
        << "SPLID"
        << "0199" << true << "分类编码“0199”不存在，请选择已有的分类!";
    // An update into a category stored nowhere is refused just as an insert is.
    QTest::newRow("product update into no category")
        << "product"
        << "SPLID"
        << "9" << false << "分类编码“9”不存在，请选择已有的分类!";
    // S01 is a supplier category, so a product cannot use it.
    QTest::newRow("product in a supplier category")
        << "product"
        << "SPLID"
        << "S01" << true << "分类编码“S01”不存在，请选择已有的分类!";
    QTest::newRow("supplier in its category") << "supplier"
                                              << "TYPE"
                                              << "S01" << true << "";
    QTest::newRow("supplier in no category")
        << "supplier"
        << "TYPE"
        << "K01" << true << "分类编码“K01”不存在，请选择已有的分类!";
    QTest::newRow("customer in its category") << "customer"
                                              << "TYPE"
                                              << "K01" << true << "";
    QTest::newRow("customer in no category")
        << "customer"
        << "TYPE"
        << "S01" << true << "分类编码“S01”不存在，请选择已有的分类!";
    QTest::newRow("salesman in its category") << "salesman"
                                              << "type"
                                              << "Y01" << true << "";
    QTest::newRow("salesman in no category")
        << "salesman"
        << "type"
        << "Y02" << true << "分类编码“Y02”不存在，请选择已有的分类!";
}

void MasterCoreTest::recordChecks() {
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, insert);
    QFETCH(QString, refusal);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    // Each kind but customers gets a stored record, and every kind but warehouses a category.
    Builder(db)
        .category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("办公"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("0101"), QStringLiteral("纸张"), 2)
        .category(QStringLiteral("gyslei"), QStringLiteral("S01"), QStringLiteral("厂家"), 1)
        .category(QStringLiteral("khLei"), QStringLiteral("K01"), QStringLiteral("学校"), 1)
        .category(QStringLiteral("ywylei"), QStringLiteral("Y01"), QStringLiteral("销售部"), 1)
        .product(QStringLiteral("P1"), QStringLiteral("纸"))
        .supplier(QStringLiteral("S1"), QStringLiteral("纸厂"))
        .warehouse(QStringLiteral("W1"), QStringLiteral("一库"))
        .salesman(QStringLiteral("Y1"), QStringLiteral("张三"));
    const MasterKind& k = kindById(kind);
    Record record = newRecord(k);
    // An insert uses the new code NEW; an update rewrites the stored P1, which is why only product
    // cases update.
    record[k.codeColumn] = insert ? QStringLiteral("NEW") : QStringLiteral("P1");
    record[k.nameColumn] = QStringLiteral("名");
    // The tested column is set last, so it replaces the code or the name when it is one of them.
    record[column] = value;
    const QString savedCode = record.value(k.codeColumn).toString();
    const int before = count(db, QStringLiteral("SELECT count(*) FROM %1").arg(k.recordTable));
    const frame::Result result =
        insert ? insertRecord(db, k, record) : updateRecord(db, k, savedCode, record);
    QCOMPARE(result.prompt.detail, refusal);
    QCOMPARE(result.ok(), refusal.isEmpty());
    if (!result.ok()) {
        QCOMPARE(result.status, frame::Result::Status::Refused);
        // The record refusal title has a space before the full-width mark.
        QCOMPARE(result.prompt.title, QStringLiteral("Orvanta提示 ！"));
        QCOMPARE(result.prompt.main, QStringLiteral("不能保存记录!"));
    }
    const int after = count(db, QStringLiteral("SELECT count(*) FROM %1").arg(k.recordTable));
    // An accepted insert adds exactly one row; an update or a refusal adds none.
    QCOMPARE(after, before + (refusal.isEmpty() && insert ? 1 : 0));
    // An accepted update must have written the name 名 to P1.
    if (refusal.isEmpty() && !insert)
        QCOMPARE(readRecord(db, k, savedCode).value(QStringLiteral("SPM")).toString(),
                 QStringLiteral("名"));
}

void MasterCoreTest::barcodes_data() {
    QTest::addColumn<QString>("code"); // the record written: P1, P2 stored, others new
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("refusal");
    // P1 holds 6900000000024, P2 an empty text and P3 no value, so a new product without a barcode
    // sits beside two others without one.
    QTest::newRow("new, no barcode beside two without") << "P4"
                                                        << ""
                                                        << "";
    QTest::newRow("new, a barcode of its own") << "P4"
                                               << "6900000000017"
                                               << "";
    QTest::newRow("new, another product's barcode") << "P4"
                                                    << "6900000000024"
                                                    << "条码“6900000000024”已被商品编码“P1”使用!";
    // Writing a product with the barcode it already holds is not a clash.
    QTest::newRow("stored, keeps its barcode") << "P1"
                                               << "6900000000024"
                                               << "";
    QTest::newRow("stored, takes another's barcode") << "P2"
                                                     << "6900000000024"
                                                     << "条码“6900000000024”已被商品编码“P1”使用!";
    // Giving the barcode up writes an empty text.
    QTest::newRow("stored, gives its barcode up") << "P1"
                                                  << ""
                                                  << "";
    // Thirty-one nines, one over the 30 the column holds.
    QTest::newRow("barcode longer than its column")
        << "P4" << QString(31, QLatin1Char('9'))
        << "条码“" + QString(31, QLatin1Char('9')) + "”超过30个字符!";
}

// A product's barcode is unique among the products that have one; any number of products
// have none (an empty text or no value at all). The sheet's check tells whose it is, and the
// account set's own index refuses a duplicate written past the check.
void MasterCoreTest::barcodes() {
    QFETCH(QString, code);
    QFETCH(QString, barcode);
    QFETCH(QString, refusal);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder(db)
        .product(QStringLiteral("P1"), QStringLiteral("纸"))
        .product(QStringLiteral("P2"), QStringLiteral("笔"))
        .product(QStringLiteral("P3"), QStringLiteral("墨"));
    store::exec(db, QStringLiteral("UPDATE ShangPin SET TXM='6900000000024' WHERE SpID='P1'"));
    store::exec(db, QStringLiteral("UPDATE ShangPin SET TXM='' WHERE SpID='P2'"));
    const MasterKind& k = productKind();
    const bool insert = code == QLatin1String("P4");
    // A stored product is read first, so the update carries its other values.
    Record record = insert ? newRecord(k) : readRecord(db, k, code);
    record[k.codeColumn] = code;
    record[k.nameColumn] = QStringLiteral("名");
    record[QStringLiteral("JLDW")] = QStringLiteral("个");
    record[QStringLiteral("TXM")] = barcode;
    const frame::Result result =
        insert ? insertRecord(db, k, record) : updateRecord(db, k, code, record);
    QCOMPARE(result.prompt.detail, refusal);
    QCOMPARE(result.ok(), refusal.isEmpty());
    const QString stored =
        store::scalar(db, QStringLiteral("SELECT TXM FROM ShangPin WHERE SpID=?"), {code})
            .toString();
    // A refused write leaves a different barcode stored: for P4 no row exists, so the read comes
    // back empty.
    if (refusal.isEmpty())
        QCOMPARE(stored, barcode);
    else
        QVERIFY(stored != barcode);
    // Past the check, the index: empties repeat, a barcode does not.
    store::exec(db, QStringLiteral("INSERT INTO ShangPin (SpID, SPM, TXM) VALUES ('E1', 'e', ''), "
                                   "('E2', 'e', ''), ('E3', 'e', NULL)"));
    const QString held =
        store::scalar(db, QStringLiteral("SELECT TXM FROM ShangPin WHERE SpID='P1'")).toString();
    // Whatever barcode P1 holds after the case is inserted again past the checks and must raise
    // DbError; when P1 gave its barcode up there is nothing to insert.
    if (!held.isEmpty())
        QVERIFY_THROWS_EXCEPTION(store::DbError,
                                 store::exec(db,
                                             QStringLiteral("INSERT INTO ShangPin (SpID, SPM, TXM) "
                                                            "VALUES ('E4', 'e', ?)"),
                                             {held}));
}

void MasterCoreTest::recordSaveAndRead() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder(db)
        .category(QStringLiteral("Splei"), QStringLiteral("0101"), QStringLiteral("纸张"), 1)
        .category(QStringLiteral("gyslei"), QStringLiteral("01"), QStringLiteral("厂家"), 1);

    // A new product starts with -1 thresholds and 0 prices.
    Record product = newRecord(productKind(), QStringLiteral("0101"));
    // newRecord fills in the category it is given.
    QCOMPARE(product.value(QStringLiteral("SPLID")).toString(), QStringLiteral("0101"));
    QCOMPARE(product.value(QStringLiteral("GKC")).toDouble(), -1.0);
    QCOMPARE(product.value(QStringLiteral("DKC")).toDouble(), -1.0);
    QCOMPARE(product.value(QStringLiteral("JG")).toDouble(), 0.0);
    product[QStringLiteral("SpID")] = QStringLiteral("P1");
    product[QStringLiteral("SPM")] = QStringLiteral("复印纸");
    product[QStringLiteral("JLDW")] = QStringLiteral("包");
    product[QStringLiteral("XSJG")] = QStringLiteral("23.5");
    product[QStringLiteral("memo")] = QStringLiteral("500张/包");
    QVERIFY(insertRecord(db, productKind(), product).ok());
    bool found = false;
    // found reports whether the code was stored; the returned record holds the stored values.
    const Record read = readRecord(db, productKind(), QStringLiteral("P1"), &found);
    QVERIFY(found);
    QCOMPARE(read.value(QStringLiteral("XSJG")).toDouble(), 23.5);
    QCOMPARE(read.value(QStringLiteral("GKC")).toDouble(), -1.0);
    QCOMPARE(read.value(QStringLiteral("memo")).toString(), QStringLiteral("500张/包"));
    // formatNumber follows the field's format: the sales price shows two decimals (23.50) while
    // GKC -1 shows as -1.
    QCOMPARE(formatNumber(*productKind().field(QStringLiteral("XSJG")),
                          read.value(QStringLiteral("XSJG"))),
             QStringLiteral("23.50"));
    QCOMPARE(formatNumber(*productKind().field(QStringLiteral("GKC")),
                          read.value(QStringLiteral("GKC"))),
             QStringLiteral("-1"));
    // Prices are rounded at the fen, also where the double lies just below the half.
    QCOMPARE(formatNumber(*productKind().field(QStringLiteral("XSJG")), 2.675),
             QStringLiteral("2.68"));
    // A code stored nowhere clears found.
    readRecord(db, productKind(), QStringLiteral("NONE"), &found);
    QVERIFY(!found);

    // A new supplier starts with both balances at 0.
    Record supplier = newRecord(supplierKind(), QStringLiteral("01"));
    supplier[QStringLiteral("GYSID")] = QStringLiteral("S1");
    supplier[QStringLiteral("GYSM")] = QStringLiteral("纸厂");
    // The supplier is written under category 01 with both balances 0.
    QVERIFY(insertRecord(db, supplierKind(), supplier).ok());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM GonYinShang WHERE GYSID = 'S1' AND "
                                      "VJSJE = 0 AND ZSKJE = 0 AND TYPE = '01'")),
             1);

    // Updating a record deleted meanwhile is refused.
    store::exec(db, QStringLiteral("DELETE FROM GonYinShang"));
    QCOMPARE(updateRecord(db, supplierKind(), QStringLiteral("S1"), supplier).status,
             frame::Result::Status::Refused);
}

void MasterCoreTest::updateWritesOnlyItsRecord_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("carried"); // the code in the values handed to the update
    QTest::addColumn<QString>("refusal");
    QTest::newRow("product: own code") << "product"
                                       << "A1"
                                       << "";
    // Carrying another stored code must not overwrite B1; the refusal names both codes.
    QTest::newRow("product: another stored code") << "product"
                                                  << "B1"
                                                  << "商品编码“B1”与正在修改的记录“A1”不符!";
    // A code stored nowhere is refused too, so an update never renames A1 to C1.
    QTest::newRow("product: a code not stored") << "product"
                                                << "C1"
                                                << "商品编码“C1”与正在修改的记录“A1”不符!";
    QTest::newRow("supplier: another stored code") << "supplier"
                                                   << "B1"
                                                   << "编码“B1”与正在修改的记录“A1”不符!";
    QTest::newRow("warehouse: another stored code") << "warehouse"
                                                    << "B1"
                                                    << "仓库编号“B1”与正在修改的记录“A1”不符!";
}

void MasterCoreTest::updateWritesOnlyItsRecord() {
    QFETCH(QString, kind);
    QFETCH(QString, carried);
    QFETCH(QString, refusal);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    const MasterKind& k = kindById(kind);
    Record a = newRecord(k);
    a[k.codeColumn] = QStringLiteral("A1");
    a[k.nameColumn] = QStringLiteral("甲");
    // b copies a's defaults and differs only in code and name.
    Record b = a;
    b[k.codeColumn] = QStringLiteral("B1");
    b[k.nameColumn] = QStringLiteral("乙");
    QVERIFY(insertRecord(db, k, a).ok());
    QVERIFY(insertRecord(db, k, b).ok());

    Record edited = a;
    edited[k.codeColumn] = carried;
    edited[k.nameColumn] = QStringLiteral("改");
    // The update is for A1 while its values carry the case's code.
    const frame::Result result = updateRecord(db, k, QStringLiteral("A1"), edited);
    QCOMPARE(result.prompt.detail, refusal);
    QCOMPARE(result.ok(), refusal.isEmpty());
    auto name = [&](const QString& code) {
        return readRecord(db, k, code).value(k.nameColumn).toString();
    };
    // A1 changes only when the update is accepted; B1 never changes and C1 is never created.
    QCOMPARE(name(QStringLiteral("A1")), refusal.isEmpty() ? QStringLiteral("改") : "甲");
    QCOMPARE(name(QStringLiteral("B1")), QStringLiteral("乙"));
    QVERIFY(!recordExists(db, k, QStringLiteral("C1")));
    if (!result.ok())
        QCOMPARE(result.prompt.main, QStringLiteral("不能保存记录!"));
}

void MasterCoreTest::pagedModel() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    {
        // The 26 warehouses, W00 to W24 and X1, are written in one unit of work and committed
        // together.
        store::UnitOfWork work(db);
        Builder b(db);
        for (int i = 0; i < 25; ++i)
            b.warehouse(QStringLiteral("W%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("库%1").arg(i));
        b.warehouse(QStringLiteral("X1"), QStringLiteral("别的"));
        work.commit();
    }
    frame::PagedQueryModel model;
    model.setDatabase(db);
    // Page size 10: reload loads the first 10 rows in key order, and more remain to fetch.
    model.setPageSize(10);
    // The source is the table with its alias, the key column, and the displayed columns with their
    // headings.
    model.setSource(QStringLiteral("CHANGKU a"), QStringLiteral("a.CKID"),
                    {frame::textColumn(QStringLiteral("a.CKID"), QStringLiteral("编号"), 0),
                     frame::textColumn(QStringLiteral("a.CKMC"), QStringLiteral("名称"), 0)});
    model.reload();
    QCOMPARE(model.rowCount(), 10);
    QVERIFY(model.canFetchMore(QModelIndex()));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));

    // Positioning beyond the loaded pages fetches up to the row.
    QCOMPARE(model.rowOfKey(QStringLiteral("W23")), 23);
    QVERIFY(model.rowCount() >= 24);
    QCOMPARE(model.keyAt(23), QStringLiteral("W23"));
    QCOMPARE(model.data(model.index(23, 1)).toString(), QStringLiteral("库23"));
    QCOMPARE(model.rowOfKey(QStringLiteral("W99")), -1);
    // rowOfPrefix gives the first row whose key begins with the prefix: X1 comes after the 25 W
    // keys at row 25, and W1 first matches W10 at row 10.
    QCOMPARE(model.rowOfPrefix(QStringLiteral("X")), 25);
    QCOMPARE(model.rowOfPrefix(QStringLiteral("W1")), 10);
    QCOMPARE(model.rowOfPrefix(QStringLiteral("Z")), -1);
    // A NUL after W1 matches no key.
    QCOMPARE(model.rowOfPrefix(QStringLiteral("W1") + QChar(0)), -1);
    // Fetching every page gives all 26 rows.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    QCOMPARE(model.rowCount(), 26);

    // A filter limits the rows; a new reload starts at the first page again.
    model.setFilter(prefixFilter(store::Dialect::of(db), QStringLiteral("CKID"),
                                 QStringLiteral("W1"), QStringLiteral("a")));
    model.reload();
    QCOMPARE(model.rowCount(), 10);
    QVERIFY(!model.canFetchMore(QModelIndex()) || model.rowCount() == 10);
    // Row numbers count within the filtered rows: W19 is row 9 and W20 lies outside the filter.
    QCOMPARE(model.rowOfKey(QStringLiteral("W19")), 9);
    QCOMPARE(model.rowOfKey(QStringLiteral("W20")), -1);

    // No statement stays open: another workstation can write at once.
    auto other = set.connect();
    // The other connection's insert commits at once while the model is still alive.
    store::UnitOfWork work(other->db());
    store::exec(other->db(), QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES ('Z', 'z')"));
    work.commit();
}

QTEST_GUILESS_MAIN(MasterCoreTest)
#include "tst_master_core.moc"
