// Posting of purchase inbound through the document session: 保存, 修改, 取消, 作废, 结算, 预定,
// navigation and 定位, one transaction per action (a failure changes nothing), nothing written
// between 修改 and 保存, and numbering between two workstations.

#include "documents/numbering.h"
#include "documents/session.h"
#include "frame/core/changes.h"
#include "period/rebuild.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>
#include <memory>

using namespace documents;
using doctest::DocFixture;
using doctest::LineInput;

namespace {

// Every test except otherKindsAreConfigurations and generatedDocumentsCannotChange drives the
// purchase inbound kind through this descriptor. Those two pass other kinds to DocumentSession the
// same way.
const KindDescriptor& purchase() {
    return kind(KindId::PurchaseInbound);
}

// Everything an action may change, as text, to compare before and after.
QString snapshot(const QSqlDatabase& db) {
    // Each query orders its rows, so two snapshots of an unchanged database give identical text.
    // Equal text before and after an action therefore means the action wrote nothing to stock,
    // ledger, supplier balances, either pair of document tables or the order statuses.
    return testsupport::snapshotOf(
        db, {QStringLiteral("SELECT ckid, spid, kcs FROM KuCun ORDER BY ckid, spid"),
             QStringLiteral("SELECT kjqj, ckid, spid, qcsl, qcje, rksl, rkje, xssl, xsje, qtrksl, "
                            "qtrkje, qtcksl, qtckje FROM jxc ORDER BY kjqj, ckid, spid"),
             QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM GonYinShang ORDER BY GYSID"),
             QStringLiteral("SELECT * FROM rukudH ORDER BY RKDID"),
             QStringLiteral("SELECT * FROM rukud ORDER BY RKDID, HID"),
             QStringLiteral("SELECT * FROM CuKudH ORDER BY RKDID"),
             QStringLiteral("SELECT * FROM CuKuD ORDER BY RKDID, HID"),
             QStringLiteral("SELECT RKDID, ZT FROM YuRuKuH ORDER BY RKDID")});
}

using doctest::inconsistencies;

} // namespace

// Each private slot is one Qt Test function. A slot ending in _data fills the rows for the slot of
// the same name, and that slot reads them with QFETCH. Every test builds its own DocFixture, so no
// database state carries over between tests.
class TestPosting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void saveWritesEffects();
    void memoLimit_data();
    void memoLimit();
    void checkHeader_data();
    void checkHeader();
    void numberingOnNew();
    void modifyThenCancelRestoresEverything();
    void modifyFiveToThreeNetsMinusTwo();
    void modifyChecksSeeOldLinesTakenOut();
    void modifyWritesTheEditedLines();
    void nothingWrittenBetweenModifyAndSave();
    void voidTakesOutOnce();
    void settle_data();
    void settle();
    void importOrder_data();
    void importOrder();
    void importKeepsTheChosenOrders();
    void earlierPeriodVoidedChangesCurrentPeriod();
    void locate_data();
    void locate();
    void navigationAndButtons();
    void failedActionChangesNothing_data();
    void failedActionChangesNothing();
    void staleDocumentRefused();
    void twoWorkstationsProposeOneNumber();
    void otherKindsAreConfigurations_data();
    void otherKindsAreConfigurations();
    void generatedDocumentsCannotChange_data();
    void generatedDocumentsCannotChange();
    void concurrentSavesNeverShareANumber();
};

// Qt Test runs every test function once for each row of initTestCase_data. The rows added here
// make the whole suite repeat per storage engine, and globalEngine() inside each test picks the
// current row's engine.
void TestPosting::initTestCase_data() {
    testsupport::addEngineRows();
}

// The fixture's default prices, derived from the totals: P01 costs 10, so its 5 + 1 units give 60,
// while P02 uses the given 3.5 for 2 × 3.5 = 7. That makes 8 units and 67 in all. Stock and ledger
// hold one value per warehouse and product, so the two P01 lines add up to 6.
void TestPosting::saveWritesEffects() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(s.document().isEmpty());
    // The spy is created before the save so it sees the single change notice sent after the
    // commit. The count of 1 shows that one save sends one notice, covering every table it wrote.
    QSignalSpy balances(frame::ChangeNotifier::of(f.db()), &frame::ChangeNotifier::changed);
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 5},
                              {QStringLiteral("P02"), 2, 3.5},
                              {QStringLiteral("P01"), 1}})
                .ok());
    QCOMPARE(s.state(), SessionState::Browse);
    QCOMPARE(balances.count(), 1);
    const frame::Changes told = balances.at(0).at(0).value<frame::Changes>();
    QVERIFY(told.touches(QStringLiteral("KuCun")));
    QVERIFY(told.touches(QStringLiteral("GonYinShang")));
    QVERIFY(told.touches(QStringLiteral("rukudH")));
    const DocumentHeader& h = s.document().header;
    // A first document in an empty table takes the first number, ending in 100000. The header also
    // carries the author's id and name, the supplier name looked up from S1, and the fixture's
    // date and period 1.
    QCOMPARE(h.rkdid, QStringLiteral("cgrk100000"));
    QCOMPARE(h.zdrid, QStringLiteral("001"));
    QCOMPARE(h.zdrm, QStringLiteral("system"));
    QCOMPARE(h.gysm, QStringLiteral("文具一厂"));
    QCOMPARE(h.rq, QDate(2026, 1, 15));
    QCOMPARE(h.kjqj, 1);
    QCOMPARE(h.totalSL, 8.0);
    QCOMPARE(h.totalJE, 67.0);
    QCOMPARE(s.document().lines.size(), 3);
    // Line ids are numbered from 1 in entry order, so the third line gets hid 3.
    QCOMPARE(s.document().lines.at(2).hid, 3);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 6.0);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P02")), 2.0);
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P01"), QStringLiteral("rksl")), 6.0);
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P01"), QStringLiteral("rkje")),
             60.0);
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P02"), QStringLiteral("rkje")), 7.0);
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 67.0);
    QCOMPARE(s.info(0).unsettled, 67.0);
    QCOMPARE(s.info(0).stock, 6.0);
    QVERIFY(s.info(0).hasPartner);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// The last row leaves all three fields empty and expects the supplier prompt. This shows the
