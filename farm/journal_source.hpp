// Where the journal reader finds a journal's bytes: in memory, or in the file itself, read
// a window at a time so that what reading costs follows the records, not the file's
// length. A file's holes (a sparse tail, space reserved ahead and never written) are
// skipped without being read: they hold only zeros, and no record begins with one.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace farm::journal {

class journal_source {
 public:
  virtual ~journal_source() = default;
  virtual std::size_t size() const = 0;
  // The bytes from `offset` on, as many as are at hand (at least one below size(), and
  // at least max_frame_bytes when the source holds that many); valid until the next call.
  virtual std::span<const std::byte> bytes_from(std::size_t offset) = 0;
  // The first offset at or after `offset` that may hold a byte other than zero: past a
  // hole, or `offset` itself; size() when only zeros follow.
  virtual std::size_t skip_hole(std::size_t offset) { return offset; }
};

class memory_source final : public journal_source {
 public:
  explicit memory_source(std::span<const std::byte> bytes) : bytes_(bytes) {}
  std::size_t size() const override { return bytes_.size(); }
  std::span<const std::byte> bytes_from(std::size_t offset) override { return bytes_.subspan(offset); }

 private:
  std::span<const std::byte> bytes_;
};

// A regular file open for reading; its length is taken once, when the source is made.
class file_source final : public journal_source {
 public:
  file_source(int fd, std::size_t size);
  std::size_t size() const override { return size_; }
  std::span<const std::byte> bytes_from(std::size_t offset) override;
  std::size_t skip_hole(std::size_t offset) override;

  // The read that failed, as errno; 0 when none did. A failed read ends the bytes there.
  int read_error() const { return read_error_; }
  // What reading has cost: the bytes read from the file so far.
  std::size_t bytes_read() const { return bytes_read_; }

 private:
  int fd_;
  std::size_t size_;
  std::vector<std::byte> window_;
  std::size_t window_start_ = 0;
  std::size_t window_bytes_ = 0;  // how much of the window holds the file's bytes
  int read_error_ = 0;
  std::size_t bytes_read_ = 0;
};

}  // namespace farm::journal
