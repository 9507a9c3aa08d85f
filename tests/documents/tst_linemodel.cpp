// The line model: editing a cell through the model applies the entry rules of typing into the
// grid (price from the product, amount, totals, the quantity check, unknown codes, codes and
// barcodes scanned), the last price of a product with the partner, the digit display, the
// blank-line purge and the line checks of 保存.

#include "documents/linemodel.h"
#include "documents/session.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"

#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

using namespace documents;
using doctest::DocFixture;
using doctest::LineInput;

Q_DECLARE_METATYPE(documents::KindId)

class TestLineModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void productSetsPriceAmountAndTotals();
    void unknownProductCode_data();
    void unknownProductCode();
    void scanEntry_data();
    void scanEntry();
    void lastPrice_data();
    void lastPrice();
    void quantityCheck_data();
    void quantityCheck();
    void readOnlyColumnsAndBrowseState();
    void figuresBeyondTheGrid_data();
    void figuresBeyondTheGrid();
    void digitDisplay_data();
    void digitDisplay();
    void footers();
    void saveLineChecks_data();
    void saveLineChecks();
    void headerWarehouseGoesToLines();
    void newLineDefaults();
    void lookupsUseTheCurrentConnection();
    void longDocumentRevealedInBatches();
};

namespace {

// A session of `id` in the New state with a complete header (partner S1 unless given,
// warehouse W1).
struct Editing {
    explicit Editing(DocFixture& f, KindId id = KindId::PurchaseInbound,
                     const QString& partner = QStringLiteral("S1"))
        : session(kind(id), f.ctx()) {
        session.open();
        session.newDocument();
        session.setPartner(partner);
        session.setWarehouse(QStringLiteral("W1"));
        session.setSalesman(QStringLiteral("Y1"));
        session.enterLines();
    }
    int add() {
        int row = -1;
        session.addLine(&row);
        return row;
    }
    bool set(int row, int column, const QVariant& v) {
        return doctest::setCell(session, row, column, v);
    }
    QVariant get(int row, int column, int role = Qt::EditRole) {
        return session.lines()->data(session.lines()->index(row, column), role);
    }
    DocumentSession session;
};

} // namespace

void TestLineModel::initTestCase_data() {
    testsupport::addEngineRows();
}

void TestLineModel::productSetsPriceAmountAndTotals() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    Editing e(f);
    QSignalSpy totals(e.session.lines(), &LineModel::totalsChanged);
    const int r0 = e.add();
    QVERIFY(e.set(r0, LineModel::Spid, QStringLiteral("P01")));
    QCOMPARE(e.get(r0, LineModel::Spm).toString(), QStringLiteral("钢笔"));
    QCOMPARE(e.get(r0, LineModel::Jldw).toString(), QStringLiteral("支"));
    QCOMPARE(e.get(r0, LineModel::Jg).toDouble(), 10.0);
    QVERIFY(e.set(r0, LineModel::Sl, 3));
    QCOMPARE(e.get(r0, LineModel::Je).toDouble(), 30.0);
    QVERIFY(e.set(r0, LineModel::Jg, 2.5));
    QCOMPARE(e.get(r0, LineModel::Je).toDouble(), 7.5);

    const int r1 = e.add();
    QVERIFY(e.set(r1, LineModel::Spid, QStringLiteral("P05")));
    QVERIFY(e.set(r1, LineModel::Sl, QStringLiteral("3")));
    // Not rounded: 0.1 * 3.
    QCOMPARE(e.get(r1, LineModel::Je).toDouble(), 0.1 * 3);
    QCOMPARE(e.session.document().header.totalSL, 6.0);
    QCOMPARE(e.session.document().header.totalJE, 7.5 + 0.1 * 3);
    QVERIFY(totals.count() >= 4);

    // Deleting a line recomputes the totals.
    QVERIFY(e.session.deleteLine(r0).ok());
    QCOMPARE(e.session.document().header.totalSL, 3.0);
    QCOMPARE(e.session.document().header.totalJE, 0.1 * 3);

    // Changing the product takes the new product's price.
    QVERIFY(e.set(0, LineModel::Spid, QStringLiteral("P04")));
    QCOMPARE(e.get(0, LineModel::Jg).toDouble(), 100.0);
    QCOMPARE(e.get(0, LineModel::Je).toDouble(), 300.0);
    QCOMPARE(e.session.document().header.totalJE, 300.0);
}