// fields are checked in the order supplier, warehouse, salesman, and only the first missing one is
// reported.
void TestPosting::checkHeader_data() {
    QTest::addColumn<QString>("gysid");
    QTest::addColumn<QString>("ckid");
    QTest::addColumn<QString>("ywyid");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    QTest::addColumn<int>("focus");
    QTest::newRow("no supplier") << ""
                                 << "W1"
                                 << "Y1"
                                 << "注意：缺少供应商!"
                                 << "请问供应商是谁？!" << int(HeaderField::Partner);
    QTest::newRow("no warehouse") << "S1"
                                  << ""
                                  << "Y1"
                                  << "注意：缺少仓库!"
                                  << "存放在哪个仓库里？" << int(HeaderField::Warehouse);
    QTest::newRow("no salesman") << "S1"
                                 << "W1"
                                 << ""
                                 << "注意：缺少业务员!"
                                 << "没有业务员吗？" << int(HeaderField::Salesman);
    QTest::newRow("supplier before warehouse") << ""
                                               << ""
                                               << ""
                                               << "注意：缺少供应商!"
                                               << "请问供应商是谁？!" << int(HeaderField::Partner);
    QTest::newRow("complete") << "S1"
                              << "W1"
                              << "Y1"
                              << ""
                              << "" << int(HeaderField::None);
}

// The memo takes no more characters than its column holds: a longer one is refused whole.
void TestPosting::memoLimit_data() {
    // The limit counts characters, not bytes. Thirty copies of one Chinese character pass just as
    // thirty Latin letters do, and 31 of anything is refused.
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("30 characters") << QString(30, QLatin1Char('x')) << true;
    QTest::newRow("30 Chinese characters") << QString(30, QChar(0x5907)) << true;
    QTest::newRow("31 characters") << QString(31, QLatin1Char('x')) << false;
}

void TestPosting::memoLimit() {
    QFETCH(QString, memo);
    QFETCH(bool, accepted);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(s.newDocument().ok());
    // A valid memo is set first, so a refused one can be seen to leave the earlier value in place
    // rather than cut it short or clear it.
    QVERIFY(s.setMemo(QStringLiteral("首批")));
    QCOMPARE(s.setMemo(memo), accepted);
    QCOMPARE(s.document().header.memo, accepted ? memo : QStringLiteral("首批"));
}

void TestPosting::checkHeader() {
    QFETCH(QString, gysid);
    QFETCH(QString, ckid);
    QFETCH(QString, ywyid);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    QFETCH(int, focus);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(s.newDocument().ok());
    s.setPartner(gysid);
    s.setWarehouse(ckid);
    s.setSalesman(ywyid);
    // checkHeader only reports. The refusals below come from enterLines and addLine running the
    // same check themselves.
    const frame::Prompt p = s.checkHeader();
    QCOMPARE(p.detail, detail);
    QCOMPARE(p.main, main);
    QCOMPARE(int(p.focus), focus);
    const frame::Result entered = s.enterLines();
    const frame::Result added = s.addLine();
    // A complete header gives an empty detail. Line entry then opens and addLine adds the first,
    // blank line.
    if (detail.isEmpty()) {
        QVERIFY(entered.ok());
        QVERIFY(added.ok());
        QCOMPARE(s.document().lines.size(), 1);
        return;
    }
    QCOMPARE(p.title, QStringLiteral("KVZ商务提示！"));
    QCOMPARE(entered.status, frame::Result::Status::Refused);
    QCOMPARE(added.status, frame::Result::Status::Refused);
    // A refused header check leaves the session in New with no lines, so the user can fill in the
    // missing field and try again.
    QCOMPARE(s.state(), SessionState::New);
    QVERIFY(s.document().lines.isEmpty());
}

void TestPosting::numberingOnNew() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(s.newDocument().ok());
    // newDocument only proposes the next free number from what is stored. lx 1 and state 0 are the
    // purchase kind's type and the unposted state.
    QCOMPARE(s.document().header.rkdid, QStringLiteral("cgrk100000"));
    QCOMPARE(s.document().header.lx, 1);
    QCOMPARE(s.document().header.zt, 0);
    QCOMPARE(s.document().header.kjqj, 1);
    QVERIFY(s.cancel().ok());
    // Cancelling the first new document stored nothing, so this save still uses the number ending
    // in 100000.
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 1}})
                .ok());
    QVERIFY(s.newDocument().ok());
    QCOMPARE(s.document().header.rkdid, QStringLiteral("cgrk100001"));
    QVERIFY(s.cancel().ok());
    // Cancelling a new document writes nothing and shows the last document again.
    QCOMPARE(s.document().header.rkdid, QStringLiteral("cgrk100000"));
    // Exactly one header row proves the cancelled proposal ending in 100001 was never written.
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH")).toInt(), 1);
}

void TestPosting::modifyThenCancelRestoresEverything() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 5}, {QStringLiteral("P03"), 4}})
                .ok());
    // The snapshot is taken after the save, so it is the state that cancelling a modify must bring
    // back exactly.
    const QString before = snapshot(f.db());
    QVERIFY(s.modify().ok());
    QCOMPARE(s.state(), SessionState::Modify);
    // During a modify the header is locked and only the lines can change.
    QVERIFY(!s.buttons().headerWritable);
    // The information strip shows the old document taken out.
    QCOMPARE(s.info(0).stock, 0.0);
    QCOMPARE(s.info(0).unsettled, 0.0);
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 9));
    QVERIFY(s.deleteLine(1).ok());
    QVERIFY(doctest::addLines(s, {{QStringLiteral("P04"), 2}}).ok());
    QVERIFY(s.cancel().ok());
    QCOMPARE(s.state(), SessionState::Browse);
    // An edited quantity, a deleted line and an added line are all discarded by cancel. The
    // database matches the snapshot, and the stored lines are read back into the view.
    QCOMPARE(snapshot(f.db()), before);
    QCOMPARE(s.document().lines.size(), 2);
    QCOMPARE(s.document().lines.at(0).sl, 5.0);
    QCOMPARE(s.info(0).stock, 5.0);
    // Unsettled 60 is P01 5 × 10 plus P03 4 × 2.5.
    QCOMPARE(s.info(0).unsettled, 60.0);
}

