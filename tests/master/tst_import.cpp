// Importing products, suppliers and customers from CSV files: reading UTF-8 (with and without
// a byte-order mark) and GB18030 files, the mapping guessed from the headings, every refusal
// reason with its line, all-or-nothing writing (a failure or a cancel half-way leaves the
// books as they were) and a second import of the same file changing nothing.

#include "master/kinds.h"
#include "master/masterimport.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "tests/support/engines.h"

#include <QStringEncoder>
#include <QtTest>

using namespace master;
using testsupport::Builder;
using testsupport::TempAccountSet;

namespace {

// Runs each import test once for every engine row that initTestCase_data adds, each on a fresh
// temporary account set. The helpers chain the steps in the order the code needs: parseCsv turns
// text into rows numbered by file line, guessMapping maps the kind's import fields to file columns
// from the headings, checkImport sorts the rows against the books into good rows, refusals,
// unchanged rows and unknown categories, and writeImport writes a checked result. kProducts and
// kCategories are the queries whose snapshots show whether the books changed.
const QString kProducts = QStringLiteral("SELECT SpID, SPLID, SPM, JLDW, JG, XSJG, GKC, DKC "
                                         "FROM ShangPin ORDER BY SpID");
const QString kCategories = QStringLiteral("SELECT SPLID, SPLM, JB FROM Splei ORDER BY SPLID");

// GB18030 gives the bytes of a GBK file for GBK characters and also encodes characters that GBK
// lacks.
QByteArray gb18030(const QString& text) {
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// The rows of `csv` checked against the books for products.
CheckedImport checkProducts(const QSqlDatabase& db, const QString& csv,
                            const ImportOptions& options = {}) {
    // The mapping is guessed from the same rows that are checked, so the heading row it finds is
    // not taken as data.
    const QVector<CsvRow> rows = parseCsv(csv);
    return checkImport(db, productKind(), rows, guessMapping(importFields(productKind()), rows),
                       options);
}

// Checks and writes `csv` as products; the result of the write.
frame::Result importProducts(const QSqlDatabase& db, const QString& csv,
                             const ImportOptions& options = {}) {
    // writeImport takes no options; it writes whatever the check accepted under them.
    return writeImport(db, productKind(), checkProducts(db, csv, options));
}

// The headings put the category before the name, unlike the product field order, so every product
// test also relies on guessMapping placing columns by heading.
QString productFile(const QStringList& lines) {
    return QStringLiteral("商品编码,商品分类,商品名称,计量单位,采购价格,销售价格\n") +
           lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Ten products P01..P10 in category 01.
QString tenProducts() {
    QStringList lines;
    // Purchase price i*1.5 and sales price i*2: P03 costs 4.5 and sells for 6, which
    // reimportChangesNothing reads back.
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("P%1,01,商品%1,个,%2,%3")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(i * 1.5)
                     .arg(i * 2);
    return productFile(lines);
}

} // namespace

class ImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();

    void encodings_data();
    void encodings();
    void csvParsing_data();
    void csvParsing();
    void mappingFromHeadings_data();
    void mappingFromHeadings();

    void refusals_data();
    void refusals();
    void refusedRowsExport();
    void unknownCategoryCreated();
    void partnersFromGbkFile();

    void allOrNothing_data();
    void allOrNothing();
    void codeArrivingMeanwhileRefusesAll();
    void reimportChangesNothing();
    void updateExisting();
};

void ImportTest::initTestCase_data() {
    // Adds one global row per database engine, so each test function runs once for each engine.
    testsupport::addEngineRows();
}

void ImportTest::encodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    // The curly quotes are outside ASCII in both encodings, so a wrong decode would change the
    // second field.
    const QString text = QStringLiteral("商品编码,商品名称\nA1,复印纸“特级”\n");
    QTest::newRow("UTF-8") << text.toUtf8() << int(TextEncoding::Utf8);
    QTest::newRow("UTF-8 with byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << int(TextEncoding::Utf8);
    QTest::newRow("GBK") << gb18030(text) << int(TextEncoding::Gb18030);
    // Characters outside GBK (GB18030 four-byte sequences) come through too.
    QTest::newRow("GB18030 beyond GBK")
        << gb18030(text + QStringLiteral("B2,𠀀€\n")) << int(TextEncoding::Gb18030);
}

void ImportTest::encodings() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    // detectEncoding must tell the encoding from the bytes alone, and decodeText must drop a
    // byte-order mark, because the first heading has to compare equal with or without one.
    QCOMPARE(int(detectEncoding(bytes)), encoding);
    const QVector<CsvRow> rows = parseCsv(decodeText(bytes, TextEncoding(encoding)));
    QVERIFY(rows.size() >= 2);
    QCOMPARE(rows[0].fields, (QStringList{QStringLiteral("商品编码"), QStringLiteral("商品名称")}));
    QCOMPARE(rows[1].fields.value(1), QStringLiteral("复印纸“特级”"));
    // Only the last data row has a third line, with characters that need GB18030 four-byte
    // sequences or lie outside GBK.
    if (rows.size() > 2)
        QCOMPARE(rows[2].fields.value(1), QStringLiteral("𠀀€"));
}

