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
