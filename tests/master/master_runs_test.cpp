// Whole runs of the master on a real virtual machine: the evaluation routine driven by
// subfort_harness (any generation count and population), or the master program itself.
// Each suite runs in a machine whose spawn path holds one particular `vx` (see
// CMakeLists.txt); the test process itself never joins the machine, it only starts the
// runs in their own working directories and reads what they leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_run.hpp"
#include "support/expected_run.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"
#include "support/worker_logs.hpp"

namespace {

using namespace farm_test;
using namespace master_test;

// ---- the master's log, from its layout rules ----------------------------------------

std::string this_host() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// The log of a spawn on this machine's one-host virtual machine, up to the starts.
std::string spawn_log(int starts) {
  const std::string host = this_host();
  std::string log = " mycomp=" + padded(host) + " len=" + int_item(static_cast<long>(host.size())) + "\n";
  log += " nhost=" + int_item(1) + "  host(" + int_item(1) + " )=" + padded(host) + "\n";
  log += " I am host(" + int_item(1) + " )=" + padded(host) + "\n";
  for (int i = 0; i < starts; ++i) log += " prmhost(1)= " + padded(host) + "\n";
  return log;
}

// ---- running ------------------------------------------------------------------------

struct harness_run {
  child_end end;
  std::string report_file;
  std::string log;
};

harness_run run_harness(int maxgen, int popsize) {
  scratch_dir dir;
  send_worker_logs_to(dir);
  dir.write("seq_t.in", table_text());
  dir.write("seq_d.in", table_text());
  child_end end = run_program(dir, HARNESS_PROGRAM, {std::to_string(maxgen), std::to_string(popsize)});
  return {end, dir.read("fort.10"), dir.read("fort.1")};
}

// ---- a pool of workers that answer as asked -----------------------------------------

TEST(EchoPool, PopulationsAroundThePoolSizeComeBackInCandidateOrder) {
  for (int popsize : {1, 11, 12, 13, 100, 200}) {
    SCOPED_TRACE("population " + std::to_string(popsize));
    const harness_run run = run_harness(1, popsize);
    ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
    const expected_run expected = expected_harness_run(1, popsize);
    EXPECT_EQ(run.report_file, expected.report_file);
    EXPECT_EQ(after_table_echo(run.end.out), expected.report_out);
    EXPECT_EQ(run.log, spawn_log(pool_size));
  }
}

TEST(EchoPool, AnEmptyPopulationSendsNoJobAndStillStopsThePool) {
  const harness_run run = run_harness(1, 0);
  ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
  const expected_run expected = expected_harness_run(1, 0);
  EXPECT_EQ(run.report_file, expected.report_file);
  EXPECT_EQ(after_table_echo(run.end.out), expected.report_out);
}

TEST(EchoPool, ThreeGenerationsSpawnOnceStopOnceAndKeepTheBest) {
  const harness_run run = run_harness(3, 12);
  ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
  const expected_run expected = expected_harness_run(3, 12);
  // The best is candidate 12 of the first generation, kept through the later two; the
  // stop notice comes once, before the last report.
  EXPECT_EQ(run.report_file, expected.report_file);
  EXPECT_EQ(after_table_echo(run.end.out), expected.report_out);
  EXPECT_EQ(run.log, spawn_log(pool_size)) << "the pool is spawned on the first generation only";
}

// ---- the master program's own options -----------------------------------------------

struct master_run {
  child_end end;
  std::string report_file;
  std::string log;
  int worker_logs = 0;
};

master_run run_master(const std::vector<std::string>& args, int temperature_rows) {
  scratch_dir dir;
  send_worker_logs_to(dir);
  dir.write("seq_t.in", table_text(temperature_rows));
  dir.write("seq_d.in", table_text());
  master_run run{run_program(dir, MASTER_PROGRAM, args), dir.read("fort.10"), dir.read("fort.1")};
  if (std::filesystem::exists(dir.file("logs"))) {
    for ([[maybe_unused]] const auto& log : std::filesystem::directory_iterator(dir.file("logs"))) ++run.worker_logs;
  }
  return run;
}

TEST(EchoPool, TheMasterRunsTheGenerationsPopulationAndWorkersItIsGiven) {
  // Three generations need three temperature rows, and the table holds exactly three.
  const master_run run = run_master({"--generations", "3", "--population", "10", "--workers", "4"}, 3);
  ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
  const expected_run expected = expected_master_run(3, 10, 4);
  EXPECT_EQ(after_table_echo(run.end.out), expected.report_out);
  EXPECT_EQ(run.report_file, expected.report_file);
  EXPECT_EQ(run.log, spawn_log(4));
  EXPECT_EQ(run.worker_logs, 4);
  EXPECT_EQ(run.end.err, "");
}

TEST(EchoPool, ARefusedCommandLineStartsNothingInTheMachine) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--workers", "201"}, {"--population", "12", "--bogus"}, {"--program", std::string(31, 'v')}}) {
    SCOPED_TRACE(args.front());
    const master_run run = run_master(args, 1);
    EXPECT_EQ(run.end.exit_status, 2);
    EXPECT_EQ(run.end.out, "");
    EXPECT_EQ(lines_of(run.end.err).size(), 1u) << run.end.err;
    EXPECT_EQ(run.report_file, "<fort.10 does not exist>");
    EXPECT_EQ(run.log, "<fort.1 does not exist>");
    EXPECT_EQ(run.worker_logs, 0) << "no worker was spawned";
  }
}

