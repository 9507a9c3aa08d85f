// Stocktakes: 生成 of the book quantities (a warehouse, a category), the differences valued at
// the period's weighted cost, 过帐 writing an other inbound of the surpluses and an other
// outbound of the shortages linked to the stocktake, a movement between 生成 and 过帐
// detected and refreshed, 作废 taking everything back, the generated documents refusing
// changes on their own, a failing posting changing nothing, and the rebuilds agreeing with
// the stored stock and ledger throughout. Every case runs on both engines.

#include "documents/posting.h"
#include "documents/session.h"
#include "documents/stocktake.h"
#include "period/closing.h"
#include "period/rebuild.h"
#include "reports/lists.h"
#include "reports/summaries.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace documents;
using doctest::DocFixture;
using doctest::inconsistencies;

namespace {

const QString W1 = QStringLiteral("W1");
const QString W2 = QStringLiteral("W2");
const QString P01 = QStringLiteral("P01");
const QString P02 = QStringLiteral("P02");
const QString P03 = QStringLiteral("P03");

struct Buy {
    QString spid;
    double sl = 0;
    double jg = 0;
};

// A purchase inbound into `ckid`, saved through the posting as the window saves it.
void purchase(DocFixture& f, const QString& ckid, const QVector<Buy>& buys) {
    Document doc;
    doc.header.lx = 1;
    doc.header.rq = f.ctx().state.loginDate;
    doc.header.kjqj = f.ctx().state.period;
    doc.header.ckid = ckid;
    doc.header.gysid = QStringLiteral("S1");
    doc.header.ywyid = QStringLiteral("Y1");
    int hid = 0;
    for (const Buy& b : buys) {
        DocumentLine line;
        line.hid = ++hid;
        line.spid = b.spid;
        line.sl = b.sl;
        line.jg = b.jg;
        line.je = b.sl * b.jg;
        doc.lines << line;
    }
    QVERIFY(saveDocument(f.ctx(), kind(KindId::PurchaseInbound), doc).ok());
}

// An other outbound of `sl` of `spid` out of `ckid`, entered on `ctx` (another workstation).
void takeOut(store::LoginContext& ctx, const QString& ckid, const QString& spid, double sl) {
    Document doc;
    doc.header.lx = 2;
    doc.header.qtrkcode = 11;
    doc.header.rq = ctx.state.loginDate;
    doc.header.kjqj = ctx.state.period;
    doc.header.ckid = ckid;
    doc.header.ywyid = QStringLiteral("Y1");
    DocumentLine line;
    line.hid = 1;
    line.spid = spid;
    line.sl = sl;
    line.jg = 1;
    line.je = sl;
    doc.lines << line;
    QVERIFY(saveDocument(ctx, kind(KindId::OtherOutbound), doc).ok());
}

// A new stocktake of `ckid` (category `splid`) with the generated lines, counted as `counted`
// says (product -> counted quantity; the others as booked), saved. Its number.
QString countAndSave(DocFixture& f, const QString& ckid, const QMap<QString, double>& counted,
                     const QString& splid = {}) {
    Document doc;
    doc.header.lx = 1;
    doc.header.rq = f.ctx().state.loginDate;
    doc.header.kjqj = f.ctx().state.period;
    doc.header.ckid = ckid;
    doc.header.ywyid = QStringLiteral("Y1");
    doc.header.splid = splid;
    doc.lines = generateStocktakeLines(f.db(), ckid, splid, f.ctx().state.period);
    for (DocumentLine& line : doc.lines)
        if (counted.contains(line.spid))
            setCounted(line, counted.value(line.spid));
    const frame::Valued<SavedAs> saved = saveDocument(f.ctx(), kind(KindId::Stocktake), doc);
    if (!saved.ok())
        return {};
    return saved.value.number;
}

// Every table a stocktake action may change, as text.
QString snapshot(const QSqlDatabase& db) {
    QStringList out;
    for (const char* table :
         {"KuCun", "jxc", "jxckq", "rukudH", "rukud", "CuKudH", "CuKuD", "PanDianH", "PanDianD"}) {
        QSqlQuery q = store::exec(
            db, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(QLatin1String(table)));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << QLatin1String(table) + QLatin1Char(':') + row.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// A document the stocktake wrote: "number|QTRKcode|PDID|memo|ZT" and its lines
// "spid|sl|jg|je".
struct Written {
    QString header;
    QStringList lines;
};
Written writtenDocument(const QSqlDatabase& db, KindId id, const QString& number) {
    const KindDescriptor& k = kind(id);
    Written w;
    const std::optional<Document> d = loadDocument(db, k, number);
    if (!d)
        return w;
    w.header = QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(d->header.rkdid)
                   .arg(d->header.qtrkcode)
                   .arg(d->header.pdid, d->header.memo)
                   .arg(d->header.zt);
    for (const DocumentLine& l : d->lines)
        w.lines << QStringLiteral("%1|%2|%3|%4").arg(l.spid).arg(l.sl).arg(l.jg).arg(l.je);
    return w;
}

// Month-end closing of the current period; the workstation then works in the next one.
void closeMonth(DocFixture& f) {
    QVERIFY(period::closePeriod(f.ctx(), QString()).ok());
    store::LoginState& state = f.ctx().state;
    ++state.period;
    state.loginDate = QDate(2026, state.period, 15);
    state.periodStart = QDate(2026, state.period, 1);
    state.periodEnd = state.periodStart.addMonths(1).addDays(-1);
}

int stocktakeFlag(const QSqlDatabase& db, const QString& number, const char* column) {
    return store::scalar(
               db,
               QStringLiteral("SELECT %1 FROM PanDianH WHERE RKDID=?").arg(QLatin1String(column)),
               {number})
        .toInt();
}

} // namespace

class TestStocktake : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void generateReadsBookQuantities_data();
    void generateReadsBookQuantities();
    void postBooksTheDifferences_data();
    void postBooksTheDifferences();
    void movementBetweenGenerateAndPost_data();
    void movementBetweenGenerateAndPost();
    void voidRestoresStock();
    void generatedDocumentsRefuseChanges_data();
    void generatedDocumentsRefuseChanges();
    void postedStocktakeIsReadOnly();
    void failedPostingChangesNothing_data();
    void failedPostingChangesNothing();
    void rebuildsAgreeAfterEveryStep();
    void generatedDocumentsListedAndSummed_data();
    void generatedDocumentsListedAndSummed();
    void countedEntry_data();
    void countedEntry();
    void sessionCountsPostsAndVoids();
};

void TestStocktake::initTestCase_data() {
    testsupport::addEngineRows();
}

// 生成 lists the products with a stock row in the warehouse, by category and code, with book
// = counted = current stock and the weighted cost of the period (the ledger's opening and
// receipts; the purchase price where the ledger has no quantity). A category takes its
// subcategories with it and nothing of the others.
void TestStocktake::generateReadsBookQuantities_data() {
    QTest::addColumn<QString>("splid");
    QTest::addColumn<QStringList>("lines"); // spid|book|counted|jg
    QTest::newRow("whole warehouse, by category then code")
        << QString() << QStringList{"P03|4|4|20", "P01|10|10|3.5", "P02|6|6|20"};
    QTest::newRow("a category with its subcategory")
        << "A" << QStringList{"P01|10|10|3.5", "P02|6|6|20"};
    QTest::newRow("a subcategory alone") << "A1" << QStringList{"P02|6|6|20"};
    QTest::newRow("a category without stock") << "C" << QStringList();
}

void TestStocktake::generateReadsBookQuantities() {
    QFETCH(QString, splid);
    QFETCH(QStringList, lines);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    // Categories: 1 (level 1, before A in code order), A (level 1) with A1 (level 2), C.
    testsupport::Builder(f.db())
        .category(QStringLiteral("Splei"), QStringLiteral("1"), QStringLiteral("零件"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("A"), QStringLiteral("文具"), 1)
        .category(QStringLiteral("Splei"), QStringLiteral("A1"), QStringLiteral("墨水类"), 2)
        .category(QStringLiteral("Splei"), QStringLiteral("C"), QStringLiteral("其他"), 1);
    for (const auto& [spid, cat] : {std::pair{"P01", "A"}, {"P02", "A1"}, {"P03", "1"}})
        store::exec(f.db(), QStringLiteral("UPDATE ShangPin SET SPLID=? WHERE SpID=?"),
                    {QLatin1String(cat), QLatin1String(spid)});
    // P01: 5 at 3 and 5 at 4, a weighted cost of 3.5. P02 has a stock row and no ledger row:
    // its purchase price, 20. P03 is costed from the ledger's opening, 80 for 4.
    purchase(f, W1, {{P01, 5, 3}, {P01, 5, 4}});
    testsupport::Builder(f.db())
        .stock(W1, P02, 6)
        .stock(W1, P03, 4)
        .ledger(1, W1, P03, {4, 80, 0, 0, 0, 0, 0, 0, 0, 0})
        .stock(W2, QStringLiteral("P04"), 9);
    const QVector<DocumentLine> got = generateStocktakeLines(f.db(), W1, splid, 1);
    QStringList text;
    for (const DocumentLine& l : got) {
        QCOMPARE(l.ckid, W1);
        QCOMPARE(l.sl, 0.0);
        QCOMPARE(l.je, 0.0);
        QVERIFY(!l.spm.isEmpty());
        text << QStringLiteral("%1|%2|%3|%4").arg(l.spid).arg(l.zmsl).arg(l.spsl).arg(l.jg);
    }
    QCOMPARE(text, lines);
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(got.at(i).hid, i + 1);
}

// Book 10 of P01 at a cost of 3.5: what was counted decides which documents the posting
// writes; stock becomes what was counted, the ledger has the other inbound or outbound at the
// cost, the stocktake is posted and the rebuilds agree.
void TestStocktake::postBooksTheDifferences_data() {
    QTest::addColumn<double>("countedP01");
    QTest::addColumn<double>("countedP02");
    QTest::addColumn<QString>("inbound"); // header; empty: none written
    QTest::addColumn<QStringList>("inLines");
    QTest::addColumn<QString>("outbound");
    QTest::addColumn<QStringList>("outLines");
    QTest::newRow("counted 8 of 10: other outbound of 2")
        << 8.0 << 5.0 << QString() << QStringList() << "qtck100000|22|pd100000|盘点单 pd100000|0"
        << QStringList{"P01|2|3.5|7"};
    QTest::newRow("counted 12 of 10: other inbound of 2")
        << 12.0 << 5.0 << "qtrk100000|21|pd100000|盘点单 pd100000|0" << QStringList{"P01|2|3.5|7"}
        << QString() << QStringList();
    QTest::newRow("counted as booked: nothing")
        << 10.0 << 5.0 << QString() << QStringList() << QString() << QStringList();
    QTest::newRow("a surplus and a shortage: both documents")
        << 11.5 << 0.0 << "qtrk100000|21|pd100000|盘点单 pd100000|0"
        << QStringList{"P01|1.5|3.5|5.25"} << "qtck100000|22|pd100000|盘点单 pd100000|0"
        << QStringList{"P02|5|20|100"};
}

void TestStocktake::postBooksTheDifferences() {
    QFETCH(double, countedP01);
    QFETCH(double, countedP02);
    QFETCH(QString, inbound);
    QFETCH(QStringList, inLines);
    QFETCH(QString, outbound);
    QFETCH(QStringList, outLines);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    purchase(f, W1, {{P01, 5, 3}, {P01, 5, 4}, {P02, 5, 20}});
    purchase(f, W2, {{P01, 7, 1}});
    const QString number = countAndSave(f, W1, {{P01, countedP01}, {P02, countedP02}});
    QCOMPARE(number, QStringLiteral("pd100000"));
    // The saved stocktake holds the counts and their valued differences.
    const std::optional<Document> saved = loadDocument(f.db(), kind(KindId::Stocktake), number);
    QVERIFY(saved);
    QCOMPARE(saved->lines.size(), 2);
    QCOMPARE(saved->lines[0].zmsl, 10.0);
    QCOMPARE(saved->lines[0].spsl, countedP01);
    QCOMPARE(saved->lines[0].sl, countedP01 - 10);
    QVERIFY(qAbs(saved->lines[0].je - (countedP01 - 10) * 3.5) < 1e-9);
    QCOMPARE(stocktakeFlag(f.db(), number, "SFJz"), 0);
    QCOMPARE(f.stock(W1, P01), 10.0); // saving moves nothing

    const frame::Valued<StocktakePosting> posted = postStocktake(f.ctx(), number);
    QVERIFY2(posted.ok(), qPrintable(posted.result.prompt.detail + posted.result.error));
    QCOMPARE(posted.value.inbound, inbound.section(QLatin1Char('|'), 0, 0));
    QCOMPARE(posted.value.outbound, outbound.section(QLatin1Char('|'), 0, 0));
    if (!inbound.isEmpty()) {
        const Written in = writtenDocument(f.db(), KindId::OtherInbound, posted.value.inbound);
        QCOMPARE(in.header, inbound);
        QCOMPARE(in.lines, inLines);
    }
    if (!outbound.isEmpty()) {
        const Written out = writtenDocument(f.db(), KindId::OtherOutbound, posted.value.outbound);
        QCOMPARE(out.header, outbound);
        QCOMPARE(out.lines, outLines);
    }
    QCOMPARE(stocktakeDocumentNumbers(f.db(), kind(KindId::OtherInbound), number).size(),
             inbound.isEmpty() ? 0 : 1);
    QCOMPARE(stocktakeDocumentNumbers(f.db(), kind(KindId::OtherOutbound), number).size(),
             outbound.isEmpty() ? 0 : 1);
    QCOMPARE(f.stock(W1, P01), countedP01);
    QCOMPARE(f.stock(W1, P02), countedP02);
    QCOMPARE(f.stock(W2, P01), 7.0);
    const double surplus = qMax(0.0, countedP01 - 10);
    const double shortage = qMax(0.0, 10 - countedP01);
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("qtrksl")), surplus);
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("qtcksl")), shortage);
    QVERIFY(qAbs(f.ledger(1, W1, P01, QStringLiteral("qtrkje")) - surplus * 3.5) < 1e-9);
    QVERIFY(qAbs(f.ledger(1, W1, P01, QStringLiteral("qtckje")) - shortage * 3.5) < 1e-9);
    QCOMPARE(stocktakeFlag(f.db(), number, "SFJz"), 1);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// Stock of the warehouse moves on another workstation between 生成 and 过帐: the posting is
