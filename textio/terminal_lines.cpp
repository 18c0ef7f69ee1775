#include "textio/terminal_lines.hpp"

#include <unistd.h>

#include <atomic>

namespace textio {

namespace {

std::atomic<terminal_overlay*> current_overlay{nullptr};
// Taken when the overlay is set: a line to standard output clears the drawing only when
// both share a terminal, and asking costs a system call a line.
std::atomic<bool> stdout_is_terminal{false};

}  // namespace

std::recursive_mutex& terminal_lock() {
  static auto* lock = new std::recursive_mutex;  // never destroyed: lines are written while the process exits
  return *lock;
}

void set_terminal_overlay(terminal_overlay* overlay) {
  if (overlay != nullptr) stdout_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  current_overlay = overlay;
}

void retire_terminal_overlay() {
  if (terminal_overlay* overlay = current_overlay.exchange(nullptr)) overlay->retire();
}

terminal_line_guard::terminal_line_guard(int fd) : lock_(terminal_lock(), std::defer_lock) {
  terminal_overlay* overlay = current_overlay.load();
  if (overlay == nullptr) return;
  const bool shares_the_terminal =
      fd == STDERR_FILENO || (fd == STDOUT_FILENO ? stdout_is_terminal.load() : ::isatty(fd) == 1);
  if (!shares_the_terminal) return;
  lock_.lock();
  overlay->clear();
}

}  // namespace textio
