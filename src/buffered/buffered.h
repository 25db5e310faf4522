// bufferedWriter: a 64 KiB buffer in front of a destination, so that a page
// reaches its destination in large blocks. After a failed write the writer
// keeps the error and drops all further output.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

// Where a bufferedWriter's bytes go.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual Status write(std::string_view bytes) = 0;
};

// Appends to a string in memory; never fails.
class StringSink final : public Sink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  Status write(std::string_view bytes) override {
    out_.append(bytes);
    return {};
  }

 private:
  std::string& out_;
};

// Writes to an open file descriptor, retrying short writes.
class FdSink final : public Sink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  Status write(std::string_view bytes) override;

 private:
  int fd_;
};

// A writer's buffer kept from one writer to the next. Pages are rendered
// one after another, each through a writer of its own; a room lent to them
// saves a fresh 64 KiB for every page. Whoever starts a thread owns the
// room of its writers, so a room is used by one thread at a time.
class BufferRoom {
 public:
  BufferRoom() = default;
  BufferRoom(const BufferRoom&) = delete;
  BufferRoom& operator=(const BufferRoom&) = delete;

 private:
  friend class bufferedWriter;
  std::unique_ptr<char[]> buffer_;  // null while lent out, or before first use
};

class bufferedWriter {
 public:
  static constexpr size_t kBufferSize = 65536;

  // With a buffer of its own.
  explicit bufferedWriter(Sink& destination);
  // With the buffer of `room`, given back when the writer ends; the room
  // must outlive the writer.
  bufferedWriter(Sink& destination, BufferRoom& room);
  ~bufferedWriter();
  bufferedWriter(const bufferedWriter&) = delete;
  bufferedWriter& operator=(const bufferedWriter&) = delete;

  Status Write(std::string_view bytes) {
    // The common case, a piece that fits, stays inline: pages are written
    // in many small pieces.
    if (bytes.size() <= kBufferSize - used_ && !error_) {
      if (bytes.empty()) return {};  // its data may be null, which memcpy must not see
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return {};
    }
    return writeSlow(bytes);
  }
  Status WriteString(std::string_view text) { return Write(text); }
  Status Flush();

 private:
  Status writeSlow(std::string_view bytes);

  Sink& destination_;
  BufferRoom* room_ = nullptr;  // where the buffer goes back to, if anywhere
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  std::optional<Error> error_;
};

// newBufferedWriter(destination)
inline std::unique_ptr<bufferedWriter> newBufferedWriter(Sink& destination) {
  return std::make_unique<bufferedWriter>(destination);
}
