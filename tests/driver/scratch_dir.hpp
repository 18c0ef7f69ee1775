// A private working directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace driver_test {

class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(std::string_view name) const { return (path_ / name).string(); }

  void write(std::string_view name, std::string_view text) const;
  std::string read(std::string_view name) const;  // the whole file, byte for byte
  bool holds(std::string_view name) const;
  std::set<std::string> names() const;  // every entry of the directory

 private:
  std::filesystem::path path_;
};

}  // namespace driver_test
