// Everything a master's side of the module keeps in the process between farms, cleared at
// once, so that a process that has run a farm to its end can run another one as if it
// were fresh: the library's callers run farms in sequence. The master program runs one
// farm per process and never calls it.
//
// Whoever gives the master's side state that lives past one call of the queue clears it
// here, through a part of its own below.
#pragma once

namespace communicate {

// The process table, the module state and its buffers, the spawner's tables, the queue's
// state (job table, attempts of candidates, ends told, results filed, its count of calls),
// the respawn budget and the tasks it replaced, the task exits seen, the tasks and the
// signal an interruption notes, and the route chosen. The caller has left the virtual
// machine, or has never joined it: nothing here talks to it.
void reset_master_state();

// The parts, each defined beside the state it clears.
namespace reset_part {
void process_table();     // process_table.cpp: no entry, not yet cleared
void module_state();      // state.cpp: every count 0, the buffers 0.0
void spawner();           // spawn.cpp: the host and spawn lists
void work_queue();        // work_queue.cpp
void respawn();           // queue/respawn.cpp
void task_exits();        // queue/task_exits.cpp
void interruptions();     // interruption.cpp: no task to kill, no signal noted
void route();             // routing.cpp: FARM_ROUTE, else the built-in route
}  // namespace reset_part

}  // namespace communicate
