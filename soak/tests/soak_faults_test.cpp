// The soak on a real virtual machine with a worker that gives one wrong answer: the soak
// must stop at that answer, name it in one line, and end with status 1. Each suite runs
// in a machine whose spawn path holds one faulty build of soak_worker (see
// CMakeLists.txt); both are a quarter off for the vector whose first real is 3017, which
// is candidate 17 of generation 3.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/child_run.hpp"
#include "support/scratch_dir.hpp"

namespace {

// Candidate 17 of generation 3 holds 3017, 3017.25, ..., 3021.75: its sum is
// 20 * 3017 + 47.5 = 60387.5.
farm_test::child_end soak_until_the_fault() {
  const farm_test::scratch_dir dir;
  setenv("FARM_LOGDIR", dir.file("logs").c_str(), 1);
  return farm_test::run_program(dir, SOAK_MASTER,
                                {"--candidates", "20", "--generations", "5", "--workers", "4", "--print-every", "1"});
}

// The fault is the run's last line: it comes right after generation 2's figures, and
// nothing follows it.
void expect_stop_at(const farm_test::child_end& run, const std::string& line) {
  EXPECT_EQ(run.exit_status, 1) << run.out << run.err;
  const std::size_t last_figures = run.out.find("generation 2: ");
  ASSERT_NE(last_figures, std::string::npos) << run.out;
  const std::size_t after_them = run.out.find('\n', last_figures) + 1;
  EXPECT_EQ(run.out.substr(after_them), line + "\n") << run.out;
}

TEST(WrongSum, StopsAtTheAnswerAndNamesIt) {
  expect_stop_at(soak_until_the_fault(), "MISMATCH generation=3 candidate=17 sum expected=60387.5 got=60387.75");
}

TEST(WrongFirstReal, StopsAtTheAnswerAndNamesIt) {
  expect_stop_at(soak_until_the_fault(), "MISMATCH generation=3 candidate=17 first_real expected=3017 got=3017.25");
}

}  // namespace
