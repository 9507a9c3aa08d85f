// Payment and receipt vouchers through their session: numbering, 保存 adding the total to
// the party's prepaid amount, 修改 then 保存 or 取消, 作废 once, the save checks, a receipt
// started from a sales outbound, navigation, one transaction per action and two
// workstations.

#include "documents/numbering.h"
#include "frame/core/changes.h"
#include "funds/voucherposting.h"
#include "funds/vouchersession.h"
#include "store/sql.h"
#include "tests/funds/fundsfixture.h"
#include "tests/support/engines.h"

#include <QSignalSpy>
#include <QtTest>

using namespace funds;
using doctest::DocFixture;
using documents::PartnerTable;
using documents::SessionState;
using fundstest::VoucherLines;

namespace {

// Shorthand for the payment kind, used where a test needs no receipt row.
const VoucherKind& payment() {
    return voucherKind(VoucherKindId::Payment);
}

// Data rows carry the kind as an int. This casts it back to VoucherKindId and looks up the kind's
// descriptor.
const VoucherKind& kindOf(int id) {
    return voucherKind(VoucherKindId(id));
}

// The party of a kind in the fixture: supplier S1 for payments, customer K1 for receipts.
QString partyOf(const VoucherKind& kind) {
    // Every kind other than Payment maps to K1, so receipts use the customer from the fixture.
    return kind.id == VoucherKindId::Payment ? QStringLiteral("S1") : QStringLiteral("K1");
}

// Reads the party's prepaid amount from the database through fundstest::prepaidOf, using the
// kind's partner table. It therefore checks what 保存 or 作废 actually wrote, not what the session
// shows.
double prepaid(const DocFixture& f, const VoucherKind& kind) {
    return fundstest::prepaidOf(f.db(), kind.rows().partner, partyOf(kind));
}

// Edits the Amount cell as the grid would, so the model's entry checks apply. It returns setData's
// result, which is false when the model refuses the value or is not editable.
bool setAmount(VoucherSession& s, int row, const QVariant& amount) {
    VoucherLineModel* m = s.lines();
    return m->setData(m->index(row, VoucherLineModel::Amount), amount);
}

// The voucher of the examples: two lines, 300 and 200.
const VoucherLines kFiveHundred{{QStringLiteral("商品款"), 300}, {QStringLiteral("运费"), 200}};

// A fresh account set and an opened voucher session of one kind on it.
struct Desk {
    // Declared first, so the fixture is built before s, which takes f.ctx(). Members are
    // initialised in declaration order whatever the initialiser list says, so moving this field
    // below s would hand s an unbuilt context.
    DocFixture f;
    const VoucherKind& k;
    // Destroyed before f, because members are destroyed in reverse order. A session still open at
    // the end of a test therefore goes away while its database is still there.
    VoucherSession s;

    // The kind defaults to Payment. The session is opened only on a valid fixture; each test still
    // checks the fixture itself with REQUIRE_ACCOUNT_SET before using it.
    explicit Desk(int kind = int(VoucherKindId::Payment))
        : f(testsupport::globalEngine()), k(kindOf(kind)), s(k, f.ctx()) {
        if (f.isValid())
            s.open();
    }
};

// A shared data function that adds one row per kind under the column "kind". Tests whose steps are
// the same for payments and receipts use it.
void bothKinds() {
    QTest::addColumn<int>("kind");
    QTest::newRow("payment") << int(VoucherKindId::Payment);
    QTest::newRow("receipt") << int(VoucherKindId::Receipt);
}

} // namespace

// QtTest runs each private slot as a test function. A slot with a matching _data function runs
// once per data row, and every test also runs once per global row from initTestCase_data.
class TestVouchers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void numbering_data();
    void numbering();
    void saveAddsToPrepaid_data();
    void saveAddsToPrepaid();
    void modifyThenSaveOrCancel_data();
    void modifyThenSaveOrCancel();
    void nothingWrittenBetweenModifyAndSave();
    void voidTakesOutOnce_data();
    void voidTakesOutOnce();
    void saveChecks_data();
    void saveChecks();
    void checkHeader_data();
    void checkHeader();
    void headerEdits();
    void lineEntry_data();
    void lineEntry();
    void receiptFromSalesOutbound();
    void navigationAndButtons();
    void locate_data();
    void locate();
    void changedElsewhereRefused_data();
    void changedElsewhereRefused();
    void failedActionChangesNothing_data();
    void failedActionChangesNothing();
    void twoWorkstationsProposeOneNumber();
};

// Adds the global rows. Every test function below therefore runs once for each engine row,
// combined with its own rows.
void TestVouchers::initTestCase_data() {
    testsupport::addEngineRows();
}

// Each row gives the first proposed number, the one after it once the first is saved, and the
// kind's lock name followed by its right code.
void TestVouchers::numbering_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("lockAndRight");
    QTest::newRow("payment") << int(VoucherKindId::Payment) << "fkd100000"
                             << "fkd100001"
                             << "fkd108";
    QTest::newRow("receipt") << int(VoucherKindId::Receipt) << "skd1000000"
                             << "skd1000001"
                             << "skd109";
}

// The proposal is made at 新增 but is only used up by 保存. Cancelling keeps the number free, so the
// first saved voucher still gets "first", and only the next 新增 moves on to "second".
void TestVouchers::numbering() {
    QFETCH(int, kind);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, lockAndRight);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const VoucherKind& k = kindOf(kind);
    // The lock name and right code are joined and compared as one string. Payment gives "fkd108"
    // and receipt gives "skd109".
    QCOMPARE(k.rows().lockName + k.rows().rightCode, lockAndRight);
    VoucherSession s(k, f.ctx());
    s.open();
    // On a fresh account set, open() finds no voucher to show.
    QVERIFY(s.voucher().isEmpty());
    QVERIFY(s.newVoucher().ok());
    QCOMPARE(s.voucher().header.fkdid, first);
    QCOMPARE(s.voucher().header.rq, QDate(2026, 1, 15));
    QCOMPARE(s.voucher().header.zt, 0);
    // Cancelling a new voucher writes nothing.
    QVERIFY(s.cancel().ok());
    QVERIFY(s.voucher().isEmpty());
    // Counting rows in the header table proves that 新增 followed by 取消 wrote no header.
    QCOMPARE(
        store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(k.rows().headerTable))
            .toInt(),
        0);
    // saveNewVoucher enters and saves one line of 10. The saved voucher keeps the number proposed
    // at 新增.
    QVERIFY(fundstest::saveNewVoucher(s, partyOf(k), {{QStringLiteral("商品款"), 10}}).ok());
    QCOMPARE(s.voucher().header.fkdid, first);
    QVERIFY(s.newVoucher().ok());
    // Once the first number is stored, the next proposal moves on by one, for example from
    // fkd100000 to fkd100001.
    QCOMPARE(s.voucher().header.fkdid, second);
}

