// Runs of the master disturbed from outside, on a real virtual machine: workers killed in
// the middle of a generation (by the daemon and by a signal), every worker killed, the
// daemon killed, the master killed or interrupted, workers that answer with malformed
// messages, and with the master's options for them: workers that hold a job and never
// answer, a candidate that crashes every worker, ended workers replaced. The master runs as a child of this process; this process joins the machine
// only to kill a task the PVM way, and leaves it before it starts the next child.
#include <gtest/gtest.h>
#include <pvm3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// ---- the run under test, as a child process -------------------------------------------

using running_master = started_program;

struct master_end {
  int exit_status = -1;  // -1 when a signal ended it
  std::string out;  // standard output
  std::string err;  // standard error
  std::string report_file;
  std::string log;
};

// Prepares dir with the tables and tells the workers to be spawned how to behave.
void prepare(const scratch_dir& dir, const std::string& disturbance) { prepare_disturbed_run(dir, disturbance); }

running_master start_harness(const scratch_dir& dir, int maxgen, int popsize) {
  return start_program(dir, HARNESS_PROGRAM, {std::to_string(maxgen), std::to_string(popsize)});
}

// The master program itself, for its options; generation g holds the candidates (g, j).
running_master start_master(const scratch_dir& dir, int generations, int popsize,
                            const std::vector<std::string>& options) {
  std::vector<std::string> args = {"--generations", std::to_string(generations), "--population",
                                   std::to_string(popsize)};
  args.insert(args.end(), options.begin(), options.end());
  return start_program(dir, MASTER_PROGRAM, args);
}

master_end wait_for(const scratch_dir& dir, running_master master) {
  const child_end child = wait_for_program(dir, master);
  master_end end;
  end.exit_status = child.exit_status;
  end.out = child.out;
  end.err = child.err;
  end.report_file = dir.read("fort.10");
  end.log = dir.read("fort.1");
  return end;
}

// ---- the workers ------------------------------------------------------------------------

struct started_worker {
  int tid = 0;
  pid_t pid = -1;
};

// The worker of this index once it holds its first job (it leaves a file saying so).
started_worker wait_for_start(const scratch_dir& dir, int index) {
  const std::string name = dir.file("logs/started_" + std::to_string(index));
  started_worker worker;
  for (int attempt = 0; attempt < 3000 && worker.pid < 0; ++attempt) {
    std::ifstream file(name);
    if (!(file >> worker.tid >> worker.pid)) {
      worker.pid = -1;
      ::usleep(10000);
    }
  }
  return worker;
}

std::vector<started_worker> wait_for_every_start(const scratch_dir& dir) {
  std::vector<started_worker> workers;
  for (int w = 0; w < pool_size; ++w) workers.push_back(wait_for_start(dir, w));
  return workers;
}

// A process that has ended, or that only waits to be reaped, is gone.
bool gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  stat >> pid_field >> name >> state;
  return state == "Z";
}

// Whether every worker is gone, waiting up to 20 s for them to notice and end.
bool all_gone(const std::vector<started_worker>& workers) {
  for (int attempt = 0; attempt < 2000; ++attempt) {
    bool every = true;
    for (const started_worker& w : workers) every = every && gone(w.pid);
    if (every) return true;
    ::usleep(10000);
  }
  return false;
}

void kill_the_pvm_way(int tid) {
  ASSERT_GT(pvm_mytid(), 0) << "this test could not join the virtual machine";
  EXPECT_EQ(pvm_kill(tid), 0);
  pvm_exit();  // out again before the next child is forked
}

const std::string worker_3_end = " x_cque_c: worker" + int_item(3) + " ended; job";

// Waits (up to 30 s) until the report file holds the first generation's report.
void wait_for_first_report(const scratch_dir& dir) {
  for (int attempt = 0; attempt < 3000 && dir.read("fort.10").find("BEST FIT SO FAR") == std::string::npos;
       ++attempt) {
    ::usleep(10000);
  }
}

