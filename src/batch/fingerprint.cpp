/*
 * Describes the data folder's databases by size, modification time and one counter from each
 * header, so that a later run can notice changes without reading whole files. A write-ahead log
 * beside a database gets a fingerprint of its own, since new data may sit there while the main
 * file stays the same. The first failure ends the walk and is returned. contentDigest does the
 * like for text in memory, from every byte.
 */
#include "batch/fingerprint.h"

#include <cerrno>

#include "base/platform.h"
#include "base/project_path.h"
#include "database/data_folder.h"

namespace {

// The big-endian 32-bit number at `offset` of the file's first bytes, or 0
// when the file is shorter.
Result<uint32_t> headerNumber(const std::string& path, size_t offset) {
  const int fd = platform::openForReading(path);
  if (fd < 0) return fail(path + ": " + platform::systemMessage(errno));
  // offset + 4 may not exceed these 32 bytes; the callers' offsets, 24 and 12, reach 28 and 16.
  unsigned char header[32] = {};
  size_t filled = 0;
  // A read may return fewer bytes than asked for, so the loop goes on from where the last one
  // ended until the number is complete or the file ends.
  while (filled < offset + 4) {
    const std::ptrdiff_t got =
        platform::readSome(fd, reinterpret_cast<char*>(header) + filled, offset + 4 - filled);
    if (got < 0) {
      // Saved first, because closing the file may change errno.
      const int err = errno;
      platform::closeFile(fd);
      return fail(path + ": " + platform::systemMessage(err));
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  platform::closeFile(fd);
  if (filled < offset + 4) return 0u;
  // Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would overflow
  // an int. The bytes 00 00 01 02 give 258.
  return (uint32_t{header[offset]} << 24) | (uint32_t{header[offset + 1]} << 16) |
         (uint32_t{header[offset + 2]} << 8) | uint32_t{header[offset + 3]};
}

Result<FileFingerprint> fingerprintFile(const std::string& path, size_t counterOffset) {
  const platform::FileStamp stamp = platform::fileStamp(path);
  if (stamp.error != 0) return fail(path + ": " + platform::systemMessage(stamp.error));
  Result<uint32_t> counter = headerNumber(path, counterOffset);
  if (!counter) return std::unexpected(counter.error());
  return FileFingerprint{stamp.size, stamp.modifiedNs, *counter};
}

}  // namespace

Result<std::vector<PlanDatabase>> fingerprintDataFolder(const std::string& folder) {
  Result<std::vector<std::string>> names = listDatabaseFiles(folder);
  if (!names)
    return std::unexpected(wrapError("error reading data folder " + folder, names.error()));
  std::vector<PlanDatabase> databases;
  for (const std::string& name : *names) {
    const std::string path = joinPath({folder, name});
    // The database header's file change counter.
    Result<FileFingerprint> file = fingerprintFile(path, 24);
    if (!file) return std::unexpected(file.error());
    PlanDatabase db{name, *file, std::nullopt};
    const std::string walPath = path + "-wal";
    const platform::FileStamp walStamp = platform::fileStamp(walPath);
    // A missing log is normal and leaves db.wal empty. Other errors fail the whole call, since the
    // log's state is then unknown.
    if (walStamp.error == 0) {
      // The WAL header's checkpoint sequence.
      Result<FileFingerprint> wal = fingerprintFile(walPath, 12);
      if (!wal) return std::unexpected(wal.error());
      db.wal = *wal;
    } else if (!platform::isMissingPathError(walStamp.error)) {
      return fail(walPath + ": " + platform::systemMessage(walStamp.error));
    }
    databases.push_back(std::move(db));
  }
  return databases;
}

// 64-bit FNV-1a: the XOR comes before the multiplication, which wraps modulo 2^64. Unsigned bytes
// keep the digest the same whether char is signed or not. Changing a constant or the order makes
// digests stored earlier stop matching.
uint64_t contentDigest(std::string_view content) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : content) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}
