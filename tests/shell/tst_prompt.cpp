// The prompt window: keys, buttons, texts kept between prompts, position; how a window shows
// the result of a core action.

#include "frame/ui/modal.h"
#include "shell/promptwindow.h"
#include "tests/support/dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// Lets QTest data columns and QFETCH in showResult carry frame::Result values.
Q_DECLARE_METATYPE(frame::Result)

class PromptTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function and every data row, so each row starts with a new prompt
    // window rather than one still holding the texts of the last prompt.
    void cleanup() { TjsF::destroyInstance(); }
    void keysAndButtons_data();
    void keysAndButtons();
    void detailLineKeptUntilCleared();
    void fixedContentAndPosition();
    void longTextsFullyVisible_data();
    void longTextsFullyVisible();
    void scriptRecordsPrompts();
    void showResult_data();
    void showResult();
};

// Only Esc and the cancel button refuse; any other key in the table accepts, printable ones
// included, so a letter or digit typed by mistake confirms the prompt.
void PromptTest::keysAndButtons_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("answer");
    QTest::newRow("Esc") << "esc" << int(TjsF::Cancel);
    QTest::newRow("letter") << "a" << int(TjsF::OK);
    QTest::newRow("digit") << "7" << int(TjsF::OK);
    QTest::newRow("Enter") << "enter" << int(TjsF::OK);
    QTest::newRow("Space") << "space" << int(TjsF::OK);
    QTest::newRow("确定 button") << "ok" << int(TjsF::OK);
    QTest::newRow("取消 button") << "cancel" << int(TjsF::Cancel);
}

void PromptTest::keysAndButtons() {
    QFETCH(QString, press);
    QFETCH(int, answer);
    // The lambda gets the dialog as it is shown modally, acts on it, and returns the result the
    // dialog holds after that press. The same press is applied to both prompts asked inside this
    // scope.
    frame::ScopedModalScript script([&](QDialog* d) {
        auto* prompt = qobject_cast<TjsF*>(d);
        // Named presses map to a key or a button; anything else, such as "a" or "7", is typed as
        // text with keyClicks.
        if (press == QLatin1String("esc"))
            QTest::keyClick(prompt, Qt::Key_Escape);
        else if (press == QLatin1String("enter"))
            QTest::keyClick(prompt, Qt::Key_Return);
        else if (press == QLatin1String("space"))
            QTest::keyClick(prompt, Qt::Key_Space);
        else if (press == QLatin1String("ok"))
            prompt->okButton->click();
        else if (press == QLatin1String("cancel"))
            prompt->cancelButton->click();
        else
            QTest::keyClicks(prompt, press);
        return d->result();
    });
    // The member ask returns the TjsF answer as an int, while shell::ask returns a bool that is
    // true only for OK, so the Cancel rows expect false there.
    QCOMPARE(TjsF::instance()->ask(QStringLiteral("KVZ商务提示！"), QString(),
                                   QStringLiteral("确定要作废吗?")),
             answer);
    QCOMPARE(shell::ask(QStringLiteral("KVZ商务提示！"), QString(), QStringLiteral("再问一次")),
             answer == TjsF::OK);
}

void PromptTest::detailLineKeptUntilCleared() {
    testsupport::DialogScript script;
    TjsF* prompt = TjsF::instance();
    prompt->ask(QStringLiteral("警告！"), QStringLiteral("注意：缺少单据号!"),
                QStringLiteral("必须要有单据号？"));
    // A caller that sets only the main line shows the previous detail line again.
    prompt->setMainLine(QStringLiteral("第二条"));
    // Called with no arguments, ask shows whatever lines the window still holds.
    prompt->ask();
    // An empty detail passed explicitly replaces the kept one, unlike the setMainLine call above,
    // which leaves it. The third record shows this.
    shell::tell(QStringLiteral("提示！"), QString(), QStringLiteral("第三条"));
    QCOMPARE(script.prompts().size(), 3);
    QCOMPARE(script.prompts()[0].title, QStringLiteral("警告！"));
    QCOMPARE(script.prompts()[0].detail, QStringLiteral("注意：缺少单据号!"));
    QCOMPARE(script.prompts()[1].detail, QStringLiteral("注意：缺少单据号!"));
    QCOMPARE(script.prompts()[1].main, QStringLiteral("第二条"));
    QCOMPARE(script.prompts()[2].detail, QString());
    QCOMPARE(script.prompts()[2].title, QStringLiteral("提示！"));
}