// refused with the products touched and writes nothing; 刷新帐面数量 takes the current stock
// as book quantity (the count stays) and the posting then books against it. A product that
// came into the warehouse after 生成 is told as well and appended by the refresh.
void TestStocktake::movementBetweenGenerateAndPost_data() {
    QTest::addColumn<QString>("moved");      // the product another workstation moves
    QTest::addColumn<bool>("onLines");       // it was on the stocktake
    QTest::addColumn<double>("bookAfter");   // its book quantity after the refresh
    QTest::addColumn<double>("stockAfter");  // its stock after the posting
    QTest::addColumn<QString>("promptLine"); // the prompt's line naming it
    QTest::newRow("3 of a counted product taken out")
        << P01 << true << 7.0 << 8.0 << QStringLiteral("P01 钢笔：帐面 10 → 现存 7");
    QTest::newRow("a product received after 生成")
        << P03 << false << 4.0 << 4.0 << QStringLiteral("P03 铅笔：帐面 0 → 现存 4");
}

void TestStocktake::movementBetweenGenerateAndPost() {
    QFETCH(QString, moved);
    QFETCH(bool, onLines);
    QFETCH(double, bookAfter);
    QFETCH(double, stockAfter);
    QFETCH(QString, promptLine);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    purchase(f, W1, {{P01, 10, 3}, {P02, 5, 20}});
    // P01 counted 8 of 10.
    const QString number = countAndSave(f, W1, {{P01, 8}});
    QVERIFY(!number.isEmpty());
    std::unique_ptr<store::LoginContext> other = f.workstation();
    QVERIFY(other);
    if (onLines)
        takeOut(*other, W1, moved, 3);
    else
        purchase(f, W1, {{moved, 4, 2.5}});
    const QString before = snapshot(f.db());

    const frame::Valued<StocktakePosting> refused = postStocktake(f.ctx(), number);
    QCOMPARE(refused.result.status, frame::Result::Status::Refused);
    QCOMPARE(refused.value.movements.size(), 1);
    QCOMPARE(refused.value.movements[0].spid, moved);
    QCOMPARE(refused.value.movements[0].onLines, onLines);
    QCOMPARE(refused.result.prompt.detail, QStringLiteral("注意：盘点期间仓库有出入库!"));
    QVERIFY2(refused.result.prompt.main.contains(promptLine),
             qPrintable(refused.result.prompt.main));
    QCOMPARE(snapshot(f.db()), before);

    QVERIFY(refreshStocktakeBook(f.ctx(), number).ok());
    const std::optional<Document> refreshed = loadDocument(f.db(), kind(KindId::Stocktake), number);
    QVERIFY(refreshed);
    bool found = false;
    for (const DocumentLine& l : refreshed->lines) {
        if (l.spid == P01)
            QCOMPARE(l.spsl, 8.0); // the count stays
        if (l.spid != moved)
            continue;
        found = true;
        QCOMPARE(l.zmsl, bookAfter);
        QCOMPARE(l.sl, l.spsl - l.zmsl);
    }
    QVERIFY(found);
    QVERIFY(postStocktake(f.ctx(), number).ok());
    QCOMPARE(f.stock(W1, moved), stockAfter);
    QCOMPARE(f.stock(W1, P01), 8.0);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// 作废 of a posted stocktake voids it with its two documents in one transaction: stock and
// the ledger are back where they were before the posting and the rebuilds agree.
void TestStocktake::voidRestoresStock() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    purchase(f, W1, {{P01, 10, 3}, {P02, 5, 20}});
    const QString number = countAndSave(f, W1, {{P01, 12}, {P02, 1}});
    const frame::Valued<StocktakePosting> posted = postStocktake(f.ctx(), number);
    QVERIFY(posted.ok());
    QCOMPARE(f.stock(W1, P01), 12.0);
    QCOMPARE(f.stock(W1, P02), 1.0);

    QVERIFY(voidDocument(f.ctx(), kind(KindId::Stocktake), number).ok());
    QCOMPARE(f.stock(W1, P01), 10.0);
    QCOMPARE(f.stock(W1, P02), 5.0);
    for (const char* c : {"qtrksl", "qtrkje", "qtcksl", "qtckje"}) {
        QCOMPARE(f.ledger(1, W1, P01, QLatin1String(c)), 0.0);
        QCOMPARE(f.ledger(1, W1, P02, QLatin1String(c)), 0.0);
    }
    QCOMPARE(stocktakeFlag(f.db(), number, "ZT"), 4);
    QCOMPARE(writtenDocument(f.db(), KindId::OtherInbound, posted.value.inbound)
                 .header.section(QLatin1Char('|'), 4),
             QStringLiteral("4"));
    QCOMPARE(writtenDocument(f.db(), KindId::OtherOutbound, posted.value.outbound)
                 .header.section(QLatin1Char('|'), 4),
             QStringLiteral("4"));
    QCOMPARE(store::scalar(f.db(),
                           QStringLiteral("SELECT COUNT(*) FROM rukud WHERE RKDID=? AND ZT<>4"),
                           {posted.value.inbound})
                 .toInt(),
             0);
    QCOMPARE(inconsistencies(f.db()), QStringList());
    // A void stocktake is neither posted nor voided again.
    QCOMPARE(postStocktake(f.ctx(), number).result.status, frame::Result::Status::Failed);
    QVERIFY(!voidDocument(f.ctx(), kind(KindId::Stocktake), number).ok());
    QCOMPARE(f.stock(W1, P01), 10.0);
}

