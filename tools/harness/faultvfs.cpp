#include "tools/harness/faultvfs.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

namespace harness {
namespace {

// ---- SQLite VFS ------------------------------------------------------------------------------

constexpr int kPathLimit = 4096;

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

std::atomic<MainWriteHook> mainWriteHook{nullptr};
std::atomic<long> mainWrites{0};

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultVfs;

// A file of the fault VFS: the wrapped file of the real VFS follows this struct in the
// memory SQLite allocates (szOsFile covers both).
struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;
    char path[kPathLimit];
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->real;
}

// Counts a call of `op` on `f` and answers the error code to return, or SQLITE_OK.
int injected(sqlite3_file* f, FileOp op) {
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

int xClose(sqlite3_file* f) {
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), buf, n, offset);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 offset) {
    const FaultFile* file = reinterpret_cast<FaultFile*>(f);
    if (file->mainDb) {
        const long count = ++mainWrites;
        if (MainWriteHook hook = mainWriteHook.load())
            hook(file->path, count);
    }
    if (const int rc = injected(f, FileOp::Write))
        return rc;
    return real(f)->pMethods->xWrite(real(f), buf, n, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (const int rc = injected(f, FileOp::Truncate))
        return rc;
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    if (const int rc = injected(f, FileOp::Sync))
        return rc;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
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
    return real(f)->pMethods->xFetch(real(f), offset, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), offset, p);
}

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

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    FaultFile* file = reinterpret_cast<FaultFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    std::snprintf(file->path, sizeof file->path, "%s", name ? name : "");
    const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
    // xClose is called even after a failed open when pMethods is set; the wrapped file's own
    // pMethods tells xClose whether there is anything to close.
    file->base.pMethods = &kMethods;
    return rc;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return realVfs->xDelete(realVfs, name, syncDir);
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
int vfsGetLastError(sqlite3_vfs*, int n, char* out) {
    return realVfs->xGetLastError ? realVfs->xGetLastError(realVfs, n, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return realVfs->xCurrentTimeInt64(realVfs, out);
}

// ---- write(2) ------------------------------------------------------------------------------

struct WriteState {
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

WriteFn realWrite() {
    static const WriteFn fn = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    return fn;
}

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
    std::call_once(once, [] {
        sqlite3_initialize();
        realVfs = sqlite3_vfs_find(nullptr);
        faultVfs = sqlite3_vfs{};
        faultVfs.iVersion = 2;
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

void armVfsFault(const VfsFault& fault) {
    FaultState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fault = fault;
    s.injected = 0;
    s.calls[0] = s.calls[1] = s.calls[2] = 0;
    s.armed = true;
}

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

void setMainWriteHook(MainWriteHook hook) {
    mainWriteHook = hook;
}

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
    WriteState& s = writeState();
    if (!s.armed.load(std::memory_order_relaxed) || fd <= 2 || !fdMatches(fd, s.pathPart))
        return realWrite()(fd, buffer, count);
    const qint64 left = s.budget.load();
    if (left <= 0) {
        ++s.injected;
        errno = s.error;
        return -1;
    }
    const size_t n = size_t(qMin<qint64>(left, qint64(count)));
    const ssize_t written = realWrite()(fd, buffer, n);
    if (written > 0)
        s.budget -= written;
    return written;
}
