// The file --config names, read by CLI11 through a reader of our own that bounds what it
// reads: a settings file is a few lines, so /dev/zero, a runaway generator behind a
// process substitution or a file named by mistake is refused at once instead of being read
// without end. A FIFO and a process substitution (--config <(...)) are read as files are.
//
// Settings may stand at the top of the file or under a [master] section, as the same
// keys; any other section is refused with the text the user wrote.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace farm {

// Far above any real settings file (a few hundred bytes).
inline constexpr std::size_t max_config_bytes = std::size_t{1} << 20;

// A settings file refused while it is read; what() is the refusal without the program's
// name ("--config: ...").
class config_refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class bounded_config final : public CLI::ConfigTOML {
 public:
  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override;
};

// The check of --config's value, made before the file is read: a name, and a regular file
// no longer than max_config_bytes (a stream's length shows only as it is read).
CLI::Validator config_file_check();

}  // namespace farm
