// Users and rights without windows: the rights tree against the checks, saving rights,
// the built-in users, the usage check before deleting, user records and passwords.

#include "shell/loginrules.h"
#include "shell/rights.h"
#include "shell/routes.h"
#include "store/dialect.h"
#include "store/password.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"
#include "users/users.h"

#include <QtTest>

using testsupport::Builder;
using testsupport::DocumentSpec;
using testsupport::TempAccountSet;

namespace {

// Walks the groups of shell::rightsTree() in order and returns the code of the first leaf whose
// caption matches exactly. An empty string means no leaf has that caption, so callers check for
// empty before comparing codes.
QString leafCode(const QString& caption) {
    for (const shell::RightGroup& group : shell::rightsTree())
        for (const shell::RightLeaf& leaf : group.leaves)
            if (leaf.caption == caption)
                return leaf.code;
    return QString();
}

// Reads one user's stored value in the right column named by the code. The column name goes
// through Dialect::portableName because the right columns are named by digit strings such as
// "108".
QVariant rightValue(const QSqlDatabase& db, const QString& userId, const QString& code) {
    return store::scalar(db,
                         QStringLiteral("SELECT %1 FROM Useright WHERE USERID = ?")
                             .arg(store::Dialect::portableName(code)),
                         {userId});
}

// Goes through users::findUser rather than a raw query, so deleteChecksMakers also shows that
// deleteUser and findUser agree on whether the user is gone.
bool userExists(const QSqlDatabase& db, const QString& userId) {
    return users::findUser(db, userId);
}

} // namespace

// Each test builds its own TempAccountSet on globalEngine(), so no test sees users or rights
// written by another.
class UsersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void treeAndChecksAgree_data();
    void treeAndChecksAgree();
    void treeCoversTheGuardedCodes();
    void savingUnchangedRightsWritesExplicitValues();
    void savedRightsTakeEffectAtOnce();
    void builtInNamesAreExact_data();
    void builtInNamesAreExact();
    void deleteChecksMakers_data();
    void deleteChecksMakers();
    void recordChecks_data();
    void recordChecks();
    void newUserHasNoRightsAndAHashedPassword();
    void updateKeepsOrReplacesThePassword();
    void passwordChange_data();
    void passwordChange();
};

void UsersTest::initTestCase_data() {
    // These global rows make QtTest run every test of the class once per engine row.
    testsupport::addEngineRows();
}

void UsersTest::treeAndChecksAgree_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("caption");
    // The two pairings the tree decides: each leaf grants what its caption names.
    QTest::newRow("payment voucher") << "payment"
                                     << "付款单";
    // Purchase settlement shares its caption with the payment voucher. Both routes must carry the
    // code of that one leaf, so granting it opens both screens; the receipt and sales settlement
    // rows below pair the same way.
    QTest::newRow("purchase settlement") << "purchaseSettlement"
                                         << "付款单";
    QTest::newRow("receipt voucher") << "receipt"
                                     << "收款单";
    QTest::newRow("sales settlement") << "salesSettlement"
                                      << "收款单";
    QTest::newRow("sales summary by product") << "salesSummaryByProduct"
                                              << "销售汇总表(商品)";
    QTest::newRow("sales order summary") << "salesOrderSummary"
                                         << "销售预定汇总表";
    // The audit log route must carry the code of the leaf the system group ends with.
    QTest::newRow("audit log") << "auditLog"
                               << "操作日志";
}

// Fails when the route id is unknown or no leaf has the caption. Then it requires the route's
// rightCode to equal that leaf's code, so a route whose code no leaf grants cannot pass.
void UsersTest::treeAndChecksAgree() {
    QFETCH(QString, route);
    QFETCH(QString, caption);
    const shell::Route* r = shell::findRoute(route);
    QVERIFY(r);
    QVERIFY(!leafCode(caption).isEmpty());
    QCOMPARE(r->rightCode, leafCode(caption));
}

