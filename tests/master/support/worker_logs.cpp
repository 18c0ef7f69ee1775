#include "support/worker_logs.hpp"

#include <stdlib.h>

namespace master_test {

void send_worker_logs_to(const farm_test::scratch_dir& dir) {
  ::setenv("FARM_LOGDIR", dir.file("logs").c_str(), 1);
  ::setenv("PVM_EXPORT", "FARM_LOGDIR", 1);
}

}  // namespace master_test
