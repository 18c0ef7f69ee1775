// The master's command line: the run's settings, a config file holding the same
// settings, --help and --version. Reading it does nothing else: no file is made and no
// task is started before the settings are known to be good.
//
// The library's settings by name are read by the same reader: a setting "job-timeout"
// of value "30" is the option --job-timeout=30, so every option of the command line is a
// setting of the library, with the same checks and the same refusals.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// A setting by name: the option's name without its dashes, and its value as text (for a
// flag: true or false, 1 or 0, yes or no, on or off).
struct named_setting {
  std::string name;
  std::string value;
};

// What a setting's value is: a flag's truth or a value of its own. Unknown: no setting of
// that name (the routine's own arguments, generations and population, are none either).
enum class setting_kind { unknown, flag, value };
setting_kind kind_of_setting(std::string_view name);

// The settings `base` with the named ones read over it, as the command line would read
// "--name=value" for each, in order; besides the command line's options, the library's
// own: directory, report and no-report (place_settings). Refusals are the command line's.
command_line_outcome read_named_settings(std::span<const named_setting> named, const run_settings& base);

}  // namespace farm
