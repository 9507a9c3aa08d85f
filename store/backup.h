#pragma once
// Backup and restore of an account-set file.
//
// A backup file (.dbk) holds, little-endian:
//   offset 0, 4 bytes: L, the length of the account-set file, signed 32-bit
//   offset 4 to end:   a zlib stream (header, deflate data, Adler-32) at zlib's default level,
//                      whose content is the L bytes of the account-set file
// Nothing else: no signature, name or date. So an account set of more than 2147483647 bytes
// cannot be backed up, and is refused.
//
// The backup first copies the file's bytes through SQLite into a temporary snapshot, inside a
// read transaction that lasts only for that copy, so the bytes are one committed state even
// while other workstations write; it then compresses the snapshot holding no lock, so their
// commits do not wait for the compression.
// The restore decompresses the whole stream into a temporary file beside the account set,
// checks the stream (Adler-32), the length and that the content is an account set, and only
// then renames it over the account-set file: a failure at any point - a damaged, truncated
// or foreign backup, a full disk, a crash - leaves the old file as it was. A rollback journal
// left beside an old file that SQLite cannot lock is removed with the file it belongs to.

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

// Writes a backup of the account set `accountSetPath` to `backupPath` (replacing that file
// only once the backup is complete). Returns false with a Chinese message in *error.
bool backupAccountSet(const QString& accountSetPath, const QString& backupPath, QString* error,
                      const BackupProgress& progress = {});

// Replaces the account set `accountSetPath` with the content of the backup `backupPath`, as
// described above. The caller closes its own connections to the account set first. Waits
// (the busy timeout) while another workstation is in the middle of a write, and refuses when
// it does not finish. Returns false with a Chinese message in *error; the account set is then
// untouched.
bool restoreAccountSet(const QString& backupPath, const QString& accountSetPath, QString* error,
                       const BackupProgress& progress = {});

// The same for an account set wherever it lives (store/location.h). A server account set is
// backed up as one consistent state of it (one repeatable-read transaction), written as an
// account-set file inside the backup, so that any backup restores to a file or to a server.
// Restoring to a server replaces the rows of its account set in one transaction.
bool backupAccountSet(const AccountSetAccess& access, const QString& backupPath, QString* error,
                      const BackupProgress& progress = {});
bool restoreAccountSet(const QString& backupPath, const AccountSetAccess& access, QString* error,
                       const BackupProgress& progress = {});

// Copies one committed state of the account set `accountSetPath`, byte for byte, into the
// existing file `copyPath` (emptied first), reading as the backup does: the account set is
// only read, and other workstations keep writing once the copy is done. Returns false with a
// Chinese message in *error.
bool copyAccountSet(const QString& accountSetPath, const QString& copyPath, QString* error);

// A number that changes whenever another connection commits to the database of `db`
// (SQLite's data_version): equal readings before a backup's snapshot and inside a later
// write transaction mean the backup holds what that transaction starts from. Throws DbError.
qint64 commitsSeen(const QSqlDatabase& db);

// Reads the backup `backupPath` through to its end and checks it as a restore would (stream,
// checksum, length, and that the content is an account set of this program), writing
// nothing. Returns false with a Chinese message in *error.
bool verifyBackup(const QString& backupPath, QString* error);

// The same format in memory. encodeBackup refuses content over kMaxBackupSourceBytes;
// decodeBackup checks the stream and the length but not what the content is.
bool encodeBackup(const QByteArray& content, QByteArray* backup, QString* error);
bool decodeBackup(const QByteArray& backup, QByteArray* content, QString* error);

} // namespace store