void TestLineModel::unknownProductCode_data() {
    QTest::addColumn<KindId>("kindId");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("kept");
    QTest::newRow("purchase inbound clears it") << KindId::PurchaseInbound << "NOPE"
                                                << "";
    QTest::newRow("quote characters are just a code") << KindId::PurchaseInbound << "P01' OR '1'='1"
                                                      << "";
    QTest::newRow("sales outbound keeps it") << KindId::SalesOutbound << "NOPE"
                                             << "NOPE";
}

void TestLineModel::unknownProductCode() {
    QFETCH(KindId, kindId);
    QFETCH(QString, code);
    QFETCH(QString, kept);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), 50);
    Editing e(f, kindId);
    if (kindId == KindId::SalesOutbound)
        e.session.setPartner(QStringLiteral("K1"));
    const int row = e.add();
    QVERIFY(e.set(row, LineModel::Spid, QStringLiteral("P01")));
    QVERIFY(e.set(row, LineModel::Sl, 2));
    QVERIFY(e.set(row, LineModel::Spid, code));
    QCOMPARE(e.get(row, LineModel::Spid).toString(), kept);
    QCOMPARE(e.get(row, LineModel::Spm).toString(), QString());
    QCOMPARE(e.get(row, LineModel::Jg).toDouble(), 0.0);
    QCOMPARE(e.get(row, LineModel::Je).toDouble(), 0.0);
    QCOMPARE(e.session.document().header.totalJE, 0.0);
}

// Barcodes of the fixture's products: P01 and P02 have one; P05's is the text of P01's code,
// which the code wins over.
void setBarcodes(const QSqlDatabase& db) {
    for (const auto& [spid, txm] : {std::pair{"P01", "6901234567892"},
                                    std::pair{"P02", "6901234567908"}, std::pair{"P05", "P01"}})
        store::exec(db, QStringLiteral("UPDATE ShangPin SET TXM=? WHERE SpID=?"),
                    {QString::fromLatin1(txm), QString::fromLatin1(spid)});
}

void TestLineModel::scanEntry_data() {
    QTest::addColumn<KindId>("kindId");
    QTest::addColumn<bool>("scanAdds");
    QTest::addColumn<QStringList>("codes"); // each entered into the current fresh line
    QTest::addColumn<QString>("lines");     // "spid:sl" per line
    QTest::addColumn<int>("scanned");       // productScanned signals
    QTest::addColumn<int>("notFound");      // productNotFound signals
    const KindId in = KindId::PurchaseInbound;
    QTest::newRow("barcode") << in << true << QStringList{"6901234567892"} << "P01:1" << 1 << 0;
    QTest::newRow("code") << in << true << QStringList{"P02"} << "P02:1" << 0 << 0;
    QTest::newRow("a code wins over the same text as a barcode")
        << in << true << QStringList{"P01"} << "P01:1" << 0 << 0;
    QTest::newRow("the same barcode again adds to its line")
        << in << true << QStringList{"6901234567892", "6901234567908", "6901234567892"}
        << "P01:2 P02:1 :0" << 2 << 0;
    QTest::newRow("the code after the barcode adds to its line")
        << in << true << QStringList{"6901234567892", "P01", "P01"} << "P01:3 :0" << 1 << 0;
    QTest::newRow("scan counting off: a line each, quantities typed")
        << in << false << QStringList{"6901234567892", "6901234567892"} << "P01:0 P01:0" << 0 << 0;
    QTest::newRow("unknown code") << in << true << QStringList{"6900000000000"} << ":0" << 0 << 1;
    QTest::newRow("unknown code kept by sales")
        << KindId::SalesOutbound << true << QStringList{"NOPE"} << "NOPE:0" << 0 << 1;
    // Sales outbound of P03, which has no stock: the check leaves the quantity to be typed,
    // and a repeat is refused by it.
    QTest::newRow("no stock: no piece counted")
        << KindId::SalesOutbound << true << QStringList{"P03", "P03"} << "P03:0 :0" << 0 << 0;
    QTest::newRow("orders count as well")
        << KindId::PurchaseOrder << true << QStringList{"6901234567908", "6901234567908"}
        << "P02:2 :0" << 1 << 0;
}

