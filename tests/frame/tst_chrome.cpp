// Window chrome: the one style sheet (every colour named, every role styled) and the one
// placement helper.

#include "frame/ui/documentchrome.h"
#include "frame/ui/placement.h"
#include "frame/ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QtTest>

// QtTest runs each private slot below as one test, and runs a slot that has a matching _data slot
// once per row added there.
class ChromeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sheetNamesOnlyKnownColours();
    void everyRoleHasALook_data();
    void everyRoleHasALook();
    void roleChangeRepolishesAShownWidget();
    void placement_data();
    void placement();
    void documentChrome();
};

void ChromeTest::sheetNamesOnlyKnownColours() {
    // A colour name the palette does not know would be left in the sheet as "@name", which
    // Qt drops with the whole rule.
    const QString sheet = frame::styleSheet();
    // The pattern matches any leftover "@name" placeholder, and the failure message shows the
    // first one found so the unknown colour can be named.
    const QRegularExpressionMatch left = QRegularExpression(QStringLiteral("@\\w+")).match(sheet);
    QVERIFY2(!left.hasMatch(), qPrintable(left.captured()));
    // Equal counts of opening and closing braces catch a rule left unclosed, though they do not
    // prove the braces nest correctly.
    QCOMPARE(sheet.count(QLatin1Char('{')), sheet.count(QLatin1Char('}')));
}

void ChromeTest::everyRoleHasALook_data() {
    QTest::addColumn<QString>("selector");
    // Each label role gets its own row, named after the role, with the selector
    // QLabel[role="name"]; the two push-button roles are added by hand after the loop.
    for (const char* role : {"heading", "strongHeading", "title", "body", "hint", "muted", "accent",
                             "warning", "alert", "required", "success", "onDark", "onDarkSoft",
                             "onDarkFaint", "step", "currentStep", "sheetLink", "sheetLinkHover"})
        QTest::newRow(role) << QStringLiteral("QLabel[role=\"%1\"]").arg(QLatin1String(role));
    QTest::newRow("primary button") << QStringLiteral("QPushButton[role=\"primary\"]");
    QTest::newRow("link button") << QStringLiteral("QPushButton[role=\"link\"]");
}

void ChromeTest::everyRoleHasALook() {
    QFETCH(QString, selector);
    // This only checks that the selector text occurs in the sheet, not what the rule sets.
    QVERIFY2(frame::styleSheet().contains(selector), qPrintable(selector));
}

void ChromeTest::roleChangeRepolishesAShownWidget() {
    // The sheet is applied to the whole application so that the label's palette comes from it; it
    // is cleared at the end so that later tests in the same process start without it.
    qApp->setStyleSheet(frame::styleSheet());
    QDialog window;
    auto* label = new QLabel(QStringLiteral("说明"), &window);
    frame::setRole(label, QStringLiteral("warning"));
    window.show();
    // The window must be exposed, so that the label has been polished, before its palette reflects
    // the sheet.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(label->palette().color(QPalette::WindowText), frame::colours::warning);

    // Changing the role of a shown label changes its look at once.
    frame::setRole(label, QStringLiteral("plain"));
    // "plain" is not one of the styled roles listed above, so the label is expected to fall back
    // to black text straight away, without another show or event loop turn.
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    // An empty role is expected to remove the property entirely rather than store an empty string.
    frame::setRole(label, QString());
    QVERIFY(!label->property("role").isValid());
    qApp->setStyleSheet(QString());
}

void ChromeTest::placement_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("centre on screen") << "screen";
    QTest::newRow("centre on a shown window") << "over";
    QTest::newRow("centre on a window never placed falls back to the screen") << "hiddenOver";
    QTest::newRow("bottom-right corner") << "bottomRight";
}

void ChromeTest::placement() {
    QFETCH(QString, how);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A window never shown nor placed has no position to centre on.
    QWidget over;
    // For "hiddenOver" the reference window keeps its default geometry and is never shown.
    if (how != QLatin1String("hiddenOver"))
        over.setGeometry(area.x() + 10, area.y() + 20, 500, 400);
    if (how == QLatin1String("over")) {
        over.show();
        QVERIFY(QTest::qWaitForWindowExposed(&over));
    }
    QWidget window;
    window.resize(200, 100);
    if (how == QLatin1String("bottomRight"))
        frame::placeBottomRight(&window);
    else if (how == QLatin1String("screen"))
        frame::centreOnScreen(&window);
    else
        frame::centreOn(&window, &over);

    const QRect placed(window.pos(), window.size());
    if (how == QLatin1String("bottomRight")) {
        // QRect right() and bottom() are inclusive, so this equality puts the window's last pixel
        // column and row on the last ones of the available area.
        QCOMPARE(placed.right(), area.right());
        QCOMPARE(placed.bottom(), area.bottom());
        return;
    }
    // Only "over" centres on the shown window's frame; "screen" and "hiddenOver" both expect the
    // centre of the available area.
    const QRect target = how == QLatin1String("over") ? over.frameGeometry() : area;
    // Integer halving in QRect::center() can differ by one between the two rectangles, so a
    // one-pixel difference is allowed.
    QVERIFY2(
        qAbs(placed.center().x() - target.center().x()) <= 1,
        qPrintable(QStringLiteral("%1 vs %2").arg(placed.center().x()).arg(target.center().x())));
    QVERIFY(qAbs(placed.center().y() - target.center().y()) <= 1);
}

void ChromeTest::documentChrome() {
    QWidget window;
    auto* tools = new QWidget;
    auto* save = new QToolButton(tools);
    save->setStatusTip(QStringLiteral("|  保存单据"));
    auto* body = new QWidget;
    frame::DocumentChrome chrome(&window, QStringLiteral("采购入库"), tools, body);
    // The chrome tags the window with a "chrome" property of "document", which a style sheet
    // selector can match.
    QCOMPARE(window.property("chrome").toString(), QStringLiteral("document"));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("captionLabel"))->text(),
             QStringLiteral("采购入库"));
    // Both widgets had no parent before, so after this the window owns them and deletes them.
    QCOMPARE(tools->parentWidget(), &window);
    QCOMPARE(body->parentWidget(), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A control's hint travels up to the window and shows in the status bar; an empty hint
    // clears it.
    QStatusTipEvent tip(save->statusTip());
    // The event goes to the button rather than the window, so the test checks that Qt passes the
    // unhandled tip up to the window's status bar.
    QCoreApplication::sendEvent(save, &tip);
    QCOMPARE(window.findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->currentMessage(),
             QStringLiteral("|  保存单据"));
    // Braces are used because parentheses here would declare a function rather than construct an
    // event.
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(save, &none);
    QVERIFY(chrome.statusBar()->currentMessage().isEmpty());

    // A click on the close label closes the window.
    QTest::mouseClick(chrome.closeLabel(), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(ChromeTest)
#include "tst_chrome.moc"
