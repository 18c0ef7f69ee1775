// The master's command line: the run's settings, a config file holding the same
// settings, --help and --version. Reading it does nothing else: no file is made and no
// task is started before the settings are known to be good.
#pragma once

#include <optional>
#include <string>

#include "farm/run_settings.hpp"

namespace farm {

// Exit status of a run whose command line is refused.
inline constexpr int usage_status = 2;

struct command_line_outcome {
  std::optional<run_settings> settings;  // set: run with these
  std::string output;                    // --help or --version: the text for standard output
  std::string error;                     // a refusal: its one line for standard error
  int exit_status = 0;                   // without settings: 0 after --help or --version
};

// argv[0] is the program's name and is not read.
command_line_outcome read_command_line(int argc, const char* const* argv);

}  // namespace farm
