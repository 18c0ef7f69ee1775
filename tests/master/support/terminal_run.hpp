// A program run on a pseudo-terminal, as from a user's shell, and the text its terminal
// shows afterwards. The screen is what a terminal makes of the bytes: a carriage return
// goes back to the row's start, ESC [ K clears the row from the cursor on, a line end
// starts a new row; so a line written after a progress line that was not cleared shows
// on the same row as what is left of it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"

namespace master_test {

struct terminal_end {
  int exit_status = -1;  // -1 when a signal ended it
  std::string bytes;     // everything written to the terminal
};

struct terminal_request {
  // Standard output into a pipe instead of the terminal; nobody reads the pipe, and it
  // is closed when `while_running` closes it (and sets the descriptor to -1).
  bool stdout_to_pipe = false;
  // Called with the bytes written to the terminal so far whenever more come; returns
  // true once it has done what it waited for (sent a signal, ...).
  std::function<bool(pid_t program, int& pipe_reader, const std::string& so_far)> while_running;
};

// Runs the program in `dir` with standard error (and standard output, unless piped) on a
// new pseudo-terminal, until it ends and the terminal is closed.
terminal_end run_on_terminal(const farm_test::scratch_dir& dir, const std::string& program,
                             const std::vector<std::string>& args, const terminal_request& request = {});

// The rows of the screen the bytes leave, the last one being where the cursor stands.
std::vector<std::string> screen_rows(const std::string& bytes);

}  // namespace master_test
