// The message board between workstations: publish, clear and the poll's decision, each
// workstation being its own connection to one account set.

#include "shell/messageboard.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QtTest>

using testsupport::TempAccountSet;

namespace {
// Tests the message board that workstations on one account set share. One connection publishes a
// subject, text, publisher and time. Each other connection learns of it through pollMessageBoard,
// which compares the stored time with that workstation's own lastMessageTime and, when it shows
// the message, copies it out and moves that time forward. The show-or-not decision,
// shouldShowMessage, is tested alone as a table. The other tests each open a fresh TempAccountSet.
// clearMessage leaves one all-NULL row rather than none, and a poll must treat that row as nothing
// to show.
const QDateTime kLogin(QDate(2026, 3, 2), QTime(8, 0, 0, 250));
// kPublished is later on the same day than kLogin. A reader whose lastMessageTime is still kLogin
// therefore treats a message stored at kPublished as unseen.
const QDateTime kPublished(QDate(2026, 3, 2), QTime(9, 15, 30));
} // namespace

class MessageBoardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void pollDecision_data();
    void pollDecision();
    void publishedMessageReachesEveryWorkstationOnce();
    void emptyMessageStillNotifies();
    void clearedBoardShowsNothingAndNotifiesNobody();
    void textIsStoredAsTyped();
};

// Adds one global row per database engine, so QtTest repeats every test function once for each
// engine, the pure pollDecision table included.
void MessageBoardTest::initTestCase_data() {
    testsupport::addEngineRows();
}

// The rows show that any difference between stored and last-seen time shows the message, not only
// a later stored time.
void MessageBoardTest::pollDecision_data() {
    QTest::addColumn<QDateTime>("stored");
    QTest::addColumn<QDateTime>("lastSeen");
    QTest::addColumn<bool>("show");
    QTest::newRow("newer") << kPublished << kLogin << true;
    // Stored 08:00:00.250 against seen 09:15:30 is earlier, yet it still shows, because a later
    // publish may carry an earlier time.
    QTest::newRow("older than last seen") << kLogin << kPublished << true;
    // Equal times mean this workstation has already shown the message, so it stays quiet.
    QTest::newRow("same") << kPublished << kPublished << false;
    // An invalid stored time is how a cleared board reads, and it hides even though lastSeen is
    // valid.
    QTest::newRow("cleared board") << QDateTime() << kLogin << false;
    // An invalid lastSeen with a valid stored time shows, so a workstation that has recorded
    // nothing yet is told.
    QTest::newRow("nothing seen yet") << kPublished << QDateTime() << true;
}

void MessageBoardTest::pollDecision() {
    QFETCH(QDateTime, stored);
    QFETCH(QDateTime, lastSeen);
    QFETCH(bool, show);
    QCOMPARE(shell::shouldShowMessage(stored, lastSeen), show);
}

// Both connections start at kLogin, so a publish at kPublished is new to both. After the reader
// shows it, its lastMessageTime becomes kPublished and equals the stored time. The publisher stays
// at kLogin and is still told.
void MessageBoardTest::publishedMessageReachesEveryWorkstationOnce() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    auto publisher = set.connect();
    auto reader = set.connect();
    publisher->state.lastMessageTime = kLogin;
    reader->state.lastMessageTime = kLogin;
    // The template account set starts with a cleared board, so polling before any publish returns
    // false.
    QVERIFY(!shell::pollMessageBoard(*reader)); // the template's board is clear

    shell::publishMessage(publisher->db(), QStringLiteral("月底盘点"),
                          QStringLiteral("请各仓库在30日前完成盘点。"), QStringLiteral("system"),
                          kPublished);
    shell::BoardMessage seen;
    // With an out-parameter, a successful poll fills all four BoardMessage fields from the stored
    // row.
    QVERIFY(shell::pollMessageBoard(*reader, &seen));
    QCOMPARE(seen.subject, QStringLiteral("月底盘点"));
    QCOMPARE(seen.text, QStringLiteral("请各仓库在30日前完成盘点。"));
    QCOMPARE(seen.publisher, QStringLiteral("system"));
    QCOMPARE(seen.time, kPublished);
    // The poll itself advances the reader's lastMessageTime to the stored time. This is what makes
    // the next poll compare equal times and stay quiet.
    QCOMPARE(reader->state.lastMessageTime, kPublished);
    // Shown once; the next poll stays quiet until somebody publishes again.
    QVERIFY(!shell::pollMessageBoard(*reader));
    // The publisher's own workstation is told too.
    QVERIFY(shell::pollMessageBoard(*publisher));

    // The last publish wins, also when its time is earlier than the one seen.
    shell::publishMessage(set.db(), QStringLiteral("更正"), QString(), QStringLiteral("lisi"),
                          kPublished.addSecs(-60));
    // The correction was stored at 09:14:30 through set.db(), not the publisher's connection. That
    // is earlier than the reader's 09:15:30, and the poll still shows it because the times differ.
    QVERIFY(shell::pollMessageBoard(*reader, &seen));
    QCOMPARE(seen.subject, QStringLiteral("更正"));
    QCOMPARE(seen.publisher, QStringLiteral("lisi"));
}

