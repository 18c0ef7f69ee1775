// openf without a virtual machine: where the unit goes and the failure lines that the
// worker start-up tests (which need a spawned task) do not already cover. Each case
// runs in a death-test child, since it opens units or stops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "communicate/worker_startup.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_files.hpp"
#include "textio/textio.hpp"

namespace {

using comm_test::int_item;
using comm_test::padded;
using comm_test::read_file;

constexpr const char* variable = "COMM_TEST_OPENF_DIR";

class Openf : public ::testing::Test {
 protected:
  farm_test::scratch_dir dir;
  comm_test::working_in here{dir.path()};  // default files fort.1 and fort.99 land here
  void TearDown() override { ::unsetenv(variable); }
};

// "FILE OPENED:" and a 100-character path: 67 characters of the path fill the first
// line to 80, the other 33 follow on a line that begins with a blank.
std::string file_opened_lines(const std::string& path) {
  const std::string cffoo = padded(path, 100);
  return " FILE OPENED:" + cffoo.substr(0, 67) + "\n " + cffoo.substr(67) + "\n";
}

TEST_F(Openf, OpensTheUnitInTheDirectoryAndConfirmsOnTheLog) {
  const std::string logs = dir.file("logs");
  for (const std::string& value : {logs, logs + "/"}) {
    SCOPED_TRACE(value);
    ::setenv(variable, value.c_str(), 1);
    EXPECT_EXIT(
        {
          communicate::openf(7, padded("run.log", 30), padded(variable, 70));
          textio::write_free(7, {"written"});
          textio::stop(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(logs + "/run.log"), " written\n");
    EXPECT_EQ(read_file(dir.path() / "fort.1"), file_opened_lines(logs + "/run.log"));
  }
}

TEST_F(Openf, DirectoryFailuresGoToUnit99) {
  comm_test::write_file(dir.path() / "plain", "x\n");
  const std::string full_width = dir.file(std::string(70 - dir.file("").size(), 'w'));
  const std::string not_a_directory = padded("Not a directory", 100);
  struct failure_case {
    std::string value;
    std::string line;
  };
  const failure_case cases[] = {
      {full_width + "x", " ERROR - sub. openf: incompatible string length " + int_item(-1) + "\n"},
      // 41 characters, then 39 of the system text reach column 80; the rest goes on.
      {dir.file("plain"), " ERROR - sub. openf: envarc mkdir error  " + not_a_directory.substr(0, 39) + "\n " +
                          not_a_directory.substr(39) + " " + int_item(-3) + "\n"},
      // Values the directory rule cannot use: no last character, no room for "/".
      {"   ", " ERROR - sub. openf: directory is blank\n"},
      {full_width, " ERROR - sub. openf: no room for / after directory\n"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.value);
    ::setenv(variable, c.value.c_str(), 1);
    EXPECT_EXIT(
        {
          communicate::openf(1, padded("run.log", 30), variable);
          textio::stop(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file(dir.path() / "fort.99"), c.line);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "fort.1"));
  }
}

TEST_F(Openf, FileThatCannotBeOpenedIsReportedOnTheDefaultLog) {
  const std::string logs = dir.file("logs");
  std::filesystem::create_directories(logs + "/run.log");  // a directory where the file should go
  ::setenv(variable, logs.c_str(), 1);
  EXPECT_EXIT(
      {
        communicate::openf(1, padded("run.log", 30), variable);
        textio::stop(0);
      },
      ::testing::ExitedWithCode(1), "");
  const std::string cffoo = padded(logs + "/run.log", 100);
  EXPECT_EQ(read_file(dir.path() / "fort.1"),
            " ERROR - sub. openf opening file " + cffoo.substr(0, 47) + "\n " + cffoo.substr(47) + "\n");
}

}  // namespace