void UsersTest::treeCoversTheGuardedCodes() {
    const QStringList codes = users::treeRightCodes();
    // The documents' group ends with the two returns (110, 111) and 盘点单 (112) after the
    // two vouchers; the reports' group ends with the statements (214, 215) and the aging
    // (216); the system group with 操作日志 (311).
    QCOMPARE(codes.size(), 48);
    // 311 must sit right after 310. If 310 were missing, indexOf's -1 would make this read
    // codes.at(0) instead.
    QCOMPARE(codes.at(codes.indexOf(QStringLiteral("310")) + 1), QStringLiteral("311"));
    // mid(8, 4) is indices 8 to 11. With 108 at index 7, this pins 109, the two returns and the
    // stocktake to the end of the documents group.
    QCOMPARE(codes.mid(8, 4), QStringList({"109", "110", "111", "112"}));
    // Indices 12 to 16 must hold 201 to 204 and then 212, so 212 comes fifth in the reports group
    // rather than in numeric order.
    QCOMPARE(codes.mid(12, 5), QStringList({"201", "202", "203", "204", "212"}));
    // Indices 25 to 27 hold the statements and the aging. Adding or removing a leaf before them
    // moves these positions and the count of 48 above.
    QCOMPARE(codes.mid(25, 3), QStringList({"214", "215", "216"}));
    // Every tree code must also be one of store::rightCodes(), so no leaf names a code the store
    // does not list.
    for (const QString& code : codes)
        QVERIFY2(store::rightCodes().contains(code), qPrintable(code));
    // Every right a route checks can be granted in the tree.
    for (const shell::Route& route : shell::routes())
        for (const QString& code : route.rightCodes())
            QVERIFY2(codes.contains(code), qPrintable(route.id));
}

// In these tests the codes passed to Builder::user end up withheld and the rest read as granted.
// Here 102 is withheld, and every other leaf is expected to save as 1.
void UsersTest::savingUnchangedRightsWritesExplicitValues() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QString(), true,
                           {QStringLiteral("102")});
    // Values another program may have left: 2 reads as granted; a column without a leaf
    // holds 5.
    QString leafless;
    // Takes the first store code that has no leaf in the tree. That column lets the test show that
    // writeRights leaves columns outside the tree alone.
    for (const QString& code : store::rightCodes())
        if (leafless.isEmpty() && !users::treeRightCodes().contains(code))
            leafless = code;
    // Without a leafless column the final comparison would test nothing, so the test stops here
    // instead.
    QVERIFY(!leafless.isEmpty());
    // Writes values other than 0 and 1: 2 in column 108 and 5 in the leafless column. The leafless
    // column's name is quoted with quoteIdent because it is a digit string.
    store::exec(set.db(), QStringLiteral("UPDATE Useright SET \"108\" = 2, %1 = 5 "
                                         "WHERE USERID = '003'")
                              .arg(store::quoteIdent(leafless)));
    // readRights returns exactly one entry per tree leaf. The leafless column adds no entry.
    const QMap<QString, bool> rights = users::readRights(set.db(), QStringLiteral("003"));
    QCOMPARE(rights.size(), users::treeRightCodes().size());
    // 2 reads as granted, so 108 is true; 102 was withheld by Builder, so it stays false.
    QVERIFY(rights.value(QStringLiteral("108")));
    QVERIFY(!rights.value(QStringLiteral("102")));

    // Saved unchanged, every leaf's column holds an explicit 1 or 0.
    QVERIFY(users::writeRights(set.db(), QStringLiteral("003"), rights));
    // Worked: 108 was read as true from 2, so saving writes 1. 102 was false, so it writes 0. No
    // leaf keeps a value other than 0 or 1.
    for (const QString& code : users::treeRightCodes())
        QCOMPARE(rightValue(set.db(), QStringLiteral("003"), code).toInt(),
                 code == QLatin1String("102") ? 0 : 1);
    // Columns without a leaf are not the tree's to write.
    QCOMPARE(rightValue(set.db(), QStringLiteral("003"), leafless).toInt(), 5);
    // USERID 999 has no row. writeRights must return false rather than create one.
    QVERIFY(!users::writeRights(set.db(), QStringLiteral("999"), rights));
}

// User 001 starts with 304 granted. The test withdraws only 304 and checks hasRight at once, on
// this connection and on a second one.
void UsersTest::savedRightsTakeEffectAtOnce() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QMap<QString, bool> rights = users::readRights(set.db(), QStringLiteral("001"));
    QVERIFY(rights.value(QStringLiteral("304")));
    rights[QStringLiteral("304")] = false;
    QVERIFY(users::writeRights(set.db(), QStringLiteral("001"), rights));
    QVERIFY(!shell::hasRight(set.db(), QStringLiteral("001"), QStringLiteral("304")));
    // 302 was not touched, so it must stay granted: the write changes only the entry that was
    // flipped.
    QVERIFY(shell::hasRight(set.db(), QStringLiteral("001"), QStringLiteral("302")));
    // Another workstation reads the same.
    auto other = set.connect();
    QVERIFY(!shell::hasRight(other->db(), QStringLiteral("001"), QStringLiteral("304")));
}