// A code entered into a product cell is a product code or a barcode. With scan counting on, a
// fresh line takes one piece of a new product, and a product already on the document adds one
// to its line while the fresh line stays for the next code.
void TestLineModel::scanEntry() {
    QFETCH(KindId, kindId);
    QFETCH(bool, scanAdds);
    QFETCH(QStringList, codes);
    QFETCH(QString, lines);
    QFETCH(int, scanned);
    QFETCH(int, notFound);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    setBarcodes(f.db());
    testsupport::Builder(f.db())
        .stock(QStringLiteral("W1"), QStringLiteral("P01"), 50)
        .stock(QStringLiteral("W1"), QStringLiteral("P02"), 50);
    Editing e(f, kindId,
              kind(kindId).partner == PartnerTable::Customer ? QStringLiteral("K1")
                                                             : QStringLiteral("S1"));
    LineModel* model = e.session.lines();
    model->setScanAddsToLine(scanAdds);
    QSignalSpy scans(model, &LineModel::productScanned);
    QSignalSpy unknown(model, &LineModel::productNotFound);
    // Like the grid: a code goes into the current line, and a line that took a product is
    // followed by a new one.
    int row = e.add();
    for (const QString& code : codes) {
        if (!e.session.document().lines.at(row).spid.isEmpty())
            row = e.add();
        e.set(row, LineModel::Spid, code);
    }
    QStringList got;
    for (const DocumentLine& line : e.session.document().lines)
        got << line.spid + QLatin1Char(':') + QString::number(line.sl);
    QCOMPARE(got.join(QLatin1Char(' ')), lines);
    QCOMPARE(scans.count(), scanned);
    QCOMPARE(unknown.count(), notFound);
    if (notFound)
        QCOMPARE(unknown.at(0).at(0).toString(), codes.constLast());
}

void TestLineModel::lastPrice_data() {
    QTest::addColumn<KindId>("kindId");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("expected"); // "price date number", empty: none
    const KindId in = KindId::PurchaseInbound;
    QTest::newRow("the supplier's newest, the void one left out") << in << "S1"
                                                                  << "P01"
                                                                  << "11 2026-01-05 cgrk100001";
    QTest::newRow("another supplier's own") << in << "S2"
                                            << "P01"
                                            << "12 2026-01-06 cgrk100002";
    QTest::newRow("a supplier who never sold it") << in << "S3"
                                                  << "P01"
                                                  << "";
    QTest::newRow("another product of the supplier") << in << "S1"
                                                     << "P02"
                                                     << "21 2026-01-08 cgrk100004";
    QTest::newRow("a purchase order looks at the purchases") << KindId::PurchaseOrder << "S2"
                                                             << "P01"
                                                             << "12 2026-01-06 cgrk100002";
    QTest::newRow("a purchase return too") << KindId::PurchaseReturn << "S1"
                                           << "P01"
                                           << "11 2026-01-05 cgrk100001";
    QTest::newRow("sales: the customer's last sale") << KindId::SalesOutbound << "K1"
                                                     << "P01"
                                                     << "30 2026-01-09 xsck100000001";
    QTest::newRow("a sales order looks at the sales") << KindId::SalesOrder << "K1"
                                                      << "P01"
                                                      << "30 2026-01-09 xsck100000001";
    QTest::newRow("no partner, no price") << KindId::OtherInbound << ""
                                          << "P01"
                                          << "";
}

