// The whole evaluation routine over several calls, with the pool's evaluation replaced by
// a recording stand-in (recording_subq.cpp): tables loaded and echoed once, vectors
// handed over, the report, and the population limit on every call.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "communicate/state.hpp"
#include "driver/subfort.hpp"
#include "support/child_run.hpp"

namespace {

using farm_test::child_end;
using farm_test::run_in_child;
using farm_test::scratch_dir;

const std::string density = "2\n0.5 2.0\n1 1 1 1 1 2 2 2 2 2\n2 2 2 2 2 1 1 1 1 1\n";
const std::string temperature = "1\n1000.0\n1 1 1 1 1 1 1 1 1 1\n";

const std::string table_lines =
    " densarray=  0.500000000000000        2.00000000000000     \n"
    " ndens=           2\n"
    " temparray=   1000.00000000000     \n"
    " ntemp=           1\n";

const std::string dash = " " + std::string(43, '-') + "\n";
std::string header(const char* generation_field) {
  return " \n TempIndx DensIndx Fig.Num. Fitness\n" + dash + " gen=" + generation_field + "\n";
}

// What the stand-in writes for candidates (1, 1) and (1, 2) of a run of maxgen 2.
const std::string handed_over =
    "subq maxgen=2 ipopsize=2 nin=20\n"
    "1000 0.5 1000 0.5 1000 0.5 1000 0.5 1000 0.5 1000 2 1000 2 1000 2 1000 2 1000 2\n"
    "1000 2 1000 2 1000 2 1000 2 1000 2 1000 0.5 1000 0.5 1000 0.5 1000 0.5 1000 0.5\n";

const std::string candidate_lines =
    "  1" "  " "   1.00" "  " "   1.00" "  " "       1.000" " 1.0000000E-01" "\n"
    "  2" "  " "   1.00" "  " "   2.00" "  " "       2.000" " 2.0000000E-01" "\n";
const std::string best_so_far =
    "BEST FIT SO FAR:" "   1.00" "  " "   2.00" "  " "       2.000" "  " " 2.0000000E-01" "\n";

const std::string population_line = " Error(Stop): population size greater then ipsz parameter\n";

communicate::real_buffer two_candidates() {
  communicate::real_buffer list{};
  list[0] = 1.0;
  list[1] = 1.0;
  list[2] = 1.0;
  list[3] = 2.0;
  return list;
}

TEST(subfort, TablesOnceThenVectorsEvaluationAndReportEveryCall) {
  scratch_dir dir;
  dir.write("seq_d.in", density);
  dir.write("seq_t.in", temperature);
  child_end end = run_in_child(dir, [] {
    static communicate::real_buffer plistout{};
    const communicate::real_buffer list = two_candidates();
    driver::subfort(2, 2, list, plistout);
    driver::subfort(2, 2, list, plistout);
  });
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_EQ(end.out, table_lines + handed_over + header("           0") + candidate_lines + best_so_far +
                         handed_over + header("           1") + candidate_lines + best_so_far + " \n" +
                         dash + "MAXFITNESS:" "   1.00" "  " "   2.00" "  " "       2.000" "  "
                         " 2.0000000E-01" "\n");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"seq_d.in", "seq_t.in", "fort.10"}));
}

TEST(subfort, APopulationAboveTwoHundredStopsBeforeAnyTableIsOpened) {
  scratch_dir dir;
  child_end end = run_in_child(dir, [] {
    static communicate::real_buffer plistout{};
    driver::subfort(1, 201, two_candidates(), plistout);
  });
  EXPECT_EQ(end.out, population_line);
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_TRUE(dir.names().empty());
}

TEST(subfort, APopulationAboveTwoHundredIsRefusedOnALaterCallToo) {
  scratch_dir dir;
  dir.write("seq_d.in", density);
  dir.write("seq_t.in", temperature);
  child_end end = run_in_child(dir, [] {
    static communicate::real_buffer plistout{};
    const communicate::real_buffer list = two_candidates();
    driver::subfort(2, 2, list, plistout);
    driver::subfort(2, 201, list, plistout);
  });
  EXPECT_EQ(end.out, table_lines + handed_over + header("           0") + candidate_lines + best_so_far +
                         population_line);
  EXPECT_EQ(end.exit_status, 1);
}

TEST(subfort, APopulationOfTwoHundredIsEvaluated) {
  scratch_dir dir;
  dir.write("seq_d.in", density);
  dir.write("seq_t.in", temperature);
  child_end end = run_in_child(dir, [] {
    static communicate::real_buffer list{};
    static communicate::real_buffer plistout{};
    list.fill(1.0);
    driver::subfort(1, 200, list, plistout);
  });
  EXPECT_EQ(end.exit_status, 0);
  EXPECT_NE(end.out.find("subq maxgen=1 ipopsize=200 nin=20\n"), std::string::npos);
  EXPECT_NE(end.out.find("\n200  "), std::string::npos);  // the last candidate's line
}

}  // namespace
