/*
 * Forks a child that starts its own session, takes a new pseudo-terminal as its controlling
 * terminal and execs the program. Meanwhile the parent collects every byte from the terminal's
 * other side and passes them to the caller's callback until that reports it is done, then reaps
 * the child. screen_rows replays those bytes the way a terminal lays them out.
 */
#include "support/terminal_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace master_test {

namespace {

// The status the child exits with when setsid, chdir, open or execv fails; the test sees it as
// exit_status.
constexpr int child_setup_failed = 97;
constexpr int wait_ms = 100;

// The child: a session of its own with the terminal as its controlling one.
[[noreturn]] void run_child(const std::string& where, const char* terminal, int pipe_writer, const std::string& program,
                            const std::vector<std::string>& args) {
  // setsid must come first: a session leader without a controlling terminal takes the first
  // terminal it opens without O_NOCTTY as its own.
  if (::setsid() < 0 || ::chdir(where.c_str()) != 0) ::_exit(child_setup_failed);
  const int fd = ::open(terminal, O_RDWR);
  if (fd < 0) ::_exit(child_setup_failed);
  ::dup2(fd, STDIN_FILENO);
  ::dup2(pipe_writer >= 0 ? pipe_writer : fd, STDOUT_FILENO);
  ::dup2(fd, STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(child_setup_failed);
}

}  // namespace

terminal_end run_on_terminal(const farm_test::scratch_dir& dir, const std::string& program,
                             const std::vector<std::string>& args, const terminal_request& request) {
  // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal, and
  // O_CLOEXEC keeps this end out of the program.
  const int pty = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty < 0 || ::grantpt(pty) != 0 || ::unlockpt(pty) != 0) throw std::runtime_error("no pseudo-terminal");
  const std::string terminal = ::ptsname(pty);
  int pipe_ends[2] = {-1, -1};
  if (request.stdout_to_pipe && ::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) run_child(dir.path().string(), terminal.c_str(), pipe_ends[1], program, args);
  if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);

  terminal_end end;
  // Without a callback there is nothing to wait for.
  bool done_waiting = !request.while_running;
  for (;;) {
    pollfd p{pty, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) < 0 && errno != EINTR) break;
    char chunk[4096];
    // POLLHUP also leads to a read, so the final EIO is seen. After a poll timeout n is 0 and the
    // loop polls again.
    const ssize_t n = (p.revents & (POLLIN | POLLHUP)) != 0 ? ::read(pty, chunk, sizeof chunk) : 0;
    if (n > 0) {
      end.bytes.append(chunk, static_cast<std::size_t>(n));
      if (!done_waiting) done_waiting = request.while_running(pid, pipe_ends[0], end.bytes);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // EIO: every writer has closed it
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pty);
  if (pipe_ends[0] >= 0) ::close(pipe_ends[0]);
  end.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return end;
}

std::vector<std::string> screen_rows(const std::string& bytes) {
  constexpr std::string_view clear_to_end = "\x1b[K";
  std::vector<std::string> rows(1);
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string& row = rows.back();
    const char c = bytes[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      rows.emplace_back();
      column = 0;
    } else if (bytes.compare(i, clear_to_end.size(), clear_to_end) == 0) {
      // For example, "ab\rX\x1b[K" leaves the row "Xb" with the column at 1, and the clear cuts it
      // to "X".
      if (row.size() > column) row.resize(column);
      i += clear_to_end.size() - 1;
    } else {
      // Writing past the row's end pads the gap with blanks.
      if (row.size() <= column) row.resize(column + 1, ' ');
      row[column++] = c;
    }
  }
  return rows;
}

}  // namespace master_test
