/*
 * Writes the run journal through a raw descriptor opened for appending and keeps it on disk with
 * fdatasync. sync does it at once, while append only marks the file unsynced; a detached thread
 * then syncs it within sync_interval, or sooner when sync_soon asks. A failed background sync is
 * stored and raised by the next append or sync, which ends the process with one line on standard
 * error and status 1. Failures while opening or cutting back end it with status 2 instead.
 */
#include "driver/journal_file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace driver::journal {

namespace {

constexpr int stop_status = 1;
constexpr mode_t file_mode = 0666;  // before the process's file-creation mask, as for the units
constexpr std::chrono::seconds sync_interval{1};

constexpr int refusal_status = 2;  // before anything of the run has happened

std::string failure_line(const char* what, const std::string& path, int error) {
  return std::string("master: cannot ") + what + " the journal " + path + ": " + std::strerror(error) + "\n";
}

[[noreturn]] void stop_before_start(const std::string& path, const char* what) {
  textio::stop_on_fault(textio::stderr_unit, failure_line(what, path, errno), refusal_status);
}

int fdatasync_retrying(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

// Lives until the process ends: the thread may still wait on it while the process exits.
struct sync_worker {
  explicit sync_worker(int file) : fd(file) {}
  const int fd;
  std::atomic<bool> unsynced{false};
  std::atomic<int> failure{0};  // errno of a failed sync
  std::mutex m;
  std::condition_variable wake;
  bool asked = false;
  bool closing = false;

  // Wakes every sync_interval or when asked, and syncs only if an append happened since the last
  // sync. The lock is released during fdatasync so append and sync_soon are not held up. A failure
  // is only stored, for the master's thread to raise.
  void run() {
    std::unique_lock lock(m);
    while (!closing) {
      wake.wait_for(lock, sync_interval, [this] { return asked || closing; });
      asked = false;
      // exchange clears the flag before the sync, so an append during the sync sets it again and
      // is synced on a later wake.
      if (closing || !unsynced.exchange(false)) continue;
      lock.unlock();
      if (const int error = fdatasync_retrying(fd); error != 0) failure = error;
      lock.lock();
    }
  }
};

namespace {

// The thread takes no signal: they keep reaching the master's own thread.
sync_worker* start_sync_worker(int fd) {
  auto* worker = new sync_worker(fd);  // never freed, see sync_worker
  sigset_t all, before;
  sigfillset(&all);
  // The new thread inherits the full mask from the creating thread; the caller's own mask is
  // restored right after.
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread([worker] { worker->run(); }).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return worker;
}

}  // namespace

journal_file::journal_file(std::string path, int fd)
    : path_(std::move(path)), fd_(fd), syncing_(start_sync_worker(fd)) {}

journal_file::journal_file(journal_file&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), syncing_(other.syncing_) {
  // The moved-from object keeps no worker, so its destructor returns at once.
  other.fd_ = -1;
  other.syncing_ = nullptr;
}

// The file stays open for a thread that may be in the middle of a sync; the process's
// end closes it.
journal_file::~journal_file() {
  if (syncing_ == nullptr) return;
  std::lock_guard lock(syncing_->m);
  syncing_->closing = true;
  syncing_->wake.notify_one();
}

journal_file journal_file::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, file_mode);
  if (fd < 0) stop_before_start(path, "create");
  return {path, fd};
}

journal_file journal_file::append_after(const std::string& path, std::size_t keep_bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) stop_before_start(path, "open");
  // Cutting to keep_bytes drops whatever followed the kept part, and that cut is on disk before
  // any new line is appended.
  if (::ftruncate(fd, static_cast<off_t>(keep_bytes)) != 0 || ::fdatasync(fd) != 0) {
    stop_before_start(path, "cut back");
  }
  return {path, fd};
}

void journal_file::fail(const char* what, int error) const {
  textio::stop_on_fault(textio::stderr_unit, failure_line(what, path_, error), stop_status);
}

void journal_file::stop_if_sync_failed() const {
  if (const int error = syncing_->failure.load(); error != 0) fail("sync", error);
}

void journal_file::append(std::span<const std::byte> bytes) {
  stop_if_sync_failed();
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    // An interrupted write is retried; a short write goes on with the remaining bytes.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail("write", errno);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  syncing_->unsynced = true;
}

void journal_file::sync() {
  // Cleared before the sync, so an append that follows still leaves the flag set for the thread.
  syncing_->unsynced = false;
  if (const int error = fdatasync_retrying(fd_); error != 0) fail("sync", error);
  stop_if_sync_failed();
}

void journal_file::sync_soon() {
  std::lock_guard lock(syncing_->m);
  syncing_->asked = true;
  syncing_->wake.notify_one();
}

}  // namespace driver::journal
