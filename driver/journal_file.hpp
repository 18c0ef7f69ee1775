// The journal on disk, written only by appending. Every record goes to the kernel in one
// write as soon as it is made, so a master killed by SIGKILL loses none of them. Getting
// them onto the disk (fdatasync) is the work of a thread of the file's own: at least once
// a second while records come in, and whenever a generation ends, without holding up the
// master's next generation -- never per record, which would cost a disk round trip per
// evaluation. The thread does nothing but sync this one file, and takes no signals, so
// the master's signal handling is as before.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace driver::journal {

struct sync_worker;  // the thread's state, shared with it and never freed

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
  // Onto the disk now, on this thread.
  void sync();
  // Onto the disk soon, on the file's thread.
  void sync_soon();

 private:
  journal_file(std::string path, int fd);
  [[noreturn]] void fail(const char* what, int error) const;
  void stop_if_sync_failed() const;

  std::string path_;
  int fd_ = -1;
  sync_worker* syncing_ = nullptr;
};

}  // namespace driver::journal
