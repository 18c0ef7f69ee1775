// The master's collective operations and its spawner on a real one-host virtual machine.
//
//   CollectivesOnPool  this process is the master of a pool of four echo workers
//                      (tests/master/workers), spawned by x_sp_c, and runs every collective
//                      operation on them
//   SelfAddressed      a master that sends result messages to itself, to make the ones no
//                      worker would send; each case in a child process that joins the machine
//   FailedStarts       x_sp_c with one host the machine does not have: the tasks that did
//                      start must be killed
//
// Each suite runs in a machine of its own (see CMakeLists.txt). A process that has joined a
// machine does not fork: in the suites that fork, only the children join.
#include <gtest/gtest.h>
#include <pvm3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "communicate/collectives.hpp"
#include "communicate/messages.hpp"
#include "communicate/process_table.hpp"
#include "communicate/spawn.hpp"
#include "communicate/state.hpp"
#include "support/child_run.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"
#include "support/worker_logs.hpp"
#include "textio/textio.hpp"

namespace {

using namespace farm_test;
using namespace master_test;
using communicate::p_info;
using communicate::findelm;

constexpr int log_unit = 1;

// Commands the echo worker takes as data-message flags (workers/test_worker.cpp).
constexpr std::int32_t handshake_command = 5;
constexpr std::int32_t flag_command = 6;
constexpr std::int32_t any_tag_flag_command = 9;
constexpr std::int32_t task_list_command = 8;
constexpr std::int32_t task_list_tag = 1, work_tag = 2, handshake_tag = 3, flag_tag = 4;
constexpr std::int32_t exit_tag = 9;

std::string this_host() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

std::string spawn_log(const std::vector<std::string>& hosts, const std::vector<std::string>& starts) {
  const std::string own = this_host();
  std::string log = " mycomp=" + padded(own) + " len=" + int_item(static_cast<long>(own.size())) + "\n";
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    log += " nhost=" + int_item(static_cast<long>(hosts.size())) + "  host(" + int_item(static_cast<long>(i + 1)) +
           " )=" + padded(hosts[i]) + "\n";
  }
  log += " I am host(" + int_item(1) + " )=" + padded(hosts[0]) + "\n";
  for (const std::string& host : starts) log += " prmhost(1)= " + padded(host) + "\n";
  return log;
}

