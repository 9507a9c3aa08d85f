// Purchase returns and sales returns driven through the document session as the window drives
// them: 选原单 copies what is still returnable, the returns of one original never take back
// more than it holds (3 of 10, then 7, an eighth refused, also by 修改), stock, the period
// ledger (negative purchases or sales) and the partner's amounts through save, modify, void
// and settle, the original kept whole while its returns stand, returns without an original,
// and the refusals that leave the account set as it was. Every case runs on both engines, and
// the stored totals agree with what the rebuilds compute after each action.

#include "documents/posting.h"
#include "documents/returnable.h"
#include "documents/session.h"
#include "period/closing.h"
#include "period/rebuild.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"

#include <QtTest>

using namespace documents;
using doctest::DocFixture;
using doctest::LineInput;

Q_DECLARE_METATYPE(documents::KindId)

namespace {

const QString W1 = QStringLiteral("W1");
const QString W2 = QStringLiteral("W2");
const QString P01 = QStringLiteral("P01");
const QString P02 = QStringLiteral("P02");

using doctest::inconsistencies;

// Everything a return's action may change, as text.
QString snapshot(const QSqlDatabase& db) {
    return testsupport::snapshotOf(
        db, {QStringLiteral("SELECT ckid, spid, kcs FROM KuCun ORDER BY ckid, spid"),
             QStringLiteral("SELECT kjqj, ckid, spid, rksl, rkje, xssl, xsje FROM jxc "
                            "ORDER BY kjqj, ckid, spid"),
             QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM GonYinShang ORDER BY GYSID"),
             QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM KeHu ORDER BY GYSID"),
             QStringLiteral("SELECT * FROM rukudH ORDER BY RKDID"),
             QStringLiteral("SELECT * FROM rukud ORDER BY RKDID, HID"),
             QStringLiteral("SELECT * FROM CuKudH ORDER BY RKDID"),
             QStringLiteral("SELECT * FROM CuKuD ORDER BY RKDID, HID")});
}

// The partner's unsettled and prepaid amounts, from its kind's table.
double balance(const QSqlDatabase& db, const KindDescriptor& k, const QString& gysid,
               const char* column) {
    return store::scalar(db,
                         QStringLiteral("SELECT %1 FROM %2 WHERE GYSID=?")
                             .arg(QLatin1String(column), partnerTableName(k.partner)),
                         {gysid})
        .toDouble();
}

// A document of `id` saved through its session; its number.
QString saved(DocFixture& f, KindId id, const QString& gysid, const QString& ckid,
              const QVector<LineInput>& lines) {
    DocumentSession s(kind(id), f.ctx());
    s.open();
    const frame::Result result = doctest::saveNew(s, gysid, ckid, lines);
    if (!result.ok())
        qWarning() << "save refused:" << result.error << result.prompt.detail;
    return result.ok() ? s.document().header.rkdid : QString();
}

// One return scenario: the original's kind and partner, its price, the ledger columns a
// return takes its movement out of, and the direction in which a return moves stock.
struct Scenario {
    KindId returnKind;
    QString partner;
    double price;     // of the original's line
    QString slColumn; // "rksl" / "xssl"
    QString jeColumn; // "rkje" / "xsje"
    double stockBase; // stock of (W1, P01) after the original
    double stockSign; // what one returned unit does to it
};

Scenario scenario(KindId id) {
    if (id == KindId::PurchaseReturn)
        return {id, QStringLiteral("S1"), 10, QStringLiteral("rksl"), QStringLiteral("rkje"), 15,
                -1};
    return {id, QStringLiteral("K1"), 15, QStringLiteral("xssl"), QStringLiteral("xsje"), 10, +1};
}

// The original of the scenario, 10 of P01 at W1: a purchase inbound from S1 beside 5 more
// of other inbound (so that stock never limits what the cases return), or a sales outbound to
// K1 out of 20 brought in from S3 beforehand.
QString original(DocFixture& f, const Scenario& sc) {
    const KindDescriptor& k = kind(sc.returnKind);
    if (k.originalKind == KindId::SalesOutbound &&
        saved(f, KindId::PurchaseInbound, QStringLiteral("S3"), W1, {{P01, 20}}).isEmpty())
        return {};
    if (k.originalKind == KindId::PurchaseInbound &&
        saved(f, KindId::OtherInbound, {}, W1, {{P01, 5}}).isEmpty())
        return {};
    return saved(f, k.originalKind, sc.partner, W1, {{P01, 10}});
}

// 新增, 选原单 of `from`, then the quantity of the first line set to `sl` (< 0: as copied).
frame::Result enterReturn(DocumentSession& s, const QString& from, double sl = -1) {
    const frame::Result created = s.newDocument();
    if (!created.ok())
        return created;
    const frame::Result copied = s.importOriginal(from);
    if (!copied.ok())
        return copied;
    if (sl >= 0 && !doctest::setCell(s, 0, LineModel::Sl, sl))
        return frame::Result::failed(QStringLiteral("quantity refused"));
    return frame::Result::done();
}

} // namespace

