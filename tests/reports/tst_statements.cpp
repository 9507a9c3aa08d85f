// Partner statements and the aging, read from documents, returns, vouchers and settlements
// written through the sessions the windows use (then dated where the case needs them):
// the opening balance from what came before the range, each row's running balance, the
// closing balance, void documents and vouchers left out, settlements on their own date
// without moving the balance, the balance over every date equal to the stored unsettled less
// prepaid amounts; the aging's parts at their edges (30/31, 60/61, 90/91 days old), settled
// documents counted only before they were settled, and the prepaid amount at the date. Every
// case runs on both engines.

#include "documents/session.h"
#include "funds/settlement.h"
#include "funds/vouchersession.h"
#include "reports/statements.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"

#include <QtTest>

using namespace documents;
using doctest::DocFixture;
using doctest::LineInput;
using reports::EntryType;
using reports::PartnerSide;

Q_DECLARE_METATYPE(reports::PartnerSide)

namespace {

const QString W1 = QStringLiteral("W1");
const QString P01 = QStringLiteral("P01");
const QString P02 = QStringLiteral("P02");

QDate jan(int day) {
    return QDate(2026, 1, day);
}

// The kinds of one side: the document, the return, the voucher and the settlement.
struct Side {
    KindId document;
    KindId ret;
    funds::VoucherKindId voucher;
    funds::SettlementKindId settlement;
    QString partner;
};

Side sideOf(PartnerSide side) {
    if (side == PartnerSide::Supplier)
        return {KindId::PurchaseInbound, KindId::PurchaseReturn, funds::VoucherKindId::Payment,
                funds::SettlementKindId::Purchase, QStringLiteral("S1")};
    return {KindId::SalesOutbound, KindId::SalesReturn, funds::VoucherKindId::Receipt,
            funds::SettlementKindId::Sales, QStringLiteral("K1")};
}

class Books {
public:
    Books(DocFixture& f, PartnerSide side)
        : m_f(f), m_side(sideOf(side)), m_kind(reports::statementKind(side)) {
        // Stock for the sales of the customer's cases.
        if (side == PartnerSide::Customer)
            document(KindId::PurchaseInbound, QStringLiteral("S3"), {{P01, 100, 1}, {P02, 100, 1}},
                     jan(1));
    }

    const reports::StatementKind& kind() const { return m_kind; }
    const QString& partner() const { return m_side.partner; }

