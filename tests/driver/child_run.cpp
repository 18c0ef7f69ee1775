#include "child_run.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "textio/textio.hpp"

namespace driver_test {

namespace {

// Only async-signal-safe calls between fork and the body; failures end the child with
// a status no case expects.
constexpr int child_setup_failed = 97;

void redirect(const char* path, int fd) {
  int file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0 || ::dup2(file, fd) < 0) ::_exit(child_setup_failed);
  ::close(file);
}

}  // namespace

child_end run_in_child(const scratch_dir& dir, const std::function<void()>& body) {
  // Whatever the test runner has buffered must not be written a second time by the child.
  std::fflush(nullptr);
  const std::string where = dir.path().string();
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(where.c_str()) != 0) ::_exit(child_setup_failed);
    redirect(child_stdout_file, STDOUT_FILENO);
    redirect(child_stderr_file, STDERR_FILENO);
    body();
    textio::stop(0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  child_end end;
  end.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.out = dir.read(child_stdout_file);
  end.err = dir.read(child_stderr_file);
  std::filesystem::remove(dir.path() / child_stdout_file);
  std::filesystem::remove(dir.path() / child_stderr_file);
  return end;
}

}  // namespace driver_test
