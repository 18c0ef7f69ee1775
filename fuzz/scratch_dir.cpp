/*
 * Makes one directory per process, under /dev/shm when it is writable and searchable, otherwise
 * under TMPDIR or /tmp. It caches the path in made_dir so that later calls return the same string,
 * and the first call registers its removal at exit.
 */
#include "fuzz/scratch_dir.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fuzz {

namespace {

constexpr const char* tmpfs_dir = "/dev/shm";

std::string base_dir() {
  if (::access(tmpfs_dir, W_OK | X_OK) == 0) return tmpfs_dir;
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

std::string made_dir;

void remove_made_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(made_dir, ignored);
}

}  // namespace

const std::string& scratch_dir() {
  if (!made_dir.empty()) return made_dir;
  std::string pattern = base_dir() + "/farm-fuzz.XXXXXX";
  // mkdtemp replaces the six X's in place, so pattern becomes the path of the directory it made.
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "fuzz: cannot make a scratch directory %s: %s\n", pattern.c_str(), std::strerror(errno));
    std::exit(2);
  }
  made_dir = pattern;
  std::atexit(remove_made_dir);
  return made_dir;
}

}  // namespace fuzz