// The information strip shows the last price of the line's product with the header's partner
// - purchases from a supplier, sales to a customer; other kinds' documents (other inbound of
// the same partner code, sales to the same code) and void documents do not count - and F8
// takes it into the line, the amount following.
void TestLineModel::lastPrice() {
    QFETCH(KindId, kindId);
    QFETCH(QString, partner);
    QFETCH(QString, product);
    QFETCH(QString, expected);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder b(f.db());
    b.customer(QStringLiteral("S1"), QStringLiteral("与供应商同编码的客户"));
    const auto doc = [&](const char* number, const char* table, const char* lineTable, int lx,
                         const char* gysid, const QDate& date, const char* spid, double jg,
                         int zt = 0) {
        testsupport::DocumentSpec d;
        d.headerTable = QLatin1String(table);
        d.lineTable = QLatin1String(lineTable);
        d.number = QLatin1String(number);
        d.lx = lx;
        d.date = date;
        d.ckid = QStringLiteral("W1");
        d.gysid = QLatin1String(gysid);
        d.ywyid = QStringLiteral("Y1");
        d.zt = zt;
        d.lines = {{QLatin1String(spid), 1, jg}, {QStringLiteral("P03"), 1, 1}};
        b.document(d);
    };
    doc("cgrk100000", "rukudH", "rukud", 1, "S1", QDate(2026, 1, 2), "P01", 9);
    doc("cgrk100001", "rukudH", "rukud", 1, "S1", QDate(2026, 1, 5), "P01", 11);
    doc("cgrk100002", "rukudH", "rukud", 1, "S2", QDate(2026, 1, 6), "P01", 12);
    doc("cgrk100003", "rukudH", "rukud", 1, "S1", QDate(2026, 1, 7), "P01", 13, 4); // void
    doc("cgrk100004", "rukudH", "rukud", 1, "S1", QDate(2026, 1, 8), "P02", 21);
    doc("qtrk100000", "rukudH", "rukud", 2, "S1", QDate(2026, 1, 9), "P01", 99);
    doc("xsck100000001", "CuKudH", "CuKuD", 1, "K1", QDate(2026, 1, 9), "P01", 30);
    doc("xsck100001001", "CuKudH", "CuKuD", 1, "S1", QDate(2026, 1, 10), "P01", 31);
    doc("xsth100000", "rukudH", "rukud", 4, "S1", QDate(2026, 1, 11), "P01", 98);
    b.stock(QStringLiteral("W1"), product, 50);

    Editing e(f, kindId, partner);
    QCOMPARE(e.session.document().header.gysid, partner);
    const int row = e.add();
    QVERIFY(e.set(row, LineModel::Spid, product));
    QVERIFY(e.set(row, LineModel::Sl, 2));
    const std::optional<LastPrice> last = e.session.info(row).lastPrice;
    QCOMPARE(last ? QStringLiteral("%1 %2 %3")
                        .arg(last->price)
                        .arg(last->date.toString(Qt::ISODate), last->number)
                  : QString(),
             expected);
    QCOMPARE(e.session.info(-1).lastPrice.has_value(), false);
    const double before = e.get(row, LineModel::Jg).toDouble();
    QCOMPARE(e.session.takeLastPrice(row), last.has_value());
    const double price = last ? last->price : before;
    QCOMPARE(e.get(row, LineModel::Jg).toDouble(), price);
    QCOMPARE(e.get(row, LineModel::Je).toDouble(), price * 2);
    // The document being modified is not its own last price.
    if (last) {
        const QString gysid = e.session.document().header.gysid;
        const std::optional<LastPrice> other =
            documents::lastPrice(f.db(), kind(kindId).partner, gysid, product, last->number);
        QVERIFY(!other || other->number != last->number);
    }
}