void TestPosting::modifyFiveToThreeNetsMinusTwo() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 5}})
                .ok());
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 5.0);
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 50.0);
    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 3));
    // Saving a modify keeps the document's number and replaces its effects. The 5 units and 50 are
    // taken out and 3 units and 30 are put in, so stock, period-1 ledger and supplier balance all
    // move by −2 and −20.
    QVERIFY(s.save().ok());
    QCOMPARE(s.document().header.rkdid, QStringLiteral("cgrk100000"));
    QCOMPARE(s.document().header.totalJE, 30.0);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 3.0);
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P01"), QStringLiteral("rksl")), 3.0);
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P01"), QStringLiteral("rkje")),
             30.0);
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 30.0);
    // One stored line shows the old line was replaced, not kept next to the new one.
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM rukud")).toInt(), 1);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// While modifying, the quantity check sees stock without the old lines: a return of 1 is
// refused when the document itself brought the only stock.
void TestPosting::modifyChecksSeeOldLinesTakenOut() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 5}})
                .ok());
    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    int row = -1;
    QVERIFY(s.addLine(&row).ok());
    QVERIFY(doctest::setCell(s, row, LineModel::Spid, QStringLiteral("P01")));
    // Stock without this document's own 5 is 0, so even −1 is refused. The setter returns false
    // and the reason is left in the line model's lastError.
    QVERIFY(!doctest::setCell(s, row, LineModel::Sl, -1));
    QCOMPARE(s.lines()->lastError(), QStringLiteral("库存数量不够!"));
    QVERIFY(s.cancel().ok());
    // In the browse state the 5 are in stock, so a new document may return 5.
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), -5}})
                .ok());
    // Once the −5 document is saved, stock goes from 5 to 0.
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 0.0);
}

// 修改 then 保存 writes the lines as edited: a changed product, a changed quantity, a deleted
// line, an added line and an unchanged line.
void TestPosting::modifyWritesTheEditedLines() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 1},
                              {QStringLiteral("P02"), 2},
                              {QStringLiteral("P03"), 3},
                              {QStringLiteral("P04"), 4}})
                .ok());
    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    // Edits in one modify: row 0 changes product from P01 to P05, row 2 (P03) goes from 3 to 7,
    // row 1 (P02) is deleted, and a new P02 line is appended.
    QVERIFY(doctest::setCell(s, 0, LineModel::Spid, QStringLiteral("P05")));
    QVERIFY(doctest::setCell(s, 2, LineModel::Sl, 7));
    QVERIFY(s.deleteLine(1).ok());
    QVERIFY(doctest::addLines(s, {{QStringLiteral("P02"), 6}}).ok());
    // The edited lines are copied before the save, to check that the save reloads the same number
    // of lines it wrote.
    const QVector<DocumentLine> edited = s.document().lines;
    QVERIFY(s.save().ok());
    QStringList stored;
    QSqlQuery q =
        store::exec(f.db(), QStringLiteral("SELECT HID, SPID, CKID, SL, JG, JE FROM rukud "
                                           "WHERE RKDID='cgrk100000' ORDER BY HID"));
    while (q.next())
        stored << QStringLiteral("%1 %2 %3 %4 %5 %6")
                      .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
    // Surviving lines keep their ids 1, 3 and 4. Deleted id 2 is not reused, and the added line
    // takes 5, one past the highest id. Each amount is the quantity times the product's default
    // price: P05 0.1, P03 2.5, P04 100, P02 20.
    QCOMPARE(
        stored,
        (QStringList{QStringLiteral("1 P05 W1 1 0.1 0.1"), QStringLiteral("3 P03 W1 7 2.5 17.5"),
                     QStringLiteral("4 P04 W1 4 100 400"), QStringLiteral("5 P02 W1 6 20 120")}));
    QCOMPARE(s.document().lines.size(), edited.size());
    // P01 drops to 0 because its line became P05. P02 is 6 because the deleted line's 2 is taken
    // out and the new line's 6 is put in.
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 0.0);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P02")), 6.0);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P05")), 1.0);
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 0.1 + 17.5 + 400 + 120);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// A kill between 修改 and 保存: the session is gone without 取消. Stock, ledger and balance
// still match the stored documents.
void TestPosting::nothingWrittenBetweenModifyAndSave() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QString before;
    {
        DocumentSession s(purchase(), f.ctx());
        s.open();
        QVERIFY(doctest::saveNew(s, QStringLiteral("S2"), QStringLiteral("W2"),
                                 {{QStringLiteral("P02"), 4}})
                    .ok());
        before = snapshot(f.db());
        QVERIFY(s.modify().ok());
        QVERIFY(s.enterLines().ok());
        QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 1));
        // Even with an edited cell and the old document's effects shown as taken out, the database
        // is unchanged while the modify is open.
        QCOMPARE(snapshot(f.db()), before);
    }
    // After the session is gone the stored effects still stand, so nothing needs restoring when a
    // modify is abandoned.
    QCOMPARE(snapshot(f.db()), before);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

void TestPosting::voidTakesOutOnce() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 5}})
                .ok());
    // Two documents: the one ending in 100000 with 5 units and the one ending in 100001 with 2.
    // Voiding the first should leave only the second's effects.
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 2}})
                .ok());
    QVERIFY(s.first().ok());
    const frame::Prompt question = s.voidQuestion();
    QCOMPARE(question.title, QStringLiteral("警告！"));
    QCOMPARE(question.detail, QStringLiteral("注意：作废后该单据再不能修改!"));
    QCOMPARE(question.main, QStringLiteral("真的要作废该单据吗？ 请确认!"));
    QVERIFY(s.voidDocument().ok());
    // State 4 marks a voided document. It is written to the header and to each of the document's
    // lines, and this document has one line.
    QCOMPARE(s.document().header.zt, 4);
    QCOMPARE(
        store::scalar(
            f.db(), QStringLiteral("SELECT COUNT(*) FROM rukud WHERE RKDID='cgrk100000' AND ZT=4"))
            .toInt(),
        1);
    // The 5 units, the period-1 ledger quantity and the 50 of unsettled balance are taken out
    // once. What remains are the second document's 2 units and 20.
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 2.0);
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P01"), QStringLiteral("rksl")), 2.0);
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 20.0);
    const ButtonStates b = s.buttons();
    QVERIFY(!b.modify);
    QVERIFY(!b.voidDocument);
    QVERIFY(!b.settle);
    // Again: through the session nothing happens, through the posting it is refused.
    QCOMPARE(s.voidDocument().status, frame::Result::Status::Nothing);
    const frame::Result again = voidDocument(f.ctx(), purchase(), QStringLiteral("cgrk100000"));
    QCOMPARE(again.status, frame::Result::Status::Failed);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 2.0);
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 20.0);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// The document in each row costs 100.00: one P04 at 100. prepaid is what the supplier has paid in
// advance, and −1 asks for three payments that add up to 100.
void TestPosting::settle_data() {
    QTest::addColumn<double>("prepaid");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("99.99 for 100.00") << 99.99 << false;
    QTest::newRow("exactly 100.00") << 100.0 << true;
    // Prepaid and total are compared at the fen: both show as 100.00. The tolerance before
    // (a millionth of a yuan) refused this.
    QTest::newRow("99.996 for 100.00") << 99.996 << true;
    QTest::newRow("99.994 for 100.00") << 99.994 << false;
    QTest::newRow("100.00 paid in three parts") << -1.0 << true;
    QTest::newRow("more than enough") << 250.0 << true;
}