// An empty subject and text are stored as empty strings: the count requires mesid and mesmemo to
// equal '', which a NULL would not. Because the time is valid, the reader is still notified.
void MessageBoardTest::emptyMessageStillNotifies() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    auto reader = set.connect();
    reader->state.lastMessageTime = kLogin;
    shell::publishMessage(set.db(), QString(), QString(), QStringLiteral("system"), kPublished);
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM mess WHERE mesid = '' "
                                                    "AND mesmemo = ''"))
                 .toInt(),
             1);
    shell::BoardMessage seen;
    QVERIFY(shell::pollMessageBoard(*reader, &seen));
    QVERIFY(seen.subject.isEmpty());
    QVERIFY(seen.text.isEmpty());
}

// A reader that has already shown a message must see nothing after clearMessage. The clear empties
// the row's columns rather than deleting the row.
void MessageBoardTest::clearedBoardShowsNothingAndNotifiesNobody() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    auto reader = set.connect();
    shell::publishMessage(set.db(), QStringLiteral("旧消息"), QStringLiteral("内容"),
                          QStringLiteral("system"), kPublished);
    reader->state.lastMessageTime = kLogin;
    // This first poll consumes the message. After the clear, the stored time is NULL and the
    // cleared-board case of the decision applies.
    QVERIFY(shell::pollMessageBoard(*reader));

    shell::clearMessage(set.db());
    // Exactly one row remains, so clearing sets the row to NULL and does not delete it.
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM mess")).toInt(), 1);
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM mess WHERE mesid IS NULL "
                                                    "AND mesmemo IS NULL AND mestime IS NULL AND "
                                                    "userm IS NULL"))
                 .toInt(),
             1);
    shell::BoardMessage seen;
    // On a false poll, seen keeps empty strings and an invalid time, so a caller cannot mistake it
    // for a message.
    QVERIFY(!shell::pollMessageBoard(*reader, &seen));
    QVERIFY(seen.subject.isEmpty() && seen.text.isEmpty() && seen.publisher.isEmpty());
    QVERIFY(!seen.time.isValid());
    // A workstation that has seen nothing since its login is not told either.
    auto fresh = set.connect();
    // The current time stands for a fresh login. A NULL stored time still gives false, unlike the
    // table row where a stored time exists and nothing has been seen.
    fresh->state.lastMessageTime = QDateTime::currentDateTime();
    QVERIFY(!shell::pollMessageBoard(*fresh));
}

void MessageBoardTest::textIsStoredAsTyped() {
    // Quotes and SQL-looking text are data, never part of the statement.
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    const QString subject = QStringLiteral("O'Brien; DROP TABLE mess; --");
    const QString text = QStringLiteral("第一行\n第二行 \"引号\" ' ");
    shell::publishMessage(set.db(), subject, text, QStringLiteral("sys'tem"), kPublished);
    // currentMessage reads the row back from set.db() alone, so the comparisons check what was
    // stored, with no workstation state involved.
    const shell::BoardMessage stored = shell::currentMessage(set.db());
    QCOMPARE(stored.subject, subject);
    QCOMPARE(stored.text, text);
    QCOMPARE(stored.publisher, QStringLiteral("sys'tem"));
}

// Runs with a core application only; no widgets are created here.
QTEST_GUILESS_MAIN(MessageBoardTest)
#include "tst_messageboard.moc"