void ImportTest::csvParsing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // rows as "line:field|field" joined by ";"
    QTest::newRow("plain, LF") << "a,b\nc,d\n"
                               << "1:a|b;2:c|d";
    QTest::newRow("CR LF, no last line end") << "a,b\r\nc,d"
                                             << "1:a|b;2:c|d";
    // Doubled quotes inside a quoted field become one quote, and a comma inside quotes stays in
    // the field.
    QTest::newRow("quoted comma and quote") << "\"x,1\",\"say \"\"hi\"\"\"\n"
                                            << "1:x,1|say \"hi\"";
    QTest::newRow("line break inside quotes keeps line numbers") << "a,\"two\nlines\"\nb,c\n"
                                                                 << "1:a|two\nlines;3:b|c";
    QTest::newRow("empty lines left out") << "a\n\n,,\nb\n"
                                          << "1:a;4:b";
    // A trailing comma adds one more empty field rather than being dropped.
    QTest::newRow("trailing comma of exported files") << "a,b,\n"
                                                      << "1:a|b|";
}

void ImportTest::csvParsing() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QStringList rows;
    for (const CsvRow& row : parseCsv(text))
        rows << QString::number(row.line) + QLatin1Char(':') + row.fields.join(QLatin1Char('|'));
    QCOMPARE(rows.join(QLatin1Char(';')), expected);
}

void ImportTest::mappingFromHeadings_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("headingRow");
    QTest::addColumn<QString>("expected"); // column=file column, for the mapped fields
    // The product browser's own grid, exported with its title line first.
    QTest::newRow("exported product list")
        << "product"
        << "商品信息\n商品编号,商品名称,所属分类,计量单位,\nA,纸,01,包,\n"
        << 1 << "SpID=0 SPLID=2 SPM=1 JLDW=3";
    // A leading * and a trailing colon are ignored when matching, and columns map by heading in
    // any order: 商品编码 in column 2 gives SpID=2.
    QTest::newRow("edit sheet labels, marks and colons, any order")
        << "product"
        << "计量单位,*商品名称:,商品编码,销售价格,采购价格\n"
        << 0 << "SpID=2 SPM=1 JLDW=0 JG=4 XSJG=3";
    QTest::newRow("customer list") << "customer"
                                   << "编号,所属分类,客户名称,电话号码,通讯地址\n"
                                   << 0 << "GYSID=0 TYPE=1 GYSM=2 PHONE=3 ADDRESS=4";
    // With no heading recognised the heading row is -1 and the columns are taken in field order
    // from 0.
    QTest::newRow("no headings: columns in field order")
        << "supplier"
        << "S1,01,某厂,123,某地\n"
        << -1 << "GYSID=0 TYPE=1 GYSM=2 PHONE=3 ADDRESS=4";
}