void TestLineModel::quantityCheck_data() {
    QTest::addColumn<double>("inStock"); // < 0: no KuCun row
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("error");
    QTest::newRow("-5 with 3 in stock") << 3.0 << -5.0 << QStringLiteral("库存数量不够!");
    QTest::newRow("-3 with 3 in stock") << 3.0 << -3.0 << QString();
    QTest::newRow("-1 without a stock row") << -1.0 << -1.0 << QStringLiteral("库存数量不够!");
    QTest::newRow("7 without a stock row") << -1.0 << 7.0 << QString();
}

void TestLineModel::quantityCheck() {
    QFETCH(double, inStock);
    QFETCH(double, quantity);
    QFETCH(QString, error);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    if (inStock >= 0)
        testsupport::Builder(f.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), inStock);
    Editing e(f);
    QSignalSpy refused(e.session.lines(), &LineModel::entryRefused);
    const int row = e.add();
    QVERIFY(e.set(row, LineModel::Spid, QStringLiteral("P01")));
    QVERIFY(e.set(row, LineModel::Sl, 1));
    const bool taken = e.set(row, LineModel::Sl, quantity);
    QCOMPARE(taken, error.isEmpty());
    QCOMPARE(e.get(row, LineModel::Sl).toDouble(), taken ? quantity : 1.0);
    QCOMPARE(e.get(row, LineModel::Je).toDouble(), (taken ? quantity : 1.0) * 10);
    QCOMPARE(refused.count(), taken ? 0 : 1);
    if (!taken) {
        QCOMPARE(refused.first().first().toString(), error);
        QCOMPARE(e.session.lines()->lastError(), error);
    }
    // The information strip shows the stock of the line's warehouse.
    QCOMPARE(e.session.info(row).stock, inStock < 0 ? 0.0 : inStock);
}

void TestLineModel::figuresBeyondTheGrid_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error"); // empty: taken as typed
    const int sl = LineModel::Sl;
    const int jg = LineModel::Jg;
    QTest::newRow("quantity within the grid") << sl << "99999999.5"
                                              << "";
    QTest::newRow("largest price") << jg << "999999999.99"
                                   << "";
    QTest::newRow("quantity of ten digits")
        << sl << "1234567890"
        << "数值“1234567890”超出可录入的范围(最大999999999.99)!";
    QTest::newRow("negative price of ten digits")
        << jg << "-1000000000"
        << "数值“-1000000000”超出可录入的范围(最大999999999.99)!";
    QTest::newRow("price in exponent form") << jg << "1e12"
                                            << "数值“1e12”超出可录入的范围(最大999999999.99)!";
    // The price of P01 is 10: the amount would no longer fit the grid.
    QTest::newRow("quantity whose amount is too large")
        << sl << "100000000"
        << "金额超出可录入的范围(最大999999999.99)!";
}

// A figure the grid cannot hold is refused with a message, never cut to what fits.
void TestLineModel::figuresBeyondTheGrid() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    Editing e(f);
    QSignalSpy refused(e.session.lines(), &LineModel::entryRefused);
    const int row = e.add();
    QVERIFY(e.set(row, LineModel::Spid, QStringLiteral("P01")));
    QVERIFY(e.set(row, LineModel::Sl, 1));
    const double price = e.get(row, LineModel::Jg).toDouble();
    QCOMPARE(e.set(row, column, typed), error.isEmpty());
    if (error.isEmpty()) {
        QCOMPARE(e.get(row, column).toDouble(), typed.toDouble());
        QVERIFY(refused.isEmpty());
        return;
    }
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), error);
    QCOMPARE(e.get(row, LineModel::Sl).toDouble(), 1.0);
    QCOMPARE(e.get(row, LineModel::Jg).toDouble(), price);
    QCOMPARE(e.get(row, LineModel::Je).toDouble(), price);
}

