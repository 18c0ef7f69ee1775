// The route a process takes: set_route's choice, else FARM_ROUTE's, else direct links.
#include "communicate/routing.hpp"

#include <gtest/gtest.h>
#include <pvm3.h>
#include <stdlib.h>

#include <string>

namespace {

using communicate::route;

// One FARM_ROUTE value and the route that get_route must give for it.
struct route_case {
  const char* variable;  // nullptr: not set
  route expected;
};

class RouteFromEnvironment : public ::testing::TestWithParam<route_case> {};

// The child exits 0 on a match and 2 otherwise, so a wrong route shows as a wrong exit code.
TEST_P(RouteFromEnvironment, NamesTheRouteOrLeavesTheBuiltInOne) {
  // Each case runs in a child, since a route once set stays set in the process.
  EXPECT_EXIT(
      {
        if (GetParam().variable == nullptr) {
          ::unsetenv("FARM_ROUTE");
        } else {
          ::setenv("FARM_ROUTE", GetParam().variable, 1);
        }
        std::exit(communicate::get_route() == GetParam().expected ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// Unset and empty values both leave the built-in direct route; only "daemon" picks the other one.
INSTANTIATE_TEST_SUITE_P(Routing, RouteFromEnvironment,
                         ::testing::Values(route_case{nullptr, route::direct}, route_case{"", route::direct},
                                           route_case{"direct", route::direct},
                                           route_case{"daemon", route::daemon}),
                         [](const ::testing::TestParamInfo<route_case>& info) {
                           // Each case is named after its value, with "unset" and "empty" standing
                           // for a null pointer and an empty string, which could not serve as
                           // names.
                           const char* v = info.param.variable;
                           return std::string(v == nullptr ? "unset" : *v == '\0' ? "empty" : v);
                         });

// set_route is called after FARM_ROUTE names the other route, and its choice still wins.
TEST(Routing, SetRouteOverridesTheEnvironment) {
  EXPECT_EXIT(
      {
        ::setenv("FARM_ROUTE", "direct", 1);
        communicate::set_route(route::daemon);
        std::exit(communicate::get_route() == route::daemon ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// An unknown value must exit with code 1, and the anchors require the error line to be the child's
// only output on stderr.
TEST(Routing, AnUnknownRouteStopsWithOneLine) {
  EXPECT_EXIT(
      {
        ::setenv("FARM_ROUTE", "fast", 1);
        communicate::get_route();
      },
      ::testing::ExitedWithCode(1), "^ ERROR FARM_ROUTE: expected direct or daemon, got fast\n$");
}

// apply_route maps direct to PvmRouteDirect and daemon to PvmAllowDirect; each mapping is checked
// in its own child.
TEST(Routing, ApplyRoutePutsTheRouteInForceInPvm) {
  EXPECT_EXIT(
      {
        ::unsetenv("FARM_ROUTE");
        communicate::apply_route();
        std::exit(pvm_getopt(PvmRoute) == PvmRouteDirect ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        ::setenv("FARM_ROUTE", "daemon", 1);
        communicate::apply_route();
        std::exit(pvm_getopt(PvmRoute) == PvmAllowDirect ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
