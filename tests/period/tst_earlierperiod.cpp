// Documents of an earlier, closed period modified or voided in a later one. The change is
// posted into the current period while the closed period keeps what it held; the consistency
// check must then report nothing, the ledger rebuilds of the closed and of the current period
// must write back exactly what is stored, and the next closing must carry the right opening.

#include "company/company.h"
#include "documents/document.h"
#include "documents/posting.h"
#include "documents/session.h"
#include "period/closing.h"
#include "period/rebuild.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QtTest>

using namespace documents;
using doctest::DocFixture;
using doctest::LineInput;
using testsupport::ledgerText;
using testsupport::snapshotOf;

namespace {

const QString W1 = QStringLiteral("W1"), W2 = QStringLiteral("W2"), W3 = QStringLiteral("W3");
const QString P01 = QStringLiteral("P01"), P02 = QStringLiteral("P02"), P03 = QStringLiteral("P03");

const QStringList kLedgerTables{QStringLiteral("SELECT * FROM jxc ORDER BY kjqj, ckid, spid")};
const QStringList kStoredTotals{QStringLiteral("SELECT * FROM KuCun ORDER BY ckid, spid"),
                                QStringLiteral("SELECT * FROM GonYinShang ORDER BY GYSID"),
                                QStringLiteral("SELECT * FROM KeHu ORDER BY GYSID")};

// Everything the check reports, stock, balances and the ledger of every period begun.
QStringList reported(const QSqlDatabase& db) {
    QStringList lines =
        period::checkStock(db) + period::checkBalances(db) + period::checkLedgers(db);
    // The window's check covers every month.
    for (const period::Difference& d : period::allLedgerDifferences(db))
        lines << QStringLiteral("window: period %1 %2/%3 %4")
                     .arg(d.period)
                     .arg(d.ckid, d.spid, d.column);
    return lines;
}

// Runs the ledger rebuild of every period from 1 to `last` and answers whether each
// succeeded.
bool rebuildLedgers(const QSqlDatabase& db, int last) {
    for (int k = 1; k <= last; ++k)
        if (!period::rebuildLedger(db, k).ok())
            return false;
    return true;
}

// 新增 and 保存 of one document of `kind` with `lines` in warehouse `ckid` (a transfer's
// destination; its source is W1).
frame::Result saveNew(DocumentSession& s, const KindDescriptor& kind, const QString& ckid,
                      const QVector<LineInput>& lines) {
    if (!kind.transfer) {
        const QString partner = kind.partner == PartnerTable::Supplier   ? QStringLiteral("S1")
                                : kind.partner == PartnerTable::Customer ? QStringLiteral("K1")
                                                                         : QString();
        return doctest::saveNew(s, partner, ckid, lines);
    }
    const frame::Result created = s.newDocument();
    if (!created.ok())
        return created;
    s.setSourceWarehouse(W1);
    s.setWarehouse(ckid);
    s.setSalesman(QStringLiteral("Y1"));
    const frame::Result entered = s.enterLines();
    if (!entered.ok())
        return entered;
    const frame::Result added = doctest::addLines(s, lines);
    return added.ok() ? s.save() : added;
}

// The books every case starts from, written by the program: opening stock of 10 P03 at 2.5
// in W1 entered before the account set was enabled, then in period 1 purchases of 20 P01 at
// 10 and 10 P02 at 20 into W1 and of 10 P01 at 10 into W2.
bool startBooks(DocFixture& f) {
    testsupport::Builder(f.db()).enabled(false);
    f.ctx().state.enabled = false;
    {
        DocumentSession s(kind(KindId::OpeningStock), f.ctx());
        s.open();
        if (!doctest::saveNew(s, QString(), W1, {{P03, 10, 2.5}}).ok())
            return false;
    }
    if (!company::enableAccountSet(f.db()).ok())
        return false;
    f.ctx().state.enabled = true;
    DocumentSession s(kind(KindId::PurchaseInbound), f.ctx());
    s.open();
    return doctest::saveNew(s, QStringLiteral("S1"), W1, {{P01, 20, 10}, {P02, 10, 20}}).ok() &&
           doctest::saveNew(s, QStringLiteral("S1"), W2, {{P01, 10, 10}}).ok();
}

// Month-end closing of the login's period, then a new login into the next one.
bool closeAndMoveOn(DocFixture& f) {
    const int n = f.ctx().state.period;
    const frame::Valued<period::ClosingDone> done = period::closePeriod(f.ctx(), QString());
    if (!done.ok() || done.value.period != n)
        return false;
    f.moveToPeriod(n + 1);
    return period::currentPeriod(f.db()) == n + 1;
}

// One change of a stored document of an earlier period.
enum class Change { Void, Quantity, Price, AddLine, Warehouse };

// Applies `change` to the stored document `number` of `kind`, as the login of `f` now does
// it. Quantity: every line to 3; price: every line's price + 2; a line of 2 P02 at
// `addedPrice`; the header's warehouse (a transfer's destination) to `warehouse`. The window
// offers no other warehouse once a document is stored; the posting takes a changed one, so
// it is changed here through the posting as another caller of it may.
frame::Result applyChange(DocFixture& f, const KindDescriptor& k, const QString& number,
                          Change change, double addedPrice, const QString& warehouse) {
    if (change == Change::Warehouse) {
        std::optional<Document> doc = loadDocument(f.db(), k, number);
        if (!doc)
            return frame::Result::failed(QStringLiteral("no document"));
        doc->header.ckid = warehouse;
        for (DocumentLine& line : doc->lines)
            line.ckid = warehouse;
        return saveDocument(f.ctx(), k, *doc).result;
    }
    if (k.openingStock) {
        // The window offers neither once the account set is enabled; the posting refuses.
        if (change == Change::Void)
            return voidDocument(f.ctx(), k, number);
        std::optional<Document> doc = loadDocument(f.db(), k, number);
        if (!doc || doc->lines.isEmpty())
            return frame::Result::failed(QStringLiteral("no document"));
        doc->lines[0].sl = 3;
        doc->lines[0].je = 3 * doc->lines[0].jg;
        return saveDocument(f.ctx(), k, *doc).result;
    }
    DocumentSession s(k, f.ctx());
    s.open();
    const frame::Result located = s.locate(number);
    if (!located.ok())
        return located;
    if (change == Change::Void)
        return s.voidDocument();
    const frame::Result modified = s.modify();
    if (!modified.ok())
        return modified;
    const frame::Result entered = s.enterLines();
    if (!entered.ok())
        return entered;
    const int rows = s.lines()->rowCount();
    for (int row = 0; row < rows; ++row) {
        const DocumentLine line = s.document().lines.value(row);
        if (change == Change::Quantity && !doctest::setCell(s, row, LineModel::Sl, 3))
            return frame::Result::failed(s.lines()->lastError());
        if (change == Change::Price && !doctest::setCell(s, row, LineModel::Jg, line.jg + 2))
            return frame::Result::failed(QStringLiteral("price refused"));
    }
    if (change == Change::AddLine) {
        const frame::Result added = doctest::addLines(s, {{P02, 2, addedPrice}});
        if (!added.ok())
            return added;
    }
    return s.save();
}

} // namespace

class EarlierPeriodTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void changeOfClosedPeriodsDocument_data();
    void changeOfClosedPeriodsDocument();
    void changesOverSeveralPeriods();
};

void EarlierPeriodTest::initTestCase_data() {
    testsupport::addEngineRows();
}

// A document of each kind saved in period 1 (5 P01 out of or into W1; a transfer from W1 to
// W2), period 1 closed, then in period 2 the document voided or modified. Every expected
// opening of period 3 was worked out by hand from the closing formula: the base books carry
// W1/P01 20 at 200, W1/P02 10 at 200, W1/P03 10 at 25 and W2/P01 10 at 100, and the document
// with its change adds to them.
void EarlierPeriodTest::changeOfClosedPeriodsDocument_data() {
    QTest::addColumn<int>("kindId");
    QTest::addColumn<double>("price");      // of the document's line
    QTest::addColumn<double>("addedPrice"); // of an added line of P02
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("warehouse"); // the warehouse it is changed to
    QTest::addColumn<bool>("refused");      // the posting refuses the change
    QTest::addColumn<QString>("opening3");  // the ledger of period 3 after closing period 2

    auto opening = [](const QString& w1p01, const QString& w1p02, const QString& w2p01,
                      const QString& more = {}) {
        QStringList rows{QStringLiteral("W1/P01=%1,0,0,0,0,0,0,0,0").arg(w1p01),
                         QStringLiteral("W1/P02=%1,0,0,0,0,0,0,0,0").arg(w1p02),
                         QStringLiteral("W1/P03=10,25,0,0,0,0,0,0,0,0"),
                         QStringLiteral("W2/P01=%1,0,0,0,0,0,0,0,0").arg(w2p01)};
        if (!more.isEmpty())
            rows << more;
        return rows.join(QStringLiteral("; "));
    };

    struct KindCase {
        const char* name;
        KindId id;
        double price, addedPrice;
        QString warehouse;
        // Period 3's W1/P01, W1/P02, W2/P01 (and further rows) after each change.
        QStringList voided, quantity, priced, added, moved;
    };
    const QVector<KindCase> cases{
        {"purchase inbound",
         KindId::PurchaseInbound,
         12,
         20,
         W2,
         {"20,200", "10,200", "10,100"},
         {"23,236", "10,200", "10,100"},
         {"25,270", "10,200", "10,100"},
         {"25,260", "12,240", "10,100"},
         {"20,200", "10,200", "15,160"}},
        {"sales outbound",
         KindId::SalesOutbound,
         15,
         28,
         W2,
         {"20,200", "10,200", "10,100"},
         {"17,170", "10,200", "10,100"},
         {"15,150", "10,200", "10,100"},
         {"15,150", "8,160", "10,100"},
         {"20,200", "10,200", "5,50"}},
        {"other inbound",
         KindId::OtherInbound,
         12,
         20,
         W2,
         {"20,200", "10,200", "10,100"},
         {"23,236", "10,200", "10,100"},
         {"25,270", "10,200", "10,100"},
         {"25,260", "12,240", "10,100"},
         {"20,200", "10,200", "15,160"}},
        {"other outbound",
         KindId::OtherOutbound,
         10,
         20,
         W2,
         {"20,200", "10,200", "10,100"},
         {"17,170", "10,200", "10,100"},
         {"15,150", "10,200", "10,100"},
         {"15,150", "8,160", "10,100"},
         {"20,200", "10,200", "5,50"}},
        {"transfer from W1 to W2",
         KindId::Transfer,
         10,
         20,
         W3,
         {"20,200", "10,200", "10,100"},
         {"17,170", "10,200", "13,130"},
         {"15,150", "10,200", "15,160"},
         {"15,150", "8,160", "15,150", "W2/P02=2,40,0,0,0,0,0,0,0,0"},
         {"15,150", "10,200", "10,100", "W3/P01=5,50,0,0,0,0,0,0,0,0"}},
    };
    for (const KindCase& c : cases) {
        const struct {
            const char* name;
            Change change;
            const QStringList& rows;
        } changes[] = {{"void", Change::Void, c.voided},
                       {"quantity 5 to 3", Change::Quantity, c.quantity},
                       {"price + 2", Change::Price, c.priced},
                       {"a line added", Change::AddLine, c.added},
                       {"warehouse changed", Change::Warehouse, c.moved}};
        for (const auto& ch : changes)
            QTest::addRow("%s, %s", c.name, ch.name)
                << int(c.id) << c.price << c.addedPrice << int(ch.change) << c.warehouse << false
                << opening(ch.rows[0], ch.rows[1], ch.rows[2], ch.rows.value(3));
    }
    // Opening stock changes only before the account set is enabled: period 1's opening was
    // taken from it then, so the posting refuses and nothing moves.
    const QString unchanged = opening("20,200", "10,200", "10,100");
    QTest::newRow("opening stock, void refused")
        << int(KindId::OpeningStock) << 2.5 << 0.0 << int(Change::Void) << QString() << true
        << unchanged;
    QTest::newRow("opening stock, quantity refused")
        << int(KindId::OpeningStock) << 2.5 << 0.0 << int(Change::Quantity) << QString() << true
        << unchanged;
}