// The documents a stocktake wrote change only through it: 修改 and 作废 in their own windows
// and the postings themselves refuse them with the stocktake's prompt.
void TestStocktake::generatedDocumentsRefuseChanges_data() {
    QTest::addColumn<int>("kindId");
    QTest::addColumn<QString>("action");
    for (const char* action : {"modify", "void", "save"}) {
        QTest::addRow("other inbound, %s", action) << int(KindId::OtherInbound) << action;
        QTest::addRow("other outbound, %s", action) << int(KindId::OtherOutbound) << action;
    }
}

void TestStocktake::generatedDocumentsRefuseChanges() {
    QFETCH(int, kindId);
    QFETCH(QString, action);
    const KindDescriptor& k = kind(KindId(kindId));
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    purchase(f, W1, {{P01, 10, 3}, {P02, 5, 20}});
    const QString number = countAndSave(f, W1, {{P01, 12}, {P02, 1}});
    const frame::Valued<StocktakePosting> posted = postStocktake(f.ctx(), number);
    QVERIFY(posted.ok());
    const QString generated =
        k.id == KindId::OtherInbound ? posted.value.inbound : posted.value.outbound;
    const QString before = snapshot(f.db());
    frame::Result o;
    if (action == QLatin1String("save")) {
        std::optional<Document> doc = loadDocument(f.db(), k, generated);
        QVERIFY(doc);
        doc->lines[0].sl = 1;
        o = saveDocument(f.ctx(), k, *doc).result;
    } else if (action == QLatin1String("void")) {
        o = voidDocument(f.ctx(), k, generated);
    } else {
        DocumentSession s(k, f.ctx());
        s.open();
        QVERIFY(s.locate(generated).ok());
        QCOMPARE(s.document().header.qtrkName, k.id == KindId::OtherInbound
                                                   ? QStringLiteral("盘盈入库")
                                                   : QStringLiteral("盘亏出库"));
        o = s.modify();
    }
    QCOMPARE(o.status, frame::Result::Status::Refused);
    QCOMPARE(o.prompt.detail, kStocktakeDocument);
    QCOMPARE(snapshot(f.db()), before);
}

