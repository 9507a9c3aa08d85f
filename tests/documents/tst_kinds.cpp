// The stock kinds beside purchase inbound, driven through the document session as the window
// drives them: the transfer and the two documents it writes (save, modify, void, refusals,
// one transaction), sales outbound (numbering, quantity checks, customer balances, order
// import, errors shown as themselves), other inbound and outbound (type code, price,
// no partner, void error, documents of a transfer refused by the posting too) and opening
// stock before and after the account set is enabled.

#include "company/company.h"
#include "documents/numbering.h"
#include "documents/posting.h"
#include "documents/session.h"
#include "period/rebuild.h"
#include "period/rollover.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace documents;
using doctest::DocFixture;
using doctest::LineInput;

namespace {

// Drives the transfer, sales outbound, other inbound and outbound, and opening stock kinds through
// DocumentSession the way the window calls it, then reads the database to check what the postings
// wrote. Each test builds a fresh DocFixture on the engine of the current global row and seeds
// stock. It seeds either through a real purchase inbound (stockUp), so ledger rows and books stay
// consistent, or straight through testsupport::Builder when only stock matters. It then walks the
// session through newDocument, enterLines, cell edits, save, modify, cancel, voidDocument or
// settle. Outcomes are read from stock, ledger and partner columns, from the transfer's own
// documents rebuilt by generated and generatedOf, and from snapshot text taken before and after
// refused or failing actions. Many tests end by requiring inconsistencies to return an empty list.
const QString W1 = QStringLiteral("W1");
const QString W2 = QStringLiteral("W2");
const QString W3 = QStringLiteral("W3");
const QString P01 = QStringLiteral("P01");
const QString P02 = QStringLiteral("P02");
// K1 is used as a customer code: sales documents take it as their partner, and customerUnsettled
// looks it up in KeHu.
const QString K1 = QStringLiteral("K1");

// Every table an action may change, as text, to compare before and after.
QString snapshot(const QSqlDatabase& db) {
    QStringList out;
    // Only these tables are compared, so a change made by an action to any table outside this list
    // never shows in a snapshot.
    for (const char* table : {"KuCun", "jxc", "GonYinShang", "KeHu", "rukudH", "rukud", "CuKudH",
                              "CuKuD", "ZuanKudH", "ZuanKuD", "YuCuKuH"}) {
        // ORDER BY 1, 2, 3 sorts on the first three columns by position, so rows come back in the
        // same order whatever order they were written in; every listed table needs at least three
        // columns for this query.
        QSqlQuery q = store::exec(
            db, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3").arg(QLatin1String(table)));
        while (q.next()) {
            QStringList row;
            // Every column is read as text, so a NULL and an empty string compare alike; each row
            // is prefixed with its table name and joined with '|'.
            for (int i = 0; i < q.record().count(); ++i)
                row << q.value(i).toString();
            out << QLatin1String(table) + QLatin1Char(':') + row.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

using doctest::inconsistencies;

// VJSJE of the customer row is what these tests treat as the unsettled amount;
// salesCustomerBalances follows it through save, modify, void and settle.
double customerUnsettled(const QSqlDatabase& db, const QString& gysid) {
    return store::scalar(db, QStringLiteral("SELECT VJSJE FROM KeHu WHERE GYSID=?"), {gysid})
        .toDouble();
}

// ZSKJE is read as the advance received from the customer; settling a sales outbound is expected
// to take the settled total off it.
double customerPrepaid(const QSqlDatabase& db, const QString& gysid) {
    return store::scalar(db, QStringLiteral("SELECT ZSKJE FROM KeHu WHERE GYSID=?"), {gysid})
        .toDouble();
}

// One generated document of a transfer as stored: header and lines in one line of text.
struct Stored {
    // RKDID is kept apart from the header text so generated can fetch the lines by it; in the
    // header text, field 7 counted from zero is ZT, which transferVoidedVoidsItsDocuments reads
    // with section.
    QString number;
    QString header;    // LX|QTRKcode|RQ|KJQJ|CKID|YWYID|ZDRID|ZT|MEMO|ZKID|totalSL|totalJE
    QStringList lines; // HID|SPID|CKID|SL|JG|JE|LX|ZT
};

// Table names are formatted into the SQL with arg and only receive the fixed names of this file,
// while the transfer number is bound as a parameter. Headers whose ZKID names the transfer come
// back ordered by RKDID. For each header, a second query fetches its lines by RKDID ordered by
// HID. The loop bounds 13 and 8 match the two SELECT lists and must change together with them.
QVector<Stored> generated(const QSqlDatabase& db, const QString& headerTable,
                          const QString& lineTable, const QString& transfer) {
    QVector<Stored> out;
    QSqlQuery h = store::exec(db,
                              QStringLiteral("SELECT RKDID, LX, QTRKcode, RQ, KJQJ, CKID, YWYID, "
                                             "ZDRID, ZT, MEMO, ZKID, totalSL, totalJE FROM %1 "
                                             "WHERE ZKID=? ORDER BY RKDID")
                                  .arg(headerTable),
                              {transfer});
    while (h.next()) {
        Stored s;
        s.number = h.value(0).toString();
        QStringList parts;
        // Starts at 1 because column 0 is RKDID, already stored in number.
        for (int i = 1; i < 13; ++i)
            parts << h.value(i).toString();
        s.header = parts.join(QLatin1Char('|'));
        QSqlQuery l = store::exec(db,
                                  QStringLiteral("SELECT HID, SPID, CKID, SL, JG, JE, LX, ZT FROM "
                                                 "%1 WHERE RKDID=? ORDER BY HID")
                                      .arg(lineTable),
                                  {s.number});
        while (l.next()) {
            QStringList line;
            for (int i = 0; i < 8; ++i)
                line << l.value(i).toString();
            s.lines << line.join(QLatin1Char('|'));
        }
        out << s;
    }
    return out;
}

// Stock brought in by a purchase inbound of supplier S3 at price 1 (one per warehouse), so
// that the books stay whole.
void stockUp(DocFixture& f, const QString& ckid, const QVector<LineInput>& lines) {
    // LX 1 is the purchase inbound header type, as the purchase row of
    // transferDocumentNumbers_data also shows. Lines are numbered from 1 and priced at 1, so each
    // amount equals its quantity. QVERIFY in a void helper records the failure and returns from
    // stockUp only, so the calling test goes on after a failed stock-up but is still marked
    // failed.
    Document doc;
    doc.header.lx = 1;
    doc.header.rq = f.ctx().state.loginDate;
    doc.header.kjqj = f.ctx().state.period;
    doc.header.ckid = ckid;
    doc.header.gysid = QStringLiteral("S3");
    doc.header.ywyid = QStringLiteral("Y1");
    int hid = 0;
    for (const LineInput& in : lines) {
        DocumentLine line;
        line.hid = ++hid;
        line.spid = in.spid;
        line.sl = in.sl;
        line.jg = 1;
        line.je = in.sl;
        doc.lines << line;
    }
    QVERIFY(saveDocument(f.ctx(), kind(KindId::PurchaseInbound), doc).ok());
}

// The documents a transfer wrote: other inbound and other outbound.
struct Generated {
    // in is read from rukudH/rukud and out from CuKudH/CuKuD, both filtered by the transfer number
    // in ZKID.
    QVector<Stored> in, out;
};

Generated generatedOf(const QSqlDatabase& db, const QString& transfer) {
    return {generated(db, QStringLiteral("rukudH"), QStringLiteral("rukud"), transfer),
            generated(db, QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), transfer)};
}

// 新增 of a transfer from `source` to `destination` with lines, as the window enters it.
frame::Result enterTransfer(DocumentSession& s, const QString& source, const QString& destination,
                            const QVector<LineInput>& lines, const QString& memo = {}) {
    // Steps run in the window's order and return at the first step that is not ok. A refusal of
    // the header then comes out of enterLines with its prompt, and a refused line comes out of
    // addLines with its error, which transferChecks tells apart. setSourceWarehouse sets the
    // header's cckid, the warehouse goods leave. setWarehouse sets ckid, the one they enter. The
    // setters' own results are not checked.
    const frame::Result created = s.newDocument();
    if (!created.ok())
        return created;
    s.setSourceWarehouse(source);
    s.setWarehouse(destination);
    s.setSalesman(QStringLiteral("Y1"));
    s.setMemo(memo);
    const frame::Result entered = s.enterLines();
    if (!entered.ok())
        return entered;
    return doctest::addLines(s, lines);
}

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data fills the rows its namesake runs
// once per row, and initTestCase_data adds global rows so every function runs again for each of
// them.
class TestKinds : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    // Transfer.
    void transferWritesItsDocuments();
    void transferDocumentNumbers_data();
    void transferDocumentNumbers();
    void transferModifiedUpdatesItsDocuments();
    void transferHeaderChangeFollows();
    void transferModifyWritesMissingDocuments();
    void transferVoidedVoidsItsDocuments();
    void transferChecks_data();
    void transferChecks();
    void transferFailureChangesNothing_data();
    void transferFailureChangesNothing();
    // Sales outbound.
    void salesNumbering_data();
    void salesNumbering();
    void salesQuantityCheck_data();
    void salesQuantityCheck();
    void salesCustomerBalances();
    void salesImportOrder();
    void salesErrorShownAsItself();
    void failedVoidShownAsItself_data();
    void failedVoidShownAsItself();
    void carriedDocumentsOnlySettle_data();
    void carriedDocumentsOnlySettle();
    // Other inbound and outbound.
    void otherKindsNewDocument_data();
    void otherKindsNewDocument();
    void otherKindsTouchNoPartner_data();
    void otherKindsTouchNoPartner();
    void otherOutboundQuantityCheck_data();
    void otherOutboundQuantityCheck();
    void otherKindsVoidError_data();
    void otherKindsVoidError();
    void postingRefusesGeneratedDocuments_data();
    void postingRefusesGeneratedDocuments();
    // Opening stock.
    void openingStockBeforeAndAfterEnabling();
    void openingStockRefusedOnceEnabledElsewhere();
};

// A transfer of 5 units from W1 to W2: stock W1 - 5, W2 + 5, ledger W1 qtcksl + 5, W2 qtrksl
// + 5, and one other inbound (code 12, W2) and one other outbound (code 14, W1) naming the
// transfer, each with one line numbered 0.
void TestKinds::initTestCase_data() {
    // Every test below runs once for each global row added here and opens its fixture on
    // testsupport::globalEngine.
    testsupport::addEngineRows();
}

// With 10 in W1 and 5 transferred, both warehouses hold 5. The period 1 ledger books 5 units worth
// 50, which is 10 a unit, as other outbound in W1 and other inbound in W2, and W1 gets no inbound.
// The first transfer, inbound and outbound of a fresh set take the numbers zk100000, qtrk100000
// and qtck100000.
void TestKinds::transferWritesItsDocuments() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    stockUp(f, W1, {{P01, 10}});
    DocumentSession s(kind(KindId::Transfer), f.ctx());
    s.open();
    QVERIFY(enterTransfer(s, W1, W2, {{P01, 5}}, QStringLiteral("门市补货")).ok());
    QVERIFY(s.save().ok());
    const DocumentHeader& h = s.document().header;
    QCOMPARE(h.rkdid, QStringLiteral("zk100000"));
    QCOMPARE(h.memo, QStringLiteral("门市补货"));
    QCOMPARE(h.cckm, QStringLiteral("一号库"));
    QCOMPARE(h.ckm, QStringLiteral("二号库"));
    QCOMPARE(h.ywym, QStringLiteral("张三"));
    QCOMPARE(h.zdrm, QStringLiteral("system"));
    QCOMPARE(h.ztCaption, QStringLiteral("正常"));
    QCOMPARE(f.stock(W1, P01), 5.0);
    QCOMPARE(f.stock(W2, P01), 5.0);
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("qtcksl")), 5.0);
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("qtckje")), 50.0);
    QCOMPARE(f.ledger(1, W2, P01, QStringLiteral("qtrksl")), 5.0);
    QCOMPARE(f.ledger(1, W2, P01, QStringLiteral("qtrkje")), 50.0);
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("qtrksl")), 0.0);

    const auto [in, out] = generatedOf(f.db(), QStringLiteral("zk100000"));
    QCOMPARE(in.size(), 1);
    QCOMPARE(out.size(), 1);
    QCOMPARE(in[0].number, QStringLiteral("qtrk100000"));
    QCOMPARE(out[0].number, QStringLiteral("qtck100000"));
    // Header fields in Stored order: LX 2, code 12 for the inbound and 14 for the outbound, period
    // 1, the destination W2 on the inbound and the source W1 on the outbound, salesman Y1, maker
    // 001, ZT 0. The memo is built from the transfer number, not taken from the typed one. Then
    // come ZKID and the totals 5 and 50.
    QCOMPARE(in[0].header,
             QStringLiteral("2|12|2026-01-15|1|W2|Y1|001|0|调拔单 zk100000|zk100000|5|50"));
    QCOMPARE(out[0].header,
             QStringLiteral("2|14|2026-01-15|1|W1|Y1|001|0|调拔单 zk100000|zk100000|5|50"));
    // Generated lines are numbered 0 rather than from 1 as typed lines are, and carry LX 2 and ZT
    // 0 like their header.
    QCOMPARE(in[0].lines, QStringList{QStringLiteral("0|P01|W2|5|10|50|2|0")});
    QCOMPARE(out[0].lines, QStringList{QStringLiteral("0|P01|W1|5|10|50|2|0")});
    // They show in their own windows, with their type.
    DocumentSession other(kind(KindId::OtherInbound), f.ctx());
    other.open();
    QCOMPARE(other.document().header.rkdid, QStringLiteral("qtrk100000"));
    QCOMPARE(other.document().header.qtrkName, QStringLiteral("调拔入库"));
    QCOMPARE(other.document().header.zkid, QStringLiteral("zk100000"));
    // The stock and ledger rebuilds count the generated lines in the transfer's place.
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// The generated documents take the next numbers of the other-inbound and other-outbound
// kinds; a number another row of the table holds is passed over.
void TestKinds::transferDocumentNumbers_data() {
    // Each existing row is table|LX|QTRKcode|number. The first row has none, so both counters
    // start. In the second, qtrk100004 and qtck100000 make the next numbers 100005 and 100001. In
    // the third, a purchase row with LX 1 does not move the other inbound counter. In the fourth,
    // the next inbound after qtrk100002 would be qtrk100003, but an LX 1 row already holds it, so
    // qtrk100004 is taken.
    QTest::addColumn<QStringList>("existing"); // table|LX|QTRKcode|number
    QTest::addColumn<QString>("inbound");
    QTest::addColumn<QString>("outbound");
    QTest::newRow("first of the account set") << QStringList() << "qtrk100000"
                                              << "qtck100000";
    QTest::newRow("after documents entered by hand")
        << QStringList{"rukudH|2|11|qtrk100004", "CuKudH|2|11|qtck100000"} << "qtrk100005"
        << "qtck100001";
    QTest::newRow("purchase numbers do not count")
        << QStringList{"rukudH|1|0|cgrk100007"} << "qtrk100000"
        << "qtck100000";
    QTest::newRow("a number held by another kind's row is passed over")
        << QStringList{"rukudH|2|11|qtrk100002", "rukudH|1|0|qtrk100003"} << "qtrk100004"
        << "qtck100000";
}

