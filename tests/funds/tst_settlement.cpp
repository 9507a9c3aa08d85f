// Settlement of several documents of a party at once: the party list, the open documents of
// a party, marking and the selected total, the prompts of 结算 in their order, and 结算 as
// one transaction that re-reads what it settles - documents settled, voided or changed on
// another workstation are refused by name, two workstations lose no update, a failure
// changes nothing.

#include "documents/numbering.h"
#include "documents/posting.h"
#include "frame/core/changes.h"
#include "funds/settlementsession.h"
#include "funds/voucherposting.h"
#include "store/sql.h"
#include "tests/funds/fundsfixture.h"
#include "tests/support/engines.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <atomic>

using namespace funds;
using doctest::DocFixture;

namespace {

const SettlementKind& kindOf(int id) {
    return settlementKind(SettlementKindId(id));
}

const SettlementKind& purchase() {
    return settlementKind(SettlementKindId::Purchase);
}

bool isPurchase(const SettlementKind& k) {
    return k.id == SettlementKindId::Purchase;
}

QString partyOf(const SettlementKind& k) {
    return isPurchase(k) ? QStringLiteral("S1") : QStringLiteral("K1");
}

double prepaid(const DocFixture& f, const SettlementKind& k, const QString& party = {}) {
    return fundstest::prepaidOf(f.db(), k.documents().partner,
                                party.isEmpty() ? partyOf(k) : party);
}

double unsettled(const DocFixture& f, const SettlementKind& k, const QString& party = {}) {
    return fundstest::unsettledOf(f.db(), k.documents().partner,
                                  party.isEmpty() ? partyOf(k) : party);
}

// A voucher of `amount` for `party` (a payment for purchases, a receipt for sales).
bool pay(DocFixture& f, const SettlementKind& k, const QString& party, double amount) {
    VoucherSession v(voucherKind(isPurchase(k) ? VoucherKindId::Payment : VoucherKindId::Receipt),
                     f.ctx());
    v.open();
    return fundstest::saveNewVoucher(v, party, {{QStringLiteral("商品款"), amount}}).ok();
}

// Saved documents (purchase inbound or sales outbound) of `party`, one line each of the
// given amounts; their numbers.
QStringList documentsOf(DocFixture& f, const SettlementKind& k, const QString& party,
                        const QVector<double>& amounts) {
    if (!isPurchase(k))
        testsupport::Builder(f.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), 1000);
    documents::DocumentSession s(k.documents(), f.ctx());
    s.open();
    QStringList numbers;
    for (double amount : amounts) {
        if (!doctest::saveNew(s, party, QStringLiteral("W1"), {{QStringLiteral("P01"), 1, amount}})
                 .ok())
            return {};
        numbers << s.document().header.rkdid;
    }
    return numbers;
}

const VoucherKind& voucherOf(const SettlementKind& k) {
    return voucherKind(isPurchase(k) ? VoucherKindId::Payment : VoucherKindId::Receipt);
}

// A voucher session on the last voucher of `k`'s kind, in 修改 with its first line's amount
// set to `amount`.
bool modifyLastVoucher(VoucherSession& v, double amount) {
    v.open();
    if (!v.modify().ok() || !v.enterLines().ok())
        return false;
    VoucherLineModel* m = v.lines();
    return m->setData(m->index(0, VoucherLineModel::Amount), amount);
}

// The current row of the party list made `party`.
bool choose(SettlementSession& s, const QString& party) {
    const QVector<PartyRow>& rows = s.parties()->rows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).gysid == party)
            return s.setCurrentParty(i);
    return false;
}

QStringList listed(SettlementSession& s) {
    QStringList numbers;
    for (const OpenDocument& d : s.documents()->rows())
        numbers << d.rkdid;
    return numbers;
}

int status(const DocFixture& f, const SettlementKind& k, const QString& number) {
    return store::scalar(f.db(),
                         QStringLiteral("SELECT ZT * 10 + SFJS FROM %1 WHERE RKDID=?")
                             .arg(k.documents().headerTable),
                         {number})
        .toInt();
}

// A return of `amount` (one line of P01) to or from `party`, without an original; its number.
QString returnOf(DocFixture& f, const SettlementKind& k, const QString& party, double amount) {
    // Goods to send back: stock of its own when the purchases brought none.
    if (isPurchase(k) && !f.hasStockRow(QStringLiteral("W1"), QStringLiteral("P01")))
        testsupport::Builder(f.db()).stock(QStringLiteral("W1"), QStringLiteral("P01"), 1000);
    documents::DocumentSession s(k.returns(), f.ctx());
    s.open();
    if (!doctest::saveNew(s, party, QStringLiteral("W1"), {{QStringLiteral("P01"), 1, amount}})
             .ok())
        return {};
    return s.document().header.rkdid;
}

int returnStatus(const DocFixture& f, const SettlementKind& k, const QString& number) {
    return store::scalar(f.db(),
                         QStringLiteral("SELECT ZT * 10 + SFJS FROM %1 WHERE RKDID=?")
                             .arg(k.returns().headerTable),
                         {number})
        .toInt();
}

