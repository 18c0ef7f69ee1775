// How this process's messages reach the other tasks of the virtual machine.
//
//   direct  the first message between two tasks opens a TCP link between them, and every
//           later message between the two, either way, travels on it past the daemons.
//           On one host a job of the work queue takes about half the time it takes on
//           the daemon route (scripts/bench measures both); each link holds one socket in
//           each task. This is the built-in route.
//   daemon  PVM's own default: every message goes from the sender to its host's daemon,
//           on to the receiver's daemon, and from there to the receiver.
//
// A process takes the route set_route chose; without that call, the one the environment
// variable FARM_ROUTE names ("direct" or "daemon"); without that, the built-in one.
// Either side asking for links is enough, and a link, once made, lasts as long as the
// two tasks. The master puts its route in force in x_sp_c, before its first spawn; a
// worker in myinit, as soon as it has joined the virtual machine.
#pragma once

namespace communicate {

enum class route { daemon, direct };

inline constexpr route built_in_route = route::direct;
inline constexpr const char* route_variable = "FARM_ROUTE";

void set_route(route how);

// The route in force: set_route's, FARM_ROUTE's or the built-in one. A FARM_ROUTE that
// names neither route stops the process with one line on standard error.
route get_route();

// Puts the route in force for this process's later messages (PvmRoute: PvmRouteDirect
// for direct; PvmAllowDirect, PVM's default, for daemon). Needs no virtual machine.
void apply_route();

}  // namespace communicate
