// The range tests of the candidate indices. A failing index writes its line and stops
// the process, so those cases run in a child; passing ones run here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "communicate/state.hpp"
#include "driver/run_state.hpp"
#include "driver/vectors.hpp"
#include "support/child_run.hpp"

namespace {

using farm_test::child_end;
using farm_test::run_in_child;
using farm_test::scratch_dir;
using pair_list = std::vector<std::pair<double, double>>;  // (temperature, density) per candidate

// A fresh run whose tables have these row counts; the validation reads no more of them.
driver::run_state& run_with_rows(std::int32_t ntemp, std::int32_t ndens) {
  driver::reset_run_state();
  driver::run_state& run = driver::state_of_run();
  run.tables.ntemp = ntemp;
  run.tables.ndens = ndens;
  return run;
}

communicate::real_buffer candidate_list(const pair_list& candidates) {
  communicate::real_buffer list{};
  for (std::size_t j = 0; j < candidates.size(); ++j) {
    list[2 * j] = candidates[j].first;
    list[2 * j + 1] = candidates[j].second;
  }
  return list;
}

struct failing_case {
  const char* name;
  std::int32_t ntemp;
  std::int32_t ndens;
  pair_list candidates;
  std::string line;
};

const double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Each expected line is built item by item: the opening text, the candidate number as a
// blank and an 11-character integer field, ")=" after a blank (it follows a number), the
// index as a blank and a 23-character real field, then the closing text after a blank;
// the row count, when its blank and field no longer fit in 80 characters, on a line of
// its own that begins with a blank.
std::vector<failing_case> failing_cases() {
  return {
      {"temperature tested before density", 1, 12, {{1, 13}, {1, 1}, {1, 1}, {1, 1}, {2, 1}},
       " ERROR(STOP):tempindexs(" "           5" " )=" "   2.00000000000000     " "  > ntemp=" "\n"
       "           1" "\n"},
      {"temperature below 1", 3, 12, {{0.5, 1}},
       " ERROR(STOP):tempindexs(" "           1" " )=" "  0.500000000000000     " "  < 1" "\n"},
      {"upper bound tested before lower bound", 0, 12, {{0.5, 1}},
       " ERROR(STOP):tempindexs(" "           1" " )=" "  0.500000000000000     " "  > ntemp=" "\n"
       "           0" "\n"},
      {"temperature that is not a number", 3, 12, {{1, 1}, {not_a_number, 1}},
       " ERROR(STOP):tempindexs(" "           2" " )=" " ???????????????????????" "  > ntemp=" "\n"
       "           3" "\n"},
      {"density of the row count plus one half", 1, 12, {{1, 12}, {1, 1}, {1, 12.5}},
       " ERROR(STOP):densindexs(" "           3" " )=" "   12.5000000000000     " "  > ndens=" "\n"
       "          12" "\n"},
      {"density of zero", 1, 12, {{1, 1}, {1, 0.0}},
       " ERROR(STOP):densindexs(" "           2" " )=" "   0.00000000000000D+000" "  < 1" "\n"},
      {"negative density", 1, 12, {{1, -3.0}},
       " ERROR(STOP):densindexs(" "           1" " )=" "  -3.00000000000000     " "  < 1" "\n"},
      {"density that is not a number", 1, 12, {{1, not_a_number}},
       " ERROR(STOP):densindexs(" "           1" " )=" " ???????????????????????" "  > ndens=" "\n"
       "          12" "\n"},
      {"no density rows", 1, 0, {{1, 1}},
       " ERROR(STOP):densindexs(" "           1" " )=" "   1.00000000000000     " "  > ndens=" "\n"
       "           0" "\n"},
  };
}

TEST(validation, TheFirstIndexOutOfRangeWritesItsLineAndStops) {
  for (const failing_case& c : failing_cases()) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    const communicate::real_buffer list = candidate_list(c.candidates);
    const auto population = static_cast<std::int32_t>(c.candidates.size());
    child_end end = run_in_child(dir, [&] {
      run_with_rows(c.ntemp, c.ndens);
      driver::vectors::validate_indices(population, list);
    });
    EXPECT_EQ(end.out, c.line);
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_TRUE(dir.names().empty());
  }
}

TEST(validation, IndicesFromOneToTheRowCountPassAndAreCopied) {
  driver::vector_state& v = run_with_rows(3, 12).vectors;
  v.tempindexs.fill(9.0);  // left by an earlier, larger generation
  v.densindexs.fill(9.0);
  const communicate::real_buffer list = candidate_list({{1.0, 12.0}, {3.0, 1.0}, {2.7, 1.999}});
  driver::vectors::validate_indices(3, list);
  EXPECT_EQ(v.tempindexs[0], 1.0);
  EXPECT_EQ(v.tempindexs[1], 3.0);
  EXPECT_EQ(v.tempindexs[2], 2.7);
  EXPECT_EQ(v.densindexs[0], 12.0);
  EXPECT_EQ(v.densindexs[1], 1.0);
  EXPECT_EQ(v.densindexs[2], 1.999);
  for (std::size_t i = 3; i < v.tempindexs.size(); ++i) {
    ASSERT_EQ(v.tempindexs[i], 0.0) << i;
    ASSERT_EQ(v.densindexs[i], 0.0) << i;
  }
}

TEST(validation, AnEmptyPopulationTestsNothing) {
  driver::vector_state& v = run_with_rows(0, 0).vectors;
  v.tempindexs.fill(9.0);
  const communicate::real_buffer list = candidate_list({{0.0, 0.0}});
  driver::vectors::validate_indices(0, list);
  driver::vectors::validate_indices(-3, list);
  EXPECT_EQ(v.tempindexs[0], 0.0);
}

}  // namespace
