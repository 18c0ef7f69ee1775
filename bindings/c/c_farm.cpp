// The master side's C interface: the farm's settings, one generation per call of the
// routine, the early end, farms in sequence, and fatal conditions as returned statuses
// for callers that asked for them. A thin front end over the run object (farm/run.hpp),
// as the master's main is; the settings by name are the master's command line's.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bindings/c/evalfarm.h"
#include "bindings/c/stop_capture.hpp"
#include "communicate/c_api/c_arguments.hpp"
#include "communicate/fatal_line.hpp"
#include "communicate/interruption.hpp"
#include "communicate/limits.hpp"
#include "communicate/state.hpp"
#include "driver/generation.hpp"
#include "driver/limits.hpp"
#include "driver/run_state.hpp"
#include "farm/command_line.hpp"
#include "farm/run.hpp"
#include "farm/run_settings.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

static_assert(EVALFARM_MAX_REALS == communicate::max_reals);
static_assert(EVALFARM_MAX_POPULATION == driver::max_population);
static_assert(EVALFARM_STATUS_REFUSED == farm::usage_status);

namespace {

// Settings until the first generation, generations until the last one, an early end or a
// fatal condition; closed after that until evalfarm_open begins the next farm.
enum class farm_state { settable, evaluating, closed };

farm_state state = farm_state::settable;
bool run_open = false;  // open_run has run and end_run_in_process has not
std::atomic<bool> returning = false;  // fatal conditions return a status instead of ending the process
std::atomic<std::int32_t> signal_handling = EVALFARM_SIGNALS_WHILE_OPEN;

// One farm, one thread at a time in it: a call that finds another thread inside is
// refused at once rather than waiting (it would wait a whole generation) or going in.
std::mutex farm_mutex;
constexpr std::string_view busy_line = "the farm is evaluating a generation in another thread";

// The run's settings as the caller made them by name, and what the command line's reader
// made of them; the run opens with them at the first generation, whose maxgen and
// ipopsize are the run's numbers of generations and candidates. A library caller sees no
// progress line unless it asks for one, whatever its standard error is.
farm::run_settings library_defaults() {
  farm::run_settings s;
  s.observers.progress = false;
  return s;
}

struct pending_settings {
  std::vector<farm::named_setting> named;
  farm::run_settings settings = library_defaults();
};
pending_settings pending;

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
  if (state == farm_state::closed) refuse(call, "the farm is closed; evalfarm_open begins a new one");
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

// ---- the farm's life -------------------------------------------------------------------

void end_run(farm::run_end how) {
  state = farm_state::closed;
  if (!run_open) return;
  run_open = false;
  farm::end_run_in_process(how);
}

// After a fatal condition the process goes on without its farm: the units were
// completed by the stop; the process leaves the virtual machine, so that every worker
// learns that its master has ended, as at the end of a master process.
void close_after_stop() { end_run(farm::run_end::stopped); }

bool signals_during_calls() { return signal_handling.load() == EVALFARM_SIGNALS_DURING_CALLS; }

// A signal noted while the farm's handlers are in place ends the farm as it ends the
// master: its pool killed, its files completed, the status 128 + the signal's number.
void act_on_noted_signal(std::string_view call) {
  if (communicate::interruptions_caught()) communicate::stop_if_interrupted(call);
}

void close_farm() {
  if (state == farm_state::evaluating) {
    act_on_noted_signal("evalfarm_close");
    farm::close_run();
  }
  end_run(farm::run_end::closed);
}

// The directory of the run's files is the working directory when it opens, unless the
// caller named one (relative: to the working directory then): the library never changes
// the working directory, and a caller that does so between generations still finds every
// file of the run in one place.
farm::run_settings settings_to_open(std::int32_t maxgen, std::int32_t ipopsize) {
  farm::run_settings s = pending.settings;
  s.generations = maxgen;
  s.population = ipopsize;
  if (s.place.directory.empty() || s.place.directory.front() != '/') {
    std::vector<char> cwd(256);
    while (::getcwd(cwd.data(), cwd.size()) == nullptr && errno == ERANGE) cwd.resize(2 * cwd.size());
    const std::string here = cwd.data();
    s.place.directory = s.place.directory.empty() ? here : here + "/" + s.place.directory;
  }
  return s;
}

void open_farm(std::int32_t maxgen, std::int32_t ipopsize) {
  state = farm_state::evaluating;
  run_open = true;
  if (!signals_during_calls()) communicate::catch_interruptions();
  farm::open_run(settings_to_open(maxgen, ipopsize));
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
  if (signals_during_calls()) communicate::catch_interruptions();
  if (state == farm_state::settable) open_farm(maxgen, ipopsize);
  const bool last = driver::is_last_generation(driver::state_of_run().report.igen, maxgen);
  farm::evaluate_generation(maxgen, ipopsize, listin_store, plistout_store);
  std::copy_n(plistout_store.begin(), copied_count(plistout_room), plistout);
  // A signal that came after the generation's last receive still interrupts it.
  act_on_noted_signal(call);
  if (last) close_farm();
  if (signals_during_calls()) communicate::release_interruptions();
}

// ---- settings by name ------------------------------------------------------------------

// The named settings with `added` put in, each in place of an earlier one of its name.
std::vector<farm::named_setting> with_added(std::vector<farm::named_setting> named,
                                            const std::vector<farm::named_setting>& added) {
  for (const farm::named_setting& a : added) {
    const auto same = std::find_if(named.begin(), named.end(), [&](const farm::named_setting& n) { return n.name == a.name; });
    if (same != named.end()) {
      same->value = a.value;
    } else {
      named.push_back(a);
    }
  }
  return named;
}

// Read as the command line would read them, over the settings made so far; a refusal
// leaves the farm as it was and, like a refused command line, has status 2.
std::int32_t set_named(std::string_view call, const std::vector<farm::named_setting>& added) {
  refuse_unless_settable(call);
  std::vector<farm::named_setting> named = with_added(pending.named, added);
  const farm::command_line_outcome outcome = farm::read_named_settings(named, library_defaults());
  if (!outcome.settings) {
    if (!returning) textio::stop_on_fault(textio::stderr_unit, outcome.error, EVALFARM_STATUS_REFUSED);
    evalfarm::keep_line(outcome.error);
    return EVALFARM_STATUS_REFUSED;
  }
  pending.named = std::move(named);
  pending.settings = *outcome.settings;
  return 0;
}

template <class Body>
std::int32_t guarded(Body&& body) {
  std::int32_t result = 0;
  const int status = evalfarm::run_catching_stops(returning, [&] { result = body(); });
  if (status == 0) return result;
  close_after_stop();
  return status;
}

// Every entry into the farm: one thread at a time.
template <class Body>
std::int32_t entered(Body&& body) {
  std::unique_lock lock(farm_mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    evalfarm::keep_line(busy_line);
    if (!returning) std::fprintf(stderr, "%.*s\n", static_cast<int>(busy_line.size()), busy_line.data());
    return EVALFARM_STATUS_BUSY;
  }
  return guarded(std::forward<Body>(body));
}

std::string text_of(std::int32_t value) { return std::to_string(value); }

}  // namespace

