/*
 * Puts a wrapper VFS in front of SQLite's default one, so code that opens a database without
 * naming a VFS goes through it unchanged. SQLite calls open(), which opens the real file behind a
 * wrapper and hands SQLite the table from methods(); its entries forward to the real file, with
 * writes and shared-memory mapping first consulting the settings. Those settings are one static
 * State for the process, so a change also reaches files already open. Build the object before
 * opening the database under test: connections opened earlier keep talking to the real VFS.
 */
#pragma once
// A file system for SQLite that fails on purpose, put in front of the real one while it lives:
// a full disk (writes fail with SQLITE_FULL, a fresh shared-memory index cannot be made), a failing
// card (the next n writes fail with an I/O error or a full disk, then writes work again), or the
// process killed at its n-th write, before the bytes reach the file.
#include <signal.h>
#include <sqlite3.h>

#include <cstring>

class FaultyDisk {
public:
    FaultyDisk() {
        // One instance at a time: a second would find this wrapper as the default VFS and forward
        // to itself without end.
        State& s = state();
        s.real = sqlite3_vfs_find(nullptr);
        s.vfs = {};
        // Version 2 covers the fields up to xCurrentTimeInt64; SQLite does not look at the later
        // system-call hooks, which stay null.
        s.vfs.iVersion = 2;
        // SQLite allocates this many bytes per open file: our File first, then the real VFS's own
        // file object right behind it.
        s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
        s.vfs.mxPathname = s.real->mxPathname;
        s.vfs.zName = "faulty-disk";
        s.vfs.xOpen = open;
        s.vfs.xDelete = [](sqlite3_vfs*, const char* n, int d) { return real()->xDelete(real(), n, d); };
        s.vfs.xAccess = [](sqlite3_vfs*, const char* n, int f, int* o) { return real()->xAccess(real(), n, f, o); };
        s.vfs.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
            return real()->xFullPathname(real(), n, size, out);
        };
        s.vfs.xDlOpen = [](sqlite3_vfs*, const char* n) { return real()->xDlOpen(real(), n); };
        s.vfs.xDlError = [](sqlite3_vfs*, int n, char* out) { real()->xDlError(real(), n, out); };
        s.vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* n) { return real()->xDlSym(real(), h, n); };
        s.vfs.xDlClose = [](sqlite3_vfs*, void* h) { real()->xDlClose(real(), h); };
        s.vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return real()->xRandomness(real(), n, out); };
        s.vfs.xSleep = [](sqlite3_vfs*, int us) { return real()->xSleep(real(), us); };
        s.vfs.xCurrentTime = [](sqlite3_vfs*, double* t) { return real()->xCurrentTime(real(), t); };
        s.vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return real()->xGetLastError(real(), n, out); };
        s.vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) { return real()->xCurrentTimeInt64(real(), t); };
        // The state outlives each instance, so settings left by an earlier one are cleared here.
        // failCode needs no reset, as failWrites() sets it along with the count.
        s.full = false;
        s.writesUntilKill = -1;
        s.writesToFail = 0;
        sqlite3_vfs_register(&s.vfs, 1);
    }
    ~FaultyDisk() {
        sqlite3_vfs_unregister(&state().vfs);
        // Names the real VFS as default again, rather than leaving the choice to SQLite after the
        // unregister.
        sqlite3_vfs_register(state().real, 1);
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    void setFull(bool full) { state().full = full; }
    // The next n writes fail with `code` (SQLITE_IOERR_WRITE for EIO, SQLITE_FULL for ENOSPC).
    void failWrites(int n, int code) {
        // Replaces whatever was left of an earlier count; it does not add to it.
        state().writesToFail = n;
        state().failCode = code;
    }
    int writesLeftToFail() const { return state().writesToFail; }
    // The n-th write from now (1 for the next) kills the process instead.
    void killAtWrite(int n) { state().writesUntilKill = n; }

private:
    struct File {
        // Must stay the first member: SQLite's sqlite3_file pointer is cast straight to File.
        sqlite3_file base;
        sqlite3_file* real;
    };
    struct State {
        sqlite3_vfs* real = nullptr;
        sqlite3_vfs vfs{};
        sqlite3_io_methods methods{};
        bool full = false;
        // Zero or less means no kill is armed.
        int writesUntilKill = -1;
        int writesToFail = 0;
        int failCode = SQLITE_IOERR_WRITE;
    };
    // The callbacks are plain C function pointers and cannot capture an object, so they reach the
    // settings through this static.
    static State& state() {
        static State s;
        return s;
    }
    static sqlite3_vfs* real() { return state().real; }
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static const sqlite3_io_methods* io(sqlite3_file* f) { return inner(f)->pMethods; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        File* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        std::memset(f->real, 0, static_cast<size_t>(real()->szOsFile));
        const int rc = real()->xOpen(real(), name, f->real, flags, outFlags);
        // After a failed open SQLite still calls xClose if pMethods is set, so null keeps it away
        // from a file that never opened.
        f->base.pMethods = rc == SQLITE_OK ? methods() : nullptr;
        return rc;
    }

    static const sqlite3_io_methods* methods() {
        // Refilled with the same values at each open, so files already using the table are not
        // disturbed.
        sqlite3_io_methods& m = state().methods;
        m.iVersion = 3;
        m.xClose = [](sqlite3_file* f) { return io(f)->xClose(inner(f)); };
        m.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return io(f)->xRead(inner(f), b, n, o); };
        m.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            State& s = state();
            // Counts every write, even one about to fail below. With killAtWrite(2) the first
            // write takes the count to 1 and goes on; the second takes it to 0 and dies here.
            if (s.writesUntilKill > 0 && --s.writesUntilKill == 0) raise(SIGKILL);
            // Tested before the countdown, so writes refused by a full disk leave writesToFail as
            // it was.
            if (s.full) return SQLITE_FULL;
            if (s.writesToFail > 0) {
                --s.writesToFail;
                return s.failCode;
            }
            return io(f)->xWrite(inner(f), b, n, o);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return io(f)->xTruncate(inner(f), size); };
        m.xSync = [](sqlite3_file* f, int flags) { return io(f)->xSync(inner(f), flags); };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return io(f)->xFileSize(inner(f), size); };
        m.xLock = [](sqlite3_file* f, int level) { return io(f)->xLock(inner(f), level); };
        m.xUnlock = [](sqlite3_file* f, int level) { return io(f)->xUnlock(inner(f), level); };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) { return io(f)->xCheckReservedLock(inner(f), out); };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) { return io(f)->xFileControl(inner(f), op, arg); };
        m.xSectorSize = [](sqlite3_file* f) { return io(f)->xSectorSize(inner(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) { return io(f)->xDeviceCharacteristics(inner(f)); };
        m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            // A nonzero extend asks for the region to be created if missing, which needs space.
            // Mapping without it still goes through.
            if (state().full && extend) return SQLITE_IOERR_SHMSIZE;
            return io(f)->xShmMap(inner(f), page, size, extend, out);
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) { return io(f)->xShmLock(inner(f), offset, n, flags); };
        m.xShmBarrier = [](sqlite3_file* f) { io(f)->xShmBarrier(inner(f)); };
        m.xShmUnmap = [](sqlite3_file* f, int del) { return io(f)->xShmUnmap(inner(f), del); };
        m.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) { return io(f)->xFetch(inner(f), o, n, out); };
        m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return io(f)->xUnfetch(inner(f), o, p); };
        return &m;
    }
};