// Matching is exact. Only the all-lowercase built-in spellings are recognised; any change of case,
// or a blank before or after, gives an ordinary name.
void UsersTest::builtInNamesAreExact_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("system") << "system" << int(users::BuiltIn::System);
    QTest::newRow("orvanta") << "orvanta" << int(users::BuiltIn::Developer);
    QTest::newRow("System") << "System" << int(users::BuiltIn::None);
    QTest::newRow("SYSTEM") << "SYSTEM" << int(users::BuiltIn::None);
    QTest::newRow("Orvanta") << "Orvanta" << int(users::BuiltIn::None);
    QTest::newRow("blank before") << " system" << int(users::BuiltIn::None);
    QTest::newRow("blank after") << "orvanta " << int(users::BuiltIn::None);
}

void UsersTest::builtInNamesAreExact() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    // The enum is compared as int because the data column is typed int.
    QCOMPARE(int(users::builtInKind(name)), kind);
}

// Each row adds users 003, 004 and 005 and at most one document made by 003. refusal is the result
// expected from both checkDelete and deleteUser.
void UsersTest::deleteChecksMakers_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("made"); // table of the one document the user made, or empty
    QTest::addColumn<int>("refusal");
    // MissingOrUsed covers both a user who made a document and a USERID with no row, as the "no
    // such user" row below shows.
    const int used = int(users::DeleteRefusal::MissingOrUsed);
    QTest::newRow("no documents") << "003"
                                  << "" << int(users::DeleteRefusal::None);
    QTest::newRow("voided purchase inbound") << "003"
                                             << "rukudH" << used;
    QTest::newRow("sales outbound") << "003"
                                    << "CuKudH" << used;
    QTest::newRow("purchase order") << "003"
                                    << "YuRuKuH" << used;
    QTest::newRow("sales order") << "003"
                                 << "YuCuKuH" << used;
    QTest::newRow("transfer") << "003"
                              << "ZuanKudH" << used;
    QTest::newRow("stocktake") << "003"
                               << "PanDianH" << used;
    QTest::newRow("payment voucher") << "003"
                                     << "FuKuanDH" << used;
    QTest::newRow("receipt voucher") << "003"
                                     << "ShouKuanDh" << used;
    // The document is made by 003, so 004 has made nothing and may be deleted.
    QTest::newRow("another user's document") << "004"
                                             << "rukudH" << int(users::DeleteRefusal::None);
    QTest::newRow("no such user") << "999"
                                  << "" << used;
    // 001 and 002 are refused as built-in users with no document made. 005 is named "System",
    // which the case-sensitive match treats as an ordinary user.
    QTest::newRow("system") << "001"
                            << "" << int(users::DeleteRefusal::BuiltInSystem);
    QTest::newRow("orvanta") << "002"
                             << "" << int(users::DeleteRefusal::BuiltInDeveloper);
    QTest::newRow("System is ordinary") << "005"
                                        << "" << int(users::DeleteRefusal::None);
}

