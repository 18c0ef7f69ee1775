#include "driver/journal_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/textio.hpp"

namespace driver::journal {

namespace {

constexpr int stop_status = 1;
constexpr mode_t file_mode = 0666;  // before the process's file-creation mask, as for the units

[[noreturn]] void stop_before_start(const std::string& path, const char* what) {
  std::fprintf(stderr, "master: cannot %s the journal %s: %s\n", what, path.c_str(), std::strerror(errno));
  std::exit(2);
}

}  // namespace

journal_file::journal_file(std::string path, int fd)
    : path_(std::move(path)), fd_(fd), last_sync_(std::chrono::steady_clock::now()) {}

journal_file::journal_file(journal_file&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), unsynced_(other.unsynced_), last_sync_(other.last_sync_) {
  other.fd_ = -1;
}

journal_file::~journal_file() {
  if (fd_ >= 0) ::close(fd_);
}

journal_file journal_file::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, file_mode);
  if (fd < 0) stop_before_start(path, "create");
  return {path, fd};
}

journal_file journal_file::append_after(const std::string& path, std::size_t keep_bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) stop_before_start(path, "open");
  if (::ftruncate(fd, static_cast<off_t>(keep_bytes)) != 0 || ::fdatasync(fd) != 0) {
    stop_before_start(path, "cut back");
  }
  return {path, fd};
}

void journal_file::fail(const char* what) const {
  std::fprintf(stderr, "master: cannot %s the journal %s: %s\n", what, path_.c_str(), std::strerror(errno));
  textio::stop(stop_status);
}

void journal_file::append(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) fail("write");
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  unsynced_ = true;
}

void journal_file::sync() {
  if (!unsynced_) return;
  while (::fdatasync(fd_) != 0) {
    if (errno != EINTR) fail("sync");
  }
  unsynced_ = false;
  last_sync_ = std::chrono::steady_clock::now();
}

void journal_file::sync_if_due() {
  if (std::chrono::steady_clock::now() - last_sync_ >= sync_interval) sync();
}

}  // namespace driver::journal