void TestPosting::settle() {
    QFETCH(double, prepaid);
    QFETCH(bool, accepted);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    // 33.3 + 33.3 + 33.4 in doubles need not be exactly 100, which is why the sum is compared at
    // the fen. prepaid is then set to 100 for the balance check below.
    if (prepaid < 0) {
        f.pay(QStringLiteral("S3"), 33.3);
        f.pay(QStringLiteral("S3"), 33.3);
        f.pay(QStringLiteral("S3"), 33.4);
        prepaid = 100;
    } else {
        f.pay(QStringLiteral("S3"), prepaid);
    }
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S3"), QStringLiteral("W1"),
                             {{QStringLiteral("P04"), 1}})
                .ok());
    // A new, unsettled document allows settlement. The check against the prepaid amount happens
    // only in settleQuestion and settle.
    QVERIFY(s.buttons().settle);
    const QString before = snapshot(f.db());
    const frame::Result question = s.settleQuestion();
    if (!accepted) {
        QCOMPARE(question.status, frame::Result::Status::Refused);
        QCOMPARE(question.prompt.title, QStringLiteral("Orvanta提示 ！"));
        QCOMPARE(question.prompt.detail, QStringLiteral("注意：当前预付款少于结算所需金额!"));
        QCOMPARE(question.prompt.main, QStringLiteral("余额少于0!"));
        // Settling anyway (another workstation's view) is refused inside the transaction.
        QCOMPARE(s.settle().status, frame::Result::Status::Refused);
        QCOMPARE(snapshot(f.db()), before);
        return;
    }
    QVERIFY(question.ok());
    QCOMPARE(question.prompt.title, QStringLiteral("结算确认！"));
    QCOMPARE(question.prompt.detail, QStringLiteral("注意：结算后该单据再不能修改!"));
    QCOMPARE(question.prompt.main, QStringLiteral("结算金额为  100元 请确认!"));
    QVERIFY(s.settle().ok());
    QCOMPARE(s.document().header.zt, 1);
    QCOMPARE(s.document().header.sfjs, 1);
    // Settling takes the document's total from the prepaid amount and clears the unsettled
    // balance. With 250 paid, 150 remains.
    QVERIFY(qAbs(f.prepaid(QStringLiteral("S3")) - (prepaid - 100)) < 1e-9);
    QVERIFY(qAbs(f.unsettled(QStringLiteral("S3"))) < 1e-9);
    // A settled document, state 1, can no longer be settled, modified or voided.
    QVERIFY(!s.buttons().settle);
    QVERIFY(!s.buttons().modify);
    QVERIFY(!s.buttons().voidDocument);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

void TestPosting::importOrder_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("import then cancel") << false;
    QTest::newRow("import then save") << true;
}