void bothKinds() {
    QTest::addColumn<int>("kind");
    QTest::newRow("purchase") << int(SettlementKindId::Purchase);
    QTest::newRow("sales") << int(SettlementKindId::Sales);
}

} // namespace

class TestSettlement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void partyList();
    void prepaidAgainstMarkedDocuments_data();
    void prepaidAgainstMarkedDocuments();
    void returnsSettleNet_data();
    void returnsSettleNet();
    void refusedQuestions_data();
    void refusedQuestions();
    void marking();
    void onlyOpenDocumentsListed_data();
    void onlyOpenDocumentsListed();
    void changedElsewhereRefusedByName_data();
    void changedElsewhereRefusedByName();
    void prepaidSpentElsewhereRefused();
    void twoWorkstationsLoseNoUpdate();
    void concurrentSettlementsSettleEachDocumentOnce();
    void failureChangesNothing_data();
    void failureChangesNothing();
    void voucherUnderModificationHeld_data();
    void voucherUnderModificationHeld();
    void modifiedSaveRefusedWhenPrepaidSpent_data();
    void modifiedSaveRefusedWhenPrepaidSpent();
};

void TestSettlement::initTestCase_data() {
    testsupport::addEngineRows();
}

// Every party with an unsettled or a prepaid amount, with its balance = prepaid - unsettled.
void TestSettlement::partyList() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(pay(f, purchase(), QStringLiteral("S1"), 1000));
    QCOMPARE(documentsOf(f, purchase(), QStringLiteral("S1"), {600, 500}).size(), 2);
    QVERIFY(pay(f, purchase(), QStringLiteral("S2"), 50));
    store::exec(f.db(), QStringLiteral("UPDATE GonYinShang SET PHONE='123', ADDRESS='北街', "
                                       "TYPE='01' WHERE GYSID='S1'"));
    SettlementSession s(purchase(), f.ctx());
    s.open();
    PartyListModel* parties = s.parties();
    QCOMPARE(parties->rowCount(), 2); // S3 has neither amount
    QCOMPARE(parties->rows().at(0).gysid, QStringLiteral("S1"));
    QCOMPARE(parties->rows().at(0).balance(), -100.0);
    QCOMPARE(parties->rows().at(1).gysid, QStringLiteral("S2"));
    QCOMPARE(parties->rows().at(1).balance(), 50.0);
    const auto cell = [&](int row, int column) {
        return parties->data(parties->index(row, column)).toString();
    };
    QCOMPARE(cell(0, PartyListModel::Name), QStringLiteral("文具一厂"));
    QCOMPARE(cell(0, PartyListModel::Phone), QStringLiteral("123"));
    QCOMPARE(cell(0, PartyListModel::Unsettled), QStringLiteral("1100.00"));
    QCOMPARE(cell(0, PartyListModel::Prepaid), QStringLiteral("1000.00"));
    QCOMPARE(cell(0, PartyListModel::Balance), QStringLiteral("-100.00"));
    QCOMPARE(cell(0, PartyListModel::Address), QStringLiteral("北街"));
    QCOMPARE(cell(0, PartyListModel::Category), QStringLiteral("01"));
    QCOMPARE(parties->headerData(PartyListModel::Name, Qt::Horizontal).toString(),
             QStringLiteral("供应商名称"));
    QCOMPARE(parties->headerData(PartyListModel::Balance, Qt::Horizontal).toString(),
             QStringLiteral("余 额"));
    // The first party is current and its documents are listed.
    QCOMPARE(s.currentParty(), 0);
    QCOMPARE(listed(s), (QStringList{QStringLiteral("cgrk100000"), QStringLiteral("cgrk100001")}));
    OpenDocumentsModel* docs = s.documents();
    QCOMPARE(docs->headerData(OpenDocumentsModel::Party, Qt::Horizontal).toString(),
             QStringLiteral("供应商编号"));
    QCOMPARE(docs->data(docs->index(0, OpenDocumentsModel::Amount)).toString(),
             QStringLiteral("600.00"));
    QCOMPARE(docs->data(docs->index(0, OpenDocumentsModel::Date)).toString(),
             QStringLiteral("2026-01-15"));
    QCOMPARE(docs->data(docs->index(0, OpenDocumentsModel::Mark), Qt::CheckStateRole).toInt(),
             int(Qt::Unchecked));
    // The windows and their rights, from the navigation table.
    const SettlementKind& sales = settlementKind(SettlementKindId::Sales);
    QCOMPARE(sales.partyNameTitle, QStringLiteral("客户名称"));
    QCOMPARE(purchase().windowClass + purchase().rightCode, QStringLiteral("TFcgjs108"));
    QCOMPARE(sales.windowClass + sales.rightCode, QStringLiteral("TFxsjs109"));
}

