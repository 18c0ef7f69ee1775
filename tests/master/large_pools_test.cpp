// Pools of more workers than a task list holds (33), on a real virtual machine: started as
// sub-pools of 33, each told its own task list, fed by one queue. The report must be the
// one a pool of 12 writes; every candidate is evaluated once; every worker is told to
// stop; a worker of a later sub-pool that is killed hands its job on. The suite
// LargePoolOnHosts runs on three hosts (scripts/vhosts, see tests/multihost).
//
// The workers are the disturbing test worker with FARM_TEST_COUNT_JOBS: each notes the
// candidates it evaluated and, at its stop notice, its index, the count of its task list
// and its host. What a worker may know is only its own sub-pool.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

constexpr int task_list_room = 33;
constexpr int event_bound_polls = 6000;  // of 10 ms: a minute, ample on a loaded machine

void prepare(const scratch_dir& dir, const std::string& disturbance) { prepare_disturbed_run(dir, disturbance, true); }

std::vector<std::string> master_args(int workers, int population) {
  return {"--generations", "1", "--population", std::to_string(population), "--workers", std::to_string(workers)};
}

// Every candidate the workers evaluated, and how many each worker evaluated.
struct evaluations {
  std::multiset<candidate> candidates;
  std::vector<int> per_worker;
};

evaluations evaluated_in(const scratch_dir& dir) {
  evaluations e;
  for (const auto& file : std::filesystem::directory_iterator(dir.file("logs"))) {
    if (!file.path().filename().string().starts_with("evaluated_")) continue;
    std::ifstream in(file.path());
    int count = 0;
    for (candidate c; in >> c.first >> c.second; ++count) e.candidates.insert(c);
    e.per_worker.push_back(count);
  }
  return e;
}

std::multiset<candidate> generation_of(int population) {
  std::multiset<candidate> all;
  for (int d = 1; d <= population; ++d) all.insert({1, d});
  return all;
}

// What a worker noted at its stop notice.
struct stopped_worker {
  int index = -1;
  int list_count = -1;
  std::string host;
  auto operator<=>(const stopped_worker&) const = default;
};

int files_named(const scratch_dir& dir, const std::string& prefix) {
  int n = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir.file("logs"))) {
    n += file.path().filename().string().starts_with(prefix) ? 1 : 0;
  }
  return n;
}

// The notes of `expected` stopped workers, once they are all there (the workers end after
// the master, which does not wait for them).
std::multiset<stopped_worker> stops_in(const scratch_dir& dir, int expected) {
  for (int poll = 0; poll < event_bound_polls && files_named(dir, "stopped_") < expected; ++poll) ::usleep(10000);
  std::multiset<stopped_worker> stops;
  for (const auto& file : std::filesystem::directory_iterator(dir.file("logs"))) {
    if (!file.path().filename().string().starts_with("stopped_")) continue;
    std::ifstream in(file.path());
    stopped_worker w;
    in >> w.index >> w.list_count >> w.host;
    stops.insert(w);
  }
  return stops;
}

// Sub-pools of 33 in the order of the starts, the last one smaller: worker g is index
// g % 33 of a list of 33, or of the rest in the last sub-pool.
std::multiset<std::pair<int, int>> sub_pool_places(int workers) {
  std::multiset<std::pair<int, int>> places;
  for (int g = 0; g < workers; ++g) {
    const int first_of_its_sub_pool = g - g % task_list_room;
    places.insert({g % task_list_room, std::min(task_list_room, workers - first_of_its_sub_pool)});
  }
  return places;
}

std::multiset<std::pair<int, int>> places_of(const std::multiset<stopped_worker>& stops) {
  std::multiset<std::pair<int, int>> places;
  for (const stopped_worker& w : stops) places.insert({w.index, w.list_count});
  return places;
}

std::string this_host() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

// The spawner's log on a machine of these hosts, the master on the first, one start per
// worker in rotation from it.
std::string spawn_log(const std::vector<std::string>& hosts, int starts) {
  const std::string own = hosts.front();
  std::string log = " mycomp=" + padded(own) + " len=" + int_item(static_cast<long>(own.size())) + "\n";
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    log += " nhost=" + int_item(static_cast<long>(hosts.size())) + "  host(" + int_item(static_cast<long>(i + 1)) +
           " )=" + padded(hosts[i]) + "\n";
  }
  log += " I am host(" + int_item(1) + " )=" + padded(own) + "\n";
  for (int i = 0; i < starts; ++i) log += " prmhost(1)= " + padded(hosts[static_cast<std::size_t>(i) % hosts.size()]) + "\n";
  return log;
}

