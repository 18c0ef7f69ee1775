#include "bindings/c/stop_capture.hpp"

#include <mutex>

#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace evalfarm {

namespace {

// Read by any thread (evalfarm_stop_line), written by the one that holds the farm or by
// one refused because another holds it.
std::mutex line_mutex;
std::string line;

[[noreturn]] void throw_stop(int status) { throw detail::stopped{status}; }

}  // namespace

std::string caught_line() {
  std::lock_guard lock(line_mutex);
  return line;
}

void keep_line(std::string_view kept) {
  while (!kept.empty() && kept.back() == '\n') kept.remove_suffix(1);
  std::lock_guard lock(line_mutex);
  line = kept;
}

namespace detail {

void catch_stops() { textio::set_stop_handler(throw_stop); }

void release_stops() { textio::set_stop_handler(nullptr); }

// Why the process would have stopped: the cause its stop named, else the latest line.
void keep_stop_line() {
  const std::string cause = textio::take_stop_cause();
  keep_line(cause.empty() ? textio::latest_written() : std::string_view(cause));
}

}  // namespace detail

}  // namespace evalfarm
