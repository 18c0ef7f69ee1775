// Where the test workers write their logs.
#pragma once

#include "support/scratch_dir.hpp"

namespace master_test {

// Workers spawned by this process from now on write their logs to dir/logs: the directory
// travels to them in their environment (PVM_EXPORT), whatever the virtual machine's own.
// A short path, because a worker takes at most 70 characters of it.
void send_worker_logs_to(const farm_test::scratch_dir& dir);

}  // namespace master_test