void TestVouchers::saveAddsToPrepaid_data() {
    bothKinds();
}

// Builds a voucher by hand: party, person, memo and the two lines of kFiveHundred. It then checks
// the 500 total in the session, in the footer in capitals, and in the grid footer, before and
// after 保存.
void TestVouchers::saveAddsToPrepaid() {
    QFETCH(int, kind);
    Desk d(kind);
    auto& [f, k, s] = d;
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(s.newVoucher().ok());
    QVERIFY(s.setParty(partyOf(k)));
    QVERIFY(s.setPerson(QStringLiteral("Y1")));
    QVERIFY(s.setMemo(QStringLiteral("一月货款")));
    QVERIFY(s.enterLines().ok());
    QVERIFY(fundstest::addVoucherLines(s, kFiveHundred).ok());
    QCOMPARE(s.voucher().header.totalJE, 500.0);
    QCOMPARE(s.footer().text, QStringLiteral("合计: 伍佰元整"));
    QCOMPARE(s.lines()->footerText(VoucherLineModel::Amount), QStringLiteral("500"));
    // The spy is made right before 保存, so its count covers that save only. Exactly one change
    // notice must arrive, and it must name the party's partner table.
    QSignalSpy told(frame::ChangeNotifier::of(f.db()), &frame::ChangeNotifier::changed);
    QVERIFY(s.save().ok());
    QCOMPARE(s.state(), SessionState::Browse);
    QCOMPARE(told.count(), 1);
    QVERIFY(told.at(0).at(0).value<frame::Changes>().touches(
        documents::partnerTableName(k.rows().partner)));

    // The party starts at 0 on a fresh account set, so a prepaid amount of 500 equals the voucher
    // total. The unsettled amount stays 0, because a voucher touches prepaid only.
    QCOMPARE(prepaid(f, k), 500.0);
    QCOMPARE(fundstest::unsettledOf(f.db(), k.rows().partner, partyOf(k)), 0.0);
    const VoucherHeader& h = s.voucher().header;
    QVERIFY(s.voucher().stored);
    QCOMPARE(h.gysid, partyOf(k));
    QCOMPARE(h.skyid, QStringLiteral("Y1"));
    QCOMPARE(h.skym, QStringLiteral("张三"));
    QCOMPARE(h.zdyid, QStringLiteral("001"));
    QCOMPARE(h.zdym, QStringLiteral("system"));
    QCOMPARE(h.memo, QStringLiteral("一月货款"));
    QCOMPARE(h.totalJE, 500.0);
    QCOMPARE(h.rq, QDate(2026, 1, 15));
    QCOMPARE(s.voucher().lines.size(), 2);
    // Line ids follow entry order from 1, so the second line (运费, 200) has hid 2.
    QCOMPARE(s.voucher().lines.at(1).hid, 2);
    QCOMPARE(s.voucher().lines.at(1).fkxm, QStringLiteral("运费"));
    QCOMPARE(s.voucher().lines.at(1).je, 200.0);
    // As stored: status 0, not settled, the total.
    QCOMPARE(
        store::scalar(
            f.db(),
            QStringLiteral("SELECT ZT + 10 * sfjs FROM %1 WHERE FKDID=?").arg(k.rows().headerTable),
            {h.fkdid})
            .toInt(),
        0);
    // The session's balances read the new prepaid amount back, and inconsistencies() returns an
    // empty list when the account set's totals agree.
    const PartyBalances b = s.balances();
    QVERIFY(b.hasParty);
    QCOMPARE(b.prepaid, 500.0);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// 300 + 200 saved (prepaid 500); modified to 450: 保存 leaves 450, 取消 leaves 500 and writes
// nothing. While modified the balances shown leave the old total out.
void TestVouchers::modifyThenSaveOrCancel_data() {
    // The same edit is made for each kind. "save" picks 保存 or 取消, and "expected" is the party's
    // prepaid amount afterwards.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("save");
    QTest::addColumn<double>("expected");
    QTest::newRow("payment, saved") << int(VoucherKindId::Payment) << true << 450.0;
    QTest::newRow("payment, cancelled") << int(VoucherKindId::Payment) << false << 500.0;
    QTest::newRow("receipt, saved") << int(VoucherKindId::Receipt) << true << 450.0;
    QTest::newRow("receipt, cancelled") << int(VoucherKindId::Receipt) << false << 500.0;
}

// Saves 300 + 200, then enters 修改. In Modify the header is closed: the button state says so and
// setParty refuses S2.
void TestVouchers::modifyThenSaveOrCancel() {
    QFETCH(int, kind);
    QFETCH(bool, save);
    QFETCH(double, expected);
    Desk d(kind);
    auto& [f, k, s] = d;
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(fundstest::saveNewVoucher(s, partyOf(k), kFiveHundred).ok());
    const QString number = s.voucher().header.fkdid;
    // A snapshot of the whole database, compared later to prove that nothing is written between 修改
    // and 保存 or 取消.
    const QString before = fundstest::snapshot(f.db());
    QVERIFY(s.modify().ok());
    QCOMPARE(s.state(), SessionState::Modify);
    QVERIFY(!s.buttons().headerWritable);
    QVERIFY(!s.setParty(QStringLiteral("S2")));
    // While modifying, the balances leave the voucher's own stored total out: 500 prepaid − 500
    // gives 0.
    QCOMPARE(s.balances().prepaid, 0.0);
    QVERIFY(s.enterLines().ok());
    // Row 1 goes from 200 to 150, so the total becomes 300 + 150 = 450 and the footer follows it.
    QVERIFY(setAmount(s, 1, 150));
    QCOMPARE(s.voucher().header.totalJE, 450.0);
    QCOMPARE(s.footer().text, QStringLiteral("合计: 肆佰伍拾元整"));
    // Nothing is written before 保存.
    QCOMPARE(fundstest::snapshot(f.db()), before);
    if (save) {
        QVERIFY(s.save().ok());
        QCOMPARE(s.voucher().header.totalJE, 450.0);
        QCOMPARE(s.voucher().lines.at(1).je, 150.0);
    } else {
        // 取消 reloads the stored voucher, so row 1 reads 200 again and the total is 500. The
        // snapshot shows that cancelling wrote nothing.
        QVERIFY(s.cancel().ok());
        QCOMPARE(fundstest::snapshot(f.db()), before);
        QCOMPARE(s.voucher().header.totalJE, 500.0);
        QCOMPARE(s.voucher().lines.at(1).je, 200.0);
    }
    QCOMPARE(s.state(), SessionState::Browse);
    QCOMPARE(s.voucher().header.fkdid, number);
    // Saved: 500 − 500 + 450 = 450. Cancelled: still 500. Either way the session's own balances
    // must agree with the database.
    QCOMPARE(prepaid(f, k), expected);
    QCOMPARE(s.balances().prepaid, expected);
    // The line table still holds exactly two rows for the number, so saving a modified voucher
    // replaces its lines rather than adding more.
    QCOMPARE(store::scalar(
                 f.db(),
                 QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FKDID=?").arg(k.rows().lineTable),
                 {number})
                 .toInt(),
             2);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// A workstation that stops between 修改 and 保存 (the session is gone without either) leaves
// the account set as it was before 修改.
void TestVouchers::nothingWrittenBetweenModifyAndSave() {
    // The first session lives only inside its block. It saves one voucher of 500 for S1 and is
    // then destroyed.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    {
        VoucherSession s(payment(), f.ctx());
        s.open();
        QVERIFY(
            fundstest::saveNewVoucher(s, QStringLiteral("S1"), {{QStringLiteral("商品款"), 500}})
                .ok());
    }
    const QString before = fundstest::snapshot(f.db());
    {
        // A new session opens on the saved voucher. It modifies it, changes row 0, adds 运费 7 and
        // deletes row 0, then goes out of scope without 保存 or 取消.
        VoucherSession s(payment(), f.ctx());
        s.open();
        QVERIFY(s.modify().ok());
        QVERIFY(s.enterLines().ok());
        QVERIFY(setAmount(s, 0, 1));
        QVERIFY(fundstest::addVoucherLines(s, {{QStringLiteral("运费"), 7}}).ok());
        QVERIFY(s.deleteLine(0).ok());
    }
    // The snapshot and S1's prepaid of 500 are unchanged, so every edit before 保存 lives in the
    // session only.
    QCOMPARE(fundstest::snapshot(f.db()), before);
    QCOMPARE(f.prepaid(QStringLiteral("S1")), 500.0);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

void TestVouchers::voidTakesOutOnce_data() {
    bothKinds();
}

// Saves 500 and then 80, giving 580 prepaid. first() goes back to the 500 voucher, and 作废 should
// take out that voucher's 500 and nothing else.
void TestVouchers::voidTakesOutOnce() {
    QFETCH(int, kind);
    Desk d(kind);
    auto& [f, k, s] = d;
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(fundstest::saveNewVoucher(s, partyOf(k), kFiveHundred).ok());
    QVERIFY(fundstest::saveNewVoucher(s, partyOf(k), {{QStringLiteral("商品款"), 80}}).ok());
    QCOMPARE(prepaid(f, k), 580.0);
    QVERIFY(s.first().ok());
    // The confirmation text is fetched from the session before 作废 is carried out.
    const frame::Prompt question = s.voidQuestion();
    QCOMPARE(question.title, QStringLiteral("警告！"));
    QCOMPARE(question.detail, QStringLiteral("注意：作废后该单据再不能修改!"));
    QCOMPARE(question.main, QStringLiteral("真的要作废该单据吗？ 请确认!"));
    QVERIFY(s.buttons().voidDocument);
    QVERIFY(s.voidVoucher().ok());
    // After 作废 the header status is 4 and the prepaid amount is 580 − 500 = 80. 修改 and 作废 are
    // switched off; 新增 and printing stay on.
    QCOMPARE(s.voucher().header.zt, 4);
    QCOMPARE(prepaid(f, k), 80.0);
    const documents::ButtonStates b = s.buttons();
    QVERIFY(!b.modify);
    QVERIFY(!b.voidDocument);
    QVERIFY(b.newDocument && b.print);
    // Again: through the session nothing happens, through the posting it is refused.
    QCOMPARE(s.voidVoucher().status, frame::Result::Status::Nothing);
    QCOMPARE(s.modify().status, frame::Result::Status::Nothing);
    // The posting function, called directly with the number, checks the stored status. It fails
    // with kStaleVoucher and prepaid stays at 80.
    const frame::Result again = voidVoucher(f.ctx(), k, s.voucher().header.fkdid);
    QCOMPARE(again.status, frame::Result::Status::Failed);
    QCOMPARE(again.error, kStaleVoucher);
    QCOMPARE(prepaid(f, k), 80.0);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// 保存 refuses, in this order: no lines, a line without item, a line without amount (blank
// lines are dropped first), and a zero total. Refused saves write nothing and keep the edit.
void TestVouchers::saveChecks_data() {
    // "row" and "column" are the cell the refusal points at, or −1 when it points at none.
    // "savedLines" is how many lines a successful save keeps.
    QTest::addColumn<VoucherLines>("lines");
    QTest::addColumn<QString>("detail"); // empty: saved
    QTest::addColumn<QString>("main");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("savedLines");
    const int item = VoucherLineModel::Item;
    const int amount = VoucherLineModel::Amount;
    const QString noAmount = QStringLiteral("注意：金额不能为空!");
    const QString noItem = QStringLiteral("注意：付款项目不能为空!");
    const QString noLines = QStringLiteral("注意：缺少项目明细!");
    QTest::newRow("an item with amount 0") << VoucherLines{{QStringLiteral("商品款"), 0}}
                                           << noAmount << "忘记输入金额了!" << 0 << amount << 0;
    // 0.004 is below half a fen, 0.005, so it counts as a missing amount just like 0.
    QTest::newRow("an amount below half a fen")
        << VoucherLines{{QStringLiteral("商品款"), 0.004}} << noAmount << "忘记输入金额了!" << 0
        << amount << 0;
    // Only the second line lacks an amount, and the prompt points at row 1. The check reports the
    // offending row, not the first row.
    QTest::newRow("the second line without amount")
        << VoucherLines{{QStringLiteral("商品款"), 10}, {QStringLiteral("运费"), 0}} << noAmount
        << "忘记输入金额了!" << 1 << amount << 0;
    QTest::newRow("an amount without item")
        << VoucherLines{{QString(), 50}} << noItem << "忘记输入付款项目了!" << 0 << item << 0;
    // An item made only of spaces is refused like an empty one, so items are trimmed before the
    // check.
    QTest::newRow("an item of blanks is no item")
        << VoucherLines{{QStringLiteral("  "), 50}} << noItem << "忘记输入付款项目了!" << 0 << item
        << 0;
    QTest::newRow("no lines") << VoucherLines{} << noLines << "您的单据忘记输入明细了!" << -1 << -1
                              << 0;
    // A line with no item and a zero amount is dropped before the checks. A voucher holding only
    // such a line reports missing lines, not a missing item.
    QTest::newRow("only a blank line")
        << VoucherLines{{QString(), 0}} << noLines << "您的单据忘记输入明细了!" << -1 << -1 << 0;
    // Each line is complete, but 300 − 300 = 0, so the total check refuses the save.
    QTest::newRow("lines that cancel out")
        << VoucherLines{{QStringLiteral("商品款"), 300}, {QStringLiteral("退款"), -300}}
        << "注意：单据合计金额不能为零!"
        << "合计金额为零，请检查金额!" << -1 << -1 << 0;
    // Both blank lines are dropped without a prompt, so one line of 120 is saved.
    QTest::newRow("a blank line is dropped silently")
        << VoucherLines{{QString(), 0}, {QStringLiteral("商品款"), 120}, {QString(), 0}} << ""
        << "" << -1 << -1 << 1;
    // Negative lines are allowed as long as the total is not zero: 300 − 100 = 200 is saved with
    // both lines.
    QTest::newRow("a refund line within a positive total")
        << VoucherLines{{QStringLiteral("商品款"), 300}, {QStringLiteral("退款"), -100}} << ""
        << "" << -1 << -1 << 2;
}

// enterVoucher leaves the session in Line with the given lines. A refused 保存 must keep that state,
// and keep the database equal to the snapshot taken before it.
void TestVouchers::saveChecks() {
    QFETCH(VoucherLines, lines);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, savedLines);
    Desk d;
    auto& [f, k, s] = d;
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(fundstest::enterVoucher(s, QStringLiteral("S1"), QStringLiteral("Y1"), lines).ok());
    const QString before = fundstest::snapshot(f.db());
    const frame::Result o = s.save();
    if (detail.isEmpty()) {
        QVERIFY(o.ok());
        QCOMPARE(s.voucher().lines.size(), savedLines);
        // On success the whole total goes to S1's prepaid amount, for example 120 for the
        // blank-line row.
        QCOMPARE(f.prepaid(QStringLiteral("S1")), s.voucher().header.totalJE);
        return;
    }
    QCOMPARE(o.status, frame::Result::Status::Refused);
    QCOMPARE(o.prompt.title, QStringLiteral("KVZ商务提示！"));
    QCOMPARE(o.prompt.detail, detail);
    QCOMPARE(o.prompt.main, main);
    QCOMPARE(o.prompt.row, row);
    QCOMPARE(o.prompt.column, column);
    QCOMPARE(s.state(), SessionState::Line);
    QCOMPARE(fundstest::snapshot(f.db()), before);
}

// The header check before the lines: party, then person; both kinds use the supplier's
// words.
void TestVouchers::checkHeader_data() {
    // Receipts also report a missing party with the supplier wording. "focus" is the header field
    // the prompt puts the cursor on.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    QTest::addColumn<int>("focus");
    for (int kind : {int(VoucherKindId::Payment), int(VoucherKindId::Receipt)}) {
        const QString party = partyOf(kindOf(kind));
        const char* name = kind == int(VoucherKindId::Payment) ? "payment" : "receipt";
        QTest::addRow("%s: no party", name)
            << kind << ""
            << "Y1"
            << "注意：缺少供应商!"
            << "请问供应商是谁？!" << int(documents::HeaderField::Partner);
        QTest::addRow("%s: no person", name)
            << kind << party << ""
            << "注意：缺少业务员!"
            << "没有业务员吗？" << int(documents::HeaderField::Salesman);
        // With both party and person missing, only the party is reported, so party is checked
        // first.
        QTest::addRow("%s: party before person", name)
            << kind << ""
            << ""
            << "注意：缺少供应商!"
            << "请问供应商是谁？!" << int(documents::HeaderField::Partner);
        QTest::addRow("%s: complete", name) << kind << party << "Y1"
                                            << ""
                                            << "" << int(documents::HeaderField::None);
    }
}

// checkHeader returns an empty detail for a complete header. Otherwise enterLines, addLine and
// save are all refused, the session stays New, and no line is made.
void TestVouchers::checkHeader() {
    QFETCH(int, kind);
    QFETCH(QString, party);
    QFETCH(QString, person);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    QFETCH(int, focus);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    VoucherSession s(kindOf(kind), f.ctx());
    s.open();
    QVERIFY(s.newVoucher().ok());
    QVERIFY(s.setParty(party));
    QVERIFY(s.setPerson(person));
    const frame::Prompt p = s.checkHeader();
    QCOMPARE(p.detail, detail);
    QCOMPARE(p.main, main);
    QCOMPARE(p.focus, focus);
    const frame::Result entered = s.enterLines();
    int row = -1;
    // addLine writes the new row's index into row. It starts at −1, so a refused add leaves
    // nothing to read.
    const frame::Result added = s.addLine(&row);
    if (detail.isEmpty()) {
        QVERIFY(entered.ok());
        QVERIFY(added.ok());
        QCOMPARE(s.state(), SessionState::Line);
        // A new line starts with the item 商品款 and, as the first line, hid 1.
        QCOMPARE(s.voucher().lines.at(row).fkxm, QStringLiteral("商品款"));
        QCOMPARE(s.voucher().lines.at(row).hid, 1);
        return;
    }
    QCOMPARE(p.title, QStringLiteral("KVZ商务提示！"));
    QCOMPARE(entered.status, frame::Result::Status::Refused);
    QCOMPARE(added.status, frame::Result::Status::Refused);
    QCOMPARE(s.save().status, frame::Result::Status::Refused);
    QCOMPARE(s.state(), SessionState::New);
    QVERIFY(s.voucher().lines.isEmpty());
}

// The header is written in the new state only; the summary and the note take no more
// characters than their columns hold.
void TestVouchers::headerEdits() {
    // Before 新增 the session is not editing, so the header setters return false.
    Desk d;
    auto& [f, k, s] = d;
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(!s.setParty(QStringLiteral("S1")));
    QVERIFY(!s.setMemo(QStringLiteral("x")));
    QVERIFY(s.newVoucher().ok());
    QVERIFY(s.setParty(QStringLiteral("S2")));
    // Setting the party also fills its name, gysm, from the partner table.
    QCOMPARE(s.voucher().header.gysm, QStringLiteral("文具二厂"));
    QCOMPARE(s.memoWidth(), 30);
    QCOMPARE(s.noteWidth(), 255);
    // Thirty non-ASCII characters fit memoWidth 30, so the limit counts QString characters. A 31st
    // character is refused, and the earlier memo stays.
    QVERIFY(s.setMemo(QString(30, QChar(0x6458))));
    QVERIFY(!s.setMemo(QString(31, QLatin1Char('x'))));
    QCOMPARE(s.voucher().header.memo, QString(30, QChar(0x6458)));
    QVERIFY(s.setNote(QString(255, QLatin1Char('n'))));
    QVERIFY(!s.setNote(QString(256, QLatin1Char('n'))));
    QCOMPARE(s.voucher().header.bz.size(), 255);
    QVERIFY(s.setPerson(QStringLiteral("Y1")));
    QVERIFY(s.enterLines().ok());
    // Entering the lines keeps the header writable for a new voucher only.
    QVERIFY(!s.buttons().headerWritable);
    QVERIFY(!s.setParty(QStringLiteral("S1")));
    QVERIFY(fundstest::addVoucherLines(s, {{QStringLiteral("商品款"), 9}}).ok());
    QVERIFY(s.save().ok());
    QCOMPARE(s.voucher().header.bz, QString(255, QLatin1Char('n')));
    // The single line of 9 goes to S2, the party that was saved, not to S1, whose change was
    // refused.
    QCOMPARE(f.prepaid(QStringLiteral("S2")), 9.0);
}

// What the grid takes: amounts as numbers within the figure range, items within their
// column; nothing while browsing.
void TestVouchers::lineEntry_data() {
    // Each row edits row 0 of a one-line voucher. "error" is the model's lastError text when the
    // value is refused.
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("error");
    const int item = VoucherLineModel::Item;
    const int amount = VoucherLineModel::Amount;
    QTest::newRow("an amount") << amount << QVariant(1234.5) << true << "";
    QTest::newRow("an amount as typed")
        << amount << QVariant(QStringLiteral(" 88.8 ")) << true << "";
    // An empty string is taken as the amount 0, not refused.
    QTest::newRow("empty is 0") << amount << QVariant(QString()) << true << "";
    QTest::newRow("not a number") << amount << QVariant(QStringLiteral("12元")) << false
                                  << "“12元”不是有效的数值!";
    // The largest accepted amount is 999999999.99, so 1000000000 is refused, with the limit given
    // in the message.
    QTest::newRow("beyond the range") << amount << QVariant(QStringLiteral("1000000000")) << false
                                      << "数值“1000000000”超出可录入的范围(最大999999999.99)!";
    QTest::newRow("the largest") << amount << QVariant(999999999.99) << true << "";
    QTest::newRow("an item") << item << QVariant(QStringLiteral(" 预付货款 ")) << true << "";
    QTest::newRow("50 characters") << item << QVariant(QString(50, QChar(0x6b3e))) << true << "";
    // Items are capped at 50 characters: 50 pass and 51 are refused.
    QTest::newRow("51 characters")
        << item << QVariant(QString(51, QChar(0x6b3e))) << false << "付款项目最多50个字!";
}

// A refused edit emits entryRefused once and leaves both fields of the line as they were. An
// accepted one emits nothing.
void TestVouchers::lineEntry() {
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QString, error);
    Desk d;
    auto& [f, k, s] = d;
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(fundstest::enterVoucher(s, QStringLiteral("S1"), QStringLiteral("Y1"),
                                    {{QStringLiteral("商品款"), 5}})
                .ok());
    VoucherLineModel* m = s.lines();
    QSignalSpy refused(m, &VoucherLineModel::entryRefused);
    const VoucherLine before = s.voucher().lines.at(0);
    QCOMPARE(m->setData(m->index(0, column), value), accepted);
    const VoucherLine& after = s.voucher().lines.at(0);
    if (!accepted) {
        QCOMPARE(m->lastError(), error);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(after.fkxm, before.fkxm);
        QCOMPARE(after.je, before.je);
        return;
    }
    QCOMPARE(refused.count(), 0);
    if (column == VoucherLineModel::Amount) {
        // The stored amount is the trimmed text read as a number, so " 88.8 " gives 88.8. With one
        // line, the header total equals it.
        QCOMPARE(after.je, value.toString().trimmed().toDouble());
        QCOMPARE(s.voucher().header.totalJE, after.je);
    } else {
        QCOMPARE(after.fkxm, value.toString().trimmed());
    }
    // Browsing: the grid takes nothing.
    QVERIFY(s.cancel().ok());
    QVERIFY(!m->setData(m->index(0, column), value));
}

// The receipt the sales outbound window starts: its customer and salesman, one line
// "商品款" of the outbound's total, the footer in capitals; saved as usual.
void TestVouchers::receiptFromSalesOutbound() {
    // 10 of P04 in stock at W1 lets the outbound of 8 + 1 be saved. Its total is 8 × 150 + 1 ×
    // 34.5 = 1234.5.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::Builder(f.db()).stock(QStringLiteral("W1"), QStringLiteral("P04"), 10);
    documents::DocumentSession sale(documents::kind(documents::KindId::SalesOutbound), f.ctx());
    sale.open();
    QVERIFY(doctest::saveNew(sale, QStringLiteral("K1"), QStringLiteral("W1"),
                             {{QStringLiteral("P04"), 8, 150}, {QStringLiteral("P04"), 1, 34.5}})
                .ok());
    const documents::DocumentHeader& outbound = sale.document().header;
    QCOMPARE(outbound.totalJE, 1234.5);

    VoucherSession payments(payment(), f.ctx());
    payments.open();
    // A payment session gets Nothing from newFromSale, so only receipts can be started from a
    // sale.
    QCOMPARE(payments.newFromSale(outbound.gysid, outbound.ywyid, outbound.totalJE).status,
             frame::Result::Status::Nothing);

    VoucherSession s(voucherKind(VoucherKindId::Receipt), f.ctx());
    s.open();
    // The receipt is left in New with the first receipt number. It carries the outbound's customer
    // and salesman and one 商品款 line of 1234.5.
    QVERIFY(s.newFromSale(outbound.gysid, outbound.ywyid, outbound.totalJE).ok());
    QCOMPARE(s.state(), SessionState::New);
    const VoucherHeader& h = s.voucher().header;
    QCOMPARE(h.fkdid, QStringLiteral("skd1000000"));
    QCOMPARE(h.gysid, QStringLiteral("K1"));
    QCOMPARE(h.gysm, QStringLiteral("客户一"));
    QCOMPARE(h.skyid, QStringLiteral("Y1"));
    QCOMPARE(s.voucher().lines.size(), 1);
    QCOMPARE(s.voucher().lines.at(0).fkxm, QStringLiteral("商品款"));
    QCOMPARE(s.voucher().lines.at(0).je, 1234.5);
    // The capitals footer fits without overflow and is also shown under the Item column. The
    // Amount footer shows 1234.5 with no trailing zeros.
    QCOMPARE(s.footer().text, QStringLiteral("合计: 壹仟贰佰叁拾肆元伍角整"));
    QVERIFY(!s.footer().overflow);
    QCOMPARE(s.lines()->footerText(VoucherLineModel::Item),
             QStringLiteral("合计: 壹仟贰佰叁拾肆元伍角整"));
    QCOMPARE(s.lines()->footerText(VoucherLineModel::Amount), QStringLiteral("1234.5"));
    // The unsettled 1234.5 shown is the customer's open amount from the saved outbound.
    QCOMPARE(s.balances().unsettled, 1234.5);
    QVERIFY(s.save().ok());
    // After 保存 the customer's prepaid amount is 1234.5, and the header's SKYID column holds the
    // salesman.
    QCOMPARE(fundstest::prepaidOf(f.db(), PartnerTable::Customer, QStringLiteral("K1")), 1234.5);
    QCOMPARE(store::scalar(f.db(),
                           QStringLiteral("SELECT SKYID FROM ShouKuanDh WHERE FKDID='skd1000000'"))
                 .toString(),
             QStringLiteral("Y1"));
    // Started again while another receipt is being edited: nothing.
    QVERIFY(s.newVoucher().ok());
    QCOMPARE(s.newFromSale(outbound.gysid, outbound.ywyid, 1).status,
             frame::Result::Status::Nothing);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// On an empty account set, only 新增, 刷新 and 定位 are on. 结算 and importing an order are never on for
// vouchers.
void TestVouchers::navigationAndButtons() {
    Desk d;
    auto& [f, k, s] = d;
    REQUIRE_ACCOUNT_SET(f);
    documents::ButtonStates b = s.buttons();
    QVERIFY(!b.first && !b.last && !b.modify && !b.voidDocument && !b.save && !b.print);
    QVERIFY(b.newDocument && b.refresh && b.locate);
    QVERIFY(!b.settle && !b.importOrder);
    // Three vouchers of 10, 20 and 30 are numbered fkd100000 to fkd100002. The session stays on
    // the last one saved, so only the backward buttons are on.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(fundstest::saveNewVoucher(s, QStringLiteral("S1"),
                                          {{QStringLiteral("商品款"), i * 10.0}})
                    .ok());
    QCOMPARE(s.voucher().header.fkdid, QStringLiteral("fkd100002"));
    b = s.buttons();
    QVERIFY(b.first && b.previous && !b.next && !b.last);
    QVERIFY(b.modify && b.voidDocument && b.print && b.preview);
    QVERIFY(s.first().ok());
    QCOMPARE(s.voucher().header.fkdid, QStringLiteral("fkd100000"));
    QVERIFY(s.atBeginning());
    // At the first voucher, previous() returns Nothing. At the last, next() does the same.
    QCOMPARE(s.previous().status, frame::Result::Status::Nothing);
    QVERIFY(s.next().ok());
    QCOMPARE(s.voucher().header.fkdid, QStringLiteral("fkd100001"));
    // The middle voucher, fkd100001, holds the line of 2 × 10 = 20.
    QCOMPARE(s.voucher().lines.at(0).je, 20.0);
    b = s.buttons();
    QVERIFY(b.first && b.previous && b.next && b.last);
    QVERIFY(s.last().ok());
    QVERIFY(s.atEnd());
    QCOMPARE(s.next().status, frame::Result::Status::Nothing);

    // Editing: navigation off, edit buttons on.
    QVERIFY(s.newVoucher().ok());
    b = s.buttons();
    // While editing, navigation, 新增, 修改, 刷新 and 定位 are off. first() and locate() return Nothing.
    QVERIFY(!b.first && !b.next && !b.newDocument && !b.modify && !b.refresh && !b.locate);
    QVERIFY(b.save && b.cancel && b.addLine && b.deleteLine && b.headerWritable && b.gridEditable);
    QCOMPARE(s.first().status, frame::Result::Status::Nothing);
    QCOMPARE(s.locate(QStringLiteral("fkd100000")).status, frame::Result::Status::Nothing);
    // 取消 after 新增 goes back to the last voucher.
    QVERIFY(s.cancel().ok());
    QCOMPARE(s.voucher().header.fkdid, QStringLiteral("fkd100002"));

    // 刷新 re-reads what another workstation changed.
    store::exec(f.db(), QStringLiteral("UPDATE FuKuanDH SET MEMO='改过' WHERE FKDID='fkd100002'"));
    QVERIFY(s.refresh().ok());
    QCOMPARE(s.voucher().header.memo, QStringLiteral("改过"));
}

