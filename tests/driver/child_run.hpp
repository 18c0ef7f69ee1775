// Runs a piece of the driver in a child process, the way the master would run it: in
// its own working directory, with its standard output and standard error caught in
// files there. The driver stops the process on every fatal condition and keeps its
// state for the life of the process, so each case gets a fresh one.
#pragma once

#include <functional>
#include <string>

#include "scratch_dir.hpp"

namespace driver_test {

struct child_end {
  int exit_status = -1;  // -1 when the child did not exit normally (a signal)
  std::string out;       // everything the child wrote to standard output
  std::string err;       // everything it wrote to standard error
};

inline constexpr const char* child_stdout_file = "child.stdout";
inline constexpr const char* child_stderr_file = "child.stderr";

// The child changes into dir, runs body and, when body returns, stops normally
// (textio::stop(0)). The two capture files are removed afterwards, so that the
// directory holds only what the child itself left.
child_end run_in_child(const scratch_dir& dir, const std::function<void()>& body);

}  // namespace driver_test
