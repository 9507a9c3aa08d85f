// The period windows through the desktop, by objectName: month-end closing with its backup
// and the re-login into the next period, a rebuild window, the consistency check finding a
// drift and clearing it through the matching rebuild, and the year-end rollover.

#include "period/rebuild.h"
#include "period/ui/closingwindow.h"
#include "period/ui/consistencywindow.h"
#include "period/ui/periodwindows.h"
#include "period/ui/rebuildwindow.h"
#include "period/ui/rolloverwindow.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/backup.h"
#include "store/location.h"
#include "store/sql.h"
#include "tests/support/dialogs.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"
#include "tests/support/workstation.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using store::exec;
using testsupport::Builder;
using testsupport::DialogScript;
using testsupport::TempAccountSet;
using testsupport::Workstation;

namespace {

// Runs three rounds of deferred deletes followed by event processing. A deleteLater posted while
// one round's events are handled is only delivered in a later round, so the repeats let chained
// deletions of closed windows finish before cleanup goes on.
void flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Masters, the year 2026 with `current` as the current period, enabled; one product in stock
// with its ledger and stock agreeing.
void setUp(const QSqlDatabase& db, int current) {
    // Stock of 10 A is stored in warehouse 01. The opening document and the ledger rows below are
    // built to agree with that stock, so a consistency check on this set finds nothing.
    Builder(db)
        .warehouse(QStringLiteral("01"), QStringLiteral("总仓"))
        .product(QStringLiteral("A"), QStringLiteral("甲"))
        .supplier(QStringLiteral("S1"), QStringLiteral("供一"))
        .periods(2026, current)
        .enabled()
        .stock(QStringLiteral("01"), QStringLiteral("A"), 10);
    // The opening document holds 10 A at 2, dated 1 January. Its amount of 10 × 2 = 20 is what
    // each qcje of 20 below matches.
    testsupport::DocumentSpec opening;
    opening.number = QStringLiteral("qcjc100000");
    opening.lx = 3;
    opening.ckid = QStringLiteral("01");
    opening.date = QDate(2026, 1, 1);
    opening.lines = {{QStringLiteral("A"), 10, 2}};
    Builder(db).document(opening);
    // Writes one ledger row for each period from 1 up to `current`, each with an opening of 10 at
    // 20. With current 3 this gives rows for kjqj 1, 2 and 3, and none for later months.
    for (int k = 1; k <= current; ++k)
        exec(db,
             QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl, qcje) "
                            "VALUES (?, '01', 'A', 10, 20)"),
             {k});
}

// Looks up the main window's QAction named "N_" followed by the route id. QVERIFY only returns
// from this helper, so a missing or disabled action marks the test failed, but the caller goes on.
void trigger(Workstation& ws, const QString& routeId) {
    QAction* action = ws.window->findChild<QAction*>(QStringLiteral("N_") + routeId);
    QVERIFY2(action, qPrintable(routeId));
    QVERIFY(action->isEnabled());
    action->trigger();
}

// Reads column c of every model row as text, top to bottom. The closing tests use it for the state
// column, 3.
QStringList column(QTableView* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

// Returns the first open TFzljc_sys in the navigator, or nullptr if none is open. The
// consistency-check tests rely on this to tell whether the route opened its window or was refused.
periodui::TFzljc_sys* checkWindow(Workstation& ws) {
    for (QWidget* w : ws.window->navigator()->openWindows())
        if (auto* check = qobject_cast<periodui::TFzljc_sys*>(w))
            return check;
    return nullptr;
}

} // namespace

// Every slot runs once per engine row, because the engine rows are global test data. cleanup
// flushes deferred deletes before calling TjsF::destroyInstance, so no window deleted later can
// reach a destroyed instance.
class PeriodUiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Adds the engine rows as global data, so every test function below runs against each engine.
    void initTestCase_data();
    // The period windows must be registered before any route is triggered, so this runs once
    // before all tests.
    void initTestCase() { periodui::registerWindows(); }
    void cleanup() {
        flush();
        TjsF::destroyInstance();
    }
    void closingThroughTheMenu();
    void closingInTheLastPeriodSaysWhy_data();
    void closingInTheLastPeriodSaysWhy();
    void ledgerRebuildWindow();
    void consistencyCheckFindsAndClears();
    void consistencyCheckNeedsARebuildRight();
    void yearEndRollover();
};

void PeriodUiTest::initTestCase_data() {
    testsupport::addEngineRows();
}

