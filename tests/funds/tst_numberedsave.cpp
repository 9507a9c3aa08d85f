// The one numbered save under every record kind, documents and vouchers alike, driven through
// the sessions as the windows drive them from two workstations on one account set:
//  - a number taken by the other workstation between 新增 and 保存 is replaced by the next
//    free one, and the session says so;
//  - a save after 修改 of a record the other workstation voided meanwhile is refused as stale
//    and writes nothing.

#include "documents/numbering.h"
#include "documents/posting.h"
#include "documents/session.h"
#include "funds/voucherposting.h"
#include "funds/vouchersession.h"
#include "tests/funds/fundsfixture.h"
#include "tests/support/engines.h"

#include <QtTest>
#include <memory>

using doctest::DocFixture;
using doctest::LineInput;
using documents::KindId;

Q_DECLARE_METATYPE(documents::KindId)

namespace {

const QString W1 = QStringLiteral("W1");
const QString W2 = QStringLiteral("W2");
const QString P01 = QStringLiteral("P01");

bool isVoucher(KindId id) {
    return id == KindId::PaymentVoucher || id == KindId::ReceiptVoucher;
}

const funds::VoucherKind& voucherKindOf(KindId id) {
    return funds::voucherKind(id == KindId::PaymentVoucher ? funds::VoucherKindId::Payment
                                                           : funds::VoucherKindId::Receipt);
}

std::unique_ptr<documents::EditSession> sessionOf(KindId id, const store::LoginContext& ctx) {
    if (isVoucher(id))
        return std::make_unique<funds::VoucherSession>(voucherKindOf(id), ctx);
    return std::make_unique<documents::DocumentSession>(documents::kind(id), ctx);
}

QString partnerOf(const documents::KindDescriptor& k) {
    switch (k.partner) {
    case documents::PartnerTable::Supplier:
        return QStringLiteral("S1");
    case documents::PartnerTable::Customer:
        return QStringLiteral("K1");
    case documents::PartnerTable::None:
        break;
    }
    return {};
}

// 新增 with a complete header and one line of 2 × P01 (a voucher: one item of 50).
frame::Result enter(documents::EditSession& s, KindId id) {
    if (isVoucher(id)) {
        auto& v = static_cast<funds::VoucherSession&>(s);
        return fundstest::enterVoucher(v, partnerOf(v.kind().rows()), QStringLiteral("Y1"),
                                       {{funds::kDefaultItem, 50}});
    }
    auto& d = static_cast<documents::DocumentSession&>(s);
    const frame::Result created = d.newDocument();
    if (!created.ok())
        return created;
    d.setPartner(partnerOf(d.kind()));
    d.setSourceWarehouse(W2);
    d.setWarehouse(W1);
    d.setSalesman(QStringLiteral("Y1"));
    // A stocktake's lines are the warehouse's book quantities.
    if (d.kind().stocktake)
        return d.generateLines();
    const frame::Result entered = d.enterLines();
    if (!entered.ok())
        return entered;
    return doctest::addLines(d, {{P01, 2}});
}

// 作废 of `number` by another workstation, through the posting as its window would.
frame::Result voidElsewhere(const store::LoginContext& ctx, KindId id, const QString& number) {
    if (isVoucher(id))
        return funds::voidVoucher(ctx, voucherKindOf(id), number);
    return documents::voidDocument(ctx, documents::kind(id), number);
}

// Ten of P01 in W1 and W2, so that the outbound kinds and a transfer may take two.
bool stockUp(DocFixture& f) {
    documents::DocumentSession in(documents::kind(KindId::PurchaseInbound), f.ctx());
    in.open();
    for (const QString& ckid : {W1, W2})
        if (!doctest::saveNew(in, QStringLiteral("S1"), ckid, {{P01, 10}}).ok())
            return false;
    return true;
}

// This workstation's session of the kind, open, and another workstation on the same file.
struct Desks {
    std::unique_ptr<documents::EditSession> mine;
    std::unique_ptr<store::LoginContext> other;
};

Desks openDesks(DocFixture& f, KindId kind) {
    Desks desks{sessionOf(kind, f.ctx()), f.workstation()};
    desks.mine->open();
    return desks;
}

} // namespace

