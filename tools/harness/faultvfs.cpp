/*
 * Wraps SQLite's default VFS so the harness can fail chosen file operations, watch when this
 * process's handles go above a shared lock on one main database file, and, in power-loss mode,
 * keep writes and truncations of tracked paths in memory until the file is synced. Each concern
 * keeps its settings in a function-local static guarded by its own mutex; the arm and set
 * functions change them, and every VFS method reads them on each call. installFaultVfs() must run
 * before connections open, since only handles opened through the wrapper see any of this. A
 * process-wide write(2) interposer applies a byte budget to plain files whose path contains a
 * chosen text.
 */
#include "tools/harness/faultvfs.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace harness {
namespace {

// ---- SQLite VFS ------------------------------------------------------------------------------

constexpr int kPathLimit = 4096;

// Settings of the one armed fault and its counters; `calls` is indexed by int(FileOp), so Write,
// Sync and Truncate map to slots 0, 1 and 2 in the enum's order.
struct FaultState {
    std::mutex mutex;
    bool armed = false;
    VfsFault fault;
    int injected = 0;
    int calls[3] = {0, 0, 0};
};

FaultState& state() {
    static FaultState s;
    return s;
}

// Atomic so a test thread can set the hook while SQLite threads write; the count spans every main
// database file of the process and is never reset.
std::atomic<MainWriteHook> mainWriteHook{nullptr};
std::atomic<long> mainWrites{0};

// The default VFS found at install time; every forwarded call goes to it, and it stays null until
// installFaultVfs() runs.
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultVfs;

// A file of the fault VFS: the wrapped file of the real VFS follows this struct in the
// memory SQLite allocates (szOsFile covers both).
struct FaultFile {
    // Must stay the first member: SQLite hands back `base`'s address, and every method casts it
    // straight to FaultFile.
    sqlite3_file base;
    // Set by vfsOpen to `file + 1`, the space that szOsFile reserves for the real VFS's file.
    sqlite3_file* real;
    bool mainDb;
    bool watched;        // a main database file the lock hooks watch
    int lockLevel;       // the lock this handle holds (SQLITE_LOCK_*)
    bool held;           // power loss: its writes are held until it is synced
    bool syncsDirectory; // a newly created journal: its first sync also syncs the folder
    // Copied at open and cut to 4095 characters; path matching and the held-write map both key on
    // this copy.
    char path[kPathLimit];
};

// Valid only for handles that vfsOpen filled in.
sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->real;
}

// ---- lock hooks ----------------------------------------------------------------------------

struct LockHookState {
    std::mutex mutex;
    // The leading slash makes a match cover a whole last path component: "/a.db" matches "/x/a.db"
    // but not "/x/ba.db"; an empty name matches nothing, since endsWith rejects an empty suffix.
    std::string fileName; // "/" + the watched file's name
    LockRaiseHook raise = nullptr;
    LockLowerHook lower = nullptr;
    // Only the 0 to 1 and 1 to 0 transitions call a hook.
    int aboveShared = 0; // handles of this process holding more than a shared lock
};

LockHookState& lockHooks() {
    static LockHookState s;
    return s;
}

// An empty suffix answers false, which turns watching off.
bool endsWith(const char* path, const std::string& suffix) {
    const size_t n = std::strlen(path);
    return !suffix.empty() && n >= suffix.size() &&
           std::memcmp(path + n - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// The handle goes from at most a shared lock to more (or back, `up` false).
bool crossShared(bool up) {
    // The counter changes under the mutex, but the hooks run after it is released, so a raise hook
    // that blocks does not stall other threads. With two handles: the first up (0 to 1) calls
    // raise, the second (1 to 2) calls nothing, the first down (2 to 1) nothing, the second down
    // (1 to 0) calls lower. A refused raise undoes its increment and answers false, which xLock
    // turns into SQLITE_BUSY.
    LockHookState& s = lockHooks();
    LockRaiseHook raise = nullptr;
    LockLowerHook lower = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (up && s.aboveShared++ == 0)
            raise = s.raise;
        if (!up && --s.aboveShared == 0)
            lower = s.lower;
    }
    if (raise && !raise()) {
        std::lock_guard<std::mutex> lock(s.mutex);
        --s.aboveShared;
        return false;
    }
    if (lower)
        lower();
    return true;
}

// ---- power loss ----------------------------------------------------------------------------

// A write or a truncation held in memory until its file is synced.
struct HeldOp {
    bool truncate = false;
    sqlite3_int64 offset = 0; // write: where; truncate: the new size
    std::string bytes;
};

struct HeldFile {
    std::vector<HeldOp> ops;
    // Lets writeSomeHeldWrites reach the file at a cut; xClose clears it when that handle closes,
    // so ops of a file with no open handle are dropped rather than written.
    sqlite3_file* open = nullptr; // the real file of the last handle opened on the path
};

struct PowerLossState {
    std::mutex mutex;
    std::string pathPart; // empty: the mode is off
    bool holdWrites = false;
    std::map<std::string, HeldFile> files;
};

PowerLossState& powerLoss() {
    static PowerLossState s;
    return s;
}

// Plain substring match; the callers decide whether powerLoss().mutex is held around it.
bool powerLossTracks(const char* path) {
    const PowerLossState& s = powerLoss();
    return !s.pathPart.empty() && std::strstr(path, s.pathPart.c_str()) != nullptr;
}

// "/d/a.db-journal" gives "/d"; a name without a slash gives ".".
std::string folderOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, size_t(slash - path)) : std::string(".");
}

