// The navigation table, the rights check and the lock protocol between workstations. Several
// login contexts on one account set play several workstations.

#include "shell/locks.h"
#include "shell/rights.h"
#include "shell/routes.h"
#include "store/schema.h"
#include "store/sql.h"
#include "store/templatedata.h"
#include "tests/support/fixture.h"

#include <QSet>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using testsupport::Builder;
using testsupport::TempAccountSet;

namespace {

// Checks the static route table and rights tree against each other and against the template's
// netkey lock kinds, then the per-user right lookup and the module lock protocol. Rights live in
// one Useright column per code. Module locks are netkey rows keyed by djmc, with a busy flag sy
// and holder text sm. The helpers here read or set those columns directly, so each test sees
// exactly what ModuleLock and the release and clear functions leave behind. Several connections
// from one TempAccountSet, each logged in as its own user, stand for separate workstations.
void logIn(store::LoginContext& ctx, const QString& id, const QString& name) {
    ctx.state.userId = id;
    ctx.state.userName = name;
    ctx.state.loggedIn = true;
}

// The defaults, not busy and no holder, are also what netkey() returns when no row matches the
// kind.
struct NetkeyRow {
    bool sy = false;
    QString sm;
};

// Reads a single kind's row. Any non-zero sy counts as busy.
NetkeyRow netkey(const QSqlDatabase& db, const QString& kind) {
    QSqlQuery q =
        store::exec(db, QStringLiteral("SELECT sy, sm FROM netkey WHERE djmc = ?"), {kind});
    NetkeyRow row;
    if (q.next()) {
        row.sy = q.value(0).toInt() != 0;
        row.sm = q.value(1).toString();
    }
    return row;
}

// A non-zero dl means the user holds a login lock.
bool loginLock(const QSqlDatabase& db, const QString& userId) {
    return store::scalar(db, QStringLiteral("SELECT dl FROM Useright WHERE USERID = ?"), {userId})
               .toInt() != 0;
}

// Sets dl directly, without the shell functions, to prepare state for the clearing tests.
void setLoginLock(const QSqlDatabase& db, const QString& userId) {
    store::exec(db, QStringLiteral("UPDATE Useright SET dl = 1 WHERE USERID = ?"), {userId});
}

// All participants wait until every one of them has arrived; reusable.
class Barrier {
public:
    explicit Barrier(int count) : m_count(count) {}
    // The generation counter makes the barrier reusable. The last arrival resets m_arrived and
    // bumps m_generation. Waiters wake only when the generation they captured on arrival has
    // changed, so a thread already arriving for the next round is not confused with this one.
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int generation = m_generation;
        if (++m_arrived == m_count) {
            m_arrived = 0;
            ++m_generation;
            m_cv.notify_all();
            return;
        }
        // The predicate also guards against spurious wakeups of the condition variable.
        m_cv.wait(lock, [&] { return generation != m_generation; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    const int m_count;
    int m_arrived = 0;
    // Only the thread that completes a round increments this, under the mutex.
    int m_generation = 0;
};

} // namespace

class NavigationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routeTableIsConsistent();
    void rightsTreeAgreesWithTheGuards();
    void hasRight_data();
    void hasRight();
    void rightIsReadFresh();
    void busyLockNamesHolderAndFreesOnDestroy();
    void lockOfAnUnknownKindIsRefused();
    void raceForOneKindHasOneWinner();
    void releaseDoesNotFreeAnotherHoldersLock();
    void relockAfterReloginSurvivesTheOldWindow();
    void releaseUserLocksOnlyTouchesThatUser();
    void clearLoginLocksKeepsOwn();
    void clearModuleLocksClearsAll();
};

// Rules for each route: a unique id, at least one caption on a page in [0, kDesktopPageCount), and
// right codes that all exist among the account set's right columns.
void NavigationTest::routeTableIsConsistent() {
    QSet<QString> ids;
    QSet<QString> lockKinds;
    for (const shell::Route& route : shell::routes()) {
        QVERIFY2(!ids.contains(route.id), qPrintable(route.id));
        ids << route.id;
        QVERIFY2(!route.captions.isEmpty(), qPrintable(route.id));
        for (const shell::DesktopCaption& caption : route.captions)
            QVERIFY(caption.page >= 0 && caption.page < shell::kDesktopPageCount);
        for (const QString& code : route.rightCodes())
            QVERIFY2(store::rightCodes().contains(code), qPrintable(route.id));
        if (!route.lockKind.isEmpty()) {
            // A route that takes a module lock must also be gated by the enabled check and a right
            // code, open a named window class, and not be modal.
            QVERIFY2(route.enabledCheck && !route.rightCode.isEmpty(), qPrintable(route.id));
            QVERIFY(!route.windowClass.isEmpty());
            QVERIFY(!route.modal);
            lockKinds << route.lockKind;
        }
        // Window routes need a class to find in the registry, and popup routes need menu entries.
        if (route.action == shell::RouteAction::Window)
            QVERIFY2(!route.windowClass.isEmpty(), qPrintable(route.id));
        if (route.action == shell::RouteAction::Popup)
            QVERIFY(!route.popup.isEmpty());
    }
    // Every kind of the account set's netkey table is guarded by exactly one route.
    QSet<QString> templateKinds;
    for (const QString& kind : store::moduleLockKinds())
        templateKinds << kind;
    // Comparing the sets fails both when a template kind has no guarding route and when a route
    // names a kind the template lacks.
    QCOMPARE(lockKinds, templateKinds);

    // The checks of a few rows, as the desktop must apply them.
    const shell::Route* inbound = shell::findRoute(QStringLiteral("purchaseInbound"));
    // Spot checks pin a few rows to the values the desktop depends on.
    QVERIFY(inbound);
    QCOMPARE(inbound->rightCode, QStringLiteral("102"));
    QCOMPARE(inbound->lockKind, QStringLiteral("cgrk"));
    QCOMPARE(inbound->windowClass, QStringLiteral("TFrmcgrk"));
    QCOMPARE(shell::findRoute(QStringLiteral("salesSettlement"))->promptTitle,
             shell::kOrvantaTitle);
    QCOMPARE(shell::findRoute(QStringLiteral("monthEndClosing"))->promptTitle,
             shell::kOrvantaTitle);
    QVERIFY(shell::findRoute(QStringLiteral("monthEndClosing"))->modal);
    QVERIFY(!shell::findRoute(QStringLiteral("openingStock"))->enabledCheck);
    // There is one section caption per desktop page.
    QCOMPARE(shell::sectionCaptions().size(), shell::kDesktopPageCount);

    // The exit finds the document windows by name.
    QVERIFY(shell::isDocumentWindowName(QStringLiteral("frmcgrk")));
    QVERIFY(shell::isDocumentWindowName(QStringLiteral("TFrmcgrk")));
    QVERIFY(shell::isDocumentWindowName(QStringLiteral("fxsck")));
    QVERIFY(!shell::isDocumentWindowName(QStringLiteral("TFmess")));
    QVERIFY(!shell::isDocumentWindowName(QString()));
}

// Each right code appears once across all groups of the tree, and the failure message names the
// duplicate code.
void NavigationTest::rightsTreeAgreesWithTheGuards() {
    QHash<QString, QString> captionOfCode;
    for (const shell::RightGroup& group : shell::rightsTree())
        for (const shell::RightLeaf& leaf : group.leaves) {
            QVERIFY2(!captionOfCode.contains(leaf.code), qPrintable(leaf.code));
            captionOfCode.insert(leaf.code, leaf.caption);
        }
    // Every code a route checks has a leaf, so every guarded function can be granted.
    for (const shell::Route& route : shell::routes())
        for (const QString& code : route.rightCodes())
            QVERIFY2(captionOfCode.contains(code), qPrintable(route.id));
    // The leaves name what their codes guard.
    QCOMPARE(captionOfCode.value(QStringLiteral("108")), QStringLiteral("付款单"));
    QCOMPARE(captionOfCode.value(QStringLiteral("109")), QStringLiteral("收款单"));
    QCOMPARE(captionOfCode.value(QStringLiteral("203")), QStringLiteral("销售汇总表(商品)"));
    QCOMPARE(captionOfCode.value(QStringLiteral("204")), QStringLiteral("销售预定汇总表"));
    QCOMPARE(shell::findRoute(QStringLiteral("payment"))->rightCode, QStringLiteral("108"));
    QCOMPARE(shell::findRoute(QStringLiteral("receipt"))->rightCode, QStringLiteral("109"));
    QCOMPARE(shell::findRoute(QStringLiteral("salesSummaryByProduct"))->rightCode,
             QStringLiteral("203"));
    QCOMPARE(shell::findRoute(QStringLiteral("salesOrderSummary"))->rightCode,
             QStringLiteral("204"));
}

// User 003 is built with only 102 withdrawn. The rows check that a code which is not a right
// column, contains SQL, or is empty answers false.
void NavigationTest::hasRight_data() {
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("granted");
    QTest::newRow("granted") << "003"
                             << "101" << true;
    QTest::newRow("withdrawn") << "003"
                               << "102" << false;
    QTest::newRow("unknown user") << "999"
                                  << "101" << false;
    QTest::newRow("not a right column") << "003"
                                        << "USERM" << false;
    QTest::newRow("code with SQL") << "003"
                                   << "101 FROM Useright; --" << false;
    QTest::newRow("empty code") << "003"
                                << "" << false;
}

void NavigationTest::hasRight() {
    QFETCH(QString, userId);
    QFETCH(QString, code);
    QFETCH(bool, granted);
    TempAccountSet set;
    QVERIFY2(set.isValid(), qPrintable(set.errorString()));
    // The last argument lists withdrawn codes, so 101 stays granted, as the granted row expects.
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("1"), true,
                           {QStringLiteral("102")});
    QCOMPARE(shell::hasRight(set.db(), userId, code), granted);
}