void ImportTest::mappingFromHeadings() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, headingRow);
    QFETCH(QString, expected);
    const MasterKind& k = kind == QLatin1String("product")    ? productKind()
                          : kind == QLatin1String("customer") ? customerKind()
                                                              : supplierKind();
    const QVector<ImportField> fields = importFields(k);
    const ImportMapping mapping = guessMapping(fields, parseCsv(text));
    QCOMPARE(mapping.headingRow, headingRow);
    QStringList mapped;
    // Only mapped fields (column at least 0) are listed, in field order, as field=column.
    for (int f = 0; f < fields.size(); ++f)
        if (mapping.columns[f] >= 0)
            mapped << fields[f].column + QLatin1Char('=') + QString::number(mapping.columns[f]);
    QCOMPARE(mapped.join(QLatin1Char(' ')), expected);
}

void ImportTest::refusals_data() {
    QTest::addColumn<QString>("line"); // the row checked after a good one (file line 3)
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty code") << ",01,纸,包,1,2"
                                << "商品编码为空";
    // A code of spaces is refused like an empty one, so codes are trimmed before the check.
    QTest::newRow("blank code") << "  ,01,纸,包,1,2"
                                << "商品编码为空";
    QTest::newRow("empty name") << "B1,01,,包,1,2"
                                << "商品名称为空";
    QTest::newRow("code twice in the file") << "A1,01,又一个,包,1,2"
                                            << "编码“A1”与第2行重复";
    // OLD is in the books, and by default an existing code is refused rather than updated.
    QTest::newRow("code in the books") << "OLD,01,纸,包,1,2"
                                       << "编码“OLD”在帐套中已存在";
    QTest::newRow("unknown category") << "B1,99,纸,包,1,2"
                                      << "分类“99”不存在";
    // The text is neither a category code nor a name in the books, and with more than 6 characters
    // it cannot become a new code.
    QTest::newRow("category too long to create")
        << "B1,超过六个字的分类,纸,包,1,2"
        << "分类“超过六个字的分类”不存在，且超过6个字符不能作为分类编码";
    QTest::newRow("price not a number") << "B1,01,纸,包,一元,2"
                                        << "采购价格“一元”不是数字";
    // 1e12 reads as a number but exceeds 999999999.99.
    QTest::newRow("price too large") << "B1,01,纸,包,1e12,2"
                                     << "采购价格“1e12”超出可录入的范围(最大999999999.99)!";
    // Codes may have 15 characters and units 8; each value here is one character longer.
    QTest::newRow("code too long") << "B123456789012345,01,纸,包,1,2"
                                   << "商品编码“B123456789012345”超过15个字符";
    QTest::newRow("unit too long") << "B1,01,纸,123456789,1,2"
                                   << "计量单位“123456789”超过8个字符";
}

void ImportTest::refusals() {
    QFETCH(QString, line);
    QFETCH(QString, reason);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    // Category 01 named 纸品 and product OLD are what the lines are checked against.
    Builder(db)
        .category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("纸品"), 1)
        .product(QStringLiteral("OLD"), QStringLiteral("旧纸"), QStringLiteral("01"));
    const QString csv = productFile(
        {QStringLiteral("A1,01,复印纸,包,1.5,2"), line, QStringLiteral("C1,纸品,笔,支,,")});
    const CheckedImport checked = checkProducts(db, csv);
    QCOMPARE(checked.refused.size(), 1);
    QCOMPARE(checked.refused[0].line, 3);
    QCOMPARE(checked.refused[0].reason, reason);
    // The good rows around it stay good: A1 by code, C1 by the category's name.
    QCOMPARE(checked.rows.size(), 2);
    // rows[1] is C1: the category it gave by name is stored as the code 01.
    QCOMPARE(checked.rows[1].record.value(QStringLiteral("SPLID")).toString(),
             QStringLiteral("01"));

    // The write goes ahead with the good rows only: OLD plus A1 and C1 make 3 products.
    const QString before = testsupport::snapshotOf(db, {kProducts});
    QVERIFY(writeImport(db, productKind(), checked).ok());
    QCOMPARE(store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ShangPin")).toInt(), 3);
    // A new product without prices or thresholds in the file starts as the edit sheet's.
    QSqlQuery c1 = store::exec(
        db, QStringLiteral("SELECT JG, XSJG, GKC, DKC FROM ShangPin WHERE SpID = 'C1'"));
    QVERIFY(c1.next());
    QCOMPARE(c1.value(0).toDouble(), 0.0);
    QCOMPARE(c1.value(2).toDouble(), -1.0);
    QCOMPARE(c1.value(3).toDouble(), -1.0);
    QVERIFY(before != testsupport::snapshotOf(db, {kProducts}));
}

