// Hostile text in every field that reaches SQL: master codes and names, the document memo,
// 定位, user names and passwords, and the literal prefix match of the pickers. Each text of the
// corpus is either stored and matched literally or refused with a message, and never changes
// a statement: the schema and every other table stay as they were, and a text that looks like
// SQL finds nothing but itself.

#include "documents/session.h"
#include "frame/core/sqlfilter.h"
#include "funds/vouchersession.h"
#include "master/kinds.h"
#include "master/records.h"
#include "shell/loginrules.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "users/users.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QtTest>

using namespace documents;
using doctest::DocFixture;

namespace {

// The corpus: quotes, comments, statement ends, LIKE wildcards, a NUL, very long text,
// right-to-left and combining characters.
void addCorpus() {
    QTest::addColumn<QString>("text");
    QTest::newRow("single quote") << QStringLiteral("O'Brien");
    QTest::newRow("double quote") << QStringLiteral("a\"b");
    QTest::newRow("always true") << QStringLiteral("' OR '1'='1");
    QTest::newRow("comment") << QStringLiteral("x'--");
    QTest::newRow("second statement") << QStringLiteral("x'); DROP TABLE ShangPin;--");
    QTest::newRow("percent") << QStringLiteral("10%");
    QTest::newRow("lone percent") << QStringLiteral("%");
    QTest::newRow("underscore") << QStringLiteral("a_b");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("placeholders") << QStringLiteral("?:v1@x$y");
    QTest::newRow("NUL inside") << (QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("very long") << QString(5000, QChar(0x957f));
    QTest::newRow("right to left")
        << QStringLiteral("\u202e\u05d0\u05d1\u202c") + QStringLiteral("商品");
    QTest::newRow("combining") << QStringLiteral("e\u0301\u0301\u0323");
    QTest::newRow("outside the BMP") << QStringLiteral("\U0001F600笔");
    QTest::newRow("byte-order mark first") << (QChar(0xfeff) + QStringLiteral("笔"));
    QTest::newRow("reversed byte-order mark first") << (QChar(0xfffe) + QStringLiteral("笔"));
    QTest::newRow("replacement character") << QString(QChar(0xfffd));
}

// A digest of the schema and the number of rows of every table.
struct Snapshot {
    QByteArray schema;
    QMap<QString, int> rows;
};

Snapshot snapshot(const QSqlDatabase& db) {
    Snapshot s;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList tables;
    QSqlQuery q = store::exec(
        db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    while (q.next()) {
        hash.addData(q.value(2).toString().toUtf8());
        if (q.value(0).toString() == QLatin1String("table"))
            tables << q.value(1).toString();
    }
    s.schema = hash.result();
    for (const QString& t : tables)
        s.rows[t] =
            store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(store::quoteIdent(t)))
                .toInt();
    return s;
}

// Compares two snapshots; `grown` may have `by` more rows, every other table the same.
QString differences(const Snapshot& a, const Snapshot& b, const QString& grown = {}, int by = 0) {
    if (a.schema != b.schema)
        return QStringLiteral("the schema changed");
    for (auto it = a.rows.cbegin(); it != a.rows.cend(); ++it) {
        const int expected = it.value() + (it.key().compare(grown, Qt::CaseInsensitive) ? 0 : by);
        if (b.rows.value(it.key()) != expected)
            return QStringLiteral("%1: %2 rows, expected %3")
                .arg(it.key())
                .arg(b.rows.value(it.key()))
                .arg(expected);
    }
    return {};
}

// Qt's SQLite driver binds text as UTF-16, and SQLite takes a leading U+FEFF or U+FFFE for a
// byte-order mark: it drops a leading U+FEFF and reads the rest of a text that begins with
// U+FFFE with its bytes swapped ("\uFFFE笔" is stored as "\u147B"). Such texts are not stored
// literally; the checks that show it are expected to fail until the store refuses or keeps
// them.
#define EXPECT_BYTE_ORDER_MARK_FAULT()                                                             \
    do {                                                                                           \
        QEXPECT_FAIL("byte-order mark first", "SQLite drops a leading U+FEFF", Continue);          \
        QEXPECT_FAIL("reversed byte-order mark first",                                             \
                     "SQLite swaps the bytes of a text after a leading U+FFFE", Continue);         \
    } while (false)

bool isRefusal(const frame::Result& r) {
    return r.status == frame::Result::Status::Refused && !r.prompt.main.isEmpty();
}

} // namespace

class TestInjection : public QObject {
    Q_OBJECT
private slots:
    void masterRecords_data() { addCorpus(); }
    void masterRecords();
    void documentMemo_data() { addCorpus(); }
    void documentMemo();
    void voucherTexts_data() { addCorpus(); }
    void voucherTexts();
    void locate_data() { addCorpus(); }
    void locate();
    void users_data() { addCorpus(); }
    void users();
    void prefixMatch_data() { addCorpus(); }
    void prefixMatch();
};

void TestInjection::masterRecords() {
    QFETCH(QString, text);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    for (const master::MasterKind* k :
         {&master::productKind(), &master::supplierKind(), &master::customerKind(),
          &master::salesmanKind(), &master::warehouseKind()}) {
        // The text as the code, and as the name of a record with an ordinary code.
        for (const bool asCode : {true, false}) {
            const QString code = asCode ? text : QStringLiteral("INJ1");
            master::Record record = master::newRecord(*k);
            record[k->codeColumn] = code;
            record[k->nameColumn] = text;
            const Snapshot before = snapshot(f.db());
            const frame::Result r = master::insertRecord(f.db(), *k, record);
            const QString where =
                k->id + (asCode ? QStringLiteral(" code") : QStringLiteral(" name"));
            if (r.ok()) {
                QVERIFY2(
                    differences(before, snapshot(f.db()), k->recordTable, 1).isEmpty(),
                    qPrintable(where + differences(before, snapshot(f.db()), k->recordTable, 1)));
                bool found = false;
                const master::Record back = master::readRecord(f.db(), *k, code, &found);
                QVERIFY2(found, qPrintable(where));
                EXPECT_BYTE_ORDER_MARK_FAULT();
                QVERIFY2(back.value(k->codeColumn).toString() == code &&
                             back.value(k->nameColumn).toString() == text,
                         qPrintable(where));
                QVERIFY(master::deleteRecord(f.db(), *k, code).ok());
            } else {
                QVERIFY2(isRefusal(r), qPrintable(where + r.error + r.technical));
                QVERIFY2(differences(before, snapshot(f.db())).isEmpty(),
                         qPrintable(where + differences(before, snapshot(f.db()))));
            }
            QVERIFY(!master::recordExists(f.db(), *k, code));
        }
    }
}

void TestInjection::documentMemo() {
    QFETCH(QString, text);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    DocumentSession s(kind(KindId::PurchaseInbound), f.ctx());
    s.open();
    QVERIFY(s.newDocument().ok());
    const bool taken = s.setMemo(text);
    // A memo longer than its column is refused whole (the window's box never takes it).
    QCOMPARE(taken, s.memoWidth() == 0 || text.size() <= s.memoWidth());
    s.setPartner(QStringLiteral("S1"));
    s.setWarehouse(QStringLiteral("W1"));
    s.setSalesman(QStringLiteral("Y1"));
    QVERIFY(s.enterLines().ok());
    QVERIFY(doctest::addLines(s, {{QStringLiteral("P01"), 2, 10}}).ok());
    const Snapshot before = snapshot(f.db());
    QVERIFY(s.save().ok());
    const Snapshot after = snapshot(f.db());
    QCOMPARE(after.schema, before.schema);
    QCOMPARE(after.rows.value(QStringLiteral("rukudH")),
             before.rows.value(QStringLiteral("rukudH")) + 1);
    const std::optional<Document> back =
        loadDocument(f.db(), kind(KindId::PurchaseInbound), s.document().header.rkdid);
    QVERIFY(back);
    EXPECT_BYTE_ORDER_MARK_FAULT();
    QCOMPARE(back->header.memo, taken ? text : QString());
    // Found by its memo, literally, and only itself.
    if (taken)
        QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH WHERE MEMO = ?"),
                               {text})
                     .toInt(),
                 1);
}

