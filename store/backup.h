#pragma once
// Backup and restore of an account-set file.
//
// A backup file (.dbk) holds, little-endian:
//   offset 0, 4 bytes: L, the length of the account-set file, signed 32-bit
//   offset 4 to end:   a zstd frame (level 3, with the content size and a checksum), whose
//                      content is the L bytes of the account-set file
// Nothing else: no signature, name or date. So an account set of more than 2147483647 bytes
// cannot be backed up, and is refused. Backups of older programs hold a zlib stream (header,
// deflate data, Adler-32) in place of the frame; they restore as before, told apart by the
// frame's first four bytes (28 B5 2F FD), which no zlib stream starts with. zstd compresses
// several times faster than zlib at a better ratio, and on two threads.
//
// The backup first copies the file's bytes through SQLite into a temporary snapshot, inside a
// read transaction that lasts only for that copy, so the bytes are one committed state even
// while other workstations write; it then compresses the snapshot holding no lock, so their
// commits do not wait for the compression.
//
// A backup is judged by what it holds before anything is replaced (judgeBackup): it is
// decoded into a temporary file - no further than its declared length, and only when the
// disk has room for that - and the content must be an account set the program's own opener
// takes (upgrading an older format), pass SQLite's full integrity check and hold every table
// and column of the format. verifyBackup, the closing's check of its backup and the backup
// window's check of a backup just written all use that one judgement.
//
// A restore never swaps the file under the workstations that have it open: the judged
// content, given a new restore mark and cleared of every login and module lock
// (store/restoremark.h), is written into the live account set by SQLite's online backup, as
// one write transaction under the exclusive lock. Every workstation thus keeps one coherent
// file and lock; the content afterwards is the backup's schema and rows (the header's
// counters may differ from the backup's bytes). Under that lock the restore refuses when
// anybody has committed since the backup the caller names (BackupOrigin), so no
// acknowledged work is thrown away. The other workstations notice the new mark and must log
// in again. A failure at any point - a damaged, truncated or foreign backup, a full disk, a
// crash - leaves the account set as it was.

#include "store/auditlog.h"
#include "store/location.h"

#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace store {

// The largest account-set file the format can hold.
constexpr qint64 kMaxBackupSourceBytes = 2147483647;

// Called as the work proceeds with the bytes done so far and the total; returning false
// cancels (nothing is then written).
using BackupProgress = std::function<bool(qint64 done, qint64 total)>;

// The name the save dialog proposes: today's date as "yyyy年MM月dd日.dbk".
QString defaultBackupFileName(const QDate& date);

// Which committed state of the account set a backup holds: for a file, the change counter
// of its header (every commit raises it); for a server account set, its count of committed
// write transactions (ZTXX.tjcs). A restore told this refuses when the account set has
// moved on since. Invalid (the default): no such check.
struct BackupOrigin {
    bool valid = false;
    qint64 commits = 0;
};

// Writes a backup of the account set at `access` (a file or a server account set,
// store/location.h) to `backupPath`, replacing that file only once the backup is complete,
// and tells in *origin which state it holds. A server account set is backed up as one
// consistent state of it (one repeatable-read transaction), written as an account-set file
// inside the backup, so that any backup restores to a file or to a server. Returns false with
// a Chinese message in *error.
bool backupAccountSet(const AccountSetAccess& access, const QString& backupPath, QString* error,
                      const BackupProgress& progress = {}, BackupOrigin* origin = nullptr);

// Replaces the content of the account set at `access` with the content of the backup
// `backupPath`, as described above; refused when `since` is valid and anybody has committed
// since that state. A file that does not exist yet is created. On a server the rows of the
// account set are replaced in one transaction under the write turn. Waits (the lock wait)
// while another workstation is in the middle of a write, and refuses when it does not
// finish. Returns false with a Chinese message in *error; the account set is then untouched.
// With `actor`, the restored content gets the restore's own entry in its audit log (written
// with the new restore mark, after the entries the backup holds).
bool restoreAccountSet(const QString& backupPath, const AccountSetAccess& access,
                       const BackupOrigin& since, QString* error,
                       const BackupProgress& progress = {}, const AuditActor* actor = nullptr);

// Replaces the content of the account-set file `accountSetPath` with that of the account-set
// file `source` (a template, a new year's account set), in place as a restore does, with a
// new restore mark and no locks. Refused while any user is logged in to it (a login lock is
// set) or any workstation is in the middle of a write; a file that does not exist yet is
// created. `source` is only read. Returns false with a Chinese message in *error; the
// account set is then untouched.
bool replaceAccountSetFile(const QString& source, const QString& accountSetPath, QString* error);

// Gives the account-set file `path`, which no workstation uses yet, a new restore mark and
// clears its login and module locks (store/restoremark.h), in one transaction. Returns false
// with a Chinese message in *error.
// With `restored`, the same transaction writes the entry of a restore by `restored->actor`.
struct RestoreStamp {
    AuditActor actor;
    QString backupName;
};
bool stampFile(const QString& path, QString* error, const RestoreStamp* restored = nullptr);

// Judges the account-set file `path` as a restore judges a backup's content (see above),
// opening it with the program's opener, which upgrades an older format in place. Returns an
// empty string when it is a whole account set, else the Chinese reason.
QString judgeAccountSetContent(const QString& path);

// Copies one committed state of the account set `accountSetPath`, byte for byte, into the
// existing file `copyPath` (emptied first), reading as the backup does: the account set is
// only read, and other workstations keep writing once the copy is done. Returns false with a
// Chinese message in *error.
bool copyAccountSet(const QString& accountSetPath, const QString& copyPath, QString* error);

// A number that changes whenever another connection commits to the database of `db`
// (SQLite's data_version): equal readings before a backup's snapshot and inside a later
// write transaction mean the backup holds what that transaction starts from. Throws DbError.
qint64 commitsSeen(const QSqlDatabase& db);

// Judges the backup `backupPath` as a restore would (stream, checksum, length, and the
// content as judgeAccountSetContent judges it), decoding it into a temporary folder beside
// the backup that is removed again; the account set is not touched. Returns false with a
// Chinese message in *error.
bool verifyBackup(const QString& backupPath, QString* error);

// The same format in memory. encodeBackup refuses content over kMaxBackupSourceBytes;
// decodeBackup checks the stream and the length but not what the content is.
bool encodeBackup(const QByteArray& content, QByteArray* backup, QString* error);
bool decodeBackup(const QByteArray& backup, QByteArray* content, QString* error);

} // namespace store