    // A document of `id` for `gysid` saved through its session and dated `rq`; its number.
    QString document(KindId id, const QString& gysid, const QVector<LineInput>& lines,
                     const QDate& rq) {
        DocumentSession s(documents::kind(id), m_f.ctx());
        s.open();
        const frame::Result saved = doctest::saveNew(s, gysid, W1, lines);
        if (!saved.ok()) {
            qWarning() << "save refused:" << saved.error << saved.prompt.detail;
            return {};
        }
        const QString number = s.document().header.rkdid;
        redate(documents::kind(id).headerTable, QStringLiteral("RKDID"), number, rq);
        return number;
    }
    QString sale(const QVector<LineInput>& lines, const QDate& rq) {
        return document(m_side.document, m_side.partner, lines, rq);
    }
    QString giveBack(const QVector<LineInput>& lines, const QDate& rq) {
        return document(m_side.ret, m_side.partner, lines, rq);
    }
    bool voidDocument(KindId id, const QString& number) {
        DocumentSession s(documents::kind(id), m_f.ctx());
        s.open();
        s.locate(number);
        return s.voidDocument().ok();
    }
    // A voucher of `amount` through the voucher session, dated `rq`; voided when asked.
    QString pay(double amount, const QDate& rq, bool voided = false) {
        funds::VoucherSession s(funds::voucherKind(m_side.voucher), m_f.ctx());
        s.open();
        s.newVoucher();
        s.setParty(m_side.partner);
        s.setPerson(QStringLiteral("Y1"));
        s.enterLines();
        int row = -1;
        s.addLine(&row);
        s.lines()->setData(s.lines()->index(row, funds::VoucherLineModel::Amount), amount);
        if (!s.save().ok())
            return {};
        const QString number = s.voucher().header.fkdid;
        if (voided && !s.voidVoucher().ok())
            return {};
        redate(s.kind().rows().headerTable, QStringLiteral("FKDID"), number, rq);
        return number;
    }
    // Settles the partner's documents and returns `numbers` as the settlement window does,
    // on `on`.
    bool settle(const QStringList& numbers, const QDate& on) {
        const funds::SettlementKind& k = funds::settlementKind(m_side.settlement);
        QVector<funds::OpenDocument> open = funds::loadOpenDocuments(m_f.db(), k, m_side.partner);
        for (funds::OpenDocument& d : open)
            d.marked = numbers.contains(d.rkdid);
        const QDate login = m_f.ctx().state.loginDate;
        m_f.ctx().state.loginDate = on;
        const frame::Result r = funds::settleDocuments(m_f.ctx(), k, m_side.partner, open);
        m_f.ctx().state.loginDate = login;
        if (!r.ok())
            qWarning() << "settlement refused:" << r.error << r.prompt.detail << r.prompt.main;
        return r.ok();
    }
    // VJSJE less ZSKJE as stored.
    double storedBalance() const {
        QSqlQuery q = store::exec(
            m_f.db(),
            QStringLiteral("SELECT VJSJE - ZSKJE FROM %1 WHERE GYSID=?").arg(m_kind.partners),
            {m_side.partner});
        return q.next() ? q.value(0).toDouble() : 0;
    }

private:
    void redate(const QString& table, const QString& key, const QString& number, const QDate& rq) {
        store::exec(m_f.db(), QStringLiteral("UPDATE %1 SET RQ=? WHERE %2=?").arg(table, key),
                    {rq.toString(Qt::ISODate), number});
    }

    DocFixture& m_f;
    Side m_side;
    const reports::StatementKind& m_kind;
};

QString describe(const reports::Statement& st) {
    QStringList rows;
    for (const reports::StatementEntry& e : st.entries)
        rows << QStringLiteral("%1 %2 %3 %4/%5/%6 =%7")
                    .arg(e.rq.toString(Qt::ISODate), e.number, e.caption)
                    .arg(e.owed)
                    .arg(e.paid)
                    .arg(e.settled)
                    .arg(e.balance);
    return rows.join(QLatin1Char('\n'));
}

} // namespace

class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void statementOfARange_data();
    void statementOfARange();
    void agingAtItsEdges_data();
    void agingAtItsEdges();
    void agingBeforeASettlement_data();
    void agingBeforeASettlement();
    void bucketsAndTitles_data();
    void bucketsAndTitles();
};

void TestStatements::initTestCase_data() {
    testsupport::addEngineRows();
}

void TestStatements::statementOfARange_data() {
    QTest::addColumn<PartnerSide>("side");
    QTest::newRow("supplier") << PartnerSide::Supplier;
    QTest::newRow("customer") << PartnerSide::Customer;
}