// The position rule is a horizontally centred window whose bottom edge sits at the screen's
// vertical middle. For example, a 1920x1080 screen at (0,0) and a 400x200 window give x =
// round(960 - 200) = 760 and y = round(540 - 200) = 340, so the bottom edge is at 540.
void PromptTest::fixedContentAndPosition() {
    TjsF* prompt = TjsF::instance();
    QVERIFY(prompt->windowFlags() & Qt::FramelessWindowHint);
    QStringList texts;
    for (QLabel* l : prompt->findChildren<QLabel*>())
        texts << l->text();
    QVERIFY(texts.contains(QStringLiteral("Zentri科技")));
    QVERIFY(texts.contains(QStringLiteral("Velmora商务提示！")));
    QCOMPARE(prompt->okButton->text(), QStringLiteral("确定"));
    QCOMPARE(prompt->cancelButton->text(), QStringLiteral("取消"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(prompt->x(), screen.x() + qRound(screen.width() / 2.0 - prompt->width() / 2.0));
    QCOMPARE(prompt->y(), screen.y() + qRound(screen.height() / 2.0 - prompt->height()));
}

// Rows grow from short to a long path and a long date message, so that the detail and main labels
// must wrap across several lines.
void PromptTest::longTextsFullyVisible_data() {
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    QTest::newRow("short") << "注意：缺少单据号!"
                           << "必须要有单据号？";
    QTest::newRow("file name")
        << "注意：无法复制“/home/zhangsan/文档/帐套/二〇二四年度进销存/泽恩贸易有限"
           "公司演示帐套备份.Kvz”中的商品档案"
        << "提取档案资料失败!";
    QTest::newRow("bad date")
        << "注意：第12期的结束日期“2003-13-45”不是有效的日期，请按yyyy-mm-dd输入，每一期的开始日期"
           "必须是上一期结束日期的下一天"
        << "日期输入错误!日期输入错误!日期输入错误!日期输入错误!日期输入错误!日期输入错误!";
}

// Every line of the prompt can be read whole: each label is inside the window and large
// enough for its text at its width.
void PromptTest::longTextsFullyVisible() {
    QFETCH(QString, detail);
    QFETCH(QString, main);
    QStringList cut;
    frame::ScopedModalScript script([&](QDialog* d) {
        auto* prompt = qobject_cast<TjsF*>(d);
        // Checks are made while the dialog is shown, because only then are the labels laid out at
        // their final sizes.
        for (QLabel* label : {prompt->detailLabel, prompt->mainLabel}) {
            const QRect inWindow(label->mapTo(prompt, QPoint(0, 0)), label->size());
            const QRect room = label->contentsRect();
            // The measuring rect fixes the width to the label's room and leaves 10000 pixels of
            // height. The text can then only grow downward, and a height beyond the room means a
            // clipped line.
            const QRect needed = label->fontMetrics().boundingRect(
                QRect(0, 0, room.width(), 10000), label->wordWrap() ? int(Qt::TextWordWrap) : 0,
                label->text());
            // A label is cut if it sticks out of the window or its text needs more width or height
            // than its contents rect gives. Its objectName is collected for the failure message.
            if (!prompt->rect().contains(inWindow) || needed.width() > room.width() ||
                needed.height() > room.height())
                cut << label->objectName();
        }
        // Answering OK closes the prompt so ask can return.
        return int(TjsF::OK);
    });
    TjsF::instance()->ask(QStringLiteral("KVZ商务提示！"), detail, main);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char(' '))));
    // However large it grew, the window keeps its place: centred, bottom edge at the middle.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TjsF* prompt = TjsF::instance();
    QCOMPARE(prompt->x(), screen.x() + qRound(screen.width() / 2.0 - prompt->width() / 2.0));
    QCOMPARE(prompt->y(), screen.y() + qRound(screen.height() / 2.0 - prompt->height()));
}

