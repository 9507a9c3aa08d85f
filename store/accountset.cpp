#include "store/accountset.h"

#include "store/conditionrows.h"

#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"
#include "store/templatedata.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtEndian>
#include <sqlite3.h>
#include <utility>

namespace store {
namespace {

const char kSqliteMagic[] = "SQLite format 3";

QString notAccountSet(const QString& path) {
    return QStringLiteral("文件“%1”不是帐套文件，无法打开。").arg(QFileInfo(path).fileName());
}

QString damaged(const QString& path) {
    return QStringLiteral("帐套文件“%1”已损坏，无法打开。请用备份恢复。")
        .arg(QFileInfo(path).fileName());
}

// A writer that stopped in the middle of a commit left a journal beside the file (a hot
// journal), and SQLite has to roll it back before anything can be read, but cannot, because
// something there may not be written: the file (SQLITE_READONLY_ROLLBACK, so too on a
// read-only folder or medium, where the file opens read-only), the journal (SQLITE_CANTOPEN:
// it cannot be opened for writing) or the folder (SQLITE_IOERR_DELETE: the rollback went
// into the file, but the journal cannot be deleted afterwards). Nothing is lost: the file
// with its journal holds the account set as it was before that commit, and once both can be
// written the next opening rolls the journal back. So this is never reported as damage,
// whose advice - restore a backup - would lose all work since the backup.
bool isJournalStuckOnReadOnly(const QString& path, const QString& nativeCode) {
    bool ok = false;
    const int code = nativeCode.toInt(&ok);
    if (!ok)
        return false;
    const bool readOnly = code == SQLITE_READONLY_ROLLBACK || (code & 0xff) == SQLITE_CANTOPEN ||
                          code == SQLITE_IOERR_DELETE;
    return readOnly && QFileInfo::exists(path + QStringLiteral("-journal"));
}

QString journalStuckOnReadOnly(const QString& path) {
    return QStringLiteral(
               "帐套文件“%1”旁有一个未完成的写入日志“%1-journal”（上次写入时程序中断留下的），"
               "须先用它把帐套回滚到完整的状态，但帐套所在的文件夹或介质是只读的"
               "（或这两个文件是只读的），无法回滚。帐套并没有损坏，请不要用备份恢复："
               "请把帐套文件和“%1-journal”一起复制到可写的文件夹后再打开，"
               "或使该文件夹和这两个文件可写后再打开。")
        .arg(QFileInfo(path).fileName());
}

} // namespace

namespace {

// The parts of the header that hold at every moment, also while another workstation is in
// the middle of a commit or a crashed one left a journal to roll back: the SQLite magic and
// the application id never change once the file is made, and the format version only grows,
// by an upgrade that commits like any other write (upgradeFormat).
QString checkStableHeader(const QString& path, QByteArray* headerOut) {
    QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return QStringLiteral("帐套文件“%1”不存在。").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取帐套文件“%1”：%2").arg(path, file.errorString());
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray(kSqliteMagic, sizeof kSqliteMagic)))
        return notAccountSet(path);

    const uchar* h = reinterpret_cast<const uchar*>(header.constData());
    const qint32 applicationId = qFromBigEndian<qint32>(h + 68);
    if (applicationId != kApplicationId)
        return notAccountSet(path);
    const qint32 version = qFromBigEndian<qint32>(h + 60);
    if (version > kFormatVersion)
        return QStringLiteral("帐套文件“%1”由更新版本的程序建立，本程序无法打开。请升级程序。")
            .arg(info.fileName());
    if (version < 1)
        return damaged(path);
    // Account sets keep their journal beside the file (journal_mode=DELETE): bytes 18 and 19
    // (the write and read versions) are 1. A header saying WAL (2) is damage, refused before
    // SQLite opens the file, since SQLite would open it in WAL mode and the connection
    // settings would write to it to leave that mode.
    if (h[18] == 2 || h[19] == 2)
        return damaged(path);
    if (headerOut)
        *headerOut = header;
    return {};
}