void TestVouchers::locate_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shown");
    // "shown" is the voucher on screen afterwards. Any miss stays on fkd100001, the last payment
    // saved.
    QTest::newRow("existing") << "fkd100000"
                              << "fkd100000";
    QTest::newRow("a receipt's number") << "skd1000000"
                                        << "fkd100001";
    QTest::newRow("unknown") << "fkd100099"
                             << "fkd100001";
    QTest::newRow("empty") << ""
                           << "fkd100001";
    // The whole string, quotes included, has to match a stored number, so it finds nothing.
    QTest::newRow("quotes are only text") << "fkd100000' OR '1'='1"
                                          << "fkd100001";
    // fkd10000 is a prefix of both payment numbers and still finds nothing, so locate matches
    // whole numbers only.
    QTest::newRow("not a prefix match") << "fkd10000"
                                        << "fkd100001";
}

void TestVouchers::locate() {
    QFETCH(QString, number);
    QFETCH(QString, shown);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    // A saved receipt makes skd1000000 a real number of the other kind, which a payment session
    // must not find.
    VoucherSession receipts(voucherKind(VoucherKindId::Receipt), f.ctx());
    receipts.open();
    QVERIFY(
        fundstest::saveNewVoucher(receipts, QStringLiteral("K1"), {{QStringLiteral("商品款"), 1}})
            .ok());
    VoucherSession s(payment(), f.ctx());
    s.open();
    QVERIFY(
        fundstest::saveNewVoucher(s, QStringLiteral("S1"), {{QStringLiteral("商品款"), 1}}).ok());
    QVERIFY(
        fundstest::saveNewVoucher(s, QStringLiteral("S1"), {{QStringLiteral("商品款"), 2}}).ok());
    const frame::Result o = s.locate(number);
    // locate() succeeds only when the number is found. Its prompt is empty even on a miss, so the
    // test expects no message.
    QCOMPARE(o.ok(), number == shown);
    QCOMPARE(s.voucher().header.fkdid, shown);
    QVERIFY(o.prompt.isEmpty());
}