// Prepaid 1000 against documents of 600 and 500: both marked (1100) are refused; the 600
// alone is settled, leaving prepaid 400 and unsettled 500, and leaves the list.
void TestSettlement::prepaidAgainstMarkedDocuments_data() {
    bothKinds();
}

void TestSettlement::prepaidAgainstMarkedDocuments() {
    QFETCH(int, kind);
    const SettlementKind& k = kindOf(kind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(pay(f, k, partyOf(k), 1000));
    const QStringList numbers = documentsOf(f, k, partyOf(k), {600, 500});
    QCOMPARE(numbers.size(), 2);
    SettlementSession s(k, f.ctx());
    s.open();
    QVERIFY(choose(s, partyOf(k)));
    QCOMPARE(listed(s), numbers);
    QSignalSpy totals(&s, &SettlementSession::totalChanged);
    QVERIFY(s.toggle(0));
    QVERIFY(s.toggle(1));
    QCOMPARE(s.selectedTotal(), 1100.0);
    QCOMPARE(totals.count(), 2);
    QCOMPARE(totals.last().at(0).toDouble(), 1100.0);

    const QString before = fundstest::snapshot(f.db());
    const frame::Result refused = s.settleQuestion();
    QCOMPARE(refused.status, frame::Result::Status::Refused);
    QCOMPARE(refused.prompt.title, k.refusalTitle);
    QCOMPARE(refused.prompt.detail, QStringLiteral("注意：当前预付款少于结算所需金额!"));
    QCOMPARE(refused.prompt.main, QStringLiteral("余额少于0!"));
    // Settling anyway is refused inside the transaction as well.
    QCOMPARE(s.settle().status, frame::Result::Status::Refused);
    QCOMPARE(fundstest::snapshot(f.db()), before);
    QCOMPARE(s.selectedTotal(), 1100.0);

    QVERIFY(s.toggle(1));
    QCOMPARE(s.selectedTotal(), 600.0);
    const frame::Result question = s.settleQuestion();
    QVERIFY(question.ok());
    QCOMPARE(question.prompt.title, QStringLiteral("结算确认！"));
    QCOMPARE(question.prompt.detail, QStringLiteral("注意：结算后该单据再不能修改!"));
    QCOMPARE(question.prompt.main, QStringLiteral("结算金额为  600元 请确认!"));
    QSignalSpy told(frame::ChangeNotifier::of(f.db()), &frame::ChangeNotifier::changed);
    QVERIFY(s.settle().ok());
    QCOMPARE(told.count(), 1);
    QCOMPARE(prepaid(f, k), 400.0);
    QCOMPARE(unsettled(f, k), 500.0);
    QCOMPARE(status(f, k, numbers.at(0)), 11);
    QCOMPARE(status(f, k, numbers.at(1)), 0);
    // Both lists are read again: the party's new amounts, the 600 document gone, no mark.
    QCOMPARE(s.party()->gysid, partyOf(k));
    QCOMPARE(s.party()->prepaid, 400.0);
    QCOMPARE(s.party()->unsettled, 500.0);
    QCOMPARE(listed(s), QStringList{numbers.at(1)});
    QVERIFY(!s.documents()->rows().at(0).marked);
    QCOMPARE(s.selectedTotal(), 0.0);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// The party's unsettled returns are listed after its documents as negative rows, and marking
// documents and returns settles the net amount: an inbound (outbound) of 1000 with a return of
// 200 needs prepaid money of 800, not 1000; a return settled alone raises the prepaid amount,
// the party owes it back.
void TestSettlement::returnsSettleNet_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("document"); // 0: none
    QTest::addColumn<double>("returned");
    QTest::addColumn<double>("paid");
    QTest::addColumn<bool>("settles");
    QTest::addColumn<double>("prepaidAfter");
    for (const int kind : {int(SettlementKindId::Purchase), int(SettlementKindId::Sales)}) {
        const QString name = kind == int(SettlementKindId::Purchase) ? QStringLiteral("purchase")
                                                                     : QStringLiteral("sales");
        QTest::newRow(qPrintable(name + QStringLiteral(" 1000 less 200 on 800")))
            << kind << 1000.0 << 200.0 << 800.0 << true << 0.0;
        QTest::newRow(qPrintable(name + QStringLiteral(" 1000 less 200 on 799")))
            << kind << 1000.0 << 200.0 << 799.0 << false << 799.0;
        QTest::newRow(qPrintable(name + QStringLiteral(" return alone")))
            << kind << 0.0 << 200.0 << 0.0 << true << 200.0;
    }
}

void TestSettlement::returnsSettleNet() {
    QFETCH(int, kind);
    QFETCH(double, document);
    QFETCH(double, returned);
    QFETCH(double, paid);
    QFETCH(bool, settles);
    QFETCH(double, prepaidAfter);
    const SettlementKind& k = kindOf(kind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    if (paid > 0)
        QVERIFY(pay(f, k, partyOf(k), paid));
    QStringList numbers;
    if (document > 0)
        numbers = documentsOf(f, k, partyOf(k), {document});
    const QString ret = returnOf(f, k, partyOf(k), returned);
    QVERIFY(!ret.isEmpty());
    QCOMPARE(unsettled(f, k), document - returned);

    SettlementSession s(k, f.ctx());
    s.open();
    QVERIFY(choose(s, partyOf(k)));
    QCOMPARE(listed(s), numbers + QStringList{ret});
    const OpenDocument& row = s.documents()->rows().last();
    QVERIFY(row.isReturn);
    QCOMPARE(row.totalJE, -returned);
    QCOMPARE(row.totalSL, -1.0);
    for (int i = 0; i < s.documents()->rows().size(); ++i)
        QVERIFY(s.toggle(i));
    QCOMPARE(s.selectedTotal(), document - returned);

    const QString before = fundstest::snapshot(f.db());
    const frame::Result result = s.settle();
    if (!settles) {
        QCOMPARE(result.status, frame::Result::Status::Refused);
        QCOMPARE(fundstest::snapshot(f.db()), before);
        QCOMPARE(returnStatus(f, k, ret), 0);
    } else {
        QVERIFY(result.ok());
        QCOMPARE(returnStatus(f, k, ret), 11);
        for (const QString& number : numbers)
            QCOMPARE(status(f, k, number), 11);
        QCOMPARE(unsettled(f, k), 0.0);
        QCOMPARE(listed(s), QStringList());
    }
    QCOMPARE(prepaid(f, k), prepaidAfter);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// Nothing marked is refused as "未选中单据!" - unless the prepaid amount is below 0, which is
// tested first.
void TestSettlement::refusedQuestions_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("negativePrepaid");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    for (int kind : {int(SettlementKindId::Purchase), int(SettlementKindId::Sales)}) {
        const char* name = kind == int(SettlementKindId::Purchase) ? "purchase" : "sales";
        QTest::addRow("%s: nothing marked", name) << kind << false << "注意：当前结算款不能等于零!"
                                                  << "未选中单据!";
        QTest::addRow("%s: nothing marked, prepaid below 0", name)
            << kind << true << "注意：当前预付款少于结算所需金额!"
            << "余额少于0!";
    }
}

void TestSettlement::refusedQuestions() {
    QFETCH(int, kind);
    QFETCH(bool, negativePrepaid);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    const SettlementKind& k = kindOf(kind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(pay(f, k, partyOf(k), 600));
    const QStringList numbers = documentsOf(f, k, partyOf(k), {600, 500});
    QCOMPARE(numbers.size(), 2);
    if (negativePrepaid) {
        // The 600 settled, then the voucher that paid for it voided: prepaid -600.
        SettlementSession first(k, f.ctx());
        first.open();
        QVERIFY(choose(first, partyOf(k)));
        QVERIFY(first.toggle(0));
        QVERIFY(first.settle().ok());
        const VoucherKind& v =
            voucherKind(isPurchase(k) ? VoucherKindId::Payment : VoucherKindId::Receipt);
        QVERIFY(
            voidVoucher(f.ctx(), v, documents::formatNumber(v.rows(), v.rows().firstCounter, {}))
                .ok());
        QCOMPARE(prepaid(f, k), -600.0);
    }
    SettlementSession s(k, f.ctx());
    s.open();
    QVERIFY(choose(s, partyOf(k)));
    QCOMPARE(s.selectedTotal(), 0.0);
    const QString before = fundstest::snapshot(f.db());
    for (const frame::Result& o : {s.settleQuestion(), s.settle()}) {
        QCOMPARE(o.status, frame::Result::Status::Refused);
        QCOMPARE(o.prompt.title, k.refusalTitle);
        QCOMPARE(o.prompt.detail, detail);
        QCOMPARE(o.prompt.main, main);
    }
    QCOMPARE(fundstest::snapshot(f.db()), before);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// Marks and the selected total: a click toggles, 全选 and 取消 mark all and none, another
// party or 刷新 starts unmarked at 0; a click on no document does nothing.
void TestSettlement::marking() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(pay(f, purchase(), QStringLiteral("S1"), 1000));
    QCOMPARE(documentsOf(f, purchase(), QStringLiteral("S1"), {600, 500, 0.1, 0.2}).size(), 4);
    QVERIFY(pay(f, purchase(), QStringLiteral("S2"), 10));
    SettlementSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(choose(s, QStringLiteral("S1")));
    s.markAll();
    QCOMPARE(s.selectedTotal(), 1100.3);
    QCOMPARE(s.documents()
                 ->data(s.documents()->index(3, OpenDocumentsModel::Mark), Qt::CheckStateRole)
                 .toInt(),
             int(Qt::Checked));
    s.unmarkAll();
    QCOMPARE(s.selectedTotal(), 0.0);
    // Marked and unmarked again: no residue of the doubles.
    QVERIFY(s.toggle(2));
    QVERIFY(s.toggle(3));
    QVERIFY(s.toggle(2));
    QVERIFY(s.toggle(3));
    QCOMPARE(s.selectedTotal(), 0.0);
    QVERIFY(s.toggle(0));
    QCOMPARE(s.selectedTotal(), 600.0);
    QVERIFY(!s.toggle(-1));
    QVERIFY(!s.toggle(4));
    QCOMPARE(s.selectedTotal(), 600.0);

    // Another party: its documents unmarked, the total 0; S2 has none, a click does nothing.
    QVERIFY(choose(s, QStringLiteral("S2")));
    QCOMPARE(s.selectedTotal(), 0.0);
    QVERIFY(listed(s).isEmpty());
    QVERIFY(!s.toggle(0));
    s.markAll();
    QCOMPARE(s.selectedTotal(), 0.0);
    QVERIFY(choose(s, QStringLiteral("S1")));
    QCOMPARE(s.selectedTotal(), 0.0);
    QVERIFY(!s.documents()->rows().at(0).marked);
    QVERIFY(!s.setCurrentParty(5));
    QCOMPARE(s.party()->gysid, QStringLiteral("S1"));

    // 刷新 stays on the party and starts at 0.
    QVERIFY(s.toggle(1));
    s.refresh();
    QCOMPARE(s.party()->gysid, QStringLiteral("S1"));
    QCOMPARE(s.selectedTotal(), 0.0);
    QCOMPARE(listed(s).size(), 4);
}

// Only open, unsettled purchase inbound (sales outbound) documents of the party are listed:
// never void or settled ones, nor the other kinds sharing the table, which never added to
// the party's unsettled amount.
void TestSettlement::onlyOpenDocumentsListed_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("lx");
    QTest::addColumn<int>("zt");
    QTest::addColumn<int>("sfjs");
    QTest::addColumn<bool>("isListed");
    const int p = int(SettlementKindId::Purchase);
    const int s = int(SettlementKindId::Sales);
    QTest::newRow("purchase inbound, open") << p << 1 << 0 << 0 << true;
    QTest::newRow("purchase inbound, void") << p << 1 << 4 << 0 << false;
    QTest::newRow("purchase inbound, settled") << p << 1 << 1 << 1 << false;
    QTest::newRow("purchase inbound, settled flag only") << p << 1 << 0 << 1 << false;
    QTest::newRow("other inbound of the supplier") << p << 2 << 0 << 0 << false;
    QTest::newRow("opening stock of the supplier") << p << 3 << 0 << 0 << false;
    QTest::newRow("sales outbound, open") << s << 1 << 0 << 0 << true;
    QTest::newRow("sales outbound, void") << s << 1 << 4 << 0 << false;
    QTest::newRow("sales outbound, settled") << s << 1 << 1 << 1 << false;
    QTest::newRow("other outbound of the customer's code") << s << 2 << 0 << 0 << false;
}

void TestSettlement::onlyOpenDocumentsListed() {
    QFETCH(int, kind);
    QFETCH(int, lx);
    QFETCH(int, zt);
    QFETCH(int, sfjs);
    QFETCH(bool, isListed);
    const SettlementKind& k = kindOf(kind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    testsupport::DocumentSpec spec;
    spec.headerTable = k.documents().headerTable;
    spec.lineTable = k.documents().lineTable;
    spec.number = QStringLiteral("doc0000001");
    spec.lx = lx;
    spec.ckid = QStringLiteral("W1");
    spec.gysid = partyOf(k);
    spec.ywyid = QStringLiteral("Y1");
    spec.zt = zt;
    spec.sfjs = sfjs;
    spec.lines = {{QStringLiteral("P01"), 2, 30}};
    testsupport::Builder(f.db()).document(spec);
    // A purchase order of the supplier is never listed either.
    spec.headerTable = QStringLiteral("YuRuKuH");
    spec.lineTable = QStringLiteral("YuRuKud");
    spec.lx = 1;
    spec.zt = 0;
    spec.sfjs = 0;
    testsupport::Builder(f.db()).document(spec);
    QVERIFY(pay(f, k, partyOf(k), 100));

    SettlementSession s(k, f.ctx());
    s.open();
    QVERIFY(choose(s, partyOf(k)));
    QCOMPARE(listed(s), isListed ? QStringList{spec.number} : QStringList());
}

// Between listing and 结算 another workstation settles, voids or changes one of the marked
// documents: the settlement is refused naming it, nothing is written, and the lists are
// read again so that the rest can be settled.
void TestSettlement::changedElsewhereRefusedByName_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("elsewhere");
    for (int kind : {int(SettlementKindId::Purchase), int(SettlementKindId::Sales)})
        for (const char* what : {"settled", "voided", "modified"})
            QTest::addRow("%s, %s", kind == int(SettlementKindId::Purchase) ? "purchase" : "sales",
                          what)
                << kind << what;
}

void TestSettlement::changedElsewhereRefusedByName() {
    QFETCH(int, kind);
    QFETCH(QString, elsewhere);
    const SettlementKind& k = kindOf(kind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(pay(f, k, partyOf(k), 5000));
    const QStringList numbers = documentsOf(f, k, partyOf(k), {600, 500, 300});
    QCOMPARE(numbers.size(), 3);
    SettlementSession s(k, f.ctx());
    s.open();
    QVERIFY(choose(s, partyOf(k)));
    s.markAll();
    QVERIFY(s.settleQuestion().ok());

    auto ctx = f.workstation();
    QVERIFY(ctx);
    const QString changed = numbers.at(1);
    if (elsewhere == QLatin1String("settled")) {
        QVERIFY(documents::settleDocument(*ctx, k.documents(), changed).ok());
    } else if (elsewhere == QLatin1String("voided")) {
        QVERIFY(documents::voidDocument(*ctx, k.documents(), changed).ok());
    } else {
        documents::DocumentSession other(k.documents(), *ctx);
        other.open();
        QVERIFY(other.locate(changed).ok());
        QVERIFY(other.modify().ok());
        QVERIFY(other.enterLines().ok());
        QVERIFY(doctest::setCell(other, 0, documents::LineModel::Jg, 550));
        QVERIFY(other.save().ok());
    }
    const QString before = fundstest::snapshot(f.db());
    const frame::Result o = s.settle();
    QCOMPARE(o.status, frame::Result::Status::Refused);
    QCOMPARE(o.prompt.title, k.refusalTitle);
    QCOMPARE(o.prompt.detail, QStringLiteral("注意：单据已被其他用户结算、作废或修改：") + changed);
    QCOMPARE(o.prompt.main, QStringLiteral("请重新选择要结算的单据!"));
    QCOMPARE(fundstest::snapshot(f.db()), before);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());

    // The lists show what is stored now, unmarked; the rest settles.
    QCOMPARE(s.selectedTotal(), 0.0);
    const bool stillOpen = elsewhere == QLatin1String("modified");
    QCOMPARE(listed(s).contains(changed), stillOpen);
    QCOMPARE(listed(s).size(), stillOpen ? 3 : 2);
    const double unsettledBefore = unsettled(f, k);
    const double prepaidBefore = prepaid(f, k);
    s.markAll();
    QCOMPARE(s.selectedTotal(), stillOpen ? 1450.0 : 900.0);
    QVERIFY(s.settle().ok());
    QCOMPARE(unsettled(f, k), unsettledBefore - (stillOpen ? 1450.0 : 900.0));
    QCOMPARE(prepaid(f, k), prepaidBefore - (stillOpen ? 1450.0 : 900.0));
    QCOMPARE(unsettled(f, k), 0.0);
    QVERIFY(listed(s).isEmpty());
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// The prepaid test is made again inside the transaction on the amount stored then: money
// taken out on another workstation after the question was answered is not spent twice.
void TestSettlement::prepaidSpentElsewhereRefused() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(pay(f, purchase(), QStringLiteral("S1"), 1000));
    QVERIFY(pay(f, purchase(), QStringLiteral("S1"), 500));
    QCOMPARE(documentsOf(f, purchase(), QStringLiteral("S1"), {1200}).size(), 1);
    SettlementSession s(purchase(), f.ctx());
    s.open();
    QVERIFY(choose(s, QStringLiteral("S1")));
    QVERIFY(s.toggle(0));
    QVERIFY(s.settleQuestion().ok());
    auto ctx = f.workstation();
    QVERIFY(ctx);
    QVERIFY(
        voidVoucher(*ctx, voucherKind(VoucherKindId::Payment), QStringLiteral("fkd100001")).ok());
    const QString before = fundstest::snapshot(f.db());
    const frame::Result o = s.settle();
    QCOMPARE(o.status, frame::Result::Status::Refused);
    QCOMPARE(o.prompt.detail, QStringLiteral("注意：当前预付款少于结算所需金额!"));
    QCOMPARE(fundstest::snapshot(f.db()), before);
    QCOMPARE(s.selectedTotal(), 1200.0);
}

// Two workstations list the same party and each settles another document: both amounts
// come off, as each transaction changes the amounts stored when it runs.
void TestSettlement::twoWorkstationsLoseNoUpdate() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(pay(f, purchase(), QStringLiteral("S1"), 2000));
    QCOMPARE(documentsOf(f, purchase(), QStringLiteral("S1"), {600, 500}).size(), 2);
    auto ctx = f.workstation();
    QVERIFY(ctx);
    SettlementSession a(purchase(), f.ctx());
    SettlementSession b(purchase(), *ctx);
    a.open();
    b.open();
    QVERIFY(choose(a, QStringLiteral("S1")));
    QVERIFY(choose(b, QStringLiteral("S1")));
    QVERIFY(a.toggle(0));
    QVERIFY(b.toggle(1));
    QVERIFY(a.settle().ok());
    QCOMPARE(b.party()->prepaid, 2000.0); // as b listed it
    QVERIFY(b.settle().ok());
    QCOMPARE(f.prepaid(QStringLiteral("S1")), 900.0);
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 0.0);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// Workstations in their own threads settle the same party's documents at the same time,
// each trying every document from the list it read before the others settled: each
// document is settled exactly once and the amounts lose no update.
void TestSettlement::concurrentSettlementsSettleEachDocumentOnce() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(pay(f, purchase(), QStringLiteral("S1"), 10000));
    const QVector<double> amounts{100, 200, 300, 400, 500, 600};
    QCOMPARE(documentsOf(f, purchase(), QStringLiteral("S1"), amounts).size(), amounts.size());
    const QVector<OpenDocument> documents =
        loadOpenDocuments(f.db(), purchase(), QStringLiteral("S1"));
    constexpr int kWorkstations = 3;
    std::atomic<int> settled{0};
    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        store::LoginContext ctx;
        QString error;
        if (!f.set().openHere(ctx, &error)) {
            ++failures;
            return;
        }
        ctx.state = f.ctx().state;
        for (int i = 0; i < documents.size(); ++i) {
            QVector<OpenDocument> one = documents;
            one[(i + id) % documents.size()].marked = true;
            const frame::Result o = settleDocuments(ctx, purchase(), QStringLiteral("S1"), one);
            if (o.ok())
                ++settled;
            else if (o.status != frame::Result::Status::Refused)
                ++failures;
        }
        f.set().closeHere(ctx);
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < kWorkstations; ++i)
        threads.emplace_back(QThread::create(worker, i));
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        QVERIFY(t->wait(120000));
    QCOMPARE(failures.load(), 0);
    QCOMPARE(settled.load(), int(amounts.size()));
    QCOMPARE(f.prepaid(QStringLiteral("S1")), 10000.0 - 2100.0);
    QCOMPARE(f.unsettled(QStringLiteral("S1")), 0.0);
    QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH WHERE ZT=1 AND "
                                                  "SFJS=1"))
                 .toInt(),
             int(amounts.size()));
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

