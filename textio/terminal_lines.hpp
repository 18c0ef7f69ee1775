// Something drawn on a terminal between lines, from a thread of its own (a progress line
// redrawn ten times a second), must be gone before any other line reaches that terminal;
// otherwise the line is written on the same row, after the drawing. Every line the
// process writes to standard output or standard error goes through a terminal_line_guard:
// it takes the terminal's lock, under which the drawing is made too, and has the drawing
// cleared first; the drawing comes back at its next redraw, below the line.
#pragma once

#include <mutex>

namespace textio {

class terminal_overlay {
 public:
  // Called with the terminal's lock held: take the drawing off the terminal (when it is
  // on it), leaving the cursor at the start of an empty row.
  virtual void clear() = 0;
  // Called without the lock: stop drawing for good and clear; the overlay is unset.
  virtual void retire() = 0;

 protected:
  ~terminal_overlay() = default;
};

// The lock every line to a terminal is written under, and every drawing made under.
// Recursive: a line that fails may report its failure in a line of its own.
std::recursive_mutex& terminal_lock();

// The drawing on standard error; nullptr when there is none. The overlay draws on
// standard error; lines to standard output clear it only when standard output is a
// terminal too.
void set_terminal_overlay(terminal_overlay* overlay);

// Stops the drawing for good, before the last lines of a process that stops.
void retire_terminal_overlay();

// Held while a line goes to the descriptor `fd` (1, 2, or another one that may be a
// terminal, as a record written to /dev/stderr). A line that does not go to the overlay's
// terminal takes no lock: a terminal that stops taking output (suspended with Ctrl-S)
// holds up the drawing, never a report written to a file.
class terminal_line_guard {
 public:
  explicit terminal_line_guard(int fd);
  terminal_line_guard(const terminal_line_guard&) = delete;
  terminal_line_guard& operator=(const terminal_line_guard&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

}  // namespace textio