// This closes period 1 through the month-end window, then checks the backup, the two prompts, the
// re-login and the opening carried into period 2.
void PeriodUiTest::closingThroughTheMenu() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    setUp(set.db(), 1);
    Workstation ws(set.access());
    QVERIFY(ws.logIn());
    // The date is set after the first login, so only the re-login that follows the closing uses
    // February.
    ws.loginDate = QDate(2026, 2, 10); // the re-login lands in February
    DialogScript script;
    QStringList shownStates;
    bool closeEnabled = false;
    // The handler records the state column and whether closing was allowed, then presses close
    // while the dialog is still up. It returns the dialog's result as the script expects.
    script.handle(QStringLiteral("TFymjz"), [&](QDialog* d) {
        auto* w = qobject_cast<TFymjz*>(d);
        shownStates = column(w->periodGrid, 3);
        closeEnabled = w->closePeriodButton->isEnabled();
        w->closePeriodButton->click();
        return w->result();
    });
    // The flush lets the closing finish its re-login and delete the replaced windows before any
    // assertion reads the workstation.
    trigger(ws, QStringLiteral("monthEndClosing"));
    flush();
    QCOMPARE(shownStates.value(0), QStringLiteral("末结转"));
    QVERIFY(closeEnabled);
    QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(',')));
    // The question names the backup; the closing ends with its prompt and the re-login.
    QCOMPARE(script.prompts().size(), 2);
    // The backup goes beside the file; a server account set's into the documents folder, named
    // after its database and schema.
    const QString location = ws.dm.ctx().path();
    // The backup is searched for beside the account set's location, by the location's stem plus
    // "_*.dbk".
    const QDir folder(store::locationFolder(location));
    const QStringList backups =
        folder.entryList({store::locationStem(location) + QStringLiteral("_*.dbk")});
    const QString backup = backups.value(0);
    // On any exit from here on, even a failed comparison, the guard deletes the backup. It does so
    // only on PostgreSQL, and only if one was found.
    const auto removeBackup = qScopeGuard([&] {
        if (set.engine() == testsupport::Engine::PostgreSQL && !backup.isEmpty())
            QFile::remove(folder.filePath(backup));
    });
    // Exactly one backup exists, and its name carries the period it was taken before.
    QCOMPARE(backups.size(), 1);
    QVERIFY2(backup.contains(QStringLiteral("第1期结转前")), qPrintable(backup));
    QVERIFY(script.prompts().at(0).detail.contains(backup));
    QCOMPARE(script.prompts().at(1).detail, QStringLiteral("已经成功结转!"));
    QCOMPARE(script.prompts().at(1).main, QStringLiteral("请重新登录帐套!"));
    QString error;
    // The backup file itself must verify, not just exist; the error text is shown if it does not.
    QVERIFY2(store::verifyBackup(folder.filePath(backup), &error), qPrintable(error));
    // One re-login happened, and it moved the context to period 2. setUp wrote a ledger row only
    // for kjqj 1, so the period-2 row with an opening of 10 was written by the closing.
    QCOMPARE(ws.logins, 1);
    QVERIFY(ws.lastLogin);
    QCOMPARE(ws.dm.ctx().state.period, 2);
    QCOMPARE(store::scalar(ws.dm.ctx().db(),
                           QStringLiteral("SELECT qcsl FROM jxc WHERE kjqj=2 AND spid='A'"))
                 .toDouble(),
             10.0);

    // In period 2 the grid shows period 1 closed.
    script.clear();
    // The second handler only reads the grid and leaves through exit, so nothing is closed this
    // time.
    script.handle(QStringLiteral("TFymjz"), [&](QDialog* d) {
        auto* w = qobject_cast<TFymjz*>(d);
        shownStates = column(w->periodGrid, 3);
        w->exitButton->click();
        return w->result();
    });
    trigger(ws, QStringLiteral("monthEndClosing"));
    // Row 0, period 1, now shows the closed state, and the next two still show the open one.
    QCOMPARE(shownStates.mid(0, 3), QStringList({QStringLiteral("已结转"), QStringLiteral("末结转"),
                                                 QStringLiteral("末结转")}));
}

// 结转 is off in period 12, and the window says why: the year ends there and 年终结转 starts
// the next one. In the other periods no such line shows.
void PeriodUiTest::closingInTheLastPeriodSaysWhy_data() {
    // Period 11 is included so that the hint is shown to depend on period 12 exactly, not on any
    // late period.
    QTest::addColumn<int>("period");
    QTest::newRow("period 1") << 1;
    QTest::newRow("period 11") << 11;
    QTest::newRow("period 12") << 12;
}

