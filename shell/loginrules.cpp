/*
 * Login checks run read-only through checkLogin(), which reads the user's Useright row and then
 * the current period from KJQJ, and return a Refused result built by one of the refusal helpers at
 * the first failing check. login() then calls takeLoginLock(), a conditional UPDATE, and fills
 * ctx.state only after that lock is won. The check and the lock are separate steps, so a loss to
 * another workstation between them still comes back as AlreadyLoggedIn.
 */
#include "shell/loginrules.h"

#include "store/password.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <QVariant>

namespace shell {
namespace {

const QString kWarning = QStringLiteral("警告！");

// Only the outcome is set on the value; userId, userName and period keep their defaults, so
// callers must read them only for Ok (and period for DateOutOfRange).
frame::Valued<LoginAttempt> refusal(LoginOutcome outcome, const QString& detail,
                                    const QString& main) {
    frame::Valued<LoginAttempt> r;
    r.result = frame::Result::refused({kWarning, detail, main});
    r.value.outcome = outcome;
    return r;
}

// A NULL column gives an invalid date, which checkLogin treats as out of range.
QDate dateOf(const QVariant& value) {
    if (value.isNull())
        return {};
    // Dates are stored as ISO text; a date-time text keeps its day part.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

} // namespace

QString currentPeriodNumberQuery() {
    // `JZ <> 1` alone is NULL for a NULL JZ and would count such a period as closed.
    return QStringLiteral("SELECT min(QJ) FROM KJQJ WHERE JZ IS NULL OR JZ <> 1");
}

CurrentPeriod currentPeriod(const QSqlDatabase& db) {
    // The number query runs as a subquery; when every period is closed min(QJ) is NULL, `QJ =
    // NULL` matches no row, and found stays false.
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT QJ, QSRQ, JSRQ FROM KJQJ WHERE QJ = (%1)")
                                      .arg(currentPeriodNumberQuery()));
    CurrentPeriod p;
    if (!q.next())
        return p;
    p.found = true;
    p.period = q.value(0).toInt();
    p.start = dateOf(q.value(1));
    p.end = dateOf(q.value(2));
    return p;
}

frame::Valued<LoginAttempt> wrongUserOrPassword() {
    return refusal(LoginOutcome::WrongUserOrPassword,
                   QStringLiteral("您是否因疏忽按下了Caps Lock键?"),
                   QStringLiteral("用户名、密码错误!"));
}

frame::Valued<LoginAttempt> alreadyLoggedIn(const QString& userName) {
    return refusal(LoginOutcome::AlreadyLoggedIn,
                   QLatin1Char(' ') + userName + QStringLiteral(" 已经登录!"),
                   QStringLiteral("同一个人不能登录两次!"));
}

frame::Valued<LoginAttempt> dateOutOfRange(const CurrentPeriod& period) {
    frame::Valued<LoginAttempt> r =
        refusal(LoginOutcome::DateOutOfRange,
                QStringLiteral("日期应在%1和%2之间")
                    .arg(period.start.toString(QStringLiteral("yyyy-MM-dd")),
                         period.end.toString(QStringLiteral("yyyy-MM-dd"))),
                QStringLiteral("登录日期不在有效范围内？ 请确认!"));
    r.value.period = period;
    return r;
}

frame::Valued<LoginAttempt> noCurrentPeriod() {
    // Every period is closed: no login date can fall inside an open period, so the date
    // message is shown, with a detail line that says why instead of two empty bounds.
    return refusal(LoginOutcome::NoCurrentPeriod,
                   QStringLiteral("所有会计期间都已结转，没有可登录的营业期"),
                   QStringLiteral("登录日期不在有效范围内？ 请确认!"));
}

frame::Prompt invalidLoginDate() {
    return {kWarning, QStringLiteral("日期应按“年-月-日”输入，例如2003-05-01"),
            QStringLiteral("登录日期不是有效的日期！ 请重新输入!")};
}

QDate parseLoginDate(const QString& text) {
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

frame::Valued<LoginAttempt> checkLogin(const QSqlDatabase& db, const QString& userName,
                                       const QString& password, const QDate& loginDate) {
    QSqlQuery user = store::exec(db,
                                 QStringLiteral("SELECT USERID, USERM, PASSWORD, dl FROM Useright "
                                                "WHERE USERM = ? ORDER BY USERID LIMIT 1"),
                                 {userName});
    // An unknown user and a wrong password give the same refusal, so the prompt does not tell
    // which of the two failed.
    if (!user.next())
        return wrongUserOrPassword();
    if (!store::verifyPassword(password, user.value(2).toString()))
        return wrongUserOrPassword();
    const QString userId = user.value(0).toString();
    const QString storedName = user.value(1).toString();

    // Any nonzero dl counts as held, not just 1.
    if (user.value(3).toInt() != 0)
        return alreadyLoggedIn(userName);

    const CurrentPeriod period = currentPeriod(db);
    if (!period.found)
        return noCurrentPeriod();
    // An invalid period bound also refuses. The bounds are inclusive, so a login date equal to
    // start or end passes.
    if (!loginDate.isValid() || !period.start.isValid() || !period.end.isValid() ||
        loginDate < period.start || loginDate > period.end)
        return dateOutOfRange(period);

    frame::Valued<LoginAttempt> r;
    // The result keeps its default-constructed state here, which login() takes as success via
    // r.ok().
    r.value = {LoginOutcome::Ok, userId, storedName, period};
    return r;
}

bool takeLoginLock(const QSqlDatabase& db, const QString& userId) {
    store::UnitOfWork work(db);
    QSqlQuery q = store::exec(
        db, QStringLiteral("UPDATE Useright SET dl = 1 WHERE USERID = ? AND dl = 0"), {userId});
    // Zero rows affected means dl was already nonzero, or no row has this USERID.
    const bool taken = q.numRowsAffected() == 1;
    // The statement is finished before the commit so it no longer holds the result when the
    // transaction ends.
    q.finish();
    if (taken)
        work.commit();
    return taken;
}

frame::Valued<LoginAttempt> login(store::LoginContext& ctx, const QString& userName,
                                  const QString& password, const QDate& loginDate,
                                  const QDateTime& now) {
    frame::Valued<LoginAttempt> r = checkLogin(ctx.db(), userName, password, loginDate);
    if (!r.ok())
        return r;
    // The lock is taken only after every check passed, so a refused check never sets dl.
    if (!takeLoginLock(ctx.db(), r.value.userId))
        return alreadyLoggedIn(userName);

    // The state is written only after the lock is won, so every earlier return leaves ctx.state
    // untouched.
    const LoginAttempt& a = r.value;
    store::LoginState& s = ctx.state;
    s.userId = a.userId;
    s.userName = a.userName;
    s.loginDate = loginDate;
    s.period = a.period.period;
    s.periodStart = a.period.start;
    s.periodEnd = a.period.end;
    // This seeds the message poll: a board message stored at any time other than this exact
    // instant differs from it, so the first poll after login shows it.
    s.lastMessageTime = now;
    s.loggedIn = true;
    return r;
}

} // namespace shell
