/*
 * Runs test code or a program in a forked child whose working directory is a scratch directory,
 * with its standard output and error sent to two files there, then waits for it and collects its
 * exit status and both outputs. start forks and sets the child up; finish reaps it, reads the two
 * files and deletes them. Two children started at once in one directory would write the same two
 * files. run_program is start_program followed by wait_for_program; the split lets a caller act
 * while the program runs.
 */
#include "child_run.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "textio/textio.hpp"

namespace farm_test {

namespace {

// Only async-signal-safe calls between fork and the child's own work; failures end the
// child with a status no case expects.
constexpr int child_setup_failed = 97;
constexpr const char* stdout_file = ".child.stdout";
constexpr const char* stderr_file = ".child.stderr";

void redirect(const char* path, int fd) {
  int file = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Failing to open the file or to duplicate it ends the child with the setup status.
  if (file < 0 || ::dup2(file, fd) < 0) ::_exit(child_setup_failed);
  ::close(file);
}

pid_t start(const scratch_dir& dir, const std::function<void()>& in_child) {
  // Whatever the test runner has buffered must not be written a second time by the child.
  std::fflush(nullptr);
  const std::string where = dir.path().string();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::chdir(where.c_str()) != 0) ::_exit(child_setup_failed);
    redirect(stdout_file, STDOUT_FILENO);
    redirect(stderr_file, STDERR_FILENO);
    // If in_child returns instead of ending the process, the child exits with 97; for an exec this
    // means execv failed.
    in_child();
    ::_exit(child_setup_failed);
  }
  return pid;
}

child_end finish(const scratch_dir& dir, pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  child_end end;
  // A child ended by a signal, such as a crash or a kill, is reported as -1, not as a status.
  end.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  end.out = dir.read(stdout_file);
  end.err = dir.read(stderr_file);
  std::filesystem::remove(dir.path() / stdout_file);
  std::filesystem::remove(dir.path() / stderr_file);
  return end;
}

child_end run(const scratch_dir& dir, const std::function<void()>& in_child) { return finish(dir, start(dir, in_child)); }

// The program's words as execv takes them, made before the fork.
std::vector<std::string> words_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

std::vector<char*> argv_of(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

child_end run_in_child(const scratch_dir& dir, const std::function<void()>& body) {
  // textio::stop(0) ends the child, so a body that returns normally yields status 0 rather than
  // 97.
  return run(dir, [&] {
    body();
    textio::stop(0);
  });
}

child_end run_program(const scratch_dir& dir, const std::string& program,
                      const std::vector<std::string>& args) {
  return wait_for_program(dir, start_program(dir, program, args));
}

started_program start_program(const scratch_dir& dir, const std::string& program,
                              const std::vector<std::string>& args) {
  std::vector<std::string> words = words_of(program, args);
  std::vector<char*> argv = argv_of(words);
  // The argument array is built before the fork, so the child only calls execv; the lambda's
  // references stay valid because start runs it before returning.
  return {start(dir, [&] { ::execv(program.c_str(), argv.data()); })};
}

child_end wait_for_program(const scratch_dir& dir, started_program program) { return finish(dir, program.pid); }

}  // namespace farm_test