void ImportTest::refusedRowsExport() {
    // Each refused row is exported with its line, code and reason; the code holding a comma must
    // come back as one field and the empty code as an empty field.
    const QByteArray bytes =
        refusedCsv({{3, QStringLiteral("A,1"), QStringLiteral("分类“9”不存在")},
                    {7, QString(), QStringLiteral("商品编码为空")}});
    // The export starts with a UTF-8 byte-order mark, so detectEncoding reads it as UTF-8.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QVector<CsvRow> rows = parseCsv(decodeText(bytes, detectEncoding(bytes)));
    // One heading row plus one row per refusal.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].fields,
             (QStringList{QStringLiteral("行号"), QStringLiteral("编码"), QStringLiteral("原因")}));
    QCOMPARE(rows[1].fields, (QStringList{QStringLiteral("3"), QStringLiteral("A,1"),
                                          QStringLiteral("分类“9”不存在")}));
    QCOMPARE(rows[2].fields.value(0), QStringLiteral("7"));
}

void ImportTest::unknownCategoryCreated() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder(db).category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("纸品"), 1);
    // The unknown codes are 0105 (twice), 070101, 07, and 08 on a row whose price is also not a
    // number.
    const QString csv =
        productFile({QStringLiteral("A1,0105,复印纸,包,1,2"),
                     QStringLiteral("A2,0105,打印纸,包,1,2"), QStringLiteral("A3,070101,笔,支,1,2"),
                     QStringLiteral("A4,08,坏价,支,一元,2"), QStringLiteral("A5,07,本,本,1,2")});
    const CheckedImport asked = checkProducts(db, csv);
    // Without createCategories no row is accepted; the unknown codes come back sorted and once
    // each, 08 included although its row is refused for the price.
    QCOMPARE(asked.unknownCategories,
             (QStringList{QStringLiteral("0105"), QStringLiteral("07"), QStringLiteral("070101"),
                          QStringLiteral("08")}));
    QCOMPARE(asked.rows.size(), 0);

    ImportOptions create;
    create.createCategories = true;
    QVERIFY(importProducts(db, csv, create).ok());
    // Once each, below the longest code that begins it (a new one too, whichever row came
    // first); none for a refused row (08).
    QCOMPARE(testsupport::snapshotOf(db, {kCategories}),
             QStringLiteral("01|纸品|1\n0105|0105|2\n07|07|1\n070101|070101|2\n--"));
    // Both rows in 0105 were written under the created category.
    QCOMPARE(store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ShangPin WHERE SPLID = '0105'"))
                 .toInt(),
             2);
}

void ImportTest::partnersFromGbkFile() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder(db).category(QStringLiteral("khLei"), QStringLiteral("01"), QStringLiteral("零售"), 1);
    // A title line, headings ending in a comma, an address quoted because it holds a comma, and K1
    // naming its category by the name 零售 instead of the code 01.
    const QByteArray bytes =
        gb18030(QStringLiteral("客户信息\n编号,所属分类,客户名称,电话号码,通讯地址,\n"
                               "K1,零售,张三商店,0571-1234,\"杭州市,西湖区\",\n"
                               "K2,01,李四超市,,,\n"));
    const QVector<CsvRow> rows = parseCsv(decodeText(bytes, detectEncoding(bytes)));
    const CheckedImport checked =
        checkImport(db, customerKind(), rows, guessMapping(importFields(customerKind()), rows), {});
    QVERIFY(checked.refused.isEmpty());
    QVERIFY(writeImport(db, customerKind(), checked).ok());
    QCOMPARE(testsupport::snapshotOf(db, {QStringLiteral("SELECT GYSID, TYPE, GYSM, PHONE, "
                                                         "ADDRESS FROM KeHu ORDER BY GYSID")}),
             QStringLiteral("K1|01|张三商店|0571-1234|杭州市,西湖区\nK2|01|李四超市||\n--"));
    // Both balance columns of the new customers start at 0.
    QCOMPARE(
        store::scalar(db, QStringLiteral("SELECT SUM(VJSJE) + SUM(ZSKJE) FROM KeHu")).toDouble(),
        0.0);
    // Suppliers are another table: nothing arrived there.
    QCOMPARE(store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM GonYinShang")).toInt(), 0);
}