TEST(EchoPool, TheMasterReadsItsSettingsFromAConfigFile) {
  scratch_dir dir;
  send_worker_logs_to(dir);
  dir.write("temperatures", table_text(2));
  dir.write("densities", table_text());
  dir.write("run.ini", "generations = 2\npopulation = 13\nworkers = 5\n"
                       "density-table = \"densities\"\ntemperature-table = \"temperatures\"\n");
  const child_end end = run_program(dir, MASTER_PROGRAM, {"--config", "run.ini", "--workers", "6"});
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  const expected_run expected = expected_master_run(2, 13, 6);  // the command line's 6 workers win
  EXPECT_EQ(after_table_echo(end.out), expected.report_out);
  EXPECT_EQ(dir.read("fort.10"), expected.report_file);
  EXPECT_EQ(dir.read("fort.1"), spawn_log(6));
}

TEST(EchoPool, TheMasterSpawnsTheProgramItIsGiven) {
  // evalworker is the echo worker under another name, beside vx in the spawn path.
  const master_run run = run_master({"--program", "evalworker", "--workers", "3", "--population", "5"}, 1);
  ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
  const expected_run expected = expected_master_run(1, 5, 3);
  EXPECT_EQ(after_table_echo(run.end.out), expected.report_out);
  EXPECT_EQ(run.report_file, expected.report_file);
  EXPECT_EQ(run.log, spawn_log(3));
}

// ---- a pool whose first round of results arrives last job first --------------------

TEST(ReversePool, ResultsArrivingInReverseLandInCandidateOrder) {
  for (int popsize : {12, 30}) {
    SCOPED_TRACE("population " + std::to_string(popsize));
    const harness_run run = run_harness(1, popsize);
    ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
    const expected_run expected = expected_harness_run(1, popsize);
    EXPECT_EQ(run.report_file, expected.report_file);
    EXPECT_EQ(after_table_echo(run.end.out), expected.report_out);
  }
}

// ---- workers answering under their partner's index ---------------------------------

TEST(SwappedPool, ResultsAreFiledUnderTheIndexTheyNameNotTheirSender) {
  // Twelve jobs, one per worker: job k's answer comes from the worker holding job k's
  // partner, so candidates 1 and 2, 3 and 4, ... show each other's values.
  const harness_run run = run_harness(1, 12);
  ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
  const expected_run expected = expected_harness_run(1, 12, [](int k) { return ((k - 1) ^ 1) + 1; });
  EXPECT_EQ(run.report_file, expected.report_file);
  EXPECT_EQ(after_table_echo(run.end.out), expected.report_out);
}

TEST(SwappedPool, TheNextJobGoesToTheIndexTheResultNamed) {
  // Thirteen jobs: the first answer, from some worker a naming its partner b, sends job
  // 13 to b. Worker b then answers twice under a's index, and a holds no job for the
  // second answer. Had job 13 gone to the sender a, a would answer it under b's index,
  // where job 13 is filed, and the run would end normally.
  const harness_run run = run_harness(1, 13);
  EXPECT_EQ(run.end.exit_status, 1);
  EXPECT_TRUE(after_table_echo(run.end.out).starts_with(" ERROR TRAP2: x_cdat_c who=")) << run.end.out;
  EXPECT_EQ(lines_of(after_table_echo(run.end.out)).size(), 1u);
}

// ---- results naming a worker that holds no job ---------------------------------------

