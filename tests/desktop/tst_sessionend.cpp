// The system ends the session (logout, shutdown, the terminal closing, Ctrl+C): the program
// releases the user's login and module locks and leaves every event loop, a modal one too,
// without asking - so that the next login is not refused as "已经登录".

#include "desktop/endrequests.h"
#include "desktop/mainwindow.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"
#include "tests/support/workstation.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <csignal>

using testsupport::Builder;
using testsupport::TempAccountSet;
using testsupport::Workstation;

namespace {

bool locked(const QSqlDatabase& db, const QString& sql, const QString& key) {
    return store::scalar(db, sql, {key}).toInt() != 0;
}

bool moduleLocked(const QSqlDatabase& db, const QString& kind) {
    return locked(db, QStringLiteral("SELECT sy FROM netkey WHERE djmc = ?"), kind);
}

bool loginLocked(const QSqlDatabase& db, const QString& userName) {
    return locked(db, QStringLiteral("SELECT dl FROM Useright WHERE USERM = ?"), userName);
}

// A purchase inbound window: opening its route takes the kind's module lock.
class FakeInbound {
public:
    FakeInbound() {
        shell::Routes::registerWindow(QStringLiteral("TFrmcgrk"),
                                      [this](shell::OpenContext&) -> QWidget* {
                                          auto* w = new QWidget;
                                          w->setObjectName(QStringLiteral("TFrmcgrk"));
                                          last = w;
                                          return w;
                                      });
    }
    ~FakeInbound() {
        shell::Routes::unregisterWindow(QStringLiteral("TFrmcgrk"));
        delete last.data();
    }
    QPointer<QWidget> last;
};

} // namespace

class SessionEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { testsupport::addEngineRows(); }
    void cleanup() { TjsF::destroyInstance(); }
    void signalEndsTheSessionInOrder_data();
    void signalEndsTheSessionInOrder();
};

void SessionEndTest::signalEndsTheSessionInOrder_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("inModalLoop");
    QTest::newRow("SIGTERM idle") << int(SIGTERM) << false;
    QTest::newRow("SIGTERM in a modal prompt") << int(SIGTERM) << true;
    QTest::newRow("SIGHUP idle") << int(SIGHUP) << false;
    QTest::newRow("SIGINT in a modal prompt") << int(SIGINT) << true;
}

void SessionEndTest::signalEndsTheSessionInOrder() {
    QFETCH(int, signalNumber);
    QFETCH(bool, inModalLoop);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).enabled(true);
    Workstation ws(set.access(), Workstation::Timers::KeepRunning);
    QVERIFY(ws.logIn(QStringLiteral("system")));
    FakeInbound inbound;
    QCOMPARE(ws.window->navigator()->openRoute(QStringLiteral("purchaseInbound")),
             shell::OpenResult::Opened);
    QVERIFY(moduleLocked(set.db(), QStringLiteral("cgrk")));
    QVERIFY(loginLocked(set.db(), QStringLiteral("system")));

    EndRequests requests;
    connect(&requests, &EndRequests::requested, ws.window.get(), &TFrmmain::endSession);
    bool promptReturned = false;
    QTimer::singleShot(0, [&] {
        if (!inModalLoop) {
            ::raise(signalNumber);
            return;
        }
        // A prompt waiting for the user when the signal comes.
        QTimer::singleShot(0, [signalNumber] { ::raise(signalNumber); });
        QEventLoop prompt;
        prompt.exec();
        promptReturned = true;
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(20000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(promptReturned, inModalLoop);
    QVERIFY(ws.window->sessionEnding());
    QVERIFY(!ws.window->clockTimer->isActive());
    QVERIFY(!ws.window->messagePollTimer->isActive());
    QVERIFY(!moduleLocked(set.db(), QStringLiteral("cgrk")));
    QVERIFY(!loginLocked(set.db(), QStringLiteral("system")));
    // No question stands between the signal and the end.
    QVERIFY(ws.window->confirmExit());
}

QTEST_MAIN(SessionEndTest)
#include "tst_sessionend.moc"
