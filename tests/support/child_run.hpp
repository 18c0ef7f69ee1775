// Runs a piece of a program, or a whole program, in a child process in its own working
// directory, the way the master would run it, with its standard output and standard
// error caught. The modules keep their state for the life of the process and stop the
// process on every fatal condition, so each case gets a fresh process.
//
// A process that takes part in a virtual machine must not fork afterwards: the child
// would share its connection to the daemon. Tests that fork children which enrol keep
// the parent out of the machine until the children are done.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scratch_dir.hpp"

namespace farm_test {

struct child_end {
  int exit_status = -1;  // -1 when the child did not exit normally (a signal)
  std::string out;       // everything the child wrote to standard output
  std::string err;       // everything it wrote to standard error
};

// The child changes into dir, runs body and, when body returns, stops normally
// (textio::stop(0)). The output is caught in files in dir that are removed afterwards,
// so that the directory holds only what the child itself left.
child_end run_in_child(const scratch_dir& dir, const std::function<void()>& body);

// The child changes into dir and executes the program with the given arguments.
child_end run_program(const scratch_dir& dir, const std::string& program,
                      const std::vector<std::string>& args = {});

// The same without waiting, for a test that acts on the program while it runs (a signal,
// a kill); wait_for_program then gives its end as run_program would.
struct started_program {
  int pid = -1;
};
started_program start_program(const scratch_dir& dir, const std::string& program,
                              const std::vector<std::string>& args = {});
child_end wait_for_program(const scratch_dir& dir, started_program program);

}  // namespace farm_test
