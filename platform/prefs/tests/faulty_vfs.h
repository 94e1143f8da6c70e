#pragma once
// A fault-injection seam under the preference store, for tests only: an SQLite file layer that
// passes everything to the real one but counts every write, truncation and sync of a database,
// log or journal file, and at a chosen one either kills the process just before it (as a crash
// or a power cut would stop the game) or makes it fail with an I/O error (a full or broken disk).
//
// Install it before the store is opened; it becomes SQLite's default file layer.
#include <sqlite3.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace voltrix::test {

class FaultyVfs {
 public:
  /// Write points (writes, truncations and syncs) seen since the last Install.
  static long Count() { return State().count; }
  /// Makes `faultyVfs` the default layer; from write point `killAt` (counted from 1) the process
  /// is killed before it, and write point `failAt` fails with SQLITE_IOERR. -1: never.
  static void Install(long killAt, long failAt = -1) {
    Shared& s = State();
    s.killAt = killAt;
    s.failAt = failAt;
    s.count = 0;
    if (s.vfs.zName == nullptr) {
      s.real = sqlite3_vfs_find(nullptr);
      s.vfs = *s.real;
      s.vfs.zName = "faulty";
      s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.real->szOsFile;
      s.vfs.pAppData = s.real;
      s.vfs.xOpen = Open;
      s.vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return Real()->xDelete(Real(), name, sync); };
      s.vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
        return Real()->xAccess(Real(), name, flags, out);
      };
      s.vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
        return Real()->xFullPathname(Real(), name, n, out);
      };
      s.vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return Real()->xRandomness(Real(), n, out); };
      s.vfs.xSleep = [](sqlite3_vfs*, int us) { return Real()->xSleep(Real(), us); };
      s.vfs.xCurrentTime = [](sqlite3_vfs*, double* now) { return Real()->xCurrentTime(Real(), now); };
      s.vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return Real()->xGetLastError(Real(), n, out); };
      s.vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* now) {
        return Real()->xCurrentTimeInt64(Real(), now);
      };
      s.vfs.xDlOpen = nullptr;
      s.vfs.xDlError = nullptr;
      s.vfs.xDlSym = nullptr;
      s.vfs.xDlClose = nullptr;
      s.vfs.xSetSystemCall = nullptr;
      s.vfs.xGetSystemCall = nullptr;
      s.vfs.xNextSystemCall = nullptr;
    }
    sqlite3_vfs_register(&s.vfs, 1);
  }
  /// From now on, the `n`th write point from here (1 = the next) fails with an I/O error.
  static void FailAfter(long n) { State().failAt = State().count + n; }
  /// From now on, the process is killed just before the `n`th write point from here.
  static void KillAfter(long n) { State().killAt = State().count + n; }
  /// Puts the real layer back as the default.
  static void Uninstall() {
    Shared& s = State();
    if (s.vfs.zName == nullptr) return;
    sqlite3_vfs_unregister(&s.vfs);
    sqlite3_vfs_register(s.real, 1);
    s.killAt = s.failAt = -1;
  }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool counted;
  };
  struct Shared {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    long killAt = -1;
    long failAt = -1;
    long count = 0;
  };
  static Shared& State() {
    static Shared shared;
    return shared;
  }
  static sqlite3_vfs* Real() { return State().real; }
  static sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  // SQLITE_OK to go on, or the error the write point fails with.
  static int Point(sqlite3_file* f) {
    if (!reinterpret_cast<File*>(f)->counted) return SQLITE_OK;
    Shared& s = State();
    const long n = ++s.count;
    if (s.killAt > 0 && n >= s.killAt) ::kill(::getpid(), SIGKILL);
    if (n == s.failAt) return SQLITE_IOERR_WRITE;
    return SQLITE_OK;
  }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    std::memset(file, 0, sizeof(File));
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->counted = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
    const int code = Real()->xOpen(Real(), name, file->real, flags, outFlags);
    file->base.pMethods = file->real->pMethods != nullptr ? &kMethods : nullptr;
    return code;
  }

  static constexpr sqlite3_io_methods kMethods = {
      3,
      [](sqlite3_file* f) { return Inner(f)->pMethods->xClose(Inner(f)); },
      [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return Inner(f)->pMethods->xRead(Inner(f), out, n, at); },
      [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
        if (const int fault = Point(f); fault != SQLITE_OK) return fault;
        return Inner(f)->pMethods->xWrite(Inner(f), in, n, at);
      },
      [](sqlite3_file* f, sqlite3_int64 size) {
        if (const int fault = Point(f); fault != SQLITE_OK) return fault;
        return Inner(f)->pMethods->xTruncate(Inner(f), size);
      },
      [](sqlite3_file* f, int flags) {
        if (const int fault = Point(f); fault != SQLITE_OK) return SQLITE_IOERR_FSYNC;
        return Inner(f)->pMethods->xSync(Inner(f), flags);
      },
      [](sqlite3_file* f, sqlite3_int64* size) { return Inner(f)->pMethods->xFileSize(Inner(f), size); },
      [](sqlite3_file* f, int lock) { return Inner(f)->pMethods->xLock(Inner(f), lock); },
      [](sqlite3_file* f, int lock) { return Inner(f)->pMethods->xUnlock(Inner(f), lock); },
      [](sqlite3_file* f, int* out) { return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return Inner(f)->pMethods->xFileControl(Inner(f), op, arg); },
      [](sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); },
      [](sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); },
      [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return Inner(f)->pMethods->xShmMap(Inner(f), region, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) { return Inner(f)->pMethods->xShmLock(Inner(f), offset, n, flags); },
      [](sqlite3_file* f) { Inner(f)->pMethods->xShmBarrier(Inner(f)); },
      [](sqlite3_file* f, int remove) { return Inner(f)->pMethods->xShmUnmap(Inner(f), remove); },
      [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return Inner(f)->pMethods->xFetch(Inner(f), at, n, out); },
      [](sqlite3_file* f, sqlite3_int64 at, void* p) { return Inner(f)->pMethods->xUnfetch(Inner(f), at, p); },
  };
};

}  // namespace voltrix::test
