// What the master-side operations refuse before they send anything: indices outside the
// tasks, slices outside the input buffer, populations the job table cannot hold, an
// empty pool, programs never registered. Nothing here reaches a virtual machine; each
// case runs in a child process with a process table of its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "communicate/collectives.hpp"
#include "communicate/process_table.hpp"
#include "communicate/state.hpp"
#include "communicate/work_queue.hpp"
#include "support/child_run.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"
#include "textio/textio.hpp"

namespace {

using namespace farm_test;
using namespace master_test;

// A pool registered under "vx" with made-up task identifiers; nothing is ever sent to them.
void register_pool(std::int32_t nproc) {
  // Only the first nproc entries get identifiers; the rest of the list keeps its zero initial
  // value.
  communicate::tid_list tids{};
  for (std::int32_t k = 0; k < nproc; ++k) tids[static_cast<std::size_t>(k)] = 0x40001 + k;
  communicate::add2p_info("vx", nproc, tids);
}

// One refusal case: the call runs in a child process, then its standard output and the text of
// fort.1 are checked against `out` and `log`.
struct refusal {
  const char* title;
  std::function<void()> call;
  std::string out;  // standard output
  std::string log;  // fort.1
};

// Each case gets a fresh scratch directory, so one case's fort.1 never shows up in the next, and
// every refusal must end the child with status 1.
void expect_refusals(const std::vector<refusal>& cases) {
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.title);
    scratch_dir dir;
    const child_end end = run_in_child(dir, c.call);
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(end.out, c.out);
    EXPECT_EQ(dir.read("fort.1"), c.log);
  }
}

// The text `dir.read` is compared with when a refusal must leave no fort.1 behind.
const std::string no_log = "<fort.1 does not exist>";

TEST(MasterRefusals, TaskListIndicesMustBothBeGivenAndLieWithinTheTasks) {
  // A lone optional index is logged to fort.1 with nothing on standard output, while an index out
  // of range is printed on standard output and creates no log.
  const std::string both_needed = " ERROR x_stds: Both optional entries NOT present\n";
  expect_refusals({
      {"only itm_info",
       [] {
         register_pool(4);
         communicate::x_stids(1, "vx", "vx", 0, std::nullopt);
       },
       "", both_needed},
      {"only itm_where",
       [] {
         register_pool(4);
         communicate::x_stids(1, "vx", "vx", std::nullopt, 3);
       },
       "", both_needed},
      {"itm_info one past the listed tasks",
       [] {
         // With nproc 4 the valid indices are 0 to 3, so 4 is the first one past the end.
         register_pool(4);
         communicate::x_stids(1, "vx", "vx", 4, 0);
       },
       " ERROR x_stids: itm_info=" + int_item(4) + "  outside the tasks, nproc=" + int_item(4) + "\n", no_log},
      {"a negative itm_where",
       [] {
         register_pool(4);
         communicate::x_stids(1, "vx", "vx", 0, -1);
       },
       " ERROR x_stids: itm_where=" + int_item(-1) + "  outside the tasks, nproc=" + int_item(4) + "\n", no_log},
      {"a receiving program that is not registered",
       [] {
         // Leaving out both indices gets past the pair check, so the refusal comes only from the
         // lookup of the unregistered program "other".
         register_pool(4);
         communicate::x_stids(1, "vx", "other");
       },
       "", " ERROR findelm: p_info index corr. to exec not found\n"},
  });
}

TEST(MasterRefusals, ScatteredSlicesMustLieWithinTheInputBuffer) {
  expect_refusals({
      {"12 slices of 834 reals end past position 10000",
       [] {
         register_pool(12);
         // 12 slices of 834 reals need 12 × 834 = 10008 positions, 8 more than the 10000 the
         // message's bound allows; 833 would need 9996 and fit.
         communicate::snd_c = 834;
         communicate::x_sdat_c(2, "vx", 1);
       },
       " ERROR x_sdat_c: slices beyond r8_frm_p, snd_c=" + int_item(834) + "  nproc=" + int_item(12) + "\n", no_log},
      {"a negative slice length",
       [] {
         register_pool(12);
         // A negative length hits the same bound message as an overlong one, with the length
         // printed as given.
         communicate::snd_c = -1;
         communicate::x_sdat_c(2, "vx", 3);
       },
       " ERROR x_sdat_c: slices beyond r8_frm_p, snd_c=" + int_item(-1) + "  nproc=" + int_item(12) + "\n", no_log},
  });
}

TEST(MasterRefusals, TheQueueTakesNoMoreJobsThanItsTableAndBufferHoldAndNeedsATask) {
  expect_refusals({
      {"201 jobs",
       [] {
         register_pool(12);
         communicate::snd_c = 20;
         // 201 is one job more than the job table's 200 entries.
         communicate::x_cque_c(2, "vx", 201);
       },
       " ERROR x_cque_c: population above the job table (200), ipsz=" + int_item(201) + "\n", no_log},
      {"an empty pool with jobs",
       [] {
         register_pool(0);
         communicate::snd_c = 20;
         // One job of 20 reals fits the table and the buffer, so the pool of 0 tasks is the only
         // thing refused.
         communicate::x_cque_c(2, "vx", 1);
       },
       " ERROR x_cque_c: no task in the pool for the jobs, ipsz=" + int_item(1) + "\n", no_log},
      {"200 jobs of 51 reals end past position 10000",
       [] {
         register_pool(12);
         // 200 jobs of 51 reals need 10200 positions, which is past 10000; 50 reals would fill it
         // exactly.
         communicate::snd_c = 51;
         communicate::x_cque_c(2, "vx", 200);
       },
       " ERROR x_cque_c: jobs beyond r8_frm_p, snd_c=" + int_item(51) + "  ipsz=" + int_item(200) + "\n", no_log},
      {"a program that is not registered",
       [] {
         register_pool(12);
         communicate::x_cque_c(2, "other", 12);
       },
       "", " ERROR findelm: p_info index corr. to exec not found\n"},
  });
}

TEST(MasterRefusals, AQueueWithoutJobsSendsNothingAndReturns) {
  // With no jobs, the call returns before the empty-pool check, so even a pool of 0 ends with
  // status 0.
  for (std::int32_t pool : {0, 12}) {
    SCOPED_TRACE("pool of " + std::to_string(pool));
    scratch_dir dir;
    const child_end end = run_in_child(dir, [pool] {
      register_pool(pool);
      communicate::snd_c = 20;
      // A marker value: if the call received anything, `rcv_c` would no longer hold 7.
      communicate::rcv_c = 7;
      communicate::x_cque_c(2, "vx", 0);
      if (communicate::rcv_c != 7) textio::stop(3);  // nothing was received
    });
    EXPECT_EQ(end.exit_status, 0) << end.err;
    EXPECT_EQ(end.out, "");
  }
}

TEST(MasterRefusals, TwoHundredJobsFillingTheInputBufferPassTheChecks) {
  // 200 jobs of 50 reals fill positions 1 to 10000 exactly: only the empty pool stops them.
  scratch_dir dir;
  const child_end end = run_in_child(dir, [] {
    register_pool(0);
    communicate::snd_c = 50;
    communicate::x_cque_c(2, "vx", 200);
  });
  // The message names only the empty pool, which shows that exactly 10000 positions pass the
  // buffer bound.
  EXPECT_EQ(end.out, " ERROR x_cque_c: no task in the pool for the jobs, ipsz=" + int_item(200) + "\n");
}

}  // namespace