void TestPosting::importOrder() {
    QFETCH(bool, save);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    // Each order row is product, quantity, price. The first order is P01 4 at 9 and P03 10 at 2,
    // giving 14 units and 56.
    f.order(QStringLiteral("cgyd100000"), QStringLiteral("S2"), QStringLiteral("W3"),
            {{QStringLiteral("P01"), 4, 9}, {QStringLiteral("P03"), 10, 2}});
    f.order(QStringLiteral("cgyd100001"), QStringLiteral("S1"), QStringLiteral("W1"),
            {{QStringLiteral("P02"), 1, 20}});
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(s.newDocument().ok());
    QVERIFY(s.buttons().importOrder);
    // openOrdersQuery gives the SQL for the orders that can still be imported. Its first column is
    // the order number.
    QSqlQuery open = store::exec(f.db(), s.openOrdersQuery());
    QStringList listed;
    while (open.next())
        listed << open.value(0).toString();
    // The newest first.
    QCOMPARE(listed, (QStringList{QStringLiteral("cgyd100001"), QStringLiteral("cgyd100000")}));

    QVERIFY(s.importOrder(QStringLiteral("cgyd100000")).ok());
    const Document& d = s.document();
    // Importing copies the order's supplier, warehouse and salesman into the new header and its
    // lines into the document, numbered 1 and 2 with product names looked up.
    QCOMPARE(d.header.gysid, QStringLiteral("S2"));
    QCOMPARE(d.header.ckid, QStringLiteral("W3"));
    QCOMPARE(d.header.ywyid, QStringLiteral("Y1"));
    QCOMPARE(d.lines.size(), 2);
    // The order's prices are kept, not the products' prices.
    QCOMPARE(d.lines.at(0).jg, 9.0);
    QCOMPARE(d.lines.at(0).je, 36.0);
    QCOMPARE(d.lines.at(1).hid, 2);
    QCOMPARE(d.lines.at(1).spm, QStringLiteral("铅笔"));
    QCOMPARE(d.header.totalSL, 14.0);
    QCOMPARE(d.header.totalJE, 56.0);
    // The import itself marks nothing. The order stays open until the document is saved.
    QCOMPARE(f.status(QStringLiteral("cgyd100000")), 0);

    if (!save) {
        QVERIFY(s.cancel().ok());
        QCOMPARE(f.status(QStringLiteral("cgyd100000")), 0);
        // A cancelled import leaves no header row, no stock and an open order, so it can be
        // imported again later.
        QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH")).toInt(), 0);
        QCOMPARE(f.stock(QStringLiteral("W3"), QStringLiteral("P01")), 0.0);
        // A new document no longer carries the cancelled import.
        QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                                 {{QStringLiteral("P01"), 1}})
                    .ok());
        // The next new document does not carry the cancelled import, so saving it leaves the order
        // open.
        QCOMPARE(f.status(QStringLiteral("cgyd100000")), 0);
        return;
    }
    QVERIFY(s.enterLines().ok());
    QVERIFY(s.save().ok());
    // Saving marks the imported order with status 3 and leaves the other order at 0. Stock of P01
    // in W3 and supplier S2's balance get the order's 4 units and 56.
    QCOMPARE(f.status(QStringLiteral("cgyd100000")), 3);
    QCOMPARE(f.status(QStringLiteral("cgyd100001")), 0);
    QCOMPARE(f.stock(QStringLiteral("W3"), QStringLiteral("P01")), 4.0);
    QCOMPARE(f.unsettled(QStringLiteral("S2")), 56.0);
    // No longer offered, and not importable by number.
    QCOMPARE(store::scalar(f.db(), s.openOrdersQuery()).toString(), QStringLiteral("cgyd100001"));
    QVERIFY(s.newDocument().ok());
    QCOMPARE(s.importOrder(QStringLiteral("cgyd100000")).status, frame::Result::Status::Nothing);
    QVERIFY(s.document().lines.isEmpty());
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// The chosen orders live with the document: two imports into one document mark both, and a
// modify keeps the order's lines appended to the old ones with totals over all lines.
void TestPosting::importKeepsTheChosenOrders() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    f.order(QStringLiteral("cgyd100000"), QStringLiteral("S1"), QStringLiteral("W1"),
            {{QStringLiteral("P01"), 2, 10}});
    f.order(QStringLiteral("cgyd100001"), QStringLiteral("S1"), QStringLiteral("W1"),
            {{QStringLiteral("P02"), 1, 20}});
    f.order(QStringLiteral("cgyd100002"), QStringLiteral("S1"), QStringLiteral("W1"),
            {{QStringLiteral("P03"), 4, 1}});
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(s.newDocument().ok());
    QVERIFY(s.importOrder(QStringLiteral("cgyd100000")).ok());
    QVERIFY(s.importOrder(QStringLiteral("cgyd100001")).ok());
    // Both imports save together and mark both orders. Total 40 is P01 2 × 10 plus P02 1 × 20.
    QVERIFY(s.save().ok());
    QCOMPARE(f.status(QStringLiteral("cgyd100000")), 3);
    QCOMPARE(f.status(QStringLiteral("cgyd100001")), 3);
    QCOMPARE(f.status(QStringLiteral("cgyd100002")), 0);
    QCOMPARE(s.document().header.totalJE, 40.0);

    QVERIFY(s.modify().ok());
    // Importing during a modify appends the third order's line after the two stored lines. The
    // total becomes 40 + 4 × 1 = 44.
    QVERIFY(s.importOrder(QStringLiteral("cgyd100002")).ok());
    QCOMPARE(s.document().lines.size(), 3);
    QCOMPARE(s.document().header.totalJE, 44.0);
    QVERIFY(s.save().ok());
    QCOMPARE(f.status(QStringLiteral("cgyd100002")), 3);
    // The modify's save replaces the document's effect on S1's balance: 40 out, 44 in, leaving 44
    // rather than 84.
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 44.0);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

void TestPosting::earlierPeriodVoidedChangesCurrentPeriod() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    {
        DocumentSession s(purchase(), f.ctx());
        s.open();
        QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                                 {{QStringLiteral("P01"), 5}})
                    .ok());
    }
    f.moveToPeriod(2);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    // Opening shows the last stored document, which still belongs to period 1.
    QCOMPARE(s.document().header.kjqj, 1);
    QVERIFY(s.voidDocument().ok());
    // Voiding in period 2 leaves period 1's ledger untouched. It writes a single period-2 row of
    // −5 and −50 that offsets the earlier receipt, while current stock goes back to 0.
    QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P01"), QStringLiteral("rksl")), 5.0);
    QCOMPARE(f.ledgerRows(2, QStringLiteral("W1"), QStringLiteral("P01")), 1);
    QCOMPARE(f.ledger(2, QStringLiteral("W1"), QStringLiteral("P01"), QStringLiteral("rksl")),
             -5.0);
    QCOMPARE(f.ledger(2, QStringLiteral("W1"), QStringLiteral("P01"), QStringLiteral("rkje")),
             -50.0);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 0.0);
}

void TestPosting::locate_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shown");
    // Each row is the number looked up and the number shown afterwards. The document ending in
    // 100001 is the last one saved, so every lookup that finds nothing leaves it on screen.
    QTest::newRow("existing") << "cgrk100000"
                              << "cgrk100000";
    // The other kind's document lives in the same header table with lx 2, yet it is not found from
    // the purchase session. Lookup is limited to this kind.
    QTest::newRow("another kind's number") << "qtrk100000"
                                           << "cgrk100001";
    QTest::newRow("unknown") << "cgrk100099"
                             << "cgrk100001";
    QTest::newRow("empty") << ""
                           << "cgrk100001";
    // The quote characters are matched as part of the number, so the lookup finds nothing. It
    // neither matches every row nor fails.
    QTest::newRow("quotes are only text") << "cgrk100000' OR '1'='1"
                                          << "cgrk100001";
    QTest::newRow("not a prefix match") << "cgrk10000"
                                        << "cgrk100001";
}

void TestPosting::locate() {
    QFETCH(QString, number);
    QFETCH(QString, shown);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::DocumentSpec other;
    other.number = QStringLiteral("qtrk100000");
    other.lx = 2;
    other.ckid = QStringLiteral("W1");
    // The other kind's document is inserted directly with the test builder before the session
    // opens.
    testsupport::Builder(f.db()).document(other);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 1}})
                .ok());
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 2}})
                .ok());
    const frame::Result o = s.locate(number);
    // ok() holds only when the number was found. A miss returns an empty prompt, so nothing is
    // shown to the user and the current document stays.
    QCOMPARE(o.ok(), number == shown);
    QCOMPARE(s.document().header.rkdid, shown);
    QVERIFY(o.prompt.isEmpty());
}