// A payment voucher's summary, note and line item.
void TestInjection::voucherTexts() {
    QFETCH(QString, text);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    funds::VoucherSession s(funds::voucherKind(funds::VoucherKindId::Payment), f.ctx());
    s.open();
    QVERIFY(s.newVoucher().ok());
    QVERIFY(s.setParty(QStringLiteral("S1")));
    QVERIFY(s.setPerson(QStringLiteral("Y1")));
    // A summary or note longer than its column is refused whole.
    const bool memo = s.setMemo(text);
    QCOMPARE(memo, s.memoWidth() == 0 || text.size() <= s.memoWidth());
    const bool note = s.setNote(text);
    QCOMPARE(note, s.noteWidth() == 0 || text.size() <= s.noteWidth());
    QVERIFY(s.enterLines().ok());
    int row = -1;
    QVERIFY(s.addLine(&row).ok());
    const bool item =
        s.lines()->setData(s.lines()->index(row, funds::VoucherLineModel::Item), text);
    QVERIFY(s.lines()->setData(s.lines()->index(row, funds::VoucherLineModel::Amount), 25.5));
    const Snapshot before = snapshot(f.db());
    const frame::Result saved = s.save();
    if (!saved.ok()) {
        // Refused with a prompt (an item too long for its column), nothing written.
        QVERIFY2(saved.status == frame::Result::Status::Refused && !saved.prompt.isEmpty(),
                 qPrintable(saved.error + saved.technical));
        QVERIFY(differences(before, snapshot(f.db())).isEmpty());
        return;
    }
    QCOMPARE(snapshot(f.db()).schema, before.schema);
    const std::optional<funds::Voucher> back = funds::loadVoucher(
        f.db(), funds::voucherKind(funds::VoucherKindId::Payment), s.voucher().header.fkdid);
    QVERIFY(back);
    QCOMPARE(back->lines.size(), 1);
    EXPECT_BYTE_ORDER_MARK_FAULT();
    QVERIFY(back->header.memo == (memo ? text : QString()) &&
            back->header.bz == (note ? text : QString()) &&
            (!item || back->lines.at(0).fkxm == text));
    QCOMPARE(f.prepaid(QStringLiteral("S1")), 25.5);
}