// The right is not cached. A change written through another connection is seen by the next
// hasRight on set.db(), in both directions.
void NavigationTest::rightIsReadFresh() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("1"));
    auto other = set.connect();
    QVERIFY(shell::hasRight(set.db(), QStringLiteral("003"), QStringLiteral("304")));
    // The rights window of another workstation withdraws it: the next check sees it.
    store::exec(other->db(),
                QStringLiteral("UPDATE Useright SET \"304\" = 0 WHERE USERID = '003'"));
    QVERIFY(!shell::hasRight(set.db(), QStringLiteral("003"), QStringLiteral("304")));
    store::exec(other->db(),
                QStringLiteral("UPDATE Useright SET \"304\" = 1 WHERE USERID = '003'"));
    QVERIFY(shell::hasRight(set.db(), QStringLiteral("003"), QStringLiteral("304")));
}

// The holder text is the user name with one space on each side. A refused take fills the probe
// with that exact text.
void NavigationTest::busyLockNamesHolderAndFreesOnDestroy() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"));
    auto second = set.connect();
    logIn(*second, QStringLiteral("003"), QStringLiteral("lisi"));

    auto first = shell::ModuleLock::take(set.ctx(), QStringLiteral("cgrk"));
    QVERIFY(first);
    QCOMPARE(netkey(set.db(), QStringLiteral("cgrk")).sm, QStringLiteral(" system "));

    shell::LockProbe probe;
    // A busy kind makes take return null, and the probe tells a busy kind apart from an unknown
    // one.
    QVERIFY(!shell::ModuleLock::take(*second, QStringLiteral("cgrk"), &probe));
    QVERIFY(probe.known);
    QVERIFY(probe.busy);
    QCOMPARE(probe.holder, QStringLiteral(" system "));
    // Another kind stays free.
    QVERIFY(shell::ModuleLock::take(*second, QStringLiteral("xsck")));

    // Destroying the ModuleLock object is what releases the kind. Both sy and sm read back
    // cleared.
    first.reset();
    const NetkeyRow freed = netkey(set.db(), QStringLiteral("cgrk"));
    QVERIFY(!freed.sy);
    QCOMPARE(freed.sm, QString());
    auto taken = shell::ModuleLock::take(*second, QStringLiteral("cgrk"));
    QVERIFY(taken);
    QCOMPARE(netkey(set.db(), QStringLiteral("cgrk")).sm, QStringLiteral(" lisi "));
}

