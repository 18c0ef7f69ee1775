// The journal on disk, written only at its end. Every record goes to the kernel as soon as
// it is made: it is copied into a shared mapping of the file's tail, that is into the
// kernel's page cache, so a master killed by SIGKILL loses none of them -- at the cost of
// a copy, where a write per record would cost a system call per evaluation. Getting them
// onto the disk (fdatasync) is the work of a thread of the file's own: at least once a
// second while records come in, so that a power loss costs at most the last second's
// records, without holding up the master -- never per record or per generation, which
// would cost a disk round trip per evaluation or per generation. The thread does nothing but sync this one file, and takes no signals, so
// the master's signal handling is as before.
//
// Space for the mapping is reserved ahead in steps of reserve_bytes, so a full disk is
// told as a failed reservation rather than met inside a copy. A master that dies leaves
// that reserve as zero bytes after its last record; the reader takes them for what they
// are. A sync, and the file's end, cut the file back to its records.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace farm::journal {

struct sync_worker;  // the thread's state, shared with it until the file's end

// The file grows by this much at a time; a multiple of any page size.
inline constexpr std::size_t reserve_bytes = std::size_t{1} << 20;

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

  // A failed reservation or sync stops the process with one line on standard error: a run
  // whose journal is not whole could not be resumed to the same output.
  void append(std::span<const std::byte> bytes);
  // The file cut back to its records and onto the disk now, on this thread.
  void sync();
  // Onto the disk soon, on the file's thread.
  void sync_soon();
  // A file this run made that ends holding no more than it holds now (its mark and
  // header: a run refused at its start, say) is removed at its end, since a resume could
  // take nothing from it and its presence would refuse the next run without --resume.
  void remove_at_end_unless_grown() { remove_below_ = records_end_ + 1; }

 private:
  journal_file(std::string path, int fd, std::size_t records_end);
  [[noreturn]] void fail(const char* what, int error) const;
  void stop_if_sync_failed() const;
  void map_window_at(std::size_t offset);
  void reserve_to_window_end();
  void cut_to_records();

  std::string path_;
  int fd_ = -1;
  sync_worker* syncing_ = nullptr;
  std::byte* window_ = nullptr;   // the mapped part of the file, reserve_bytes long
  std::size_t window_start_ = 0;  // the file offset it begins at
  std::size_t records_end_ = 0;   // the file offset after the last record
  std::size_t file_size_ = 0;     // what the file holds, records and reserve
  std::size_t remove_below_ = 0;  // the file is removed at its end when its records end before this
};

}  // namespace farm::journal
