// Starting the master's worker pool: one task at a time, each on the host at the front
// of a working host list that begins with the master's own host and moves on after
// every start, so that the tasks spread over the virtual machine in turn.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "communicate/fixed_text.hpp"
#include "communicate/limits.hpp"
#include "communicate/state.hpp"

namespace communicate {

using host_list = std::array<name_text, max_hosts>;  // host k (1-based) in [k - 1]

// One host of the virtual machine as its configuration reports it. Names longer than
// the field are cut, as everywhere in the module.
struct host_record {
  std::int32_t dtid = 0;
  name_text name;
  name_text arch;
  std::int32_t speed = 0;
};

// What the spawner asks of the virtual machine. Every member defaults to the real PVM
// call; tests put their own in to give the spawner hosts this machine does not have and
// to watch the abort path.
struct spawn_platform {
  // The host table: fills at most room.size() records, sets nhost to the number of hosts
  // (which may exceed the room) and narch; returns the status of pvm_config.
  std::function<std::int32_t(std::int32_t& nhost, std::int32_t& narch, std::span<host_record> room)>
      config;
  // Starts one task of `program` on `host` (PvmTaskHost), its identifier or error code
  // into `tid`; returns the number started or a negative error code, as pvm_spawn does.
  std::function<std::int32_t(std::string_view program, std::string_view host, std::int32_t& tid)>
      spawn_one;
  std::function<std::int32_t(std::int32_t tid)> kill;  // pvm_kill
  std::function<std::int32_t()> leave;                 // pvm_exit
  // Asks the daemon to report the end of every task of the pool (watch_task_exits) and
  // has an interruption of the process kill them (take_down_on_interruption); left
  // empty, nothing is watched.
  std::function<std::int32_t(std::span<const std::int32_t> tids)> watch_exits;
};

// The real calls.
spawn_platform real_spawn_platform();

// Puts a platform in place for every later call of x_sp_c and shutdown; returns the one
// it replaces.
spawn_platform set_spawn_platform(spawn_platform platform);

// Starts `nproc` tasks of `exec` (at most max_workers), rotating the host list by `strt`
// before the first start and by `shft` after every start, and registers them under
// `exec`: as one entry of the process table, or as sub-pools of task_slots tasks when
// there are more (sub_pools.hpp). Returns only when every task started; otherwise it
// kills what it started and ends the process.
void x_sp_c(std::string_view exec, std::int32_t nproc, std::int32_t strt, std::int32_t shft);

// Starts a new task of the last pool's program to take the place of worker w (the pool's
// index, over every sub-pool): on the
// host w was started on, or, when that start fails, on the next host of the pool's
// rotation. The new task's end is watched and an interruption takes it down, as for the
// pool's own tasks; spawned_host knows it. Returns the new task, or 0 when neither start
// succeeded (each failure is a line on standard error, as in x_sp_c).
std::int32_t start_replacement(std::int32_t w);

// The host a task of the last pool x_sp_c started was started on; empty for any other
// task.
std::string_view spawned_host(std::int32_t tid);

// Rotates the first `ncomp` entries of `array` left by `ishft` places; entries beyond
// `ncomp` are untouched. A negative shift ends the process.
void cmpshft(host_list& array, std::int32_t ishft, std::int32_t ncomp);

// The abort path: kills slots 0..nproc-1 of the spawn list, error codes included,
// leaves the virtual machine and ends the process with a non-zero status.
[[noreturn]] void shutdown(std::int32_t nproc, std::span<const std::int32_t> tids);

}  // namespace communicate