// A posted stocktake is read-only: saving it again is refused with its prompt, a second
// posting fails, and neither writes anything. An unposted one can still be voided alone.
void TestStocktake::postedStocktakeIsReadOnly() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    purchase(f, W1, {{P01, 10, 3}});
    const QString number = countAndSave(f, W1, {{P01, 9}});
    QVERIFY(postStocktake(f.ctx(), number).ok());
    const QString before = snapshot(f.db());
    std::optional<Document> doc = loadDocument(f.db(), kind(KindId::Stocktake), number);
    QVERIFY(doc);
    setCounted(doc->lines[0], 10);
    const frame::Valued<SavedAs> saved = saveDocument(f.ctx(), kind(KindId::Stocktake), *doc);
    QCOMPARE(saved.result.status, frame::Result::Status::Refused);
    QCOMPARE(saved.result.prompt.detail, postedStocktakePrompt().detail);
    const frame::Valued<StocktakePosting> again = postStocktake(f.ctx(), number);
    QCOMPARE(again.result.status, frame::Result::Status::Failed);
    QCOMPARE(again.result.error, kStocktakePosted);
    QCOMPARE(snapshot(f.db()), before);

    const QString open = countAndSave(f, W1, {{P01, 3}});
    QVERIFY(voidDocument(f.ctx(), kind(KindId::Stocktake), open).ok());
    QCOMPARE(stocktakeFlag(f.db(), open, "ZT"), 4);
    QCOMPARE(f.stock(W1, P01), 9.0);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// A database failure at any step of 过帐 or 作废 rolls the whole action back.