// The queue's line ends standard output; no report is written.
void expect_queue_stop(const harness_run& run, const std::string& line) {
  EXPECT_EQ(run.end.exit_status, 1);
  EXPECT_EQ(after_table_echo(run.end.out), line);
  EXPECT_EQ(run.report_file, "<fort.10 does not exist>");
}

TEST(IndexFortyPool, AResultForIndex40WhileJobsAreHandedOutStopsWithTrap1) {
  // 30 jobs on 12 workers: the first result comes in while jobs are still handed out.
  expect_queue_stop(run_harness(1, 30), " ERROR TRAP1: x_cdat_c k=" + int_item(31) + "\n");
}

TEST(IndexFortyPool, AResultForIndex40WhileTheLastResultsAreCollectedStopsWithTrap2) {
  expect_queue_stop(run_harness(1, 12), " ERROR TRAP2: x_cdat_c who=" + int_item(40) + "\n");
}

TEST(IndexElevenPool, AResultForAWorkerLeftWithoutAJobStopsWithTrap2) {
  // 10 jobs on 12 workers: workers 10 and 11 hold none.
  expect_queue_stop(run_harness(1, 10), " ERROR TRAP2: x_cdat_c who=" + int_item(11) + "\n");
}

TEST(WidePool, AResultThatWouldReachPastTheResultBufferIsRefused) {
  // 5001 reals per result: job 1's fit in positions 1..5001, job 2's would end at 10002.
  expect_queue_stop(run_harness(1, 2),
                    " ERROR x_cque_c job=2: received count out of range, count=" + int_item(5001) + "\n");
}

// ---- tasks that end while the other side waits -------------------------------------

// The master's log lines for the end of a worker; the task identifier is the machine's
// to choose, so the line is known up to "tid=".
std::string end_with_job_line(int worker, int job) {
  return " x_cque_c: worker" + int_item(worker) + " ended; job" + int_item(job) + " requeued; tid=";
}

TEST(QuitterPool, TheJobOfAWorkerThatEndsGoesToAnotherAndTheReportIsUnchanged) {
  // Worker 3 ends at its first job, job 4: with 30 jobs a worker that answers takes it
  // on, with 10 jobs one of the two workers left without a job takes it at once.
  for (int popsize : {30, 10}) {
    SCOPED_TRACE("population " + std::to_string(popsize));
    const harness_run run = run_harness(2, popsize);
    const expected_run expected = expected_harness_run(2, popsize);
    ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
    EXPECT_EQ(after_table_echo(run.end.out), expected.report_out);
    EXPECT_EQ(run.report_file, expected.report_file);
    EXPECT_EQ(lines_holding(run.log, end_with_job_line(3, 4)), 1) << run.log;
    EXPECT_EQ(lines_holding(run.log, "ended"), 1) << run.log;
  }
}

TEST(QuitterPool, ReplacementsStopAtThePoolSizeAndTheRunGoesOnWithoutThem) {
  // Every task under index 3 ends at its first job, and each generation hands index 3
  // job 4 first: fourteen generations use up the twelve replacements of the run. Each
  // generation's job 4 is another candidate, and attempts are not limited anyway.
  const std::vector<std::string> args = {"--generations", "14", "--population", "12", "--respawn",
                                         "--max-attempts", "0"};
  const master_run run = run_master(args, 200);
  ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
  const expected_run expected = expected_master_run(14, 12, pool_size);
  EXPECT_EQ(after_table_echo(run.end.out), expected.report_out);
  EXPECT_EQ(run.report_file, expected.report_file);
  EXPECT_EQ(lines_holding(run.log, " x_cque_c: worker" + int_item(3) + " replaced; new tid="), pool_size) << run.log;
  EXPECT_EQ(lines_holding(run.log, " x_cque_c: worker" + int_item(3) + " not replaced; every replacement of the run used"),
            1)
      << run.log;
  EXPECT_EQ(lines_holding(run.log, end_with_job_line(3, 4)), pool_size + 1) << run.log;
}