// ---- one host ------------------------------------------------------------------------------

TEST(LargePool, AHundredWorkersTakeAHundredCandidatesInOneRoundAndAllAreToldToStop) {
  scratch_dir dir;
  prepare(dir, "");
  const child_end end = run_program(dir, MASTER_PROGRAM, master_args(100, 100));
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  // The report is a pool of 12's; standard output names the stop notice of all 100.
  EXPECT_EQ(dir.read("fort.10"), expected_master_run(1, 100, 12).report_file);
  EXPECT_EQ(after_table_echo(end.out), expected_master_run(1, 100, 100).report_out);
  EXPECT_EQ(dir.read("fort.1"), spawn_log({this_host()}, 100));
  EXPECT_EQ(end.err, "");

  const evaluations e = evaluated_in(dir);
  EXPECT_EQ(e.candidates, generation_of(100)) << "every candidate once";
  EXPECT_EQ(e.per_worker, std::vector<int>(100, 1)) << "one job for each of the 100 workers";
  // Four sub-pools: 33, 33, 33 and 1, each worker with its sub-pool's list.
  EXPECT_EQ(places_of(stops_in(dir, 100)), sub_pool_places(100));
}

TEST(LargePool, AWorkerOfTheSecondSubPoolKilledHoldingItsJobHandsItOn) {
  // 66 workers, 100 candidates: job 41 goes to worker 40 (index 7 of the second sub-pool)
  // at the start; it keeps the job until it is killed.
  scratch_dir dir;
  prepare(dir, "hold-once:1:41");
  const started_program master = start_program(dir, MASTER_PROGRAM, master_args(66, 100));
  int tid = 0;
  pid_t pid = -1;
  for (int poll = 0; poll < event_bound_polls && pid < 0; ++poll) {
    std::ifstream holding(dir.file("logs/holding_1_41"));
    if (!(holding >> tid >> pid)) {
      pid = -1;
      ::usleep(10000);
    }
  }
  ASSERT_GT(pid, 0) << "no worker took candidate 41";
  ::kill(pid, SIGKILL);
  const child_end end = wait_for_program(dir, master);
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  EXPECT_EQ(dir.read("fort.10"), expected_master_run(1, 100, 12).report_file);
  EXPECT_EQ(after_table_echo(end.out), expected_master_run(1, 100, 66).report_out);
  EXPECT_EQ(lines_holding(dir.read("fort.1"), " x_cque_c: worker" + int_item(40) + " ended; job" + int_item(41) +
                                                  " requeued; tid=" + int_item(tid)),
            1)
      << dir.read("fort.1");
  EXPECT_EQ(evaluated_in(dir).candidates, generation_of(100)) << "every candidate once, 41 by another worker";
  std::multiset<std::pair<int, int>> alive = sub_pool_places(66);
  alive.erase(alive.find({7, 33}));  // the killed worker got no stop notice
  EXPECT_EQ(places_of(stops_in(dir, 65)), alive);
}

// ---- three hosts (scripts/vhosts) ----------------------------------------------------------

TEST(LargePoolOnHosts, SixtySixWorkersOnThreeHostsWriteTheReportOfTwelve) {
  scratch_dir dir;
  prepare(dir, "");
  const child_end end = run_program(dir, MASTER_PROGRAM, master_args(66, 150));
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;
  EXPECT_EQ(dir.read("fort.10"), expected_master_run(1, 150, 12).report_file);
  EXPECT_EQ(after_table_echo(end.out), expected_master_run(1, 150, 66).report_out);
  EXPECT_EQ(dir.read("fort.1"), spawn_log({"node1", "node2", "node3"}, 66));
  EXPECT_EQ(evaluated_in(dir).candidates, generation_of(150)) << "every candidate once";

  const std::multiset<stopped_worker> stops = stops_in(dir, 66);
  EXPECT_EQ(places_of(stops), sub_pool_places(66));
  std::map<std::string, int> per_host;
  for (const stopped_worker& w : stops) ++per_host[w.host];
  EXPECT_EQ(per_host, (std::map<std::string, int>{{"node1", 22}, {"node2", 22}, {"node3", 22}}));
}

}  // namespace
