// A private working directory for one test case, removed with everything in it afterwards.
// The units' default files (fort.1, fort.10, ...) land in it when the case works there.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace farm_test {

// The whole file, byte for byte, or a text saying that it does not exist, so that a
// missing file never passes for an empty one.
std::string read_file(const std::filesystem::path& path);

class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }

  void write(std::string_view name, std::string_view text) const;
  std::string read(std::string_view name) const { return read_file(path_ / name); }
  bool holds(std::string_view name) const;
  std::set<std::string> names() const;  // every entry of the directory

 private:
  std::filesystem::path path_;
};

}  // namespace farm_test
