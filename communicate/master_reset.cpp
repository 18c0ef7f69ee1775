/*
 * Calls each part's reset once, in a fixed order, clearing the master's side between farms.
 */
#include "communicate/master_reset.hpp"

namespace communicate {

void reset_master_state() {
  reset_part::process_table();
  reset_part::module_state();
  reset_part::spawner();
  reset_part::work_queue();
  reset_part::respawn();
  reset_part::task_exits();
  reset_part::interruptions();
  reset_part::route();
}

}  // namespace communicate
