// The journal on disk, written only by appending. Every record goes to the kernel in one
// write as soon as it is made, so a master killed by SIGKILL loses none of them; the
// file reaches the disk (fdatasync) at the end of every generation and, while results
// come in, at a result that finds the last sync a second or more old -- never per
// result, which would cost a disk round trip per evaluation.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>

namespace driver::journal {

class journal_file {
 public:
  // Creates the file anew, or opens it to append after its first `keep_bytes` bytes,
  // cutting off what follows them. A file that cannot be opened stops the process with
  // one line on standard error.
  static journal_file create(const std::string& path);
  static journal_file append_after(const std::string& path, std::size_t keep_bytes);

  journal_file(journal_file&& other) noexcept;
  journal_file& operator=(journal_file&&) = delete;
  journal_file(const journal_file&) = delete;
  journal_file& operator=(const journal_file&) = delete;
  ~journal_file();

  // A failed write or sync stops the process with one line on standard error: a run
  // whose journal is not whole could not be resumed to the same output.
  void append(std::span<const std::byte> bytes);
  void sync();
  void sync_if_due();

 private:
  journal_file(std::string path, int fd);
  [[noreturn]] void fail(const char* what) const;

  static constexpr std::chrono::seconds sync_interval{1};
  std::string path_;
  int fd_ = -1;
  bool unsynced_ = false;
  std::chrono::steady_clock::time_point last_sync_;
};

}  // namespace driver::journal