// Before the range (1-10 .. 1-20): a document of 100 and a voucher of 30 (opening 70). In
// it: a document of 200 (1-12), a return of 20 (1-13), a voucher of 150 (1-14), the first
// document settled (1-16), a void document and a void voucher. After it: a document of 50.
void TestStatements::statementOfARange() {
    QFETCH(PartnerSide, side);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    Books b(f, side);
    const QString first = b.sale({{P01, 10, 10}}, jan(5));
    QVERIFY(!first.isEmpty());
    QVERIFY(!b.pay(30, jan(6)).isEmpty());
    const QString second = b.sale({{P02, 10, 20}}, jan(12));
    QVERIFY(!second.isEmpty());
    const QString ret = b.giveBack({{P01, 2, 10}}, jan(13));
    QVERIFY(!ret.isEmpty());
    const QString voucher = b.pay(150, jan(14));
    QVERIFY(!voucher.isEmpty());
    const QString voided = b.sale({{P01, 1, 999}}, jan(15));
    QVERIFY(b.voidDocument(sideOf(side).document, voided));
    QVERIFY(!b.pay(77, jan(15), true).isEmpty());
    QVERIFY(b.settle({first}, jan(16)));
    QVERIFY(!b.sale({{P01, 5, 10}}, jan(25)).isEmpty());

    const reports::Statement st =
        reports::loadStatement(f.db(), b.kind(), b.partner(), jan(10), jan(20));
    QVERIFY(st.partner.found);
    QCOMPARE(st.opening, 70.0);
    struct Expected {
        QDate rq;
        QString number;
        EntryType type;
        double owed, paid, settled, balance;
    };
    const QVector<Expected> expected{
        {jan(12), second, EntryType::Document, 200, 0, 0, 270},
        {jan(13), ret, EntryType::Return, -20, 0, 0, 250},
        {jan(14), voucher, EntryType::Voucher, 0, 150, 0, 100},
        {jan(16), first, EntryType::Settlement, 0, 0, 100, 100},
    };
    QVERIFY2(st.entries.size() == expected.size(), qPrintable(describe(st)));
    for (int i = 0; i < expected.size(); ++i) {
        const reports::StatementEntry& e = st.entries[i];
        const Expected& x = expected[i];
        QCOMPARE(e.rq, x.rq);
        QCOMPARE(e.number, x.number);
        QCOMPARE(e.type, x.type);
        QCOMPARE(e.owed, x.owed);
        QCOMPARE(e.paid, x.paid);
        QCOMPARE(e.settled, x.settled);
        QCOMPARE(e.balance, x.balance);
    }
    QCOMPARE(st.owed, 180.0);
    QCOMPARE(st.paid, 150.0);
    QCOMPARE(st.closing, 100.0);

    // The range's end is inclusive, its start too: a one-day statement on the return.
    const reports::Statement day =
        reports::loadStatement(f.db(), b.kind(), b.partner(), jan(13), jan(13));
    QCOMPARE(day.opening, 270.0);
    QCOMPARE(day.entries.size(), 1);
    QCOMPARE(day.closing, 250.0);

    // Over every date the balance is what the stored amounts imply: 150 still owed.
    const reports::Statement all = reports::loadStatement(f.db(), b.kind(), b.partner(), {}, {});
    QCOMPARE(all.opening, 0.0);
    QCOMPARE(all.closing, 150.0);
    QCOMPARE(all.closing, b.storedBalance());

    // A partner without anything has an empty statement; an unknown one is not found.
    QCOMPARE(reports::loadStatement(f.db(), b.kind(), QStringLiteral("S2"), {}, {}).closing, 0.0);
    QVERIFY(
        !reports::loadStatement(f.db(), b.kind(), QStringLiteral("NONE"), {}, {}).partner.found);
}

void TestStatements::agingAtItsEdges_data() {
    QTest::addColumn<PartnerSide>("side");
    QTest::addColumn<int>("age");  // days before the date
    QTest::addColumn<int>("part"); // 0..3
    const struct {
        int age, part;
    } edges[] = {{0, 0}, {30, 0}, {31, 1}, {60, 1}, {61, 2}, {90, 2}, {91, 3}, {400, 3}};
    for (PartnerSide side : {PartnerSide::Supplier, PartnerSide::Customer})
        for (const auto& e : edges)
            QTest::addRow("%s %d days", side == PartnerSide::Supplier ? "supplier" : "customer",
                          e.age)
                << side << e.age << e.part;
}

// One unsettled document of 100 that many days old lands in its part alone; a document dated
// after the date does not count.
void TestStatements::agingAtItsEdges() {
    QFETCH(PartnerSide, side);
    QFETCH(int, age);
    QFETCH(int, part);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    Books b(f, side);
    const QDate at(2026, 6, 30);
    QVERIFY(!b.sale({{P01, 10, 10}}, at.addDays(-age)).isEmpty());
    QVERIFY(!b.sale({{P01, 1, 10}}, at.addDays(1)).isEmpty());
    QVERIFY(!b.pay(25, at.addDays(-1)).isEmpty());

    const QVector<reports::AgingRow> rows = reports::loadAging(f.db(), b.kind(), at, {});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].gysid, b.partner());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rows[0].parts[size_t(i)], i == part ? 100.0 : 0.0);
    QCOMPARE(rows[0].total, 100.0);
    QCOMPARE(rows[0].prepaid, 25.0);
    QCOMPARE(rows[0].oldest, at.addDays(-age));
}