// The window is built and loaded directly on the context, with no login and no navigator.
void PeriodUiTest::closingInTheLastPeriodSaysWhy() {
    QFETCH(int, period);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    set.ctx().state.period = period;
    TFymjz window(set.ctx());
    QString error;
    QVERIFY2(window.load(&error), qPrintable(error));
    const bool last = period == 12;
    // Closing is allowed in every period except 12.
    QCOMPARE(window.closePeriodButton->isEnabled(), !last);
    QVERIFY(window.yearEndHint);
    // The window is never shown, so isVisible would be false in every row. isVisibleTo tells
    // whether the hint would appear once the window is shown.
    QCOMPARE(window.yearEndHint->isVisibleTo(&window), last);
    if (last) {
        QVERIFY(window.yearEndHint->text().contains(QStringLiteral("本年度到此结束")));
        QVERIFY(window.yearEndHint->text().contains(QStringLiteral("年终结转")));
        // The disabled button's tooltip repeats the hint text word for word.
        QCOMPARE(window.closePeriodButton->toolTip(), window.yearEndHint->text());
    }
}

// Opens the ledger rebuild window for the current period, 3, runs it and checks the success prompt
// and the ledger afterwards.
void PeriodUiTest::ledgerRebuildWindow() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    setUp(set.db(), 3);
    // No movement document exists, so rksl=5 in period 3 is drift that the rebuild must take out.
    exec(set.db(), QStringLiteral("UPDATE jxc SET rksl=5 WHERE kjqj=3"));
    Workstation ws(set.access());
    ws.loginDate = QDate(2026, 3, 10);
    QVERIFY(ws.logIn());
    DialogScript script;
    int preset = -1;
    QString title;
    // The handler records the preset month and the title, runs the rebuild and leaves.
    script.handle(QStringLiteral("TFzlspgxdc_sys"), [&](QDialog* d) {
        auto* w = qobject_cast<periodui::RebuildWindow*>(d);
        preset = w->monthBox->currentIndex();
        title = w->windowTitle();
        w->rebuildButton->click();
        w->exitButton->click();
        return w->result();
    });
    trigger(ws, QStringLiteral("rebuildLedger"));
    // Index 2 of the month box is the third month, because the current period is 3.
    QCOMPARE(preset, 2); // 三月, the current period
    QCOMPARE(title, QStringLiteral("整理商品购销调存表"));
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("注意：整理成功完成!")});
    QCOMPARE(script.prompts().at(0).title, QStringLiteral("Quillmark提示！"));
    // After the rebuild, period 3's ledger agrees with the documents again.
    QVERIFY(period::checkLedger(set.db(), 3).isEmpty());
}

// The consistency window opens without a dialog script handler, so it is not run modally, and
// checkWindow finds it among the navigator's open windows.
void PeriodUiTest::consistencyCheckFindsAndClears() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    setUp(set.db(), 1);
    Workstation ws(set.access());
    QVERIFY(ws.logIn());
    DialogScript script;

    trigger(ws, QStringLiteral("consistencyCheck"));
    periodui::TFzljc_sys* w = checkWindow(ws);
    // If the window did not open, the failure message shows whatever prompts came up instead.
    QVERIFY2(w, qPrintable(script.mainLines().join(',') + script.unexpected().join(',')));
    QCOMPARE(w->resultModel->rowCount(), 0);
    QVERIFY(w->conditionLabel->text().startsWith(QStringLiteral("帐套数据一致")));
    // The stock rebuild button is enabled only while a stock difference is listed.
    QVERIFY(!w->rebuildStockButton->isEnabled());

    // A drift in stock and one in the balances: found, shown and cleared by the rebuilds.
    exec(set.db(), QStringLiteral("UPDATE KuCun SET kcs=12"));
    // Together with the stock change, this makes one drift in stock and one in the supplier
    // balances, and none in the ledger.
    exec(set.db(), QStringLiteral("UPDATE GonYinShang SET VJSJE=5"));
    w->queryButton->click();
    // Row 0 is the stock difference. It shows stored 12 in column 6, computed 10 in column 7, and
    // 10 − 12 = −2 in column 8. Row 1 is the supplier's unsettled amount.
    QCOMPARE(w->resultModel->rowCount(), 2);
    QCOMPARE(w->resultModel->valueAt(0, 0).toString(), QStringLiteral("现存量"));
    QCOMPARE(w->resultModel->valueAt(0, 6).toDouble(), 12.0);
    QCOMPARE(w->resultModel->valueAt(0, 7).toDouble(), 10.0);
    QCOMPARE(w->resultModel->valueAt(0, 8).toDouble(), -2.0);
    QCOMPARE(w->resultModel->valueAt(1, 5).toString(), QStringLiteral("未结金额"));
    QVERIFY(w->rebuildStockButton->isEnabled());
    // The ledger rebuild stays off because no ledger row differs.
    QVERIFY(!w->rebuildLedgerButton->isEnabled());

    // Each rebuild window runs (整理) and is left (退出).
    const auto runAndLeave = [](QDialog* d) {
        auto* r = qobject_cast<periodui::RebuildWindow*>(d);
        r->rebuildButton->click();
        r->exitButton->click();
        return r->result();
    };
    script.handle(QStringLiteral("TFzlxc_sys"), runAndLeave);
    script.handle(QStringLiteral("Tfzlwjysyf_sys"), runAndLeave);
    // Each rebuild button re-queries when its window returns. After the stock rebuild only the
    // balance row is left, and after the balances rebuild none.
    w->rebuildStockButton->click();
    QCOMPARE(w->resultModel->rowCount(), 1);
    w->rebuildBalancesButton->click();
    QCOMPARE(w->resultModel->rowCount(), 0);
    QVERIFY(w->conditionLabel->text().startsWith(QStringLiteral("帐套数据一致")));
    QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(',')));
    w->close();
}