// Another workstation voids or modifies the voucher while this one modifies it: this save
// is refused and writes nothing, so no total is taken out twice or overwritten unseen.
void TestVouchers::changedElsewhereRefused_data() {
    // After the other workstation acts: a void takes out 500 and leaves 0, while a modify to 700
    // leaves 500 − 500 + 700 = 700.
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<double>("prepaid"); // after the other workstation's action
    QTest::newRow("voided") << "void" << 0.0;
    QTest::newRow("modified") << "modify" << 700.0;
}

// This session saves 500 and starts changing it to 450 without saving. A second workstation,
// opened on the same voucher, then voids it or saves 700.
void TestVouchers::changedElsewhereRefused() {
    QFETCH(QString, elsewhere);
    QFETCH(double, prepaid);
    Desk d;
    auto& [f, k, s] = d;
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(
        fundstest::saveNewVoucher(s, QStringLiteral("S1"), {{QStringLiteral("商品款"), 500}}).ok());
    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    QVERIFY(setAmount(s, 0, 450));

    auto ctx = f.workstation();
    QVERIFY(ctx);
    VoucherSession other(payment(), *ctx);
    other.open();
    if (elsewhere == QLatin1String("void")) {
        QVERIFY(other.voidVoucher().ok());
    } else {
        QVERIFY(other.modify().ok());
        QVERIFY(other.enterLines().ok());
        QVERIFY(setAmount(other, 0, 700));
        QVERIFY(other.save().ok());
    }
    QCOMPARE(f.prepaid(QStringLiteral("S1")), prepaid);
    const QString before = fundstest::snapshot(f.db());
    // The save fails with kStaleVoucher, stays in Line and writes nothing. The other workstation's
    // result stands.
    const frame::Result o = s.save();
    QCOMPARE(o.status, frame::Result::Status::Failed);
    QCOMPARE(o.error, kStaleVoucher);
    QCOMPARE(s.state(), SessionState::Line);
    QCOMPARE(fundstest::snapshot(f.db()), before);
    // 取消 shows what is stored now.
    QVERIFY(s.cancel().ok());
    // 取消 reloads what is stored: voided keeps its 500 total and is void, while modified shows 700.
    QCOMPARE(s.voucher().header.totalJE, elsewhere == QLatin1String("void") ? 500.0 : 700.0);
    QCOMPARE(s.voucher().isVoid(), elsewhere == QLatin1String("void"));
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());

    // 修改 of a voucher voided meanwhile is refused at once.
    if (elsewhere == QLatin1String("modify")) {
        // Voided through the posting function on the other workstation. The next 修改 here fails at
        // once and stays in Browse, with the voucher now shown as void.
        QVERIFY(voidVoucher(*ctx, payment(), QStringLiteral("fkd100000")).ok());
        const frame::Result m = s.modify();
        QCOMPARE(m.status, frame::Result::Status::Failed);
        QCOMPARE(m.error, kStaleVoucher);
        QCOMPARE(s.state(), SessionState::Browse);
        QVERIFY(s.voucher().isVoid());
    }
}

