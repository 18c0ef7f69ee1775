#include "communicate/routing.hpp"

#include <pvm3.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "communicate/master_reset.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

std::optional<route> chosen;

route route_from_environment() {
  const char* value = std::getenv(route_variable);
  if (value == nullptr || *value == '\0') return built_in_route;
  const std::string_view name(value);
  if (name == "direct") return route::direct;
  if (name == "daemon") return route::daemon;
  const std::string line = std::string("ERROR ") + route_variable + ": expected direct or daemon, got " + value;
  textio::stop_on_fault(textio::stderr_unit, {line});
}

}  // namespace

void set_route(route how) { chosen = how; }

void reset_part::route() { chosen.reset(); }

route get_route() { return chosen ? *chosen : route_from_environment(); }

// pvm_setopt answers with the option's previous value, not a status, so it does not go
// to `info`. Daemon keeps granting links that a peer asks for, as PVM does by default.
void apply_route() { pvm_setopt(PvmRoute, get_route() == route::direct ? PvmRouteDirect : PvmAllowDirect); }

}  // namespace communicate
