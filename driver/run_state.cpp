#include "driver/run_state.hpp"

namespace driver {

run_state& state_of_run() {
  static run_state held;
  return held;
}

const run_state& fresh_run_state() {
  static const run_state fresh;
  return fresh;
}

// Assigned from a stored state, so that no copy of the stores is made on the stack.
void restore_run_state(const run_state& saved) {
  run_state& run = state_of_run();
  if (&saved != &run) run = saved;
}

void reset_run_state() { restore_run_state(fresh_run_state()); }

}  // namespace driver