// A run stopped after its first generation keeps whole generations in its report file,
// at least the first: the file is the full run's, cut after one of its best-so-far lines.
void expect_whole_generations(const std::string& report_file, const std::string& full) {
  const std::size_t first_end = full.find('\n', full.find("BEST FIT SO FAR")) + 1;
  EXPECT_GE(report_file.size(), first_end) << report_file;
  EXPECT_TRUE(full.starts_with(report_file)) << report_file;
  EXPECT_TRUE(!lines_of(report_file).empty() && lines_of(report_file).back().starts_with("BEST FIT SO FAR:"))
      << report_file;
}

// ---- a worker killed in the middle of a generation --------------------------------------

// Worker 3 is killed while it holds its first job; 30 jobs keep every worker busy, 10
// leave two workers without one. Either way the report is that of an undisturbed run.
void expect_undisturbed_report_after_killing_worker_3(void (*kill_worker)(const started_worker&)) {
  for (int popsize : {30, 10}) {
    SCOPED_TRACE("population " + std::to_string(popsize));
    scratch_dir dir;
    prepare(dir, "slow");
    const running_master master = start_harness(dir, 2, popsize);
    const started_worker victim = wait_for_start(dir, 3);
    ASSERT_GT(victim.pid, 0) << "worker 3 never started a job";
    kill_worker(victim);
    const master_end end = wait_for(dir, master);
    const expected_run expected = expected_harness_run(2, popsize);
    ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
    EXPECT_EQ(after_table_echo(end.out), expected.report_out);
    EXPECT_EQ(end.report_file, expected.report_file);
    EXPECT_EQ(lines_holding(end.log, worker_3_end), 1) << end.log;
  }
}

TEST(KilledWorker, KilledByTheDaemonItsJobIsDoneByAnother) {
  expect_undisturbed_report_after_killing_worker_3([](const started_worker& w) { kill_the_pvm_way(w.tid); });
}

TEST(KilledWorker, KilledBySigkillItsJobIsDoneByAnother) {
  expect_undisturbed_report_after_killing_worker_3([](const started_worker& w) { ::kill(w.pid, SIGKILL); });
}

TEST(KilledWorker, AJobHandedBackWhenEveryOtherWorkerIsDoneGoesOutAtOnce) {
  // Twelve jobs: the other eleven workers have answered and wait for nothing when worker
  // 3 ends holding job 4, so no answer will come to hand the job on.
  scratch_dir dir;
  prepare(dir, "hand-off");
  const master_end end = wait_for(dir, start_harness(dir, 1, 12));
  const expected_run expected = expected_harness_run(1, 12);
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  EXPECT_EQ(after_table_echo(end.out), expected.report_out);
  EXPECT_EQ(end.report_file, expected.report_file);
  EXPECT_EQ(lines_holding(end.log, worker_3_end + int_item(4) + " requeued; tid="), 1) << end.log;
}

TEST(KilledWorker, AResultOfAnEndedWorkerReadInALaterGenerationIsDropped) {
  // Worker 3 ends in the first generation; a result under its name comes in the second.
  scratch_dir dir;
  prepare(dir, "late");
  const master_end end = wait_for(dir, start_harness(dir, 2, 30));
  const expected_run expected = expected_harness_run(2, 30);
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  EXPECT_EQ(after_table_echo(end.out), expected.report_out);
  EXPECT_EQ(end.report_file, expected.report_file);
  EXPECT_EQ(lines_holding(end.log, " x_cque_c: result from worker" + int_item(3) + " after its end; dropped"), 1)
      << end.log;
}

TEST(KilledWorker, AResultThatComesBeforeItsWorkersEndIsFiledHoweverTheEndOvertakesIt) {
  // Every worker answers its one job and ends at once. The daemon's report of an end may
  // be read before the answer: the job then goes to a worker that has ended as well, and
  // the answer that comes after the report is still the job's result. Repeated, since the
  // order of answer and report changes from run to run.
  for (int run = 1; run <= 6; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    scratch_dir dir;
    prepare(dir, "answer-and-end");
    const master_end end = wait_for(dir, start_harness(dir, 1, 12));
    const expected_run expected = expected_harness_run(1, 12);
    ASSERT_EQ(end.exit_status, 0) << end.out << end.err << end.log;
    EXPECT_EQ(after_table_echo(end.out), expected.report_out);
    EXPECT_EQ(end.report_file, expected.report_file);
  }
}

// ---- a worker that holds its job and never answers ----------------------------------------