void TestLineModel::readOnlyColumnsAndBrowseState() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    Editing e(f);
    const int row = e.add();
    QVERIFY(e.set(row, LineModel::Spid, QStringLiteral("P01")));
    LineModel* m = e.session.lines();
    QVERIFY(m->flags(m->index(row, LineModel::Sl)) & Qt::ItemIsEditable);
    QVERIFY(!(m->flags(m->index(row, LineModel::Je)) & Qt::ItemIsEditable));
    QVERIFY(!e.set(row, LineModel::Je, 99));
    QVERIFY(!e.set(row, LineModel::Spm, QStringLiteral("x")));
    QVERIFY(!e.set(row, LineModel::Sl, QStringLiteral("abc")));
    QCOMPARE(m->lastError(), QStringLiteral("“abc”不是有效的数值!"));
    QVERIFY(e.set(row, LineModel::Sl, 2));
    QVERIFY(e.session.cancel().ok());
    // Browse: nothing can be edited.
    QCOMPARE(e.session.state(), SessionState::Browse);
    QVERIFY(!m->isEditable());
    QCOMPARE(m->appendLine(), -1);
}

void TestLineModel::digitDisplay_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("shortest");
    QTest::newRow("0.5") << 0.5 << "50"
                         << "0.5";
    QTest::newRow("1234.5") << 1234.5 << "123450"
                            << "1234.5";
    QTest::newRow("0") << 0.0 << "00"
                       << "0";
    QTest::newRow("12.34") << 12.34 << "1234"
                           << "12.34";
    QTest::newRow("100") << 100.0 << "10000"
                         << "100";
    QTest::newRow("-0.5") << -0.5 << "-50"
                          << "-0.5";
    QTest::newRow("-3") << -3.0 << "-300"
                        << "-3";
    // Rounded at the fen, also where the double lies just below the half.
    QTest::newRow("1.005") << 1.005 << "101"
                           << "1.005";
    QTest::newRow("-2.675") << -2.675 << "-268"
                            << "-2.675";
}

void TestLineModel::digitDisplay() {
    QFETCH(double, value);
    QFETCH(QString, digits);
    QFETCH(QString, shortest);
    QCOMPARE(digitText(value), digits);
    QCOMPARE(shortestNumber(value), shortest);
}

void TestLineModel::footers() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    Editing e(f);
    const int row = e.add();
    QVERIFY(e.set(row, LineModel::Spid, QStringLiteral("P04")));
    QVERIFY(e.set(row, LineModel::Sl, 0.5));
    QVERIFY(e.set(row, LineModel::Jg, 2469));
    LineModel* m = e.session.lines();
    QCOMPARE(m->data(m->index(row, LineModel::Sl), Qt::DisplayRole).toString(),
             QStringLiteral("50"));
    QCOMPARE(m->data(m->index(row, LineModel::Je), Qt::DisplayRole).toString(),
             QStringLiteral("123450"));
    QCOMPARE(m->footerText(LineModel::Spid), QStringLiteral("合  计："));
    QCOMPARE(m->footerText(LineModel::Sl), QStringLiteral("0.5"));
    QCOMPARE(m->footerText(LineModel::Je), QStringLiteral("1234.5"));
    QCOMPARE(m->footerText(LineModel::Jg), QString());
}

