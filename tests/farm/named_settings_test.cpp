// The library's settings by name, read by the command line's reader: each option of the
// master is a setting under its name, with the command line's checks and refusal texts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "farm/command_line.hpp"
#include "support/scratch_dir.hpp"

namespace {

using farm::named_setting;

// Always starts from a default-constructed run_settings, so every setting not named keeps the
// library's starting value.
farm::command_line_outcome read_named(const std::vector<named_setting>& named) {
  return farm::read_named_settings(named, farm::run_settings{});
}

// Same as the options test's helper: "master" becomes argv[0], and the caller's vector is left as
// it was.
farm::command_line_outcome read_args(std::vector<const char*> args) {
  args.insert(args.begin(), "master");
  return farm::read_command_line(static_cast<int>(args.size()), args.data());
}

// Each flag is given a different spelling of true ("true", "1", "yes", "on"), so all four are
// accepted. "no-report" is never named, so report_nowhere must stay false.
TEST(NamedSettings, EachNameReachesTheSettingItsOptionSets) {
  const farm::command_line_outcome outcome = read_named({
      {"job-timeout", "30"},
      {"max-attempts", "0"},
      {"respawn", "true"},
      {"journal", "run.journal"},
      {"resume", "1"},
      {"jobs", "jobs.jsonl"},
      {"trace", "trace.json"},
      {"progress", "yes"},
      {"summary", "on"},
      {"workers", "5"},
      {"program", "evalworker"},
      {"start-rotation", "2"},
      {"rotation", "0"},
      {"route", "daemon"},
      {"density-table", "d.in"},
      {"temperature-table", "t.in"},
      {"directory", "/somewhere"},
      {"report", "report.out"},
  });
  ASSERT_TRUE(outcome.settings) << outcome.error;
  const farm::run_settings& s = *outcome.settings;
  EXPECT_EQ(s.queue.job_timeout_seconds, 30);
  EXPECT_EQ(s.queue.max_attempts, 0);
  EXPECT_TRUE(s.queue.respawn);
  EXPECT_EQ(s.journal.file, "run.journal");
  EXPECT_TRUE(s.journal.resume);
  EXPECT_EQ(s.observers.jobs_file, "jobs.jsonl");
  EXPECT_EQ(s.observers.trace_file, "trace.json");
  EXPECT_EQ(s.observers.progress, true);
  EXPECT_TRUE(s.observers.summary);
  EXPECT_EQ(s.pool.workers, 5);
  EXPECT_EQ(s.pool.program, "evalworker");
  EXPECT_EQ(s.pool.start_rotation, 2);
  EXPECT_EQ(s.pool.rotation, 0);
  EXPECT_EQ(s.route, communicate::route::daemon);
  EXPECT_EQ(s.tables.density, "d.in");
  EXPECT_EQ(s.tables.temperature, "t.in");
  EXPECT_EQ(s.place.directory, "/somewhere");
  EXPECT_EQ(s.place.report_file, "report.out");
  EXPECT_FALSE(s.place.report_nowhere);
}

// Starts from a base where progress is already false. Each of the four false spellings, given to
// two flags, must leave both false, with no refusal.
TEST(NamedSettings, AFlagSetFalseLeavesTheStartingValue) {
  farm::run_settings base;
  base.observers.progress = false;  // the library's own starting value
  for (const char* falsehood : {"false", "0", "no", "off"}) {
    SCOPED_TRACE(falsehood);
    const farm::command_line_outcome outcome =
        farm::read_named_settings(std::vector<named_setting>{{"respawn", falsehood}, {"progress", falsehood}}, base);
    ASSERT_TRUE(outcome.settings) << outcome.error;
    EXPECT_FALSE(outcome.settings->queue.respawn);
    EXPECT_EQ(outcome.settings->observers.progress, false);
  }
}

// The refusal of a bad value is the command line's own line for the same option.
TEST(NamedSettings, ABadValueIsRefusedWithTheCommandLinesLine) {
  // Each setting is paired with the argv that sets the same option, in both the "=" and the
  // separate form, so the two readers' refusal texts can be compared. The resume case is refused
  // without any journal, just as --resume alone is in the options test.
  const std::vector<std::pair<named_setting, std::vector<const char*>>> cases = {
      {{"job-timeout", "0"}, {"--job-timeout=0"}},
      {{"job-timeout", "1.5"}, {"--job-timeout", "1.5"}},
      {{"max-attempts", "-1"}, {"--max-attempts=-1"}},
      {{"workers", "201"}, {"--workers", "201"}},
      {{"route", "tcp"}, {"--route", "tcp"}},
      {{"program", "a b"}, {"--program", "a b"}},
      {{"resume", "true"}, {"--resume"}},
      {{"respawn", "maybe"}, {"--respawn=maybe"}},
  };
  for (const auto& [setting, args] : cases) {
    SCOPED_TRACE(setting.name + "=" + setting.value);
    const farm::command_line_outcome by_name = read_named({setting});
    const farm::command_line_outcome by_option = read_args(args);
    EXPECT_FALSE(by_name.settings);
    EXPECT_EQ(by_name.exit_status, farm::usage_status);
    EXPECT_FALSE(by_option.settings);
    EXPECT_EQ(by_name.error, by_option.error);
    // The refusal must be a single line ending in its only newline.
    EXPECT_EQ(by_name.error.find('\n'), by_name.error.size() - 1) << by_name.error;
  }
}

// A library caller's text comes with its length and may hold a NUL, which no command line
// can: the value is refused whole rather than taken up to the NUL ("run" for "run\0x").
TEST(NamedSettings, AValueHoldingANulIsRefusedRatherThanCutThere) {
  using namespace std::string_literals;
  // The expected text shows the NUL as the two characters \0. For job-timeout the value is '3',
  // NUL, '0', three characters. The literal is split so that "\0" "0" is not read as one octal
  // escape, and the text shows it as \00.
  const std::vector<std::pair<named_setting, std::string>> cases = {
      {{"journal", "run\0x"s}, "master: --journal: expects a value without a NUL character, not \"run\\0x\"."},
      {{"program", "vx\0"s}, "master: --program: expects a value without a NUL character, not \"vx\\0\"."},
      {{"job-timeout", "3\0"s "0"}, "master: --job-timeout: expects a value without a NUL character, not \"3\\00\"."},
      {{"respawn", "false\0"s}, "master: --respawn: expects a value without a NUL character, not \"false\\0\"."},
  };
  for (const auto& [setting, line] : cases) {
    SCOPED_TRACE(setting.name);
    // A valid "workers" is listed first, so the only possible refusal is the NUL value. The whole
    // error is that value's line plus the common help sentence.
    const farm::command_line_outcome outcome = read_named({{"workers", "3"}, setting});
    EXPECT_FALSE(outcome.settings);
    EXPECT_EQ(outcome.exit_status, farm::usage_status);
    EXPECT_EQ(outcome.error, line + " Run master --help for the options.\n");
  }
}

// The routine's own arguments (generations, population), help, version, the empty name, a name
// with "--" in front and one with "=3" are all unknown. The error puts "--" in front of the name
// as given, so "--workers" is reported as "----workers".
TEST(NamedSettings, UnknownNamesAndTheRoutinesOwnArgumentsAreNoSettings) {
  for (const char* name : {"no-such-setting", "generations", "population", "help", "version", "", "--workers",
                           "workers=3"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(farm::kind_of_setting(name), farm::setting_kind::unknown);
    const farm::command_line_outcome outcome = read_named({{name, "1"}});
    EXPECT_FALSE(outcome.settings);
    EXPECT_EQ(outcome.error,
              std::string("master: unknown option \"--") + name + "\". Run master --help for the options.\n");
  }
}

// The negated forms "no-progress" and "no-report" are flags of their own, and "config" takes a
// value like the other options.
TEST(NamedSettings, KindsComeFromTheOptions) {
  for (const char* flag : {"respawn", "resume", "progress", "no-progress", "summary", "no-report"}) {
    EXPECT_EQ(farm::kind_of_setting(flag), farm::setting_kind::flag) << flag;
  }
  for (const char* value : {"job-timeout", "max-attempts", "journal", "jobs", "trace", "config", "workers",
                            "program", "route", "directory", "report"}) {
    EXPECT_EQ(farm::kind_of_setting(value), farm::setting_kind::value) << value;
  }
}

TEST(NamedSettings, AConfigFileIsReadAndTheOtherNamesWinOverIt) {
  farm_test::scratch_dir dir;
  // The file holds one "name = value" line per setting, with the same names as the named settings.
  dir.write("run.toml", "job-timeout = 7\nworkers = 3\nrespawn = true\n");
  const farm::command_line_outcome outcome = read_named({{"config", dir.file("run.toml")}, {"workers", "4"}});
  ASSERT_TRUE(outcome.settings) << outcome.error;
  EXPECT_EQ(outcome.settings->queue.job_timeout_seconds, 7);
  // The file's workers = 3 is replaced by the 4 given by name, while job-timeout and respawn come
  // only from the file.
  EXPECT_EQ(outcome.settings->pool.workers, 4);
  EXPECT_TRUE(outcome.settings->queue.respawn);

  // A bad value inside the config file is refused with the option's command-line name,
  // --job-timeout.
  dir.write("bad.toml", "job-timeout = never\n");
  const farm::command_line_outcome bad = read_named({{"config", dir.file("bad.toml")}});
  EXPECT_FALSE(bad.settings);
  EXPECT_NE(bad.error.find("--job-timeout"), std::string::npos) << bad.error;
}

// The master's own command line knows nothing of the library's places.
TEST(NamedSettings, TheLibrarysOwnSettingsAreNoOptionsOfTheMaster) {
  // These three are settings of the library only, so the master's command line refuses each of
  // them.
  for (const char* option : {"--directory=x", "--report=x", "--no-report"}) {
    EXPECT_FALSE(read_args({option}).settings) << option;
  }
  // A report file and no-report together are refused, since they contradict each other.
  const farm::command_line_outcome both = read_named({{"report", "r"}, {"no-report", "true"}});
  EXPECT_FALSE(both.settings);
}

}  // namespace
