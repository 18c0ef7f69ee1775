// A pool registered as sub-pools of 33 tasks: its entries, the pool's index of each worker
// and the index a worker names itself by. Every case runs in a death-test child so that it
// meets the process table as a fresh process does.
#include <gtest/gtest.h>

#include <vector>

#include "communicate/process_table.hpp"
#include "communicate/sub_pools.hpp"
#include "support/child_checks.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_files.hpp"

namespace {

using comm_test::child_checks;

// Each case works in a fresh scratch directory. `dir` is declared before `here`, so the directory
// exists before `working_in` moves into it. Members are destroyed in reverse order, so the old
// working directory is restored before the scratch directory goes.
class SubPools : public ::testing::Test {
 protected:
  farm_test::scratch_dir dir;
  comm_test::working_in here{dir.path()};
};

// Tasks 1000, 1001, ... in the order of their starts.
std::vector<std::int32_t> started(int n) {
  // Element k is task 1000 + k; for example, started(3) gives 1000, 1001, 1002. A worker's index
  // therefore maps straight to its task identifier.
  std::vector<std::int32_t> tids(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) tids[static_cast<std::size_t>(k)] = 1000 + k;
  return tids;
}

// The "other" entry is registered first with the one task 7, so "vx" begins at entry 2. Its 70
// tasks split 33 + 33 + 4. Worker 40 lies in the second sub-pool at 40 - 33 = 7, so it is
// p_info(3).tids[7]. Worker 69 lies in the third at 69 - 66 = 3, so it is task 1069. Task 7
// belongs to "other", so worker_of_task(7) is -1.
TEST_F(SubPools, SeventyTasksAreThreeEntriesOfThirtyThreeThirtyThreeAndFour) {
  // The block runs in a forked child. child_checks::finish exits with status 0 only when every
  // check held, and the empty pattern accepts any standard error.
  EXPECT_EXIT(
      {
        child_checks check;
        communicate::add2p_info("other", 1, communicate::tid_list{7});
        communicate::register_pool("vx", 70, started(70));
        const communicate::worker_pool pool = communicate::pool_of("vx");
        check.expect(pool.sub_pools() == 3 && pool.workers() == 70, "three sub-pools, 70 workers");
        check.expect(communicate::findelm("vx") == 2, "the first sub-pool is the entry findelm finds");
        check.expect(communicate::p_info(2).nproc == 33 && communicate::p_info(3).nproc == 33 &&
                         communicate::p_info(4).nproc == 4,
                     "entries 2, 3, 4 hold 33, 33 and 4 tasks");
        check.expect(communicate::p_info(3).tids[0] == 1033 && communicate::p_info(4).tids[3] == 1069,
                     "each entry's list in the order of the starts");
        bool every_task = true;
        for (int g = 0; g < 70; ++g) every_task = every_task && pool.task(g) == 1000 + g;
        check.expect(every_task, "worker g is start g + 1");
        check.expect(pool.worker_of_task(1040) == 40 && pool.worker_of_task(7) == -1, "workers found by task");
        // A worker names itself by its index in its own sub-pool's list.
        check.expect(pool.worker_named(1, 7) == 40, "index 7 of the second sub-pool is worker 40");
        check.expect(pool.worker_named(2, 3) == 69 && pool.worker_named(2, 4) == -1,
                     "the last sub-pool has indices 0 to 3 only");
        check.expect(pool.worker_named(0, 33) == -1 && pool.worker_named(0, -1) == -1 && pool.worker_named(3, 0) == -1,
                     "an index outside its sub-pool is no worker");
        pool.set_task(40, 5040);
        check.expect(communicate::p_info(3).tids[7] == 5040, "a new task goes into its sub-pool's slot");
        check.finish();
      },
      ::testing::ExitedWithCode(0), "");
}

// The list always has 33 entries while the count n varies. The entry's nproc follows n, but all 33
// slots are still stored, so tids[32] is 1032 even when n is 0.
TEST_F(SubPools, ThirtyThreeTasksOrFewerAreOneEntryWithTheWholeList) {
  EXPECT_EXIT(
      {
        child_checks check;
        for (const int n : {0, 12, 33}) {
          // A distinct name for each n gives every registration its own entry, so each findelm
          // lookup finds that pass's pool.
          const std::string name = "p" + std::to_string(n);
          communicate::register_pool(name, n, started(33));
          const communicate::worker_pool pool = communicate::pool_of(name);
          const communicate::procinfo& entry = communicate::p_info(communicate::findelm(name));
          check.expect(pool.sub_pools() == 1 && pool.workers() == n && entry.nproc == n, "one entry of n tasks");
          check.expect(entry.tids[32] == 1032, "all 33 slots copied, as add2p_info takes them");
          // Index n is one past the last worker, so it names no worker. For n = 0 the second
          // clause is skipped, because there is no index n - 1 to check.
          check.expect(pool.worker_named(0, n) == -1 && (n == 0 || pool.worker_named(0, n - 1) == n - 1),
                       "the indices of the pool");
        }
        check.finish();
      },
      ::testing::ExitedWithCode(0), "");
}

// Three pools in a row take consecutive entries. Lookups by name still give each pool its own
// count: 40 = 33 + 7, 34 = 33 + 1, and 5 fits in a single sub-pool.
TEST_F(SubPools, PoolsRegisteredOneAfterTheOtherKeepTheirOwnSubPools) {
  EXPECT_EXIT(
      {
        child_checks check;
        communicate::register_pool("a", 40, started(40));
        communicate::register_pool("b", 5, started(5));
        communicate::register_pool("c", 34, started(34));
        check.expect(communicate::pool_of("a").workers() == 40 && communicate::pool_of("a").sub_pools() == 2,
                     "a: 33 and 7");
        check.expect(communicate::pool_of("b").workers() == 5 && communicate::pool_of("b").sub_pools() == 1, "b: 5");
        check.expect(communicate::pool_of("c").workers() == 34 && communicate::pool_of("c").sub_pools() == 2,
                     "c: 33 and 1");
        check.finish();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