void TestStocktake::failedPostingChangesNothing_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("failingTable");
    for (const char* table : {"rukudH", "rukud", "CuKudH", "CuKuD", "KuCun", "jxc", "PanDianH"}) {
        QTest::addRow("post, %s fails", table) << "post" << table;
        QTest::addRow("void, %s fails", table) << "void" << table;
    }
}

void TestStocktake::failedPostingChangesNothing() {
    QFETCH(QString, action);
    QFETCH(QString, failingTable);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    purchase(f, W1, {{P01, 10, 3}, {P02, 5, 20}});
    const QString number = countAndSave(f, W1, {{P01, 12}, {P02, 1}});
    if (action == QLatin1String("void"))
        QVERIFY(postStocktake(f.ctx(), number).ok());
    const QString before = snapshot(f.db());
    frame::Result o;
    {
        testsupport::FailingTable failing(f.db(), failingTable);
        o = action == QLatin1String("post")
                ? postStocktake(f.ctx(), number).result
                : voidDocument(f.ctx(), kind(KindId::Stocktake), number);
    }
    QCOMPARE(o.status, frame::Result::Status::Failed);
    QCOMPARE(snapshot(f.db()), before);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// The rebuilds write what the program wrote at every step of a stocktake's life, also when
// it is posted in a later period than its date and voided in yet another one.
void TestStocktake::rebuildsAgreeAfterEveryStep() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    purchase(f, W1, {{P01, 10, 3}, {P02, 5, 20}});
    const QString number = countAndSave(f, W1, {{P01, 12}, {P02, 1}});
    QCOMPARE(inconsistencies(f.db()), QStringList());
    closeMonth(f);
    QVERIFY(postStocktake(f.ctx(), number).ok());
    QCOMPARE(inconsistencies(f.db()), QStringList());
    QCOMPARE(period::checkLedgers(f.db()), QStringList());
    closeMonth(f);
    QVERIFY(voidDocument(f.ctx(), kind(KindId::Stocktake), number).ok());
    QCOMPARE(period::checkLedgers(f.db()), QStringList());
    QCOMPARE(period::checkStock(f.db()), QStringList());
    QVERIFY(period::rebuildStock(f.db()).ok());
    for (int p = 1; p <= 3; ++p)
        QVERIFY(period::rebuildLedger(f.db(), p).ok());
    QCOMPARE(f.stock(W1, P01), 10.0);
    QCOMPARE(f.stock(W1, P02), 5.0);
    QCOMPARE(period::checkLedgers(f.db()), QStringList());
}

