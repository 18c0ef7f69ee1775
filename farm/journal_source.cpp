#include "farm/journal_source.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "farm/journal_format.hpp"

namespace farm::journal {

namespace {

// A read brings this much of the file at a time, from a multiple of read_alignment: a
// window always ends on a page boundary, so that the page after it is not in the cache
// when the next window asks whether a hole begins there. A record never needs a second
// read.
constexpr std::size_t read_alignment = std::size_t{64} << 10;
constexpr std::size_t window_capacity = (std::size_t{1} << 20) + 2 * read_alignment;
static_assert(window_capacity - read_alignment >= max_frame_bytes && read_alignment % 4096 == 0);

}  // namespace

// Without read-ahead: pages the kernel reads ahead of a window stay in its cache, and
// there they make space reserved ahead and never written (an unwritten extent) count as
// data, so that the next window would read it instead of skipping it.
file_source::file_source(int fd, std::size_t size)
    : fd_(fd), size_(size), window_(std::min(window_capacity, size)) {
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
}

std::span<const std::byte> file_source::bytes_from(std::size_t offset) {
  if (offset >= size_) return {};
  const std::size_t wanted = std::min(max_frame_bytes, size_ - offset);
  const bool in_window = offset >= window_start_ && offset - window_start_ + wanted <= window_bytes_;
  if (!in_window) {
    window_start_ = offset - offset % read_alignment;
    window_bytes_ = 0;
    const std::size_t to_read = std::min(window_.size(), size_ - window_start_);
    while (window_bytes_ < to_read) {
      const ssize_t n = ::pread(fd_, window_.data() + window_bytes_, to_read - window_bytes_,
                                static_cast<off_t>(window_start_ + window_bytes_));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The bytes end where the file could not be read, or where it was cut meanwhile.
        if (n < 0) read_error_ = errno;
        size_ = std::min(size_, window_start_ + window_bytes_);
        break;
      }
      window_bytes_ += static_cast<std::size_t>(n);
      bytes_read_ += static_cast<std::size_t>(n);
    }
    if (offset >= size_) return {};
  }
  return std::span<const std::byte>(window_).subspan(offset - window_start_, window_start_ + window_bytes_ - offset);
}

std::size_t file_source::skip_hole(std::size_t offset) {
  if (offset >= size_) return size_;
  const off_t data = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
  if (data >= 0) return std::min(static_cast<std::size_t>(data), size_);
  return errno == ENXIO ? size_ : offset;  // ENXIO: only a hole follows; else holes are not told
}

}  // namespace farm::journal
