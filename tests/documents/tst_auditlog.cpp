// The audit log: one entry per action written in the action's own transaction, with the user,
// the workstation, the action, the object and the changed fields' old and new values; nothing
// for an action that is refused or fails; never a password or its hash.

#include "documents/session.h"
#include "master/kinds.h"
#include "master/records.h"
#include "store/auditlog.h"
#include "store/password.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"
#include "users/users.h"

#include <QSqlQuery>
#include <QSysInfo>
#include <QtTest>

using namespace documents;
using doctest::DocFixture;

namespace {

// Holds one CZRZ row, with fields in the order entries() selects them: USERM, HOST, DZ, DXLX,
// DXID, NR, BZ.
struct Logged {
    QString user, host, action, kind, id, changes, note;
};

// Ordering by ID returns entries in the order they were written, which the tests index by
// position.
QVector<Logged> entries(const QSqlDatabase& db) {
    QVector<Logged> out;
    QSqlQuery q = store::exec(
        db, QStringLiteral("SELECT USERM, HOST, DZ, DXLX, DXID, NR, BZ FROM CZRZ ORDER BY ID"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                    q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                    q.value(6).toString()});
    return out;
}

int entryCount(const QSqlDatabase& db) {
    return store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM CZRZ")).toInt();
}

// Changes are joined with a full-width semicolon. An empty text maps to an empty list, because
// splitting an empty string would give one empty item.
QStringList changeList(const Logged& e) {
    return e.changes.isEmpty() ? QStringList() : e.changes.split(QStringLiteral("；"));
}

} // namespace

class TestAuditLog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void documentSavedModifiedVoided();
    void refusedActionRecordsNothing_data();
    void refusedActionRecordsNothing();
    void masterRecordChanged();
    void rightsChangeWithoutPasswordMaterial();
    void diffOfImages_data();
    void diffOfImages();
};

void TestAuditLog::initTestCase_data() {
    testsupport::addEngineRows();
}

// Runs three actions on one purchase inbound document: save, modify (price change plus an added
// line) and void. Each must leave exactly one entry, for the same user, host, kind and number.
void TestAuditLog::documentSavedModifiedVoided() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const KindDescriptor& purchase = kind(KindId::PurchaseInbound);
    DocumentSession s(purchase, f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 5}, {QStringLiteral("P03"), 4}})
                .ok());
    // The number is read right after the first save, because every later entry must name this same
    // document.
    const QString number = s.document().header.rkdid;
    QVERIFY(s.modify().ok());
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::setCell(s, 0, LineModel::Jg, 12));
    QVERIFY(doctest::addLines(s, {{QStringLiteral("P04"), 2}}).ok());
    QVERIFY(s.save().ok());
    QVERIFY(s.voidRecord().ok());

    const QVector<Logged> log = entries(f.db());
    QCOMPARE(log.size(), 3);
    for (const Logged& e : log) {
        QCOMPARE(e.user, QStringLiteral("system"));
        QCOMPARE(e.host, QSysInfo::machineHostName());
        QCOMPARE(e.kind, QStringLiteral("采购入库"));
        QCOMPARE(e.id, number);
    }
    QCOMPARE(log.at(0).action, QStringLiteral("保存"));
    // A first save logs no field differences, only the action.
    QCOMPARE(log.at(0).changes, QString());
    QCOMPARE(log.at(1).action, QStringLiteral("修改"));
    // 5 x 10 + 4 x 2.5 = 60, then 5 x 12 + 10 + 2 x 100 = 270.
    QCOMPARE(
        changeList(log.at(1)),
        QStringList({QStringLiteral("合计数量：9 → 11"), QStringLiteral("合计金额：60 → 270"),
                     QStringLiteral("第1行 单价：10 → 12"), QStringLiteral("第1行 金额：50 → 60"),
                     QStringLiteral("增加第3行：商品=P04，数量=2，单价=100，金额=200")}));
    QCOMPARE(log.at(2).action, QStringLiteral("作废"));
}

