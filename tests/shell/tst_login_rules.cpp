// Login rules on one account set shared by several workstations (one connection each):
// user and password, login lock, login date against the current period, the atomic take of
// the lock, and the settings file.

#include "period/rebuild.h"
#include "shell/loginrules.h"
#include "shell/settings.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "store/sql.h"
#include "tests/support/engines.h"
#include "tests/support/fixture.h"

#include <QFile>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>
#include <atomic>

using shell::LoginOutcome;
using testsupport::Builder;
using testsupport::TempAccountSet;

// Together with qRegisterMetaType in initTestCase, this lets LoginOutcome values travel in
// QVariant and be compared by QCOMPARE.
Q_DECLARE_METATYPE(LoginOutcome)

namespace {

// Reads the login lock flag dl of one user by id straight from the Useright table, so that any
// connection can check what another connection's login left in the file.
int loginLock(const QSqlDatabase& db, const QString& userId) {
    return store::scalar(db, QStringLiteral("SELECT dl FROM Useright WHERE USERID = ?"), {userId})
        .toInt();
}

} // namespace

// The rows from initTestCase_data run every slot once per database engine; each test builds its
// own TempAccountSet, so locks and periods never carry over from one test to the next.
class LoginRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data();
    void initTestCase();

    void currentPeriod_data();
    void currentPeriod();
    void userAndPassword_data();
    void userAndPassword();
    void loginDateBounds_data();
    void loginDateBounds();
    void everyPeriodClosed();
    void invalidDateText_data();
    void invalidDateText();

    void successFillsStateAndTakesLock();
    void lockHeldRefusesSecondWorkstation();
    void lockTakenBetweenCheckAndTake();
    void racingWorkstationsOnlyOneWins();

    void settingsRoundTripWithoutPassword();
    void settingsDefaults();
};

void LoginRulesTest::initTestCase_data() {
    testsupport::addEngineRows();
}

void LoginRulesTest::initTestCase() {
    // In test mode QStandardPaths hands out test locations, so the settings file that the last two
    // tests delete and write is not the user's real one.
    QStandardPaths::setTestModeEnabled(true);
    qRegisterMetaType<LoginOutcome>();
}

void LoginRulesTest::currentPeriod_data() {
    QTest::addColumn<QList<int>>("closed"); // JZ of periods 1..12; -1 stands for NULL
    QTest::addColumn<int>("expected");      // 0: none
    QList<int> none(12, 0);
    // With every period open, the current period is the first, the smallest whose JZ is not 1.
    QTest::newRow("all open") << none << 1;
    QList<int> three(12, 0);
    three[0] = three[1] = 1;
    QTest::newRow("two closed") << three << 3;
    QList<int> other(12, 0);
    other[0] = 1;
    other[1] = 2; // any value but 1 is open
    QTest::newRow("JZ other than 1 is open") << other << 2;
    QList<int> gap(12, 1);
    gap[5] = 0;
    gap[9] = 0;
    // Every period is closed except 6 and 10 (indices 5 and 9), so the smallest open one, 6, is
    // current.
    QTest::newRow("smallest open among gaps") << gap << 6;
    // With no period open, nothing is found and period::currentPeriod gives 0.
    QTest::newRow("all closed") << QList<int>(12, 1) << 0;
    // A file that holds a NULL (written by another tool, or a column added without its
    // default) has that period open, for the login and for the rebuilds and closing alike.
    QList<int> nullOpen(12, 0);
    nullOpen[0] = 1;
    nullOpen[1] = -1;
    QTest::newRow("NULL is open") << nullOpen << 2;
    QList<int> onlyNull(12, 1);
    onlyNull[11] = -1;
    // Period 12 is open only because its JZ is NULL, and that alone is enough for it to be
    // current.
    QTest::newRow("only a NULL open") << onlyNull << 12;
}

