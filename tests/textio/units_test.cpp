// Units on real files in a private working directory, and the standard streams.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace {

namespace fs = std::filesystem;
namespace edit = textio::edit;

// Unlike read_file, a missing file gives an empty string here.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is closed, and its content is on disk, before the next
// statement runs.
void put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each test runs in a fresh, empty working directory, where default files land.
class Units : public testing::Test {
 protected:
  // Default files are named relative to the working directory, so each test changes the process's
  // directory to a fresh one and moves back in TearDown.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "textio-units-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }

  void TearDown() override {
    // Closes every unit from 1 to 99 so buffered lines reach their files, and no unit is still
    // connected to a file in this directory, before the directory is left and removed.
    for (int unit = 1; unit < 100; ++unit) textio::close_unit(unit);
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  fs::path previous_;
};

using UnitsDeathTest = Units;

// The mask is in force only around the first write, since the file is created by that write.
TEST_F(Units, EmptyStatementCreatesDefaultFileWithOneBlankLine) {
  const mode_t mask = umask(022);
  textio::write_free(10, {});
  umask(mask);
  textio::close_unit(10);
  EXPECT_EQ(contents("fort.10"), " \n");
  struct stat status {};
  ASSERT_EQ(stat("fort.10", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);  // 0666 less the mask
}

// With a mask of 0, the mode shows exactly what creation asked for.
TEST_F(Units, DefaultFileIsCreatedWithPermissionsBeforeTheMask) {
  const mode_t mask = umask(0);
  textio::write_free(1, {"log"});
  umask(mask);
  textio::close_unit(1);
  struct stat status {};
  ASSERT_EQ(stat("fort.1", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0666u);
}

// Free and formatted lines on one unit follow in call order. The formatted line has no leading
// blank: I3 "  1", 2X and F7.2 "   2.50".
TEST_F(Units, LinesOfBothLayoutsFollowInOrder) {
  textio::write_free(10, {"gen=", 0});
  textio::write_formatted(10, {edit::integer(3, 1), edit::blanks(2), edit::fixed(7, 2, 2.5)});
  textio::write_free(10, {"a", "b"});
  textio::close_unit(10);
  EXPECT_EQ(contents("fort.10"), " gen=" + std::string(11, ' ') + "0\n  1     2.50\n ab\n");
}

// A write after close reopens the default file and truncates it, so nothing of the longer first
// report is left.
TEST_F(Units, UnitWrittenAfterCloseStartsItsFileAnew) {
  textio::write_free(10, {"first report, longer than the second"});
  textio::close_unit(10);
  textio::write_free(10, {"x"});
  textio::close_unit(10);
  EXPECT_EQ(contents("fort.10"), " x\n");
}

TEST_F(Units, OlderLongerFileIsCutToWhatWasWritten) {
  put("fort.11", std::string(1000, 'z') + "\n");
  textio::write_free(11, {"short"});
  textio::close_unit(11);
  EXPECT_EQ(contents("fort.11"), " short\n");
}

// The 300 z's are gone although merely opening leaves a file as it was (next test): a written file
// is cut to what the unit wrote.
TEST_F(Units, OpenedUnitWritesItsNamedFile) {
  put("named.log", std::string(300, 'z'));
  ASSERT_EQ(textio::open_unit(1, "named.log"), 0);
  textio::write_free(1, {"spawned"});
  textio::close_unit(1);
  EXPECT_EQ(contents("named.log"), " spawned\n");
  EXPECT_FALSE(fs::exists("fort.1"));
}

TEST_F(Units, OpeningCreatesAMissingFileAndLeavesAnUnwrittenOneAsItWas) {
  ASSERT_EQ(textio::open_unit(20, "new.in"), 0);
  textio::close_unit(20);
  EXPECT_TRUE(fs::exists("new.in"));
  EXPECT_EQ(contents("new.in"), "");

  put("seq.in", "3\n1.0 2.0 3.0\n");
  ASSERT_EQ(textio::open_unit(21, "seq.in"), 0);
  textio::close_unit(21);
  EXPECT_EQ(contents("seq.in"), "3\n1.0 2.0 3.0\n");
}

// Reopening unit 1 completes a.log at once, before b.log gets anything.
TEST_F(Units, OpeningAnotherFileCompletesTheFirst) {
  ASSERT_EQ(textio::open_unit(1, "a.log"), 0);
  textio::write_free(1, {"a"});
  ASSERT_EQ(textio::open_unit(1, "b.log"), 0);
  EXPECT_EQ(contents("a.log"), " a\n");
  textio::write_free(1, {"b"});
  textio::close_unit(1);
  EXPECT_EQ(contents("b.log"), " b\n");
}

// A failed open returns the errno instead of stopping; the unit stays unconnected, so a later
// write falls back to its default file fort.22.
TEST_F(Units, FailedOpenReturnsTheSystemErrorAndLeavesTheUnitUnconnected) {
  EXPECT_EQ(textio::open_unit(22, "no-such-directory/x.log"), ENOENT);
  textio::write_free(22, {"y"});
  textio::close_unit(22);
  EXPECT_EQ(contents("fort.22"), " y\n");
}

// Opening fails with EINVAL for the three standard units and for -1 alike, and no x.log is created
// by any of them.
TEST_F(Units, StandardAndNegativeUnitsCannotBeOpened) {
  for (int unit : {textio::stderr_unit, textio::stdin_unit, textio::stdout_unit, -1}) {
    EXPECT_EQ(textio::open_unit(unit, "x.log"), EINVAL) << "unit " << unit;
  }
  EXPECT_FALSE(fs::exists("x.log"));
}

TEST_F(Units, ClosingAnUnconnectedUnitDoesNothing) {
  textio::close_unit(14);
  textio::close_unit(textio::stdout_unit);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// EXPECT_EXIT runs the block in a child process, and its files stay for the parent to read.
// fort.10 is refilled with 500 z's on each pass, so a file that was not cut would show them.
TEST_F(UnitsDeathTest, StopCompletesEveryFileAndExitsWithTheStatus) {
  for (int status : {0, 3}) {
    put("fort.10", std::string(500, 'z'));
    EXPECT_EXIT(
        {
          textio::write_free(10, {"report"});
          textio::write_free(12, {7});
          textio::stop(status);
        },
        testing::ExitedWithCode(status), "");
    EXPECT_EQ(contents("fort.10"), " report\n");
    EXPECT_EQ(contents("fort.12"), std::string(11, ' ') + "7\n");
  }
}

// What a stop handler was handed, thrown back to the test that installed it.
struct stopped {
  // The status that stop handed to the handler.
  int status;
};

// The handler throws, so control comes back to the test instead of the process ending; ADD_FAILURE
// catches a stop that returns. Resetting the handler to nullptr is what lets the last stop exit.
TEST_F(Units, AStopHandlerTakesOverAfterTheFilesAreCompleteAndPlainExitComesBack) {
  put("fort.11", std::string(500, 'z'));
  textio::set_stop_handler([](int status) { throw stopped{status}; });
  try {
    textio::write_free(11, {"kept"});
    textio::stop(4);
    ADD_FAILURE() << "stop returned";
  } catch (const stopped& s) {
    EXPECT_EQ(s.status, 4);
  }
  textio::set_stop_handler(nullptr);
  EXPECT_EQ(contents("fort.11"), " kept\n") << "the unit is closed before the handler runs";
  EXPECT_EXIT(textio::stop(6), testing::ExitedWithCode(6), "") << "without a handler, stop exits";
}

// The 500 z's disappear even though the child ends through std::exit and never calls stop.
TEST_F(UnitsDeathTest, ExitWithoutStopStillCompletesFiles) {
  put("fort.15", std::string(500, 'z'));
  EXPECT_EXIT(
      {
        textio::write_free(15, {"a"});
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(contents("fort.15"), " a\n");
}

// fort.13 is a directory, so opening it fails. The pattern is anchored at both ends, so standard
// error holds that one line only, and unit 10, written earlier, is still completed.
TEST_F(UnitsDeathTest, UnopenableDefaultFileStopsWithOneLineNamingFileAndCause) {
  fs::create_directory("fort.13");
  EXPECT_EXIT(
      {
        textio::write_free(10, {"before"});
        textio::write_free(13, {"a"});
      },
      testing::ExitedWithCode(1), "^cannot open file fort\\.13 for unit 13: Is a directory\n$");
  EXPECT_EQ(contents("fort.10"), " before\n");
}

// An output that fails does not end the process: it is one line on standard error
// naming the file and the system's reason, the other units are still completed, and the
// end has a non-zero status however it comes. Each case writes unit 10 before and after
// the failing output, and must find both lines in fort.10.
struct output_failure {
  const char* title;
  void (*fail)();         // writes to the failing output and brings the failure to light
  const char* error_line;  // the whole of standard error
};

// stdout is flushed first so that earlier buffered output is not sent to /dev/full. After this,
// each write to descriptor 1 fails with ENOSPC; this is done only inside death-test children.
void point_standard_output_at_dev_full() {
  std::fflush(stdout);
  const int fd = ::open("/dev/full", O_WRONLY);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
}

// Each case runs in its own child. A closed named unit reports "cannot complete", a failing write
// reports "cannot write", and writing again after a failure adds no second line. The expected
// status is 1 although the child calls stop(0).
TEST_F(UnitsDeathTest, AFailingOutputIsOneLineAndANonZeroEndAndCostsNoOtherUnit) {
  const std::vector<output_failure> cases = {
      {"a named unit closed", [] {
         ASSERT_EQ(textio::open_unit(30, "/dev/full"), 0);
         textio::write_free(30, {"lost"});
         textio::close_unit(30);
       },
       "^cannot complete file /dev/full for unit 30: No space left on device\n$"},
      {"a named unit left to the stop", [] {
         ASSERT_EQ(textio::open_unit(30, "/dev/full"), 0);
         textio::write_free(30, {"lost"});
       },
       "^cannot complete file /dev/full for unit 30: No space left on device\n$"},
      {"a default file flushed, and written again after", [] {
         // The symlink makes the default file fort.31 open /dev/full.
         fs::create_symlink("/dev/full", "fort.31");
         textio::write_free(31, {"lost"});
         textio::flush_units();
         textio::write_free(31, {"dropped"});
         textio::flush_units();
       },
       "^cannot write file fort\\.31 for unit 31: No space left on device\n$"},
      {"a default file filled beyond its buffer", [] {
         fs::create_symlink("/dev/full", "fort.31");
         // Many lines are written with no flush, so the failure has to come from the output
         // itself.
         for (int i = 0; i < 2000; ++i) textio::write_free(31, {"a line of the log"});
       },
       "^cannot write file fort\\.31 for unit 31: No space left on device\n$"},
      {"standard output, written again after", [] {
         point_standard_output_at_dev_full();
         textio::write_free(textio::stdout_unit, {"lost"});
         textio::write_free(textio::stdout_unit, {"dropped"});
       },
       "^cannot write standard output for unit 6: No space left on device\n$"},
  };
  for (const output_failure& c : cases) {
    SCOPED_TRACE(c.title);
    std::error_code ignored;
    // Clears what the previous child left: its fort.10 lines, and the fort.31 link that
    // create_symlink would otherwise fail on.
    fs::remove("fort.10", ignored);
    fs::remove("fort.31", ignored);
    EXPECT_EXIT(
        {
          textio::write_free(10, {"before"});
          c.fail();
          textio::write_free(10, {"after"});
          textio::stop(0);
        },
        testing::ExitedWithCode(1), c.error_line);
    // Both lines are present, so unit 10 kept working around the failure.
    EXPECT_EQ(contents("fort.10"), " before\n after\n");
  }
}

// Once standard output has failed, the fault line for unit 6 goes to standard error after the
// failure line.
TEST_F(UnitsDeathTest, AFaultLineWhoseUnitHasFailedGoesToStandardError) {
  EXPECT_EXIT(
      {
        point_standard_output_at_dev_full();
        textio::write_free(textio::stdout_unit, {"lost"});
        textio::stop_on_fault(textio::stdout_unit, {"ERROR x: the fault"});
      },
      testing::ExitedWithCode(1),
      "^cannot write standard output for unit 6: No space left on device\n ERROR x: the fault\n$");
  // A fault stop never ends with status 0.
  EXPECT_EXIT(textio::stop_on_fault(textio::stdout_unit, std::string_view{}, 0), testing::ExitedWithCode(1), "^$");
}

// The second child exits 3 if fort.11 was created; fort.12's content is checked afterwards in the
// parent.
TEST_F(UnitsDeathTest, AReportFileThatCouldNotBeCreatedIsRefusedWithoutCreatingIt) {
  fs::create_directory("fort.10");
  EXPECT_EXIT(textio::refuse_unwritable_default_file(10), testing::ExitedWithCode(1),
              "^cannot open file fort\\.10 for unit 10: Is a directory\n$");
  // Neither a file that may be created nor one that exists already is touched.
  EXPECT_EXIT(
      {
        textio::refuse_unwritable_default_file(11);
        put("fort.12", "kept");
        textio::refuse_unwritable_default_file(12);
        std::exit(fs::exists("fort.11") ? 3 : 0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(contents("fort.12"), "kept");
}

// The patterns are not anchored, so they only need the unit number somewhere in standard error.
TEST_F(UnitsDeathTest, StandardInputAndNegativeUnitsCannotBeWritten) {
  EXPECT_EXIT(textio::write_free(textio::stdin_unit, {"a"}), testing::ExitedWithCode(1), "unit 5");
  EXPECT_EXIT(textio::write_free(-2, {"a"}), testing::ExitedWithCode(1), "unit -2");
}

// A standard stream pointed at a file for the length of a test, so that what reached
// the stream can be read back without flushing anything.
class redirected_stream {
 public:
  // The flush sends earlier output to the old target. dup saves the original descriptor, and dup2
  // points the stream's descriptor at the truncated file.
  redirected_stream(std::FILE* stream, const fs::path& file) : stream_(stream) {
    std::fflush(stream_);
    saved_ = dup(fileno(stream_));
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, fileno(stream_));
    ::close(fd);
  }
  // Flushes whatever stdio still holds into the file, then puts back the saved descriptor.
  ~redirected_stream() {
    std::fflush(stream_);
    dup2(saved_, fileno(stream_));
    ::close(saved_);
  }

 private:
  std::FILE* stream_;
  int saved_;
};

// after_first is read before anything is flushed, so the unit-6 line must already be in the file.
// The printf line must fall between the two unit lines.
TEST_F(Units, StandardOutputReceivesEachLineAtOnceAndInOrder) {
  std::string after_first;
  {
    redirected_stream out(stdout, dir_ / "out.txt");
    textio::write_free(textio::stdout_unit, {"first"});
    after_first = contents(dir_ / "out.txt");
    std::printf("printed directly\n");
    textio::write_formatted(textio::stdout_unit, {edit::text("second")});
  }
  EXPECT_EQ(after_first, " first\n");
  EXPECT_EQ(contents(dir_ / "out.txt"), " first\nprinted directly\nsecond\n");
}

// Reading the file right after the write checks that unit 0 needs no flush; the integer is one
// blank and an 11-character field.
TEST_F(Units, StandardErrorReceivesEachLineAtOnce) {
  std::string after_line;
  {
    redirected_stream err(stderr, dir_ / "err.txt");
    textio::write_free(textio::stderr_unit, {"warning", 2});
    after_line = contents(dir_ / "err.txt");
  }
  EXPECT_EQ(after_line, " warning" + std::string(11, ' ') + "2\n");
}

}  // namespace

namespace {

// A library's caller may send the default files elsewhere and the standard-output lines
// to a file of their own; both come back as they were.
TEST_F(Units, DefaultFilesGoToTheDirectoryNamedAndBackToTheWorkingDirectory) {
  // Setting the default-file directory to an empty string sends default files back to the working
  // directory.
  fs::create_directory(dir_ / "elsewhere");
  textio::set_default_file_directory((dir_ / "elsewhere").string());
  textio::write_free(10, {"there"});
  textio::close_unit(10);
  textio::set_default_file_directory("");
  textio::write_free(10, {"here"});
  textio::close_unit(10);
  EXPECT_EQ(contents(dir_ / "elsewhere" / "fort.10"), " there\n");
  EXPECT_EQ(contents(dir_ / "fort.10"), " here\n");
}

// The older, longer content is replaced by exactly what free_format gives. A target in a missing
// directory returns ENOENT and does not count as an output failure.
TEST_F(Units, StandardOutputLinesGoToTheirFileUntilRestored) {
  put(dir_ / "report.txt", "an older and longer content\n");
  ASSERT_EQ(textio::send_standard_output_to((dir_ / "report.txt").string()), 0);
  textio::write_free(textio::stdout_unit, {"to the file", 1});
  textio::restore_standard_output();
  EXPECT_EQ(contents(dir_ / "report.txt"), textio::free_format({"to the file", 1}));
  EXPECT_EQ(textio::send_standard_output_to((dir_ / "no such directory" / "r").string()), ENOENT);
  EXPECT_FALSE(textio::output_failed());
}

// With no named cause the result is empty. The trailing line end is dropped, and taking the cause
// clears it.
TEST(StopCause, ANamedCauseIsTakenOnceWithoutItsLineEnd) {
  EXPECT_EQ(textio::take_stop_cause(), "");
  textio::name_stop_cause("why it stopped\n");
  EXPECT_EQ(textio::take_stop_cause(), "why it stopped");
  EXPECT_EQ(textio::take_stop_cause(), "");
}

}  // namespace