// Lines as "product:quantity" ("-" for no product); the prompt 保存 answers and the lines
// left afterwards.
void TestLineModel::saveLineChecks_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("left");
    QTest::newRow("no line") << QStringList() << "注意：缺少商品明细!" << -1 << -1 << 0;
    QTest::newRow("only blank lines")
        << QStringList{"-:0", "-:0"} << "注意：缺少商品明细!" << -1 << -1 << 0;
    QTest::newRow("product with quantity 0")
        << QStringList{"P01:0"} << "注意：数量不能为空!" << 0 << int(LineModel::Sl) << 1;
    QTest::newRow("quantity without product")
        << QStringList{"-:2"} << "注意：商品名称不能为空!" << 0 << int(LineModel::Spid) << 1;
    QTest::newRow("blank lines dropped, then the second check")
        << QStringList{"P01:1", "-:0", "P02:0", "-:0"} << "注意：数量不能为空!" << 1
        << int(LineModel::Sl) << 2;
    QTest::newRow("first failing line wins")
        << QStringList{"-:0", "P01:2", "-:3", "P02:0"} << "注意：商品名称不能为空!" << 1
        << int(LineModel::Spid) << 3;
    QTest::newRow("blank lines dropped silently")
        << QStringList{"-:0", "P01:2", "-:0"} << "" << -1 << -1 << 1;
}

void TestLineModel::saveLineChecks() {
    QFETCH(QStringList, lines);
    QFETCH(QString, detail);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, left);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    Editing e(f);
    for (const QString& spec : lines) {
        const QStringList parts = spec.split(QLatin1Char(':'));
        const int r = e.add();
        if (parts[0] != QLatin1String("-"))
            QVERIFY(e.set(r, LineModel::Spid, parts[0]));
        QVERIFY(e.set(r, LineModel::Sl, parts[1].toDouble()));
    }
    const frame::Result saved = e.session.save();
    if (detail.isEmpty()) {
        QVERIFY(saved.ok());
        QCOMPARE(e.session.document().lines.size(), left);
        return;
    }
    QCOMPARE(saved.status, frame::Result::Status::Refused);
    QCOMPARE(saved.prompt.title, QStringLiteral("KVZ商务提示！"));
    QCOMPARE(saved.prompt.detail, detail);
    QCOMPARE(saved.prompt.row, row);
    QCOMPARE(saved.prompt.column, column);
    QVERIFY(saved.prompt.beep);
    QCOMPARE(e.session.document().lines.size(), left);
    // The window stays in its editing state and nothing was written.
    QCOMPARE(e.session.state(), SessionState::Line);
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH")).toInt(), 0);
}

void TestLineModel::headerWarehouseGoesToLines() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(kind(KindId::PurchaseInbound), f.ctx());
    s.open();
    s.newDocument();
    s.setPartner(QStringLiteral("S1"));
    s.setWarehouse(QStringLiteral("W1"));
    s.setSalesman(QStringLiteral("Y1"));
    // 增行 in the New state keeps the header editable.
    int row = -1;
    QVERIFY(s.addLine(&row).ok());
    QCOMPARE(s.state(), SessionState::New);
    QVERIFY(s.buttons().headerWritable);
    QVERIFY(s.setWarehouse(QStringLiteral("W2")));
    QCOMPARE(s.document().lines.at(row).ckid, QStringLiteral("W2"));
    QCOMPARE(s.document().header.ckm, QStringLiteral("二号库"));
    // Entering the grid: Line state, header read-only.
    QVERIFY(s.enterLines().ok());
    QCOMPARE(s.state(), SessionState::Line);
    QVERIFY(!s.buttons().headerWritable);
    QVERIFY(!s.setWarehouse(QStringLiteral("W3")));
}

void TestLineModel::newLineDefaults() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    f.moveToPeriod(3);
    Editing e(f);
    const int a = e.add();
    const int b = e.add();
    QVERIFY(e.session.deleteLine(b).ok());
    const int c = e.add();
    const DocumentLine& first = e.session.document().lines.at(a);
    QCOMPARE(first.hid, 1);
    QCOMPARE(first.ckid, QStringLiteral("W1"));
    QCOMPARE(first.kjqj, 3);
    QCOMPARE(first.lx, 1);
    QCOMPARE(e.session.document().lines.at(c).hid, 2);
}

