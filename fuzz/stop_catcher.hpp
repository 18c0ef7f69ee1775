// The code under fuzzing ends the process on every refusal (textio::stop). A fuzz target
// must go on with its next input instead, so the stop is turned into an exception of a
// type only the targets know, thrown after the units have been closed, and caught here.
#pragma once

#include <optional>

namespace fuzz {

// Installs the handler that turns a stop into an exception. Call once, before the first
// input.
void catch_stops();

namespace detail {
struct stopped {
  int status;
};
}  // namespace detail

// Runs `reading`; returns the status of the stop it ended in, or nothing when it returned.
template <class Reading>
std::optional<int> stop_status_of(Reading&& reading) {
  try {
    reading();
  } catch (const detail::stopped& stop) {
    return stop.status;
  }
  return std::nullopt;
}

}  // namespace fuzz
