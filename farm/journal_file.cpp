#include "farm/journal_file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "farm/mapped_copy.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace farm::journal {

namespace {

constexpr int stop_status = 1;
constexpr mode_t file_mode = 0666;  // before the process's file-creation mask, as for the units
constexpr std::chrono::seconds sync_interval{1};
constexpr int lowest_priority = 19;  // the nice value of the file's thread

constexpr int refusal_status = 2;  // before anything of the run has happened

std::string failure_line(const char* what, const std::string& path, int error) {
  return std::string("master: cannot ") + what + " the journal " + path + ": " + std::strerror(error) + "\n";
}

[[noreturn]] void stop_before_start(const std::string& path, const char* what) {
  textio::stop_on_fault(textio::stderr_unit, failure_line(what, path, errno), refusal_status);
}

// The lock lasts as long as the file is open: until the journal ends, at the latest with the process.
int locked_and_cut(const std::string& path, int fd, std::size_t keep_bytes) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      textio::stop_on_fault(textio::stderr_unit,
                            "master: journal " + path + " is in use by another master that is still running\n",
                            refusal_status);
    }
    stop_before_start(path, "lock");
  }
  struct stat before {};
  if (::fstat(fd, &before) != 0) stop_before_start(path, "read the size of");
  // A cut is on the disk before anything is written after it; a new file has nothing to cut.
  if (static_cast<std::size_t>(before.st_size) == keep_bytes) return fd;
  if (::ftruncate(fd, static_cast<off_t>(keep_bytes)) != 0 || ::fdatasync(fd) != 0) stop_before_start(path, "cut back");
  return fd;
}

int fdatasync_retrying(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

// Shared by the file and its thread. At the file's end the thread is told to close and
// waited for (at most the sync it is in the middle of), then the file is closed: its lock
// is gone before the end returns, so that the same journal can be opened again at once.
struct sync_worker {
  explicit sync_worker(int file) : fd(file) {}
  const int fd;
  std::atomic<bool> unsynced{false};
  std::atomic<int> failure{0};  // errno of a failed sync
  std::mutex m;
  std::condition_variable wake;
  bool asked = false;
  bool closing = false;
  std::thread thread;

  static void run(sync_worker* self) {
    // The thread waits on the disk nearly all the time and needs little of a core: at the
    // lowest priority, what it needs comes after the evaluations and the queue, whose cores
    // it would otherwise share (a queue of instant jobs ran 3 to 8 % slower at the default
    // priority). A thread of the lowest priority still gets its turn, so the syncs keep
    // their cadence.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), lowest_priority);
    std::unique_lock lock(self->m);
    while (!self->closing) {
      self->wake.wait_for(lock, sync_interval, [self] { return self->asked || self->closing; });
      self->asked = false;
      if (self->closing || !self->unsynced.exchange(false)) continue;
      lock.unlock();
      if (const int error = fdatasync_retrying(self->fd); error != 0) self->failure = error;
      lock.lock();
    }
  }
};

namespace {

// The thread takes no signal: they keep reaching the master's own thread.
sync_worker* start_sync_worker(int fd) {
  auto* worker = new sync_worker(fd);  // freed at the file's end, after its thread
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  worker->thread = std::thread(sync_worker::run, worker);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return worker;
}

}  // namespace

journal_file::journal_file(std::string path, int fd, std::size_t records_end)
    : path_(std::move(path)),
      fd_(fd),
      syncing_(start_sync_worker(fd)),
      records_end_(records_end),
      file_size_(records_end) {}

journal_file::journal_file(journal_file&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(other.fd_),
      syncing_(other.syncing_),
      window_(other.window_),
      window_start_(other.window_start_),
      records_end_(other.records_end_),
      file_size_(other.file_size_),
      remove_below_(other.remove_below_) {
  other.fd_ = -1;
  other.syncing_ = nullptr;
  other.window_ = nullptr;
}

// The file is cut back to its records, put on the disk when records came in since the
// last sync (a master that stops before its last generation, interrupted or by a fault,
// ends here, in its exit), and closed once its thread has ended. Nothing here may stop
// the process: this may run while it exits.
journal_file::~journal_file() {
  if (syncing_ == nullptr) return;
  if (records_end_ < remove_below_) ::unlink(path_.c_str());
  // Cut whatever the file holds: a reservation that failed on a full disk may have grown
  // the file by part of what it asked for, unknown to file_size_.
  if (::ftruncate(fd_, static_cast<off_t>(records_end_)) == 0) file_size_ = records_end_;
  if (window_ != nullptr) ::munmap(window_, reserve_bytes);
  if (syncing_->unsynced.exchange(false)) fdatasync_retrying(fd_);
  {
    std::lock_guard lock(syncing_->m);
    syncing_->closing = true;
    syncing_->wake.notify_one();
  }
  syncing_->thread.join();
  ::close(fd_);
  delete syncing_;
}

// Read and write: a shared mapping that writes needs both. The file is cut only once it
// is locked, so that a master started on the journal of one still running refuses instead
// of cutting the file under the other's mapping, which would kill it.
journal_file journal_file::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, file_mode);
  if (fd < 0) stop_before_start(path, "create");
  return {path, locked_and_cut(path, fd, 0), 0};
}