void LoginRulesTest::currentPeriod() {
    QFETCH(QList<int>, closed);
    QFETCH(int, expected);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).periods(2026);
    // A negative entry is written as a NULL QVariant, so the NULL rows store no value in JZ at
    // all.
    for (int qj = 1; qj <= 12; ++qj)
        store::exec(set.db(), QStringLiteral("UPDATE KJQJ SET JZ = ? WHERE QJ = ?"),
                    {closed[qj - 1] < 0 ? QVariant() : QVariant(closed[qj - 1]), qj});
    const shell::CurrentPeriod p = shell::currentPeriod(set.db());
    QCOMPARE(p.found, expected != 0);
    // The rebuilds and closing pick the same period as the login.
    QCOMPARE(period::currentPeriod(set.db()), expected);
    if (expected) {
        QCOMPARE(p.period, expected);
        // The period spans its whole month: for period 2, from 2026-02-01, one month on less a
        // day, gives 2026-02-28.
        QCOMPARE(p.start, QDate(2026, expected, 1));
        QCOMPARE(p.end, QDate(2026, expected, 1).addMonths(1).addDays(-1));
    }
}

void LoginRulesTest::userAndPassword_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // The password is compared exactly: case, Caps Lock and a trailing blank all count.
    QTest::newRow("right password") << "wang"
                                    << "Kp7-mix" << true;
    QTest::newRow("Caps Lock on") << "wang"
                                  << "kP7-MIX" << false;
    QTest::newRow("one letter case") << "wang"
                                     << "kp7-mix" << false;
    QTest::newRow("wrong password") << "wang"
                                    << "other" << false;
    QTest::newRow("empty for a set password") << "wang"
                                              << "" << false;
    QTest::newRow("trailing blank") << "wang"
                                    << "Kp7-mix " << false;
    QTest::newRow("unknown user") << "nobody"
                                  << "Kp7-mix" << false;
    QTest::newRow("partial user name") << "wan"
                                       << "Kp7-mix" << false;
    // The template user "system" has an empty password, so an empty password is accepted for it
    // and any other password is refused.
    QTest::newRow("template user, empty password") << "system"
                                                   << "" << true;
    QTest::newRow("template user, some password") << "system"
                                                  << "x" << false;
}

void LoginRulesTest::userAndPassword() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("101"), QStringLiteral("wang"),
                           QStringLiteral("Kp7-mix"));

    const frame::Valued<shell::LoginAttempt> r =
        shell::login(set.ctx(), user, password, QDate(2026, 5, 6), QDateTime::currentDateTime());
    if (accepted) {
        QVERIFY(r.ok());
        QCOMPARE(set.ctx().state.userName, user);
        return;
    }
    // Unknown users and wrong passwords get the same outcome and the same prompt, so the message
    // never says which of the two was wrong.
    QCOMPARE(r.value.outcome, LoginOutcome::WrongUserOrPassword);
    QCOMPARE(r.result.status, frame::Result::Status::Refused);
    QCOMPARE(r.result.prompt.title, QStringLiteral("警告！"));
    QCOMPARE(r.result.prompt.detail, QStringLiteral("您是否因疏忽按下了Caps Lock键?"));
    QCOMPARE(r.result.prompt.main, QStringLiteral("用户名、密码错误!"));
    QVERIFY(!set.ctx().state.loggedIn);
    QVERIFY(set.ctx().state.userId.isEmpty());
    // A refused login takes no lock, neither for the user tried nor for system (id 001).
    QCOMPARE(loginLock(set.db(), QStringLiteral("101")), 0);
    QCOMPARE(loginLock(set.db(), QStringLiteral("001")), 0);
}

void LoginRulesTest::loginDateBounds_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("first day") << QDate(2026, 3, 1) << true;
    QTest::newRow("last day") << QDate(2026, 3, 31) << true;
    QTest::newRow("inside") << QDate(2026, 3, 17) << true;
    QTest::newRow("day before") << QDate(2026, 2, 28) << false;
    QTest::newRow("day after") << QDate(2026, 4, 1) << false;
    QTest::newRow("closed period") << QDate(2026, 1, 15) << false;
    QTest::newRow("later open period") << QDate(2026, 6, 15) << false;
}