// Deleting the zk row makes the kind unknown. take must then refuse with known false, and no
// netkey row may become busy instead.
void NavigationTest::lockOfAnUnknownKindIsRefused() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"));
    store::exec(set.db(), QStringLiteral("DELETE FROM netkey WHERE djmc = 'zk'"));
    shell::LockProbe probe;
    QVERIFY(!shell::ModuleLock::take(set.ctx(), QStringLiteral("zk"), &probe));
    QVERIFY(!probe.known);
    // Nothing else was locked instead.
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM netkey WHERE sy <> 0"))
                 .toInt(),
             0);
}

// Twenty rounds of two threads racing for cgrk. The barrier counts three parties, the two workers
// and this thread, so every wait needs all three to arrive.
void NavigationTest::raceForOneKindHasOneWinner() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    const QString path = set.path();
    constexpr int kRounds = 20;
    Barrier barrier(3);
    // One zero-initialised counter per round, so each round's winners are checked separately.
    std::atomic<int> winners[kRounds] = {};
    std::atomic<int> failures{0};

    // Two workstations, each on its own thread with its own connection, ask for the same
    // kind at the same moment in every round.
    auto workstation = [&](const QString& name) {
        // Each thread opens its own LoginContext, because a Qt database connection is used only
        // from the thread that created it.
        store::LoginContext ctx;
        QString error;
        const bool open = ctx.open(path, &error);
        // A failed open is counted, but the thread still runs every round. Leaving early would
        // strand the others at the barrier.
        if (!open)
            ++failures;
        logIn(ctx, name, name);
        for (int r = 0; r < kRounds; ++r) {
            barrier.wait(); // start
            std::unique_ptr<shell::ModuleLock> held;
            try {
                if (open)
                    held = shell::ModuleLock::take(ctx, QStringLiteral("cgrk"));
            } catch (const store::DbError&) {
                ++failures;
            }
            if (held)
                ++winners[r];
            // Holding until both have asked keeps the loser from taking the kind after the winner
            // releases it, which would count two winners.
            barrier.wait(); // both have asked
            held.reset();
            barrier.wait(); // released
        }
    };
    std::thread a(workstation, QStringLiteral("wa"));
    std::thread b(workstation, QStringLiteral("wb"));
    // This thread takes its three barrier turns per round so the workers can advance.
    for (int r = 0; r < kRounds; ++r) {
        barrier.wait();
        barrier.wait();
        barrier.wait();
    }
    a.join();
    b.join();
    QCOMPARE(failures.load(), 0);
    for (int r = 0; r < kRounds; ++r)
        QVERIFY2(winners[r].load() == 1,
                 qPrintable(QStringLiteral("round %1: %2 winners").arg(r).arg(winners[r].load())));
    // Every round released its lock, so nothing is left busy at the end.
    QVERIFY(!netkey(set.db(), QStringLiteral("cgrk")).sy);
}

