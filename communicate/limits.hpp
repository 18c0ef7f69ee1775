// Fixed sizes of the messaging module. Every table and buffer of the module is sized
// from these, once, when the program is built.
#pragma once

#include <cstddef>

namespace communicate {

inline constexpr int max_reals = 10000;     // reals in r8_frm_p, r8_frm_c and every caller's store
inline constexpr int max_entries = 50;      // entries of the process table
inline constexpr int task_slots = 33;       // task identifiers per entry, indexed 0..32
inline constexpr int max_hosts = 32;        // hosts the spawner can hold
inline constexpr int max_jobs = 200;        // jobs the work queue can track in one call
// Workers one master drives: as many as the largest population, so that a generation
// can go out in one round. A task list holds task_slots of them, so a larger pool is
// made of sub-pools of task_slots tasks each (sub_pools.hpp).
inline constexpr int max_workers = 200;
inline constexpr int max_sub_pools = (max_workers + task_slots - 1) / task_slots;
static_assert(max_sub_pools <= max_entries, "every sub-pool takes one entry of the process table");

inline constexpr std::size_t name_width = 30;      // program and host names
inline constexpr std::size_t tid_text_width = 10;  // cmytid
inline constexpr std::size_t env_width = 70;       // an environment variable's name, a directory
inline constexpr std::size_t path_width = 100;     // a full path, a system error text

// Units the module writes to besides standard output (textio::stdout_unit).
inline constexpr int log_unit = 1;         // the log: a worker's log file, the master's fort.1
inline constexpr int dir_error_unit = 99;  // a worker's log-directory failures, never opened

}  // namespace communicate