// Every row starts from a fresh account set, so a user deleted in one row is present again in the
// next.
void UsersTest::deleteChecksMakers() {
    QFETCH(QString, user);
    QFETCH(QString, made);
    QFETCH(int, refusal);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db())
        .user(QStringLiteral("003"), QStringLiteral("lisi"), QString())
        .user(QStringLiteral("004"), QStringLiteral("wang"), QString())
        .user(QStringLiteral("005"), QStringLiteral("System"), QString());
    // The voucher tables get a hand-written insert with their own columns, and 003 goes into
    // ZDYID. The delete check must therefore find 003's vouchers through that column.
    if (made.startsWith(QLatin1String("FuKuan")) || made.startsWith(QLatin1String("ShouKuan"))) {
        store::exec(set.db(),
                    QStringLiteral("INSERT INTO %1 (FKDID, GYSID, ZDYID, ZT) VALUES ('fkd100000', "
                                   "'G1', '003', 0)")
                        .arg(made));
    } else if (!made.isEmpty()) {
        DocumentSpec doc;
        doc.headerTable = made;
        // Maps each header table to its line table. A header table missing from the map would get
        // an empty line table.
        const QMap<QString, QString> lines{{"rukudH", "rukud"},     {"CuKudH", "CuKuD"},
                                           {"YuRuKuH", "YuRuKud"},  {"YuCuKuH", "YuCuKuD"},
                                           {"ZuanKudH", "ZuanKuD"}, {"PanDianH", "PanDianD"}};
        doc.lineTable = lines.value(made);
        doc.number = QStringLiteral("doc100000");
        doc.maker = QStringLiteral("003");
        doc.zt = 4; // even a voided document keeps its maker
        doc.ckid = QStringLiteral("01");
        doc.cckid = QStringLiteral("02");
        doc.lines = {{QStringLiteral("A"), 1, 1}};
        Builder(set.db()).document(doc);
    }
    // checkDelete runs first and deleteUser must return the same refusal, so the check and the
    // delete cannot disagree.
    QCOMPARE(int(users::checkDelete(set.db(), user)), refusal);
    // Whether the user existed is taken before the delete, so the "no such user" row can expect
    // false afterwards.
    const bool existed = userExists(set.db(), user);
    QCOMPARE(int(users::deleteUser(set.db(), user)), refusal);
    // Worked: 003 with a rukudH document existed and is refused, so it is still there. 004 is
    // refused with None, so it is gone. 999 never existed, so the result is false.
    QCOMPARE(userExists(set.db(), user), existed && refusal != int(users::DeleteRefusal::None));
}

// message is a fragment the prompt detail must contain. An empty message fits any detail, because
// QString::contains of an empty string is true.
void UsersTest::recordChecks_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("ordinary") << "006"
                              << "zhao"
                              << "操作员"
                              << "";
    QTest::newRow("no code") << ""
                             << "zhao"
                             << ""
                             << "必输项";
    QTest::newRow("blank code") << "  "
                                << "zhao"
                                << ""
                                << "必输项";
    QTest::newRow("no name") << "006"
                             << ""
                             << ""
                             << "必输项";
    // Eleven characters against a limit of ten. The kind row below uses eleven CJK characters, so
    // the limit counts characters, not bytes.
    QTest::newRow("code too long") << "12345678901"
                                   << "zhao"
                                   << ""
                                   << "最多10个字符";
    QTest::newRow("name too long") << "006"
                                   << "abcdefghijk"
                                   << ""
                                   << "最多10个字符";
    QTest::newRow("kind too long") << "006"
                                   << "zhao"
                                   << "一二三四五六七八九十一"
                                   << "最多10个字符";
    // 003 already exists through Builder in recordChecks, so its code is taken.
    QTest::newRow("code taken") << "003"
                                << "zhao"
                                << ""
                                << "已经存在";
    QTest::newRow("name taken") << "006"
                                << "lisi"
                                << ""
                                << "已经存在";
    // The built-in name counts as taken even though no row here was added by the test.
    QTest::newRow("name taken by system") << "006"
                                          << "system"
                                          << ""
                                          << "已经存在";
    // "System" is accepted next to "system", so the name check is case-sensitive like builtInKind.
    QTest::newRow("System next to system") << "006"
                                           << "System"
                                           << ""
                                           << "";
}

void UsersTest::recordChecks() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, message);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QString());
    // The row count before the insert shows that a refused insert writes nothing and an accepted
    // one writes exactly one row.
    const int before =
        store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM Useright")).toInt();
    const frame::Result result =
        users::insertUser(set.db(), users::UserRecord{id, name, type}, QStringLiteral("pw"));
    QCOMPARE(result.ok(), message.isEmpty());
    QVERIFY2(result.prompt.detail.contains(message), qPrintable(result.prompt.detail));
    // Every refusal shares one prompt shape: Refused status, a fixed title, a detail starting with
    // "注意:", and the main line "不能保存记录!".
    if (!result.ok()) {
        QCOMPARE(result.status, frame::Result::Status::Refused);
        QCOMPARE(result.prompt.title, QStringLiteral("Orvanta提示 ！"));
        QVERIFY(result.prompt.detail.startsWith(QStringLiteral("注意:")));
        QCOMPARE(result.prompt.main, QStringLiteral("不能保存记录!"));
    }
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM Useright")).toInt(),
             before + (result.ok() ? 1 : 0));
}