// The consistency check needs at least one of the rights 308, 309 and 310.
void PeriodUiTest::consistencyCheckNeedsARebuildRight() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    setUp(set.db(), 1);
    // As the first refused attempt shows, wangwu starts with none of the three rights in effect.
    Builder(set.db()).user(QStringLiteral("009"), QStringLiteral("wangwu"), QString(), true,
                           {QStringLiteral("308"), QStringLiteral("309"), QStringLiteral("310")});
    Workstation ws(set.access());
    QVERIFY(ws.logIn(QStringLiteral("wangwu")));
    DialogScript script;
    trigger(ws, QStringLiteral("consistencyCheck"));
    // A refused user gets only the permission prompt, and no window opens.
    QVERIFY(!checkWindow(ws));
    QCOMPARE(script.mainLines(), QStringList{QStringLiteral("注意：您没有此项操作的权限!")});
    // One of the three rights is enough.
    exec(set.db(), QStringLiteral("UPDATE Useright SET \"309\"=1 WHERE USERID='009'"));
    script.clear();
    // The same workstation session tries again after the right is granted in the table, with no
    // re-login in between.
    trigger(ws, QStringLiteral("consistencyCheck"));
    periodui::TFzljc_sys* w = checkWindow(ws);
    QVERIFY(w);
    w->close();
}

// Rolls year 2026 over into a new account-set file for 2027, over an existing file, and checks
// that the stock was carried.
void PeriodUiTest::yearEndRollover() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    setUp(set.db(), 12);
    Workstation ws(set.access());
    ws.loginDate = QDate(2026, 12, 10);
    QVERIFY(ws.logIn());
    // The target lies in the set's own folder, so it is removed together with the temporary set.
    const QString target = set.folder() + QStringLiteral("/2027.Kvz");
    // An empty file is created so the rollover finds the target already there and must ask before
    // replacing it.
    QFile(target).open(QIODevice::WriteOnly); // exists: replaced only after the question
    DialogScript script;
    QString proposed;
    // The handler replaces the proposed target path with the test's path. It presses rollover
    // twice: the first question is cancelled, and the second press asks again and goes on.
    script.handle(QStringLiteral("TFnzjz_sys"), [&](QDialog* d) {
        auto* w = qobject_cast<TFnzjz_sys*>(d);
        proposed = w->targetEdit->text();
        w->targetEdit->setText(target);
        script.answer(TjsF::Cancel);
        w->rolloverButton->click(); // the question is answered with 取消: nothing written
        w->rolloverButton->click();
        return w->result();
    });
    trigger(ws, QStringLiteral("yearEndRollover"));
    // The proposed name ends in the next year, 2027.
    QVERIFY2(proposed.endsWith(QStringLiteral("_2027年.Kvz")), qPrintable(proposed));
    QVERIFY2(script.unexpected().isEmpty(), qPrintable(script.unexpected().join(',')));
    // The replace question is asked twice, once per press, and a single completion prompt follows.
    QCOMPARE(
        script.mainLines(),
        QStringList({QStringLiteral("要用新帐套替换它吗？"), QStringLiteral("要用新帐套替换它吗？"),
                     QStringLiteral("年终结转完成，请用新帐套登录 2027 年!")}));
    // The new file opens as an account set of its own, and its stock for A is the 10 of the old
    // year.
    TempAccountSet next(target);
    QVERIFY2(next.isValid(), qPrintable(next.errorString()));
    QCOMPARE(
        store::scalar(next.db(), QStringLiteral("SELECT kcs FROM KuCun WHERE spid='A'")).toDouble(),
        10.0);
}

QTEST_MAIN(PeriodUiTest)
#include "tst_period_ui.moc"
