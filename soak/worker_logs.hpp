// Where the soak's workers write their logs. A worker stops at its start without a log
// directory, so the master makes sure its tasks get one: the directory FARM_LOGDIR names
// when it is set, otherwise a fresh one of the master's own, which it removes again after
// a run that passed (after a failure the logs stay for a look).
#pragma once

#include <optional>
#include <string>

namespace soak {

struct worker_logs {
  std::string path;
  bool own = false;  // made by this run, and removed by it
};

// Sets FARM_LOGDIR when needed and lists it in PVM_EXPORT, so that every task spawned
// from now on finds it in its environment. Nothing when no directory could be made.
std::optional<worker_logs> prepare_worker_logs();

// Removes the directory when this run made it.
void remove_worker_logs(const worker_logs& logs);

}  // namespace soak
