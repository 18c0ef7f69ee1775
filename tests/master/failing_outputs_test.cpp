// Runs of the evaluation routine on a real virtual machine whose outputs fail: a log or
// report file on a full disk (a link to /dev/full), standard output read by a reader that
// goes away early or limited in size, a report file that cannot be created. A failing
// output is one line on standard error and a non-zero end; it never costs the report
// file, and a report file that cannot be made is found before any worker is spawned.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_run.hpp"
#include "support/expected_run.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"
#include "support/worker_logs.hpp"

namespace {

using namespace farm_test;
using namespace master_test;

void prepare(const scratch_dir& dir) {
  send_worker_logs_to(dir);
  dir.write("seq_t.in", table_text());
  dir.write("seq_d.in", table_text());
}

void link_to_full_disk(const scratch_dir& dir, const char* name) {
  std::filesystem::create_symlink("/dev/full", dir.path() / name);
}

// ---- files on a full disk --------------------------------------------------------------

struct full_file {
  const char* name;
  std::string error_line;
};

TEST(FailingOutput, AFileOnAFullDiskIsOneLineAndANonZeroEndAndTheReportIsStillWhole) {
  const expected_run expected = expected_harness_run(1, 12);
  const std::vector<full_file> cases = {
      {"fort.1", "cannot write file fort.1 for unit 1: No space left on device\n"},
      {"fort.10", "cannot write file fort.10 for unit 10: No space left on device\n"},
  };
  for (const full_file& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    prepare(dir);
    link_to_full_disk(dir, c.name);
    const child_end end = run_program(dir, HARNESS_PROGRAM, {"1", "12"});
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(end.err, c.error_line);
    EXPECT_EQ(after_table_echo(end.out), expected.report_out);
    if (std::string(c.name) != "fort.10") {
      EXPECT_EQ(dir.read("fort.10"), expected.report_file);
    }
  }
}

// ---- standard output that fails ---------------------------------------------------------

struct pipe_cut {
  const char* title;
  int lines_after_echo;  // -1: the reader goes away after the first 5 lines of the echo
};

// The harness's run: two generations of 200 candidates, whose output after either cut is
// several times what the pipe and the reader's buffer hold, so the master is still
// writing when the reader goes away, however fast it runs.
constexpr const char* piped_generations = "2";
constexpr const char* piped_population = "200";
constexpr int pipe_capacity = 4096;

// Runs the harness with its standard output into a pipe whose reader closes it after the
// lines the cut says, and waits for the end.
int run_into_pipe_closed_early(const scratch_dir& dir, const pipe_cut& cut) {
  int ends[2];
  if (::pipe(ends) != 0 || ::fcntl(ends[1], F_SETPIPE_SZ, pipe_capacity) < 0) return -2;
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::dup2(ends[1], STDOUT_FILENO);
    std::freopen("master.err", "w", stderr);
    ::close(ends[0]);
    ::close(ends[1]);
    ::execl(HARNESS_PROGRAM, HARNESS_PROGRAM, piped_generations, piped_population, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  std::FILE* reader = ::fdopen(ends[0], "r");
  char line[4096];
  int lines = 0;
  int after_echo = -1;
  while (std::fgets(line, sizeof line, reader) != nullptr) {
    ++lines;
    if (after_echo >= 0) ++after_echo;
    if (after_echo < 0 && std::string(line).starts_with(" ntemp=")) after_echo = 0;
    if (cut.lines_after_echo < 0 ? lines == 5 : after_echo == cut.lines_after_echo) break;
  }
  std::fclose(reader);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FailingOutput, AReaderThatGoesAwayCostsTheReportFileNothing) {
  const expected_run expected = expected_harness_run(std::stoi(piped_generations), std::stoi(piped_population));
  for (const pipe_cut& cut : {pipe_cut{"in the table echo", -1}, pipe_cut{"in the first report", 10}}) {
    SCOPED_TRACE(cut.title);
    scratch_dir dir;
    prepare(dir);
    EXPECT_EQ(run_into_pipe_closed_early(dir, cut), 1);
    EXPECT_EQ(dir.read("master.err"), "cannot write standard output for unit 6: Broken pipe\n");
    EXPECT_EQ(dir.read("fort.10"), expected.report_file);
  }
}

TEST(FailingOutput, StandardOutputBeyondAFileSizeLimitCostsTheReportFileNothing) {
  // A limit the report file just fits in, and the table echo alone goes beyond.
  const expected_run expected = expected_harness_run(1, 12);
  scratch_dir dir;
  prepare(dir);
  const auto limit = static_cast<rlim_t>(expected.report_file.size() + 1);
  const child_end end = run_in_child(dir, [limit] {
    const rlimit size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(98);
    ::execl(HARNESS_PROGRAM, HARNESS_PROGRAM, "1", "12", static_cast<char*>(nullptr));
  });
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_EQ(end.err, "cannot write standard output for unit 6: File too large\n");
  EXPECT_EQ(dir.read("fort.10"), expected.report_file);
}

// ---- a report file that cannot be made --------------------------------------------------

// Nothing was spawned: the log, which the spawning writes first, was never created, and
// no worker wrote a log.
void expect_nothing_spawned(const scratch_dir& dir, const std::filesystem::path& work) {
  EXPECT_FALSE(std::filesystem::exists(work / "fort.1"));
  EXPECT_FALSE(dir.holds("logs") && !std::filesystem::is_empty(dir.path() / "logs"));
}

TEST(FailingOutput, AReportFileThatCannotBeCreatedStopsTheRunBeforeAnyWorkerIsSpawned) {
  {
    SCOPED_TRACE("a directory in its place");
    scratch_dir dir;
    prepare(dir);
    std::filesystem::create_directory(dir.path() / "fort.10");
    const child_end end = run_program(dir, HARNESS_PROGRAM, {"1", "12"});
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(end.err, "cannot open file fort.10 for unit 10: Is a directory\n");
    EXPECT_EQ(after_table_echo(end.out), "");
    expect_nothing_spawned(dir, dir.path());
  }
  {
    // A file system mounted read-only, in a mount namespace of the run's own, so that
    // even root cannot create the file.
    SCOPED_TRACE("a read-only directory");
    scratch_dir dir;
    prepare(dir);
    const std::string script =
        "mkdir ro && mount -t tmpfs none ro && cp seq_t.in seq_d.in ro/ && mount -o remount,ro ro && cd ro && "
        "exec " HARNESS_PROGRAM " 1 12";
    const child_end end = run_program(dir, "/usr/bin/unshare", {"-rm", "/bin/sh", "-c", script});
    EXPECT_EQ(end.exit_status, 1) << end.err;
    EXPECT_EQ(end.err, "cannot open file fort.10 for unit 10: Read-only file system\n");
    EXPECT_EQ(after_table_echo(end.out), "");
    expect_nothing_spawned(dir, dir.path() / "ro");
  }
}

// ---- a full disk and no worker program ----------------------------------------------------

TEST(FailingOutputNoWorkerProgram, TheFailedStartsAndTheFullLogAreNotSilent) {
  scratch_dir dir;
  prepare(dir);
  link_to_full_disk(dir, "fort.1");
  const child_end end = run_program(dir, HARNESS_PROGRAM, {"1", "12"});
  EXPECT_EQ(end.exit_status, 1);
  // The full log is told once; every failed start is still told on standard error.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  std::string expected = "cannot write file fort.1 for unit 1: No space left on device\n";
  for (int i = 0; i < pool_size; ++i) {
    expected += "x_sp_c: no task of vx started on host " + std::string(host) +
                ": No such file (PVM code -7); check that vx is on that host's spawn path (ep= in the PVM "
                "hostfile, default $HOME/pvm3/bin/$PVM_ARCH)\n";
  }
  EXPECT_EQ(end.err, expected);
  EXPECT_EQ(after_table_echo(end.out), "");
}

}  // namespace