void TestInjection::locate() {
    QFETCH(QString, text);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    DocumentSession s(kind(KindId::PurchaseInbound), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"),
                             {{QStringLiteral("P01"), 2, 10}})
                .ok());
    const QString shown = s.document().header.rkdid;
    const Snapshot before = snapshot(f.db());
    const frame::Result r = s.locate(text);
    QCOMPARE(int(r.status), int(frame::Result::Status::Nothing));
    QCOMPARE(s.document().header.rkdid, shown);
    QVERIFY(!documentExists(f.db(), kind(KindId::PurchaseInbound), text));
    QVERIFY(differences(before, snapshot(f.db())).isEmpty());
    // A number with the text after it is no number either.
    QCOMPARE(int(s.locate(shown + text).status), int(frame::Result::Status::Nothing));
    QCOMPARE(s.document().header.rkdid, shown);
}

void TestInjection::users() {
    QFETCH(QString, text);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    const QDate day(2026, 1, 15);
    // Nobody logs in with it, as a name or as a password of a real user.
    QCOMPARE(int(shell::checkLogin(f.db(), text, text, day).value.outcome),
             int(shell::LoginOutcome::WrongUserOrPassword));
    QCOMPARE(int(shell::checkLogin(f.db(), QStringLiteral("system"), text, day).value.outcome),
             int(shell::LoginOutcome::WrongUserOrPassword));

    // As a new user's name and password: stored literally (the password hashed) and matched
    // exactly at login, or refused with a message.
    const Snapshot before = snapshot(f.db());
    const frame::Result r =
        users::insertUser(f.db(), {QStringLiteral("901"), text, QStringLiteral("操作员")}, text);
    if (!r.ok()) {
        QVERIFY2(isRefusal(r), qPrintable(r.error));
        QVERIFY(differences(before, snapshot(f.db())).isEmpty());
        return;
    }
    QVERIFY(differences(before, snapshot(f.db()), QStringLiteral("Useright"), 1).isEmpty());
    users::UserRecord back;
    QVERIFY(users::findUser(f.db(), QStringLiteral("901"), &back));
    EXPECT_BYTE_ORDER_MARK_FAULT();
    QCOMPARE(back.userName, text);
    QVERIFY(
        store::scalar(f.db(), QStringLiteral("SELECT PASSWORD FROM Useright WHERE USERID = '901'"))
            .toString() != text);
    QVERIFY(shell::checkLogin(f.db(), text, text, day).ok());
    QCOMPARE(int(shell::checkLogin(f.db(), text, text + QLatin1Char('x'), day).value.outcome),
             int(shell::LoginOutcome::WrongUserOrPassword));
    QCOMPARE(int(shell::checkLogin(f.db(), text, QString(), day).value.outcome),
             int(shell::LoginOutcome::WrongUserOrPassword));
}

void TestInjection::prefixMatch() {
    QFETCH(QString, text);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    // Products whose names begin with the text, with a look-alike, and with LIKE's wildcards.
    const QStringList names{text,
                            text + QStringLiteral("尾"),
                            QStringLiteral("前") + text,
                            QStringLiteral("10x"),
                            QStringLiteral("axb"),
                            QStringLiteral("ab")};
    testsupport::Builder b(f.db());
    for (int i = 0; i < names.size(); ++i)
        b.product(QStringLiteral("Q%1").arg(i), names[i]);
    const frame::SqlFilter filter = frame::prefixFilter(QStringLiteral("SPM"), text);
    QSqlQuery q = store::exec(
        f.db(), QStringLiteral("SELECT SPM FROM ShangPin WHERE ") + filter.where, filter.values);
    QStringList matched;
    while (q.next())
        matched << q.value(0).toString();
    QStringList expected;
    for (const QString& n :
         names + QStringList{QStringLiteral("钢笔"), QStringLiteral("墨水"), QStringLiteral("铅笔"),
                             QStringLiteral("计算器"), QStringLiteral("回形针")})
        if (n.startsWith(text))
            expected << n;
    matched.sort();
    expected.sort();
    // SQLite's length() stops at a NUL, so the condition compares only the text before it
    // and a prefix holding a NUL finds nothing.
    QEXPECT_FAIL("NUL inside", "frame::prefixFilter does not match past a NUL in the prefix",
                 Continue);
    // The upper bound of a lone U+FFFD is U+FFFE, taken for a byte-order mark as above.
    QEXPECT_FAIL("replacement character", "the upper bound U+FFFE is read as a byte-order mark",
                 Continue);
    EXPECT_BYTE_ORDER_MARK_FAULT();
    QCOMPARE(matched, expected);
}

QTEST_GUILESS_MAIN(TestInjection)
#include "tst_injection.moc"