void TestPosting::navigationAndButtons() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    ButtonStates b = s.buttons();
    // With no stored documents there is nothing to move to, modify, settle or save. Only creating,
    // refreshing and locating are offered.
    QVERIFY(!b.first && !b.last && !b.modify && !b.settle && !b.save);
    QVERIFY(b.newDocument && b.refresh && b.locate);
    for (int i = 1; i <= 3; ++i)
        QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                                 {{QStringLiteral("P01"), double(i)}})
                    .ok());
    QCOMPARE(s.document().header.rkdid, QStringLiteral("cgrk100002"));
    b = s.buttons();
    // After three saves the last document is shown, so only backward movement is enabled.
    QVERIFY(b.first && b.previous && !b.next && !b.last);
    QVERIFY(b.modify && b.voidDocument && b.settle);
    QVERIFY(s.first().ok());
    QCOMPARE(s.document().header.rkdid, QStringLiteral("cgrk100000"));
    QVERIFY(s.atBeginning());
    // At the first document previous reports Nothing instead of failing, and the document stays.
    QCOMPARE(s.previous().status, frame::Result::Status::Nothing);
    QVERIFY(s.next().ok());
    QCOMPARE(s.document().header.rkdid, QStringLiteral("cgrk100001"));
    QCOMPARE(s.document().lines.at(0).sl, 2.0);
    b = s.buttons();
    // The middle document enables all four navigation buttons.
    QVERIFY(b.first && b.previous && b.next && b.last);
    QVERIFY(s.last().ok());
    QVERIFY(s.atEnd());

    // Editing: navigation off, edit buttons on.
    QVERIFY(s.newDocument().ok());
    b = s.buttons();
    // While a new document is being edited, navigation and the browse actions are off, and first()
    // reports Nothing without leaving the document.
    QVERIFY(!b.first && !b.next && !b.newDocument && !b.modify && !b.refresh && !b.locate);
    QVERIFY(b.save && b.cancel && b.addLine && b.deleteLine && b.importOrder && b.headerWritable);
    QCOMPARE(s.first().status, frame::Result::Status::Nothing);

    // 刷新 re-reads what another workstation changed.
    QVERIFY(s.cancel().ok());
    // This writes the header directly, as another workstation's change would. refresh then reads
    // the stored document again.
    store::exec(f.db(), QStringLiteral("UPDATE rukudH SET MEMO='改过' WHERE RKDID='cgrk100002'"));
    QVERIFY(s.refresh().ok());
    QCOMPARE(s.document().header.memo, QStringLiteral("改过"));
}

// A failure at any step of an action rolls the whole action back. The failure is injected by
// a trigger on one of the tables the action writes.
void TestPosting::failedActionChangesNothing_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("failingTable");
    QTest::addColumn<QString>("error");
    // YuRuKuH holds the order statuses, so it is a failing table only for the save rows, which
    // import an order. Void is not tried against YuRuKuH, and settle is tried only against the
    // supplier balance and the header.
    for (const char* table : {"KuCun", "jxc", "GonYinShang", "rukud", "rukudH", "YuRuKuH"}) {
        QTest::addRow("save new, %s fails", table) << "new" << table << "单据保存失败!";
        QTest::addRow("modify and save, %s fails", table) << "modify" << table << "单据保存失败!";
    }
    for (const char* table : {"KuCun", "jxc", "GonYinShang", "rukud", "rukudH"})
        QTest::addRow("void, %s fails", table) << "void" << table << "单据保存失败!";
    for (const char* table : {"GonYinShang", "rukudH"})
        QTest::addRow("settle, %s fails", table) << "settle" << table << "单据保存失败!";
}

void TestPosting::failedActionChangesNothing() {
    QFETCH(QString, action);
    QFETCH(QString, failingTable);
    QFETCH(QString, error);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    // The prepayment of 1000 lets the settle rows get past the balance check, so the failure comes
    // from the injected trigger and not from a refusal.
    f.pay(QStringLiteral("S1"), 1000);
    f.order(QStringLiteral("cgyd100000"), QStringLiteral("S1"), QStringLiteral("W1"),
            {{QStringLiteral("P02"), 3, 20}});
    DocumentSession s(purchase(), f.ctx());
    s.open();
    // Void and settle act on this stored document, the one ending in 100000, from the Browse
    // state.
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 5}})
                .ok());

    // The new and modify cases prepare unsaved edits that include an imported order, so the save
    // writes to every table in the list, including the order status.
    if (action == QLatin1String("new")) {
        QVERIFY(s.newDocument().ok());
        QVERIFY(s.importOrder(QStringLiteral("cgyd100000")).ok());
        QVERIFY(s.enterLines().ok());
        QVERIFY(doctest::addLines(s, {{QStringLiteral("P03"), 2}}).ok());
    } else if (action == QLatin1String("modify")) {
        QVERIFY(s.modify().ok());
        QVERIFY(s.importOrder(QStringLiteral("cgyd100000")).ok());
        QVERIFY(s.enterLines().ok());
        QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 7));
    }
    // The state, the line count and the snapshot are taken before the trigger exists, to compare
    // after the failed action.
    const QString before = snapshot(f.db());
    const SessionState state = s.state();
    const int lines = s.document().lines.size();
    // The trigger lives as long as this object. failing.reset() further down destroys it before
    // the snapshot is compared and before the retry.
    auto failing = std::make_unique<testsupport::FailingTable>(f.db(), failingTable);
    QSignalSpy told(frame::ChangeNotifier::of(f.db()), &frame::ChangeNotifier::changed);
    frame::Result o;
    if (action == QLatin1String("void"))
        o = s.voidDocument();
    else if (action == QLatin1String("settle"))
        o = s.settle();
    else
        o = s.save();
    // Every failing table yields the same user message. The database error, which includes the
    // trigger's text, is kept in technical.
    QCOMPARE(o.status, frame::Result::Status::Failed);
    QCOMPARE(o.error, error);
    QVERIFY(o.technical.contains(QStringLiteral("injected failure")));
    // A failed action keeps the session in the state it was in, New, Modify or Browse, with its
    // edits intact, so the user can retry without entering the lines again.
    QCOMPARE(s.state(), state);
    QCOMPARE(s.document().lines.size(), lines);
    // The writes before the failure were rolled back: nothing is told.
    QCOMPARE(told.count(), 0);
    failing.reset();
    QCOMPARE(snapshot(f.db()), before);
    QCOMPARE(inconsistencies(f.db()), QStringList());

    // The same action succeeds once the failure is gone, from the state it stayed in.
    if (action == QLatin1String("void"))
        QVERIFY(s.voidDocument().ok());
    else if (action == QLatin1String("settle"))
        QVERIFY(s.settle().ok());
    else
        QVERIFY(s.save().ok());
    // The retry from the kept state commits once, and its single notice names the table that
    // failed before.
    QCOMPARE(told.count(), 1);
    QVERIFY(told.at(0).at(0).value<frame::Changes>().touches(failingTable));
    QCOMPARE(inconsistencies(f.db()), QStringList());
    if (action == QLatin1String("new") || action == QLatin1String("modify"))
        QCOMPARE(f.status(QStringLiteral("cgyd100000")), 3);
}