class TestReturns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void returnsOfOneLine_data();
    void returnsOfOneLine();
    void chooserListsThePartnersOriginals_data();
    void chooserListsThePartnersOriginals();
    void originalStaysWhole_data();
    void originalStaysWhole();
    void refusedReturns_data();
    void refusedReturns();
    void withoutOriginal_data();
    void withoutOriginal();
    void rebuildsAgreeWithPostings_data();
    void rebuildsAgreeWithPostings();
    void failedActionChangesNothing_data();
    void failedActionChangesNothing();
};

void TestReturns::initTestCase_data() {
    testsupport::addEngineRows();
}

void TestReturns::returnsOfOneLine_data() {
    QTest::addColumn<KindId>("returnKind");
    QTest::newRow("purchase return") << KindId::PurchaseReturn;
    QTest::newRow("sales return") << KindId::SalesReturn;
}

// An original line of 10: a return of 3, then 选原单 offers the 7 left and a return of them
// passes, an eighth is refused (new and by 修改); modify, void and settle move stock, ledger
// and the partner's amounts by the return's quantity and amount.
void TestReturns::returnsOfOneLine() {
    QFETCH(KindId, returnKind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const Scenario sc = scenario(returnKind);
    const KindDescriptor& k = kind(returnKind);
    const QString from = original(f, sc);
    QVERIFY(!from.isEmpty());

    // The books after `returned` units went back.
    auto expect = [&](double returned) {
        QCOMPARE(f.stock(W1, P01), sc.stockBase + sc.stockSign * returned);
        QCOMPARE(f.ledger(1, W1, P01, sc.slColumn), 10 - returned);
        QCOMPARE(f.ledger(1, W1, P01, sc.jeColumn), sc.price * (10 - returned));
        QCOMPARE(balance(f.db(), k, sc.partner, "VJSJE"), sc.price * (10 - returned));
        QCOMPARE(inconsistencies(f.db()), QStringList());
    };

    DocumentSession s(k, f.ctx());
    s.open();
    QVERIFY(enterReturn(s, from).ok());
    QCOMPARE(s.document().header.ydid, from);
    QCOMPARE(s.document().header.gysid, sc.partner);
    QCOMPARE(s.document().lines.size(), 1);
    QCOMPARE(s.document().lines[0].sl, 10.0);
    QCOMPARE(s.document().lines[0].jg, sc.price);
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 3.0));
    QVERIFY(s.save().ok());
    const QString first = s.document().header.rkdid;
    QCOMPARE(first, k.prefix + QStringLiteral("100000"));
    expect(3);

    QVERIFY(enterReturn(s, from).ok());
    QCOMPARE(s.document().lines.size(), 1);
    QCOMPARE(s.document().lines[0].sl, 7.0);
    QVERIFY(s.save().ok());
    const QString second = s.document().header.rkdid;
    expect(10);

    // Nothing is left to return: 选原单 copies no line, and an eighth typed in is refused.
    QVERIFY(enterReturn(s, from).ok());
    QCOMPARE(s.document().lines.size(), 0);
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::addLines(s, {{P01, 1}}).ok());
    const QString before = snapshot(f.db());
    frame::Result refused = s.save();
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error.startsWith(kReturnExceeds), qPrintable(refused.error));
    QCOMPARE(snapshot(f.db()), before);
    s.cancel();

    // 修改 of the first return to 4 would take back 11.
    QVERIFY(s.locate(first).ok());
    QVERIFY(s.modify().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 4.0));
    refused = s.save();
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error.startsWith(kReturnExceeds), qPrintable(refused.error));
    QCOMPARE(snapshot(f.db()), before);
    // ... to 2 is within it.
    QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 2.0));
    QVERIFY(s.save().ok());
    expect(9);

    // 作废 of the second gives its 7 back to the original.
    QVERIFY(s.locate(second).ok());
    QVERIFY(s.voidDocument().ok());
    expect(2);
    std::optional<OriginalData> left = loadOriginal(f.db(), k, from);
    QVERIFY(left);
    QCOMPARE(left->lines.value(0).returnable(), 8.0);

    // 结算 of the first return alone: the partner owes its amount back, so the unsettled
    // amount rises by it and so does the prepaid amount.
    QVERIFY(s.locate(first).ok());
    const double prepaid = balance(f.db(), k, sc.partner, "ZSKJE");
    const frame::Result question = s.settleQuestion();
    QVERIFY(question.ok());
    QVERIFY(s.settle().ok());
    QCOMPARE(balance(f.db(), k, sc.partner, "VJSJE"), sc.price * 10);
    QCOMPARE(balance(f.db(), k, sc.partner, "ZSKJE"), prepaid + sc.price * 2);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

