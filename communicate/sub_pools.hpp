// A pool of more workers than a task list holds. A task list, and every worker's copy of
// it, has room for task_slots identifiers, and existing workers rely on that; so a larger
// pool is started as sub-pools of at most task_slots tasks, each registered as its own
// entry of the process table under the pool's program name and told its own task list,
// exactly as a pool of that size alone would be. No worker can tell: its index and its
// list are those of its sub-pool.
//
// The master knows every worker by one index over the whole pool, in the order of the
// starts: worker g is task g % task_slots of sub-pool g / task_slots. The queue's lines,
// the stop notices and the records name workers by it, so the first task_slots workers
// keep the names a pool of one sub-pool has always given them.
//
// A pool of task_slots tasks or fewer is one sub-pool, one entry: the process table, the
// messages and the lines are those of a pool that knows nothing of sub-pools.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "communicate/limits.hpp"
#include "communicate/process_table.hpp"

namespace communicate {

// The sub-pool and the place in it of worker g of a pool.
inline constexpr std::int32_t sub_pool_of_worker(std::int32_t g) { return g / task_slots; }
inline constexpr std::int32_t place_in_sub_pool(std::int32_t g) { return g % task_slots; }

// The workers of one pool, over its sub-pools' entries of the process table.
class worker_pool {
 public:
  std::int32_t workers() const { return workers_; }
  std::int32_t sub_pools() const { return sub_pools_; }
  procinfo& sub_pool(std::int32_t s) const { return *entries_[static_cast<std::size_t>(s)]; }

  // Worker g's task; g from 0 to workers() - 1.
  std::int32_t task(std::int32_t g) const {
    return sub_pool(sub_pool_of_worker(g)).tids[static_cast<std::size_t>(place_in_sub_pool(g))];
  }
  // A new task in worker g's place.
  void set_task(std::int32_t g, std::int32_t tid) const {
    sub_pool(sub_pool_of_worker(g)).tids[static_cast<std::size_t>(place_in_sub_pool(g))] = tid;
  }

  // The worker whose task is `tid`, or -1.
  std::int32_t worker_of_task(std::int32_t tid) const;

  // The pool's index of the worker that names itself `index` (its index in its sub-pool's
  // list) in a message from sub-pool `s`; -1 when `index` is none of that sub-pool's.
  std::int32_t worker_named(std::int32_t s, std::int32_t index) const {
    if (s < 0 || s >= sub_pools_ || index < 0 || index >= sub_pool(s).nproc) return -1;
    return s * task_slots + index;
  }

  // Adds the entry of the next sub-pool.
  void add(procinfo& entry);

 private:
  std::array<procinfo*, max_sub_pools> entries_{};
  std::int32_t sub_pools_ = 0;
  std::int32_t workers_ = 0;
};

// Registers the `nproc` tasks tids[0..nproc-1] of `exec` as one pool: one entry of the
// process table per sub-pool. An entry is given all task_slots identifiers of its part of
// `tids` (which must hold room for them), as add2p_info takes them.
void register_pool(std::string_view exec, std::int32_t nproc, std::span<const std::int32_t> tids);

// The pool registered under `exec`: the entry findelm finds (whose failure stops the
// process, as findelm's does) and the entries of the sub-pools registered with it.
worker_pool pool_of(std::string_view exec);

// Every sub-pool of `exec`'s pool gets its own task list, multicast on `msgtype` to its
// tasks: the full form of the task-list message, as a pool of that size alone gets it.
void send_task_lists(std::int32_t msgtype, std::string_view exec);

// The stop notice (a flag of 0 on `msgtype`) to every worker of `exec`'s pool, sub-pool
// after sub-pool, each announced on standard output under the pool's index of the worker.
void send_stop_notices(std::int32_t msgtype, std::string_view exec);

}  // namespace communicate