// The queued Cancel answers the first prompt only; the second prompt, with no answer queued, is
// accepted. Both main lines are recorded in order, and unexpected() stays empty.
void PromptTest::scriptRecordsPrompts() {
    testsupport::DialogScript script;
    script.answer(TjsF::Cancel);
    QVERIFY(!shell::ask(QStringLiteral("结算确认！"), QStringLiteral("金额"),
                        QStringLiteral("确定结算吗?")));
    QVERIFY(shell::ask(QStringLiteral("结算确认！"), QStringLiteral("金额"),
                       QStringLiteral("确定结算吗?")));
    QCOMPARE(script.mainLines(),
             (QStringList{QStringLiteral("确定结算吗?"), QStringLiteral("确定结算吗?")}));
    QVERIFY(script.unexpected().isEmpty());
}

// An empty dialog column means no window at all. done() returns true; nothing() returns false
// silently; refused() shows the TjsF prompt; failed() shows errorBox. In errorBox the database
// message is added on a second line, unless it equals the main message.
void PromptTest::showResult_data() {
    QTest::addColumn<frame::Result>("result");
    QTest::addColumn<QString>("dialog"); // objectName of the dialog shown, empty for none
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("main");
    QTest::addColumn<bool>("done");
    const QString title = QStringLiteral("KVZ商务提示！");
    const QString detail = QStringLiteral("注意：缺少供应商!");
    const QString main = QStringLiteral("请问供应商是谁？!");
    QTest::newRow("done") << frame::Result::done() << QString() << QString() << QString()
                          << QString() << true;
    QTest::newRow("nothing") << frame::Result::nothing() << QString() << QString() << QString()
                             << QString() << false;
    QTest::newRow("refused") << frame::Result::refused({title, detail, main}) << "TjsF" << title
                             << detail << main << false;
    // The detail here is empty, so this row also checks that the stale detail set in showResult is
    // cleared and not shown again.
    frame::Prompt quiet{title, QString(), main};
    quiet.beep = false;
    QTest::newRow("refused without beep")
        << frame::Result::refused(quiet) << "TjsF" << title << QString() << main << false;
    QTest::newRow("failed") << frame::Result::failed(QStringLiteral("单据保存失败!")) << "errorBox"
                            << QString() << QString() << QStringLiteral("单据保存失败!") << false;
    QTest::newRow("failed with the database's message")
        << frame::Result::failed(QStringLiteral("单据保存失败!"),
                                 QStringLiteral("database is locked"))
        << "errorBox" << QString() << QString()
        << QStringLiteral("单据保存失败!\ndatabase is locked") << false;
    QTest::newRow("failed with the database's message as itself")
        << frame::Result::failed(QStringLiteral("账套已经启用!"), QStringLiteral("账套已经启用!"))
        << "errorBox" << QString() << QString() << QStringLiteral("账套已经启用!") << false;
}

void PromptTest::showResult() {
    QFETCH(frame::Result, result);
    QFETCH(QString, dialog);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QString, main);
    QFETCH(bool, done);
    // The prompt window keeps texts between prompts: a refusal must set every line.
    TjsF::instance()->setDetailLine(QStringLiteral("上一次的说明"));
    testsupport::DialogScript script;
    // A null parent is passed; the script records the shown window either way.
    QCOMPARE(shell::show(nullptr, result), done);
    if (dialog.isEmpty()) {
        QVERIFY(script.shown().isEmpty());
        return;
    }
    QCOMPARE(script.prompts().size(), 1);
    const testsupport::PromptRecord& shown = script.prompts().at(0);
    QCOMPARE(shown.dialog, dialog);
    QCOMPARE(shown.main, main);
    // errorBox rows record only their main text, so title and detail are compared for the prompt
    // window alone.
    if (dialog == QLatin1String("TjsF")) {
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.detail, detail);
    }
}

// QTEST_MAIN creates a full QApplication, which the prompt's widgets need.
QTEST_MAIN(PromptTest)
#include "tst_prompt.moc"