// The first `generations` generations of a full run's report file: whole blocks, each
// ending with its best-so-far line.
std::string first_generations(const std::string& full, int generations) {
  std::size_t end = 0;
  for (int g = 0; g < generations; ++g) end = full.find('\n', full.find("BEST FIT SO FAR", end)) + 1;
  return full.substr(0, end);
}

// Worker 3 holds its first job without an answer, asleep or stopped; with a time limit of
// 2 s it is killed and the run is the undisturbed one, its end and the kill on the log.
void expect_undisturbed_run_after_stuck_worker_3(const char* disturbance, void (*stick)(const started_worker&)) {
  scratch_dir dir;
  prepare(dir, disturbance);
  const running_master master = start_master(dir, 2, 30, {"--job-timeout", "2"});
  const started_worker victim = wait_for_start(dir, 3);
  ASSERT_GT(victim.pid, 0) << "worker 3 never started a job";
  stick(victim);
  const master_end end = wait_for(dir, master);
  const expected_run expected = expected_master_run(2, 30, pool_size);
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  EXPECT_EQ(after_table_echo(end.out), expected.report_out);
  EXPECT_EQ(end.report_file, expected.report_file);
  EXPECT_EQ(lines_holding(end.log, " x_cque_c: worker" + int_item(3) + " killed, job" + int_item(4) +
                                       " overdue; tid=" + int_item(victim.tid)),
            1)
      << end.log;
  EXPECT_EQ(lines_holding(end.log, worker_3_end + int_item(4) + " requeued; tid=" + int_item(victim.tid)), 1)
      << end.log;
  EXPECT_TRUE(all_gone({victim}));
}

TEST(JobTimeout, AWorkerAsleepOnItsFirstJobIsKilledAndItsJobDoneByAnother) {
  expect_undisturbed_run_after_stuck_worker_3("sleeper", [](const started_worker&) {});
}

TEST(JobTimeout, AStoppedWorkerIsKilledAndItsJobDoneByAnother) {
  expect_undisturbed_run_after_stuck_worker_3("slow", [](const started_worker& w) { ::kill(w.pid, SIGSTOP); });
}

// ---- a candidate that crashes every worker it touches -------------------------------------

struct poison_case {
  std::vector<std::string> options;
  std::string line_start;  // of the last line on standard output
  int workers_ended;
};

TEST(PoisonCandidate, TheRunStopsAfterItsAttemptsWithEveryEarlierGenerationReported) {
  // Three generations; candidate 5 of the third is (3, 5), on which every worker crashes.
  const std::string named = " ERROR x_cque_c: candidate 5 (temperature index 3, density index 5) ended ";
  const std::vector<poison_case> cases = {
      {{}, named + "3 workers, as many as a candidate may: worker ", 3},
      {{"--max-attempts", "2"}, named + "2 workers, as many as a candidate may: worker ", 2},
      {{"--max-attempts", "0"}, " ERROR x_cque_c: no worker left, results missing=", pool_size},
  };
  for (const poison_case& c : cases) {
    SCOPED_TRACE(c.line_start);
    scratch_dir dir;
    prepare(dir, "poison");
    const master_end end = wait_for(dir, start_master(dir, 3, 12, c.options));
    EXPECT_EQ(end.exit_status, 1);
    const std::vector<std::string> out = lines_of(after_table_echo(end.out));
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(out.back().starts_with(c.line_start)) << out.back();
    EXPECT_EQ(end.report_file, first_generations(expected_master_run(3, 12, pool_size).report_file, 2));
    EXPECT_EQ(lines_holding(end.log, " requeued; tid="), c.workers_ended) << end.log;
  }
}

