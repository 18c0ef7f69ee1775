/*
 * Makes a fresh directory under the system's temporary directory for one test case and removes it,
 * with everything in it, when the object goes; in between, files are written, read, tested for and
 * listed by their names inside it. read_file takes any path, so files outside the directory are
 * read in the same way.
 */
#include "scratch_dir.hpp"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace farm_test {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives a marker text such as "<fort.10 does not exist>", so a
  // comparison against an expected empty content fails.
  if (!in) return std::string("<") + path.filename().string() + " does not exist>";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A short name: workers take at most 70 characters of a log directory inside it.
scratch_dir::scratch_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "farm-test-XXXXXX").string();
  // mkdtemp replaces the six Xs in the string's own buffer. On failure the constructor throws, so
  // no object is left holding a path that was never made.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(std::string("mkdtemp failed for ") + pattern);
  path_ = pattern;
}

scratch_dir::~scratch_dir() {
  std::error_code ignored;
  // Errors are dropped because a destructor must not throw, and the case may already have removed
  // the directory itself.
  std::filesystem::remove_all(path_, ignored);
}

void scratch_dir::write(std::string_view name, std::string_view text) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // The stream is checked after the write, so a file that could not be opened and a write that
  // failed both throw.
  if (!out) throw std::runtime_error(std::string("cannot write ") + file(name));
}

bool scratch_dir::holds(std::string_view name) const { return std::filesystem::exists(path_ / name); }

std::set<std::string> scratch_dir::names() const {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    found.insert(entry.path().filename().string());
  }
  return found;
}

}  // namespace farm_test