void TestKinds::transferDocumentNumbers() {
    QFETCH(QStringList, existing);
    QFETCH(QString, inbound);
    QFETCH(QString, outbound);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    // Builder writes stock directly without a document, enough for numbering where the ledger is
    // not checked.
    testsupport::Builder b(f.db());
    b.stock(W1, P01, 10);
    for (const QString& row : existing) {
        const QStringList p = row.split(QLatin1Char('|'));
        testsupport::DocumentSpec spec;
        spec.headerTable = p[0];
        spec.lineTable =
            p[0] == QLatin1String("rukudH") ? QStringLiteral("rukud") : QStringLiteral("CuKuD");
        spec.lx = p[1].toInt();
        spec.qtrkcode = p[2].toInt();
        spec.number = p[3];
        // The seeded documents go to W3 with product P02, so they never touch the W1 to W2 stock
        // of P01 the transfer needs.
        spec.ckid = W3;
        spec.ywyid = QStringLiteral("Y1");
        spec.lines = {{P02, 1, 1}};
        b.document(spec);
    }
    DocumentSession s(kind(KindId::Transfer), f.ctx());
    s.open();
    QVERIFY(enterTransfer(s, W1, W2, {{P01, 2}}).ok());
    QVERIFY(s.save().ok());
    // QVector::value returns a default Stored when no document was written, so a missing document
    // fails the compare instead of reading out of range.
    QCOMPARE(generatedOf(f.db(), QStringLiteral("zk100000")).in.value(0).number, inbound);
    QCOMPARE(generatedOf(f.db(), QStringLiteral("zk100000")).out.value(0).number, outbound);
}

