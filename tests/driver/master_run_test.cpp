// Runs of the built master program in a working directory of its own, on tables with
// which it stops before any worker is spawned, so no virtual machine is needed. Its
// standard output, exit status and the files it leaves are compared in full.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "small_tables.hpp"
#include "support/child_run.hpp"

namespace {

using farm_test::child_end;
using farm_test::run_program;
using farm_test::scratch_dir;

using driver_test::small_density_echo;
using driver_test::small_density_row;
using driver_test::small_density_values;
using driver_test::small_temperature;
using driver_test::small_temperature_lines;

struct run_case {
  const char* name;
  std::string density;
  std::optional<std::string> temperature;  // nothing: seq_t.in does not exist
  std::string out;
};

TEST(master_run, StopsOnTablesThatDoNotServeTheTwelveCandidates) {
  const std::string five_rows =
      small_density_row + small_density_row + small_density_row + small_density_row + small_density_row;
  const std::vector<run_case> cases = {
      {"five density rows: candidate 6 is the first beyond them",
       small_density_values + five_rows, small_temperature,
       small_density_echo + " ndens=           5\n" + small_temperature_lines +
           " ERROR(STOP):densindexs(" "           6" " )=" "   6.00000000000000     " "  > ndens=" "\n"
           "           5" "\n"},
      {"no temperature row", small_density_values + small_density_row, "1\n1000.0\n",
       small_density_echo + " ndens=           1\n" + " temparray=   1000.00000000000     \n" +
           " ntemp=           0\n" +
           " ERROR(STOP):tempindexs(" "           1" " )=" "   1.00000000000000     " "  > ntemp=" "\n"
           "           0" "\n"},
      {"no temperature table", small_density_values + small_density_row, std::nullopt,
       small_density_echo + " ndens=           1\n" +
           "ERROR(STOP): cannot open seq_t.in: No such file or directory\n"},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir work;
    std::set<std::string> tables{"seq_d.in"};
    work.write("seq_d.in", c.density);
    if (c.temperature) {
      work.write("seq_t.in", *c.temperature);
      tables.insert("seq_t.in");
    }
    const child_end end = run_program(work, MASTER_PROGRAM);
    EXPECT_EQ(end.out, c.out);
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(work.names(), tables);
  }
}

}  // namespace
