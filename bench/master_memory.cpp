#include "bench/master_memory.hpp"

#include "bench/whole_runs.hpp"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

namespace {

constexpr const char* table_files[] = {"seq_t.in", "seq_d.in"};

bool copy_tables(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  for (const char* name : table_files) {
    std::filesystem::copy_file(from / name, to / name, std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
      std::fprintf(stderr, "farm_bench: cannot copy %s: %s\n", (from / name).c_str(), error.message().c_str());
      return false;
    }
  }
  return true;
}

// The child: runs in `dir` with its standard output and error kept in files there,
// traced by its parent from the exec on.
[[noreturn]] void exec_master(const std::string& master, const std::filesystem::path& dir,
                              const std::vector<std::string>& args) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
  raise(SIGSTOP);
  const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0) _exit(126);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(master.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(master.c_str(), argv.data());
  _exit(127);
}

// "VmHWM:   1234 kB" from /proc/<pid>/status; -1 when it is not there.
long high_water_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    if (key == "VmHWM:" && status >> value) return value;
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

// Lets the traced child run to its end, passing its signals on; reads its high-water
// mark when it stops on its way out. Returns the mark and leaves the exit status.
long trace_to_exit(pid_t child, int& status) {
  long peak = -1;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return peak;
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    const int event = status >> 16;
    int signal = WSTOPSIG(status);
    if (event == PTRACE_EVENT_EXIT) peak = high_water_kib(child);
    if (event != 0 || signal == SIGTRAP) signal = 0;
    ptrace(PTRACE_CONT, child, nullptr, signal);
  }
  return peak;
}

}  // namespace

std::optional<long> master_peak_rss_kib(const std::string& master, const std::string& tables, int workers) {
  char pattern[] = "/tmp/farm-bench-master.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return std::nullopt;
  const std::filesystem::path dir = pattern;
  std::vector<std::string> args;
  if (workers == 0) {
    if (!copy_tables(tables, dir)) return std::nullopt;
  } else {
    // A population as large as the pool, one round: tables with as many rows.
    write_bench_tables(dir, workers);
    args = {"--workers", std::to_string(workers), "--population", std::to_string(workers)};
  }

  const pid_t child = fork();
  if (child == 0) exec_master(master, dir, args);
  if (child < 0) return std::nullopt;
  int status = 0;
  const long peak = trace_to_exit(child, status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "farm_bench: %s ended with status %d; its output is in %s\n", master.c_str(),
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.c_str());
    return std::nullopt;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (peak < 0) return std::nullopt;
  return peak;
}

long own_peak_rss_kib() { return high_water_kib(getpid()); }

}  // namespace bench