void LoginRulesTest::loginDateBounds() {
    QFETCH(QDate, date);
    QFETCH(bool, accepted);
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    // As the rows show, the account set's current period here is March 2026: January is closed and
    // June, though open, is later, so both are refused.
    Builder(set.db()).periods(2026, 3);

    const frame::Valued<shell::LoginAttempt> r =
        shell::login(set.ctx(), QStringLiteral("system"), QString(), date);
    if (accepted) {
        QVERIFY(r.ok());
        QCOMPARE(set.ctx().state.loginDate, date);
        // Only an accepted login sets system's lock flag to 1.
        QCOMPARE(loginLock(set.db(), QStringLiteral("001")), 1);
        return;
    }
    QCOMPARE(r.value.outcome, LoginOutcome::DateOutOfRange);
    QCOMPARE(r.result.status, frame::Result::Status::Refused);
    QCOMPARE(r.result.prompt.title, QStringLiteral("警告！"));
    // The detail names the current period's first and last day in ISO form.
    QCOMPARE(r.result.prompt.detail, QStringLiteral("日期应在2026-03-01和2026-03-31之间"));
    QCOMPARE(r.result.prompt.main, QStringLiteral("登录日期不在有效范围内？ 请确认!"));
    QVERIFY(!set.ctx().state.loggedIn);
    QCOMPARE(loginLock(set.db(), QStringLiteral("001")), 0);
}

void LoginRulesTest::everyPeriodClosed() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).periods(2026);
    store::exec(set.db(), QStringLiteral("UPDATE KJQJ SET JZ = 1"));

    // Dates inside and after the year all give NoCurrentPeriod when every period is closed, with
    // the same main text as a date out of range but their own detail.
    for (const QDate& date : {QDate(2026, 1, 1), QDate(2026, 12, 31), QDate(2027, 1, 1)}) {
        const frame::Valued<shell::LoginAttempt> r =
            shell::login(set.ctx(), QStringLiteral("system"), QString(), date);
        QCOMPARE(r.value.outcome, LoginOutcome::NoCurrentPeriod);
        QCOMPARE(r.result.prompt.title, QStringLiteral("警告！"));
        QCOMPARE(r.result.prompt.main, QStringLiteral("登录日期不在有效范围内？ 请确认!"));
        QVERIFY(!r.result.prompt.detail.isEmpty());
    }
    QCOMPARE(loginLock(set.db(), QStringLiteral("001")), 0);
    QVERIFY(!set.ctx().state.loggedIn);
}

void LoginRulesTest::invalidDateText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("parsed");
    QTest::newRow("ISO") << "2026-03-01" << QDate(2026, 3, 1);
    QTest::newRow("blanks around") << " 2026-03-01 " << QDate(2026, 3, 1);
    // Parsing is strict yyyy-MM-dd after trimming blanks, so a day the month does not have, month
    // 13 or slashes all give an invalid date.
    QTest::newRow("30 February") << "2026-02-30" << QDate();
    QTest::newRow("month 13") << "2026-13-01" << QDate();
    QTest::newRow("slashes") << "2026/03/01" << QDate();
    QTest::newRow("empty") << "" << QDate();
    QTest::newRow("words") << "昨天" << QDate();
}

void LoginRulesTest::invalidDateText() {
    QFETCH(QString, text);
    QFETCH(QDate, parsed);
    QCOMPARE(shell::parseLoginDate(text), parsed);
    const frame::Prompt p = shell::invalidLoginDate();
    QVERIFY(!p.main.isEmpty());
    QVERIFY(!p.detail.isEmpty());

    // An invalid date never passes the check, even when the period bounds are absent.
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    // The login check is only run for the rows whose text does not parse.
    if (!parsed.isValid())
        QVERIFY(!shell::checkLogin(set.db(), QStringLiteral("system"), QString(), parsed).ok());
}