// The lines of the log that start with `prefix`, in order.
std::vector<std::string> log_lines(const std::string& log, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines_of(log)) {
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

// ---- a pool of four ------------------------------------------------------------------

class CollectivesOnPool : public ::testing::Test {
 protected:
  static constexpr std::int32_t pool = 4;

  void SetUp() override {
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    send_worker_logs_to(dir_);
  }

  const communicate::procinfo& entry() { return p_info(findelm("vx")); }

  // Worker w's slice of `width` reals: w+1, 10(w+1), 100, 0, 0, ...
  void place_slices(std::int32_t width) {
    communicate::snd_c = width;
    communicate::r8_frm_p.fill(0.0);
    for (int w = 0; w < pool; ++w) {
      const auto at = static_cast<std::size_t>(w * width);
      if (width > 0) communicate::r8_frm_p[at] = w + 1;
      if (width > 1) communicate::r8_frm_p[at + 1] = 10.0 * (w + 1);
      if (width > 2) communicate::r8_frm_p[at + 2] = 100.0;
    }
  }

  scratch_dir dir_;
};

TEST_F(CollectivesOnPool, EveryOperationReachesEveryWorkerInIndexOrder) {
  // Spawned on this machine's one host and registered.
  communicate::x_sp_c("vx", pool, 0, 1);
  ASSERT_EQ(entry().nproc, pool);
  std::array<std::int32_t, pool> tids{};
  for (int w = 0; w < pool; ++w) {
    tids[static_cast<std::size_t>(w)] = entry().tids[static_cast<std::size_t>(w)];
    EXPECT_EQ(pvm_pstat(tids[static_cast<std::size_t>(w)]), PvmOk) << "task " << w << " runs";
  }
  ASSERT_EQ(pvm_notify(PvmTaskExit, exit_tag, pool, tids.data()), 0);

  // The full task list to every worker; each learns its index from it.
  communicate::x_stids(task_list_tag, "vx", "vx");

  // Scatter and gather: every result lands at the index its worker reports.
  for (std::int32_t flag : {1, 3}) {
    SCOPED_TRACE("data flag " + std::to_string(flag));
    place_slices(3);
    communicate::r8_frm_c.fill(-1.0);
    communicate::x_sdat_c(work_tag, "vx", flag);
    communicate::x_rdat_c(work_tag, "vx");
    EXPECT_EQ(communicate::rcv_c, 2);
    for (int w = 0; w < pool; ++w) {
      const double first = w + 1, second = 10.0 * (w + 1);
      EXPECT_EQ(communicate::r8_frm_c[static_cast<std::size_t>(2 * w)], 1000.0 * first + second) << "worker " << w;
      EXPECT_EQ(communicate::r8_frm_c[static_cast<std::size_t>(2 * w + 1)], first + second + 100.0) << "worker " << w;
    }
    EXPECT_EQ(communicate::r8_frm_c[2 * pool], -1.0) << "nothing past the pool's results";
  }

  // The identity handshake: one worker at a time, so the answers come in index order.
  place_slices(0);
  communicate::x_sdat_c(work_tag, "vx", handshake_command);
  communicate::x_riflg_c(handshake_tag, "vx");
  EXPECT_EQ(communicate::who, pool - 1);

  // A flag to every worker, each answering it back with its index.
  communicate::x_sdat_c(work_tag, "vx", flag_command);
  communicate::x_sflg_c(flag_tag, "vx", 77);
  communicate::x_rdat_c(work_tag, "vx");
  for (int w = 0; w < pool; ++w) {
    EXPECT_EQ(communicate::r8_frm_c[static_cast<std::size_t>(2 * w)], 77.0);
    EXPECT_EQ(communicate::r8_frm_c[static_cast<std::size_t>(2 * w + 1)], w);
  }

  // A worker that receives with the tag -1 takes a message on any tag.
  communicate::x_sdat_c(work_tag, "vx", any_tag_flag_command);
  communicate::x_sflg_c(flag_tag + 1, "vx", 78);
  communicate::x_rdat_c(work_tag, "vx");
  for (int w = 0; w < pool; ++w) EXPECT_EQ(communicate::r8_frm_c[static_cast<std::size_t>(2 * w)], 78.0);

  // The single-entry task list: task 2's identifier, to task 3 alone.
  communicate::wire::build_data(task_list_command, {});
  communicate::wire::send_to(tids[3], work_tag);
  communicate::x_stids(task_list_tag, "vx", "vx", 2, 3);
  communicate::wire::receive_from(-1, work_tag, {}, "test", textio::stdout_unit);
  EXPECT_EQ(communicate::wire::read_result_sender(), 3);
  communicate::wire::read_result_values(communicate::rcv_c, communicate::r8_frm_c, 0, "test", "who=", 3);
  EXPECT_EQ(communicate::r8_frm_c[0], 1.0) << "a list of one";
  EXPECT_EQ(communicate::r8_frm_c[1], tids[2]);

  // The stop notice: each worker announced on standard output, and each ends.
  testing::internal::CaptureStdout();
  communicate::x_skflg_c(work_tag, "vx");
  std::string notices;
  for (int w = 0; w < pool; ++w) notices += " Kill notice from proc =" + int_item(w) + "  has been sent!\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), notices);
  std::vector<std::int32_t> ended;
  for (int w = 0; w < pool; ++w) {
    pvm_recv(-1, exit_tag);
    std::int32_t tid = 0;
    pvm_upkint(&tid, 1, 1);
    ended.push_back(tid);
  }
  std::sort(ended.begin(), ended.end());
  EXPECT_EQ(ended, std::vector<std::int32_t>(tids.begin(), tids.end()));

  // The log: the spawn, then per gather one "rcv from =" line for each index in some order,
  // then the handshake's "who=" lines in index order.
  textio::close_unit(log_unit);
  const std::string log = dir_.read("fort.1");
  const std::string host = this_host();
  EXPECT_TRUE(log.starts_with(spawn_log({host}, {host, host, host, host}))) << log;
  std::vector<std::string> received = log_lines(log, " rcv from =");
  ASSERT_EQ(received.size(), 4u * pool);
  for (std::size_t round = 0; round < 4; ++round) {
    std::vector<std::string> indices(received.begin() + static_cast<long>(round * pool),
                                     received.begin() + static_cast<long>((round + 1) * pool));
    std::sort(indices.begin(), indices.end());
    std::vector<std::string> expected;
    for (int w = 0; w < pool; ++w) expected.push_back(" rcv from =" + int_item(w));
    EXPECT_EQ(indices, expected) << "round " << round;
  }
  std::vector<std::string> expected_who;
  for (int w = 0; w < pool; ++w) expected_who.push_back(" who=" + int_item(w));
  EXPECT_EQ(log_lines(log, " who="), expected_who);
  pvm_exit();
}

// ---- result messages no worker would send ---------------------------------------------

// A pool of `nproc` tasks that are all this process, and result messages already waiting.
struct self_result {
  std::int32_t sender;
  std::vector<double> reals;
};

void self_pool_with_results(std::int32_t nproc, const std::vector<self_result>& results) {
  const std::int32_t self = pvm_mytid();
  communicate::tid_list tids{};
  for (std::int32_t k = 0; k < nproc; ++k) tids[static_cast<std::size_t>(k)] = self;
  communicate::add2p_info("vx", nproc, tids);
  for (const self_result& result : results) {
    communicate::wire::build_result(result.sender, result.reals);
    communicate::wire::send_to(self, work_tag);
  }
}

TEST(SelfAddressed, GatheredResultsLandByTheirReportedIndexInWhateverOrderTheyCome) {
  scratch_dir dir;
  const child_end end = run_in_child(dir, [] {
    communicate::r8_frm_c.fill(-1.0);
    self_pool_with_results(3, {{2, {5.0, 6.0}}, {0, {1.0, 2.0}}, {1, {3.0, 4.0}}});
    communicate::x_rdat_c(work_tag, "vx");
    for (std::size_t i = 0; i < 7; ++i) textio::write_free(6, {communicate::r8_frm_c[i]});
    pvm_exit();
  });
  ASSERT_EQ(end.exit_status, 0) << end.err;
  std::string expected;
  for (const char* value : {"1.00000000000000", "2.00000000000000", "3.00000000000000", "4.00000000000000",
                            "5.00000000000000", "6.00000000000000"}) {
    expected += "   " + std::string(value) + "     \n";
  }
  expected += "  -1.00000000000000     \n";
  EXPECT_EQ(end.out, expected);
  EXPECT_EQ(dir.read("fort.1"), " rcv from =" + int_item(2) + "\n rcv from =" + int_item(0) + "\n rcv from =" +
                                    int_item(1) + "\n");
}

TEST(SelfAddressed, AGatheredResultOutsideThePoolOrItsBufferIsRefused) {
  struct refused_case {
    const char* title;
    self_result result;
    std::string out;
  };
  const std::vector<refused_case> cases = {
      {"index one past the pool", {4, {1.0, 2.0}},
       " ERROR x_rdat_c: who=" + int_item(4) + "  outside the pool, nproc=" + int_item(4) + "\n"},
      {"a negative index", {-1, {1.0, 2.0}},
       " ERROR x_rdat_c: who=" + int_item(-1) + "  outside the pool, nproc=" + int_item(4) + "\n"},
      {"index 3 with 2600 reals ends at position 10400", {3, std::vector<double>(2600, 1.0)},
       " ERROR x_rdat_c who=3: received count out of range, count=" + int_item(2600) + "\n"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.title);
    scratch_dir dir;
    const child_end end = run_in_child(dir, [&] {
      self_pool_with_results(4, {c.result});
      communicate::x_rdat_c(work_tag, "vx");
    });
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(end.out, c.out);
  }
}

TEST(SelfAddressed, TheLastIndexWithTheLargestFittingCountIsTaken) {
  // Index 3 of 4 with 2500 reals fills positions 7501 to 10000 exactly.
  scratch_dir dir;
  const child_end end = run_in_child(dir, [] {
    communicate::r8_frm_c.fill(-1.0);
    self_pool_with_results(4, {{3, std::vector<double>(2500, 7.0)}, {0, {}}, {1, {}}, {2, {}}});
    communicate::x_rdat_c(work_tag, "vx");
    for (std::size_t i : {7499, 7500, 9999}) textio::write_free(6, {communicate::r8_frm_c[i]});
    pvm_exit();
  });
  EXPECT_EQ(end.exit_status, 0) << end.err;
  EXPECT_EQ(end.out, "  -1.00000000000000     \n   7.00000000000000     \n   7.00000000000000     \n");
}

// ---- starts that fail next to starts that succeed ------------------------------------

TEST(FailedStarts, TheTasksThatStartedAreKilledWhenAnotherStartFails) {
  // The machine's own host, and after it one the machine does not have: the starts
  // alternate between them, so tasks 1 and 3 start and tasks 2 and 4 fail. The child
  // notes the tasks that started in started.txt.
  const std::string missing = "nohost.invalid";
  scratch_dir dir;
  send_worker_logs_to(dir);
  const child_end end = run_in_child(dir, [&] {
    communicate::spawn_platform platform = communicate::real_spawn_platform();
    platform.config = [real = platform.config, missing](std::int32_t& nhost, std::int32_t& narch,
                                                         std::span<communicate::host_record> room) {
      const std::int32_t status = real(nhost, narch, room);
      room[static_cast<std::size_t>(nhost)].name.assign(missing);
      ++nhost;
      return status;
    };
    platform.spawn_one = [real = platform.spawn_one](std::string_view program, std::string_view host,
                                                     std::int32_t& tid) {
      const std::int32_t numt = real(program, host, tid);
      if (numt == 1) std::ofstream("started.txt", std::ios::app) << tid << "\n";
      return numt;
    };
    communicate::set_spawn_platform(platform);
    communicate::x_sp_c("vx", 4, 0, 1);
  });
  EXPECT_EQ(end.exit_status, 1);
  const std::string host = this_host();
  EXPECT_EQ(dir.read("fort.1"), spawn_log({host, missing}, {host, missing, host, missing}) + " trouble spawning " +
                                    padded("vx") + "\n  Check tids for error code\n");

  std::vector<std::int32_t> started;
  for (const std::string& line : lines_of(dir.read("started.txt"))) started.push_back(std::stoi(line));
  ASSERT_EQ(started.size(), 2u);

  // The master has gone. Every task of the pool must end: a task that was not killed
  // would wait for its task list for ever, and this test with it.
  pvm_mytid();
  int ntask = 0;
  pvmtaskinfo* tasks = nullptr;
  ASSERT_GE(pvm_tasks(0, &ntask, &tasks), 0);
  std::vector<std::int32_t> pool = started;
  for (int i = 0; i < ntask; ++i) {
    if (std::strstr(tasks[i].ti_a_out, "vx") != nullptr) pool.push_back(tasks[i].ti_tid);
  }
  pvm_notify(PvmTaskExit, exit_tag, static_cast<int>(pool.size()), pool.data());
  for (std::size_t i = 0; i < pool.size(); ++i) pvm_recv(-1, exit_tag);
  pvm_exit();

  // A worker also ends by itself once its master has gone, with a line in its log; the
  // started ones must have been killed before that could happen.
  for (const std::int32_t tid : started) {
    const std::string log = read_file(std::filesystem::path(dir.file("logs")) / ("vx_std" + std::to_string(tid)));
    EXPECT_EQ(log.find("task ended before it answered"), std::string::npos) << log;
  }
}

}  // namespace