// The lines look products and stock up through the session's login context: when the
// context's connection is closed and opened again (a re-login), the next lookup uses the new
// connection, never the closed one.
void TestLineModel::lookupsUseTheCurrentConnection() {
    DocFixture fx(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(fx);
    Editing e(fx);
    const int row = e.add();
    QVERIFY(e.set(row, LineModel::Spid, QStringLiteral("P01")));
    QCOMPARE(e.get(row, LineModel::Spm).toString().isEmpty(), false);

    fx.set().closeHere(fx.ctx());
    QString error;
    QVERIFY2(fx.set().openHere(fx.ctx(), &error), qPrintable(error));
    QVERIFY(e.set(row, LineModel::Spid, QStringLiteral("P02")));
    QCOMPARE(e.get(row, LineModel::Spid).toString(), QStringLiteral("P02"));
    QCOMPARE(e.get(row, LineModel::Jg).toDouble(), 20.0);
    QVERIFY(e.set(row, LineModel::Sl, 2.0));
    QCOMPARE(e.session.lines()->lineStock(row), 0.0);
    QCOMPARE(e.get(row, LineModel::Je).toDouble(), 40.0);
}

QTEST_GUILESS_MAIN(TestLineModel)
// A long document is given to the view a batch at a time; what adds, removes or goes to a line
// further down reveals the rows up to it first, so the rows the view knows are always the
// document's first ones.
void TestLineModel::longDocumentRevealedInBatches() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    Editing e(f);
    LineModel* m = e.session.lines();
    // Rows told to the view as inserted or removed, so that the view's count is followed.
    int viewRows = 0;
    connect(m, &QAbstractItemModel::modelReset, this, [&] { viewRows = m->rowCount(); });
    connect(m, &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex&, int first, int last) { viewRows += last - first + 1; });
    connect(m, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex&, int first, int last) { viewRows -= last - first + 1; });
    constexpr int kBatch = LineModel::kFetchBatch;
    const int lines = 2 * kBatch + 50;
    for (int i = 0; i < lines; ++i)
        QCOMPARE(e.add(), i);
    QVERIFY(e.set(lines - 10, LineModel::Spid, QStringLiteral("P02")));
    QCOMPARE(m->rowCount(), lines);

    m->reload();
    QCOMPARE(m->rowCount(), kBatch);
    QVERIFY(m->canFetchMore({}));
    m->fetchMore({});
    QCOMPARE(m->rowCount(), 2 * kBatch);
    m->fetchMore({});
    QCOMPARE(m->rowCount(), lines);
    QCOMPARE(viewRows, lines);
    QVERIFY(!m->canFetchMore({}));

    // Going to a product's line reveals the rows down to it.
    m->reload();
    QCOMPARE(m->rowOfProduct(QStringLiteral("P02")), lines - 10);
    QCOMPARE(m->rowCount(), lines - 9);
    QCOMPARE(m->data(m->index(lines - 10, LineModel::Spid)).toString(), QStringLiteral("P02"));

    // A line added goes after every line, not after the rows shown.
    m->reload();
    QCOMPARE(e.add(), lines);
    QCOMPARE(m->rowCount(), lines + 1);
    QCOMPARE(e.session.document().lines.last().hid, lines + 1);

    // A line deleted far down is the document's line of that row.
    m->reload();
    QVERIFY(e.session.deleteLine(lines - 10).ok());
    QCOMPARE(m->rowCount(), lines - 10);
    QCOMPARE(viewRows, lines - 10);
    QCOMPARE(e.session.document().lines.size(), lines);
    QVERIFY(std::none_of(e.session.document().lines.cbegin(), e.session.document().lines.cend(),
                         [](const DocumentLine& l) { return l.spid == QLatin1String("P02"); }));

    // Blank lines are dropped from the whole document, shown or not.
    QVERIFY(e.set(0, LineModel::Spid, QStringLiteral("P01")));
    m->reload();
    m->purgeBlankLines();
    QCOMPARE(e.session.document().lines.size(), 1);
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(viewRows, 1);
}

#include "tst_linemodel.moc"
