#pragma once
// Fault injection for the reliability harness, inside one process.
//
// SQLite side: installFaultVfs() registers a VFS that wraps the default one and makes it the
// default, so every connection opened afterwards goes through it - the program's own
// QSQLITE connections too, since Qt's driver plugin and store_core use the same shared
// libsqlite3. Armed, it fails writes, syncs or truncations of chosen files with an SQLite
// error code (SQLITE_FULL: disk full; SQLITE_IOERR_*: an I/O error) after a number of calls
// that still succeed. A hook sees every write to a main database file, which lets the crash
// driver stop in the middle of a commit.
//
// Plain file side: the backup file and a restored account set are written by Qt's file
// classes, not by SQLite, so no VFS sees them. For those the library interposes write(2):
// armed, a write to a file whose path contains the chosen text fails with ENOSPC or EIO once
// a byte budget is used up (the last write that crosses it is cut short, as a full disk does).
//
// Nothing is injected until armed; disarmed, both layers only pass calls on.

#include <QByteArray>
#include <QString>

namespace harness {

enum class FileOp { Write, Sync, Truncate };

// What to fail in SQLite's file operations.
struct VfsFault {
    FileOp op = FileOp::Write;
    int after = 0;       // calls of `op` on matching files that still succeed
    int code = 0;        // SQLite result code returned instead (SQLITE_FULL, SQLITE_IOERR_WRITE..)
    QByteArray pathPart; // only files whose path contains it; empty: every file
    bool sticky = true;  // keep failing after the first failure (a full disk stays full)
};

// Registers the fault VFS as SQLite's default VFS. Idempotent. Connections opened before
// the call keep the VFS they were opened with.
void installFaultVfs();
void armVfsFault(const VfsFault& fault);
void disarmVfsFault();
// Failures injected since the last arm.
int vfsFaultsInjected();
// Calls of each operation on matching files since the last arm (the fault's `op` counts
// them; the others are counted alike so that a test can size `after`).
int vfsCalls(FileOp op);

// Called before every write to a main database file (not its journal), with the file's path
// and the number of such writes so far in this process. May not return (the crash driver
// stops the process there and waits to be killed).
using MainWriteHook = void (*)(const char* path, long writes);
void setMainWriteHook(MainWriteHook hook);

// ---- Lock hooks ----------------------------------------------------------------------------
//
// Called when a connection of this process asks for more than a shared lock (RESERVED or
// EXCLUSIVE: it is about to write, or to roll back a crashed writer's journal) on a main
// database file named `fileName`, while no connection of the process holds more than a
// shared lock on it; returning false answers SQLITE_BUSY, which SQLite's busy handler waits
// out as it waits out another writer. `lower` is called once no connection of the process
// holds more than a shared lock on such a file again. The crash driver takes an advisory
// lock shared with the other drivers there, so that the write transactions of all drivers
// and what they journal about them happen one after the other.
using LockRaiseHook = bool (*)();
using LockLowerHook = void (*)();
void setLockHooks(const QByteArray& fileName, LockRaiseHook raise, LockLowerHook lower);

// ---- Power loss ----------------------------------------------------------------------------
//
// A disk loses at a power cut what was written but not synced. In this mode the VFS holds
// every write and truncation of a file whose path contains `pathPart` (the account set and
// its rollback journal) in memory, in order, and passes them to the real file only when the
// file is synced; reads, sizes and syncs of the process see them. A process killed meanwhile
// takes them with it: the files are left with everything synced and nothing else.
//
// Directory entries are not durable before the directory is synced either. A rollback
// journal deleted without a directory sync (SQLite syncs the directory on deletion only with
// synchronous=EXTRA) may be back after a power cut, and SQLite then rolls back the
// transaction it belonged to, although that transaction had committed. So a journal deleted
// without a directory sync is renamed to its name + kUndurableSuffix instead, and
// restoreUndurableDeletions() puts it back at the cut. A directory sync - a deletion with
// one, or the first sync of a newly created journal, which SQLite's unix VFS follows by a
// sync of its directory - makes every earlier deletion durable: the renamed journals of the
// folder are deleted for good then. Processes that do not hold their writes (`holdWrites`
// false) still make deletions durable that way, so that a renamed journal is never taken
// back across a later directory sync.
inline constexpr char kUndurableSuffix[] = "-unsynced-unlink";
void setPowerLoss(const QByteArray& pathPart, bool holdWrites);
// Writes and truncations held in memory now, over every file.
int heldWrites();
// At a power cut a disk may have written some of what it held: passes each held write and
// truncation, in order, to its file with probability one half (nothing is synced).
void writeSomeHeldWrites(quint32 seed);
// After the cut, in the parent: every journal of `folder` deleted without a directory sync
// is back under its name. Answers how many came back.
int restoreUndurableDeletions(const QString& folder);

// What to fail in write(2) on plain files.
struct WriteFault {
    QByteArray pathPart; // only files whose path contains it (required)
    qint64 budget = 0;   // bytes that are still written
    int error = 0;       // errno of the failure: ENOSPC or EIO
};
void armWriteFault(const WriteFault& fault);
void disarmWriteFault();
int writeFaultsInjected();

} // namespace harness
