// Where the test workers write their logs.
#pragma once

#include <string>

#include "support/scratch_dir.hpp"

namespace master_test {

// Workers spawned by this process from now on write their logs to dir/logs: the directory
// travels to them in their environment (PVM_EXPORT), whatever the virtual machine's own.
// A short path, because a worker takes at most 70 characters of it.
void send_worker_logs_to(const farm_test::scratch_dir& dir);

// A run of the disturbing test worker in dir: its logs there, the disturbance exported to
// it as FARM_TEST_DISTURB (and FARM_TEST_COUNT_JOBS when count_jobs), the test tables
// (table_text) written as seq_t.in and seq_d.in.
void prepare_disturbed_run(const farm_test::scratch_dir& dir, const std::string& disturbance, bool count_jobs = false);

}  // namespace master_test