void ImportTest::allOrNothing_data() {
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<bool>("cancel"); // false: a database failure
    // Progress is told every 50 rows: the first report, a middle one, the last.
    QTest::newRow("failure after the first rows") << 50 << false;
    QTest::newRow("failure half-way") << 150 << false;
    QTest::newRow("failure at the last row, before the commit") << 200 << false;
    QTest::newRow("cancel half-way") << 100 << true;
}

void ImportTest::allOrNothing() {
    QFETCH(int, stopAt);
    QFETCH(bool, cancel);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder(db)
        .category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("纸品"), 1)
        .product(QStringLiteral("P001"), QStringLiteral("旧品"), QStringLiteral("01"));
    QStringList lines;
    // Two hundred new rows N001 to N200 in the unknown category 02 and one changed P001: 201 rows
    // to write and one category to create.
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("N%1,02,新品%1,个,1,2").arg(i, 3, 10, QLatin1Char('0'));
    lines << QStringLiteral("P001,01,旧品改名,个,1,2");
    ImportOptions options;
    options.createCategories = true;
    options.updateExisting = true;
    // createCategories makes category 02 acceptable and updateExisting turns P001 into an update
    // rather than a refusal.
    const CheckedImport checked = checkProducts(db, productFile(lines), options);
    QCOMPARE(checked.rows.size(), 201);
    QCOMPARE(checked.newCategories.size(), 1);

    // The log too: a failed or cancelled import leaves no entry.
    const QStringList tables{kProducts, kCategories,
                             QStringLiteral("SELECT ID, DZ, BZ FROM CZRZ ORDER BY ID")};
    const QString before = testsupport::snapshotOf(db, tables);
    // Counts every call of the progress callback, whatever it returns.
    int reports = 0;
    const frame::Result result =
        writeImport(db, productKind(), checked, [&](int done, int total) -> bool {
            ++reports;
            // The total must count all 201 rows.
            if (total != 201)
                throw std::logic_error("wrong total");
            // Calls before stopAt let the write go on; at stopAt the callback either returns
            // false, as a cancel, or throws a DbError, as a failing statement would.
            if (done < stopAt)
                return true;
            if (cancel)
                return false;
            throw store::DbError(QStringLiteral("INSERT"), QStringLiteral("disk I/O error"));
        });
    // A cancel ends with Nothing; a thrown DbError ends with Failed and its message as the
    // technical text.
    QCOMPARE(result.status,
             cancel ? frame::Result::Status::Nothing : frame::Result::Status::Failed);
    if (!cancel)
        QCOMPARE(result.technical, QStringLiteral("disk I/O error"));
    // Reports come at 50, 100, 150 and 200 rows, so stopping at stopAt leaves stopAt / 50 calls:
    // stopping at 150 gives 3.
    QCOMPARE(reports, stopAt / 50);
    // Products, categories and the CZRZ log must equal the snapshot taken before the write.
    QCOMPARE(testsupport::snapshotOf(db, tables), before);
    // The connection is usable again: the same rows import whole afterwards.
    QVERIFY(writeImport(db, productKind(), checked).ok());
    // P001 is updated rather than added, so 200 new products plus P001 make 201.
    QCOMPARE(store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ShangPin")).toInt(), 201);
    // One entry for the one import, telling what it did.
    QCOMPARE(store::column(db, QStringLiteral("SELECT DZ || '|' || DXLX || '|' || BZ FROM CZRZ")),
             QStringList{QStringLiteral("导入|商品|导入201条：新增200条，更新1条；新建分类1个")});
}

