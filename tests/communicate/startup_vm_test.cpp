// Worker start-up from real spawned worker tasks: the log file's name and place, its
// first lines, and every directory failure, each seen in the files the task left.
#include <gtest/gtest.h>
#include <pvm3.h>
#include <sys/utsname.h>

#include <filesystem>
#include <string>

#include "support/scratch_dir.hpp"
#include "support/test_files.hpp"
#include "support/vm.hpp"

namespace {

namespace fs = std::filesystem;
using comm_test::int_item;
using comm_test::padded;
using comm_test::read_file;

constexpr const char* log_variable = "COMM_TEST_LOGS";

class Startup : public ::testing::Test {
 protected:
  farm_test::scratch_dir dir;  // the worker's working directory: fort.99 and fort.1 land here
  int worker = 0;

  void TearDown() override {
    if (worker > 0) pvm_kill(worker);
  }

  // Starts a worker named `exec` whose log directory comes from COMM_TEST_LOGS (when
  // `logs` is given) and lets it run to its end.
  void run_worker(const std::string& exec, const std::string& envstring = log_variable) {
    comm_test::export_to_peers(comm_test::peer_dir_variable, dir.path().string());
    worker = comm_test::spawn_peer("comm_startup_peer", {exec, envstring});
    ASSERT_GT(worker, 0) << "comm_startup_peer did not start";
    comm_test::await_end(worker);
  }
  void set_log_directory(const std::string& value) { comm_test::export_to_peers(log_variable, value); }
};

std::string host_name() {
  utsname machine{};
  ::uname(&machine);
  return machine.nodename;
}

// The first four lines of a log at `path`: the 100-character path after "FILE OPENED:"
// fills the line to 80 characters and goes on in a second line.
std::string first_log_lines(const std::string& path) {
  const std::string cffoo = padded(path, 100);
  return " FILE OPENED:" + cffoo.substr(0, 67) + "\n " + cffoo.substr(67) + "\n" +  //
         " hey\n" +                                                                 //
         " This computer =" + padded(host_name(), 30) + "\n" +                      //
         " mptid=" + int_item(pvm_mytid()) + "\n";
}

TEST_F(Startup, LogIsNamedAfterProgramAndTaskInTheVariablesDirectory) {
  const std::string logs = dir.file("logs");
  fs::create_directory(logs);
  for (const std::string& value : {logs, logs + "/"}) {  // a "/" at the end is not doubled
    SCOPED_TRACE(value);
    set_log_directory(value);
    run_worker("vx");
    const std::string path = logs + "/vx_std" + std::to_string(worker);
    EXPECT_EQ(read_file(path), first_log_lines(path));
  }
  EXPECT_FALSE(fs::exists(dir.path() / "fort.99"));
  EXPECT_FALSE(fs::exists(dir.path() / "fort.1"));
}

TEST_F(Startup, MissingDirectoryIsCreatedAndTheNameMayBeCut) {
  const std::string logs = dir.file("new-logs");
  set_log_directory(logs);
  const std::string exec24 = "abcdefghijklmnopqrstuvwx";
  run_worker("  " + exec24 + "  ", std::string(log_variable) + "     ");
  // 24 characters and "_std" leave room for the first two digits of the identifier.
  const std::string path = logs + "/" + exec24 + "_std" + std::to_string(worker).substr(0, 2);
  EXPECT_EQ(read_file(path), first_log_lines(path));
  EXPECT_EQ(fs::status(logs).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(Startup, EarlierLogUnderTheSameNameIsOverwritten) {
  const std::string logs = dir.file("logs");
  fs::create_directory(logs);
  set_log_directory(logs);
  const std::string exec26 = "abcdefghijklmnopqrstuvwxyz";  // no digits left: a fixed name
  const std::string path = logs + "/" + exec26 + "_std";
  std::string old;
  for (int k = 0; k < 50; ++k) old += "an older, longer run's line that must not survive\n";
  comm_test::write_file(path, old);
  run_worker(exec26);
  EXPECT_EQ(read_file(path), first_log_lines(path));
}

TEST_F(Startup, UnsetVariableStopsTheWorkerWithItsLineOnUnit99) {
  run_worker("vx", "COMM_TEST_NEVER_SET  ");
  EXPECT_EQ(read_file(dir.path() / "fort.99"),
            " ERROR - sub. openf: env. var does not exist " + int_item(-2) + "\n");
  EXPECT_FALSE(fs::exists(dir.path() / "fort.1"));
}

TEST_F(Startup, DirectoryWhoseParentIsMissingStopsTheWorker) {
  set_log_directory(dir.file("missing/logs"));
  run_worker("vx");
  // 34 characters, then 46 of the system text fill the line to 80; the rest follows on
  // a new line, then the blank text and the code.
  const std::string text = padded("No such file or directory", 100);
  EXPECT_EQ(read_file(dir.path() / "fort.99"), " ERROR - sub. openf:Problem mkdir " + text.substr(0, 46) + "\n " +
                                                    text.substr(46) + " " + int_item(-4) + "\n");
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

}  // namespace