// clearModuleLocks frees qtck while system's lock object still exists, and lisi then takes the
// kind. Destroying system's stale object must leave lisi's row busy and naming lisi.
void NavigationTest::releaseDoesNotFreeAnotherHoldersLock() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"));
    auto second = set.connect();
    logIn(*second, QStringLiteral("003"), QStringLiteral("lisi"));

    auto stale = shell::ModuleLock::take(set.ctx(), QStringLiteral("qtck"));
    QVERIFY(stale);
    shell::clearModuleLocks(set.db()); // 307 while system's window is still open
    auto current = shell::ModuleLock::take(*second, QStringLiteral("qtck"));
    QVERIFY(current);
    stale.reset(); // system closes the old window
    const NetkeyRow row = netkey(set.db(), QStringLiteral("qtck"));
    QVERIFY(row.sy);
    QCOMPARE(row.sm, QStringLiteral(" lisi "));
}

// Both locks are taken by the same context and user, so their holder text is identical. Destroying
// the old window's lock must still leave the kind busy until the new one goes.
void NavigationTest::relockAfterReloginSurvivesTheOldWindow() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"));
    auto oldWindow = shell::ModuleLock::take(set.ctx(), QStringLiteral("fkd"));
    QVERIFY(oldWindow);
    // Re-login releases the user's locks while the window stays open; the user opens the
    // same kind again in a new window.
    shell::releaseUserLocks(set.db(), QStringLiteral("system"));
    auto newWindow = shell::ModuleLock::take(set.ctx(), QStringLiteral("fkd"));
    QVERIFY(newWindow);
    oldWindow.reset();
    QVERIFY(netkey(set.db(), QStringLiteral("fkd")).sy);
    newWindow.reset();
    QVERIFY(!netkey(set.db(), QStringLiteral("fkd")).sy);
}