// The folder was synced: every journal of the account set deleted before is gone for good.
void makeDeletionsDurable(const std::string& folder) {
    // Names are collected first and unlinked only after closedir, so the folder is not changed
    // while readdir walks it. Only entries longer than the suffix, ending in it and containing
    // pathPart are removed.
    const std::string suffix = kUndurableSuffix;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> side;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            powerLossTracks(name.c_str()))
            side.push_back(folder + "/" + name);
    }
    closedir(dir);
    for (const std::string& path : side)
        unlink(path.c_str());
}

// Size of the real file with `ops` applied.
sqlite3_int64 heldSize(sqlite3_int64 size, const std::vector<HeldOp>& ops) {
    for (const HeldOp& op : ops)
        size = op.truncate
                   ? op.offset
                   : std::max<sqlite3_int64>(size, op.offset + sqlite3_int64(op.bytes.size()));
    return size;
}

// Passes `ops` to the real file `f`, in order; with `keep`, only those it answers true for.
int applyHeld(sqlite3_file* f, const std::vector<HeldOp>& ops,
              const std::function<bool()>& keep = {}) {
    // Stops at the first failing op and answers its code, leaving later ops unapplied; `keep` is
    // asked once per op, in order.
    for (const HeldOp& op : ops) {
        if (keep && !keep())
            continue;
        const int rc =
            op.truncate ? f->pMethods->xTruncate(f, op.offset)
                        : f->pMethods->xWrite(f, op.bytes.data(), int(op.bytes.size()), op.offset);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// Counts a call of `op` on `f` and answers the error code to return, or SQLITE_OK.
int injected(sqlite3_file* f, FileOp op) {
    // Calls are counted only while armed and only on matching paths, for every operation and not
    // just the fault's. With op Write and after 2, calls numbered 0 and 1 pass and call 2 fails;
    // when not sticky, only that first failure is returned and later calls pass because `injected`
    // is already above zero.
    FaultState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.armed)
        return SQLITE_OK;
    const FaultFile* file = reinterpret_cast<FaultFile*>(f);
    if (!s.fault.pathPart.isEmpty() && !std::strstr(file->path, s.fault.pathPart.constData()))
        return SQLITE_OK;
    const int n = s.calls[int(op)]++;
    if (op != s.fault.op || n < s.fault.after)
        return SQLITE_OK;
    if (!s.fault.sticky && s.injected > 0)
        return SQLITE_OK;
    ++s.injected;
    return s.fault.code;
}

// Declared ahead because xClose releases locks through it.
int xUnlock(sqlite3_file* f, int level);

int xClose(sqlite3_file* f) {
    FaultFile* file = reinterpret_cast<FaultFile*>(f);
    // Going through xUnlock rather than the real VFS keeps the lock-hook counter right, so a
    // handle closed while above a shared lock still fires the lower hook.
    if (file->lockLevel > SQLITE_LOCK_SHARED)
        xUnlock(f, SQLITE_LOCK_NONE);
    // Held ops stay in the map after the close; only this handle's pointer is dropped, and only if
    // it is still the last one opened on the path.
    if (file->held) {
        PowerLossState& s = powerLoss();
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = s.files.find(file->path);
        if (it != s.files.end() && it->second.open == file->real)
            it->second.open = nullptr;
    }
    // After a failed open the real file may have no methods, so there is nothing to close.
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
// Without held ops for the path this is a plain forward; otherwise the held ops are laid over the
// real bytes in the order they were made.
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 offset) {
    const FaultFile* file = reinterpret_cast<FaultFile*>(f);
    if (!file->held)
        return real(f)->pMethods->xRead(real(f), buf, n, offset);
    PowerLossState& s = powerLoss();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.files.find(file->path);
    if (it == s.files.end() || it->second.ops.empty())
        return real(f)->pMethods->xRead(real(f), buf, n, offset);
    // The real bytes (zero beyond the real end), then the held writes over them in order.
    const int rc = real(f)->pMethods->xRead(real(f), buf, n, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return rc;
    // The running size starts from the real file and follows each op, as heldSize does, to decide
    // whether the read was short.
    sqlite3_int64 size = 0;
    if (const int sizeRc = real(f)->pMethods->xFileSize(real(f), &size))
        return sizeRc;
    char* out = static_cast<char*>(buf);
    const sqlite3_int64 end = offset + n;
    // Example: real file of 100 bytes, a held 50-byte write at 90, a read of 40 at 80. The real
    // read fills 20 bytes and zeros, size starts at 100, grows to 140, bytes 90 to 120 are copied
    // into out[10..40], and 120 <= 140 gives SQLITE_OK.
    for (const HeldOp& op : it->second.ops) {
        if (op.truncate) {
            size = op.offset;
            // A truncation below the read's end zeros everything from the new size, or from the
            // read's start if that is later, so earlier held writes past it vanish.
            if (op.offset < end) {
                const sqlite3_int64 from = std::max(op.offset, offset);
                std::memset(out + (from - offset), 0, size_t(end - from));
            }
            continue;
        }
        const sqlite3_int64 opEnd = op.offset + sqlite3_int64(op.bytes.size());
        size = std::max(size, opEnd);
        const sqlite3_int64 from = std::max(op.offset, offset);
        const sqlite3_int64 to = std::min(opEnd, end);
        if (from < to)
            std::memcpy(out + (from - offset), op.bytes.data() + (from - op.offset),
                        size_t(to - from));
    }
    // A read ending past the held size is reported short, with the gap already zero.
    return end <= size ? SQLITE_OK : SQLITE_IOERR_SHORT_READ;
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 offset) {
    const FaultFile* file = reinterpret_cast<FaultFile*>(f);
    // The hook runs before injection, so it sees writes that are then made to fail, and it runs
    // whether or not a fault is armed.
    if (file->mainDb) {
        const long count = ++mainWrites;
        if (MainWriteHook hook = mainWriteHook.load())
            hook(file->path, count);
    }
    if (const int rc = injected(f, FileOp::Write))
        return rc;
    // The bytes are copied, so SQLite may reuse its buffer; the write reaches the disk only at the
    // next xSync or at writeSomeHeldWrites.
    if (file->held) {
        PowerLossState& s = powerLoss();
        std::lock_guard<std::mutex> lock(s.mutex);
        HeldFile& held = s.files[file->path];
        held.open = file->real;
        held.ops.push_back({false, offset, std::string(static_cast<const char*>(buf), size_t(n))});
        return SQLITE_OK;
    }
    return real(f)->pMethods->xWrite(real(f), buf, n, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (const int rc = injected(f, FileOp::Truncate))
        return rc;
    const FaultFile* file = reinterpret_cast<FaultFile*>(f);
    // Kept in order with the writes, so a later read or size sees the file cut at this point.
    if (file->held) {
        PowerLossState& s = powerLoss();
        std::lock_guard<std::mutex> lock(s.mutex);
        HeldFile& held = s.files[file->path];
        held.open = file->real;
        held.ops.push_back({true, size, {}});
        return SQLITE_OK;
    }
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    if (const int rc = injected(f, FileOp::Sync))
        return rc;
    FaultFile* file = reinterpret_cast<FaultFile*>(f);
    // All held ops go to the real file before the real sync. If one fails, its code is returned
    // and the list is kept, so the ops stay held.
    if (file->held) {
        PowerLossState& s = powerLoss();
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = s.files.find(file->path);
        if (it != s.files.end() && !it->second.ops.empty()) {
            if (const int rc = applyHeld(real(f), it->second.ops))
                return rc;
            it->second.ops.clear();
        }
    }
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    // Done once per handle, after the first successful sync of a newly created journal, standing
    // in for the directory sync that SQLite's unix VFS does then.
    if (rc == SQLITE_OK && file->syncsDirectory) {
        file->syncsDirectory = false;
        makeDeletionsDurable(folderOf(file->path));
    }
    return rc;
}
// Asks the real size first and then replays the held ops on it, so SQLite sees the file as its own
// writes left it.
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    const int rc = real(f)->pMethods->xFileSize(real(f), size);
    const FaultFile* file = reinterpret_cast<FaultFile*>(f);
    if (rc != SQLITE_OK || !file->held)
        return rc;
    PowerLossState& s = powerLoss();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.files.find(file->path);
    if (it != s.files.end())
        *size = heldSize(*size, it->second.ops);
    return rc;
}
int xLock(sqlite3_file* f, int level) {
    FaultFile* file = reinterpret_cast<FaultFile*>(f);
    // Decided before the real lock is asked for, from the level held so far; RESERVED, PENDING and
    // EXCLUSIVE are all above SHARED.
    const bool crossing =
        file->watched && level > SQLITE_LOCK_SHARED && file->lockLevel <= SQLITE_LOCK_SHARED;
    if (crossing && !crossShared(true))
        return SQLITE_BUSY;
    const int rc = real(f)->pMethods->xLock(real(f), level);
    if (rc == SQLITE_OK)
        file->lockLevel = std::max(file->lockLevel, level);
    else if (crossing)
        crossShared(false);
    return rc;
}
int xUnlock(sqlite3_file* f, int level) {
    FaultFile* file = reinterpret_cast<FaultFile*>(f);
    const int rc = real(f)->pMethods->xUnlock(real(f), level);
    // Uses the level held before this call, so a move from RESERVED to SHARED counts once as a
    // crossing down.
    const bool crossing =
        file->watched && file->lockLevel > SQLITE_LOCK_SHARED && level <= SQLITE_LOCK_SHARED;
    file->lockLevel = std::min(file->lockLevel, level);
    if (crossing)
        crossShared(false);
    return rc;
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    // A size hint may grow the real file behind the held writes' back.
    if (op == SQLITE_FCNTL_SIZE_HINT && reinterpret_cast<FaultFile*>(f)->held)
        return SQLITE_OK;
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
// Shared-memory and unfetch calls go straight to the real file; held writes do not cover them.
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
    // A mapping would show the real file without the held writes: SQLite reads instead.
    if (reinterpret_cast<FaultFile*>(f)->held) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return real(f)->pMethods->xFetch(real(f), offset, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), offset, p);
}

// Version 3 includes the shared-memory and fetch methods; entries must stay in sqlite3_io_methods
// field order.
const sqlite3_io_methods kMethods = {3,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     xShmMap,
                                     xShmLock,
                                     xShmBarrier,
                                     xShmUnmap,
                                     xFetch,
                                     xUnfetch};

// Whether a handle is watched, held or syncs its directory is fixed here from the settings at open
// time; later setLockHooks or setPowerLoss calls do not change open handles. A null name (a
// temporary file) is never tracked.
int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    FaultFile* file = reinterpret_cast<FaultFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    file->lockLevel = SQLITE_LOCK_NONE;
    std::snprintf(file->path, sizeof file->path, "%s", name ? name : "");
    {
        LockHookState& hooks = lockHooks();
        std::lock_guard<std::mutex> lock(hooks.mutex);
        file->watched = file->mainDb && endsWith(file->path, hooks.fileName);
    }
    {
        PowerLossState& s = powerLoss();
        std::lock_guard<std::mutex> lock(s.mutex);
        const bool tracked = name && powerLossTracks(file->path);
        file->held = tracked && s.holdWrites;
        // Only a main journal that this open creates takes the directory sync role.
        file->syncsDirectory =
            tracked && (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 && (flags & SQLITE_OPEN_CREATE) != 0;
    }
    const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
    // Records the handle even before any write, so a cut can apply ops held from an earlier handle
    // on the same path.
    if (rc == SQLITE_OK && file->held) {
        PowerLossState& s = powerLoss();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.files[file->path].open = file->real;
    }
    // xClose is called even after a failed open when pMethods is set; the wrapped file's own
    // pMethods tells xClose whether there is anything to close.
    file->base.pMethods = &kMethods;
    return rc;
}

// Untracked names are forwarded with the mutex released.
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    PowerLossState& s = powerLoss();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!name || !powerLossTracks(name)) {
        lock.unlock();
        return realVfs->xDelete(realVfs, name, syncDir);
    }
    // Its held writes go with it.
    const auto it = s.files.find(name);
    if (it != s.files.end())
        s.files.erase(it);
    const std::string side = std::string(name) + kUndurableSuffix;
    // The rename replaces the deletion only when writes are held and no directory sync was asked
    // for. A rename that fails falls back to a real delete without a directory sync.
    if (s.holdWrites && !syncDir) {
        // An earlier deletion still waiting for a directory sync means this file was created
        // after it and never reached the directory durably: it goes for good, the older
        // journal is what a power cut brings back.
        if (access(side.c_str(), F_OK) == 0 || rename(name, side.c_str()) != 0)
            return realVfs->xDelete(realVfs, name, 0);
        return SQLITE_OK;
    }
    // Without held writes or with a directory sync the file is really deleted; only the directory
    // sync also clears older renamed journals.
    const int rc = realVfs->xDelete(realVfs, name, syncDir);
    if (rc == SQLITE_OK && syncDir)
        makeDeletionsDurable(folderOf(name));
    return rc;
}
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return realVfs->xAccess(realVfs, name, flags, out);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return realVfs->xFullPathname(realVfs, name, n, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) {
    return realVfs->xDlOpen(realVfs, name);
}
void vfsDlError(sqlite3_vfs*, int n, char* out) {
    realVfs->xDlError(realVfs, n, out);
}
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return realVfs->xDlSym(realVfs, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) {
    realVfs->xDlClose(realVfs, handle);
}
int vfsRandomness(sqlite3_vfs*, int n, char* out) {
    return realVfs->xRandomness(realVfs, n, out);
}
int vfsSleep(sqlite3_vfs*, int micros) {
    return realVfs->xSleep(realVfs, micros);
}
int vfsCurrentTime(sqlite3_vfs*, double* out) {
    return realVfs->xCurrentTime(realVfs, out);
}
// The real VFS may leave xGetLastError unset; 0 is answered then.
int vfsGetLastError(sqlite3_vfs*, int n, char* out) {
    return realVfs->xGetLastError ? realVfs->xGetLastError(realVfs, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return realVfs->xCurrentTimeInt64(realVfs, out);
}

// ---- write(2) ------------------------------------------------------------------------------

struct WriteState {
    // `armed` is cleared before pathPart and error change and set after, so a write that sees it
    // set also sees the new values.
    std::atomic<bool> armed{false};
    char pathPart[kPathLimit] = {};
    std::atomic<qint64> budget{0};
    int error = 0;
    std::atomic<int> injected{0};
};

WriteState& writeState() {
    static WriteState s;
    return s;
}

using WriteFn = ssize_t (*)(int, const void*, size_t);

// RTLD_NEXT finds the next definition of write after this one, the C library's; it is looked up
// once and cached.
WriteFn realWrite() {
    static const WriteFn fn = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    return fn;
}

// Linux-only: resolves the descriptor through /proc/self/fd. A descriptor that cannot be resolved,
// such as a closed one, never matches; targets are cut to 4095 characters.
bool fdMatches(int fd, const char* part) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[kPathLimit];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    return std::strstr(target, part) != nullptr;
}

} // namespace

