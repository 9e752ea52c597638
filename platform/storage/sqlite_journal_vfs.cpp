#include "sqlite_journal_vfs.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace vx::storage::sqlite {

namespace {

// Sixteen journaled pages a write (a batch's journal is tens of megabytes). The system's
// layer writes at most 128 KiB at once: a larger write would fail as a full disk.
constexpr int kGather = 64 * 1024;

sqlite3_vfs* g_base = nullptr;

struct File {
    sqlite3_file base;   // ours: its methods below
    sqlite3_file* real;  // the system's, right after this struct
    char* gathered;      // a journal's writes not yet passed on; null for other files
    sqlite3_int64 from;  // where `gathered` goes in the file
    int length;          // bytes in `gathered`
    int failed;          // the first failed write of gathered bytes; SQLITE_OK while none
};

File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

int flush(File* f) {
    if (f->failed != SQLITE_OK) return f->failed;
    if (!f->gathered || f->length == 0) return SQLITE_OK;
    const int rc = f->real->pMethods->xWrite(f->real, f->gathered, f->length, f->from);
    f->length = 0;
    // The engine was told earlier that the dropped bytes were written. The data file
    // itself is written only after the journal's flush succeeded, so nothing needs them,
    // but the engine must not undo its transaction from a journal it believes whole: it
    // would put back the pages the journal holds and keep in its cache the changed ones
    // it lacks, and read that cache as the file from then on (a full disk during a purge
    // left every later batch finding a malformed index). So the journal fails from here
    // on, every read included; the engine then gives up its cache and reads the file,
    // which is as it was, again.
    if (rc != SQLITE_OK) f->failed = rc;
    return rc;
}

int xClose(sqlite3_file* p) {
    File* f = self(p);
    const int flushed = flush(f);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    delete[] f->gathered;
    f->gathered = nullptr;
    return flushed != SQLITE_OK ? flushed : rc;
}

int xRead(sqlite3_file* p, void* buf, int amt, sqlite3_int64 off) {
    File* f = self(p);
    // A failed journal answers its write's failure (a full disk, say): the engine tells
    // that as the cause of the rollback that could not read it.
    if (int rc = flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xRead(f->real, buf, amt, off);
}

int xWrite(sqlite3_file* p, const void* buf, int amt, sqlite3_int64 off) {
    File* f = self(p);
    if (!f->gathered) return f->real->pMethods->xWrite(f->real, buf, amt, off);
    if (f->failed != SQLITE_OK) return f->failed;
    if (f->length > 0 && (off != f->from + f->length || f->length + amt > kGather)) {
        // Not the next bytes (the header rewritten at the start), or no room left.
        if (int rc = flush(f); rc != SQLITE_OK) return rc;
    }
    if (amt > kGather) return f->real->pMethods->xWrite(f->real, buf, amt, off);
    if (f->length == 0) f->from = off;
    std::memcpy(f->gathered + f->length, buf, size_t(amt));
    f->length += amt;
    return SQLITE_OK;
}

int xTruncate(sqlite3_file* p, sqlite3_int64 size) {
    File* f = self(p);
    if (int rc = flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xTruncate(f->real, size);
}

int xSync(sqlite3_file* p, int flags) {
    File* f = self(p);
    if (int rc = flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int xFileSize(sqlite3_file* p, sqlite3_int64* size) {
    File* f = self(p);
    if (int rc = flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int xLock(sqlite3_file* p, int level) {
    File* f = self(p);
    return f->real->pMethods->xLock(f->real, level);
}

int xUnlock(sqlite3_file* p, int level) {
    File* f = self(p);
    return f->real->pMethods->xUnlock(f->real, level);
}

int xCheckReservedLock(sqlite3_file* p, int* out) {
    File* f = self(p);
    return f->real->pMethods->xCheckReservedLock(f->real, out);
}

int xFileControl(sqlite3_file* p, int op, void* arg) {
    File* f = self(p);
    if (f->failed == SQLITE_OK)
        if (int rc = flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

int xSectorSize(sqlite3_file* p) {
    File* f = self(p);
    return f->real->pMethods->xSectorSize(f->real);
}

int xDeviceCharacteristics(sqlite3_file* p) {
    File* f = self(p);
    return f->real->pMethods->xDeviceCharacteristics(f->real);
}

int xShmMap(sqlite3_file* p, int page, int size, int extend, void volatile** out) {
    File* f = self(p);
    return f->real->pMethods->xShmMap(f->real, page, size, extend, out);
}

int xShmLock(sqlite3_file* p, int offset, int n, int flags) {
    File* f = self(p);
    return f->real->pMethods->xShmLock(f->real, offset, n, flags);
}

void xShmBarrier(sqlite3_file* p) {
    File* f = self(p);
    f->real->pMethods->xShmBarrier(f->real);
}

int xShmUnmap(sqlite3_file* p, int deleteFlag) {
    File* f = self(p);
    return f->real->pMethods->xShmUnmap(f->real, deleteFlag);
}

int xFetch(sqlite3_file* p, sqlite3_int64 off, int amt, void** out) {
    File* f = self(p);
    if (int rc = flush(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFetch(f->real, off, amt, out);
}

int xUnfetch(sqlite3_file* p, sqlite3_int64 off, void* ptr) {
    File* f = self(p);
    return f->real->pMethods->xUnfetch(f->real, off, ptr);
}

// One table per version of the system's methods, so that the engine asks ours for no
// more than the system's file can do.
sqlite3_io_methods g_methods[3];

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* p, int flags, int* outFlags) {
    File* f = self(p);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->gathered = nullptr;
    f->from = 0;
    f->length = 0;
    f->failed = SQLITE_OK;
    p->pMethods = nullptr;
    const int rc = g_base->xOpen(g_base, name, f->real, flags, outFlags);
    if (!f->real->pMethods) return rc;
    // Even a failed open may leave a file to close.
    const int version = f->real->pMethods->iVersion;
    p->pMethods = &g_methods[version < 1 ? 0 : version > 3 ? 2 : version - 1];
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_JOURNAL)) f->gathered = new char[kGather];
    return rc;
}

// The rest of the system's calls, as they are.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return g_base->xDelete(g_base, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_base->xAccess(g_base, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_base->xFullPathname(g_base, name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void xDlError(sqlite3_vfs*, int n, char* out) { g_base->xDlError(g_base, n, out); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* name))(void) {
    return g_base->xDlSym(g_base, h, name);
}
void xDlClose(sqlite3_vfs*, void* h) { g_base->xDlClose(g_base, h); }
int xRandomness(sqlite3_vfs*, int n, char* out) { return g_base->xRandomness(g_base, n, out); }
int xSleep(sqlite3_vfs*, int us) { return g_base->xSleep(g_base, us); }
int xCurrentTime(sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); }
int xGetLastError(sqlite3_vfs*, int n, char* out) {
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, n, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_base->xCurrentTimeInt64(g_base, out);
}

sqlite3_vfs g_vfs;

}  // namespace

const char* journalVfsName() {
    static std::once_flag once;
    static const char* name = nullptr;
    std::call_once(once, [] {
        g_base = sqlite3_vfs_find(nullptr);
        if (!g_base) return;
        for (int v = 1; v <= 3; ++v) {
            sqlite3_io_methods& m = g_methods[v - 1];
            m = {};
            m.iVersion = v;
            m.xClose = xClose;
            m.xRead = xRead;
            m.xWrite = xWrite;
            m.xTruncate = xTruncate;
            m.xSync = xSync;
            m.xFileSize = xFileSize;
            m.xLock = xLock;
            m.xUnlock = xUnlock;
            m.xCheckReservedLock = xCheckReservedLock;
            m.xFileControl = xFileControl;
            m.xSectorSize = xSectorSize;
            m.xDeviceCharacteristics = xDeviceCharacteristics;
            if (v >= 2) {
                m.xShmMap = xShmMap;
                m.xShmLock = xShmLock;
                m.xShmBarrier = xShmBarrier;
                m.xShmUnmap = xShmUnmap;
            }
            if (v >= 3) {
                m.xFetch = xFetch;
                m.xUnfetch = xUnfetch;
            }
        }
        g_vfs = {};
        g_vfs.iVersion = g_base->iVersion < 2 ? g_base->iVersion : 2;
        g_vfs.szOsFile = int(sizeof(File)) + g_base->szOsFile;
        g_vfs.mxPathname = g_base->mxPathname;
        g_vfs.zName = "vx-journal";
        g_vfs.xOpen = xOpen;
        g_vfs.xDelete = xDelete;
        g_vfs.xAccess = xAccess;
        g_vfs.xFullPathname = xFullPathname;
        g_vfs.xDlOpen = xDlOpen;
        g_vfs.xDlError = xDlError;
        g_vfs.xDlSym = xDlSym;
        g_vfs.xDlClose = xDlClose;
        g_vfs.xRandomness = xRandomness;
        g_vfs.xSleep = xSleep;
        g_vfs.xCurrentTime = xCurrentTime;
        g_vfs.xGetLastError = xGetLastError;
        if (g_vfs.iVersion >= 2) g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
        if (sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK) name = g_vfs.zName;
    });
    return name;
}

}  // namespace vx::storage::sqlite
