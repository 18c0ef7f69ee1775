/*
 * Creates a uniquely named directory under the system's temporary directory for one case, writes
 * and reads its files byte for byte, and removes it with everything in it when the object ends. A
 * missing file reads as a text naming it, so a comparison shows what was absent instead of
 * failing.
 */
#include "scratch_dir.hpp"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace master_test {

scratch_dir::scratch_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "master-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so pattern holds the created directory's path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

scratch_dir::~scratch_dir() {
  // Removal errors are swallowed, because a destructor must not throw.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void scratch_dir::write(std::string_view name, std::string_view text) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<" + path.filename().string() + " does not exist>";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string scratch_dir::read(std::string_view name) const { return read_file(path_ / name); }

void send_worker_logs_to(const scratch_dir& dir) {
  ::setenv("FARM_LOGDIR", dir.file("logs").c_str(), 1);
  ::setenv("PVM_EXPORT", "FARM_LOGDIR", 1);
}

bool scratch_dir::holds(std::string_view name) const { return std::filesystem::exists(path_ / name); }

}  // namespace master_test