// What the other workstation does between this one's 新增 (or 修改) and 保存.
enum class Race {
    NumberTaken,     // saves a new record under the number this one proposed
    VoidedMeanwhile, // voids the record this one modifies
};
Q_DECLARE_METATYPE(Race)

class TestNumberedSave : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void raceWithAnotherWorkstation_data();
    void raceWithAnotherWorkstation();
};

void TestNumberedSave::initTestCase_data() {
    testsupport::addEngineRows();
}

void TestNumberedSave::raceWithAnotherWorkstation_data() {
    QTest::addColumn<KindId>("kind");
    QTest::addColumn<Race>("race");
    // Opening stock is entered only before the account set is enabled, and the fixture's is
    // enabled: tst_kinds saves it before and after the enabling.
    for (const documents::KindDescriptor& k : documents::kinds()) {
        if (k.openingStock)
            continue;
        QTest::addRow("%s: number taken", qPrintable(k.routeId)) << k.id << Race::NumberTaken;
        QTest::addRow("%s: voided meanwhile", qPrintable(k.routeId))
            << k.id << Race::VoidedMeanwhile;
    }
}

void TestNumberedSave::raceWithAnotherWorkstation() {
    QFETCH(KindId, kind);
    QFETCH(Race, race);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    QVERIFY(stockUp(f));
    const Desks desks = openDesks(f, kind);
    documents::EditSession& mine = *desks.mine;
    const documents::KindDescriptor& rows = documents::kind(kind);

    if (race == Race::NumberTaken) {
        std::unique_ptr<documents::EditSession> theirs = sessionOf(kind, *desks.other);
        theirs->open();
        QVERIFY(enter(mine, kind).ok());
        QVERIFY(enter(*theirs, kind).ok());
        const QString proposed = mine.number();
        QCOMPARE(theirs->number(), proposed);
        QVERIFY(theirs->save().ok());
        QCOMPARE(theirs->number(), proposed);
        QVERIFY(!theirs->lastSaveRenumbered());

        const frame::Result saved = mine.save();
        QVERIFY2(saved.ok(), qPrintable(saved.error + saved.prompt.detail));
        QVERIFY(mine.lastSaveRenumbered());
        QCOMPARE(mine.number(),
                 documents::formatNumber(rows, documents::numberCounter(rows, proposed) + 1,
                                         f.ctx().state.userId));
        QCOMPARE(mine.state(), documents::SessionState::Browse);
        QVERIFY(documents::documentExists(f.db(), rows, proposed));
        QVERIFY(documents::documentExists(f.db(), rows, mine.number()));
    } else {
        QVERIFY(enter(mine, kind).ok());
        QVERIFY(mine.save().ok());
        QVERIFY(mine.modify().ok());
        QVERIFY(voidElsewhere(*desks.other, kind, mine.number()).ok());
        const QString before = fundstest::snapshot(f.db());
        const frame::Result saved = mine.save();
        QCOMPARE(saved.status, frame::Result::Status::Failed);
        QCOMPARE(saved.error, isVoucher(kind) ? funds::kStaleVoucher : documents::kStaleDocument);
        // The edit stays for the user to cancel; nothing was written.
        QVERIFY(mine.state() != documents::SessionState::Browse);
        QCOMPARE(fundstest::snapshot(f.db()), before);
    }
    QVERIFY2(fundstest::inconsistencies(f.db()).isEmpty(),
             qPrintable(fundstest::inconsistencies(f.db()).join('\n')));
}

QTEST_GUILESS_MAIN(TestNumberedSave)
#include "tst_numberedsave.moc"
