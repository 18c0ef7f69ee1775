// Keeping the pool at its size: a worker that ended is replaced by a new task of the same
// program, which takes the ended worker's index. The new task is sent the pool's task
// list, with itself in that slot, before any job, so it answers under that index. At most
// as many replacements in a run as the pool has workers, so that a host that kills
// everything it runs cannot keep the master spawning for ever.
#pragma once

#include <cstdint>

#include "communicate/sub_pools.hpp"

namespace communicate {

struct replacement {
  std::int32_t tid = 0;  // the new task; 0 when none was started
  bool used_up = false;  // no start was tried: the run's replacements are used up
};

// Replaces worker w of `pool`: a new task started as start_replacement does, registered
// in w's slot of its sub-pool's entry, and sent that sub-pool's task list.
replacement replace_worker(const worker_pool& pool, std::int32_t w);

// A task that held a slot of the pool before it ended and was replaced.
struct former_task {
  std::int32_t worker = -1;  // -1: no such task
  bool last = false;         // it is the one the present task of that slot replaced
};
former_task former_task_of(std::int32_t tid);

}  // namespace communicate
