// --journal and --resume on the master's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "farm/command_line.hpp"

namespace {

// Puts "master" in front as argv[0], so each case lists only its options. The vector is taken by
// value, so the insertion never touches the caller's list, and data() gives the argv pointer with
// size() as argc.
farm::command_line_outcome read(std::vector<const char*> args) {
  args.insert(args.begin(), "master");
  return farm::read_command_line(static_cast<int>(args.size()), args.data());
}

TEST(JournalOptions, TheFileAndTheResumptionAreTakenAsGiven) {
  struct accepted_case {
    std::vector<const char*> args;
    std::string file;
    bool resume;
  };
  // Covers no options at all (an empty file and no resume), both the separate and the "=" form of
  // --journal, and --resume given before --journal, which is still accepted.
  const std::vector<accepted_case> cases = {
      {{}, "", false},
      {{"--journal", "run.journal"}, "run.journal", false},
      {{"--journal=run.journal", "--resume"}, "run.journal", true},
      {{"--resume", "--journal", "j"}, "j", true},
  };
  for (const accepted_case& c : cases) {
    // front() on an empty vector is undefined, so the empty case is labelled by hand.
    SCOPED_TRACE(c.args.empty() ? "no options" : c.args.front());
    const farm::command_line_outcome outcome = read(c.args);
    ASSERT_TRUE(outcome.settings) << outcome.error;
    EXPECT_EQ(outcome.settings->journal.file, c.file);
    EXPECT_EQ(outcome.settings->journal.resume, c.resume);
  }
}

TEST(JournalOptions, ResumingWithoutAJournalOrAJournalWithoutAFileIsRefused) {
  // --resume alone has no journal to resume, and --journal as the last argument has no file after
  // it.
  for (const std::vector<const char*>& args : {std::vector<const char*>{"--resume"}, std::vector<const char*>{"--journal"}}) {
    SCOPED_TRACE(args.front());
    const farm::command_line_outcome outcome = read(args);
    EXPECT_FALSE(outcome.settings);
    EXPECT_EQ(outcome.exit_status, farm::usage_status);
    EXPECT_NE(outcome.error.find("--journal"), std::string::npos) << outcome.error;
    // The first newline must be the last character, so the refusal is a single line ending in one
    // newline.
    EXPECT_EQ(outcome.error.find('\n'), outcome.error.size() - 1) << outcome.error;
  }
}

}  // namespace
