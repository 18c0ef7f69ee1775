// Runs a piece of the routine so that a fatal condition inside it returns instead of
// ending the process: the stop still closes every unit, then hands its status here, and
// the line that said why (the latest one written) is kept.
#pragma once

#include <string>
#include <string_view>

namespace evalfarm {

// Runs `body` and returns 0, or the status of the stop that ended it. Stops end the
// process as usual when `returning` is false.
template <class Body>
int run_catching_stops(bool returning, Body&& body);

// The latest caught stop's line without its line end; empty before the first.
std::string_view caught_line();

namespace detail {

struct stopped {
  int status;
};

void catch_stops();    // from here on a stop throws `stopped`
void release_stops();  // stops end the process again
void keep_line();      // keeps the latest line written as the caught stop's line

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
    detail::keep_line();
    return stop.status;
  }
  detail::release_stops();
  return 0;
}

}  // namespace evalfarm