// Page size (1 means 65536) and page count must agree with the file's length: a file cut
// short or padded is damaged. The page count is valid only when the "version valid for"
// number matches the change counter, which every SQLite since 3.7 maintains. This holds only
// for a file at rest: during a commit, and after a crash in one until SQLite has rolled the
// journal back, the length may differ.
QString checkLength(const QString& path, const QByteArray& header) {
    const uchar* h = reinterpret_cast<const uchar*>(header.constData());
    qint64 pageSize = qFromBigEndian<quint16>(h + 16);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return damaged(path);
    const qint64 size = QFileInfo(path).size();
    const quint32 changeCounter = qFromBigEndian<quint32>(h + 24);
    const quint32 pageCount = qFromBigEndian<quint32>(h + 28);
    const quint32 validFor = qFromBigEndian<quint32>(h + 92);
    if (size % pageSize != 0)
        return damaged(path);
    if (validFor == changeCounter && pageCount != 0 && size != pageCount * pageSize)
        return damaged(path);
    return {};
}

// Format 1 -> 2: rukudH and CuKudH get ZKID (and its index). The documents a transfer wrote
// (other inbound QTRKcode 12, other outbound 14, LX = 2) name their transfer only in the memo
// "调拔单 " + number; a document whose memo is exactly that for an existing transfer gets the
// number. Should two documents of one side name the same transfer, only the lowest-numbered
// one keeps the link: a transfer has one document on each side. Each statement finds its
// rows by an index (the kind, the transfer's key, ZKID), so a large file upgrades in one pass.
void upgradeTo2(const QSqlDatabase& db) {
    const QString memoPrefix = QStringLiteral("调拔单 ");
    for (const auto& [name, code] : {std::pair{"rukudH", 12}, std::pair{"CuKudH", 14}}) {
        const Table* table = schemaTable(QLatin1String(name));
        const Column* zkid = table->column(QStringLiteral("ZKID"));
        const QString t = quoteIdent(table->name);
        exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t, columnDefinition(*zkid)));
        for (const Index& index : table->indexes)
            if (index.columns == QStringList{zkid->name})
                exec(db, createIndexStatement(*table, index));
        // The memo's part after the prefix, of the document being updated.
        const QString number =
            QStringLiteral("substr(%1.MEMO, %2)").arg(t).arg(memoPrefix.size() + 1);
        exec(db,
             QStringLiteral("UPDATE %1 SET ZKID=%2 WHERE LX=2 AND QTRKcode=? AND "
                            "substr(MEMO, 1, %3)=? AND "
                            "EXISTS (SELECT 1 FROM ZuanKudH z WHERE z.RKDID=%2 AND z.LX=2)")
                 .arg(t, number)
                 .arg(memoPrefix.size()),
             {code, memoPrefix});
        // Only the documents just linked have a ZKID.
        exec(db, QStringLiteral("UPDATE %1 SET ZKID=NULL WHERE ZKID IS NOT NULL AND EXISTS "
                                "(SELECT 1 FROM %1 g WHERE g.ZKID=%1.ZKID AND g.RKDID<%1.RKDID)")
                     .arg(t));
    }
}

// Brings a file of an older format up to kFormatVersion in one write transaction: all steps
// and the new version number are committed together or not at all. The version is read
// again under the write lock, so a file another workstation upgraded meanwhile is left as
// it is. Throws DbError.
void upgradeFormat(const QSqlDatabase& db) {
    if (scalar(db, QStringLiteral("PRAGMA user_version")).toInt() >= kFormatVersion)
        return;
    UnitOfWork uow(db);
    const int version = scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
    if (version >= kFormatVersion)
        return;
    if (version < 2)
        upgradeTo2(db);
    if (version < 3)
        upgradeTo3(db);
    if (version < 4)
        upgradeTo4(db);
    if (version < 5)
        upgradeTo5(db);
    if (version < 6)
        upgradeTo6(db);
    exec(db, QStringLiteral("PRAGMA user_version=%1").arg(kFormatVersion));
    uow.commit();
}

} // namespace

void upgradeTo3(const QSqlDatabase& db) {
    for (const char* name : {"ZTXX", "jxckq"})
        for (const QString& statement :
             createStatements(*schemaTable(QLatin1String(name)), Dialect::of(db)))
            exec(db, statement);
    exec(db, QStringLiteral("INSERT INTO ZTXX (hfbj, tjcs) VALUES ('', 0)"));
}

