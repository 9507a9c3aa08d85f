/*
 * Reads and writes Useright rows and their rights columns through the store helpers. Each write
 * opens a store::UnitOfWork, repeats its checks inside it, writes an audit entry and commits. A
 * refusal returns before the commit. The rights columns come from the rights tree: each leaf code
 * names a column through store::Dialect::portableName. Deletion is refused for the built-in users
 * and for any user named as maker in one of the header tables listed below.
 */
#include "users/users.h"

#include "shell/rights.h"
#include "shell/routes.h"
#include "store/auditlog.h"
#include "store/dialect.h"
#include "store/password.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSqlQuery>

namespace users {
namespace {

// The maker columns of every document and voucher header table.
struct MakerColumn {
    const char* table;
    const char* column;
};
// Eight tables. FuKuanDH and ShouKuanDh keep the maker in ZDYID, and the others in ZDRID.
const MakerColumn kMakerColumns[] = {
    {"rukudH", "ZDRID"},   {"CuKudH", "ZDRID"},   {"YuRuKuH", "ZDRID"},    {"YuCuKuH", "ZDRID"},
    {"ZuanKudH", "ZDRID"}, {"FuKuanDH", "ZDYID"}, {"ShouKuanDh", "ZDYID"}, {"PanDianH", "ZDRID"},
};

// Builds one SELECT of eight EXISTS tests joined by OR, for example "SELECT EXISTS (SELECT 1 FROM
// rukudH WHERE ZDRID = ?) OR EXISTS (...)". One query answers for all the tables, with one
// placeholder per table.
QString makerQuery() {
    QStringList parts;
    for (const MakerColumn& m : kMakerColumns)
        parts << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 = ?)")
                     .arg(QString::fromLatin1(m.table), QString::fromLatin1(m.column));
    return QStringLiteral("SELECT ") + parts.join(QStringLiteral(" OR "));
}

// The prompt has the shared title, then "注意:" plus the message, then "不能保存记录!".
frame::Result refused(const QString& message) {
    return frame::Result::refused(
        {shell::kOrvantaTitle, QStringLiteral("注意:") + message, QStringLiteral("不能保存记录!")});
}

// An invalid QVariant from store::scalar means no row matched. found must not be null.
QString userName(const QSqlDatabase& db, const QString& userId, bool* found) {
    const QVariant v =
        store::scalar(db, QStringLiteral("SELECT USERM FROM Useright WHERE USERID = ?"), {userId});
    *found = v.isValid();
    return v.toString();
}

// The built-in names are tested first so that each gets its own refusal. A missing user and a user
// with documents share MissingOrUsed. Because of the short-circuit, the documents query runs only
// for an existing ordinary user.
DeleteRefusal refusalFor(const QSqlDatabase& db, const QString& userId) {
    bool found = false;
    const QString name = userName(db, userId, &found);
    if (found) {
        switch (builtInKind(name)) {
        case BuiltIn::System:
            return DeleteRefusal::BuiltInSystem;
        case BuiltIn::Developer:
            return DeleteRefusal::BuiltInDeveloper;
        case BuiltIn::None:
            break;
        }
    }
    if (!found || hasMadeDocuments(db, userId))
        return DeleteRefusal::MissingOrUsed;
    return DeleteRefusal::None;
}

} // namespace