// A failure in the middle of 结算 (a document's update, the party's update) rolls all of it
// back; the marks stay and the same settlement succeeds once the failure is gone.
void TestSettlement::failureChangesNothing_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("failingTable");
    QTest::newRow("purchase, documents") << int(SettlementKindId::Purchase) << "rukudH";
    QTest::newRow("purchase, supplier") << int(SettlementKindId::Purchase) << "GonYinShang";
    QTest::newRow("sales, documents") << int(SettlementKindId::Sales) << "CuKudH";
    QTest::newRow("sales, customer") << int(SettlementKindId::Sales) << "KeHu";
}

void TestSettlement::failureChangesNothing() {
    QFETCH(int, kind);
    QFETCH(QString, failingTable);
    const SettlementKind& k = kindOf(kind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(pay(f, k, partyOf(k), 1000));
    QCOMPARE(documentsOf(f, k, partyOf(k), {600, 300}).size(), 2);
    SettlementSession s(k, f.ctx());
    s.open();
    QVERIFY(choose(s, partyOf(k)));
    s.markAll();
    const QString before = fundstest::snapshot(f.db());
    QSignalSpy told(frame::ChangeNotifier::of(f.db()), &frame::ChangeNotifier::changed);
    {
        fundstest::FailingTable failing(f.db(), failingTable);
        const frame::Result o = s.settle();
        QCOMPARE(o.status, frame::Result::Status::Failed);
        QCOMPARE(o.error, QStringLiteral("单据结算失败!"));
        QVERIFY(o.technical.contains(QStringLiteral("injected failure")));
    }
    QCOMPARE(told.count(), 0);
    QCOMPARE(fundstest::snapshot(f.db()), before);
    QCOMPARE(s.selectedTotal(), 900.0);
    QVERIFY(s.settle().ok());
    QCOMPARE(prepaid(f, k), 100.0);
    QCOMPARE(unsettled(f, k), 0.0);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

QTEST_GUILESS_MAIN(TestSettlement)
#include "tst_settlement.moc"

void TestSettlement::voucherUnderModificationHeld_data() {
    bothKinds();
}

// Prepaid 500 by a voucher, a document of 400: while the voucher is under 修改 its 500 is
// not there to settle with, in the list, the question and the transaction, since the save
// will take it off; after 取消 the 400 settles. Without the guard the settlement spent the
// 500, and the save of the voucher as 100 then left the prepaid amount at -300.
void TestSettlement::voucherUnderModificationHeld() {
    QFETCH(int, kind);
    const SettlementKind& k = kindOf(kind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const QString party = partyOf(k);
    QVERIFY(pay(f, k, party, 500));
    QCOMPARE(documentsOf(f, k, party, {400}).size(), 1);

    VoucherSession v(voucherOf(k), f.ctx());
    QVERIFY(modifyLastVoucher(v, 100));
    SettlementSession s(k, f.ctx());
    s.open();
    QVERIFY(choose(s, party));
    QCOMPARE(s.party()->prepaid, 0.0);
    QVERIFY(s.toggle(0));
    const frame::Result question = s.settleQuestion();
    QCOMPARE(question.status, frame::Result::Status::Refused);
    QVERIFY2(question.prompt.detail.contains(QStringLiteral("正在修改")),
             qPrintable(question.prompt.detail));
    const QString before = fundstest::snapshot(f.db());
    QCOMPARE(s.settle().status, frame::Result::Status::Refused);
    // Another connection of this program to the account set sees the voucher held too.
    auto ctx = f.workstation();
    QVERIFY(ctx);
    SettlementSession other(k, *ctx);
    other.open();
    QVERIFY(choose(other, party));
    QVERIFY(other.toggle(0));
    QCOMPARE(other.settle().status, frame::Result::Status::Refused);
    QCOMPARE(fundstest::snapshot(f.db()), before);

    // The voucher saved as 100: prepaid 100, and the 400 cannot be settled.
    QVERIFY(v.save().ok());
    QCOMPARE(prepaid(f, k), 100.0);
    s.refresh();
    QVERIFY(choose(s, party));
    QCOMPARE(s.party()->prepaid, 100.0);
    QVERIFY(s.toggle(0));
    QCOMPARE(s.settle().status, frame::Result::Status::Refused);

    // 修改 again and 取消: the mark is gone with the edit, and 400 of 500 settles.
    QVERIFY(modifyLastVoucher(v, 500));
    QVERIFY(v.save().ok());
    QVERIFY(modifyLastVoucher(v, 1));
    QVERIFY(v.cancel().ok());
    s.refresh();
    QVERIFY(choose(s, party));
    QCOMPARE(s.party()->prepaid, 500.0);
    QVERIFY(s.toggle(0));
    QVERIFY(s.settle().ok());
    QCOMPARE(prepaid(f, k), 100.0);
    // A session closed in the middle of 修改 leaves no mark behind.
    {
        VoucherSession closed(voucherOf(k), f.ctx());
        QVERIFY(modifyLastVoucher(closed, 1));
        QCOMPARE(heldPrepaid(f.db(), k.documents().partner, party), 500.0);
    }
    QCOMPARE(heldPrepaid(f.db(), k.documents().partner, party), 0.0);
    QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
}

void TestSettlement::modifiedSaveRefusedWhenPrepaidSpent_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("newTotal");
    QTest::addColumn<double>("prepaidAfter"); // negative: the save is refused
    for (const int kind : {int(SettlementKindId::Purchase), int(SettlementKindId::Sales)}) {
        const char* name = kind == int(SettlementKindId::Purchase) ? "purchase" : "sales";
        QTest::addRow("%s, 100: refused", name) << kind << 100.0 << -1.0;
        QTest::addRow("%s, 399.99: refused", name) << kind << 399.99 << -1.0;
        QTest::addRow("%s, 400: prepaid 0", name) << kind << 400.0 << 0.0;
        QTest::addRow("%s, 650: prepaid 250", name) << kind << 650.0 << 250.0;
    }
}

// A settlement on another PC (whose program knows nothing of this 修改) spends 400 of a
// voucher's 500 while it is modified; its save then refuses to take the prepaid amount below
// zero, saying how much the new total must be at least, and writes nothing.
void TestSettlement::modifiedSaveRefusedWhenPrepaidSpent() {
    QFETCH(int, kind);
    QFETCH(double, newTotal);
    QFETCH(double, prepaidAfter);
    const SettlementKind& k = kindOf(kind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const QString party = partyOf(k);
    QVERIFY(pay(f, k, party, 500));
    const QStringList numbers = documentsOf(f, k, party, {400});
    QCOMPARE(numbers.size(), 1);

    VoucherSession v(voucherOf(k), f.ctx());
    QVERIFY(modifyLastVoucher(v, newTotal));
    // The other PC's settlement, as settleDocuments writes it.
    store::exec(
        f.db(),
        QStringLiteral("UPDATE %1 SET ZT=1, SFJS=1 WHERE RKDID=?").arg(k.documents().headerTable),
        {numbers.first()});
    documents::settleBalance(f.db(), k.documents().partner, party, 400);
    QCOMPARE(prepaid(f, k), 100.0);

    const QString before = fundstest::snapshot(f.db());
    const frame::Result saved = v.save();
    if (prepaidAfter < 0) {
        QCOMPARE(saved.status, frame::Result::Status::Refused);
        QVERIFY2(saved.prompt.detail.contains(QStringLiteral("100.00")),
                 qPrintable(saved.prompt.detail));
        QVERIFY2(saved.prompt.main.contains(QStringLiteral("400.00")),
                 qPrintable(saved.prompt.main));
        QCOMPARE(v.state(), documents::SessionState::Line); // the edit stays
        QCOMPARE(fundstest::snapshot(f.db()), before);
        QCOMPARE(prepaid(f, k), 100.0);
    } else {
        QVERIFY2(saved.ok(), qPrintable(saved.prompt.main + saved.error));
        QCOMPARE(prepaid(f, k), prepaidAfter);
        QCOMPARE(fundstest::inconsistencies(f.db()), QStringList());
    }
}
