/*
 * Lets one program's pool span several process-table entries by chaining them through
 * next_sub_pool. register_pool splits the task identifiers into parts of task_slots, adds one
 * entry per part and links each entry to the one before it. pool_of follows that chain from the
 * entry findelm finds and builds a worker_pool from it. send_task_lists and send_stop_notices then
 * walk that pool.
 */
#include "communicate/sub_pools.hpp"

#include <algorithm>

#include "communicate/collectives.hpp"
#include "communicate/master_reset.hpp"
#include "communicate/messages.hpp"
#include "communicate/state.hpp"

namespace communicate {

namespace {

// The entry of the next sub-pool of the same pool after entry j in [j], 0 after the last
// one. Entries are never freed, so the chains stay true for the life of the process.
std::array<int, max_entries + 1> next_sub_pool{};

std::span<const std::int32_t> tasks_of(const procinfo& entry) {
  // Only the first nproc slots of an entry hold live tasks, so only those are searched or sent to.
  return std::span<const std::int32_t>(entry.tids).first(static_cast<std::size_t>(entry.nproc));
}

}  // namespace

std::int32_t worker_pool::worker_of_task(std::int32_t tid) const {
  for (std::int32_t s = 0; s < sub_pools_; ++s) {
    const auto tasks = tasks_of(sub_pool(s));
    const auto found = std::find(tasks.begin(), tasks.end(), tid);
    // A task at place 3 of sub-pool 1 is worker task_slots + 3, the pool-wide index.
    if (found != tasks.end()) return s * task_slots + static_cast<std::int32_t>(found - tasks.begin());
  }
  return -1;
}

void worker_pool::add(procinfo& entry) {
  entries_[static_cast<std::size_t>(sub_pools_++)] = &entry;
  workers_ += entry.nproc;
}

void register_pool(std::string_view exec, std::int32_t nproc, std::span<const std::int32_t> tids) {
  int previous = 0;
  std::int32_t first = 0;
  // The do-while registers at least one entry, so nproc of 0 still gets an entry, with a count of
  // 0.
  do {
    const std::int32_t count = std::min(nproc - first, task_slots);
    tid_list part{};
    const std::size_t from = static_cast<std::size_t>(first);
    // Copies up to task_slots identifiers, and fewer when tids ends before the part is full.
    std::copy_n(tids.begin() + static_cast<std::ptrdiff_t>(from), std::min(part.size(), tids.size() - from), part.begin());
    const int entry = add2p_info(exec, std::max(count, 0), part);
    if (previous != 0) next_sub_pool[static_cast<std::size_t>(previous)] = entry;
    // Ends the chain at each new entry.
    next_sub_pool[static_cast<std::size_t>(entry)] = 0;
    previous = entry;
    first += task_slots;
  } while (first < nproc);
}

worker_pool pool_of(std::string_view exec) {
  worker_pool pool;
  // The walk stops at the chain's 0 or once entries_ is full.
  for (int j = findelm(exec); j != 0 && pool.sub_pools() < max_sub_pools; j = next_sub_pool[static_cast<std::size_t>(j)]) {
    pool.add(p_info(j));
  }
  return pool;
}

void send_task_lists(std::int32_t msgtype, std::string_view exec) {
  const worker_pool pool = pool_of(exec);
  for (std::int32_t s = 0; s < pool.sub_pools(); ++s) {
    const auto tasks = tasks_of(pool.sub_pool(s));
    wire::build_task_list(tasks);
    wire::multicast_to(tasks, msgtype);
  }
}

void send_stop_notices(std::int32_t msgtype, std::string_view exec) {
  const worker_pool pool = pool_of(exec);
  for (std::int32_t g = 0; g < pool.workers(); ++g) {
    wire::build_flag(0);
    wire::send_to(pool.task(g), msgtype);
    write_stop_notice_line(g);
  }
}

void reset_part::sub_pools() { next_sub_pool.fill(0); }

}  // namespace communicate