void installFaultVfs() {
    static std::once_flag once;
    // sqlite3_initialize() comes first so that sqlite3_vfs_find(nullptr) returns the default VFS;
    // registering with 1 then makes the wrapper the new default.
    std::call_once(once, [] {
        sqlite3_initialize();
        realVfs = sqlite3_vfs_find(nullptr);
        faultVfs = sqlite3_vfs{};
        // Version 2 uses xCurrentTimeInt64 but not the system-call methods, which are left unset.
        faultVfs.iVersion = 2;
        // Room for the wrapper and, right after it, the real VFS's own file.
        faultVfs.szOsFile = int(sizeof(FaultFile)) + realVfs->szOsFile;
        faultVfs.mxPathname = realVfs->mxPathname;
        faultVfs.zName = "velmora-fault";
        faultVfs.xOpen = vfsOpen;
        faultVfs.xDelete = vfsDelete;
        faultVfs.xAccess = vfsAccess;
        faultVfs.xFullPathname = vfsFullPathname;
        faultVfs.xDlOpen = vfsDlOpen;
        faultVfs.xDlError = vfsDlError;
        faultVfs.xDlSym = vfsDlSym;
        faultVfs.xDlClose = vfsDlClose;
        faultVfs.xRandomness = vfsRandomness;
        faultVfs.xSleep = vfsSleep;
        faultVfs.xCurrentTime = vfsCurrentTime;
        faultVfs.xGetLastError = vfsGetLastError;
        faultVfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        sqlite3_vfs_register(&faultVfs, 1);
    });
}

