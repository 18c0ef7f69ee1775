// Runs of the built master program in a working directory of its own, on tables with
// which it stops before any worker is spawned, so no virtual machine is needed. Its
// standard output, exit status and the files it leaves are compared in full.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "scratch_dir.hpp"

extern char** environ;

namespace {

using driver_test::scratch_dir;

struct master_end {
  int exit_status = -1;
  std::string out;
  std::string err;
};

// The output goes to a directory apart, so the working directory holds only what the
// master itself leaves.
master_end run_master(const scratch_dir& work) {
  scratch_dir captured;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, captured.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, captured.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, work.path().c_str());
  std::string program = MASTER_PROGRAM;
  std::vector<char*> argv{program.data(), nullptr};
  pid_t pid = 0;
  int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, captured.read("out"), captured.read("err")};
}

const std::string density_values = "3\n1.0 0.5 123.456\n";
const std::string density_echo =
    " densarray="
    "   1.00000000000000     "
    "  0.500000000000000     "
    "\n"
    "   123.456000000000     "
    "\n";
const std::string row = "1 2 3 1 2 3 1 2 3 1\n";
const std::string temperature = "1\n1000.0\n1 1 1 1 1 1 1 1 1 1\n";
const std::string temperature_lines =
    " temparray=   1000.00000000000     \n"
    " ntemp=           1\n";

struct run_case {
  const char* name;
  std::string density;
  std::optional<std::string> temperature;  // nothing: seq_t.in does not exist
  std::string out;
};

TEST(master_run, StopsOnTablesThatDoNotServeTheTwelveCandidates) {
  const std::vector<run_case> cases = {
      {"five density rows: candidate 6 is the first beyond them",
       density_values + row + row + row + row + row, temperature,
       density_echo + " ndens=           5\n" + temperature_lines +
           " ERROR(STOP):densindexs(" "           6" " )=" "   6.00000000000000     " "  > ndens=" "\n"
           "           5" "\n"},
      {"no temperature row", density_values + row, "1\n1000.0\n",
       density_echo + " ndens=           1\n" + " temparray=   1000.00000000000     \n" +
           " ntemp=           0\n" +
           " ERROR(STOP):tempindexs(" "           1" " )=" "   1.00000000000000     " "  > ntemp=" "\n"
           "           0" "\n"},
      {"no temperature table", density_values + row, std::nullopt,
       density_echo + " ndens=           1\n" +
           "ERROR(STOP): cannot open seq_t.in: No such file or directory\n"},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir work;
    std::set<std::string> tables{"seq_d.in"};
    work.write("seq_d.in", c.density);
    if (c.temperature) {
      work.write("seq_t.in", *c.temperature);
      tables.insert("seq_t.in");
    }
    master_end end = run_master(work);
    EXPECT_EQ(end.out, c.out);
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(work.names(), tables);
  }
}

}  // namespace
