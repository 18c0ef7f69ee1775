// Runs of the built master program in a working directory of its own, on tables with
// which it stops before any worker is spawned, so no virtual machine is needed. Its
// standard output, exit status and the files it leaves are compared in full.
#include <gtest/gtest.h>

#include <filesystem>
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

// ---- the command line ------------------------------------------------------------------

constexpr const char* see_help = ". Run master --help for the options.\n";

struct refusal_case {
  std::vector<std::string> args;
  std::string config;  // written as run.toml when not empty
  std::string line;    // the one line on standard error
};

TEST(master_command_line, RefusalsAreOneLineNamingTheOptionStatusTwoAndNoFile) {
  const std::string thirty_one(31, 'p');
  const std::vector<refusal_case> cases = {
      {{"--workers", "201"}, "", "master: --workers: expects a whole number from 0 to 200, not \"201\""},
      {{"--workers=-1"}, "", "master: --workers: expects a whole number from 0 to 200, not \"-1\""},
      {{"--workers", "twelve"}, "", "master: --workers: expects a whole number from 0 to 200, not \"twelve\""},
      {{"--workers", "0x10"}, "", "master: --workers: expects a whole number from 0 to 200, not \"0x10\""},
      {{"--population", "201"}, "", "master: --population: expects a whole number from 0 to 200, not \"201\""},
      {{"--population", "1.5"}, "", "master: --population: expects a whole number from 0 to 200, not \"1.5\""},
      {{"--generations", "0"}, "", "master: --generations: expects a whole number from 1 to 2147483647, not \"0\""},
      {{"--generations", "2147483648"}, "",
       "master: --generations: expects a whole number from 1 to 2147483647, not \"2147483648\""},
      {{"--rotation", "-1"}, "", "master: --rotation: expects a whole number from 0 to 2147483647, not \"-1\""},
      {{"--start-rotation", "x"}, "", "master: --start-rotation: expects a whole number from 0 to 2147483647, not \"x\""},
      {{"--program", thirty_one}, "",
       "master: --program: expects a program name of 1 to 30 characters without blanks, not \"" + thirty_one +
           "\""},
      {{"--route", "tcp"}, "", "master: --route: expects direct or daemon, not \"tcp\""},
      {{"--order", "random"}, "", "master: --order: expects candidates or longest-first, not \"random\""},
      {{"--job-timeout", "0"}, "", "master: --job-timeout: expects a whole number from 1 to 2147483647, not \"0\""},
      {{"--job-timeout", "2.5"}, "", "master: --job-timeout: expects a whole number from 1 to 2147483647, not \"2.5\""},
      {{"--job-timeout"}, "", "master: --job-timeout: needs a value (a whole number from 1 to 2147483647)"},
      {{"--max-attempts", "-1"}, "", "master: --max-attempts: expects a whole number from 0 to 2147483647, not \"-1\""},
      {{"--config", "run.toml"}, "max-attempts = -2\n",
       "master: --max-attempts: expects a whole number from 0 to 2147483647, not \"-2\""},
      {{"--workers"}, "", "master: --workers: needs a value (a whole number from 0 to 200)"},
      {{"--workers", "3", "--workers", "4"}, "", "master: --workers: given more than once"},
      {{"--threads", "4"}, "", "master: unknown option \"--threads\""},
      {{"seq_d.in"}, "", "master: unexpected argument \"seq_d.in\""},
      {{"--config", "run.toml"}, "workers = 400\n", "master: --workers: expects a whole number from 0 to 200, not \"400\""},
      {{"--config", "run.toml"}, "threads = 4\n", "master: --config: unknown setting \"threads\""},
      {{"--config", "run.toml"}, "check = true\n",
       "master: --config: \"check\" belongs on the command line, not in a config file"},
      {{"--job-timeout", "2147483648"}, "",
       "master: --job-timeout: expects a whole number from 1 to 2147483647, not \"2147483648\""},
      {{"--max-attempts", "2147483648"}, "",
       "master: --max-attempts: expects a whole number from 0 to 2147483647, not \"2147483648\""},
      // An unset shell variable gives an empty name: no file would be kept, silently.
      {{"--journal", ""}, "", "master: --journal: expects a file name, not \"\""},
      {{"--journal", "", "--resume"}, "", "master: --journal: expects a file name, not \"\""},
      {{"--jobs", ""}, "", "master: --jobs: expects a file name, not \"\""},
      {{"--trace", ""}, "", "master: --trace: expects a file name, not \"\""},
      {{"--trace="}, "", "master: --trace: needs a value (FILE)"},
      {{"--density-table", ""}, "", "master: --density-table: expects a file name, not \"\""},
      {{"--config", ""}, "", "master: --config: expects a file name, not \"\""},
      {{"--config", "run.toml"}, "journal = \"\"\n", "master: --journal: expects a file name, not \"\""},
      {{"--resume-salvage"}, "", "master: --resume-salvage requires --journal"},
      // Sections: [master] holds the same settings as the top of the file; others are
      // named as written.
      {{"--config", "run.toml"}, "[master]\nworkers = 400\n",
       "master: --workers: expects a whole number from 0 to 200, not \"400\""},
      {{"--config", "run.toml"}, "[master]\nthreads = 4\n", "master: --config: unknown setting \"threads\""},
      {{"--config", "run.toml"}, "[runs]\nworkers = 3\n", "master: --config: unknown section \"[runs]\""},
      {{"--config", "run.toml"}, "runs.workers = 3\n", "master: --config: unknown setting \"runs.workers\""},
      // A settings file is read within a bound, whatever it is.
      {{"--config", "/dev/zero"}, "",
       "master: --config: the file holds more than 1048576 bytes, more than a settings file may"},
      {{"--config", "run.toml"}, std::string(1048577, '#'),
       "master: --config: expects a settings file of at most 1048576 bytes, not \"run.toml\" of 1048577 bytes"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.line);
    scratch_dir work;
    work.write("seq_d.in", small_density_values + small_density_row);
    work.write("seq_t.in", small_temperature);
    std::set<std::string> before = work.names();
    if (!c.config.empty()) {
      work.write("run.toml", c.config);
      before.insert("run.toml");
    }
    const child_end end = run_program(work, MASTER_PROGRAM, c.args);
    // Outside any virtual machine: a master that got as far as joining one would add
    // libpvm's own complaint to standard error.
    EXPECT_EQ(end.err, c.line + see_help);
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(end.exit_status, 2);
    EXPECT_EQ(work.names(), before) << "no fort.1, no fort.10";
  }
}

