#pragma once
// The audit log (操作日志): who did what to which record, when, from which workstation, and
// for a change the fields' old and new values. One table, CZRZ, one row an action.
//
// How to record an action - inside the transaction that does it, so that a rolled-back action
// leaves no entry and a committed one always has its entry:
//
//     store::UnitOfWork work(db);
//     const store::RecordImage before = store::readRecordImage(db, spec, code);   // changes only
//     ... the action's own writes ...
//     store::AuditEntry entry{store::audit::kModify, QStringLiteral("商品"), code};
//     entry.changes = store::diffImages(before, store::readRecordImage(db, spec, code));
//     store::writeAudit(db, entry);      // the user of db's login context; or (ctx, entry)
//     work.commit();
//
// writeAudit only inserts: it never begins or commits, and throws DbError like any statement
// of the action, which then rolls back as a whole. A password or its hash never reaches the
// log: the images leave out the password column, and writeAudit drops any change of a field
// named so.
//
// The program never changes or deletes an entry. A restore brings back the entries of the
// restored state and adds its own; a new year's account set starts with the rollover's entry
// only.

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace store {

class LoginContext;

// The actions, as the log shows them.
namespace audit {
inline const QString kSave = QStringLiteral("保存");   // a new record
inline const QString kModify = QStringLiteral("修改"); // a stored record changed
inline const QString kVoid = QStringLiteral("作废");
inline const QString kSettle = QStringLiteral("结算");
inline const QString kDelete = QStringLiteral("删除");
inline const QString kPost = QStringLiteral("过帐");
inline const QString kClose = QStringLiteral("月末结转");
inline const QString kRebuild = QStringLiteral("整理");
inline const QString kRollover = QStringLiteral("年终结转");
inline const QString kBackup = QStringLiteral("备份");
inline const QString kRestore = QStringLiteral("恢复");
inline const QString kEnable = QStringLiteral("启用");
inline const QString kClearLocks = QStringLiteral("清除锁定");
inline const QString kImport = QStringLiteral("导入");
} // namespace audit

// The log's table and the time format of its SJ column (text, so it sorts and compares alike
// on both engines).
inline const QString kAuditTable = QStringLiteral("CZRZ");
inline const QString kAuditTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// One changed field: "单价" of line 2 from "10" to "12". `line` is 0 for a header field; a line
// added has an empty `before`, a line removed an empty `after` (field empty: the whole line).
struct AuditChange {
    int line = 0;
    QString field;
    QString before;
    QString after;

    bool operator==(const AuditChange& o) const {
        return line == o.line && field == o.field && before == o.before && after == o.after;
    }
};

struct AuditEntry {
    QString action;     // audit::kSave, kModify, ...
    QString objectKind; // what kind of record: "采购入库", "商品", "用户", "帐套"
    QString objectId;   // its number or code; empty for the account set as a whole
    QVector<AuditChange> changes;
    QString note; // a free remark ("第3期", the backup's file)
};

// Who acts, and where.
struct AuditActor {
    QString userId;
    QString userName;
    QString host; // the workstation's host name
};
// The logged-in user of `ctx` on this machine.
AuditActor actorOf(const LoginContext& ctx);
// The logged-in user of the login context that owns the connection `db`
// (LoginContext::ofConnection); no user when no context owns it (the program's own tools).
AuditActor actorOf(const QSqlDatabase& db);

// Inserts one entry, stamped with the actor and the time now, into the log of `db` inside the
// caller's open transaction. Throws DbError.
void writeAudit(const QSqlDatabase& db, const AuditActor& actor, const AuditEntry& entry);
void writeAudit(const LoginContext& ctx, const AuditEntry& entry);
// The same by the user of the connection's login context (actorOf(db)): what code that is
// handed a connection only - master records, categories, users - calls.
void writeAudit(const QSqlDatabase& db, const AuditEntry& entry);

// Writes one entry in a transaction of its own: for what reads the account set without
// writing it (a backup). Throws DbError.
void writeAuditAlone(const LoginContext& ctx, const AuditEntry& entry);

// A record as the log compares it: the header's fields and its lines by line number, every
// value as text. Empty when the record does not exist.
struct RecordImage {
    bool exists = false;
    QVector<QPair<QString, QString>> header;           // column, value
    QMap<int, QVector<QPair<QString, QString>>> lines; // line number -> column, value
};

// Where a record lives: its table and key column (empty: the table's one row), and optionally its
// lines' table (lines are the rows with the same key, numbered by `lineNumberColumn`). `ignored`
// columns are left out (besides the password column, which is always left out).
struct RecordSpec {
    QString table;
    QString keyColumn;
    QString lineTable;
    QString lineNumberColumn = QStringLiteral("HID");
    QStringList ignored;
    QStringList ignoredInLines; // left out of the lines only
};

// Reads the record `key` (one indexed lookup of the header, one of the lines). Throws DbError.
RecordImage readRecordImage(const QSqlDatabase& db, const RecordSpec& spec, const QString& key);

// What changed from `before` to `after`: header fields first, then the lines in order
// (changed fields of a line present in both, lines added, lines removed).
QVector<AuditChange> diffImages(const RecordImage& before, const RecordImage& after);

// The caption of a column in the log ("JG" -> "单价"); the column itself when it has none.
QString auditFieldCaption(const QString& column);

// The changes as one text, as the log's window shows them:
// "备注：旧 → 新；第2行 单价：10 → 12；增加第3行：商品=P1，数量=5".
QString formatChanges(const QVector<AuditChange>& changes);

} // namespace store
