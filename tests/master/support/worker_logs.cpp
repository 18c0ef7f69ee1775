/*
 * Sets the environment that spawned test workers inherit through PVM_EXPORT, and writes both test
 * tables into the directory.
 */
#include "support/worker_logs.hpp"

#include <stdlib.h>

#include "support/expected_run.hpp"

namespace master_test {

void send_worker_logs_to(const farm_test::scratch_dir& dir) {
  ::setenv("FARM_LOGDIR", dir.file("logs").c_str(), 1);
  ::setenv("PVM_EXPORT", "FARM_LOGDIR", 1);
}

void prepare_disturbed_run(const farm_test::scratch_dir& dir, const std::string& disturbance, bool count_jobs) {
  send_worker_logs_to(dir);
  ::setenv("FARM_TEST_DISTURB", disturbance.c_str(), 1);
  // Unsetting the variable stops a value from an earlier case in this process from carrying over.
  if (count_jobs) {
    ::setenv("FARM_TEST_COUNT_JOBS", "1", 1);
  } else {
    ::unsetenv("FARM_TEST_COUNT_JOBS");
  }
  ::setenv("PVM_EXPORT", "FARM_LOGDIR:FARM_TEST_DISTURB:FARM_TEST_COUNT_JOBS", 1);
  dir.write("seq_t.in", table_text());
  dir.write("seq_d.in", table_text());
}

}  // namespace master_test
