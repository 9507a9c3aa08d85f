#pragma once
// The login rules, free of widgets: the current accounting period, the check of user name,
// password, login lock and login date, and the take of the login lock. The login dialog
// shows the prompts these rules return; tests drive them with several connections to one
// file acting as several workstations.

#include "frame/core/result.h"
#include "store/logincontext.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace shell {

// The current period: the KJQJ row with the smallest QJ among the rows not closed. A period
// is closed only when its JZ is 1; any other value, NULL included, leaves it open (month-end
// closing is the one place that writes 1). Every part of the program that picks the current
// period (login, closing, rebuilds, rollover) asks currentPeriod(), so that a file holding a
// NULL cannot make them disagree.
struct CurrentPeriod {
    bool found = false; // false when every period is closed
    int period = 0;
    QDate start;
    QDate end;
};

// Throws store::DbError when the query fails.
CurrentPeriod currentPeriod(const QSqlDatabase& db);

// The statement currentPeriod() runs to find the current period's number (one column, NULL
// when every period is closed); benchmarks run the same text raw.
QString currentPeriodNumberQuery();

enum class LoginOutcome {
    Ok,
    WrongUserOrPassword, // no such user, or the password differs
    AlreadyLoggedIn,     // the user's login lock is held
    DateOutOfRange,      // the login date lies outside the current period
    NoCurrentPeriod,     // every period is closed
};

// What a login attempt learnt besides its result: why it was refused (Ok when it was not),
// the user (Ok), and the current period (Ok and DateOutOfRange). For every outcome but Ok
// the result is Refused with the prompt that tells the user.
struct LoginAttempt {
    LoginOutcome outcome = LoginOutcome::WrongUserOrPassword;
    QString userId;
    QString userName;
    CurrentPeriod period;
};

// The refusal of each outcome, with its prompt texts.
frame::Valued<LoginAttempt> wrongUserOrPassword();
frame::Valued<LoginAttempt> alreadyLoggedIn(const QString& userName);
frame::Valued<LoginAttempt> dateOutOfRange(const CurrentPeriod& period);
frame::Valued<LoginAttempt> noCurrentPeriod();

// The texts shown when the typed login date is not a date "yyyy-mm-dd".
frame::Prompt invalidLoginDate();

// Parses the login date as typed ("yyyy-mm-dd", surrounding blanks ignored). Returns an
// invalid date for anything else.
QDate parseLoginDate(const QString& text);

// Checks, in this order: the user (first row whose USERM equals `userName`) and its password
// (exact, case-sensitive), the user's login lock, the login date against the current
// period (bounds inclusive). Writes nothing. Throws store::DbError on a database failure.
frame::Valued<LoginAttempt> checkLogin(const QSqlDatabase& db, const QString& userName,
                                       const QString& password, const QDate& loginDate);

// Takes the user's login lock in one statement that only succeeds while the lock is free,
// so that of two workstations racing for the same user exactly one wins. Returns false when
// the lock was already held. Throws store::DbError on a database failure.
bool takeLoginLock(const QSqlDatabase& db, const QString& userId);

// The whole login on an open context: check, take the lock, then fill the login state
// (user, login date, period and bounds, last message time = `now`, logged in). The enabled
// flag is left as the after-connect step read it. On any refusal the state is unchanged and
// the result is Refused with the prompt; a lock lost to another workstation between the check and
// the take is reported as AlreadyLoggedIn. Throws store::DbError on a database failure.
frame::Valued<LoginAttempt> login(store::LoginContext& ctx, const QString& userName,
                                  const QString& password, const QDate& loginDate,
                                  const QDateTime& now = QDateTime::currentDateTime());

} // namespace shell