// 修改 to 3 and 保存: the same two documents, each with one line of 3; their totals follow and
// no further document is written. 修改 then 取消 changes nothing.
void TestKinds::transferModifiedUpdatesItsDocuments() {
    // The cancelled edit must leave every snapshot table as it was: line edits are written only by
    // save. Afterwards P01 goes down to 3 and the P02 line is deleted. That leaves W1 holding 10
    // minus 3 = 7 of P01 and all 4 of P02 again, while W2 holds 3 and 0. The same two documents
    // keep their numbers with one line of 3 worth 30.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    stockUp(f, W1, {{P01, 10}, {P02, 4}});
    DocumentSession s(kind(KindId::Transfer), f.ctx());
    s.open();
    QVERIFY(enterTransfer(s, W1, W2, {{P01, 5}, {P02, 4}}).ok());
    QVERIFY(s.save().ok());

    const QString before = snapshot(f.db());
    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 1));
    QVERIFY(s.cancel().ok());
    QCOMPARE(snapshot(f.db()), before);

    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 3));
    QVERIFY(s.deleteLine(1).ok());
    QVERIFY(s.save().ok());
    QCOMPARE(f.stock(W1, P01), 7.0);
    QCOMPARE(f.stock(W2, P01), 3.0);
    QCOMPARE(f.stock(W1, P02), 4.0);
    QCOMPARE(f.stock(W2, P02), 0.0);
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("qtcksl")), 3.0);
    QCOMPARE(f.ledger(1, W2, P01, QStringLiteral("qtrksl")), 3.0);
    QCOMPARE(f.ledger(1, W2, P02, QStringLiteral("qtrksl")), 0.0);
    const auto [in, out] = generatedOf(f.db(), QStringLiteral("zk100000"));
    QCOMPARE(in.size(), 1);
    QCOMPARE(out.size(), 1);
    QCOMPARE(in[0].number, QStringLiteral("qtrk100000"));
    QCOMPARE(in[0].header,
             QStringLiteral("2|12|2026-01-15|1|W2|Y1|001|0|调拔单 zk100000|zk100000|3|30"));
    QCOMPARE(in[0].lines, QStringList{QStringLiteral("0|P01|W2|3|10|30|2|0")});
    QCOMPARE(out[0].lines, QStringList{QStringLiteral("0|P01|W1|3|10|30|2|0")});
    // LX=2 leaves out the LX 1 purchase header that stockUp wrote; the other outbound table holds
    // only the transfer's document, so one row in each means the save rewrote rather than added.
    QCOMPARE(
        store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH WHERE LX=2")).toInt(), 1);
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM CuKudH")).toInt(), 1);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// The generated documents' headers follow the transfer's: date, warehouses, salesman and
// maker as saved now.
void TestKinds::transferHeaderChangeFollows() {
    // The save goes straight through saveDocument on a second workstation whose user is 002, with
    // the source changed to W3, the destination to W1, the salesman to Y2 and a new date. Stock
    // then reads W1 10 - 5 + 5 = 15 (the old move undone, the new one in), W2 5 - 5 = 0 and W3 10
    // - 5 = 5.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    stockUp(f, W1, {{P01, 10}});
    stockUp(f, W3, {{P01, 10}});
    // Y2 has to exist as a salesman before the document names it.
    testsupport::Builder(f.db()).salesman(QStringLiteral("Y2"), QStringLiteral("李四"));
    DocumentSession s(kind(KindId::Transfer), f.ctx());
    s.open();
    QVERIFY(enterTransfer(s, W1, W2, {{P01, 5}}).ok());
    QVERIFY(s.save().ok());
    Document doc = s.document();
    doc.header.cckid = W3;
    doc.header.ckid = W1;
    doc.header.ywyid = QStringLiteral("Y2");
    doc.header.rq = QDate(2026, 1, 20);
    // workstation returns a second login context on the same account set; QVERIFY stops the test
    // if none could be made.
    auto other = f.workstation();
    QVERIFY(other);
    other->state.userId = QStringLiteral("002");
    QVERIFY(saveDocument(*other, kind(KindId::Transfer), doc).ok());
    QCOMPARE(generatedOf(f.db(), QStringLiteral("zk100000")).in.value(0).header,
             QStringLiteral("2|12|2026-01-20|1|W1|Y2|002|0|调拔单 zk100000|zk100000|5|50"));
    const QVector<Stored> out = generatedOf(f.db(), QStringLiteral("zk100000")).out;
    QCOMPARE(out.value(0).header,
             QStringLiteral("2|14|2026-01-20|1|W3|Y2|002|0|调拔单 zk100000|zk100000|5|50"));
    QCOMPARE(out.value(0).lines, QStringList{QStringLiteral("0|P01|W3|5|10|50|2|0")});
    QCOMPARE(f.stock(W1, P01), 15.0);
    QCOMPARE(f.stock(W2, P01), 0.0);
    QCOMPARE(f.stock(W3, P01), 5.0);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// A transfer whose document is missing (lost from an older account set) gets it written
// when the transfer is next saved, so the stock and ledger rebuilds count it again.
void TestKinds::transferModifyWritesMissingDocuments() {
    // Both outbound tables are emptied behind the session's back. checkStock then reporting a
    // difference shows that the stock rebuild counts the generated outbound lines. A modify and
    // save with no edits must write the outbound document again with its single line.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    stockUp(f, W1, {{P01, 10}});
    DocumentSession s(kind(KindId::Transfer), f.ctx());
    s.open();
    QVERIFY(enterTransfer(s, W1, W2, {{P01, 5}}).ok());
    QVERIFY(s.save().ok());
    store::exec(f.db(), QStringLiteral("DELETE FROM CuKuD"));
    store::exec(f.db(), QStringLiteral("DELETE FROM CuKudH"));
    QVERIFY(!period::checkStock(f.db()).isEmpty());
    QVERIFY(s.modify().ok());
    QVERIFY(s.save().ok());
    QCOMPARE(generatedOf(f.db(), QStringLiteral("zk100000")).in.size(), 1);
    const QVector<Stored> out = generatedOf(f.db(), QStringLiteral("zk100000")).out;
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].lines, QStringList{QStringLiteral("0|P01|W1|5|10|50|2|0")});
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// 作废 restores both stocks, takes both ledger movements out and voids both generated
// documents, headers and lines.
void TestKinds::transferVoidedVoidsItsDocuments() {
    // The first transfer moves 5 of P01 and 0.5 of P02 to W2, the second 1 of P01 to W3; first()
    // returns to zk100000 before the void. After it, W1 holds 10 - 1 = 9 of P01 and the W1
    // outbound ledger keeps only the second transfer's 1. ZT 4 is what a voided header shows.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    stockUp(f, W1, {{P01, 10}, {P02, 1}});
    DocumentSession s(kind(KindId::Transfer), f.ctx());
    s.open();
    QVERIFY(enterTransfer(s, W1, W2, {{P01, 5}, {P02, 0.5}}).ok());
    QVERIFY(s.save().ok());
    // A second transfer stays as it is.
    QVERIFY(enterTransfer(s, W1, W3, {{P01, 1}}).ok());
    QVERIFY(s.save().ok());
    QVERIFY(s.first().ok());
    QVERIFY(s.voidDocument().ok());
    QCOMPARE(s.document().header.zt, 4);
    QCOMPARE(f.stock(W1, P01), 9.0);
    QCOMPARE(f.stock(W2, P01), 0.0);
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("qtcksl")), 1.0);
    QCOMPARE(f.ledger(1, W2, P01, QStringLiteral("qtrksl")), 0.0);
    QCOMPARE(f.ledger(1, W2, P01, QStringLiteral("qtrkje")), 0.0);
    // Each pair names a header and line table of one generated kind; both documents of the voided
    // transfer must carry ZT 4 in the header and in both lines, while those of zk100001 keep 0.
    for (const auto& [header, lines] : {std::pair{"rukudH", "rukud"}, {"CuKudH", "CuKuD"}}) {
        const QVector<Stored> voided = generated(f.db(), QLatin1String(header),
                                                 QLatin1String(lines), QStringLiteral("zk100000"));
        QCOMPARE(voided.size(), 1);
        QCOMPARE(voided[0].header.section(QLatin1Char('|'), 7, 7), QStringLiteral("4"));
        QCOMPARE(voided[0].lines.size(), 2);
        for (const QString& line : voided[0].lines)
            QCOMPARE(line.section(QLatin1Char('|'), 7, 7), QStringLiteral("4"));
        const QVector<Stored> kept = generated(f.db(), QLatin1String(header), QLatin1String(lines),
                                               QStringLiteral("zk100001"));
        QCOMPARE(kept.value(0).header.section(QLatin1Char('|'), 7, 7), QStringLiteral("0"));
    }
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// An empty headerDetail or lineError means that kind of failure is not expected. With 10 of P01 in
// W1, 11 is refused as too much for the source and exactly 10 is accepted. A quantity of -1 would
// take 1 out of W2, which holds nothing, so the destination check refuses it.
void TestKinds::transferChecks_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<double>("sl");
    QTest::addColumn<QString>("headerDetail");
    QTest::addColumn<QString>("lineError");
    QTest::newRow("same warehouses") << "W1"
                                     << "W1" << 1.0 << "注意：出库仓库与入库仓库不能相同!"
                                     << "";
    QTest::newRow("no source") << ""
                               << "W2" << 1.0 << "注意：缺少出库仓库!"
                               << "";
    QTest::newRow("more than the source holds") << "W1"
                                                << "W2" << 11.0 << ""
                                                << "出库仓库库存数量不够!";
    QTest::newRow("all the source holds") << "W1"
                                          << "W2" << 10.0 << ""
                                          << "";
    QTest::newRow("back below the destination's stock") << "W1"
                                                        << "W2" << -1.0 << ""
                                                        << "入库仓库库存数量小于零!";
}