// Clears the counters and the failure count, so `after` is counted from this call.
void armVfsFault(const VfsFault& fault) {
    FaultState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fault = fault;
    s.injected = 0;
    s.calls[0] = s.calls[1] = s.calls[2] = 0;
    s.armed = true;
}

// Counters are kept, so vfsCalls and vfsFaultsInjected can still be read after disarming.
void disarmVfsFault() {
    FaultState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.armed = false;
}

int vfsFaultsInjected() {
    FaultState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.injected;
}

int vfsCalls(FileOp op) {
    FaultState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls[int(op)];
}

// A null hook turns the call off; mainWrites keeps counting either way.
void setMainWriteHook(MainWriteHook hook) {
    mainWriteHook = hook;
}

// Hooks are read anew at each crossing, but the file name only matters to handles opened
// afterwards.
void setLockHooks(const QByteArray& fileName, LockRaiseHook raise, LockLowerHook lower) {
    LockHookState& s = lockHooks();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fileName = fileName.isEmpty() ? std::string() : "/" + fileName.toStdString();
    s.raise = raise;
    s.lower = lower;
}

// Holding is forced off with an empty pathPart, which also turns tracking off.
void setPowerLoss(const QByteArray& pathPart, bool holdWrites) {
    PowerLossState& s = powerLoss();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pathPart = pathPart.toStdString();
    s.holdWrites = holdWrites && !pathPart.isEmpty();
}

