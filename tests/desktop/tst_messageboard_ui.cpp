// The message window: publishing and clearing through its buttons, and what it leaves as the
// last seen message time.

#include "desktop/messagewindow.h"
#include "shell/messageboard.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using testsupport::DialogScript;
using testsupport::TempAccountSet;

class MessageWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void cleanup() { TjsF::destroyInstance(); }
    void publishAndClearThroughButtons();
    void closeMarksShownMessageSeen();
    void emptyMessageRefused_data();
    void emptyMessageRefused();
    void windowIsModelessAndOnTop();
};

void MessageWindowTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void MessageWindowTest::publishAndClearThroughButtons() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    set.ctx().state.userName = QStringLiteral("system");
    const QDateTime login = QDateTime::currentDateTime().addSecs(-30);
    set.ctx().state.lastMessageTime = login;
    auto other = set.connect();
    other->state.lastMessageTime = login;

    TFmess window(set.ctx(), nullptr);
    QSignalSpy changed(&window, &TFmess::messageChanged);
    window.showBoard();
    QVERIFY(window.shownSubject->isReadOnly() && window.shownTime->isReadOnly() &&
            window.shownPublisher->isReadOnly() && window.shownText->isReadOnly());

    window.subjectEdit->setText(QStringLiteral("放假通知"));
    window.textEdit->setPlainText(QStringLiteral("五一放假三天。"));
    window.publishButton->click();
    QCOMPARE(changed.size(), 1);
    QVERIFY(window.subjectEdit->text().isEmpty());
    QVERIFY(window.textEdit->toPlainText().isEmpty());
    const shell::BoardMessage stored = shell::currentMessage(set.db());
    QCOMPARE(stored.subject, QStringLiteral("放假通知"));
    QCOMPARE(stored.text, QStringLiteral("五一放假三天。"));
    QCOMPARE(stored.publisher, QStringLiteral("system"));
    QVERIFY(stored.time.isValid());
    QCOMPARE(window.shownSubject->text(), QStringLiteral("放假通知"));
    QCOMPARE(window.shownPublisher->text(), QStringLiteral("system"));
    // Every workstation is told at its next poll, the publisher's own included.
    QVERIFY(shell::pollMessageBoard(*other));
    QVERIFY(shell::pollMessageBoard(set.ctx()));

    const QDateTime seenBeforeClear = set.ctx().state.lastMessageTime;
    window.clearButton->click();
    QCOMPARE(changed.size(), 2);
    QVERIFY(!shell::currentMessage(set.db()).time.isValid());
    QVERIFY(window.shownSubject->text().isEmpty());
    QVERIFY(window.shownText->toPlainText().isEmpty());
    QCOMPARE(set.ctx().state.lastMessageTime, seenBeforeClear);
    QVERIFY(!shell::pollMessageBoard(*other));
}

void MessageWindowTest::closeMarksShownMessageSeen() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    set.ctx().state.userName = QStringLiteral("system");
    set.ctx().state.lastMessageTime = QDateTime::currentDateTime();
    const QDateTime published(QDate(2026, 2, 1), QTime(10, 0));
    shell::publishMessage(set.db(), QStringLiteral("主题"), QStringLiteral("内容"),
                          QStringLiteral("lisi"), published);
    TFmess window(set.ctx(), nullptr);
    window.showBoard();
    QCOMPARE(window.shownTime->text(), QStringLiteral("2026-02-01 10:00:00"));
    window.closeButton->click();
    QVERIFY(!window.isVisible());
    QCOMPARE(set.ctx().state.lastMessageTime, published);
    QVERIFY(!shell::pollMessageBoard(set.ctx()));
}

void MessageWindowTest::emptyMessageRefused_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("both empty") << ""
                                << "" << true;
    QTest::newRow("only blanks") << "   "
                                 << " \n\t " << true;
    QTest::newRow("subject only") << "放假通知"
                                  << "" << false;
    QTest::newRow("text only") << ""
                               << "五一放假三天。" << false;
}

// A message with neither subject nor text is refused with a prompt; the stored message and
// what was typed stay.
void MessageWindowTest::emptyMessageRefused() {
    QFETCH(QString, subject);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    set.ctx().state.userName = QStringLiteral("system");
    const QDateTime published(QDate(2026, 2, 1), QTime(10, 0));
    shell::publishMessage(set.db(), QStringLiteral("主题"), QStringLiteral("内容"),
                          QStringLiteral("lisi"), published);
    DialogScript script;
    TFmess window(set.ctx(), nullptr);
    QSignalSpy changed(&window, &TFmess::messageChanged);
    window.showBoard();
    window.subjectEdit->setText(subject);
    window.textEdit->setPlainText(text);
    window.publishButton->click();
    const shell::BoardMessage stored = shell::currentMessage(set.db());
    if (refused) {
        QCOMPARE(script.prompts().size(), 1);
        QCOMPARE(script.prompts().first().main, QStringLiteral("消息内容为空!"));
        QCOMPARE(stored.subject, QStringLiteral("主题"));
        QCOMPARE(stored.time, published);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(window.subjectEdit->text(), subject);
        QCOMPARE(window.textEdit->toPlainText(), text);
    } else {
        QVERIFY(script.prompts().isEmpty());
        QCOMPARE(stored.subject, subject);
        QCOMPARE(stored.text, text);
        QCOMPARE(changed.size(), 1);
    }
}

void MessageWindowTest::windowIsModelessAndOnTop() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 1000, 700);
    TFmess window(set.ctx(), &mainWindow);
    QCOMPARE(window.windowTitle(), QStringLiteral("消息公告"));
    QVERIFY(!window.isModal());
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window.publishButton->text(), QStringLiteral("发布消息"));
    QCOMPARE(window.clearButton->text(), QStringLiteral("清空消息"));
    QCOMPARE(window.closeButton->text(), QStringLiteral("关闭"));
    window.showBoard();
    QVERIFY(qAbs(window.frameGeometry().center().x() - mainWindow.frameGeometry().center().x()) <=
            20);
}

QTEST_MAIN(MessageWindowTest)
#include "tst_messageboard_ui.moc"