void TestKinds::transferChecks() {
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(double, sl);
    QFETCH(QString, headerDetail);
    QFETCH(QString, lineError);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).stock(W1, P01, 10);
    DocumentSession s(kind(KindId::Transfer), f.ctx());
    s.open();
    const QString before = snapshot(f.db());
    const frame::Result o = enterTransfer(s, source, destination, {{P01, sl}});
    // A header refusal is Refused with its message in prompt.detail; save repeats the same refusal
    // and writes nothing.
    if (!headerDetail.isEmpty()) {
        QCOMPARE(o.status, frame::Result::Status::Refused);
        QCOMPARE(o.prompt.detail, headerDetail);
        QCOMPARE(s.save().prompt.detail, headerDetail);
        QCOMPARE(snapshot(f.db()), before);
        return;
    }
    // A refused line is Failed with its message in error, and the first line's quantity reads 0
    // afterwards instead of the typed amount.
    if (!lineError.isEmpty()) {
        QCOMPARE(o.status, frame::Result::Status::Failed);
        QCOMPARE(o.error, lineError);
        QCOMPARE(s.document().lines.value(0).sl, 0.0);
        return;
    }
    QVERIFY(o.ok());
    QVERIFY(s.save().ok());
    QCOMPARE(f.stock(W1, P01), 0.0);
}

// Every write of a transfer's save, modify and void is one transaction with its documents: a
// failure on any table leaves everything as it was, and the error is shown as itself.
void TestKinds::transferFailureChangesNothing_data() {
    // Three actions times eight tables make 24 rows, each named by addRow from its action and
    // table.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("table");
    for (const char* action : {"new", "modify", "void"})
        for (const char* table :
             {"ZuanKudH", "ZuanKuD", "rukudH", "rukud", "CuKudH", "CuKuD", "KuCun", "jxc"})
            QTest::addRow("%s, %s fails", action, table) << action << table;
}

// One transfer is saved first. For new, a second transfer is entered but not saved; for modify,
// the saved one is edited down to 2; for void, the saved one stays current. The snapshot is taken
// after that entry, so only the failing call itself is compared. FailingTable lives in the inner
// block only, so repeating the same action afterwards must succeed, which shows the session state
// survived the failure.
void TestKinds::transferFailureChangesNothing() {
    QFETCH(QString, action);
    QFETCH(QString, table);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    stockUp(f, W1, {{P01, 10}});
    DocumentSession s(kind(KindId::Transfer), f.ctx());
    s.open();
    QVERIFY(enterTransfer(s, W1, W2, {{P01, 5}}).ok());
    QVERIFY(s.save().ok());
    if (action == QLatin1String("new")) {
        QVERIFY(enterTransfer(s, W1, W3, {{P01, 2}}).ok());
    } else if (action == QLatin1String("modify")) {
        QVERIFY(s.modify().ok());
        QVERIFY(s.enterLines().ok());
        QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 2));
    }
    const QString before = snapshot(f.db());
    frame::Result o;
    {
        testsupport::FailingTable failing(f.db(), table);
        o = action == QLatin1String("void") ? s.voidDocument() : s.save();
    }
    QCOMPARE(o.status, frame::Result::Status::Failed);
    // Saves and voids alike report the database's error as itself.
    QVERIFY2(o.error.contains(QStringLiteral("injected failure")), qPrintable(o.error));
    QVERIFY2(!o.error.contains(kSaveFailed), qPrintable(o.error));
    QVERIFY(o.technical.contains(QStringLiteral("injected failure")));
    QCOMPARE(snapshot(f.db()), before);
    QVERIFY(action == QLatin1String("void") ? s.voidDocument().ok() : s.save().ok());
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// "xsck" + 6 digits + the maker's user code; the counter is read from the 6 digits whatever
// the user code that follows.
void TestKinds::salesNumbering_data() {
    // Numbers are xsck, a six-digit counter and the user code. After xsck10000501, counter 100005
    // with user 01, user 02 gets xsck10000602. A 10-character user code is appended whole. The
    // counter 100006 is still read from the six digits of such a number, giving xsck10000701 next.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("number");
    QTest::newRow("first") << QStringList() << "01"
                           << "xsck10000001";
    QTest::newRow("after xsck10000501 of user 01")
        << QStringList{"xsck10000401", "xsck10000501"} << "02"
        << "xsck10000602";
    QTest::newRow("a user code of 10 characters") << QStringList{"xsck10000501"} << "ABCDEFGHIJ"
                                                  << "xsck100006ABCDEFGHIJ";
    QTest::newRow("after a number with a long user code")
        << QStringList{"xsck100006ABCDEFGHIJ"} << "01"
        << "xsck10000701";
}