TEST(PoisonCandidate, TheLineNamesEveryWorkerItEnded) {
  scratch_dir dir;
  prepare(dir, "poison");
  const master_end end = wait_for(dir, start_master(dir, 3, 12, {}));
  EXPECT_EQ(end.exit_status, 1);
  // Worker 4 holds candidate 5 first; the ends on the log, in order, name the others.
  std::string named;
  for (const std::string& line : lines_of(end.log)) {
    const std::size_t at = line.find(" x_cque_c: worker");
    if (at == std::string::npos || line.find(" requeued; tid=") == std::string::npos) continue;
    const std::string worker = line.substr(at + 17, line.find(" ended") - at - 17);
    const std::string tid = line.substr(line.find("tid=") + 4);
    named += (named.empty() ? "" : ", ") + ("worker " + std::to_string(std::stoi(worker)) + " tid=" +
                                            std::to_string(std::stol(tid)));
  }
  const std::vector<std::string> out = lines_of(after_table_echo(end.out));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), " ERROR x_cque_c: candidate 5 (temperature index 3, density index 5) ended 3 workers, as "
                        "many as a candidate may: " + named);
}

// ---- a pool that heals ----------------------------------------------------------------------

// The task identifier a started file names.
int started_tid(const scratch_dir& dir, int index) {
  std::ifstream file(dir.file("logs/started_" + std::to_string(index)));
  int tid = 0;
  file >> tid;
  return tid;
}

// The line of a worker's log that names the host it runs on.
std::string host_line(const std::string& worker_log) {
  for (const std::string& line : lines_of(worker_log)) {
    if (line.starts_with(" This computer =")) return line;
  }
  return "<no host line in>\n" + worker_log;
}

TEST(Respawn, TwoWorkersKilledMidGenerationAreReplacedUnderTheirIndices) {
  scratch_dir dir;
  prepare(dir, "slow");
  const running_master master = start_master(dir, 2, 30, {"--respawn", "--jobs", "jobs.jsonl"});
  const started_worker third = wait_for_start(dir, 3);
  const started_worker eighth = wait_for_start(dir, 7);
  ASSERT_GT(third.pid, 0);
  ASSERT_GT(eighth.pid, 0);
  ::kill(third.pid, SIGKILL);
  ::kill(eighth.pid, SIGKILL);
  const master_end end = wait_for(dir, master);
  const expected_run expected = expected_master_run(2, 30, pool_size);
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  EXPECT_EQ(after_table_echo(end.out), expected.report_out);
  EXPECT_EQ(end.report_file, expected.report_file);
  for (const auto& [index, killed] : {std::pair{3, third}, std::pair{7, eighth}}) {
    SCOPED_TRACE("worker " + std::to_string(index));
    // The new task's first job overwrote the started file with its own identifier; its
    // log says it took the index from the task list.
    const int replacement = started_tid(dir, index);
    EXPECT_NE(replacement, killed.tid);
    EXPECT_EQ(lines_holding(end.log, " x_cque_c: worker" + int_item(index) + " replaced; new tid=" +
                                         int_item(replacement)),
              1)
        << end.log;
    const std::string worker_log = dir.read("logs/vx_std" + std::to_string(replacement));
    EXPECT_EQ(lines_holding(worker_log, " me=" + int_item(index)), 1) << worker_log;
    EXPECT_EQ(lines_holding(dir.read("jobs.jsonl"), "{\"event\":\"worker_start\",\"worker\":" +
                                                        std::to_string(index) + ",\"tid\":" +
                                                        std::to_string(replacement) + ","),
              1);
    // On the host the killed worker ran on (on a machine of several hosts, a test of its own).
    EXPECT_EQ(host_line(worker_log), host_line(dir.read("logs/vx_std" + std::to_string(killed.tid))));
  }
}

// ---- nothing left to run on ---------------------------------------------------------------

TEST(AllWorkersKilled, TheMasterStopsWithOneLine) {
  scratch_dir dir;
  prepare(dir, "slow");
  const running_master master = start_harness(dir, 1, 30);
  for (const started_worker& w : wait_for_every_start(dir)) ::kill(w.pid, SIGKILL);
  const master_end end = wait_for(dir, master);
  EXPECT_EQ(end.exit_status, 1);
  const std::string out = after_table_echo(end.out);
  EXPECT_TRUE(out.starts_with(" ERROR x_cque_c: no worker left, results missing=")) << out;
  EXPECT_EQ(lines_of(out).size(), 1u) << out;
  EXPECT_EQ(end.report_file, "<fort.10 does not exist>");
}