// The documents a posted stocktake wrote show in the other inbound and outbound lists with
// their type's status and memo, and count in those kinds' summaries; voided with the
// stocktake they leave the summaries. The stocktake's own list shows it with its net
// difference.
void TestStocktake::generatedDocumentsListedAndSummed_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("inbound");
    QTest::addColumn<double>("quantity"); // of P01 in the summary
    QTest::newRow("surplus: other inbound")
        << reports::kOtherInboundList << reports::kOtherInboundSummary << true << 2.0;
    QTest::newRow("shortage: other outbound")
        << reports::kOtherOutboundList << reports::kOtherOutboundSummary << false << 4.0;
}

void TestStocktake::generatedDocumentsListedAndSummed() {
    QFETCH(QString, list);
    QFETCH(QString, summary);
    QFETCH(bool, inbound);
    QFETCH(double, quantity);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    purchase(f, W1, {{P01, 10, 3}});
    const QString number = countAndSave(f, W1, {{P01, inbound ? 12.0 : 6.0}});
    const frame::Valued<StocktakePosting> posted = postStocktake(f.ctx(), number);
    QVERIFY(posted.ok());
    const QString written = inbound ? posted.value.inbound : posted.value.outbound;

    const frame::ReportDescriptor* l = reports::findList(list);
    QVERIFY(l);
    QSqlQuery rows =
        store::exec(f.db(), l->baseQuery + QStringLiteral(" where rkdid=?"), {written});
    QVERIFY(rows.next());
    QCOMPARE(rows.value(QStringLiteral("mean")).toString(), QStringLiteral("正常"));
    QCOMPARE(rows.value(QStringLiteral("memo")).toString(), stocktakeMemo(number));
    QCOMPARE(rows.value(QStringLiteral("totalsl")).toDouble(), quantity);

    const frame::ReportDescriptor* s = reports::findReport(summary);
    QVERIFY(s);
    const auto summed = [&] {
        QSqlQuery q =
            store::exec(f.db(), frame::ReportStatement{s->baseQuery, {}, s->tail, s->order}.text());
        while (q.next())
            if (q.value(QStringLiteral("spid")).toString() == P01)
                return q.value(QStringLiteral("mysl")).toDouble();
        return 0.0;
    };
    QCOMPARE(summed(), quantity);

    const frame::ReportDescriptor* own = reports::findList(reports::kStocktakeList);
    QVERIFY(own);
    QSqlQuery mine =
        store::exec(f.db(), own->baseQuery + QStringLiteral(" where rkdid=?"), {number});
    QVERIFY(mine.next());
    QCOMPARE(mine.value(QStringLiteral("totalsl")).toDouble(), inbound ? 2.0 : -4.0);

    QVERIFY(voidDocument(f.ctx(), kind(KindId::Stocktake), number).ok());
    QCOMPARE(summed(), 0.0);
}