void TestAuditLog::refusedActionRecordsNothing_data() {
    QTest::addColumn<int>("kindId");
    QTest::addColumn<double>("quantity");
    // More than is in stock: the posting refuses after the document was written.
    QTest::newRow("sales outbound beyond stock") << int(KindId::SalesOutbound) << 1000.0;
    // A line the line check refuses before any transaction.
    QTest::newRow("purchase inbound of no quantity") << int(KindId::PurchaseInbound) << 0.0;
}

// Each row must fail to save and leave CZRZ empty. This holds whether the refusal comes before any
// transaction or after the document rows were written.
void TestAuditLog::refusedActionRecordsNothing() {
    QFETCH(int, kindId);
    QFETCH(double, quantity);
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const KindDescriptor& k = kind(KindId(kindId));
    DocumentSession s(k, f.ctx());
    s.open();
    // Customer kinds need the customer K1; the others take the supplier S1.
    const QString partner =
        k.partner == PartnerTable::Customer ? QStringLiteral("K1") : QStringLiteral("S1");
    const frame::Result saved =
        doctest::saveNew(s, partner, QStringLiteral("W1"), {{QStringLiteral("P01"), quantity}});
    QVERIFY(!saved.ok());
    QCOMPARE(entryCount(f.db()), 0);
}

// Changes P01's name and sales price, then writes the same record under P02. The second write must
// be refused and must add no entry, so only one entry remains.
void TestAuditLog::masterRecordChanged() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const master::MasterKind& products = master::productKind();
    master::Record record = master::readRecord(f.db(), products, QStringLiteral("P01"));
    record.insert(QStringLiteral("XSJG"), 18.5);
    record.insert(QStringLiteral("SPM"), QStringLiteral("钢笔（黑）"));
    QVERIFY(master::updateRecord(f.db(), products, QStringLiteral("P01"), record).ok());
    // A refused change (the code of another record) writes no entry.
    QVERIFY(!master::updateRecord(f.db(), products, QStringLiteral("P02"), record).ok());

    const QVector<Logged> log = entries(f.db());
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.at(0).user, QStringLiteral("system"));
    QCOMPARE(log.at(0).action, QStringLiteral("修改"));
    QCOMPARE(log.at(0).kind, QStringLiteral("商品"));
    QCOMPARE(log.at(0).id, QStringLiteral("P01"));
    // The changes appear name first, then sales price, and values keep their decimals: 15 → 18.5.
    QCOMPARE(changeList(log.at(0)), QStringList({QStringLiteral("名称：钢笔 → 钢笔（黑）"),
                                                 QStringLiteral("销售价格：15 → 18.5")}));
}

