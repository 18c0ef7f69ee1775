// How this process's messages reach the other tasks of the virtual machine.
//
//   daemon  PVM's default: every message goes from the sender to its host's daemon, on
//           to the receiver's daemon, and from there to the receiver.
//   direct  the first message between two tasks opens a TCP link between them, and every
//           later message between the two, either way, travels on it past the daemons.
//           On one host a job of the work queue then takes about half the time
//           (scripts/bench measures both); each link holds one socket in each task.
//
// Either side asking for links is enough, and a link, once made, lasts as long as the
// two tasks. The master puts its route in force in x_sp_c, before its first spawn; a
// worker in myinit, as soon as it has joined the virtual machine. A program that wants
// another route than the built-in one calls set_route before those.
#pragma once

namespace communicate {

enum class route { daemon, direct };

// The route of a process that never calls set_route.
inline constexpr route built_in_route = route::daemon;

void set_route(route how);
route get_route();

// Puts the route in force for this process's later messages (PvmRoute: PvmAllowDirect,
// PVM's default, for daemon; PvmRouteDirect for direct). Needs no virtual machine.
void apply_route();

}  // namespace communicate