void TestKinds::salesNumbering() {
    QFETCH(QStringList, existing);
    QFETCH(QString, user);
    QFETCH(QString, number);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder b(f.db());
    b.stock(W1, P01, 10);
    for (const QString& n : existing) {
        testsupport::DocumentSpec spec;
        spec.headerTable = QStringLiteral("CuKudH");
        spec.lineTable = QStringLiteral("CuKuD");
        spec.number = n;
        spec.ckid = W2;
        spec.gysid = K1;
        spec.ywyid = QStringLiteral("Y1");
        b.document(spec);
    }
    // The user is set before the session exists, so both the number's suffix and zdrid take it.
    f.ctx().state.userId = user;
    DocumentSession s(kind(KindId::SalesOutbound), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, K1, W1, {{P01, 1}}).ok());
    QCOMPARE(s.document().header.rkdid, number);
    QCOMPARE(s.document().header.zdrid, user);
    // Exactly one line of the new document must be stored under its number.
    QCOMPARE(
        store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM CuKuD WHERE RKDID=?"), {number})
            .toInt(),
        1);
}

void TestKinds::salesQuantityCheck_data() {
    // A negative stock means no stock row is seeded at all, and a negative quantity is a return. A
    // return is refused without a stock row and adds back with one: 0 plus 2 gives 2 after.
    QTest::addColumn<double>("stock"); // < 0: no stock row
    QTest::addColumn<double>("sl");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("after");
    QTest::newRow("10 with 8 in stock") << 8.0 << 10.0 << "库存数量不够!" << 8.0;
    QTest::newRow("8 with 8 in stock") << 8.0 << 8.0 << "" << 0.0;
    QTest::newRow("no stock row") << -1.0 << 1.0 << "当前仓库没有库存!" << 0.0;
    QTest::newRow("return without a stock row") << -1.0 << -2.0 << "当前仓库没有库存!" << 0.0;
    QTest::newRow("return with a stock row") << 0.0 << -2.0 << "" << 2.0;
}

void TestKinds::salesQuantityCheck() {
    QFETCH(double, stock);
    QFETCH(double, sl);
    QFETCH(QString, error);
    QFETCH(double, after);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    if (stock >= 0)
        testsupport::Builder(f.db()).stock(W1, P01, stock);
    DocumentSession s(kind(KindId::SalesOutbound), f.ctx());
    s.open();
    const frame::Result o = doctest::enterDocument(s, K1, W1, {{P01, sl}});
    if (!error.isEmpty()) {
        QCOMPARE(o.status, frame::Result::Status::Failed);
        QCOMPARE(o.error, error);
        QCOMPARE(s.document().lines.value(0).sl, 0.0);
        // A refused line must not create a stock row where none existed, nor remove one.
        QCOMPARE(f.hasStockRow(W1, P01), stock >= 0);
        return;
    }
    QVERIFY(o.ok());
    QVERIFY(s.save().ok());
    QCOMPARE(f.stock(W1, P01), after);
    // The sales ledger books the quantity at 15 a unit, so a return of -2 books -30.
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("xssl")), sl);
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("xsje")), sl * 15);
}

// The customer's unsettled amount follows save, modify, cancel, void and settle; settling
// takes the total off the advance received.
void TestKinds::salesCustomerBalances() {
    // Traced amounts at 15 a unit: 4 units make 60 unsettled. Cutting the document to 2 makes 30
    // and leaves 98 in stock. A second document of 10 adds 150, making 180, and voiding it takes
    // the 150 back off. While the first is being modified, info reports 0 for it; after the
    // cancel, the customer row still holds 60.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    stockUp(f, W1, {{P01, 100}});
    DocumentSession s(kind(KindId::SalesOutbound), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, K1, W1, {{P01, 4}}).ok());
    QCOMPARE(customerUnsettled(f.db(), K1), 60.0);
    QVERIFY(s.info(0).hasPartner);
    QCOMPARE(s.info(0).unsettled, 60.0);

    QVERIFY(s.modify().ok());
    QCOMPARE(s.info(0).unsettled, 0.0);
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 1));
    QVERIFY(s.cancel().ok());
    QCOMPARE(customerUnsettled(f.db(), K1), 60.0);

    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 2));
    QVERIFY(s.save().ok());
    QCOMPARE(customerUnsettled(f.db(), K1), 30.0);
    QCOMPARE(f.stock(W1, P01), 98.0);

    QVERIFY(doctest::saveNew(s, K1, W1, {{P01, 10}}).ok());
    QCOMPARE(customerUnsettled(f.db(), K1), 180.0);
    QVERIFY(s.voidDocument().ok());
    QCOMPARE(customerUnsettled(f.db(), K1), 30.0);
    QCOMPARE(f.stock(W1, P01), 98.0);

    // Settling is refused while nothing has been received. After receiving 30, the question names
    // the amount, and settle zeroes both the unsettled amount and the advance and sets ZT to 1.
    QVERIFY(s.first().ok());
    QCOMPARE(s.settleQuestion().status, frame::Result::Status::Refused);
    f.receive(K1, 30);
    const frame::Result q = s.settleQuestion();
    QVERIFY(q.ok());
    QCOMPARE(q.prompt.main, QStringLiteral("结算金额为  30元 请确认!"));
    QVERIFY(s.settle().ok());
    QCOMPARE(customerUnsettled(f.db(), K1), 0.0);
    QCOMPARE(customerPrepaid(f.db(), K1), 0.0);
    QCOMPARE(s.document().header.zt, 1);
    // The supplier with the customer's code is never touched.
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 0.0);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// An open sales order is imported; an import stops at a line the stock refuses and keeps the
// lines before it; cancel leaves the order open, save marks it taken over.
void TestKinds::salesImportOrder() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder b(f.db());
    b.stock(W2, P01, 10).stock(W2, P02, 5);
    for (const auto& [number, second] :
         {std::pair{QStringLiteral("xsyd100000"), 20.0}, {QStringLiteral("xsyd100001"), 5.0}}) {
        testsupport::DocumentSpec spec;
        spec.headerTable = QStringLiteral("YuCuKuH");
        spec.lineTable = QStringLiteral("YuCuKuD");
        spec.number = number;
        spec.ckid = W2;
        spec.gysid = K1;
        spec.ywyid = QStringLiteral("Y1");
        spec.lines = {{P01, 3, 16}, {P02, second, 30}, {P01, 1, 16}};
        b.document(spec);
    }
    DocumentSession s(kind(KindId::SalesOutbound), f.ctx());
    s.open();
    // The chooser reads the sales orders.
    QVERIFY(s.openOrdersQuery().contains(QStringLiteral(" FROM \"yucukuh\" h ")));
    QVERIFY(s.newDocument().ok());
    // The 20 of P02 exceed the 5 in stock, so the import keeps only the first line at its order
    // price of 16. The customer and warehouse are taken from the order.
    const frame::Result stopped = s.importOrder(QStringLiteral("xsyd100000"));
    QCOMPARE(stopped.status, frame::Result::Status::Failed);
    QCOMPARE(stopped.error, QStringLiteral("库存数量不够!"));
    QCOMPARE(s.document().lines.size(), 1);
    QCOMPARE(s.document().lines.at(0).jg, 16.0);
    QCOMPARE(s.document().header.gysid, K1);
    QCOMPARE(s.document().header.ckid, W2);
    QVERIFY(s.cancel().ok());
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT ZT FROM YuCuKuH WHERE RKDID=?"),
                           {QStringLiteral("xsyd100000")})
                 .toInt(),
             0);

    QVERIFY(s.newDocument().ok());
    // With 5 of P02 all three lines fit: 3 × 16 + 5 × 30 + 16 = 214. Saving sets the order's ZT to
    // 3 and leaves the cancelled one at 0. Stock drops to 10 - 3 - 1 = 6 of P01 and 0 of P02, and
    // the customer owes 214.
    QVERIFY(s.importOrder(QStringLiteral("xsyd100001")).ok());
    QCOMPARE(s.document().lines.size(), 3);
    QCOMPARE(s.document().header.totalJE, 3 * 16.0 + 5 * 30.0 + 16.0);
    QVERIFY(s.save().ok());
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT ZT FROM YuCuKuH WHERE RKDID=?"),
                           {QStringLiteral("xsyd100001")})
                 .toInt(),
             3);
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT ZT FROM YuCuKuH WHERE RKDID=?"),
                           {QStringLiteral("xsyd100000")})
                 .toInt(),
             0);
    QCOMPARE(f.stock(W2, P01), 6.0);
    QCOMPARE(f.stock(W2, P02), 0.0);
    QCOMPARE(customerUnsettled(f.db(), K1), 214.0);
}