void LoginRulesTest::successFillsStateAndTakesLock() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    // The enabled flag is set in the file and, separately, in the context's state, where the login
    // reads it.
    Builder(set.db()).periods(2026, 4).enabled(true).user(
        QStringLiteral("207"), QStringLiteral("李四"), QStringLiteral("s3cret"));
    set.ctx().state.enabled = true; // as the after-connect step read it
    // The fixed time passed to login is stored as the state's last message time.
    const QDateTime now(QDate(2026, 4, 9), QTime(8, 30, 5));

    const frame::Valued<shell::LoginAttempt> r = shell::login(
        set.ctx(), QStringLiteral("李四"), QStringLiteral("s3cret"), QDate(2026, 4, 9), now);
    QVERIFY(r.ok());
    const store::LoginState& s = set.ctx().state;
    QCOMPARE(s.userId, QStringLiteral("207"));
    QCOMPARE(s.userName, QStringLiteral("李四"));
    QCOMPARE(s.loginDate, QDate(2026, 4, 9));
    QCOMPARE(s.period, 4);
    QCOMPARE(s.periodStart, QDate(2026, 4, 1));
    QCOMPARE(s.periodEnd, QDate(2026, 4, 30));
    QCOMPARE(s.lastMessageTime, now);
    QVERIFY(s.loggedIn);
    QVERIFY(s.enabled);

    // The lock is in the file for every workstation to see; no other user's lock changed.
    auto other = set.connect();
    QVERIFY(other);
    QCOMPARE(loginLock(other->db(), QStringLiteral("207")), 1);
    QCOMPARE(loginLock(other->db(), QStringLiteral("001")), 0);
    QCOMPARE(loginLock(other->db(), QStringLiteral("002")), 0);
}

void LoginRulesTest::lockHeldRefusesSecondWorkstation() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    auto second = set.connect();
    QVERIFY(second);
    QVERIFY(shell::login(set.ctx(), QStringLiteral("system"), QString(), QDate(2026, 5, 1)).ok());

    const frame::Valued<shell::LoginAttempt> r =
        shell::login(*second, QStringLiteral("system"), QString(), QDate(2026, 5, 1));
    QCOMPARE(r.value.outcome, LoginOutcome::AlreadyLoggedIn);
    QCOMPARE(r.result.status, frame::Result::Status::Refused);
    QCOMPARE(r.result.prompt.title, QStringLiteral("警告！"));
    // The detail starts with a blank before the user name.
    QCOMPARE(r.result.prompt.detail, QStringLiteral(" system 已经登录!"));
    QCOMPARE(r.result.prompt.main, QStringLiteral("同一个人不能登录两次!"));
    QVERIFY(!second->state.loggedIn);

    // The lock is looked at only once the password matched: a wrong password still gets the
    // password message.
    QCOMPARE(shell::login(*second, QStringLiteral("system"), QStringLiteral("x"), QDate(2026, 5, 1))
                 .value.outcome,
             LoginOutcome::WrongUserOrPassword);
    // Another user is not affected by system's lock.
    QVERIFY(shell::login(*second, QStringLiteral("orvanta"), QString(), QDate(2026, 5, 1)).ok());
    // Once the lock is released (re-login, exit), the user can log in again.
    store::exec(set.db(), QStringLiteral("UPDATE Useright SET dl = 0 WHERE USERM = ?"),
                {QStringLiteral("system")});
    auto third = set.connect();
    QVERIFY(shell::login(*third, QStringLiteral("system"), QString(), QDate(2026, 5, 1)).ok());
}

void LoginRulesTest::lockTakenBetweenCheckAndTake() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    auto a = set.connect();
    auto b = set.connect();
    QVERIFY(a && b);
    const QDate date(2026, 5, 1);

    // Both workstations pass the check before either takes the lock.
    const frame::Valued<shell::LoginAttempt> ca =
        shell::checkLogin(a->db(), QStringLiteral("system"), QString(), date);
    const frame::Valued<shell::LoginAttempt> cb =
        shell::checkLogin(b->db(), QStringLiteral("system"), QString(), date);
    QVERIFY(ca.ok() && cb.ok());
    QVERIFY(shell::takeLoginLock(a->db(), ca.value.userId));
    // The take must test and set the flag in one step: the second workstation's take fails even
    // though its check passed.
    QVERIFY(!shell::takeLoginLock(b->db(), cb.value.userId));
    QCOMPARE(loginLock(set.db(), QStringLiteral("001")), 1);
}

