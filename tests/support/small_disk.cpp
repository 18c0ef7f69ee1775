/*
 * Gives the calling process a tmpfs of a chosen size at a directory, inside a new mount namespace
 * of its own. If the unshare or either mount fails, the process ends with status
 * no_mount_namespace after writing the step and the system's reason on standard error.
 */
#include "small_disk.hpp"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace farm_test {

namespace {

// _exit skips the stdio flush at exit, hence the explicit fflush; the parent sees status 77.
[[noreturn]] void no_namespace(const char* step) {
  std::fprintf(stderr, "no mount namespace for a small disk here (%s: %s)\n", step, std::strerror(errno));
  std::fflush(stderr);
  ::_exit(no_mount_namespace);
}

}  // namespace

void mount_small_disk(const std::string& dir, std::size_t bytes) {
  if (::unshare(CLONE_NEWNS) != 0) no_namespace("unshare");
  // Private from the root down: the mount below must not reach the machine's namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) no_namespace("mount --make-rprivate /");
  ::mkdir(dir.c_str(), 0755);
  // For example, bytes 16384 gives the mount option text "size=16384".
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) no_namespace("mount tmpfs");
}

}  // namespace farm_test