QVector<UserRecord> listUsers(const QSqlDatabase& db) {
    QVector<UserRecord> out;
    QSqlQuery q =
        store::exec(db, QStringLiteral("SELECT USERID, USERM, TYPE FROM Useright ORDER BY USERID"));
    while (q.next())
        out << UserRecord{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

bool findUser(const QSqlDatabase& db, const QString& userId, UserRecord* user) {
    QSqlQuery q = store::exec(
        db, QStringLiteral("SELECT USERID, USERM, TYPE FROM Useright WHERE USERID = ?"), {userId});
    if (!q.next())
        return false;
    // user may be null when only existence is wanted.
    if (user)
        *user = UserRecord{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    return true;
}

BuiltIn builtInKind(const QString& userName) {
    if (userName == QLatin1String("system"))
        return BuiltIn::System;
    if (userName == QLatin1String("orvanta"))
        return BuiltIn::Developer;
    return BuiltIn::None;
}

// Flattens the tree group by group, leaf by leaf. readRights and writeRights pair their columns
// and values by this order.
QStringList treeRightCodes() {
    QStringList codes;
    for (const shell::RightGroup& group : shell::rightsTree())
        for (const shell::RightLeaf& leaf : group.leaves)
            codes << leaf.code;
    return codes;
}

namespace {

const QString kUserKind = QStringLiteral("用户");
const QString kPasswordChanged = QStringLiteral("口令已修改");

// The user's row as the audit log compares it: never the password (store/auditlog.h), nor
// the login flags the login itself sets.
store::RecordImage userImage(const QSqlDatabase& db, const QString& userId) {
    store::RecordSpec spec;
    spec.table = QStringLiteral("Useright");
    spec.keyColumn = QStringLiteral("USERID");
    spec.ignored = {QStringLiteral("dl"), QStringLiteral("flag")};
    return store::readRecordImage(db, spec, userId);
}

// Builds the after-image by reading the row again, so it must run after the write and inside the
// same unit of work.
void auditUser(const QSqlDatabase& db, const QString& action, const QString& userId,
               const store::RecordImage& before, const QString& note = QString()) {
    store::writeAudit(
        db, {action, kUserKind, userId, store::diffImages(before, userImage(db, userId)), note});
}

} // namespace

// One SELECT lists every leaf column. A missing row or a null column reads as false, and any
// non-zero integer reads as true. For two leaves whose columns hold 1 and NULL, the result maps
// them to true and false. Every leaf code appears as a key even when the user does not exist.
QMap<QString, bool> readRights(const QSqlDatabase& db, const QString& userId) {
    const QStringList codes = treeRightCodes();
    QStringList columns;
    for (const QString& code : codes)
        columns << store::Dialect::portableName(code);
    QMap<QString, bool> rights;
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT %1 FROM Useright WHERE USERID = ?")
                                  .arg(columns.join(QLatin1Char(','))),
                              {userId});
    const bool found = q.next();
    for (int i = 0; i < codes.size(); ++i)
        rights.insert(codes.at(i), found && !q.value(i).isNull() && q.value(i).toInt() != 0);
    return rights;
}

// Every leaf column gets 1 or 0 whatever the map holds. USERID is bound last to match the
// placeholder in the WHERE clause.
bool writeRights(const QSqlDatabase& db, const QString& userId, const QMap<QString, bool>& rights) {
    const QStringList codes = treeRightCodes();
    QStringList assignments;
    QVariantList values;
    for (const QString& code : codes) {
        assignments << store::Dialect::portableName(code) + QStringLiteral(" = ?");
        values << (rights.value(code, false) ? 1 : 0);
    }
    values << userId;
    store::UnitOfWork work(db);
    // The before-image is taken inside the transaction, so the audit diff covers exactly this
    // update.
    const store::RecordImage before = userImage(db, userId);
    QSqlQuery q = store::exec(db,
                              QStringLiteral("UPDATE Useright SET %1 WHERE USERID = ?")
                                  .arg(assignments.join(QStringLiteral(", "))),
                              values);
    // Zero affected rows means no such code. No audit is written then, but the commit still runs.
    const bool found = q.numRowsAffected() > 0;
    if (found)
        auditUser(db, store::audit::kModify, userId, before);
    work.commit();
    return found;
}

// Runs the checks in order, and the first failure wins: required fields (trimmed), widths
// (untrimmed), a duplicate code for a new user only, then a duplicate name among the other users.
// An 11-character code returns the code-width message, since kUserTextWidth is 10.
QString checkRecord(const QSqlDatabase& db, const UserRecord& user, const QString& originalUserId) {
    if (user.userId.trimmed().isEmpty() || user.userName.trimmed().isEmpty())
        return QStringLiteral("请录完必输项(带红*的)!");
    if (user.userId.size() > kUserTextWidth)
        return QStringLiteral("用户编码最多%1个字符!").arg(kUserTextWidth);
    if (user.userName.size() > kUserTextWidth)
        return QStringLiteral("用户名称最多%1个字符!").arg(kUserTextWidth);
    if (user.type.size() > kUserTextWidth)
        return QStringLiteral("用户属性最多%1个字符!").arg(kUserTextWidth);
    // Only a new user can clash on its code, because a modified user's code is its own.
    if (originalUserId.isEmpty() &&
        store::scalar(db, QStringLiteral("SELECT 1 FROM Useright WHERE USERID = ?"), {user.userId})
            .isValid())
        return QStringLiteral("用户编码“%1”已经存在!").arg(user.userId);
    // The login takes the first row of a name: a second user of the same name could never
    // log in.
    const QString key = originalUserId.isEmpty() ? user.userId : originalUserId;
    // Excluding key leaves out the row being modified, so keeping a user's own name is not a
    // clash. For a new user the excluded code matches no row yet.
    if (store::scalar(db, QStringLiteral("SELECT 1 FROM Useright WHERE USERM = ? AND USERID <> ?"),
                      {user.userName, key})
            .isValid())
        return QStringLiteral("用户名称“%1”已经存在!").arg(user.userName);
    return QString();
}

// The check runs inside the unit of work, so the duplicate tests and the INSERT see the same data.
// The rights columns are left to their defaults.
frame::Result insertUser(const QSqlDatabase& db, const UserRecord& user, const QString& password) {
    store::UnitOfWork work(db);
    const QString problem = checkRecord(db, user);
    if (!problem.isEmpty())
        return refused(problem);
    store::exec(db,
                QStringLiteral("INSERT INTO Useright (USERID, USERM, TYPE, PASSWORD) "
                               "VALUES (?, ?, ?, ?)"),
                {user.userId, user.userName, user.type, store::hashPassword(password)});
    // The before-image is empty because the row did not exist.
    auditUser(db, store::audit::kSave, user.userId, {});
    work.commit();
    return frame::Result::done();
}

frame::Result updateUser(const QSqlDatabase& db, const QString& originalUserId,
                         const UserRecord& user, const QString* password) {
    // The existence and built-in tests use the stored name, not the typed one.
    store::UnitOfWork work(db);
    bool found = false;
    const QString storedName = userName(db, originalUserId, &found);
    if (!found)
        return refused(QStringLiteral("用户“%1”已不存在!").arg(originalUserId));
    if (builtInKind(storedName) != BuiltIn::None)
        return refused(QStringLiteral("不能修改记录!"));
    // checkRecord gets the original code, so whatever sits in user.userId is never checked, and
    // the UPDATE never writes USERID.
    UserRecord checked = user;
    checked.userId = originalUserId;
    const QString problem = checkRecord(db, checked, originalUserId);
    if (!problem.isEmpty())
        return refused(problem);
    const store::RecordImage before = userImage(db, originalUserId);
    if (password)
        store::exec(db,
                    QStringLiteral("UPDATE Useright SET USERM = ?, TYPE = ?, PASSWORD = ? "
                                   "WHERE USERID = ?"),
                    {user.userName, user.type, store::hashPassword(*password), originalUserId});
    else
        store::exec(db, QStringLiteral("UPDATE Useright SET USERM = ?, TYPE = ? WHERE USERID = ?"),
                    {user.userName, user.type, originalUserId});
    // The note marks a password change, because the image leaves the password out.
    auditUser(db, store::audit::kModify, originalUserId, before,
              password ? kPasswordChanged : QString());
    work.commit();
    return frame::Result::done();
}

// Binds the code once per table, eight times in all. A non-zero result means at least one EXISTS
// test was true.
bool hasMadeDocuments(const QSqlDatabase& db, const QString& userId) {
    QVariantList values;
    for (size_t i = 0; i < sizeof kMakerColumns / sizeof kMakerColumns[0]; ++i)
        values << userId;
    return store::scalar(db, makerQuery(), values).toInt() != 0;
}

// This is the same test that deleteUser repeats, so a None here can still turn into a refusal at
// delete time.
DeleteRefusal checkDelete(const QSqlDatabase& db, const QString& userId) {
    return refusalFor(db, userId);
}

DeleteRefusal deleteUser(const QSqlDatabase& db, const QString& userId) {
    store::UnitOfWork work(db);
    const DeleteRefusal refusal = refusalFor(db, userId);
    if (refusal != DeleteRefusal::None)
        return refusal;
    // The audit is written before the DELETE because the image can only be read while the row
    // exists. The after-image is empty.
    store::writeAudit(db, {store::audit::kDelete,
                           kUserKind,
                           userId,
                           store::diffImages(userImage(db, userId), {}),
                           {}});
    store::exec(db, QStringLiteral("DELETE FROM Useright WHERE USERID = ?"), {userId});
    work.commit();
    return DeleteRefusal::None;
}

// The audit carries only the note and no diff, since the image excludes the password. A code that
// matches no row writes no audit but still commits.
bool changePassword(const QSqlDatabase& db, const QString& userId, const QString& password) {
    store::UnitOfWork work(db);
    QSqlQuery q =
        store::exec(db, QStringLiteral("UPDATE Useright SET PASSWORD = ? WHERE USERID = ?"),
                    {store::hashPassword(password), userId});
    const bool found = q.numRowsAffected() > 0;
    if (found)
        store::writeAudit(db, {store::audit::kModify, kUserKind, userId, {}, kPasswordChanged});
    work.commit();
    return found;
}

} // namespace users
