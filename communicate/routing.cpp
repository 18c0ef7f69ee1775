#include "communicate/routing.hpp"

#include <pvm3.h>

namespace communicate {

namespace {

route in_use = built_in_route;

}  // namespace

void set_route(route how) { in_use = how; }

route get_route() { return in_use; }

// pvm_setopt answers with the option's previous value, not a status, so it does not go
// to `info`. Daemon keeps granting links that a peer asks for, as PVM does by default.
void apply_route() { pvm_setopt(PvmRoute, in_use == route::direct ? PvmRouteDirect : PvmAllowDirect); }

}  // namespace communicate