// Another workstation settles the document (the settlement window takes no lock) while this
// one modifies it: the save is refused and takes nothing out twice.
void TestPosting::staleDocumentRefused() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    // The prepayment lets the other workstation's settlement of the 50 succeed.
    f.pay(QStringLiteral("S1"), 500);
    DocumentSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 5}})
                .ok());
    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 1));
    auto other = f.workstation();
    QVERIFY(other);
    // The settlement goes straight through the posting function on the second connection while
    // this session's modify is still open.
    QVERIFY(settleDocument(*other, purchase(), QStringLiteral("cgrk100000")).ok());
    const QString before = snapshot(f.db());
    // The save finds the stored state no longer matches what the modify started from, so it fails
    // with kStaleDocument and writes nothing. Taking out the old lines again would count them
    // twice.
    const frame::Result o = s.save();
    QCOMPARE(o.status, frame::Result::Status::Failed);
    QCOMPARE(o.error, kStaleDocument);
    QCOMPARE(snapshot(f.db()), before);
    QVERIFY(s.cancel().ok());
    // Cancel reads the stored document again and shows it settled.
    QCOMPARE(s.document().header.zt, 1);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// Two workstations press 新增 at once and get the same proposal; the second save takes the
// next number.
void TestPosting::twoWorkstationsProposeOneNumber() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    auto other = f.workstation();
    QVERIFY(other);
    DocumentSession a(purchase(), f.ctx());
    // The two sessions use separate connections from the same fixture, so neither sees the other's
    // unsaved proposal.
    DocumentSession b(purchase(), *other);
    a.open();
    b.open();
    QVERIFY(doctest::enterDocument(a, QStringLiteral("S1"), QStringLiteral("W1"),
                                   {{QStringLiteral("P01"), 1}})
                .ok());
    QVERIFY(doctest::enterDocument(b, QStringLiteral("S2"), QStringLiteral("W2"),
                                   {{QStringLiteral("P02"), 2}})
                .ok());
    QCOMPARE(a.document().header.rkdid, QStringLiteral("cgrk100000"));
    // Both proposals are computed from an empty table, so they are the same number.
    QCOMPARE(b.document().header.rkdid, QStringLiteral("cgrk100000"));
    QVERIFY(a.save().ok());
    QVERIFY(!a.lastSaveRenumbered());
    QVERIFY(b.save().ok());
    // The second save finds its proposed number taken and stores the document under the next free
    // number. lastSaveRenumbered reports this so the user can be told.
    QVERIFY(b.lastSaveRenumbered());
    QCOMPARE(a.document().header.rkdid, QStringLiteral("cgrk100000"));
    QCOMPARE(b.document().header.rkdid, QStringLiteral("cgrk100001"));
    // The renumbered document keeps its own supplier and its single line under the new number.
    QCOMPARE(b.document().header.gysid, QStringLiteral("S2"));
    QCOMPARE(
        store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM rukud WHERE RKDID='cgrk100001'"))
            .toInt(),
        1);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// Workstations in their own threads save new documents at the same time, all proposing
// numbers computed before the others saved: every save succeeds under its own number.
void TestPosting::concurrentSavesNeverShareANumber() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    constexpr int kWorkstations = 3;
    constexpr int kDocuments = 8;
    // One counter records failures from every thread: a connection that cannot open, and each save
    // that does not return ok. QVERIFY cannot be used inside a worker thread.
    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        store::LoginContext ctx;
        QString error;
        // Each thread opens its own connection through the account set and copies the main
        // context's state into it.
        if (!f.set().openHere(ctx, &error)) {
            ++failures;
            return;
        }
        ctx.state = f.ctx().state;
        {
            DocumentSession s(purchase(), ctx);
            s.open();
            for (int i = 0; i < kDocuments; ++i) {
                const frame::Result o =
                    doctest::saveNew(s, QStringLiteral("S%1").arg(id + 1), QStringLiteral("W1"),
                                     {{QStringLiteral("P01"), 1}, {QStringLiteral("P02"), 1}});
                if (!o.ok())
                    ++failures;
            }
        }
        f.set().closeHere(ctx);
    };
    std::vector<std::unique_ptr<QThread>> threads;
    // QThread::create runs the worker lambda with its id when the thread starts. Creating all
    // threads first and then starting them lets the saves overlap.
    for (int i = 0; i < kWorkstations; ++i)
        threads.emplace_back(QThread::create(worker, i));
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        QVERIFY(t->wait(120000));
    QCOMPARE(failures.load(), 0);
    // With 3 × 8 = 24 documents, 24 distinct numbers and 48 lines mean no two saves shared a
    // number and no lines were lost or duplicated.
    QCOMPARE(
        store::scalar(f.db(), QStringLiteral("SELECT COUNT(DISTINCT RKDID) FROM rukudH")).toInt(),
        kWorkstations * kDocuments);
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM rukud")).toInt(),
             2 * kWorkstations * kDocuments);
    // The numbers are contiguous from 100000, so the highest is 100000 + 24 − 1, formatted as the
    // purchase kind formats numbers.
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT MAX(RKDID) FROM rukudH")).toString(),
             formatNumber(purchase(), 100000 + kWorkstations * kDocuments - 1, {}));
    // P01 stock is 24, one unit from each document.
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")),
             double(kWorkstations * kDocuments));
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

