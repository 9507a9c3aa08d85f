// Stacking under a real window manager: every prompt, picker and chooser shows above the window
// that opened it and takes the keys, and the login dialog shows above the splash. Offscreen has
// no window manager, so this runs on an X server with openbox (stacking.sh beside this file
// starts both); the window manager's own view is read with xprop.
//
// Each case runs the dialog through its real event loop: while it is up, a poll waits until
// the window manager has mapped it, reads the stacking, the transient owner and the active
// window, and then closes the dialog.

#include "company/ui/companywindows.h"
#include "company/ui/enablingwizard.h"
#include "desktop/logindialog.h"
#include "desktop/splashwindow.h"
#include "documents/ui/documentwindow.h"
#include "documents/ui/windows.h"
#include "frame/ui/modal.h"
#include "master/pickers.h"
#include "shell/datepicker.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "tests/support/fixture.h"
#include "tests/support/workstation.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <functional>

using testsupport::Builder;
using testsupport::TempAccountSet;
using testsupport::Workstation;

namespace {

// How long the window manager may take to map a window on a busy machine.
constexpr int kMapTimeoutMs = 15000;
// How long the stacking must stay as it is before it is read: the window manager restacks
// right after the map, and the program raises the window once it is shown.
constexpr int kSettleMs = 400;

QString xprop(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xprop"), args);
    if (!p.waitForFinished(5000))
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QList<quint64> windowIds(const QString& text) {
    QList<quint64> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(text); it.hasNext();)
        ids << it.next().captured().toULongLong(nullptr, 16);
    return ids;
}

// The managed client windows from bottom to top, as the window manager stacks them.
QList<quint64> stacking() {
    return windowIds(xprop({QStringLiteral("-root"), QStringLiteral("-notype"),
                            QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}

quint64 activeWindow() {
    return windowIds(xprop({QStringLiteral("-root"), QStringLiteral("-notype"),
                            QStringLiteral("_NET_ACTIVE_WINDOW")}))
        .value(0);
}

quint64 transientFor(quint64 window) {
    return windowIds(xprop({QStringLiteral("-id"), QString::number(window),
                            QStringLiteral("-notype"), QStringLiteral("WM_TRANSIENT_FOR")}))
        .value(0);
}

// Waits until the window manager stacks `window` (it is mapped and managed).
bool waitManaged(QWidget* window) {
    const quint64 id = window->winId();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kMapTimeoutMs) {
        QTest::qWait(50);
        if (stacking().contains(id)) {
            QTest::qWait(kSettleMs);
            return true;
        }
    }
    return false;
}

// What the window manager showed while a modal dialog was up.
struct Seen {
    QString dialog;        // objectName of the dialog that came up
    bool managed = false;  // mapped and stacked by the window manager
    int dialogLevel = -1;  // its place in the stacking, 0 at the bottom
    int ownerLevel = -1;   // the owner's place
    quint64 transient = 0; // WM_TRANSIENT_FOR of the dialog
    quint64 active = 0;    // _NET_ACTIVE_WINDOW while it was up
    quint64 dialogId = 0;
};

// Runs `open`, which shows a modal dialog and returns once it is closed. While the dialog is up
// it is read as the window manager shows it and then closed with `close`.
Seen watchModal(
    QWidget* owner, const std::function<void()>& open,
    const std::function<void(QDialog*)>& close = [](QDialog* d) { d->reject(); }) {
    Seen seen;
    const quint64 ownerId = owner->winId();
    QElapsedTimer clock;
    QElapsedTimer settled;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        const QList<quint64> order = stacking();
        const bool managed = order.contains(dialog->winId());
        if (!managed && clock.elapsed() < kMapTimeoutMs)
            return;
        if (managed && !settled.isValid())
            settled.start();
        if (managed && settled.elapsed() < kSettleMs)
            return;
        poll.stop();
        seen.dialog = dialog->objectName();
        seen.managed = managed;
        seen.dialogId = dialog->winId();
        const QList<quint64> now = stacking();
        seen.dialogLevel = int(now.indexOf(seen.dialogId));
        seen.ownerLevel = int(now.indexOf(ownerId));
        seen.transient = transientFor(seen.dialogId);
        seen.active = activeWindow();
        close(dialog);
    });
    clock.start();
    poll.start();
    open();
    poll.stop();
    return seen;
}

void verifyAbove(const Seen& seen, QWidget* owner, const QString& expectedDialog) {
    QCOMPARE(seen.dialog, expectedDialog);
    QVERIFY2(seen.managed, "the window manager never mapped the dialog");
    QVERIFY(seen.ownerLevel >= 0);
    QVERIFY2(seen.dialogLevel > seen.ownerLevel,
             qPrintable(QStringLiteral("the dialog is stacked at %1, under its window at %2")
                            .arg(seen.dialogLevel)
                            .arg(seen.ownerLevel)));
    QCOMPARE(seen.transient, quint64(owner->winId()));
    QCOMPARE(seen.active, seen.dialogId);
}

// The pickers and the order chooser keep the connection of their last call: they go before the
// account set of a case does.
struct PickersGone {
    ~PickersGone() { master::destroyPickers(); }
};

} // namespace

class StackingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void overDocumentWindow_data();
    void overDocumentWindow();
    void loginOverSplash();
    void openingStockOverWizard();
};

void StackingTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QFAIL("needs an X server with a window manager: run through stacking.sh");
    QStandardPaths::setTestModeEnabled(true);
    const QString wm = xprop({QStringLiteral("-root"), QStringLiteral("-notype"),
                              QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    QVERIFY2(!windowIds(wm).isEmpty(), "no window manager runs on this display");
}

void StackingTest::cleanupTestCase() {
    master::destroyPickers();
    TdateF::destroyInstance();
    TjsF::destroyInstance();
}

// What a document window opens: its prompts (header checks, the 作废 question), the error box,
// the master pickers, the order chooser and the date picker.
void StackingTest::overDocumentWindow_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("prompt") << QStringLiteral("TjsF");
    QTest::newRow("error box") << QStringLiteral("errorBox");
    QTest::newRow("error box on the main window") << QStringLiteral("errorBox/main");
    QTest::newRow("customer picker") << QStringLiteral("Tfkhlf");
    QTest::newRow("warehouse picker") << QStringLiteral("Tfrmckl");
    QTest::newRow("salesman picker") << QStringLiteral("Tywylf");
    QTest::newRow("order chooser") << QStringLiteral("TserchF");
    QTest::newRow("date picker") << QStringLiteral("TdateF");
}

void StackingTest::overDocumentWindow() {
    QFETCH(QString, dialog);
    TempAccountSet set;
    QVERIFY(set.isValid());
    Builder(set.db()).enabled(true);
    const PickersGone pickersGone;
    documents::registerWindows();
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    ws.window->show();
    QVERIFY(waitManaged(ws.window.get()));
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("transfer")),
             shell::OpenResult::Opened);
    QPointer<QWidget> document;
    for (QWidget* w : ws.window->navigator()->openWindows())
        if (qobject_cast<documents::DocumentWindow*>(w))
            document = w;
    QVERIFY(document);
    QVERIFY(waitManaged(document));

    QSqlDatabase db = set.db();
    Seen seen;
    if (dialog == QLatin1String("TjsF")) {
        seen = watchModal(
            document,
            [] {
                shell::ask(QStringLiteral("KVZ商务提示！"), QString(),
                           QStringLiteral("出库仓库与入库仓库不能相同"));
            },
            [](QDialog* d) { d->done(TjsF::Cancel); });
    } else if (dialog.startsWith(QLatin1String("errorBox"))) {
        QWidget* parent = dialog.endsWith(QLatin1String("/main")) ? ws.window.get() : nullptr;
        seen = watchModal(document, [parent] {
            frame::ModalRunner::error(parent, QStringLiteral("单据保存失败!"));
        });
        dialog = QStringLiteral("errorBox");
    } else if (dialog == QLatin1String("TserchF")) {
        seen = watchModal(document, [db] {
            master::TserchF* chooser = master::TserchF::instance();
            chooser->openQuery(db, QStringLiteral("SELECT 'CY0001' AS djbh"));
            chooser->pick();
        });
    } else if (dialog == QLatin1String("TdateF")) {
        seen = watchModal(document, [] {
            QDate date(2026, 1, 15);
            TdateF::pick(date);
        });
    } else {
        const master::PickerKind kind =
            dialog == QLatin1String("Tfkhlf")    ? master::PickerKind::Customer
            : dialog == QLatin1String("Tfrmckl") ? master::PickerKind::Warehouse
                                                 : master::PickerKind::Salesman;
        seen = watchModal(document, [db, kind] { master::picker(kind)->pick(db); });
    }
    verifyAbove(seen, document, dialog);
    // The document window gets the keys back once the dialog is gone.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), quint64(document->winId()), kMapTimeoutMs);
    document->close();
}