// Releasing by name must clear system's two kinds and user 001's login lock, while lisi's qtrk and
// user 003's login lock stay set.
void NavigationTest::releaseUserLocksOnlyTouchesThatUser() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("1"));
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"));
    auto second = set.connect();
    logIn(*second, QStringLiteral("003"), QStringLiteral("lisi"));
    setLoginLock(set.db(), QStringLiteral("001"));
    setLoginLock(set.db(), QStringLiteral("003"));
    auto a1 = shell::ModuleLock::take(set.ctx(), QStringLiteral("cgrk"));
    auto a2 = shell::ModuleLock::take(set.ctx(), QStringLiteral("xsck"));
    auto b1 = shell::ModuleLock::take(*second, QStringLiteral("qtrk"));
    QVERIFY(a1 && a2 && b1);

    shell::releaseUserLocks(set.db(), QStringLiteral("system"));
    QVERIFY(!netkey(set.db(), QStringLiteral("cgrk")).sy);
    QVERIFY(!netkey(set.db(), QStringLiteral("xsck")).sy);
    QVERIFY(netkey(set.db(), QStringLiteral("qtrk")).sy);
    QVERIFY(!loginLock(set.db(), QStringLiteral("001")));
    QVERIFY(loginLock(set.db(), QStringLiteral("003")));
}

// clearLoginLocks is given the caller's id. Every other user's dl is cleared and the caller's own
// is kept.
void NavigationTest::clearLoginLocksKeepsOwn() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    Builder(set.db()).user(QStringLiteral("003"), QStringLiteral("lisi"), QStringLiteral("1"));
    for (const char* id : {"001", "002", "003"})
        setLoginLock(set.db(), QString::fromLatin1(id));
    shell::clearLoginLocks(set.db(), QStringLiteral("001"));
    QVERIFY(loginLock(set.db(), QStringLiteral("001")));
    QVERIFY(!loginLock(set.db(), QStringLiteral("002")));
    QVERIFY(!loginLock(set.db(), QStringLiteral("003")));
}

// Every busy row is cleared whoever holds it, the caller's own included. A cleared kind can then
// be taken by another user while the first lock object still exists.
void NavigationTest::clearModuleLocksClearsAll() {
    TempAccountSet set;
    QVERIFY(set.isValid());
    logIn(set.ctx(), QStringLiteral("001"), QStringLiteral("system"));
    auto second = set.connect();
    logIn(*second, QStringLiteral("003"), QStringLiteral("lisi"));
    auto own = shell::ModuleLock::take(set.ctx(), QStringLiteral("cgyd"));
    auto other = shell::ModuleLock::take(*second, QStringLiteral("skd"));
    QVERIFY(own && other);
    shell::clearModuleLocks(set.db());
    QCOMPARE(store::scalar(set.db(), QStringLiteral("SELECT count(*) FROM netkey WHERE sy <> 0"))
                 .toInt(),
             0);
    // A kind cleared this way can be taken at once by someone else.
    QVERIFY(shell::ModuleLock::take(*second, QStringLiteral("cgyd")));
}

// Runs with a core application only. The lock and rights tests create no widgets.
QTEST_GUILESS_MAIN(NavigationTest)
#include "tst_navigation.moc"
