// The soak's command line: how many candidates, generations and workers, and how often to
// show progress. Every value is checked against the limits of the messaging module before
// anything starts, so a run that could not fit never spawns a task.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace soak {

struct settings {
  int candidates = 200;  // jobs per generation
  int generations = 1000;
  int workers = 33;      // the largest pool the process table holds
  int print_every = 100; // generations between progress lines; 0 for none
};

inline constexpr const char* usage =
    "usage: soak_master [--candidates N] [--generations N] [--workers N] [--print-every N]";

struct parsed_settings {
  std::optional<settings> values;  // empty when the command line is refused
  std::string refusal;             // then: one line naming the cause
  bool help = false;               // --help asked for the usage line only
};

// `args` are the arguments after the program name.
parsed_settings parse_settings(std::span<const char* const> args);

}  // namespace soak
