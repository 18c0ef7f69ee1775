// Tail copies (--tail-copies) on a real virtual machine: once every job of a generation is
// out, an idle worker takes a copy of the job out the longest; the first answer is the
// job's result. The report must be the run's without copies, the records and fort.1 must
// show every copy, and the pool's disturbances must work with copies in flight: a killed
// original, a time limit, the attempts a candidate has. TailCopiesOnHosts runs on three
// hosts (scripts/vhosts, see tests/multihost), one of them slow.
//
// The workers are the disturbing test worker: slow-host makes one host's jobs slow,
// hold-once has the first worker to take one candidate hold it until it is killed and the
// second (its copy) answer after a while.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/child_run.hpp"
#include "support/expected_run.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"
#include "support/worker_logs.hpp"

namespace {

using namespace farm_test;
using namespace master_test;
using nlohmann::json;

constexpr int event_bound_polls = 6000;  // of 10 ms: a minute, ample on a loaded machine

void prepare(const scratch_dir& dir, const std::string& disturbance) { prepare_disturbed_run(dir, disturbance); }

std::vector<std::string> master_args(int generations, int population, const std::vector<std::string>& options) {
  std::vector<std::string> args{"--generations", std::to_string(generations), "--population",
                                std::to_string(population), "--jobs", "jobs.jsonl"};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

std::vector<json> record_of(const scratch_dir& dir) {
  std::vector<json> events;
  std::istringstream lines(dir.read("jobs.jsonl"));
  for (std::string line; std::getline(lines, line);) events.push_back(json::parse(line));
  return events;
}

std::vector<json> events_named(const std::vector<json>& record, const std::string& name) {
  std::vector<json> found;
  for (const json& e : record) {
    if (e["event"] == name) found.push_back(e);
  }
  return found;
}

// The task and process of a worker that left the marker `name`, once it is there.
std::pair<int, pid_t> wait_for_marker(const scratch_dir& dir, const std::string& name) {
  for (int poll = 0; poll < event_bound_polls; ++poll) {
    std::ifstream file(dir.file("logs/" + name));
    int tid = 0;
    pid_t pid = -1;
    if (file >> tid >> pid) return {tid, pid};
    ::usleep(10000);
  }
  return {0, -1};
}

std::string worker_line(int worker, const std::string& rest) { return " x_cque_c: worker" + int_item(worker) + rest; }

// The pool's index of the worker with this task, from the record's worker_start events.
int worker_with_task(const std::vector<json>& record, int tid) {
  for (const json& e : events_named(record, "worker_start")) {
    if (e["tid"] == tid) return e["worker"];
  }
  return -1;
}

// ---- three hosts, one slow (scripts/vhosts) ---------------------------------------------------

TEST(TailCopiesOnHosts, ASlowHostsJobsAreCopiedAndTheReportIsTheRunsWithout) {
  // 12 workers, four on each host; node3's jobs take ten times as long. Three generations
  // of 36 candidates, with copies and without.
  const std::string disturbance = "slow-host:node3:20:10";
  std::map<bool, child_end> ends;
  std::map<bool, std::string> reports;
  for (const bool copies : {false, true}) {
    SCOPED_TRACE(copies ? "with copies" : "without copies");
    scratch_dir dir;
    prepare(dir, disturbance);
    std::vector<std::string> options;
    if (copies) options.push_back("--tail-copies");
    ends[copies] = run_program(dir, MASTER_PROGRAM, master_args(3, 36, options));
    ASSERT_EQ(ends[copies].exit_status, 0) << ends[copies].out << ends[copies].err;
    reports[copies] = dir.read("fort.10");

    const std::vector<json> record = record_of(dir);
    const std::vector<json> sent = events_named(record, "copy");
    const std::string log = dir.read("fort.1");
    EXPECT_EQ(lines_holding(log, " copied to worker"), static_cast<int>(sent.size())) << log;
    EXPECT_EQ(events_named(record, "evaluation").size(), 3u * 36u) << "every candidate filed once";
    if (!copies) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    EXPECT_FALSE(sent.empty()) << "the slow host held the tail of every generation";
    int won = 0;
    for (const json& e : events_named(record, "evaluation")) won += e.value("copy_won", false) ? 1 : 0;
    EXPECT_GT(won, 0) << "some copies came back before their slow originals";
    // What the copies bought, for whoever reads the test's output: each generation's time
    // from its first job out to its last result in.
    std::map<int, std::pair<long, long>> span;
    for (const json& e : events_named(record, "evaluation")) {
      auto& s = span.try_emplace(e["generation"].get<int>(), e["sent_us"].get<long>(), e["received_us"].get<long>()).first->second;
      s = {std::min(s.first, e["sent_us"].get<long>()), std::max(s.second, e["received_us"].get<long>())};
    }
    for (const auto& [g, s] : span) std::printf("generation %d with copies: %.1f ms\n", g, (s.second - s.first) / 1e3);
  }
  EXPECT_EQ(reports[true], reports[false]);
  EXPECT_EQ(reports[true], expected_master_run(3, 36, 12).report_file);
  EXPECT_EQ(after_table_echo(ends[true].out), expected_master_run(3, 36, 12).report_out);
}

// ---- one host ----------------------------------------------------------------------------------

struct held_run {
  child_end end;
  std::string report_file;
  std::string log;
  std::vector<json> record;
  int original = -1;  // the pool's index of the worker that held candidate 5 first
  int copier = -1;    // and of the one that took its copy
};

// Candidate (1, 5) is held by the first worker to take it; its copy answers after copy_ms.
// kill_original: the original's worker is killed as soon as the copy is out.
held_run run_with_held_candidate(const std::vector<std::string>& options, int copy_ms, bool kill_original) {
  scratch_dir dir;
  prepare(dir, "hold-once:1:5:" + std::to_string(copy_ms));
  const started_program master = start_program(dir, MASTER_PROGRAM, master_args(1, 12, options));
  const auto [original_tid, original_pid] = wait_for_marker(dir, "holding_1_5");
  const auto [copier_tid, copier_pid] = wait_for_marker(dir, "copying_1_5");
  if (kill_original && original_pid > 0 && copier_pid > 0) ::kill(original_pid, SIGKILL);
  held_run run{wait_for_program(dir, master), dir.read("fort.10"), dir.read("fort.1"), record_of(dir)};
  run.original = worker_with_task(run.record, original_tid);
  run.copier = worker_with_task(run.record, copier_tid);
  return run;
}

TEST(TailCopies, TheOriginalsWorkerKilledWhileItsCopyIsOutLeavesTheJobToTheCopy) {
  // One attempt allowed: the original's end is no attempt while its copy goes on.
  const held_run run = run_with_held_candidate({"--tail-copies", "--max-attempts", "1"}, 3000, true);
  ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
  ASSERT_GE(run.original, 0);
  ASSERT_GE(run.copier, 0);
  EXPECT_EQ(run.report_file, expected_master_run(1, 12, 12).report_file);
  EXPECT_EQ(after_table_echo(run.end.out), expected_master_run(1, 12, 12).report_out);
  EXPECT_EQ(lines_holding(run.log, " x_cque_c: job" + int_item(5) + " copied to worker" + int_item(run.copier) +
                                       " held by" + int_item(run.original)),
            1)
      << run.log;
  EXPECT_EQ(lines_holding(run.log, worker_line(run.original, " ended; job" + int_item(5) + " kept out; tid=")),
            1)
      << run.log;
  EXPECT_EQ(lines_holding(run.log, "requeued"), 0) << run.log;
  for (const json& e : events_named(run.record, "evaluation")) {
    if (e["candidate"] != 5) continue;
    EXPECT_EQ(e["worker"], run.copier);
    EXPECT_EQ(e["copied"], true);
    EXPECT_EQ(e["copy_won"], true);
  }
}

TEST(TailCopies, ATimeLimitKillsTheOriginalAndItsCopyAndTheJobGoesOut) {
  // Both workers of candidate 5 outlast the 2 s limit: each is killed, the first end
  // leaves the job with the other, the second hands it back, and a third worker answers.
  const held_run run = run_with_held_candidate({"--tail-copies", "--job-timeout", "2"}, 30000, false);
  ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;
  EXPECT_EQ(run.report_file, expected_master_run(1, 12, 12).report_file);
  EXPECT_EQ(lines_holding(run.log, " killed, job" + int_item(5) + " overdue; tid="), 2) << run.log;
  EXPECT_EQ(lines_holding(run.log, " ended; job" + int_item(5) + " kept out; tid="), 1) << run.log;
  EXPECT_EQ(lines_holding(run.log, " ended; job" + int_item(5) + " requeued; tid="), 1) << run.log;
}

TEST(TailCopies, BothWorkersOfACopiedCandidateEndedAreTwoAttempts) {
  const held_run run = run_with_held_candidate({"--tail-copies", "--job-timeout", "2", "--max-attempts", "2"},
                                               30000, false);
  EXPECT_EQ(run.end.exit_status, 1);
  const std::vector<std::string> out = lines_of(after_table_echo(run.end.out));
  ASSERT_FALSE(out.empty()) << run.end.out;
  const std::string& last = out.back();
  EXPECT_TRUE(last.starts_with(" ERROR x_cque_c: candidate 5 (temperature index 1, density index 5) ended 2 workers, "
                               "as many as a candidate may: worker "))
      << last;
  EXPECT_NE(last.find("worker " + std::to_string(run.original) + " tid="), std::string::npos) << last;
  EXPECT_NE(last.find("worker " + std::to_string(run.copier) + " tid="), std::string::npos) << last;
}

}  // namespace
