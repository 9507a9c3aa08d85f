// Hostile text in every field that reaches SQL: master codes and names, the document memo,
// 定位, user names and passwords, the literal prefix match of the pickers, and the values of
// the lists' conditions. Each text of the
// corpus is either stored and matched literally or refused with a message, and never changes
// a statement: the schema and every other table stay as they were, and a text that looks like
// SQL finds nothing but itself.

#include "documents/session.h"
#include "frame/core/sqlfilter.h"
#include "funds/vouchersession.h"
#include "master/kinds.h"
#include "master/records.h"
#include "reports/conditionbuilder.h"
#include "reports/lists.h"
#include "shell/loginrules.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "users/users.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace documents;
using doctest::DocFixture;

namespace {

// The corpus: quotes, comments, statement ends, LIKE wildcards, a NUL, very long text,
// right-to-left and combining characters, and texts that begin with what SQLite would take
// for a byte-order mark of bound UTF-16 text (U+FEFF, U+FFFE), and a noncharacter that
// SQLite reads back as U+FFFD.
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
    QTest::newRow("noncharacter last") << (QStringLiteral("笔") + QChar(0xfffe));
    // The last two: a prefix whose upper bound (the character after it) is U+FFFE or U+FEFF.
    QTest::newRow("replacement character") << QString(QChar(0xfffd));
    QTest::newRow("before the byte-order mark") << QString(QChar(0xfefe));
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

// Compares two snapshots; `grown` may have `by` more rows, and so may the audit log, which
// records every write; every other table the same.
QString differences(const Snapshot& a, const Snapshot& b, const QString& grown = {}, int by = 0) {
    if (a.schema != b.schema)
        return QStringLiteral("the schema changed");
    for (auto it = a.rows.cbegin(); it != a.rows.cend(); ++it) {
        const bool grew = !grown.isEmpty() &&
                          (it.key().compare(grown, Qt::CaseInsensitive) == 0 ||
                           it.key().compare(QStringLiteral("CZRZ"), Qt::CaseInsensitive) == 0);
        const int expected = it.value() + (grew ? by : 0);
        if (b.rows.value(it.key()) != expected)
            return QStringLiteral("%1: %2 rows, expected %3")
                .arg(it.key())
                .arg(b.rows.value(it.key()))
                .arg(expected);
    }
    return {};
}

// The text as the account set gives it back: SQLite reads the noncharacters U+FFFE and U+FFFF
// as U+FFFD, so the store keeps them as that (every other text literally).
QString stored(QString text) {
    text.replace(QChar(0xfffe), QChar(0xfffd));
    text.replace(QChar(0xffff), QChar(0xfffd));
    return text;
}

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
    void conditionValues_data() { addCorpus(); }
    void conditionValues();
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
                QVERIFY2(back.value(k->codeColumn).toString() == stored(code) &&
                             back.value(k->nameColumn).toString() == stored(text),
                         qPrintable(where));
                // The log names the record literally.
                QVERIFY2(store::scalar(f.db(), QStringLiteral("SELECT DXID FROM CZRZ WHERE ID = "
                                                              "(SELECT MAX(ID) FROM CZRZ)"))
                                 .toString() == stored(code),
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
    QCOMPARE(back->header.memo, taken ? stored(text) : QString());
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
    QVERIFY(back->header.memo == (memo ? stored(text) : QString()) &&
            back->header.bz == (note ? stored(text) : QString()) &&
            (!item || back->lines.at(0).fkxm == stored(text)));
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
    QCOMPARE(back.userName, stored(text));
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
    const frame::SqlFilter filter =
        frame::prefixFilter(store::Dialect::of(f.db()), QStringLiteral("SPM"), text);
    QSqlQuery q = store::exec(
        f.db(), QStringLiteral("SELECT SPM FROM ShangPin WHERE ") + filter.where, filter.values);
    QStringList matched;
    while (q.next())
        matched << q.value(0).toString();
    QStringList expected;
    for (const QString& n :
         names + QStringList{QStringLiteral("钢笔"), QStringLiteral("墨水"), QStringLiteral("铅笔"),
                             QStringLiteral("计算器"), QStringLiteral("回形针")})
        if (stored(n).startsWith(stored(text)))
            expected << stored(n);
    matched.sort();
    expected.sort();
    QCOMPARE(matched, expected);
}

// The value of a list's condition row, on the purchase inbound list of a small account set:
// compared with 等于, 不等于 and 包含 on 业务员 it selects exactly the documents whose
// salesman's name is, is not, or holds the text (one salesman's name has nothing of it, so a
// comparison that matches every row shows); as a date or an amount it is refused with a
// prompt. A text holding a NUL, which SQLite's LIKE would read only up to the NUL, is refused
// with the row named whatever the comparison. Nothing is written.
void TestInjection::conditionValues() {
    QFETCH(QString, text);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    const QStringList names{text, text + QStringLiteral("尾"), QStringLiteral("前") + text,
                            QStringLiteral("无关")};
    testsupport::Builder b(f.db());
    for (int i = 0; i < names.size(); ++i) {
        b.salesman(QStringLiteral("YI%1").arg(i), names[i]);
        testsupport::DocumentSpec doc;
        doc.number = QStringLiteral("INJ%1").arg(i);
        doc.ckid = QStringLiteral("W1");
        doc.gysid = QStringLiteral("S1");
        doc.ywyid = QStringLiteral("YI%1").arg(i);
        doc.lines = {{QStringLiteral("P01"), 1, 10}};
        b.document(doc);
    }
    const frame::ReportDescriptor* list = reports::findList(reports::kPurchaseInboundList);
    QVERIFY(list);
    const reports::BuilderParts parts = reports::BuilderParts::of(*list);
    // number -> salesman's name (null: none), by the list without conditions.
    auto run = [&](const frame::ReportStatement& statement) {
        QMap<QString, QVariant> rows;
        QSqlQuery q = store::exec(f.db(), statement.text(), statement.values);
        const int number = q.record().indexOf(QStringLiteral("rkdid"));
        const int salesman = q.record().indexOf(QStringLiteral("ywym"));
        while (q.next())
            rows.insert(q.value(number).toString(), q.value(salesman));
        return rows;
    };
    reports::ConditionModel model;
    model.load(f.db(), list->family);
    const auto plain = model.build(reports::BuilderStyle::List, parts);
    QVERIFY(plain.ok());
    const QMap<QString, QVariant> all = run(plain.value.statement);
    QCOMPARE(all.size(), 4);
    const Snapshot before = snapshot(f.db());

    const auto set = [&](const QString& field, const QString& comparison) {
        model.load(f.db(), list->family);
        return model.setData(model.index(0, reports::ConditionModel::Field), field) &&
               model.setData(model.index(0, reports::ConditionModel::Comparison), comparison) &&
               model.setData(model.index(0, reports::ConditionModel::Value), text);
    };
    const QString comparisons[] = {QStringLiteral("等于"), QStringLiteral("不等于"),
                                   QStringLiteral("包含")};
    for (const QString& comparison : comparisons) {
        QVERIFY(set(QStringLiteral("业务员"), comparison));
        const auto built = model.build(reports::BuilderStyle::List, parts);
        if (text.trimmed().isEmpty()) {
            QVERIFY(built.ok()); // an empty value leaves the row out
            continue;
        }
        if (text.contains(QChar(0))) {
            QVERIFY2(!built.ok() && isRefusal(built.result), qPrintable(comparison));
            QCOMPARE(built.result.prompt.row, 0);
            QCOMPARE(built.result.prompt.column, int(reports::ConditionModel::Value));
            continue;
        }
        QVERIFY2(built.ok(), qPrintable(built.result.prompt.detail));
        QCOMPARE(built.value.statement.values, QVariantList{text}); // bound, as typed
        QStringList expected;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const QString name = it.value().toString();
            if (!it.value().isNull() &&
                (comparison == comparisons[0]   ? name == stored(text)
                 : comparison == comparisons[1] ? name != stored(text)
                                                : name.contains(stored(text))))
                expected << it.key();
        }
        QCOMPARE(run(built.value.statement).keys(), expected);
    }
    // Neither a date nor an amount.
    for (const QString& field : {QStringLiteral("日期"), QStringLiteral("金额")}) {
        QVERIFY(set(field, comparisons[0]));
        const auto built = model.build(reports::BuilderStyle::List, parts);
        if (text.trimmed().isEmpty())
            continue;
        QVERIFY2(!built.ok() && isRefusal(built.result), qPrintable(field));
        QCOMPARE(built.result.prompt.row, 0);
    }
    QVERIFY(differences(before, snapshot(f.db())).isEmpty());
}

QTEST_GUILESS_MAIN(TestInjection)
#include "tst_injection.moc"