// A failing sales outbound save reports the database's error itself, not "单据保存失败!";
// purchase inbound keeps its message.
void TestKinds::salesErrorShownAsItself() {
    // The stock is seeded without a purchase, and KeHu fails during the save. The error must carry
    // the database's text, not kSaveFailed. The tables stay unchanged, and the session stays in
    // SessionState::Line, so the document can still be saved.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).stock(W1, P01, 10);
    DocumentSession s(kind(KindId::SalesOutbound), f.ctx());
    s.open();
    QVERIFY(doctest::enterDocument(s, K1, W1, {{P01, 1}}).ok());
    const QString before = snapshot(f.db());
    frame::Result o;
    {
        testsupport::FailingTable failing(f.db(), QStringLiteral("KeHu"));
        o = s.save();
    }
    QCOMPARE(o.status, frame::Result::Status::Failed);
    QVERIFY2(o.error.contains(QStringLiteral("injected failure")), qPrintable(o.error));
    QVERIFY(o.error != kSaveFailed);
    QCOMPARE(snapshot(f.db()), before);
    QCOMPARE(s.state(), SessionState::Line);
}

// A failing void of a sales outbound or an opening stock reports the database's error
// itself, not "单据保存失败!" before it (a transfer's in transferFailureChangesNothing).
void TestKinds::failedVoidShownAsItself_data() {
    QTest::addColumn<int>("kindId");
    QTest::addColumn<QString>("failingTable");
    QTest::newRow("sales outbound, KeHu fails") << int(KindId::SalesOutbound) << "KeHu";
    QTest::newRow("sales outbound, KuCun fails") << int(KindId::SalesOutbound) << "KuCun";
    QTest::newRow("opening stock, KuCun fails") << int(KindId::OpeningStock) << "KuCun";
    QTest::newRow("opening stock, rukudH fails") << int(KindId::OpeningStock) << "rukudH";
}

void TestKinds::failedVoidShownAsItself() {
    QFETCH(int, kindId);
    QFETCH(QString, failingTable);
    // KindId travels through the test data as int and is turned back here.
    const KindDescriptor& k = kind(KindId(kindId));
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    // Opening stock can be entered only while the account set is not enabled, so both the stored
    // flag and the login state are cleared.
    if (k.openingStock) {
        testsupport::Builder(f.db()).enabled(false);
        f.ctx().state.enabled = false;
    }
    // A customer kind needs stock in W1 before it can sell, so a purchase inbound from S1 brings
    // in 10; opening stock brings in its own.
    if (k.partner == PartnerTable::Customer) {
        DocumentSession stock(kind(KindId::PurchaseInbound), f.ctx());
        stock.open();
        QVERIFY(doctest::saveNew(stock, QStringLiteral("S1"), W1, {{P01, 10}}).ok());
    }
    DocumentSession s(k, f.ctx());
    s.open();
    // Kinds without a partner are saved with an empty partner; the line is 2 units of P01 with 3
    // as its third value.
    QVERIFY(doctest::saveNew(s, k.partner == PartnerTable::None ? QString() : K1, W1, {{P01, 2, 3}})
                .ok());
    QVERIFY(s.buttons().voidDocument);
    const QString before = snapshot(f.db());
    frame::Result o;
    {
        testsupport::FailingTable failing(f.db(), failingTable);
        o = s.voidDocument();
    }
    QCOMPARE(o.status, frame::Result::Status::Failed);
    QVERIFY2(o.error.contains(QStringLiteral("injected failure")), qPrintable(o.error));
    QVERIFY2(!o.error.contains(kSaveFailed), qPrintable(o.error));
    QCOMPARE(snapshot(f.db()), before);
    // After the failed void the document still reads ZT 0, and a second void without the failing
    // table must go through and set 4.
    QCOMPARE(s.document().header.zt, 0);
    QVERIFY(s.voidDocument().ok());
    QCOMPARE(s.document().header.zt, 4);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// The year-end rollover carries last year's purchase inbound and sales outbound headers
// without their lines. In the new year such a document is known by its date before the first
// period: it shows its totals, 修改 and 作废 stay off and are refused by the postings too,
// and 结算 settles it against the partner's prepaid amount. A document of the new year is
// not touched by the rule.
void TestKinds::carriedDocumentsOnlySettle_data() {
    QTest::addColumn<int>("kindId");
    QTest::addColumn<QString>("partner");
    QTest::newRow("purchase inbound") << int(KindId::PurchaseInbound) << "S1";
    QTest::newRow("sales outbound") << int(KindId::SalesOutbound) << "K1";
}

void TestKinds::carriedDocumentsOnlySettle() {
    QFETCH(int, kindId);
    QFETCH(QString, partner);
    const KindDescriptor& k = kind(KindId(kindId));
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    // Only SQLite account sets are rolled over here; other engines skip the test.
    if (f.set().engine() != testsupport::Engine::SQLite)
        QSKIP("the rollover of a server account set is tested in tst_rollover");
    // In period 12 the partner is given 100 in advance: a payment for a supplier kind, a receipt
    // for a customer kind.
    f.moveToPeriod(12);
    if (k.partner == PartnerTable::Supplier)
        f.pay(partner, 100);
    else
        f.receive(partner, 100);
    {
        // Goods bought from another supplier, for the sale and for the new year's stock.
        DocumentSession stock(kind(KindId::PurchaseInbound), f.ctx());
        stock.open();
        // S2 supplies 10 of P01 at 10 so the old document of either kind has stock, and the new
        // year has stock to carry.
        QVERIFY(doctest::saveNew(stock, QStringLiteral("S2"), W1, {{P01, 10, 10}}).ok());
        DocumentSession old(k, f.ctx());
        old.open();
        QVERIFY(doctest::saveNew(old, partner, W1, {{P01, 2, 10}}).ok());
    }
    const QString target = f.set().folder() + QStringLiteral("/next.Kvz");
    // The new account set is written to next.Kvz in the fixture's folder; on failure the message
    // shows the error, technical text and prompt together.
    const frame::Valued<period::RolloverDone> rolled = period::rollOverYear(f.ctx(), target, false);
    QVERIFY2(rolled.ok(),
             qPrintable(rolled.result.error + rolled.result.technical + rolled.result.prompt.main));

    testsupport::TempAccountSet next(target);
    QVERIFY2(next.isValid(), qPrintable(next.errorString()));
    store::LoginContext& ctx = next.ctx();
    // Logs into period 1 of the new year's set as system, so the carried document lies before the
    // first period.
    testsupport::logInAsSystem(ctx, QDate(2027, 1, 15), 1);
    const QSqlDatabase db = next.db();
    // Reads both balances again on each call through the captured database and partner.
    const auto amounts = [&] {
        double unsettled = 0, prepaid = 0;
        partnerBalances(db, k.partner, partner, &unsettled, &prepaid);
        return qMakePair(unsettled, prepaid);
    };
    // The old document's 2 units at 10 carry over as 20 unsettled, next to the 100 paid in
    // advance.
    QCOMPARE(amounts(), qMakePair(20.0, 100.0));

    DocumentSession s(k, ctx);
    s.open();
    QCOMPARE(s.document().header.rq, QDate(2026, 12, 15));
    QCOMPARE(s.document().header.totalJE, 20.0);
    QVERIFY(s.document().lines.isEmpty());
    QVERIFY(s.isCarried());
    ButtonStates b = s.buttons();
    QVERIFY(!b.modify && !b.voidDocument);
    QVERIFY(b.settle && b.newDocument && b.print);

    // 修改 and 作废 are refused by the session and by the postings alike; nothing changes.
    const QString before = snapshot(db);
    // checkChangeable gives the carried prompt; modify and voidDocument return Nothing, since
    // their buttons are off; the posting calls below return the same prompt, even for an edit that
    // adds a line.
    const frame::Result changeable = s.checkChangeable();
    QCOMPARE(changeable.status, frame::Result::Status::Refused);
    QCOMPARE(changeable.prompt.detail, carriedDocumentPrompt().detail);
    QCOMPARE(s.modify().status, frame::Result::Status::Nothing);
    QCOMPARE(s.voidDocument().status, frame::Result::Status::Nothing);
    QCOMPARE(documents::voidDocument(ctx, k, s.document().header.rkdid).prompt.detail,
             carriedDocumentPrompt().detail);
    Document edited = s.document();
    DocumentLine line;
    line.spid = P01;
    line.sl = 1;
    line.jg = 20;
    line.je = 20;
    edited.lines << line;
    edited.header.totalSL = 1;
    QCOMPARE(saveDocument(ctx, k, edited).result.prompt.detail, carriedDocumentPrompt().detail);
    QCOMPARE(snapshot(db), before);
    QCOMPARE(s.state(), SessionState::Browse);

    // 结算 settles it against the prepaid amount.
    QVERIFY(s.settleQuestion().ok());
    // Settling takes the 20 off the advance: unsettled 0, advance 100 - 20 = 80, ZT 1. Afterwards
    // neither settle nor modify is offered.
    QVERIFY(s.settle().ok());
    QCOMPARE(s.document().header.zt, 1);
    QCOMPARE(amounts(), qMakePair(0.0, 80.0));
    QVERIFY(!s.buttons().settle && !s.buttons().modify);

    // A document of the new year is an ordinary one.
    QVERIFY(doctest::saveNew(s, partner, W1, {{P01, 1, 10}}).ok());
    QVERIFY(!s.isCarried());
    b = s.buttons();
    QVERIFY(b.modify && b.voidDocument && b.settle);
    QVERIFY(s.voidDocument().ok());
    QCOMPARE(inconsistencies(db), QStringList());
}

// A new other inbound or outbound is of type 11, whose caption the document shows; picking a
// product proposes no price and the amount follows the typed one.
void TestKinds::otherKindsNewDocument_data() {
    // The two kinds share these rows, and the other tests for them reuse this function as their
    // own data.
    QTest::addColumn<int>("kindId");
    QTest::newRow("other inbound") << int(KindId::OtherInbound);
    QTest::newRow("other outbound") << int(KindId::OtherOutbound);
}

void TestKinds::otherKindsNewDocument() {
    QFETCH(int, kindId);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).stock(W1, P01, 10);
    DocumentSession s(kind(KindId(kindId)), f.ctx());
    s.open();
    // Entering a header with no partner and no lines gives code 11 with its caption, and the
    // warehouse and salesman names filled in from their codes.
    QVERIFY(doctest::enterDocument(s, QString(), W1, {}).ok());
    QCOMPARE(s.document().header.qtrkcode, 11);
    QCOMPARE(s.document().header.qtrkName, QStringLiteral("一般"));
    QCOMPARE(s.document().header.ckm, QStringLiteral("一号库"));
    QCOMPARE(s.document().header.ywym, QStringLiteral("张三"));
    // setPartner returns false for these kinds: they take no partner.
    QVERIFY(!s.setPartner(K1));
    int row = -1;
    // addLine reports the index of the new row through its pointer argument.
    QVERIFY(s.addLine(&row).ok());
    // Picking P01 leaves the price at 0, so 4 units still come to 0. Typing 2.5 gives 4 × 2.5 =
    // 10.
    QVERIFY(doctest::setCell(s, row, LineModel::Spid, P01));
    QCOMPARE(s.document().lines.at(row).jg, 0.0);
    QVERIFY(doctest::setCell(s, row, LineModel::Sl, 4));
    QCOMPARE(s.document().lines.at(row).je, 0.0);
    QVERIFY(doctest::setCell(s, row, LineModel::Jg, 2.5));
    QCOMPARE(s.document().lines.at(row).je, 10.0);
    QVERIFY(s.save().ok());
    // Reloaded from the database, the document keeps code 11 and its caption, an empty partner, an
    // empty ZKID because no transfer wrote it, and a total of 10.
    const std::optional<Document> stored =
        loadDocument(f.db(), kind(KindId(kindId)), s.document().header.rkdid);
    QVERIFY(stored);
    QCOMPARE(stored->header.qtrkcode, 11);
    QCOMPARE(stored->header.qtrkName, QStringLiteral("一般"));
    QCOMPARE(stored->header.gysid, QString());
    QCOMPARE(stored->header.zkid, QString());
    QCOMPARE(stored->header.totalJE, 10.0);
}