TEST(DaemonKilled, TheMasterStopsWithOneLineKeepsEveryCompleteGenerationAndTheWorkersEnd) {
  const char* daemon = std::getenv("FARM_VM_DAEMON_PID");
  ASSERT_NE(daemon, nullptr) << "run under scripts/with-vm";
  scratch_dir dir;
  prepare(dir, "slow");
  const running_master master = start_harness(dir, 3, 12);
  const std::vector<started_worker> workers = wait_for_every_start(dir);
  wait_for_first_report(dir);
  ::kill(static_cast<pid_t>(std::atol(daemon)), SIGKILL);
  const master_end end = wait_for(dir, master);
  EXPECT_EQ(end.exit_status, 1);
  const std::string out = after_table_echo(end.out);
  const std::string last_line = lines_of(out).empty() ? "" : lines_of(out).back();
  // Whichever call meets the daemon's end first, a receive or the send of a job, names it.
  EXPECT_TRUE(last_line.starts_with(" ERROR x_cque_c: receive failed: ") ||
              last_line.starts_with(" ERROR x_cque_c: send failed: "))
      << out;
  expect_whole_generations(end.report_file, expected_harness_run(3, 12).report_file);
  EXPECT_TRUE(all_gone(workers));
}

// ---- the master taken away --------------------------------------------------------------

TEST(MasterKilled, ItsWorkersEndOnTheirOwn) {
  scratch_dir dir;
  prepare(dir, "slow");
  const running_master master = start_harness(dir, 2, 30);
  const std::vector<started_worker> workers = wait_for_every_start(dir);
  ::kill(master.pid, SIGKILL);
  wait_for(dir, master);
  EXPECT_TRUE(all_gone(workers));
}

// Runs three generations and interrupts the master once the first report is written.
TEST(Interrupted, TheMasterTakesItsWorkersDownAndKeepsEveryCompleteGeneration) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    scratch_dir dir;
    prepare(dir, "slow");
    const running_master master = start_harness(dir, 3, 12);
    const std::vector<started_worker> workers = wait_for_every_start(dir);
    wait_for_first_report(dir);
    ::kill(master.pid, signal_number);
    const master_end end = wait_for(dir, master);
    EXPECT_EQ(end.exit_status, 128 + signal_number);
    EXPECT_TRUE(end.out.ends_with(" ERROR x_cque_c: interrupted by signal=" + int_item(signal_number) + "\n"))
        << end.out;
    expect_whole_generations(end.report_file, expected_harness_run(3, 12).report_file);
    EXPECT_TRUE(all_gone(workers));
  }
}

