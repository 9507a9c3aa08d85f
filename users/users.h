#pragma once
// Users and their function rights, free of widgets.
//
// Every user is a row of Useright: code (USERID), name (USERM, typed at login), kind (TYPE),
// password (PASSWORD, a salted hash, see store/password.h), login lock (dl) and one yes/no
// column per function code. The rights tree of the rights window (shell::rightsTree()) names
// the codes a user can be granted. The two built-in users, whose names are exactly "system"
// and "orvanta" (letter case included), can neither be modified nor deleted here; their
// passwords can be changed.

#include "frame/core/result.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace users {

// The widest text of USERID, USERM and TYPE.
constexpr int kUserTextWidth = 10;

struct UserRecord {
    QString userId;   // USERID
    QString userName; // USERM
    QString type;     // TYPE
};

// Every user, in code order. Throws store::DbError.
QVector<UserRecord> listUsers(const QSqlDatabase& db);
// The user with that code; false when there is none. Throws store::DbError.
bool findUser(const QSqlDatabase& db, const QString& userId, UserRecord* user = nullptr);

// --- Built-in users --------------------------------------------------------------------------

enum class BuiltIn { None, System, Developer };
// Exact, case-sensitive: "System" is an ordinary user.
BuiltIn builtInKind(const QString& userName);

// --- Rights ----------------------------------------------------------------------------------

// The codes of the rights tree's leaves, in tree order.
QStringList treeRightCodes();

// The user's rights for every leaf code (false for null). Throws store::DbError.
QMap<QString, bool> readRights(const QSqlDatabase& db, const QString& userId);
// Writes an explicit true or false into the column of every leaf code, in one transaction;
// codes missing from `rights` are written false. Columns without a leaf are not touched.
// Returns false when the user does not exist. Throws store::DbError.
bool writeRights(const QSqlDatabase& db, const QString& userId, const QMap<QString, bool>& rights);

// --- Records ---------------------------------------------------------------------------------

// The check of a record before it is written: an empty string when it may be written,
// otherwise the Chinese message. `originalUserId` is the code of the row being modified
// (empty for a new user).
QString checkRecord(const QSqlDatabase& db, const UserRecord& user,
                    const QString& originalUserId = QString());

// A refused write answers Refused with the prompt "注意:" + the message / "不能保存记录!".

// Adds a user with the right columns at their defaults (nothing granted). The password is
// stored hashed. Checks the record first (checkRecord). Throws store::DbError.
frame::Result insertUser(const QSqlDatabase& db, const UserRecord& user, const QString& password);
// Rewrites name and kind of the user `originalUserId` (the code cannot change), and its
// password when `password` is not null. Built-in users are refused. Throws store::DbError.
frame::Result updateUser(const QSqlDatabase& db, const QString& originalUserId,
                         const UserRecord& user, const QString* password);

// Why a user cannot be deleted.
enum class DeleteRefusal {
    None,             // may be deleted
    BuiltInSystem,    // the user named exactly "system"
    BuiltInDeveloper, // the user named exactly "orvanta"
    MissingOrUsed,    // no such user, or it is the maker of a document or voucher
};

// True when `userId` is the maker of a document or voucher of any kind, voided ones
// included. Throws store::DbError.
bool hasMadeDocuments(const QSqlDatabase& db, const QString& userId);

// The check of the delete button.
DeleteRefusal checkDelete(const QSqlDatabase& db, const QString& userId);
// Deletes the user in one transaction, repeating the check inside it so that a document
// saved by another workstation in the meantime still protects the user. Returns the
// refusal (None when deleted). Throws store::DbError.
DeleteRefusal deleteUser(const QSqlDatabase& db, const QString& userId);

// --- Password --------------------------------------------------------------------------------

// Stores the salted hash of `password` for the user (any length; empty allowed). Returns
// false when the user does not exist. Throws store::DbError.
bool changePassword(const QSqlDatabase& db, const QString& userId, const QString& password);

} // namespace users