void EarlierPeriodTest::changeOfClosedPeriodsDocument() {
    QFETCH(int, kindId);
    QFETCH(double, price);
    QFETCH(double, addedPrice);
    QFETCH(int, change);
    QFETCH(QString, warehouse);
    QFETCH(bool, refused);
    QFETCH(QString, opening3);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(startBooks(f));
    const KindDescriptor& k = kind(KindId(kindId));

    // The document of period 1 (opening stock: the one entered before enabling).
    QString number = QStringLiteral("qcjc100000");
    if (!k.openingStock) {
        DocumentSession s(k, f.ctx());
        s.open();
        const QString ckid = k.transfer ? W2 : W1;
        QVERIFY(saveNew(s, k, ckid, {{P01, 5, price}}).ok());
        number = s.document().header.rkdid;
    }
    QCOMPARE(reported(f.db()), QStringList());
    QVERIFY(closeAndMoveOn(f));
    const QString period1 = ledgerText(f.db(), 1);
    const QString totals = snapshotOf(f.db(), kStoredTotals);

    const frame::Result changed = applyChange(f, k, number, Change(change), addedPrice, warehouse);
    QCOMPARE(changed.ok(), !refused);
    if (refused)
        QCOMPARE(snapshotOf(f.db(), kStoredTotals), totals);
    // The closed period keeps what it held: the change went into period 2.
    QCOMPARE(ledgerText(f.db(), 1), period1);

    // The check reports nothing, and the rebuilds of both months write back what is stored.
    QCOMPARE(reported(f.db()), QStringList());
    const QString ledger = snapshotOf(f.db(), kLedgerTables);
    QVERIFY(rebuildLedgers(f.db(), 2));
    QCOMPARE(snapshotOf(f.db(), kLedgerTables), ledger);

    // Closing period 2 carries the right opening into period 3, which the check and the
    // rebuilds then agree with too.
    QVERIFY(closeAndMoveOn(f));
    QCOMPARE(ledgerText(f.db(), 3), opening3);
    QCOMPARE(reported(f.db()), QStringList());
    const QString closed = snapshotOf(f.db(), kLedgerTables);
    QVERIFY(rebuildLedgers(f.db(), 3));
    QCOMPARE(snapshotOf(f.db(), kLedgerTables), closed);
}