void upgradeTo4(const QSqlDatabase& db) {
    // 1. Tables new in format 4, with their indexes.
    for (const Table& table : schemaTables())
        if (table.sinceFormat == 4)
            for (const QString& statement : createStatements(table, Dialect::of(db)))
                exec(db, statement);
    // 2. Columns new in format 4 of older tables: none yet (ALTER TABLE ... ADD COLUMN with
    //    columnDefinition(), as upgradeTo2 adds ZKID).
    // 3. Rows of the template new in format 4: the condition builder's 大于 and 小于 and the
    //    lists' 客户/供应商, 仓库, 出库仓库, 入库仓库 and 备注.
    addConditionBuilderRowsOf(db, 4);
}

void addSchemaOf(const QSqlDatabase& db, int format) {
    const Dialect& dialect = Dialect::of(db);
    for (const Table& table : schemaTables()) {
        if (table.sinceFormat == format) {
            for (const QString& statement : createStatements(table, dialect))
                exec(db, statement);
            continue;
        }
        if (table.sinceFormat > format)
            continue;
        const QString name = dialect.schemaName(table.name);
        for (const Column& column : table.columns)
            if (column.sinceFormat == format)
                exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                             .arg(name, columnDefinition(column, dialect)));
        for (const Index& index : table.indexes)
            if (index.sinceFormat == format)
                exec(db, createIndexStatement(table, index, dialect));
    }
}

void upgradeTo5(const QSqlDatabase& db) {
    // 1. Tables, columns and indexes new in format 5.
    addSchemaOf(db, 5);
    // 2. Rows of the template new in format 5, one call per addition: the module locks of the
    //    returns and the stocktake (cgth, xsth, pd), the stocktake's captions and right 112,
    //    the returns' rights 110 and 111.
    addModuleLocks(db, 5);
    addStocktakeRows(db);
    addReturnRows(db);
}

void upgradeTo6(const QSqlDatabase& db) {
    // 1. Tables, columns and indexes new in format 6.
    addSchemaOf(db, 6);
    // 2. Rows of the template new in format 6, one call per addition.
    //    The statements and the aging: the rights 214, 215 and 216.
    addStatementRights(db);
    //    The audit log: the right 311 and the condition builder's rows.
    addAuditRows(db);
    //    The lines of purchases and sales get their document's partner.
    for (const auto& [lines, headers] :
         {std::pair{"rukud", "rukudH"}, std::pair{"CuKuD", "CuKudH"}})
        exec(db, QStringLiteral("UPDATE %1 SET GYSID = (SELECT h.GYSID FROM %2 h WHERE h.RKDID = "
                                "%1.RKDID)")
                     .arg(QLatin1String(lines), QLatin1String(headers)));
}

QString checkAccountSetFile(const QString& path) {
    QByteArray header;
    const QString problem = checkStableHeader(path, &header);
    return problem.isEmpty() ? checkLength(path, header) : problem;
}