void TestReturns::chooserListsThePartnersOriginals_data() {
    returnsOfOneLine_data();
}

// The chooser lists the non-void originals of the return's partner, newest first, by name.
void TestReturns::chooserListsThePartnersOriginals() {
    QFETCH(KindId, returnKind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const Scenario sc = scenario(returnKind);
    const KindDescriptor& k = kind(returnKind);
    const QString older = original(f, sc);
    const QString newer = saved(f, k.originalKind, sc.partner, W1, {{P01, 1}});
    const QString other = saved(
        f, k.originalKind, k.partner == PartnerTable::Supplier ? QStringLiteral("S2") : sc.partner,
        W1, {{P01, 1}});
    QVERIFY(!older.isEmpty() && !newer.isEmpty() && !other.isEmpty());
    QVERIFY(voidDocument(f.ctx(), kind(k.originalKind), other).ok());

    DocumentSession s(k, f.ctx());
    s.open();
    QVERIFY(s.newDocument().ok());
    QVERIFY(s.setPartner(sc.partner));
    QSqlQuery q = store::exec(f.db(), s.originalsQuery(), {s.originalsPartner()});
    QStringList numbers;
    while (q.next()) {
        numbers << q.value(0).toString();
        QVERIFY(!q.value(2).toString().isEmpty()); // the partner's name
    }
    QCOMPARE(numbers, (QStringList{newer, older}));
}

void TestReturns::originalStaysWhole_data() {
    returnsOfOneLine_data();
}

// An original keeps what its returns took back: 作废 is refused while a return stands, 修改
// below the returned quantity is refused, above it passes; once the return is void the
// original may go.
void TestReturns::originalStaysWhole() {
    QFETCH(KindId, returnKind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const Scenario sc = scenario(returnKind);
    const KindDescriptor& k = kind(returnKind);
    const KindDescriptor& ok = kind(k.originalKind);
    const QString from = original(f, sc);
    DocumentSession r(k, f.ctx());
    r.open();
    QVERIFY(enterReturn(r, from, 4).ok());
    QVERIFY(r.save().ok());
    const QString ret = r.document().header.rkdid;

    const QString before = snapshot(f.db());
    frame::Result voided = voidDocument(f.ctx(), ok, from);
    QCOMPARE(voided.error, kOriginalHasReturns);
    QCOMPARE(snapshot(f.db()), before);

    DocumentSession o(ok, f.ctx());
    o.open();
    QVERIFY(o.locate(from).ok());
    QVERIFY(o.modify().ok());
    QVERIFY(doctest::setCell(o, 0, LineModel::Sl, 3.0));
    const frame::Result below = o.save();
    QVERIFY2(below.error.startsWith(kOriginalBelowReturns), qPrintable(below.error));
    QCOMPARE(snapshot(f.db()), before);
    QVERIFY(doctest::setCell(o, 0, LineModel::Sl, 4.0));
    QVERIFY(o.save().ok());
    QCOMPARE(inconsistencies(f.db()), QStringList());

    QVERIFY(voidDocument(f.ctx(), k, ret).ok());
    QVERIFY(voidDocument(f.ctx(), ok, from).ok());
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

void TestReturns::refusedReturns_data() {
    QTest::addColumn<KindId>("returnKind");
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QString>("error");
    for (const KindId id : {KindId::PurchaseReturn, KindId::SalesReturn}) {
        const QString name =
            id == KindId::PurchaseReturn ? QStringLiteral("purchase ") : QStringLiteral("sales ");
        const QString partner = kind(id).partnerLabel;
        QTest::newRow(qPrintable(name + QStringLiteral("unknown original")))
            << id << "unknown" << kOriginalMissing;
        QTest::newRow(qPrintable(name + QStringLiteral("void original")))
            << id << "void" << kOriginalMissing;
        QTest::newRow(qPrintable(name + QStringLiteral("other partner")))
            << id << "partner" << QStringLiteral("原单的%1与退货单的不同!").arg(partner);
        QTest::newRow(qPrintable(name + QStringLiteral("product not in original")))
            << id << "product" << kReturnExceeds;
        QTest::newRow(qPrintable(name + QStringLiteral("two lines over it")))
            << id << "split" << kReturnExceeds;
    }
}

// A return that does not fit its original is refused by the save, with the account set as it
// was: its original unknown or void, of another partner, a product the original does not hold,
// or two lines of one product that add up to more than it.
void TestReturns::refusedReturns() {
    QFETCH(KindId, returnKind);
    QFETCH(QString, case_);
    QFETCH(QString, error);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const Scenario sc = scenario(returnKind);
    const KindDescriptor& k = kind(returnKind);
    QString from = original(f, sc);
    QVERIFY(!from.isEmpty());
    // Stock of P02 as well, so that a purchase return of it passes the stock check.
    QVERIFY(!saved(f, KindId::PurchaseInbound, QStringLiteral("S3"), W1, {{P02, 5}}).isEmpty());

    Document doc;
    doc.header.lx = k.lx;
    doc.header.rq = f.ctx().state.loginDate;
    doc.header.kjqj = f.ctx().state.period;
    doc.header.ckid = W1;
    doc.header.gysid = sc.partner;
    doc.header.ywyid = QStringLiteral("Y1");
    doc.header.ydid = from;
    auto line = [](int hid, const QString& spid, double sl) {
        DocumentLine l;
        l.hid = hid;
        l.spid = spid;
        l.sl = sl;
        l.jg = 1;
        l.je = sl;
        return l;
    };
    doc.lines = {line(1, P01, 1)};
    if (case_ == QLatin1String("unknown"))
        doc.header.ydid = QStringLiteral("nosuch1");
    if (case_ == QLatin1String("void")) {
        QVERIFY(voidDocument(f.ctx(), kind(k.originalKind), from).ok());
    }
    if (case_ == QLatin1String("partner")) {
        testsupport::Builder(f.db())
            .supplier(QStringLiteral("S9"), QStringLiteral("别家"))
            .customer(QStringLiteral("K9"), QStringLiteral("别家"));
        doc.header.gysid =
            k.partner == PartnerTable::Supplier ? QStringLiteral("S9") : QStringLiteral("K9");
    }
    if (case_ == QLatin1String("product"))
        doc.lines = {line(1, P02, 1)};
    if (case_ == QLatin1String("split"))
        doc.lines = {line(1, P01, 6), line(2, P01, 5)};

    const QString before = snapshot(f.db());
    const frame::Valued<SavedAs> result = saveDocument(f.ctx(), k, doc);
    QVERIFY(!result.ok());
    QVERIFY2(result.result.error.startsWith(error), qPrintable(result.result.error));
    QCOMPARE(snapshot(f.db()), before);
    QVERIFY(!doc.stored);
}

void TestReturns::withoutOriginal_data() {
    QTest::addColumn<KindId>("returnKind");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<double>("price");       // the product record's price
    QTest::addColumn<QString>("emptyStore"); // refusal of 2 from a warehouse without P01
    QTest::newRow("purchase return") << KindId::PurchaseReturn << "S1" << 10.0 << kNoStockRow;
    QTest::newRow("sales return") << KindId::SalesReturn << "K1" << 15.0 << QString();
}

// A return without an original takes its price from the product record and is not limited by
// any original; a purchase return still needs the goods in its warehouse.
void TestReturns::withoutOriginal() {
    QFETCH(KindId, returnKind);
    QFETCH(QString, partner);
    QFETCH(double, price);
    QFETCH(QString, emptyStore);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const KindDescriptor& k = kind(returnKind);
    QVERIFY(!saved(f, KindId::PurchaseInbound, QStringLiteral("S3"), W1, {{P01, 5}}).isEmpty());

    DocumentSession s(k, f.ctx());
    s.open();
    QVERIFY(doctest::enterDocument(s, partner, W1, {{P01, 2}}).ok());
    QCOMPARE(s.document().lines[0].jg, price);
    QVERIFY(s.save().ok());
    QVERIFY(s.document().header.ydid.isEmpty());
    QCOMPARE(balance(f.db(), k, partner, "VJSJE"), -2 * price);
    QCOMPARE(f.stock(W1, P01), returnKind == KindId::PurchaseReturn ? 3.0 : 7.0);
    QCOMPARE(inconsistencies(f.db()), QStringList());

    // The warehouse check of a line's quantity as it is entered.
    const frame::Result entered = doctest::enterDocument(s, partner, W2, {{P01, 2}});
    QCOMPARE(entered.ok(), emptyStore.isEmpty());
    if (!emptyStore.isEmpty())
        QCOMPARE(entered.error, emptyStore);
}

void TestReturns::rebuildsAgreeWithPostings_data() {
    returnsOfOneLine_data();
}

// Returns saved, modified, voided and settled - also one of an earlier, closed month modified
// now - leave stock, the partners' amounts and the ledger as the three rebuilds compute them:
// rebuilding changes nothing.
void TestReturns::rebuildsAgreeWithPostings() {
    QFETCH(KindId, returnKind);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const Scenario sc = scenario(returnKind);
    const KindDescriptor& k = kind(returnKind);
    const QString from = original(f, sc);
    DocumentSession s(k, f.ctx());
    s.open();
    QVERIFY(enterReturn(s, from, 2).ok());
    QVERIFY(s.save().ok());
    const QString early = s.document().header.rkdid;
    // Month-end closing of January, then a login into February.
    const frame::Valued<period::ClosingDone> closed = period::closePeriod(f.ctx(), QString());
    QVERIFY2(closed.ok(), qPrintable(closed.result.error + closed.result.prompt.detail));
    f.moveToPeriod(2);
    DocumentSession t(k, f.ctx());
    t.open();
    QVERIFY(enterReturn(t, from, 3).ok());
    QVERIFY(t.save().ok());
    QVERIFY(t.settle().ok());
    QVERIFY(enterReturn(t, from, 1).ok());
    QVERIFY(t.save().ok());
    QVERIFY(t.voidDocument().ok());
    QVERIFY(doctest::enterDocument(t, sc.partner, W1, {{P01, 1}}).ok());
    QVERIFY(t.save().ok());
    // The return of January, modified in February.
    QVERIFY(t.locate(early).ok());
    QVERIFY(t.modify().ok());
    QVERIFY(doctest::setCell(t, 0, LineModel::Sl, 1.0));
    QVERIFY(t.save().ok());

    // As text, so that a difference shows itself.
    QCOMPARE(
        (period::checkStock(f.db()) + period::checkBalances(f.db()) + period::checkLedgers(f.db()))
            .join(QLatin1Char('\n')),
        QString());
    const QString before = snapshot(f.db());
    QVERIFY(period::rebuildStock(f.db()).ok());
    QVERIFY(period::rebuildBalances(f.db()).ok());
    QVERIFY(period::rebuildLedger(f.db(), 2).ok());
    QCOMPARE(snapshot(f.db()), before);
}

void TestReturns::failedActionChangesNothing_data() {
    QTest::addColumn<KindId>("returnKind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("failingTable");
    for (const KindId id : {KindId::PurchaseReturn, KindId::SalesReturn}) {
        const KindDescriptor& k = kind(id);
        const char* name = id == KindId::PurchaseReturn ? "purchase return" : "sales return";
        const QString partner = partnerTableName(k.partner);
        for (const QString& table :
             {k.headerTable, k.lineTable, QStringLiteral("KuCun"), QStringLiteral("jxc"), partner})
            for (const char* action : {"new", "modify", "void"})
                QTest::addRow("%s, %s, %s fails", name, action, qPrintable(table))
                    << id << QString::fromLatin1(action) << table;
        for (const QString& table : {k.headerTable, partner})
            QTest::addRow("%s, settle, %s fails", name, qPrintable(table))
                << id << QStringLiteral("settle") << table;
    }
}

// A failure at any table a return's save, modification, void or settlement writes rolls the
// whole action back: the account set is as it was, the session keeps its state, and the same
// action then goes through. The failure is injected by a trigger on that table.
void TestReturns::failedActionChangesNothing() {
    QFETCH(KindId, returnKind);
    QFETCH(QString, action);
    QFETCH(QString, failingTable);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const Scenario sc = scenario(returnKind);
    const QString from = original(f, sc);
    QVERIFY(!from.isEmpty());
    DocumentSession s(kind(returnKind), f.ctx());
    s.open();
    QVERIFY(enterReturn(s, from, 3).ok());
    if (action != QLatin1String("new"))
        QVERIFY(s.save().ok());
    if (action == QLatin1String("modify")) {
        QVERIFY(s.modify().ok());
        QVERIFY(s.enterLines().ok());
        QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 5));
    }
    const QString before = snapshot(f.db());
    const SessionState state = s.state();
    auto run = [&] {
        if (action == QLatin1String("void"))
            return s.voidDocument();
        if (action == QLatin1String("settle"))
            return s.settle();
        return s.save();
    };
    frame::Result o;
    {
        const testsupport::FailingTable failing(f.db(), failingTable);
        o = run();
    }
    QCOMPARE(o.status, frame::Result::Status::Failed);
    QVERIFY2(o.technical.contains(QStringLiteral("injected failure")), qPrintable(o.technical));
    QCOMPARE(s.state(), state);
    QCOMPARE(snapshot(f.db()), before);
    QCOMPARE(inconsistencies(f.db()), QStringList());

    QVERIFY(run().ok());
    QVERIFY(snapshot(f.db()) != before);
    QCOMPARE(inconsistencies(f.db()), QStringList());
}

QTEST_GUILESS_MAIN(TestReturns)
#include "tst_returns.moc"