journal_file journal_file::append_after(const std::string& path, std::size_t keep_bytes) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) stop_before_start(path, "open");
  return {path, locked_and_cut(path, fd, keep_bytes), keep_bytes};
}

void journal_file::fail(const char* what, int error) const {
  textio::stop_on_fault(textio::stderr_unit, failure_line(what, path_, error), stop_status);
}

void journal_file::stop_if_sync_failed() const {
  if (const int error = syncing_->failure.load(); error != 0) fail("sync", error);
}

void journal_file::map_window_at(std::size_t offset) {
  if (window_ != nullptr) ::munmap(window_, reserve_bytes);
  window_ = nullptr;
  void* mapped = ::mmap(nullptr, reserve_bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(offset));
  if (mapped == MAP_FAILED) fail("map", errno);
  window_ = static_cast<std::byte*>(mapped);
  window_start_ = offset;
}

// Blocks are allocated here, not when a copy first touches a page: a disk that is full
// fails this call instead of killing the process with SIGBUS.
void journal_file::reserve_to_window_end() {
  const std::size_t window_end = window_start_ + reserve_bytes;
  const int error = ::posix_fallocate(fd_, static_cast<off_t>(file_size_), static_cast<off_t>(window_end - file_size_));
  if (error != 0) fail("reserve space for", error);
  file_size_ = window_end;
}

void journal_file::cut_to_records() {
  if (file_size_ == records_end_) return;
  if (::ftruncate(fd_, static_cast<off_t>(records_end_)) != 0) fail("cut back", errno);
  file_size_ = records_end_;
}

// records_end_ moves on once the whole record is in: a record that a failure (a full disk)
// cuts in two is cut away with the reserve when the file ends, so the file ends on its
// last whole record.
void journal_file::append(std::span<const std::byte> bytes) {
  stop_if_sync_failed();
  std::size_t end = records_end_;
  while (!bytes.empty()) {
    if (window_ == nullptr || end == window_start_ + reserve_bytes) map_window_at(end - end % reserve_bytes);
    if (file_size_ < window_start_ + reserve_bytes) reserve_to_window_end();
    const std::size_t room = window_start_ + reserve_bytes - end;
    const std::size_t copied = std::min(room, bytes.size());
    if (!copy_into_mapping(window_ + (end - window_start_), bytes.data(), copied)) {
      textio::stop_on_fault(textio::stderr_unit,
                            "master: cannot write the journal " + path_ +
                                ": the file no longer backs the next record (another program cut it short, or its file system is full)\n",
                            stop_status);
    }
    end += copied;
    bytes = bytes.subspan(copied);
  }
  records_end_ = end;
  syncing_->unsynced.store(true, std::memory_order_release);
}

void journal_file::sync() {
  cut_to_records();
  syncing_->unsynced = false;
  if (const int error = fdatasync_retrying(fd_); error != 0) fail("sync", error);
  stop_if_sync_failed();
}

void journal_file::sync_soon() {
  std::lock_guard lock(syncing_->m);
  syncing_->asked = true;
  syncing_->wake.notify_one();
}

}  // namespace farm::journal
