// envarc against real directories, files and environment variables in a temporary
// directory; its dperrno lines are taken from the process's real standard output.
#include "communicate/hostutil/envarc.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch_dir.hpp"
#include "support/test_files.hpp"

namespace {

namespace fs = std::filesystem;
using comm_test::padded;

constexpr const char* variable = "COMM_TEST_LOGDIR";
constexpr int workdir_width = 70;
constexpr int errorstr_width = 100;

struct outcome {
  std::int32_t flg = 99;
  std::string workdir;
  std::string errorstr;
  std::string printed;
};

// One call with the variable set to `value` (or unset), both fields full of junk first
// so that the blank-filling shows.
outcome call_envarc(const char* value, std::string_view envstring = variable,
                    std::int32_t envlen = 16) {
  if (value != nullptr) {
    ::setenv(variable, value, 1);
  } else {
    ::unsetenv(variable);
  }
  outcome out;
  out.workdir.assign(workdir_width, '#');
  out.errorstr.assign(errorstr_width, '#');
  comm_test::stdout_capture printed;
  communicate::envarc(envstring, envlen, out.workdir.data(), workdir_width, out.flg,
                      out.errorstr.data(), errorstr_width);
  out.printed = printed.text();
  return out;
}

class Envarc : public ::testing::Test {
 protected:
  farm_test::scratch_dir dir;
  void TearDown() override { ::unsetenv(variable); }
};

TEST_F(Envarc, ExistingDirectoryIsDeliveredSilently) {
  const std::string value = dir.file("");  // ends in "/", which stays
  const outcome out = call_envarc(value.c_str());
  EXPECT_EQ(out.flg, 0);
  EXPECT_EQ(out.workdir, padded(value, workdir_width));
  EXPECT_EQ(out.errorstr, std::string(errorstr_width, ' '));
  EXPECT_EQ(out.printed, "");
}

TEST_F(Envarc, MissingDirectoryIsCreatedForTheOwnerOnly) {
  const std::string value = dir.file("logs");
  const mode_t saved_mask = ::umask(0);  // the bits asked for show unmasked
  const outcome out = call_envarc(value.c_str());
  ::umask(saved_mask);
  EXPECT_EQ(out.flg, 0);
  EXPECT_EQ(out.workdir, padded(value, workdir_width));
  EXPECT_EQ(out.errorstr, std::string(errorstr_width, ' '));
  EXPECT_EQ(out.printed, "dperrno = 2 \n");
  struct stat created {};
  ASSERT_EQ(::stat(value.c_str(), &created), 0);
  EXPECT_TRUE(S_ISDIR(created.st_mode));
  EXPECT_EQ(created.st_mode & 07777, 0700u);
}

TEST_F(Envarc, ValueOfExactlyTheWidthIsAcceptedOneMoreIsNot) {
  const std::string prefix = dir.file("");
  ASSERT_LT(prefix.size(), 60u) << "temporary directory path too long for this case";
  const std::string exact = prefix + std::string(70 - prefix.size(), 'd');
  const outcome fits = call_envarc(exact.c_str());
  EXPECT_EQ(fits.flg, 0);
  EXPECT_EQ(fits.workdir, exact);
  EXPECT_TRUE(fs::is_directory(exact));

  const std::string longer = exact + "e";
  const outcome too_long = call_envarc(longer.c_str());
  EXPECT_EQ(too_long.flg, -1);
  EXPECT_EQ(too_long.workdir, std::string(workdir_width, ' '));
  EXPECT_EQ(too_long.errorstr, std::string(errorstr_width, ' '));
  EXPECT_EQ(too_long.printed, "");
  EXPECT_FALSE(fs::exists(longer));
}

TEST_F(Envarc, UnsetVariableBlanksBothFields) {
  const outcome out = call_envarc(nullptr);
  EXPECT_EQ(out.flg, -2);
  EXPECT_EQ(out.workdir, std::string(workdir_width, ' '));
  EXPECT_EQ(out.errorstr, std::string(errorstr_width, ' '));
  EXPECT_EQ(out.printed, "");
}

// Failures that carry the system's text: the path, the errno printed, and that text.
TEST_F(Envarc, FailuresCarryTheSystemText) {
  comm_test::write_file(dir.path() / "plain", "not a directory\n");
  fs::create_symlink(dir.file("nowhere"), dir.path() / "dangling");
  struct failure_case {
    std::string value;
    std::int32_t flg;
    const char* printed;
    const char* text;
  };
  const failure_case cases[] = {
      {dir.file("plain"), -3, "dperrno = 20 \n", "Not a directory"},
      {"", -4, "dperrno = 2 \n", "No such file or directory"},
      {dir.file("missing/logs"), -4, "dperrno = 2 \n", "No such file or directory"},
      // A name that exists but is no directory, found only by mkdir.
      {dir.file("dangling"), -4, "dperrno = 2 \n", "File exists"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.value);
    const outcome out = call_envarc(c.value.c_str());
    EXPECT_EQ(out.flg, c.flg);
    EXPECT_EQ(out.workdir, std::string(workdir_width, ' '));
    EXPECT_EQ(out.errorstr, padded(c.text, errorstr_width));
    EXPECT_EQ(out.printed, c.printed);
  }
}

TEST_F(Envarc, NameIsTheFirstEnvlenCharactersAsTheyStand) {
  const std::string value = dir.file("");
  EXPECT_EQ(call_envarc(value.c_str(), "COMM_TEST_LOGDIRXYZ", 16).flg, 0);
  EXPECT_EQ(call_envarc(value.c_str(), "COMM_TEST_LOGDIR    ", 16).flg, 0);
  EXPECT_EQ(call_envarc(value.c_str(), " COMM_TEST_LOGDIR", 17).flg, -2);  // the blank is part of it
  EXPECT_EQ(call_envarc(value.c_str(), "COMM_TEST_LOGDIR", 15).flg, -2);
  EXPECT_EQ(call_envarc(value.c_str(), "COMM_TEST_LOGDIR", 40).flg, 0);  // never past the text
}

// Workers on one host race to create the shared directory; whoever loses the race to
// mkdir still finds its directory there and must go on.
TEST_F(Envarc, WorkersRacingToCreateTheDirectoryAllSucceed) {
  constexpr int rounds = 40;
  constexpr int racers = 4;
  for (int round = 0; round < rounds; ++round) {
    const std::string value = dir.file("shared" + std::to_string(round));
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[racers];
    for (pid_t& child : children) {
      child = ::fork();
      if (child == 0) {
        ::close(start[1]);
        char go;
        (void)!::read(start[0], &go, 1);  // all start together when the pipe closes
        std::freopen("/dev/null", "w", stdout);
        std::int32_t flg = 99;
        char workdir[workdir_width];
        char errorstr[errorstr_width];
        ::setenv(variable, value.c_str(), 1);
        communicate::envarc(variable, 16, workdir, workdir_width, flg, errorstr, errorstr_width);
        std::_Exit(flg == 0 ? 0 : 10 - flg);
      }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round << ": a racer got flg " << 10 - WEXITSTATUS(status);
    }
  }
}

}  // namespace