extern "C" {

int32_t evalfarm_open(void) {
  return entered([] {
    close_farm();
    pending = pending_settings{};
    state = farm_state::settable;
    return 0;
  });
}

int32_t evalfarm_set(const char* name, int32_t name_len, const char* value, int32_t value_len) {
  return entered([&] {
    constexpr std::string_view call = "evalfarm_set";
    return set_named(call, {{std::string(text(call, name, name_len)), std::string(text(call, value, value_len))}});
  });
}

int32_t evalfarm_setting_kind(const char* name, int32_t name_len) {
  // The options' kinds only: nothing of the farm, so no thread waits for another here.
  if (name == nullptr || name_len <= 0) return EVALFARM_SETTING_UNKNOWN;
  std::string_view n(name, static_cast<std::size_t>(name_len));
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  switch (farm::kind_of_setting(n)) {
    case farm::setting_kind::flag: return EVALFARM_SETTING_FLAG;
    case farm::setting_kind::value: return EVALFARM_SETTING_VALUE;
    case farm::setting_kind::unknown: break;
  }
  return EVALFARM_SETTING_UNKNOWN;
}

int32_t evalfarm_set_pool(const char* program, int32_t program_len, int32_t workers,
                          int32_t start_rotation, int32_t rotation) {
  return entered([&] {
    constexpr std::string_view call = "evalfarm_set_pool";
    return set_named(call, {{"program", std::string(text(call, program, program_len))},
                            {"workers", text_of(workers)},
                            {"start-rotation", text_of(start_rotation)},
                            {"rotation", text_of(rotation)}});
  });
}

int32_t evalfarm_set_tables(const char* density, int32_t density_len, const char* temperature,
                            int32_t temperature_len) {
  return entered([&] {
    constexpr std::string_view call = "evalfarm_set_tables";
    return set_named(call, {{"density-table", std::string(text(call, density, density_len))},
                            {"temperature-table", std::string(text(call, temperature, temperature_len))}});
  });
}

int32_t evalfarm_set_route(int32_t route) {
  return entered([&] {
    constexpr std::string_view call = "evalfarm_set_route";
    refuse_unless_settable(call);
    if (route == EVALFARM_ROUTE_DAEMON) return set_named(call, {{"route", "daemon"}});
    if (route == EVALFARM_ROUTE_DIRECT) return set_named(call, {{"route", "direct"}});
    refuse(call, "no such route, route=", route);
  });
}

int32_t evalfarm_subfort(int32_t maxgen, int32_t ipopsize, const double* listin, int32_t listin_room,
                         double* plistout, int32_t plistout_room) {
  return entered([&] {
    evaluate(maxgen, ipopsize, listin, listin_room, plistout, plistout_room);
    return 0;
  });
}

int32_t evalfarm_close(void) {
  return entered([] {
    close_farm();
    return 0;
  });
}

void evalfarm_return_on_stop(int32_t on) { returning = on != 0; }

void evalfarm_catch_signals(int32_t when) {
  signal_handling = when == EVALFARM_SIGNALS_DURING_CALLS ? EVALFARM_SIGNALS_DURING_CALLS : EVALFARM_SIGNALS_WHILE_OPEN;
}

int32_t evalfarm_stop_line(char* out, int32_t out_len) {
  const std::string line = evalfarm::caught_line();
  communicate::c_api::copy_out("evalfarm_stop_line", line, out, out_len);
  return static_cast<int32_t>(line.size());
}

}  // extern "C"