// Save, modify, cancel and void of other inbound and outbound change no partner's balance.
void TestKinds::otherKindsTouchNoPartner_data() {
    otherKindsNewDocument_data();
}

void TestKinds::otherKindsTouchNoPartner() {
    QFETCH(int, kindId);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    stockUp(f, W1, {{P01, 10}});
    // Each entry joins GYSID, VJSJE and ZSKJE of one supplier or customer row, so any change to
    // either balance of any partner shows in the comparison.
    const auto balances = [&] {
        QStringList out;
        for (const char* table : {"GonYinShang", "KeHu"}) {
            QSqlQuery q = store::exec(
                f.db(),
                QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM %1").arg(QLatin1String(table)));
            while (q.next())
                out << q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
        }
        return out;
    };
    const QStringList before = balances();
    DocumentSession s(kind(KindId(kindId)), f.ctx());
    s.open();
    // 3 units at 7, cut to 2 and saved, modified and cancelled, then voided. An inbound goes 10 to
    // 13, 12 and back to 10, an outbound 10 to 7, 8 and back to 10.
    QVERIFY(doctest::saveNew(s, QString(), W1, {{P01, 3, 7}}).ok());
    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 2));
    QVERIFY(s.save().ok());
    QVERIFY(s.modify().ok());
    QVERIFY(s.cancel().ok());
    QVERIFY(s.voidDocument().ok());
    QCOMPARE(balances(), before);
    QCOMPARE(f.stock(W1, P01), 10.0);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// Other outbound checks as sales outbound: 4 of 4 is accepted and leaves 0, 5 is refused.
void TestKinds::otherOutboundQuantityCheck_data() {
    // With 4 in stock, 4 leaves 0, 5 is refused, and a return of -1 leaves 5 and books -1 as other
    // outbound.
    QTest::addColumn<double>("sl");
    QTest::addColumn<QString>("error");
    QTest::newRow("4 of 4") << 4.0 << "";
    QTest::newRow("5 of 4") << 5.0 << "库存数量不够!";
    QTest::newRow("return of 1") << -1.0 << "";
}

void TestKinds::otherOutboundQuantityCheck() {
    QFETCH(double, sl);
    QFETCH(QString, error);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).stock(W1, P01, 4);
    DocumentSession s(kind(KindId::OtherOutbound), f.ctx());
    s.open();
    const frame::Result o = doctest::enterDocument(s, QString(), W1, {{P01, sl}});
    if (!error.isEmpty()) {
        // Only the message of the refused quantity is compared.
        QCOMPARE(o.error, error);
        return;
    }
    QVERIFY(o.ok());
    QVERIFY(s.save().ok());
    QCOMPARE(f.stock(W1, P01), 4 - sl);
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("qtcksl")), sl);
}

// A failing void of other inbound or outbound reports "恢复现存失败，请整理现存量!" and
// changes nothing.
void TestKinds::otherKindsVoidError_data() {
    otherKindsNewDocument_data();
}