void UsersTest::newUserHasNoRightsAndAHashedPassword() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    // The password is longer than ten characters, so the ten-character limit on the record fields
    // does not apply to it.
    const QString password = QStringLiteral("很长的口令-longer-than-ten");
    QVERIFY(users::insertUser(set.db(), {QStringLiteral("006"), QStringLiteral("zhao"), QString()},
                              password)
                .ok());
    // readRights gives one entry per tree leaf, and each must be false for a new user.
    for (bool granted : users::readRights(set.db(), QStringLiteral("006")))
        QVERIFY(!granted);
    const QString stored =
        store::scalar(set.db(), QStringLiteral("SELECT PASSWORD FROM Useright WHERE USERID='006'"))
            .toString();
    // The stored text must not contain the plain password, yet verifyPassword must accept it
    // against that text.
    QVERIFY(!stored.contains(password));
    QVERIFY(store::verifyPassword(password, stored));
    // The new user can log in by name on the fixed date with the password given at insert.
    QCOMPARE(shell::checkLogin(set.db(), QStringLiteral("zhao"), password, QDate(2026, 1, 15))
                 .value.outcome,
             shell::LoginOutcome::Ok);
}

void UsersTest::updateKeepsOrReplacesThePassword() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("old"));
    const QDate day(2026, 1, 15);
    users::UserRecord record{QStringLiteral("003"), QStringLiteral("lisi2"),
                             QStringLiteral("会计")};
    // A null password pointer keeps the stored one. The user can still log in with "old" under the
    // new name lisi2.
    QVERIFY(users::updateUser(set.db(), QStringLiteral("003"), record, nullptr).ok());
    QCOMPARE(shell::checkLogin(set.db(), QStringLiteral("lisi2"), QStringLiteral("old"), day)
                 .value.outcome,
             shell::LoginOutcome::Ok);
    const QString fresh = QStringLiteral("new");
    // A non-null pointer replaces the password. The record is the same, so the name and the type
    // 会计 are written again.
    QVERIFY(users::updateUser(set.db(), QStringLiteral("003"), record, &fresh).ok());
    QCOMPARE(shell::checkLogin(set.db(), QStringLiteral("lisi2"), QStringLiteral("new"), day)
                 .value.outcome,
             shell::LoginOutcome::Ok);
    users::UserRecord read;
    QVERIFY(users::findUser(set.db(), QStringLiteral("003"), &read));
    QCOMPARE(read.type, QStringLiteral("会计"));
    // The built-in users are not modified here.
    const frame::Result refused =
        users::updateUser(set.db(), QStringLiteral("001"),
                          {QStringLiteral("001"), QStringLiteral("boss"), QString()}, nullptr);
    // Updating built-in user 001 is refused with its own detail. findUser then shows its name is
    // still "system".
    QCOMPARE(refused.status, frame::Result::Status::Refused);
    QCOMPARE(refused.prompt.detail, QStringLiteral("注意:不能修改记录!"));
    QVERIFY(users::findUser(set.db(), QStringLiteral("001"), &read));
    QCOMPARE(read.userName, QStringLiteral("system"));
}

// The rows cover a short password, a long one, an empty one, and one with mixed case for the
// lowercase check below.
void UsersTest::passwordChange_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("short") << "abc";
    QTest::newRow("longer than ten characters") << "0123456789abcdefghij";
    QTest::newRow("empty") << "";
    QTest::newRow("case matters") << "AbC";
}

void UsersTest::passwordChange() {
    QFETCH(QString, password);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QVERIFY(users::changePassword(set.db(), QStringLiteral("001"), password));
    const QString stored =
        store::scalar(set.db(), QStringLiteral("SELECT PASSWORD FROM Useright WHERE USERID='001'"))
            .toString();
    if (!password.isEmpty())
        QVERIFY(stored != password);
    QVERIFY(store::verifyPassword(password, stored));
    // Worked: "AbC" becomes "abcx" and "" becomes "x". Appending "x" makes the candidate differ
    // from the password even when it is already lowercase, so it must always be rejected.
    QVERIFY(!store::verifyPassword(password.toLower() + QStringLiteral("x"), stored));
    const QDate day(2026, 1, 15);
    // The built-in system user logs in with the new password, the empty one included.
    QCOMPARE(shell::checkLogin(set.db(), QStringLiteral("system"), password, day).value.outcome,
             shell::LoginOutcome::Ok);
    // USERID 999 has no row, so changePassword returns false.
    QVERIFY(!users::changePassword(set.db(), QStringLiteral("999"), password));
}

// QTEST_GUILESS_MAIN starts a QCoreApplication, since these tests create no widgets.
QTEST_GUILESS_MAIN(UsersTest)
#include "tst_users.moc"