void LoginRulesTest::racingWorkstationsOnlyOneWins() {
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("301"), QStringLiteral("zhao"), QStringLiteral("pw"));
    // Each workstation opens the account set by its location, as the program does.
    const store::AccountSetAccess access = set.access();

    for (int round = 0; round < 10; ++round) {
        // Every lock is cleared at the start of each round so that each of the ten rounds starts
        // from the same state.
        store::exec(set.db(), QStringLiteral("UPDATE Useright SET dl = 0"));
        constexpr int kStations = 3;
        // Each thread opens its own connection, signals ready and waits for go; the main thread
        // waits until all are ready and then releases them together, so the slow opening is kept
        // out of the race.
        QSemaphore ready, go;
        std::atomic<int> wins{0}, refused{0}, failures{0};
        QList<QThread*> threads;
        for (int i = 0; i < kStations; ++i) {
            threads << QThread::create([&] {
                store::LoginContext ctx;
                QString error;
                const bool opened = ctx.open(access, &error);
                ready.release();
                go.acquire();
                // A thread whose connection failed has still released ready and taken go, so the
                // main thread never blocks waiting on it.
                if (!opened) {
                    ++failures;
                    return;
                }
                try {
                    const frame::Valued<shell::LoginAttempt> r = shell::login(
                        ctx, QStringLiteral("zhao"), QStringLiteral("pw"), QDate(2026, 5, 1));
                    if (r.ok())
                        ++wins;
                    else if (r.value.outcome == LoginOutcome::AlreadyLoggedIn)
                        ++refused;
                    else
                        ++failures;
                } catch (const store::DbError&) {
                    ++failures;
                }
            });
            threads.last()->start();
        }
        ready.acquire(kStations);
        go.release(kStations);
        for (QThread* t : threads) {
            QVERIFY(t->wait(60000));
            delete t;
        }
        // Exactly one workstation wins, the others are refused as already logged in, and the lock
        // is held afterwards.
        QCOMPARE(failures.load(), 0);
        QCOMPARE(wins.load(), 1);
        QCOMPARE(refused.load(), kStations - 1);
        QCOMPARE(loginLock(set.db(), QStringLiteral("301")), 1);
    }
}

void LoginRulesTest::settingsRoundTripWithoutPassword() {
    // The file is removed first so what is read back comes only from this write.
    QFile::remove(shell::settingsFilePath());
    const QString password = QStringLiteral("Geheim-42");
    TempAccountSet set(testsupport::globalEngine());
    REQUIRE_ACCOUNT_SET(set);
    Builder(set.db()).user(QStringLiteral("401"), QStringLiteral("钱七"), password);
    QVERIFY(shell::login(set.ctx(), QStringLiteral("钱七"), password, QDate(2026, 5, 1)).ok());

    // The location is kept; a server's database password is not, as no user password is.
    const store::AccountSetAccess access = set.access();
    // Only the user name and the account set's location are written.
    shell::writeLoginSettings({QStringLiteral("钱七"), access.location});
    const shell::LoginSettings read = shell::readLoginSettings();
    QCOMPARE(read.userName, QStringLiteral("钱七"));
    QCOMPARE(read.path, access.location);

    QFile file(shell::settingsFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("[login]"));
    QVERIFY(bytes.contains("userm"));
    QVERIFY(bytes.contains("path"));
    // Neither the user's password nor a server's database password may appear in the file, and no
    // key or text may contain "password" in any case.
    QVERIFY(!bytes.contains(password.toUtf8()));
    if (!access.password.isEmpty())
        QVERIFY(!bytes.contains(access.password.toUtf8()));
    QVERIFY(!bytes.toLower().contains("password"));
}

void LoginRulesTest::settingsDefaults() {
    // With no settings file, reading gives the defaults: the user system and the demo account
    // set's path.
    QFile::remove(shell::settingsFilePath());
    const shell::LoginSettings s = shell::readLoginSettings();
    QCOMPARE(s.userName, QStringLiteral("system"));
    QCOMPARE(s.path, store::demoAccountSetPath());
    QVERIFY(s.path.endsWith(QStringLiteral("演示帐套.Kvz")));
    QVERIFY(shell::settingsFilePath().endsWith(QStringLiteral("/orvanta.ini")));
}

QTEST_GUILESS_MAIN(LoginRulesTest)
#include "tst_login_rules.moc"