// Typing into a stocktake's grid: the counted quantity is the one number typed, the difference
// and its amount follow; a product code jumps to its line or adds one.
void TestStocktake::countedEntry_data() {
    QTest::addColumn<QString>("entry"); // "counted:<row>:<value>" or "code:<spid>"
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("row");      // the line it lands on (code) or -1
    QTest::addColumn<QString>("line"); // that line: spid|book|counted|sl|je
    QTest::addColumn<int>("lines");    // lines afterwards
    QTest::newRow("counted 8 of 10") << "counted:0:8" << true << 0 << "P01|10|8|-2|-7" << 2;
    QTest::newRow("counted 12 of 10") << "counted:0:12" << true << 0 << "P01|10|12|2|7" << 2;
    QTest::newRow("counted 0") << "counted:1:0" << true << 1 << "P02|5|0|-5|-100" << 2;
    QTest::newRow("negative refused") << "counted:0:-1" << false << 0 << "P01|10|10|0|0" << 2;
    QTest::newRow("not a number refused") << "counted:0:abc" << false << 0 << "P01|10|10|0|0" << 2;
    QTest::newRow("a code on the count jumps to it")
        << "code:P02" << true << 1 << "P02|5|5|0|0" << 2;
    QTest::newRow("a code not on it is added at its stock")
        << "code:P04" << true << 2 << "P04|0|0|0|0" << 3;
    QTest::newRow("an unknown code adds nothing") << "code:X99" << false << -1 << QString() << 2;
}