// Four actions on one user: insert, rights change, rename with a new password, and a password-only
// change. No entry text may hold the password, the stored hash or the word PASSWORD.
void TestAuditLog::rightsChangeWithoutPasswordMaterial() {
    DocFixture f(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(f);
    const QString secret = QStringLiteral("Geheim-4711");
    const users::UserRecord user{QStringLiteral("009"), QStringLiteral("wangwu"),
                                 QStringLiteral("营业员")};
    QVERIFY(users::insertUser(f.db(), user, secret).ok());
    QMap<QString, bool> rights = users::readRights(f.db(), user.userId);
    rights.insert(QStringLiteral("102"), true);
    QVERIFY(users::writeRights(f.db(), user.userId, rights));
    const QString other = secret + QStringLiteral("!");
    const users::UserRecord renamed{user.userId, QStringLiteral("wangwu2"), user.type};
    QVERIFY(users::updateUser(f.db(), user.userId, renamed, &other).ok());
    QVERIFY(users::changePassword(f.db(), user.userId, secret));

    const QString hash =
        store::scalar(f.db(), QStringLiteral("SELECT PASSWORD FROM Useright WHERE USERID=?"),
                      {user.userId})
            .toString();
    // The hash must not be empty, because contains() of an empty string is always true and every
    // check below would then fail.
    QVERIFY(!hash.isEmpty());
    const QVector<Logged> log = entries(f.db());
    QCOMPARE(log.size(), 4);
    QStringList actions;
    for (const Logged& e : log) {
        actions << e.action;
        QCOMPARE(e.kind, QStringLiteral("用户"));
        QCOMPARE(e.id, user.userId);
        for (const QString& text : {e.changes, e.note}) {
            QVERIFY2(!text.contains(secret), qPrintable(text));
            QVERIFY2(!text.contains(hash), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive),
                     qPrintable(text));
        }
    }
    QCOMPARE(actions, QStringList({QStringLiteral("保存"), QStringLiteral("修改"),
                                   QStringLiteral("修改"), QStringLiteral("修改")}));
    // Rights show as 0/1 values keyed by the right's number.
    QVERIFY2(changeList(log.at(1)).contains(QStringLiteral("权限102：0 → 1")),
             qPrintable(log.at(1).changes));
    QCOMPARE(changeList(log.at(2)), QStringList({QStringLiteral("用户名：wangwu → wangwu2")}));
    QCOMPARE(log.at(2).note, QStringLiteral("口令已修改"));
    // A password-only change writes an entry with no field changes; only the note says the
    // password changed.
    QCOMPARE(log.at(3).changes, QString());
    QCOMPARE(log.at(3).note, QStringLiteral("口令已修改"));
    // Nothing in the whole table holds the hash's salt or the password.
    QCOMPARE(store::scalar(f.db(),
                           QStringLiteral("SELECT COUNT(*) FROM CZRZ WHERE NR LIKE ? OR BZ LIKE ?"),
                           {QStringLiteral("%") + hash.left(12) + QStringLiteral("%"),
                            QStringLiteral("%") + secret + QStringLiteral("%")})
                 .toInt(),
             0);
}

void TestAuditLog::diffOfImages_data() {
    QTest::addColumn<QStringList>("before"); // "line|field|value"
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("changes");
    QTest::newRow("unchanged") << QStringList{"0|MEMO|a", "1|SL|2"}
                               << QStringList{"0|MEMO|a", "1|SL|2"} << QString();
    QTest::newRow("header and line field") << QStringList{"0|MEMO|a", "1|SL|2", "1|JG|3"}
                                           << QStringList{"0|MEMO|b", "1|SL|2", "1|JG|4"}
                                           << QStringLiteral("备注：a → b；第1行 单价：3 → 4");
    QTest::newRow("line removed") << QStringList{"1|SPID|P1", "2|SPID|P2", "2|SL|5"}
                                  << QStringList{"1|SPID|P1"}
                                  << QStringLiteral("删除第2行：商品=P2，数量=5");
    // With the after side empty the record no longer exists. Its non-empty header fields are
    // reported as changed to empty, while JLDW, empty before, yields no change.
    QTest::newRow("record deleted")
        << QStringList{"0|SPM|笔", "0|JLDW|"} << QStringList{} << QStringLiteral("名称：笔 → ");
    // A differing PASSWORD value yields no change text at all.
    QTest::newRow("password never") << QStringList{"0|PASSWORD|x", "0|USERM|a"}
                                    << QStringList{"0|PASSWORD|y", "0|USERM|a"} << QString();
}

void TestAuditLog::diffOfImages() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, changes);
    // A record exists only when it has at least one field, which is how the "record deleted" row
    // builds a missing after-image.
    const auto image = [](const QStringList& fields) {
        store::RecordImage i;
        i.exists = !fields.isEmpty();
        for (const QString& f : fields) {
            const QStringList p = f.split(QLatin1Char('|'));
            if (p.at(0) == QLatin1String("0"))
                i.header.append({p.at(1), p.at(2)});
            else
                i.lines[p.at(0).toInt()].append({p.at(1), p.at(2)});
        }
        return i;
    };
    QCOMPARE(store::formatChanges(store::diffImages(image(before), image(after))), changes);
}

QTEST_GUILESS_MAIN(TestAuditLog)
#include "tst_auditlog.moc"