// One purchase changed again and again over three periods: modified in period 2, modified
// once more in period 2, modified in period 3, voided in period 4. After every step the check
// reports nothing and the rebuild of every period begun writes back what is stored.
void EarlierPeriodTest::changesOverSeveralPeriods() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(startBooks(f));
    const KindDescriptor& k = kind(KindId::PurchaseInbound);
    QString number;
    {
        DocumentSession s(k, f.ctx());
        s.open();
        QVERIFY(saveNew(s, k, W1, {{P01, 5, 12}}).ok());
        number = s.document().header.rkdid;
    }
    const auto consistent = [&](const char* step) {
        const QStringList found = reported(f.db());
        if (!found.isEmpty()) {
            qWarning("%s: %s", step, qPrintable(found.join(QLatin1Char('\n'))));
            return false;
        }
        const QString ledger = snapshotOf(f.db(), kLedgerTables);
        if (!rebuildLedgers(f.db(), period::currentPeriod(f.db())))
            return false;
        if (snapshotOf(f.db(), kLedgerTables) != ledger) {
            qWarning("%s: the rebuild changed the ledger", step);
            return false;
        }
        return true;
    };
    QVERIFY(closeAndMoveOn(f));
    QVERIFY(applyChange(f, k, number, Change::Quantity, 0, {}).ok());
    QVERIFY(consistent("period 2, quantity"));
    QVERIFY(applyChange(f, k, number, Change::Price, 0, {}).ok());
    QVERIFY(consistent("period 2, price"));
    QVERIFY(closeAndMoveOn(f));
    QVERIFY(consistent("period 3 begun"));
    QVERIFY(applyChange(f, k, number, Change::AddLine, 20, {}).ok());
    QVERIFY(consistent("period 3, a line added"));
    QVERIFY(closeAndMoveOn(f));
    QVERIFY(applyChange(f, k, number, Change::Void, 0, {}).ok());
    QVERIFY(consistent("period 4, void"));
    // 5 at 12 in period 1; 3 at 14 from period 2; a line of 2 P02 at 20 from period 3; void
    // in period 4: W1/P01 back to the 20 at 200 of the base books.
    QCOMPARE(ledgerText(f.db(), 1).section(QStringLiteral("; "), 0, 0),
             QStringLiteral("W1/P01=0,0,25,260,0,0,0,0,0,0"));
    QCOMPARE(ledgerText(f.db(), 4).section(QStringLiteral("; "), 0, 1),
             QStringLiteral("W1/P01=23,242,-3,-42,0,0,0,0,0,0; W1/P02=12,240,-2,-40,0,0,0,0,0,0"));
    QVERIFY(closeAndMoveOn(f));
    QCOMPARE(ledgerText(f.db(), 5).section(QStringLiteral("; "), 0, 1),
             QStringLiteral("W1/P01=20,200,0,0,0,0,0,0,0,0; W1/P02=10,200,0,0,0,0,0,0,0,0"));
    QVERIFY(consistent("period 5 begun"));
}

QTEST_GUILESS_MAIN(EarlierPeriodTest)
#include "tst_earlierperiod.moc"