TEST(LeaverPool, AWorkerThatLeavesBeforeItsFirstJobCostsTheRunNothing) {
  // Worker 11 leaves the machine as soon as it knows its index: with 10 jobs it never
  // has one; with 12 or 30 its job, if it got one, goes to another worker.
  for (int popsize : {10, 12, 30}) {
    SCOPED_TRACE("population " + std::to_string(popsize));
    const harness_run run = run_harness(1, popsize);
    const expected_run expected = expected_harness_run(1, popsize);
    ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
    EXPECT_EQ(after_table_echo(run.end.out), expected.report_out);
    EXPECT_EQ(run.report_file, expected.report_file);
    // With 10 jobs the run may be over before the daemon's report is taken in; with more,
    // the run cannot end without the report or the job the worker never answered.
    if (popsize > 10) {
      EXPECT_EQ(lines_holding(run.log, " x_cque_c: worker" + int_item(11) + " ended"), 1) << run.log;
    }
  }
}

TEST(NoLogPool, WhenEveryWorkerHasEndedTheMasterStopsWithOneLine) {
  // Every worker stops in its start-up, before its first job.
  const harness_run run = run_harness(1, 12);
  EXPECT_EQ(run.end.exit_status, 1);
  EXPECT_EQ(after_table_echo(run.end.out), " ERROR x_cque_c: no worker left, results missing=" + int_item(12) + "\n");
  EXPECT_EQ(run.report_file, "<fort.10 does not exist>");
  EXPECT_EQ(lines_holding(run.log, " x_cque_c: worker"), pool_size) << run.log;
  // Standard error says where workers that fail at start-up say why.
  EXPECT_EQ(run.end.err,
            "x_cque_c: every worker ended before any answered; a worker that fails at start-up writes why in its "
            "log, in the directory its log variable names (FARM_LOGDIR for vx), or in fort.99 in its working "
            "directory (wd= in the PVM hostfile, default $HOME) when that directory cannot be made\n");
}

// Every worker log of a run that holds `line`, waiting up to 15 s for workers that are
// still taking the daemon's report.
int logs_holding(const scratch_dir& dir, const std::string& line, int workers) {
  int holding = 0;
  for (int attempt = 0; attempt < 750 && holding < workers; ++attempt) {
    holding = 0;
    for (const auto& log : std::filesystem::directory_iterator(dir.file("logs"))) {
      if (read_file(log.path()).find(line) != std::string::npos) ++holding;
    }
    if (holding < workers) ::usleep(20000);
  }
  return holding;
}

TEST(IndexFortyPool, WorkersOfAMasterThatStoppedEndInsteadOfWaiting) {
  scratch_dir dir;
  send_worker_logs_to(dir);
  dir.write("seq_t.in", table_text());
  dir.write("seq_d.in", table_text());
  const child_end end = run_program(dir, HARNESS_PROGRAM, {"1", "30"});
  ASSERT_EQ(end.exit_status, 1);
  EXPECT_EQ(logs_holding(dir, " ERROR x_rdat_p: task ended before it answered, tid=", pool_size), pool_size);
}

// ---- a worker program the machine cannot start --------------------------------------

TEST(NoWorkerProgram, EveryStartFailsTheStartedAreKilledAndTheMasterStops) {
  const harness_run run = run_harness(1, 12);
  EXPECT_EQ(run.end.exit_status, 1);
  EXPECT_EQ(run.log, spawn_log(pool_size) + " trouble spawning " + padded("vx") + "\n" +
                         "  Check tids for error code\n");
  EXPECT_EQ(after_table_echo(run.end.out), "");
  EXPECT_EQ(run.report_file, "<fort.10 does not exist>");
  // Standard error tells why, one line per failed start.
  std::string why;
  for (int i = 0; i < pool_size; ++i) {
    why += "x_sp_c: no task of vx started on host " + this_host() +
           ": No such file (PVM code -7); check that vx is on that host's spawn path (ep= in the PVM hostfile, "
           "default $HOME/pvm3/bin/$PVM_ARCH)\n";
  }
  EXPECT_EQ(run.end.err, why);
}

// ---- the master program with the example worker ------------------------------------

std::string fixture(const char* name) { return read_file(std::filesystem::path(FIXTURE_DIR) / name); }

TEST(RealMaster, TheSampleTablesGiveTheReportWrittenByHand) {
  scratch_dir dir;
  send_worker_logs_to(dir);
  dir.write("seq_t.in", fixture("sample_seq_t.in"));
  dir.write("seq_d.in", fixture("sample_seq_d.in"));
  const child_end end = run_program(dir, MASTER_PROGRAM);
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  EXPECT_EQ(end.out, fixture("sample_run.stdout"));
  EXPECT_EQ(dir.read("fort.10"), fixture("sample_run.fort10"));
  EXPECT_EQ(dir.read("fort.1"), spawn_log(pool_size));
}

}  // namespace
