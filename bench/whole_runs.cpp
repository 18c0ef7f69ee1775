/*
 * Measures what an option costs whole master runs: a fresh temporary directory gets the two
 * tables, then the master runs as a child process without and with the option in alternating
 * order, and each pair's times are kept only when both runs succeed. The figures are the medians
 * of each list and the quartiles of the per-pair with/without ratios. timed_run forks, silences
 * the child's output and times it until waitpid returns.
 */
#include "bench/whole_runs.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace bench {

namespace {

constexpr int population_rows = 200;
constexpr const char* journal_name = "whole_run.journal";

// One run in `dir`; its milliseconds, or a negative figure when it failed.
double timed_run(const std::string& master, const std::filesystem::path& dir, const std::vector<std::string>& args) {
  std::error_code ignored;
  // The journal goes before every run, so a journal option starts a fresh file instead of taking
  // up the previous run's.
  std::filesystem::remove(dir / journal_name, ignored);
  // Taken before fork, so process creation, exec and exit all count.
  const clock::time_point start = clock::now();
  const pid_t child = fork();
  if (child == 0) {
    // _exit in the child keeps the parent's buffers and exit handlers from running twice; a failed
    // chdir or execv shows as a nonzero status.
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(master.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(master.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const double ms = seconds_since(start) * 1e3;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "farm_bench: a whole run of %s ended with status %d\n", master.c_str(),
                 WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return -1;
  }
  return ms;
}

}  // namespace

void write_bench_tables(const std::string& dir, int rows) {
  for (const char* name : {"seq_t.in", "seq_d.in"}) {
    std::ofstream out(std::filesystem::path(dir) / name);
    out << rows << '\n';
    // Ten values a line: with rows = 200, twenty lines from "1.0 2.0 … 10.0".
    for (int i = 1; i <= rows; ++i) out << i << (i % 10 == 0 ? ".0\n" : ".0 ");
    for (int r = 1; r <= rows; ++r) {
      // Row r holds r to r + 9, wrapping: with rows = 200, row 195 holds 195 to 200, then 1 to 4.
      for (int k = 0; k < 10; ++k) out << ' ' << (r - 1 + k) % rows + 1;
      out << '\n';
    }
  }
}

whole_run_figures measure_whole_runs(const std::string& master, int pairs, int generations,
                                     const std::vector<std::string>& option) {
  char pattern[] = "/tmp/farm-bench-runs.XXXXXX";
  whole_run_figures f;
  // Without a directory the figures stay all zero, with pairs 0.
  if (mkdtemp(pattern) == nullptr) return f;
  const std::filesystem::path dir = pattern;
  write_bench_tables(dir, population_rows);
  const std::vector<std::string> plain{"--generations", std::to_string(generations), "--population",
                                       std::to_string(population_rows), "--workers", "12"};
  std::vector<std::string> with = plain;
  with.insert(with.end(), option.begin(), option.end());
  std::vector<double> without_ms, with_ms;
  for (int p = 0; p < pairs; ++p) {
    // Turns swap every pair, so that neither always runs on a warmer machine.
    const double first = timed_run(master, dir, p % 2 == 0 ? plain : with);
    const double second = timed_run(master, dir, p % 2 == 0 ? with : plain);
    // A failed run drops its partner too, keeping both lists index-aligned for paired_ratios.
    if (first < 0 || second < 0) continue;
    without_ms.push_back(p % 2 == 0 ? first : second);
    with_ms.push_back(p % 2 == 0 ? second : first);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  f.pairs = static_cast<int>(with_ms.size());
  f.generations = generations;
  f.without_ms = median(without_ms);
  f.with_ms = median(with_ms);
  f.with_over_without = spread_of(paired_ratios(with_ms, without_ms));
  return f;
}

}  // namespace bench