void TestKinds::otherKindsVoidError() {
    QFETCH(int, kindId);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).stock(W1, P01, 10);
    DocumentSession s(kind(KindId(kindId)), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QString(), W1, {{P01, 3, 1}}).ok());
    const QString before = snapshot(f.db());
    frame::Result o;
    {
        // Unlike sales outbound and the transfer, a failed void here gives a fixed message of its
        // own instead of the database's text, and the tables stay unchanged.
        testsupport::FailingTable failing(f.db(), QStringLiteral("KuCun"));
        o = s.voidDocument();
    }
    QCOMPARE(o.status, frame::Result::Status::Failed);
    QCOMPARE(o.error, QStringLiteral("恢复现存失败，请整理现存量!"));
    QCOMPARE(snapshot(f.db()), before);
}

// No path changes a document a transfer wrote: the posting refuses a save and a void of it
// as the window does.
void TestKinds::postingRefusesGeneratedDocuments_data() {
    // Three actions times two kinds make six rows.
    QTest::addColumn<int>("kindId");
    QTest::addColumn<QString>("action");
    for (const char* action : {"save", "void", "new"}) {
        QTest::addRow("other inbound, %s", action) << int(KindId::OtherInbound) << action;
        QTest::addRow("other outbound, %s", action) << int(KindId::OtherOutbound) << action;
    }
}

// The fresh set holds no other documents, so the transfer's inbound and outbound take the first
// numbers, qtrk100000 and qtck100000.
void TestKinds::postingRefusesGeneratedDocuments() {
    QFETCH(int, kindId);
    QFETCH(QString, action);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).stock(W1, P01, 10);
    DocumentSession t(kind(KindId::Transfer), f.ctx());
    t.open();
    QVERIFY(enterTransfer(t, W1, W2, {{P01, 5}}).ok());
    QVERIFY(t.save().ok());
    const KindDescriptor& k = kind(KindId(kindId));
    const QString number =
        k.id == KindId::OtherInbound ? QStringLiteral("qtrk100000") : QStringLiteral("qtck100000");
    std::optional<Document> doc = loadDocument(f.db(), k, number);
    QVERIFY(doc);
    const QString before = snapshot(f.db());
    frame::Result o;
    if (action == QLatin1String("void")) {
        o = voidDocument(f.ctx(), k, number);
    } else {
        // For new, the loaded document is turned into an unsaved one by clearing its stored flag
        // and number, yet it keeps its ZKID. The posting must refuse it like an edit of the stored
        // one.
        if (action == QLatin1String("new")) {
            doc->stored = false;
            doc->header.rkdid.clear();
        }
        // A one-line transfer writes one generated line, so lines[0] exists.
        doc->lines[0].sl = 1;
        o = saveDocument(f.ctx(), k, *doc).result;
    }
    QCOMPARE(o.status, frame::Result::Status::Refused);
    QCOMPARE(o.prompt.title, QStringLiteral("警告！"));
    QCOMPARE(o.prompt.detail, QStringLiteral("注意：转库生成的单据不能修改!"));
    QCOMPARE(snapshot(f.db()), before);
}

// Opening stock before enabling: stock follows the documents, the ledger changes only rows
// that exist, a negative quantity is refused. Enabling carries the documents that are not
// void into period 1 (10 units at 2.00: qcsl 10, qcje 20); afterwards the window neither
// adds, modifies nor voids, and the posting refuses it too.
void TestKinds::openingStockBeforeAndAfterEnabling() {
    // The ledger row for P02 in W1 exists before enabling; P01 has none, so the save books only
    // into P02's row. Adding a line of -1 is refused with its message, but the line stays as row 1
    // and is then set to 3 of P02. That row books 3 units worth 60.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).enabled(false);
    f.ctx().state.enabled = false;
    // A ledger row that exists before enabling.
    store::exec(f.db(),
                QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid) VALUES (1, 'W1', 'P02')"));
    DocumentSession s(kind(KindId::OpeningStock), f.ctx());
    s.open();
    QVERIFY(s.buttons().newDocument);
    QVERIFY(doctest::enterDocument(s, QString(), W1, {{P01, 10, 2}}).ok());
    QCOMPARE(doctest::addLines(s, {{P01, -1}}).error, QStringLiteral("库存数量不能小于零!"));
    QVERIFY(doctest::setCell(s, 1, LineModel::Sl, 3));
    QVERIFY(doctest::setCell(s, 1, LineModel::Spid, P02));
    QVERIFY(s.save().ok());
    QCOMPARE(s.document().header.rkdid, QStringLiteral("qcjc100000"));
    QCOMPARE(s.document().header.lx, 3);
    QCOMPARE(f.stock(W1, P01), 10.0);
    QCOMPARE(f.stock(W1, P02), 3.0);
    QCOMPARE(f.ledgerRows(1, W1, P01), 0);
    QCOMPARE(f.ledger(1, W1, P02, QStringLiteral("rksl")), 3.0);
    QCOMPARE(f.ledger(1, W1, P02, QStringLiteral("rkje")), 60.0);
    QVERIFY(s.buttons().modify && s.buttons().voidDocument);

    // A second document, voided: it contributes nothing.
    QVERIFY(doctest::saveNew(s, QString(), W2, {{P01, 7, 4}}).ok());
    QVERIFY(s.voidDocument().ok());
    QCOMPARE(f.stock(W2, P01), 0.0);

    // Enabling moves the documents that are not void into the opening columns of period 1. P01
    // gets 10 units worth 20 and P02 its 3. P02's inbound quantity goes back to 0, so the 3 are
    // not counted twice.
    QVERIFY(company::enableAccountSet(f.db()).ok());
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("qcsl")), 10.0);
    QCOMPARE(f.ledger(1, W1, P01, QStringLiteral("qcje")), 20.0);
    QCOMPARE(f.ledger(1, W1, P02, QStringLiteral("qcsl")), 3.0);
    QCOMPARE(f.ledger(1, W1, P02, QStringLiteral("rksl")), 0.0);
    QCOMPARE(f.ledgerRows(1, W2, P01), 0);
    QCOMPARE(inconsistencies(f.db()), QStringList());

    // Logged in again: the window only shows.
    f.ctx().state.enabled = true;
    DocumentSession after(kind(KindId::OpeningStock), f.ctx());
    after.open();
    QVERIFY(after.first().ok());
    const ButtonStates b = after.buttons();
    QVERIFY(!b.newDocument && !b.modify && !b.voidDocument);
    QVERIFY(b.print && b.preview && b.last);
    QCOMPARE(after.newDocument().status, frame::Result::Status::Nothing);
    QCOMPARE(after.modify().status, frame::Result::Status::Nothing);
    QCOMPARE(after.voidDocument().status, frame::Result::Status::Nothing);
}

// A workstation that logged in before another one enabled the account set still has the
// window's buttons; the posting reads the enabled flag in its transaction and refuses.
void TestKinds::openingStockRefusedOnceEnabledElsewhere() {
    // The first session still holds enabled as false, so its buttons allow changes. The second
    // workstation enables the set through its own connection, and the snapshot is taken after
    // that, so it includes enabling's own writes.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).enabled(false);
    f.ctx().state.enabled = false;
    DocumentSession s(kind(KindId::OpeningStock), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QString(), W1, {{P01, 10, 2}}).ok());
    auto other = f.workstation();
    QVERIFY(other);
    QVERIFY(company::enableAccountSet(other->db()).ok());
    const QString before = snapshot(f.db());

    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 4));
    // The save posting reads the stored flag in its own transaction and fails with the enabled
    // message; void and a new document fail the same way, and nothing is written.
    frame::Result o = s.save();
    QCOMPARE(o.status, frame::Result::Status::Failed);
    QCOMPARE(o.error, QStringLiteral("账套已经启用!"));
    QVERIFY(s.cancel().ok());
    o = s.voidDocument();
    QCOMPARE(o.error, QStringLiteral("账套已经启用!"));
    QCOMPARE(doctest::saveNew(s, QString(), W2, {{P01, 1}}).error, QStringLiteral("账套已经启用!"));
    QCOMPARE(snapshot(f.db()), before);
}

// QTEST_GUILESS_MAIN builds a main that runs the slots under a QCoreApplication; the moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestKinds)
#include "tst_kinds.moc"