int heldWrites() {
    PowerLossState& s = powerLoss();
    std::lock_guard<std::mutex> lock(s.mutex);
    int n = 0;
    for (const auto& [path, file] : s.files)
        n += int(file.ops.size());
    return n;
}

// The same seed gives the same choice for each op. Every list is cleared afterwards, also for
// files with no open handle; a failing op stops the rest of that file's ops and its code is not
// reported.
void writeSomeHeldWrites(quint32 seed) {
    PowerLossState& s = powerLoss();
    std::lock_guard<std::mutex> lock(s.mutex);
    QRandomGenerator rng(seed);
    for (auto& [path, file] : s.files) {
        if (file.open)
            applyHeld(file.open, file.ops, [&rng] { return rng.bounded(2) == 0; });
        file.ops.clear();
    }
}

// The name pattern is the suffix after a '*', and hidden files are included. Whatever now has the
// original name is removed first, so "a.db-journal-unsynced-unlink" replaces a newer
// "a.db-journal". Only renames that succeed are counted.
int restoreUndurableDeletions(const QString& folder) {
    const QString suffix = QString::fromLatin1(kUndurableSuffix);
    int restored = 0;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden)) {
        const QString side = dir.filePath(name);
        const QString original = side.left(side.size() - suffix.size());
        QFile::remove(original);
        if (QFile::rename(side, original))
            ++restored;
    }
    return restored;
}