void configureConnection(const QSqlDatabase& db) {
    // journal_mode=DELETE keeps the account set in one file. A commit ends when the rollback
    // journal is deleted, and only EXTRA syncs the folder after that: under FULL a power cut
    // soon after a commit can bring the journal back, and the next opener then rolls back a
    // transaction the workstation was told had been saved. The busy timeout lets
    // workstations queue for the write lock.
    exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
    exec(db, QStringLiteral("PRAGMA synchronous=EXTRA"));
    exec(db, QStringLiteral("PRAGMA busy_timeout=8000"));
    exec(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
    // A save on a large account set reads the leaf pages of a dozen indexes; the engine's
    // default 2 MiB cache drops them between saves and reads them again every time. 32 MiB
    // keeps them; the cache grows only as pages are read, so a small account set takes no
    // more memory than before.
    exec(db, QStringLiteral("PRAGMA cache_size=-32768"));
}

void prepareNewFile(const QSqlDatabase& db) {
    exec(db, QStringLiteral("PRAGMA page_size=4096"));
    exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
}

void setBulkLoading(const QSqlDatabase& db, bool on) {
    if (on) {
        exec(db, QStringLiteral("PRAGMA journal_mode=OFF"));
        exec(db, QStringLiteral("PRAGMA synchronous=OFF"));
        exec(db, QStringLiteral("PRAGMA cache_size=-262144"));
        exec(db, QStringLiteral("PRAGMA temp_store=MEMORY"));
    } else {
        exec(db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        exec(db, QStringLiteral("PRAGMA synchronous=EXTRA"));
    }
}

QString missingTables(const QSqlDatabase& db) {
    QSet<QString> present;
    QSqlQuery q =
        exec(db, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type='table'"));
    while (q.next())
        present.insert(q.value(0).toString());
    // A file of an older format lacks the tables of later formats until its upgrade.
    const int version = scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
    QStringList missing;
    for (const Table& t : schemaTables())
        if (t.sinceFormat <= version && !present.contains(t.name.toLower()))
            missing << t.name;
    return missing.join(QStringLiteral(", "));
}

QSqlDatabase openAccountSet(const QString& path, const QString& connectionName, QString* error) {
    // Only what holds at every moment is judged before SQLite opens the file: a file left
    // by a writer that crashed in a commit, or being committed to by another workstation
    // right now, has a length that disagrees with its header until SQLite has rolled the
    // journal back under its own locks.
    const QString problem = checkStableHeader(path, nullptr);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return {};
    }
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        // The file exists (checked above); mode=rw keeps the driver from creating a new one
        // should it vanish in between.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?mode=rw"));
        if (!db.open()) {
            failure = QStringLiteral("无法打开帐套文件“%1”：%2")
                          .arg(QFileInfo(path).fileName(), db.lastError().text());
        } else {
            try {
                configureConnection(db);
                // The first read rolls back a journal left by a crashed writer (a hot
                // journal); the read transaction then holds the file still - no workstation
                // can commit while it lasts - so its header and length are judged at rest.
                exec(db, QStringLiteral("BEGIN"));
                QString missing;
                QString atRest;
                try {
                    missing = missingTables(db);
                    QByteArray header;
                    atRest = checkStableHeader(path, &header);
                    if (atRest.isEmpty())
                        atRest = checkLength(path, header);
                } catch (const DbError&) {
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                    throw;
                }
                exec(db, QStringLiteral("COMMIT"));
                if (!atRest.isEmpty())
                    failure = atRest;
                else if (!missing.isEmpty())
                    failure = damaged(path) + QStringLiteral("（缺少数据表：%1）").arg(missing);
            } catch (const DbError& e) {
                failure = isJournalStuckOnReadOnly(path, e.nativeCode())
                              ? journalStuckOnReadOnly(path)
                              : damaged(path) + QLatin1Char('\n') + e.driverText();
            }
            if (failure.isEmpty()) {
                try {
                    upgradeFormat(db);
                } catch (const DbError& e) {
                    failure = QStringLiteral("帐套文件“%1”无法升级到本程序的格式：%2")
                                  .arg(QFileInfo(path).fileName(), e.driverText());
                }
            }
        }
        if (failure.isEmpty())
            return db;
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (error)
        *error = failure;
    return {};
}

void createSchema(const QSqlDatabase& db) {
    for (const Table& table : schemaTables())
        for (const QString& statement : createStatements(table))
            exec(db, statement);
    exec(db, QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
    exec(db, QStringLiteral("PRAGMA user_version=%1").arg(kFormatVersion));
}

bool copyFileAtomically(const QString& from, const QString& to, QString* error) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件“%1”：%2").arg(from, source.errorString());
        return false;
    }
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2").arg(to, target.errorString());
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0 || (n > 0 && target.write(buffer, n) != n)) {
            target.cancelWriting();
            if (error)
                *error = QStringLiteral("复制文件到“%1”失败：%2").arg(to, target.errorString());
            return false;
        }
        if (n == 0)
            break;
    }
    // commit() renames even when writing out the last buffered bytes fails (Qt 6.4), so
    // they are written and checked first.
    if (!target.flush() || !target.commit()) {
        target.cancelWriting();
        if (error)
            *error = QStringLiteral("写入文件“%1”失败：%2").arg(to, target.errorString());
        return false;
    }
    return true;
}

} // namespace store