// A master started with a signal ignored (SIGHUP under nohup, SIGINT as a shell's
// background job) was asked to let it pass: the signal neither interrupts the run nor
// takes its workers down, and the run ends as an undisturbed one.
TEST(Interrupted, ASignalIgnoredWhenTheMasterStartedLeavesTheRunAlone) {
  for (int signal_number : {SIGHUP, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    scratch_dir dir;
    prepare(dir, "slow");
    // The child inherits the disposition across exec, as from nohup or a shell.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal_number, &ignore, &before);
    const running_master master = start_harness(dir, 3, 12);
    sigaction(signal_number, &before, nullptr);
    wait_for_every_start(dir);
    wait_for_first_report(dir);
    ::kill(master.pid, signal_number);
    const master_end end = wait_for(dir, master);
    const expected_run expected = expected_harness_run(3, 12);
    EXPECT_EQ(end.exit_status, 0) << end.out << end.err;
    EXPECT_EQ(after_table_echo(end.out), expected.report_out);
    EXPECT_EQ(end.report_file, expected.report_file);
  }
}

TEST(Interrupted, WorkersInTheMiddleOfALongJobAreKilled) {
  // Every worker is 60 s into its first job; only a kill ends them in time.
  scratch_dir dir;
  prepare(dir, "stuck");
  const running_master master = start_harness(dir, 1, 12);
  const std::vector<started_worker> workers = wait_for_every_start(dir);
  ::kill(master.pid, SIGINT);
  const master_end end = wait_for(dir, master);
  EXPECT_EQ(end.exit_status, 128 + SIGINT);
  EXPECT_EQ(after_table_echo(end.out), " ERROR x_cque_c: interrupted by signal=" + int_item(SIGINT) + "\n");
  EXPECT_EQ(end.report_file, "<fort.10 does not exist>");
  EXPECT_TRUE(all_gone(workers));
}

// ---- answers the master must not take -----------------------------------------------------

struct malformed_case {
  const char* kind;
  std::string line;  // what the master writes after the table echo
};

const std::string end_of_buffer = " ERROR x_cque_c: unpack failed: End of buffer (PVM code -5)\n";

TEST(MalformedAnswer, TheMasterStopsWithOneLineAndFilesNothing) {
  const std::vector<malformed_case> cases = {
      {"negative-count", " ERROR x_cque_c job=1: received count out of range, count=" + int_item(-5) + "\n"},
      {"huge-count", " ERROR x_cque_c job=1: received count out of range, count=" + int_item(2147483647) + "\n"},
      {"short", end_of_buffer},
      {"integers-for-reals", end_of_buffer},
      {"no-count", end_of_buffer},
      {"empty", end_of_buffer},
      {"index-of-no-job", " ERROR TRAP2: x_cdat_c who=" + int_item(40) + "\n"},
  };
  for (const malformed_case& c : cases) {
    SCOPED_TRACE(c.kind);
    scratch_dir dir;
    prepare(dir, std::string("malformed:") + c.kind);
    const master_end end = wait_for(dir, start_harness(dir, 1, 12));
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(after_table_echo(end.out), c.line);
    EXPECT_EQ(end.report_file, "<fort.10 does not exist>");
  }
}

// ---- results of a count the queue or the report cannot lay out -------------------------

TEST(ResultCount, AResultWhoseCountDiffersFromTheCallsFirstStopsTheRunWithOneLine) {
  // Worker 3 answers job 4 last, with its own count; the eleven others answered 2 reals.
  for (int count : {1, 0, 3}) {
    SCOPED_TRACE("count " + std::to_string(count));
    scratch_dir dir;
    prepare(dir, "odd-count:" + std::to_string(count));
    const master_end end = wait_for(dir, start_harness(dir, 1, 12));
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(after_table_echo(end.out), "ERROR x_cque_c: result count=" + std::to_string(count) +
                                             " from worker 3 for job 4 differs from the count=2 of the "
                                             "call's first result\n");
    EXPECT_EQ(end.report_file, "<fort.10 does not exist>");
  }
}

// The first generation of a run, up to and with its best-so-far line.
std::string first_generation(const std::string& report) {
  return report.substr(0, report.find('\n', report.find("BEST FIT SO FAR")) + 1);
}

TEST(ResultCount, AGenerationOfThreeRealsPerCandidateIsNotReportedAndTheEarlierOneIsKept) {
  scratch_dir dir;
  prepare(dir, "count-3-last");
  const master_end end = wait_for(dir, start_harness(dir, 2, 12));
  const expected_run expected = expected_harness_run(2, 12);
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_EQ(end.report_file, first_generation(expected.report_file));
  const std::string out = after_table_echo(end.out);
  const std::string first = first_generation(expected.report_out);
  ASSERT_TRUE(out.starts_with(first)) << out;
  // After the stop notices of the last generation, the line and nothing of its report.
  EXPECT_EQ(out.find("gen=", first.size()), std::string::npos) << out;
  // Whichever result came first names its worker w, who held candidate w + 1.
  int worker = -1, candidate = -1;
  const std::string line = lines_of(out).back() + "\n";
  ASSERT_EQ(std::sscanf(line.c_str(), "ERROR subfort: result count=3 from worker %d for candidate %d;", &worker,
                        &candidate),
            2)
      << line;
  EXPECT_EQ(candidate, worker + 1);
  EXPECT_EQ(line, "ERROR subfort: result count=3 from worker " + std::to_string(worker) + " for candidate " +
                      std::to_string(candidate) + "; the report takes 2 per candidate\n");
}

TEST(MalformedAnswer, AMessageOnATagOfNoJobIsLeftAloneAndTheRunCompletes) {
  scratch_dir dir;
  prepare(dir, "malformed:stray-tag");
  const master_end end = wait_for(dir, start_harness(dir, 1, 12));
  const expected_run expected = expected_harness_run(1, 12);
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  EXPECT_EQ(after_table_echo(end.out), expected.report_out);
  EXPECT_EQ(end.report_file, expected.report_file);
}

}  // namespace
