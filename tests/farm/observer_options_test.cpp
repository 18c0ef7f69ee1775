// The options that ask a run to show itself, read from the master's command line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "farm/command_line.hpp"

namespace {

// One accepted command line and the observer settings it must yield. Progress stays unset when
// neither progress option is given, and an empty jobs or trace string means no file was named.
struct accepted_case {
  std::vector<const char*> args;
  std::optional<bool> progress;
  bool summary;
  std::string jobs;
  std::string trace;
};

// Puts "master" in front as the program name, so the first element is never read as an option. The
// vector is taken by value, so the caller's case is left as it was.
farm::command_line_outcome read(std::vector<const char*> args) {
  args.insert(args.begin(), "master");
  return farm::read_command_line(static_cast<int>(args.size()), args.data());
}

TEST(ObserverOptions, EachOptionSetsItsSettingAndNothingElse) {
  const std::vector<accepted_case> cases = {
      {{}, std::nullopt, false, "", ""},
      {{"--progress"}, true, false, "", ""},
      {{"--no-progress"}, false, false, "", ""},
      {{"--summary"}, std::nullopt, true, "", ""},
      {{"--jobs", "run.jsonl"}, std::nullopt, false, "run.jsonl", ""},
      {{"--trace", "run.json"}, std::nullopt, false, "", "run.json"},
      {{"--jobs=a", "--trace=b", "--summary", "--no-progress"}, false, true, "a", "b"},
  };
  for (const accepted_case& c : cases) {
    // Each case is labelled by its first option only, so the combined case shows as "--jobs=a".
    SCOPED_TRACE(c.args.empty() ? "no options" : c.args.front());
    const farm::command_line_outcome outcome = read(c.args);
    // A refused line ends the whole test here, not just this case, and prints the parser's error
    // text.
    ASSERT_TRUE(outcome.settings) << outcome.error;
    const farm::observer_settings& o = outcome.settings->observers;
    EXPECT_EQ(o.progress, c.progress);
    EXPECT_EQ(o.summary, c.summary);
    EXPECT_EQ(o.jobs_file, c.jobs);
    EXPECT_EQ(o.trace_file, c.trace);
  }
}

TEST(ObserverOptions, ContradictionsAndMissingFilesAreRefusedWithOneLine) {
  const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
      {{"--progress", "--no-progress"}, "master: --progress excludes --no-progress. Run master --help for the options.\n"},
      {{"--jobs"}, "master: --jobs: needs a value (FILE). Run master --help for the options.\n"},
      {{"--trace"}, "master: --trace: needs a value (FILE). Run master --help for the options.\n"},
  };
  // Each refusal must be exactly one line: the program name, the offending option or pair, and a
  // pointer to --help, ending in a newline.
  for (const auto& [args, line] : cases) {
    SCOPED_TRACE(args.front());
    const farm::command_line_outcome outcome = read(args);
    EXPECT_FALSE(outcome.settings);
    // A refused line yields no settings and the usage status rather than a generic failure.
    EXPECT_EQ(outcome.exit_status, farm::usage_status);
    EXPECT_EQ(outcome.error, line);
  }
}

}  // namespace