// At start-up the login dialog comes up while the splash is still shown; it must be above it.
void StackingTest::loginOverSplash() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    auto* splash = new TshapeF;
    splash->showAndPaint();
    QVERIFY(waitManaged(splash));
    Tdm dm;
    Tlogin login(&dm);
    login.setExitConfirmation([] { return true; });
    bool loggedIn = true;
    const Seen seen = watchModal(splash, [&] { loggedIn = login.run(); });
    QVERIFY(!loggedIn);
    QCOMPARE(seen.dialog, QStringLiteral("Tlogin"));
    QVERIFY2(seen.managed, "the window manager never mapped the login dialog");
    QVERIFY2(seen.dialogLevel > seen.ownerLevel,
             qPrintable(QStringLiteral("the login dialog is stacked at %1, under the splash at %2")
                            .arg(seen.dialogLevel)
                            .arg(seen.ownerLevel)));
    QCOMPARE(seen.transient, quint64(splash->winId()));
    QCOMPARE(seen.active, seen.dialogId);
    delete splash;
}

// The enabling wizard runs modally; its 期初结存 link opens the opening-stock window over it,
// modal too. That window must be mapped, above the wizard and active every time (it once stayed
// unmapped, about one try in eight, and the program no longer reacted).
void StackingTest::openingStockOverWizard() {
    constexpr int kTries = 8;
    TempAccountSet set;
    QVERIFY(set.isValid());
    const PickersGone pickersGone;
    documents::registerWindows();
    companyui::registerWindows();
    Workstation ws(set.path());
    QVERIFY(ws.logIn());
    ws.window->show();
    QVERIFY(waitManaged(ws.window.get()));

    QStringList faults;
    int shown = 0;
    QElapsedTimer clock;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* wizard = qobject_cast<TFztqyxd*>(QApplication::activeModalWidget());
        if (!wizard) {
            if (clock.elapsed() > kMapTimeoutMs) {
                poll.stop();
                faults << QStringLiteral("the wizard never came up");
            }
            return;
        }
        poll.stop();
        if (!waitManaged(wizard)) {
            faults << QStringLiteral("the wizard was never mapped");
            wizard->reject();
            return;
        }
        for (int attempt = 1; attempt <= kTries; ++attempt) {
            wizard->LinkOpeningStock->click();
            QPointer<QWidget> window = QApplication::activeModalWidget();
            if (!window || window == wizard) {
                faults << QStringLiteral("try %1: no window opened").arg(attempt);
                continue;
            }
            if (!waitManaged(window)) {
                faults << QStringLiteral("try %1: the window was never mapped").arg(attempt);
            } else {
                const QList<quint64> order = stacking();
                if (order.indexOf(window->winId()) < order.indexOf(wizard->winId()))
                    faults << QStringLiteral("try %1: under the wizard").arg(attempt);
                else if (activeWindow() != window->winId())
                    faults << QStringLiteral("try %1: not active").arg(attempt);
                else
                    ++shown;
            }
            window->close();
            QElapsedTimer closing;
            closing.start();
            while (window && window->isVisible() && closing.elapsed() < kMapTimeoutMs)
                QTest::qWait(50);
        }
        wizard->reject();
    });
    clock.start();
    poll.start();
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("enablingWizard")),
             shell::OpenResult::Opened);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QCOMPARE(shown, kTries);
}

QTEST_MAIN(StackingTest)
#include "tst_stacking.moc"
