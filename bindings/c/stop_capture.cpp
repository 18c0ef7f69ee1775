#include "bindings/c/stop_capture.hpp"

#include "textio/textio.hpp"

namespace evalfarm {

namespace {

std::string line;

[[noreturn]] void throw_stop(int status) { throw detail::stopped{status}; }

}  // namespace

std::string_view caught_line() { return line; }

namespace detail {

void catch_stops() { textio::set_stop_handler(throw_stop); }

void release_stops() { textio::set_stop_handler(nullptr); }

void keep_line() {
  std::string_view written = textio::latest_written();
  if (!written.empty() && written.back() == '\n') written.remove_suffix(1);
  line = written;
}

}  // namespace detail

}  // namespace evalfarm
