// Runs a piece of the routine so that a fatal condition inside it returns instead of
// ending the process: the stop still closes every unit, then hands its status here, and
// the line that said why is kept: the cause the stop named (textio::name_stop_cause), else
// the latest line written.
#pragma once

#include <string>
#include <string_view>

namespace evalfarm {

// Runs `body` and returns 0, or the status of the stop that ended it. Stops end the
// process as usual when `returning` is false.
template <class Body>
int run_catching_stops(bool returning, Body&& body);

// The latest caught stop's line without its line end; empty before the first. Any
// thread may read it.
std::string caught_line();

// Keeps `line` (its line end dropped) as the latest stop's, for a refusal that did not
// stop.
void keep_line(std::string_view line);

namespace detail {

struct stopped {
  int status;
};

void catch_stops();    // from here on a stop throws `stopped`
void release_stops();  // stops end the process again
void keep_stop_line();  // keeps why the caught stop stopped

}  // namespace detail

template <class Body>
int run_catching_stops(bool returning, Body&& body) {
  if (!returning) {
    body();
    return 0;
  }
  detail::catch_stops();
  try {
    body();
  } catch (const detail::stopped& stop) {
    detail::release_stops();
    detail::keep_stop_line();
    return stop.status;
  }
  detail::release_stops();
  return 0;
}

}  // namespace evalfarm