TEST(master_command_line, HelpAndVersionWriteOnlyStandardOutput) {
  scratch_dir work;
  const child_end help = run_program(work, MASTER_PROGRAM, {"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* option : {"--generations", "--population", "--workers", "--program", "--start-rotation",
                             "--rotation", "--route", "--density-table", "--temperature-table", "--config",
                             "--job-timeout", "--max-attempts", "--respawn", "--journal", "--resume",
                             "--resume-salvage"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(help.out.find("generation g pairs temperature row g"), std::string::npos);
  const child_end version = run_program(work, MASTER_PROGRAM, {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_TRUE(version.out.starts_with("master (evalfarm) ")) << version.out;
  EXPECT_TRUE(work.names().empty());
}

// Runs refused on their tables before anything starts show which files and which
// population the settings chose.
TEST(master_command_line, TablesAndPopulationComeFromTheOptionsOrTheConfigFile) {
  const std::string density = small_density_values + small_density_row + small_density_row;
  struct settings_case {
    const char* name;
    std::vector<std::string> args;
    std::string config;
  };
  const std::vector<settings_case> cases = {
      {"options", {"--density-table", "d.tab", "--temperature-table", "sub/t.tab", "--population", "3"}, ""},
      {"config file", {"--config", "run.toml"},
       "density-table = \"d.tab\"\ntemperature-table = \"sub/t.tab\"\npopulation = 3\n"},
      {"the command line wins", {"--config", "run.toml", "--population", "3"},
       "density-table = \"d.tab\"\ntemperature-table = \"sub/t.tab\"\npopulation = 1\n"},
      {"a [master] section", {"--config", "run.toml"},
       "# the run's settings\n[master]\ndensity-table = \"d.tab\"\ntemperature-table = \"sub/t.tab\"\npopulation = 3\n"},
  };
  for (const settings_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir work;
    work.write("d.tab", density);
    std::filesystem::create_directory(work.path() / "sub");
    work.write("sub/t.tab", small_temperature);
    if (!c.config.empty()) work.write("run.toml", c.config);
    const child_end end = run_program(work, MASTER_PROGRAM, c.args);
    // A population the density table cannot serve is refused at the command line.
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(end.err, "master: a population of 3 needs 3 rows in the density table d.tab, which has 2 "
                       "(candidate j takes density row j)\n");
    EXPECT_EQ(end.exit_status, 2);
  }
}

// ---- the settings against the tables' rows ------------------------------------------

struct rows_case {
  const char* name;
  std::vector<std::string> args;
  std::string config;  // written as run.toml when not empty
  std::string err;     // empty: accepted
};

// One temperature row and two density rows, in seq_t.in and seq_d.in; a second
// temperature table of three rows in sub/t.tab; bad.in cannot be read as a table.
void write_row_tables(const scratch_dir& work) {
  work.write("seq_d.in", small_density_values + small_density_row + small_density_row);
  work.write("seq_t.in", small_temperature);
  std::filesystem::create_directory(work.path() / "sub");
  work.write("sub/t.tab", "1\n1000.0\n" + std::string(3, '\n') + "1 1 1 1 1 1 1 1 1 1\n1 1 1 1 1 1 1 1 1 1\n"
                          "1 1 1 1 1 1 1 1 1 1\n");
  work.write("bad.in", "2\n1.0 x\n");
}

// Generation g takes temperature row g and candidate j density row j: a run asking for
// more rows than the tables hold is refused before anything is written or joined (a
// journal included), with one line, status 2; --check says the same and runs nothing.
TEST(master_command_line, GenerationsAndPopulationBeyondTheTablesAreRefusedBeforeAnythingStarts) {
  const std::string two_generations =
      "master: 2 generations need 2 rows in the temperature table seq_t.in, which has 1 "
      "(generation g takes temperature row g)";
  const std::string population_of_three =
      "master: a population of 3 needs 3 rows in the density table seq_d.in, which has 2 "
      "(candidate j takes density row j)";
  const std::vector<rows_case> cases = {
      {"generations", {"--generations", "2", "--population", "2"}, "", two_generations},
      {"population", {"--population", "3"}, "", population_of_three},
      {"both short: the temperature table is named first", {"--generations", "2", "--population", "3"}, "",
       two_generations},
      {"from the config file", {"--config", "run.toml"},
       "generations = 4\npopulation = 2\ntemperature-table = \"sub/t.tab\"\n",
       "master: 4 generations need 4 rows in the temperature table sub/t.tab, which has 3 "
       "(generation g takes temperature row g)"},
      {"the check: fitting settings", {"--check", "--generations", "1", "--population", "2"}, "", ""},
      {"the check: three generations of sub/t.tab", {"--check", "--generations", "3", "--population", "1",
                                                     "--temperature-table", "sub/t.tab"}, "", ""},
      {"the check: no candidates need no rows", {"--check", "--generations", "9", "--population", "0"}, "", ""},
      {"the check: the driver's own twelve candidates", {"--check"}, "",
       "master: a population of 12 needs 12 rows in the density table seq_d.in, which has 2 "
       "(candidate j takes density row j)"},
      {"the check: too many generations", {"--check", "--generations", "2", "--population", "1"}, "",
       two_generations},
      {"the check: a missing table", {"--check", "--density-table", "none.in"}, "",
       "master: cannot open none.in: No such file or directory"},
      {"the check: a table the load refuses", {"--check", "--temperature-table", "bad.in"}, "",
       "master: bad.in, line 2: \"x\" is not a real number"},
  };
  for (const rows_case& c : cases) {
    for (const bool journal : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (journal ? ", with a journal" : ""));
      scratch_dir work;
      write_row_tables(work);
      if (!c.config.empty()) work.write("run.toml", c.config);
      const std::set<std::string> before = work.names();
      std::vector<std::string> args = c.args;
      if (journal) args.insert(args.end(), {"--journal", "run.journal"});
      const child_end end = run_program(work, MASTER_PROGRAM, args);
      EXPECT_EQ(end.out, "");
      EXPECT_EQ(end.err, c.err.empty() ? "" : c.err + "\n");
      EXPECT_EQ(end.exit_status, c.err.empty() ? 0 : 2);
      EXPECT_EQ(work.names(), before) << "no file written, no journal made";
    }
  }
}

// A journal made for a run that stops before its first result holds nothing to resume,
// and would refuse the corrected command: it is removed. A journal that was there before
// the run is the user's and stays, even one whose header was cut short and which the run
// began anew.
TEST(master_run, AJournalOfARunStoppedBeforeItsFirstResultIsRemovedOnlyWhenTheRunMadeIt) {
  struct journal_case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> before;  // the journal's bytes before the run; nothing: no file
    bool kept;
  };
  const std::string torn_header = std::string("EVALFARM-JOURNAL-2\n") + "\x2a\x00";
  const std::vector<journal_case> cases = {
      {"made by the run", {"--journal", "run.journal"}, std::nullopt, false},
      {"made by the run, --resume finding no file", {"--journal", "run.journal", "--resume"}, std::nullopt, false},
      {"there before the run, its header cut short", {"--journal", "run.journal", "--resume"}, torn_header, true},
  };
  for (const journal_case& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir work;
    work.write("seq_d.in", small_density_values + small_density_row);
    work.write("seq_t.in", small_temperature);
    if (c.before) work.write("run.journal", *c.before);
    const child_end end = run_program(work, MASTER_PROGRAM, c.args);
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_NE(end.out.find("ERROR(STOP):densindexs("), std::string::npos) << end.out;
    std::set<std::string> left{"seq_d.in", "seq_t.in"};
    if (c.kept) left.insert("run.journal");
    EXPECT_EQ(work.names(), left);
  }
}

// A table the check cannot read is left to the run's own load, which names the fault on
// standard output as it always has (status 1).
TEST(master_run, ATableTheCheckCannotReadIsLeftToTheLoad) {
  scratch_dir work;
  work.write("seq_d.in", small_density_values + small_density_row);
  work.write("seq_t.in", small_temperature);
  const child_end end = run_program(work, MASTER_PROGRAM, {"--population", "1", "--density-table", "none.in"});
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_EQ(end.err, "");
  EXPECT_EQ(end.out, "ERROR(STOP): cannot open none.in: No such file or directory\n");
  EXPECT_EQ(work.names(), (std::set<std::string>{"seq_d.in", "seq_t.in"}));
}

// A settings file read from a stream, as a shell's process substitution gives one: the
// bound on what is read leaves it whole (both of its settings reach the tables' check).
TEST(master_command_line, ASettingsFileMayBeAProcessSubstitution) {
  scratch_dir work;
  work.write("d.tab", small_density_values + small_density_row + small_density_row);
  work.write("seq_t.in", small_temperature);
  const std::string command = std::string(MASTER_PROGRAM) +
                              " --config <(printf 'density-table = \"d.tab\"\\npopulation = 3\\n')";
  const child_end end = run_program(work, "/bin/bash", {"-c", command});
  EXPECT_EQ(end.out, "");
  EXPECT_EQ(end.err, "master: a population of 3 needs 3 rows in the density table d.tab, which has 2 "
                     "(candidate j takes density row j)\n");
  EXPECT_EQ(end.exit_status, 2);
}

}  // namespace
