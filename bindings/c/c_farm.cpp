// The master side's C interface: the farm's settings, one generation per call of the
// routine, the early end, and fatal conditions as returned statuses for callers that
// asked for them.
#include <pvm3.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "bindings/c/evalfarm.h"
#include "bindings/c/stop_capture.hpp"
#include "communicate/c_api/c_arguments.hpp"
#include "communicate/fatal_line.hpp"
#include "communicate/limits.hpp"
#include "communicate/routing.hpp"
#include "communicate/state.hpp"
#include "driver/generation.hpp"
#include "driver/limits.hpp"
#include "driver/run_state.hpp"
#include "farm/run.hpp"
#include "farm/run_settings.hpp"
#include "textio/textio.hpp"

static_assert(EVALFARM_MAX_REALS == communicate::max_reals);
static_assert(EVALFARM_MAX_POPULATION == driver::max_population);

namespace {

// Settings until the first generation, generations until the last one or an early end,
// closed for good after that: the routine's stores last as long as the process.
enum class farm_state { settable, evaluating, closed };

farm_state state = farm_state::settable;
bool returning = false;  // fatal conditions return a status instead of ending the process

// The run's settings as the caller makes them; the run opens with them at the first
// generation, whose maxgen is the run's number of generations. A library caller sees no
// progress line unless it asks for one, whatever its standard error is.
farm::run_settings settings_of_run() {
  farm::run_settings s;
  s.observers.progress = false;
  return s;
}
farm::run_settings pending = settings_of_run();

// The routine's stores: the caller's arrays are copied in and out, since the routine
// reads and writes all 10000 places of each.
communicate::real_buffer listin_store{};
communicate::real_buffer plistout_store{};

// One line on standard error naming the call and the fault, then the stop with status 1.
[[noreturn]] void refuse(std::string_view call, std::string_view fault) {
  const std::string line = "ERROR " + std::string(call) + ": " + std::string(fault);
  communicate::stop_with_line(textio::stderr_unit, {line});
}

[[noreturn]] void refuse(std::string_view call, std::string_view fault, std::int32_t value) {
  const std::string line = "ERROR " + std::string(call) + ": " + std::string(fault);
  communicate::stop_with_line(textio::stderr_unit, {line, value});
}

void refuse_unless_settable(std::string_view call) {
  if (state != farm_state::settable) refuse(call, "settings come before the first generation");
}

std::string_view text(std::string_view call, const char* chars, std::int32_t length) {
  if (length < 0) refuse(call, "negative length, len=", length);
  if (chars == nullptr && length > 0) refuse(call, "null pointer with a length of", length);
  std::string_view t = length == 0 ? std::string_view{} : std::string_view{chars, static_cast<std::size_t>(length)};
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

void check_array(std::string_view call, const double* first, std::int32_t room, std::int32_t needed) {
  if (room < 0) refuse(call, "negative room, room=", room);
  if (first == nullptr && room > 0) refuse(call, "null pointer with a room of", room);
  if (room < needed) refuse(call, "room below two reals a candidate, room=", room);
}

std::size_t copied_count(std::int32_t room) {
  return static_cast<std::size_t>(std::min<std::int32_t>(room, communicate::max_reals));
}

// After a fatal condition the process goes on without its farm. Leaving the virtual
// machine ends the pool as the end of a master process would: every worker learns that
// its master has ended. The units were completed by the stop.
void close_after_stop() {
  state = farm_state::closed;
  communicate::info = pvm_exit();
  driver::state_of_run().pool.stop_sent = true;  // no notice can reach it now: its workers end on their own
}

template <class Body>
std::int32_t guarded(Body&& body) {
  const int status = evalfarm::run_catching_stops(returning, body);
  if (status != 0) close_after_stop();
  return status;
}

void evaluate(std::int32_t maxgen, std::int32_t ipopsize, const double* listin, std::int32_t listin_room,
              double* plistout, std::int32_t plistout_room) {
  constexpr std::string_view call = "evalfarm_subfort";
  if (state == farm_state::closed) refuse(call, "the farm is closed; no generation can follow");
  if (ipopsize < 0) refuse(call, "negative number of candidates, ipopsize=", ipopsize);
  // A population the routine refuses is its own to refuse, with its own line.
  const std::int32_t needed = 2 * std::min(ipopsize, driver::max_population);
  check_array(call, listin, listin_room, needed);
  check_array(call, plistout, plistout_room, needed);

  listin_store.fill(0.0);
  std::copy_n(listin, copied_count(listin_room), listin_store.begin());
  if (state == farm_state::settable) {
    pending.generations = maxgen;
    pending.population = ipopsize;
    state = farm_state::evaluating;
    farm::open_run(pending);
  }
  const bool last = driver::is_last_generation(driver::state_of_run().report.igen, maxgen);
  farm::evaluate_generation(maxgen, ipopsize, listin_store, plistout_store);
  std::copy_n(plistout_store.begin(), copied_count(plistout_room), plistout);
  if (last) state = farm_state::closed;
}

// The files are completed on every close: after the last generation the log is still open.
void close_farm() {
  state = farm_state::closed;
  farm::close_run();
}

}  // namespace

extern "C" {

int32_t evalfarm_set_pool(const char* program, int32_t program_len, int32_t workers,
                          int32_t start_rotation, int32_t rotation) {
  return guarded([&] {
    constexpr std::string_view call = "evalfarm_set_pool";
    refuse_unless_settable(call);
    const std::string_view name = text(call, program, program_len);
    if (name.empty()) refuse(call, "the program has no name");
    if (name.size() > static_cast<std::size_t>(communicate::name_width)) {
      refuse(call, "program name longer than its room, length=", static_cast<std::int32_t>(name.size()));
    }
    pending.pool = {std::string(name), workers, start_rotation, rotation};
  });
}

int32_t evalfarm_set_tables(const char* density, int32_t density_len, const char* temperature,
                            int32_t temperature_len) {
  return guarded([&] {
    constexpr std::string_view call = "evalfarm_set_tables";
    refuse_unless_settable(call);
    pending.tables = {std::string(text(call, density, density_len)), std::string(text(call, temperature, temperature_len))};
  });
}

int32_t evalfarm_set_route(int32_t route) {
  return guarded([&] {
    constexpr std::string_view call = "evalfarm_set_route";
    refuse_unless_settable(call);
    if (route == EVALFARM_ROUTE_DAEMON) return void(pending.route = communicate::route::daemon);
    if (route == EVALFARM_ROUTE_DIRECT) return void(pending.route = communicate::route::direct);
    refuse(call, "no such route, route=", route);
  });
}

int32_t evalfarm_subfort(int32_t maxgen, int32_t ipopsize, const double* listin, int32_t listin_room,
                         double* plistout, int32_t plistout_room) {
  return guarded([&] { evaluate(maxgen, ipopsize, listin, listin_room, plistout, plistout_room); });
}

int32_t evalfarm_close(void) {
  return guarded([] { close_farm(); });
}

void evalfarm_return_on_stop(int32_t on) { returning = on != 0; }

int32_t evalfarm_stop_line(char* out, int32_t out_len) {
  const std::string_view line = evalfarm::caught_line();
  communicate::c_api::copy_out("evalfarm_stop_line", line, out, out_len);
  return static_cast<int32_t>(line.size());
}

}  // extern "C"
