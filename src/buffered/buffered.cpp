/*
 * Gathers small writes in a fixed buffer and passes them to a Sink in blocks; FdSink sends these
 * to a file descriptor. Write handles pieces that fit, writeSlow the rest, and Flush empties the
 * buffer. The first failed write is kept in error_ and returned by every later call.
 */
#include "buffered/buffered.h"

#include <cerrno>
#include <cstring>

#include "base/platform.h"

Status FdSink::write(std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const std::ptrdiff_t n = platform::writeSome(fd_, data, left);
    if (n < 0) return fail(platform::systemMessage(errno));
    // A result of 0 sets no errno and, if retried, could keep the loop running forever.
    if (n == 0) return fail("short write");
    data += n;
    left -= static_cast<size_t>(n);
  }
  return {};
}

bufferedWriter::bufferedWriter(Sink& destination)
    : destination_(destination), buffer_(new char[kBufferSize]) {}

// Takes the buffer out of the room, which leaves null behind; finding null there, the writer
// allocates its own.
bufferedWriter::bufferedWriter(Sink& destination, BufferRoom& room)
    : destination_(destination), room_(&room), buffer_(std::move(room.buffer_)) {
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
}

// Does not flush: bytes still buffered are lost unless the caller called Flush before.
bufferedWriter::~bufferedWriter() {
  // Two writers alive over one room at once: the second allocated its own
  // buffer, and only one of the two goes back.
  if (room_ != nullptr && !room_->buffer_) room_->buffer_ = std::move(buffer_);
}

Status bufferedWriter::writeSlow(std::string_view bytes) {
  if (error_) return std::unexpected(*error_);
  // With 65000 bytes buffered, a piece of 1000 first adds 536 to fill the buffer, which is
  // flushed, and the other 464 stay buffered.
  while (bytes.size() > kBufferSize - used_) {
    if (used_ == 0) {
      // Nothing buffered: a large block goes straight through.
      Status status = destination_.write(bytes);
      if (!status) error_ = status.error();
      return status;
    }
    const size_t room = kBufferSize - used_;
    std::memcpy(buffer_.get() + used_, bytes.data(), room);
    used_ += room;
    bytes.remove_prefix(room);
    Status status = Flush();
    if (!status) return status;
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  return {};
}

Status bufferedWriter::Flush() {
  if (error_) return std::unexpected(*error_);
  if (used_ == 0) return {};
  Status status = destination_.write(std::string_view(buffer_.get(), used_));
  if (!status) {
    error_ = status.error();
    return status;
  }
  // Reset only after a successful write.
  used_ = 0;
  return {};
}