// A failure at any step of an action rolls the whole action back: nothing is told, the
// edit stays, and the same action succeeds once the failure is gone.
void TestVouchers::failedActionChangesNothing_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("failingTable");
    QTest::addColumn<QString>("error");
    // Save rows fail at the header, line or supplier table. Void rows fail only at the header or
    // supplier table, with the void's own message.
    for (const char* table : {"FuKuanDH", "FuKuanD", "GonYinShang"}) {
        QTest::addRow("save new, %s fails", table) << "new" << table << "单据保存失败!";
        QTest::addRow("modify and save, %s fails", table) << "modify" << table << "单据保存失败!";
    }
    for (const char* table : {"FuKuanDH", "GonYinShang"})
        QTest::addRow("void, %s fails", table) << "void" << table << "恢复预收款失败，请整理资金!";
}

void TestVouchers::failedActionChangesNothing() {
    QFETCH(QString, action);
    QFETCH(QString, failingTable);
    QFETCH(QString, error);
    Desk d;
    auto& [f, k, s] = d;
    REQUIRE_ACCOUNT_SET(f);
    // Starts from one saved voucher of 500. For "new" a second voucher of 40 is entered. For
    // "modify" row 1 becomes 150 and row 0 (300) is deleted. For "void" the saved voucher is the
    // one voided.
    QVERIFY(fundstest::saveNewVoucher(s, QStringLiteral("S1"), kFiveHundred).ok());
    if (action == QLatin1String("new")) {
        QVERIFY(fundstest::enterVoucher(s, QStringLiteral("S1"), QStringLiteral("Y1"),
                                        {{QStringLiteral("商品款"), 40}})
                    .ok());
    } else if (action == QLatin1String("modify")) {
        QVERIFY(s.modify().ok());
        QVERIFY(s.enterLines().ok());
        QVERIFY(setAmount(s, 1, 150));
        QVERIFY(s.deleteLine(0).ok());
    }
    const QString before = fundstest::snapshot(f.db());
    const SessionState state = s.state();
    const int lines = s.voucher().lines.size();
    // The spy starts after the setup, so it counts only the failed attempt and the retry.
    QSignalSpy told(frame::ChangeNotifier::of(f.db()), &frame::ChangeNotifier::changed);
    {
        // The failure applies while this object lives. The retry after the block runs with the
        // table working again.
        fundstest::FailingTable failing(f.db(), failingTable);
        const frame::Result o = action == QLatin1String("void") ? s.voidVoucher() : s.save();
        QCOMPARE(o.status, frame::Result::Status::Failed);
        QCOMPARE(o.error, error);
        // Besides the message for the user, the result keeps the database's own text, which holds
        // the injected error.
        QVERIFY(o.technical.contains(QStringLiteral("injected failure")));
    }
    // State, lines, snapshot and notices are all unchanged, so the action was rolled back as one
    // transaction.
    QCOMPARE(s.state(), state);
    QCOMPARE(s.voucher().lines.size(), lines);
    QCOMPARE(told.count(), 0);
    QCOMPARE(fundstest::snapshot(f.db()), before);

    const frame::Result again = action == QLatin1String("void") ? s.voidVoucher() : s.save();
    QVERIFY(again.ok());
    QCOMPARE(told.count(), 1);
    // new: 500 + 40 = 540. modify: 500 − 500 + 150 = 150. void: 500 − 500 = 0.
    const double expected = action == QLatin1String("new")      ? 540.0
                            : action == QLatin1String("modify") ? 150.0
                                                                : 0.0;
    QCOMPARE(f.prepaid(QStringLiteral("S1")), expected);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// Two workstations press 新增 at once and get the same proposal; the second save takes the
// next number, and both totals count.
void TestVouchers::twoWorkstationsProposeOneNumber() {
    // Both sessions enter a voucher before either saves, so both are proposed fkd100000.
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    auto other = f.workstation();
    QVERIFY(other);
    VoucherSession a(payment(), f.ctx());
    VoucherSession b(payment(), *other);
    a.open();
    b.open();
    QVERIFY(fundstest::enterVoucher(a, QStringLiteral("S1"), QStringLiteral("Y1"),
                                    {{QStringLiteral("商品款"), 100}})
                .ok());
    QVERIFY(fundstest::enterVoucher(b, QStringLiteral("S1"), QStringLiteral("Y1"),
                                    {{QStringLiteral("运费"), 30}})
                .ok());
    QCOMPARE(a.voucher().header.fkdid, QStringLiteral("fkd100000"));
    QCOMPARE(b.voucher().header.fkdid, QStringLiteral("fkd100000"));
    // a saves first and keeps its number. b's save finds the number taken, stores under fkd100001,
    // and reports the change through lastSaveRenumbered.
    QVERIFY(a.save().ok());
    QVERIFY(!a.lastSaveRenumbered());
    QVERIFY(b.save().ok());
    QVERIFY(b.lastSaveRenumbered());
    QCOMPARE(b.voucher().header.fkdid, QStringLiteral("fkd100001"));
    // The renumbered voucher keeps its own line, 运费, and the line table holds exactly one row
    // under the new number.
    QCOMPARE(b.voucher().lines.at(0).fkxm, QStringLiteral("运费"));
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM FuKuanD WHERE FKDID=?"),
                           {QStringLiteral("fkd100001")})
                 .toInt(),
             1);
    // Both totals count for S1: 100 + 30 = 130.
    QCOMPARE(f.prepaid(QStringLiteral("S1")), 130.0);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// Builds a main() for this test class on QCoreApplication, with no GUI. The moc include below
// supplies the meta-object code for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestVouchers)
#include "tst_vouchers.moc"
