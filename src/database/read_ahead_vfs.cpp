#include "database/read_ahead_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Big enough to turn dozens of page reads into one, small enough that a
// block read in vain costs little.
constexpr sqlite3_int64 kBlockSize = 256 * 1024;
// A miss this close after the last block is taken for reading on.
constexpr sqlite3_int64 kSequentialReach = 4 * kBlockSize;
// How far past its reader the file is read while the reader waits: more
// than a consumer takes between two waits (a site's rows, in the export).
constexpr sqlite3_int64 kIdleReach = 32 * 1024 * 1024;

struct ReadAheadFile {
  sqlite3_file base;  // first, as the library expects
  sqlite3_file* real;
  bool readAhead;       // main database files only
  char* block;          // kBlockSize bytes once used
  sqlite3_int64 start;  // file offset of block[0]
  sqlite3_int64 valid;  // bytes of block that hold file data
  sqlite3_int64 lastMissEnd;
  sqlite3_int64 warmedEnd;  // the file is read up to here while idle
};

sqlite3_vfs* g_real = nullptr;

sqlite3_file* realOf(sqlite3_file* file) { return reinterpret_cast<ReadAheadFile*>(file)->real; }

void dropBlock(ReadAheadFile* f) {
  f->valid = 0;
  f->lastMissEnd = -1;
}

int raClose(sqlite3_file* file) {
  auto* f = reinterpret_cast<ReadAheadFile*>(file);
  const int rc = f->real->pMethods->xClose(f->real);
  sqlite3_free(f->block);
  f->block = nullptr;
  return rc;
}

int raRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  auto* f = reinterpret_cast<ReadAheadFile*>(file);
  sqlite3_file* real = f->real;
  if (!f->readAhead || amount <= 0 || amount > kBlockSize) {
    return real->pMethods->xRead(real, out, amount, offset);
  }
  const auto inBlock = [&] { return offset >= f->start && offset + amount <= f->start + f->valid; };
  if (!inBlock()) {
    // Only a reader moving forward gets a block; other reads go straight on.
    const bool sequential = f->lastMissEnd >= 0 && offset >= f->lastMissEnd - kBlockSize &&
                            offset <= f->lastMissEnd + kSequentialReach;
    f->lastMissEnd = offset + amount;
    if (!sequential) return real->pMethods->xRead(real, out, amount, offset);
    if (f->block == nullptr) {
      f->block = static_cast<char*>(sqlite3_malloc64(kBlockSize));
      if (f->block == nullptr) return real->pMethods->xRead(real, out, amount, offset);
    }
    f->valid = 0;
    f->start = offset;
    sqlite3_int64 size = 0;
    if (real->pMethods->xFileSize(real, &size) == SQLITE_OK && size > offset) {
      const sqlite3_int64 length = size - offset < kBlockSize ? size - offset : kBlockSize;
      if (real->pMethods->xRead(real, f->block, static_cast<int>(length), offset) == SQLITE_OK) {
        f->valid = length;
      }
    }
    // Short of the file's end, or a read that failed: the file answers.
    if (!inBlock()) return real->pMethods->xRead(real, out, amount, offset);
    f->lastMissEnd = f->start + f->valid;
  }
  std::memcpy(out, f->block + (offset - f->start), static_cast<size_t>(amount));
  return SQLITE_OK;
}

int raWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  dropBlock(reinterpret_cast<ReadAheadFile*>(file));
  return realOf(file)->pMethods->xWrite(realOf(file), data, amount, offset);
}

int raTruncate(sqlite3_file* file, sqlite3_int64 size) {
  dropBlock(reinterpret_cast<ReadAheadFile*>(file));
  return realOf(file)->pMethods->xTruncate(realOf(file), size);
}

int raSync(sqlite3_file* file, int flags) {
  return realOf(file)->pMethods->xSync(realOf(file), flags);
}

int raFileSize(sqlite3_file* file, sqlite3_int64* size) {
  return realOf(file)->pMethods->xFileSize(realOf(file), size);
}

// Another process may change the file while no lock is held, so a block
// never outlives a change of lock.
int raLock(sqlite3_file* file, int level) {
  dropBlock(reinterpret_cast<ReadAheadFile*>(file));
  return realOf(file)->pMethods->xLock(realOf(file), level);
}

int raUnlock(sqlite3_file* file, int level) {
  dropBlock(reinterpret_cast<ReadAheadFile*>(file));
  return realOf(file)->pMethods->xUnlock(realOf(file), level);
}

int raCheckReservedLock(sqlite3_file* file, int* result) {
  return realOf(file)->pMethods->xCheckReservedLock(realOf(file), result);
}

int raFileControl(sqlite3_file* file, int op, void* arg) {
  return realOf(file)->pMethods->xFileControl(realOf(file), op, arg);
}

int raSectorSize(sqlite3_file* file) { return realOf(file)->pMethods->xSectorSize(realOf(file)); }

int raDeviceCharacteristics(sqlite3_file* file) {
  return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}

int raShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, out);
}

int raShmLock(sqlite3_file* file, int offset, int n, int flags) {
  // Locks of the shared index mark WAL transactions, as file locks do.
  dropBlock(reinterpret_cast<ReadAheadFile*>(file));
  return realOf(file)->pMethods->xShmLock(realOf(file), offset, n, flags);
}

void raShmBarrier(sqlite3_file* file) { realOf(file)->pMethods->xShmBarrier(realOf(file)); }

int raShmUnmap(sqlite3_file* file, int deleteFlag) {
  return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
}

int raFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return realOf(file)->pMethods->xFetch(realOf(file), offset, amount, out);
}

int raUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return realOf(file)->pMethods->xUnfetch(realOf(file), offset, page);
}

// Offers the layer's methods up to the version the real file offers.
sqlite3_io_methods methodsFor(int version) {
  sqlite3_io_methods methods{};
  methods.iVersion = version;
  methods.xClose = raClose;
  methods.xRead = raRead;
  methods.xWrite = raWrite;
  methods.xTruncate = raTruncate;
  methods.xSync = raSync;
  methods.xFileSize = raFileSize;
  methods.xLock = raLock;
  methods.xUnlock = raUnlock;
  methods.xCheckReservedLock = raCheckReservedLock;
  methods.xFileControl = raFileControl;
  methods.xSectorSize = raSectorSize;
  methods.xDeviceCharacteristics = raDeviceCharacteristics;
  if (version >= 2) {
    methods.xShmMap = raShmMap;
    methods.xShmLock = raShmLock;
    methods.xShmBarrier = raShmBarrier;
    methods.xShmUnmap = raShmUnmap;
  }
  if (version >= 3) {
    methods.xFetch = raFetch;
    methods.xUnfetch = raUnfetch;
  }
  return methods;
}

const sqlite3_io_methods kMethods[] = {methodsFor(1), methodsFor(2), methodsFor(3)};

int raOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* f = reinterpret_cast<ReadAheadFile*>(file);
  std::memset(f, 0, sizeof *f);
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  f->readAhead = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  dropBlock(f);
  const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
  // The library closes a file whose methods are set, even after an error.
  if (f->real->pMethods != nullptr) {
    const int version = f->real->pMethods->iVersion;
    f->base.pMethods = &kMethods[version < 1 ? 0 : (version > 3 ? 2 : version - 1)];
  }
  return rc;
}

int raDelete(sqlite3_vfs*, const char* name, int syncDir) {
  return g_real->xDelete(g_real, name, syncDir);
}

int raAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
  return g_real->xAccess(g_real, name, flags, result);
}

int raFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_real->xFullPathname(g_real, name, size, out);
}

void* raDlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }

void raDlError(sqlite3_vfs*, int size, char* out) { g_real->xDlError(g_real, size, out); }

void (*raDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
  return g_real->xDlSym(g_real, handle, symbol);
}

void raDlClose(sqlite3_vfs*, void* handle) { g_real->xDlClose(g_real, handle); }

int raRandomness(sqlite3_vfs*, int size, char* out) {
  return g_real->xRandomness(g_real, size, out);
}

int raSleep(sqlite3_vfs*, int microseconds) { return g_real->xSleep(g_real, microseconds); }

int raCurrentTime(sqlite3_vfs*, double* now) { return g_real->xCurrentTime(g_real, now); }

int raGetLastError(sqlite3_vfs*, int size, char* out) {
  return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, out) : 0;
}

int raCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
  return g_real->xCurrentTimeInt64(g_real, now);
}

constexpr char kName[] = "snipsite-read-ahead";
sqlite3_vfs g_vfs{};

}  // namespace

void readAheadWhileIdle(sqlite3* db, ReadAheadScratch& scratch) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr || file->pMethods->xRead != raRead) {
    return;
  }
  auto* f = reinterpret_cast<ReadAheadFile*>(file);
  // The block last read tells where the reader is, also once a change of
  // lock has dropped its contents.
  if (!f->readAhead || f->block == nullptr) return;
  sqlite3_file* real = f->real;
  sqlite3_int64 size = 0;
  if (real->pMethods->xFileSize(real, &size) != SQLITE_OK) return;
  const sqlite3_int64 from = std::max(f->start + f->valid, f->warmedEnd);
  const sqlite3_int64 to = std::min(f->start + f->valid + kIdleReach, size);
  // Read into a block of its own: the reader's block stays as it is.
  if (!scratch.block) scratch.block.reset(new (std::nothrow) char[kBlockSize]);
  if (!scratch.block) return;
  for (sqlite3_int64 at = from; at < to; at += kBlockSize) {
    const sqlite3_int64 length = std::min(kBlockSize, to - at);
    if (real->pMethods->xRead(real, scratch.block.get(), static_cast<int>(length), at) != SQLITE_OK)
      break;
    f->warmedEnd = at + length;
  }
}

const char* readAheadVfsName() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_real = sqlite3_vfs_find(nullptr);
    if (g_real == nullptr) return;
    g_vfs.iVersion = g_real->iVersion >= 2 ? 2 : 1;
    g_vfs.szOsFile = static_cast<int>(sizeof(ReadAheadFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = kName;
    g_vfs.xOpen = raOpen;
    g_vfs.xDelete = raDelete;
    g_vfs.xAccess = raAccess;
    g_vfs.xFullPathname = raFullPathname;
    g_vfs.xDlOpen = raDlOpen;
    g_vfs.xDlError = raDlError;
    g_vfs.xDlSym = raDlSym;
    g_vfs.xDlClose = raDlClose;
    g_vfs.xRandomness = raRandomness;
    g_vfs.xSleep = raSleep;
    g_vfs.xCurrentTime = raCurrentTime;
    g_vfs.xGetLastError = raGetLastError;
    g_vfs.xCurrentTimeInt64 = raCurrentTimeInt64;
    if (sqlite3_vfs_register(&g_vfs, 0) != SQLITE_OK) g_real = nullptr;
  });
  // Without the layer, the default one does the same work page by page.
  return g_real != nullptr ? kName : nullptr;
}
