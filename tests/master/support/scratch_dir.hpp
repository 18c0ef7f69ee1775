// A private working directory for one case, removed with everything in it afterwards.
// The units' default files (fort.1, fort.10) land in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace master_test {

// The whole file, byte for byte, or a text saying that it does not exist.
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
  std::string read(std::string_view name) const;  // the whole file, byte for byte
  bool holds(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Workers spawned by this process from now on write their logs to dir/logs: the directory
// travels to them in their environment (PVM_EXPORT), whatever the virtual machine's own.
// A short path, because a worker takes at most 70 characters of it.
void send_worker_logs_to(const scratch_dir& dir);

}  // namespace master_test
