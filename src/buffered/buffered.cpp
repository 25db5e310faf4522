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
    if (n == 0) return fail("short write");
    data += n;
    left -= static_cast<size_t>(n);
  }
  return {};
}

namespace {

// The buffer of the last writer this thread closed, for its next one: a
// page is rendered through a writer of its own, and a fresh 64 KiB for
// each page is an allocation the next page does not need.
std::unique_ptr<char[]>& spareBuffer() {
  thread_local std::unique_ptr<char[]> spare;
  return spare;
}

}  // namespace

bufferedWriter::bufferedWriter(Sink& destination)
    : destination_(destination), buffer_(std::move(spareBuffer())) {
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
}

bufferedWriter::~bufferedWriter() {
  std::unique_ptr<char[]>& spare = spareBuffer();
  if (!spare) spare = std::move(buffer_);
}

Status bufferedWriter::writeSlow(std::string_view bytes) {
  if (error_) return std::unexpected(*error_);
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
  used_ = 0;
  return {};
}