void ImportTest::codeArrivingMeanwhileRefusesAll() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder(db).category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("纸品"), 1);
    const CheckedImport checked = checkProducts(db, tenProducts());
    QCOMPARE(checked.rows.size(), 10);
    // Another workstation enters P07 between the check and the write.
    auto other = set.connect();
    Builder(other->db()).product(QStringLiteral("P07"), QStringLiteral("别人录的"));
    const frame::Result result = writeImport(db, productKind(), checked);
    // The write checks the codes again and refuses every row once one of them is taken; the detail
    // names P07.
    QCOMPARE(result.status, frame::Result::Status::Refused);
    QVERIFY2(result.prompt.detail.contains(QStringLiteral("P07")),
             qPrintable(result.prompt.detail));
    // Only the other connection's P07 is in the books: none of the ten checked rows was written.
    QCOMPARE(store::column(db, QStringLiteral("SELECT SpID FROM ShangPin")),
             QStringList{QStringLiteral("P07")});
}

void ImportTest::reimportChangesNothing() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder(db).category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("纸品"), 1);
    // The first import writes P01 to P10.
    QVERIFY(importProducts(db, tenProducts()).ok());
    const QString once = testsupport::snapshotOf(db, {kProducts, kCategories});
    QCOMPARE(store::scalar(db, QStringLiteral("SELECT XSJG FROM ShangPin WHERE SpID = 'P03'"))
                 .toDouble(),
             6.0);
    // With or without updateExisting the same file counts as 10 unchanged rows, not as refusals of
    // existing codes: nothing to write, nothing refused, and the books stay as they were.
    for (const bool update : {false, true}) {
        ImportOptions options;
        options.updateExisting = update;
        const CheckedImport again = checkProducts(db, tenProducts(), options);
        QCOMPARE(again.rows.size(), 0);
        QCOMPARE(again.refused.size(), 0);
        QCOMPARE(again.unchanged, 10);
        QVERIFY(writeImport(db, productKind(), again).ok());
        QCOMPARE(testsupport::snapshotOf(db, {kProducts, kCategories}), once);
    }
}

void ImportTest::updateExisting() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QSqlDatabase db = set.db();
    Builder(db).category(QStringLiteral("Splei"), QStringLiteral("01"), QStringLiteral("纸品"), 1);
    // P1 has unit 包, purchase price 10 and sales price 12; GKC 50 and a memo are then set
    // directly, so the update can be seen to keep columns the file lacks.
    Builder(db).product(QStringLiteral("P1"), QStringLiteral("复印纸"), QStringLiteral("01"),
                        QStringLiteral("包"), 10, 12);
    store::exec(db,
                QStringLiteral("UPDATE ShangPin SET GKC = 50, memo = '保留' WHERE SpID = 'P1'"));
    // Only code, name and sales price in the file; the empty price cell keeps its value.
    const QString csv = QStringLiteral("商品编码,商品名称,销售价格,采购价格\nP1,复印纸A4,13.5,\n");

    // Without updateExisting an existing code whose values differ is refused.
    const CheckedImport refused = checkProducts(db, csv);
    QCOMPARE(refused.refused.size(), 1);
    QCOMPARE(refused.refused[0].reason, QStringLiteral("编码“P1”在帐套中已存在"));

    ImportOptions options;
    options.updateExisting = true;
    const CheckedImport checked = checkProducts(db, csv, options);
    // updates() counts the rows that change a stored record.
    QCOMPARE(checked.updates(), 1);
    QVERIFY(writeImport(db, productKind(), checked).ok());
    // Name and sales price change; category, unit, the purchase price left empty in the file, GKC
    // and memo keep their stored values.
    QCOMPARE(testsupport::snapshotOf(db, {QStringLiteral("SELECT SpID, SPLID, SPM, JLDW, JG, XSJG, "
                                                         "GKC, memo FROM ShangPin")}),
             QStringLiteral("P1|01|复印纸A4|包|10|13.5|50|保留\n--"));
}

QTEST_GUILESS_MAIN(ImportTest)
#include "tst_import.moc"