// The session drives the other stock kinds by their descriptors alone: number, stock
// direction, ledger columns and partner balance.
void TestPosting::otherKindsAreConfigurations_data() {
    QTest::addColumn<int>("kindId");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("number");
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("ledgerColumn"); // empty: no ledger row is written
    QTest::addColumn<double>("customerUnsettled");
    // Every row starts from 10 of P01 in W1 and posts 4 units. Sales outbound leaves 6 and raises
    // customer K1's unsettled balance by 4 × 15. Its number has a longer format than the other
    // kinds.
    QTest::newRow("sales outbound") << int(KindId::SalesOutbound) << "K1"
                                    << "xsck100000001" << 6.0 << "xssl" << 4 * 15.0;
    QTest::newRow("other inbound") << int(KindId::OtherInbound) << ""
                                   << "qtrk100000" << 14.0 << "qtrksl" << 0.0;
    QTest::newRow("other outbound") << int(KindId::OtherOutbound) << ""
                                    << "qtck100000" << 6.0 << "qtcksl" << 0.0;
    // Opening stock adds to stock but writes no ledger row.
    QTest::newRow("opening stock") << int(KindId::OpeningStock) << ""
                                   << "qcjc100000" << 14.0 << "" << 0.0;
}

void TestPosting::otherKindsAreConfigurations() {
    QFETCH(int, kindId);
    QFETCH(QString, partner);
    QFETCH(QString, number);
    QFETCH(double, stock);
    QFETCH(QString, ledgerColumn);
    QFETCH(double, customerUnsettled);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), 10);
    const KindDescriptor& k = kind(KindId(kindId));
    // The opening stock kind is used only while the account set is disabled. The flag is cleared
    // both in the database and in the context the session reads.
    if (k.openingStock) {
        // Opening stock is entered while the account set is not enabled.
        testsupport::Builder(f.db()).enabled(false);
        f.ctx().state.enabled = false;
    }
    DocumentSession s(k, f.ctx());
    s.open();
    // An empty partner is passed for the kinds that take none.
    QVERIFY(doctest::saveNew(s, partner, QStringLiteral("W1"), {{QStringLiteral("P01"), 4}}).ok());
    QCOMPARE(s.document().header.rkdid, number);
    QCOMPARE(s.document().header.lx, k.lx);
    // The other-kind code saved in the header comes from the descriptor.
    QCOMPARE(s.document().header.qtrkcode, k.qtrkCode);
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), stock);
    if (ledgerColumn.isEmpty())
        QCOMPARE(f.ledgerRows(1, QStringLiteral("W1"), QStringLiteral("P01")), 0);
    else
        QCOMPARE(f.ledger(1, QStringLiteral("W1"), QStringLiteral("P01"), ledgerColumn), 4.0);
    QCOMPARE(
        store::scalar(f.db(), QStringLiteral("SELECT VJSJE FROM KeHu WHERE GYSID='K1'")).toDouble(),
        customerUnsettled);
    // No kind in these rows touches the supplier balance. Only the sales kind changes the customer
    // balance.
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 0.0);
    // Voiding takes it out again.
    QVERIFY(s.voidDocument().ok());
    // Voiding restores the 10 units and clears K1's balance for every row.
    QCOMPARE(f.stock(QStringLiteral("W1"), QStringLiteral("P01")), 10.0);
    QCOMPARE(
        store::scalar(f.db(), QStringLiteral("SELECT VJSJE FROM KeHu WHERE GYSID='K1'")).toDouble(),
        0.0);
}

void TestPosting::generatedDocumentsCannotChange_data() {
    QTest::addColumn<int>("kindId");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("changeable");
    // The other-kind code decides whether a document can change. Code 11 is by hand. Transfers
    // produce 12 for inbound and 14 for outbound, and those documents are locked.
    QTest::newRow("other inbound by hand") << int(KindId::OtherInbound) << 11 << true;
    QTest::newRow("other inbound of a transfer") << int(KindId::OtherInbound) << 12 << false;
    QTest::newRow("other outbound by hand") << int(KindId::OtherOutbound) << 11 << true;
    QTest::newRow("other outbound of a transfer") << int(KindId::OtherOutbound) << 14 << false;
}

void TestPosting::generatedDocumentsCannotChange() {
    QFETCH(int, kindId);
    QFETCH(int, code);
    QFETCH(bool, changeable);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const KindDescriptor& k = kind(KindId(kindId));
    testsupport::DocumentSpec spec;
    spec.headerTable = k.headerTable;
    spec.lineTable = k.lineTable;
    // The document is built directly in the kind's own tables under the kind's first number. The
    // session's open then shows it as the current document.
    spec.number = k.prefix + QStringLiteral("100000");
    spec.lx = k.lx;
    spec.ckid = QStringLiteral("W1");
    spec.ywyid = QStringLiteral("Y1");
    spec.qtrkcode = code;
    spec.memo = QStringLiteral("调拔单 zk100000");
    spec.lines = {{QStringLiteral("P01"), 3, 1}};
    testsupport::Builder(f.db()).document(spec);
    DocumentSession s(k, f.ctx());
    s.open();
    QCOMPARE(s.document().header.qtrkcode, code);
    const QString before = snapshot(f.db());
    // checkChangeable runs only the check that modify and voidDocument rely on, without changing
    // the state.
    const frame::Result check = s.checkChangeable();
    QCOMPARE(check.ok(), changeable);
    if (changeable) {
        // A hand-entered document opens for modify and cancels normally.
        QVERIFY(s.modify().ok());
        QVERIFY(s.cancel().ok());
        return;
    }
    QCOMPARE(check.prompt.title, QStringLiteral("警告！"));
    QCOMPARE(check.prompt.detail, QStringLiteral("注意：转库生成的单据不能修改!"));
    QCOMPARE(check.prompt.main, QString());
    // The locked document refuses both modify and void. The session stays in Browse and the
    // database is unchanged.
    QCOMPARE(s.modify().status, frame::Result::Status::Refused);
    QCOMPARE(s.voidDocument().status, frame::Result::Status::Refused);
    QCOMPARE(s.state(), SessionState::Browse);
    QCOMPARE(snapshot(f.db()), before);
}

// The test runs without a GUI application object. The moc output for the Q_OBJECT test class is
// included from this file.
QTEST_GUILESS_MAIN(TestPosting)
#include "tst_posting.moc"