void TestStocktake::countedEntry() {
    QFETCH(QString, entry);
    QFETCH(bool, accepted);
    QFETCH(int, row);
    QFETCH(QString, line);
    QFETCH(int, lines);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    purchase(f, W1, {{P01, 5, 3}, {P01, 5, 4}, {P02, 5, 20}});
    DocumentSession s(kind(KindId::Stocktake), f.ctx());
    s.open();
    QVERIFY(s.newDocument().ok());
    QVERIFY(s.setWarehouse(W1));
    QVERIFY(s.setSalesman(QStringLiteral("Y1")));
    QVERIFY(s.generateLines().ok());
    LineModel* m = s.lines();
    QCOMPARE(m->rowCount(), 2);
    const QStringList parts = entry.split(QLatin1Char(':'));
    int landed = -1;
    if (parts[0] == QLatin1String("counted")) {
        landed = parts[1].toInt();
        QCOMPARE(m->setData(m->index(landed, LineModel::Counted), parts[2]), accepted);
        QCOMPARE(m->lastError().isEmpty(), accepted);
    } else {
        landed = m->rowOfProduct(parts[1]);
        QCOMPARE(landed >= 0, accepted);
    }
    QCOMPARE(landed, row);
    QCOMPARE(m->rowCount(), lines);
    if (row >= 0) {
        const DocumentLine& l = s.document().lines.at(row);
        QCOMPARE(QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(l.spid)
                     .arg(l.zmsl)
                     .arg(l.spsl)
                     .arg(l.sl)
                     .arg(l.je),
                 line);
    }
    // The footer's difference and amount follow the lines.
    double sl = 0, je = 0;
    for (const DocumentLine& l : s.document().lines) {
        sl += l.sl;
        je += l.je;
    }
    QCOMPARE(s.document().header.totalSL, sl);
    QCOMPARE(m->footerText(LineModel::Je), shortestNumber(je));
    // Only the code and the counted quantity are typed.
    QVERIFY(m->flags(m->index(0, LineModel::Counted)) & Qt::ItemIsEditable);
    QVERIFY(!(m->flags(m->index(0, LineModel::Book)) & Qt::ItemIsEditable));
    QVERIFY(!(m->flags(m->index(0, LineModel::Sl)) & Qt::ItemIsEditable));
    QVERIFY(!(m->flags(m->index(0, LineModel::Jg)) & Qt::ItemIsEditable));
}

// The session as the window drives it: 新增, header, 生成, counting, 保存 (no difference
// needed on a line), 过帐 - after which 修改 and 过帐 are off and 作废 on - and 作废.
void TestStocktake::sessionCountsPostsAndVoids() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    purchase(f, W1, {{P01, 10, 3}, {P02, 5, 20}});
    DocumentSession s(kind(KindId::Stocktake), f.ctx());
    s.open();
    QVERIFY(s.newDocument().ok());
    QCOMPARE(s.document().header.rkdid, QStringLiteral("pd100000"));
    // 生成 needs the header first.
    const frame::Result noWarehouse = s.generateLines();
    QCOMPARE(noWarehouse.status, frame::Result::Status::Refused);
    QCOMPARE(noWarehouse.prompt.detail, QStringLiteral("注意：缺少仓库!"));
    QVERIFY(s.setWarehouse(W1));
    QVERIFY(s.setSalesman(QStringLiteral("Y1")));
    QVERIFY(s.buttons().generate);
    QVERIFY(s.generateLines().ok());
    LineModel* m = s.lines();
    QVERIFY(m->setData(m->index(0, LineModel::Counted), 9));
    const frame::Result saved = s.save();
    QVERIFY2(saved.ok(), qPrintable(saved.prompt.detail));
    QCOMPARE(s.state(), SessionState::Browse);
    QVERIFY(s.buttons().post);
    QVERIFY(s.buttons().modify);
    QCOMPARE(f.stock(W1, P01), 10.0);

    const frame::Valued<StocktakePosting> posted = s.post();
    QVERIFY(posted.ok());
    QCOMPARE(posted.value.outbound, QStringLiteral("qtck100000"));
    QCOMPARE(f.stock(W1, P01), 9.0);
    QCOMPARE(s.document().header.sfjz, 1);
    QVERIFY(!s.buttons().post);
    QVERIFY(!s.buttons().modify);
    QVERIFY(s.buttons().voidDocument);
    QCOMPARE(s.modify().status, frame::Result::Status::Nothing);

    QVERIFY(s.voidDocument().ok());
    QCOMPARE(s.document().header.zt, 4);
    QCOMPARE(f.stock(W1, P01), 10.0);
    QVERIFY(!s.buttons().voidDocument);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

QTEST_GUILESS_MAIN(TestStocktake)
#include "tst_stocktake.moc"
