#pragma once
// The restore mark: a value kept in the account set (table ZTXX, column hfbj) that changes
// whenever its whole content is replaced - a restore, or a new account set written over an
// existing one. A workstation remembers the mark of the moment it opened the account set;
// once the stored mark differs, what it holds in memory (the login, documents being edited,
// the module locks it took) belongs to content that is gone, and it must log in again.
//
// Every write of a watched connection checks it: UnitOfWork reads the mark right after it
// has taken the write lock and refuses to go on (a DbError that isRestoredError() tells)
// when it changed, so nothing is ever written on the strength of the old content. The
// message-board poll reads it too (restoredSinceOpen), to tell the user at once.

#include <QSqlDatabase>
#include <QString>

namespace store {

class DbError;

// The text every refused write and the poll show.
QString restoredText();

// The stored mark ("" in a new account set). Throws DbError.
QString readRestoreMark(const QSqlDatabase& db);

// Prepares content that is about to replace an account set's whole content: gives it a new
// mark and clears every login lock and module lock in it (the workstations that held them
// worked on the content being replaced and must log in again). Runs no transaction of its
// own. Throws DbError.
void stampReplacement(const QSqlDatabase& db);

// Watches the connection of that name: from now on its writes are refused once the stored
// mark differs from `mark`, the one read when it was opened. Unwatched: nothing is checked.
void watchRestoreMark(const QString& connectionName, const QString& mark);
void unwatchRestoreMark(const QString& connectionName);

// For a watched connection: throws the DbError of restoredText() when the stored mark
// differs from the one watched. Does nothing for an unwatched one. Throws DbError when the
// read fails.
void checkRestoreMark(const QSqlDatabase& db);

// For a watched connection: whether the stored mark differs from the one watched (false for
// an unwatched one). Throws DbError when the read fails.
bool restoredSinceOpen(const QSqlDatabase& db);

// True for the DbError checkRestoreMark throws.
bool isRestoredError(const DbError& error);

} // namespace store