void TestStatements::agingBeforeASettlement_data() {
    QTest::addColumn<PartnerSide>("side");
    QTest::newRow("supplier") << PartnerSide::Supplier;
    QTest::newRow("customer") << PartnerSide::Customer;
}

// Documents of 100 (1-05) and 40 (1-20), a return of 10 (2-01), a voucher of 120 (1-10); the
// first document settled on 2-15. Before the settlement it is unsettled and the prepaid
// amount whole; after it, gone from the parts and the prepaid amount 20. On the day of the
// stored amounts the aging's total is VJSJE; a partner with nothing unsettled is not listed.
void TestStatements::agingBeforeASettlement() {
    QFETCH(PartnerSide, side);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    Books b(f, side);
    const QString first = b.sale({{P01, 10, 10}}, jan(5));
    QVERIFY(!b.sale({{P01, 4, 10}}, jan(20)).isEmpty());
    QVERIFY(!b.giveBack({{P01, 1, 10}}, QDate(2026, 2, 1)).isEmpty());
    QVERIFY(!b.pay(120, jan(10)).isEmpty());
    QVERIFY(b.settle({first}, QDate(2026, 2, 15)));

    const QVector<reports::AgingRow> before =
        reports::loadAging(f.db(), b.kind(), QDate(2026, 2, 10), {});
    QCOMPARE(before.size(), 1);
    QCOMPARE(before[0].parts[0], 30.0);  // 40 of 1-20, less the return of 2-01
    QCOMPARE(before[0].parts[1], 100.0); // 36 days old
    QCOMPARE(before[0].total, 130.0);
    QCOMPARE(before[0].prepaid, 120.0);

    const QVector<reports::AgingRow> after =
        reports::loadAging(f.db(), b.kind(), QDate(2026, 2, 15), {});
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0].total, 30.0);
    QCOMPARE(after[0].prepaid, 20.0);
    QCOMPARE(after[0].oldest, jan(20));
    const double unsettled =
        store::scalar(f.db(),
                      QStringLiteral("SELECT VJSJE FROM %1 WHERE GYSID=?").arg(b.kind().partners),
                      {b.partner()})
            .toDouble();
    QCOMPARE(after[0].total, unsettled);
}

void TestStatements::bucketsAndTitles_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("third");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("titles");
    QTest::newRow("default") << 30 << 60 << 90 << true << "0-30天|31-60天|61-90天|90天以上";
    QTest::newRow("weeks") << 7 << 14 << 21 << true << "0-7天|8-14天|15-21天|21天以上";
    QTest::newRow("equal edges") << 30 << 30 << 90 << false << "";
    QTest::newRow("zero") << 0 << 60 << 90 << false << "";
    QTest::newRow("descending") << 90 << 60 << 30 << false << "";
}

// Edges other than the default move the parts; edges out of order are refused.
void TestStatements::bucketsAndTitles() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, third);
    QFETCH(bool, valid);
    QFETCH(QString, titles);
    const reports::AgingBuckets buckets{first, second, third};
    QCOMPARE(buckets.isValid(), valid);
    if (!valid)
        return;
    QCOMPARE(buckets.titles().join(QLatin1Char('|')), titles);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    Books b(f, PartnerSide::Supplier);
    const QDate at(2026, 6, 30);
    // One document on each edge and one a day past it.
    for (int age : {first, first + 1, second, second + 1, third, third + 1})
        QVERIFY(!b.sale({{P01, 1, 1}}, at.addDays(-age)).isEmpty());
    const QVector<reports::AgingRow> rows = reports::loadAging(f.db(), b.kind(), at, buckets);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].parts[0], 1.0);
    QCOMPARE(rows[0].parts[1], 2.0);
    QCOMPARE(rows[0].parts[2], 2.0);
    QCOMPARE(rows[0].parts[3], 1.0);
}

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
