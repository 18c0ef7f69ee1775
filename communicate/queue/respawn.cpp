#include "communicate/queue/respawn.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "communicate/master_reset.hpp"
#include "communicate/messages.hpp"
#include "communicate/spawn.hpp"

namespace communicate {

namespace {

std::int32_t replacements_made = 0;

// Tasks replaced in this run, with the slot each held; grows only with replacements.
struct retired {
  std::int32_t tid;
  std::int32_t worker;
};
std::vector<retired> retired_tasks;

}  // namespace

void reset_part::respawn() {
  replacements_made = 0;
  retired_tasks.clear();
}

replacement replace_worker(procinfo& pool, std::int32_t w) {
  if (w < 0 || w >= pool.nproc) return {};
  if (replacements_made >= pool.nproc) return {0, true};
  ++replacements_made;
  const std::int32_t tid = start_replacement(w);
  if (tid == 0) return {};
  const auto slot = static_cast<std::size_t>(w);
  retired_tasks.push_back({pool.tids[slot], w});
  pool.tids[slot] = tid;
  // The whole list, as every worker got it at the start, with the new task in its slot.
  wire::build_task_list(std::span<const std::int32_t>(pool.tids).first(static_cast<std::size_t>(pool.nproc)));
  wire::send_to(tid, wire::task_list_tag);
  return {tid, false};
}

former_task former_task_of(std::int32_t tid) {
  const auto found = std::find_if(retired_tasks.rbegin(), retired_tasks.rend(),
                                  [&](const retired& r) { return r.tid == tid; });
  if (found == retired_tasks.rend()) return {};
  const bool last = std::none_of(retired_tasks.rbegin(), found,
                                 [&](const retired& r) { return r.worker == found->worker; });
  return {found->worker, last};
}

}  // namespace communicate