// An empty pathPart leaves the fault disarmed.
void armWriteFault(const WriteFault& fault) {
    WriteState& s = writeState();
    s.armed = false;
    std::snprintf(s.pathPart, sizeof s.pathPart, "%s", fault.pathPart.constData());
    s.budget = fault.budget;
    s.error = fault.error;
    s.injected = 0;
    s.armed = !fault.pathPart.isEmpty();
}

void disarmWriteFault() {
    writeState().armed = false;
}

int writeFaultsInjected() {
    return writeState().injected;
}

} // namespace harness

// Interposes write(2) for the whole process: the executable's definition comes first in
// symbol lookup, so Qt's file engine calls it too. Disarmed it only forwards.
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    using namespace harness;
    // Descriptors 0 to 2 always pass through, as do all writes while disarmed.
    WriteState& s = writeState();
    if (!s.armed.load(std::memory_order_relaxed) || fd <= 2 || !fdMatches(fd, s.pathPart))
        return realWrite()(fd, buffer, count);
    // Example: a budget of 100 and a write of 150 write at most 100 bytes and return that count;
    // the next write finds 0 left and fails with the armed errno.
    const qint64 left = s.budget.load();
    if (left <= 0) {
        ++s.injected;
        errno = s.error;
        return -1;
    }
    const size_t n = size_t(qMin<qint64>(left, qint64(count)));
    const ssize_t written = realWrite()(fd, buffer, n);
    // Only bytes really written come off the budget; a failed real write leaves it as it was.
    if (written > 0)
        s.budget -= written;
    return written;
}
