// The spawner writes every step to the log and flushes after each host and each start,
// so that a start that fails, or hangs, can be traced host by host.
#include "communicate/spawn.hpp"

#include <pvm3.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "communicate/fatal_line.hpp"
#include "communicate/hostutil/fbuff.hpp"
#include "communicate/hostutil/getcompname.hpp"
#include "communicate/interruption.hpp"
#include "communicate/master_reset.hpp"
#include "communicate/process_table.hpp"
#include "communicate/pvm_failure.hpp"
#include "communicate/routing.hpp"
#include "communicate/queue/run_events.hpp"
#include "communicate/queue/task_exits.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

// ---- the real virtual machine ------------------------------------------------------

std::int32_t pvm_host_table(std::int32_t& nhost, std::int32_t& narch, std::span<host_record> room) {
  pvmhostinfo* hostp = nullptr;
  const std::int32_t status = pvm_config(&nhost, &narch, &hostp);
  if (status < 0 || hostp == nullptr) return status;
  const auto known = static_cast<std::size_t>(std::max(nhost, 0));
  for (std::size_t i = 0; i < std::min(known, room.size()); ++i) {
    room[i].dtid = hostp[i].hi_tid;
    room[i].name = hostp[i].hi_name != nullptr ? hostp[i].hi_name : "";
    room[i].arch = hostp[i].hi_arch != nullptr ? hostp[i].hi_arch : "";
    room[i].speed = hostp[i].hi_speed;
  }
  return status;
}

// Names reach pvm_spawn as C strings; both fit a name field and its terminator.
using c_name = std::array<char, name_width + 1>;

c_name c_string(std::string_view text) {
  c_name out{};
  std::copy_n(text.begin(), std::min(text.size(), name_width), out.begin());
  return out;
}

std::int32_t pvm_spawn_on_host(std::string_view program, std::string_view host, std::int32_t& tid) {
  c_name task = c_string(program);
  c_name where = c_string(host);
  return pvm_spawn(task.data(), nullptr, PvmTaskHost, where.data(), 1, &tid);
}

spawn_platform& platform() {
  static spawn_platform in_use = real_spawn_platform();
  return in_use;
}

// ---- the spawner's tables, kept for the life of the process ------------------------

host_list host;     // in the order of the virtual machine's configuration
host_list arch;
std::array<std::int32_t, max_hosts> speed{};
std::array<std::int32_t, max_hosts> dtid{};
host_list prmhost;  // the working list; prmhost[0] is the host of the next start
tid_list tids{};    // start k (1-based) leaves its task identifier or error code in [k - 1]
std::array<name_text, task_slots> started_on;  // the host of start k in [k - 1]
std::int32_t pool_size = 0;  // starts of the pool whose hosts started_on holds
name_text pool_program;      // what the pool runs
std::int32_t pool_hosts = 0;     // hosts in prmhost
std::int32_t pool_rotation = 0;  // shft of the pool's starts
name_text mycomp;   // the master's own host
name_text comp;     // the host under comparison

// A condition the tables have no room for, or a machine that is not there: the run
// cannot go on, and the user reads why on standard output.
[[noreturn]] void refuse(std::initializer_list<textio::free_item> line) {
  stop_with_line(textio::stdout_unit, line);
}

void read_host_table(std::int32_t& nhost) {
  std::int32_t narch = 0;
  std::array<host_record, max_hosts> records{};
  info = platform().config(nhost, narch, records);
  if (info == PvmSysErr) refuse({"ERROR x_sp_c: no PVM virtual machine is running; start one with pvm"});
  if (info < 0) refuse({"ERROR x_sp_c: pvm_config failed, code=", info});
  if (nhost < 0 || nhost > max_hosts) {
    refuse({"ERROR x_sp_c: more hosts than the table holds (" + std::to_string(max_hosts) + "), nhost=", nhost});
  }
  for (std::int32_t i = 1; i <= nhost; ++i) {
    const host_record& record = records[static_cast<std::size_t>(i - 1)];
    dtid[static_cast<std::size_t>(i - 1)] = record.dtid;
    host[static_cast<std::size_t>(i - 1)] = record.name;
    arch[static_cast<std::size_t>(i - 1)] = record.arch;
    speed[static_cast<std::size_t>(i - 1)] = record.speed;
    prmhost[static_cast<std::size_t>(i - 1)] = record.name;
    textio::write_free(log_unit, {"nhost=", nhost, " host(", i, ")=", record.name.view()});
    fbuff();
  }
}

// The master's host goes first. Names are compared over the shorter of the two lengths,
// so a short own name (or a blank one) takes the first host it begins.
void put_own_host_first(std::int32_t nhost) {
  const std::size_t len = mycomp.length();
  for (std::int32_t i = 1; i <= nhost; ++i) {
    comp = host[static_cast<std::size_t>(i - 1)];
    const std::size_t lmin = std::min(comp.length(), len);
    if (mycomp.view().substr(0, lmin) != comp.view().substr(0, lmin)) continue;
    textio::write_free(log_unit, {"I am host(", i, ")=", comp.view()});
    fbuff();
    cmpshft(prmhost, i - 1, nhost);
    return;
  }
}

// A rotation by strt places, taken modulo the host count so a negative strt turns right.
void rotate_by_start(std::int32_t strt, std::int32_t nhost) {
  if (nhost <= 0) return;
  cmpshft(prmhost, ((strt % nhost) + nhost) % nhost, nhost);
}

// Why one start failed, for whoever reads the terminal: fort.1 only says that starts
// failed, and the task list holds nothing but PVM's code.
// Returns the line.
std::string tell_failed_start(const name_text& program, const name_text& where, std::int32_t code) {
  const std::string line = "x_sp_c: no task of " + std::string(program.trimmed()) + " started on host " +
                           std::string(where.trimmed()) + ": " + pvm_error_text(code) + "; check that " +
                           std::string(program.trimmed()) +
                           " is on that host's spawn path (ep= in the PVM hostfile, default $HOME/pvm3/bin/$PVM_ARCH)";
  textio::write_formatted(textio::stderr_unit, {textio::edit::text(line)});
  return line;
}

void tell_pool_started(std::string_view program, std::int32_t numtot) {
  pool_size = numtot;
  std::array<std::string_view, task_slots> hosts{};
  for (std::int32_t i = 0; i < pool_size; ++i) {
    hosts[static_cast<std::size_t>(i)] = started_on[static_cast<std::size_t>(i)].trimmed();
  }
  const auto count = static_cast<std::size_t>(pool_size);
  tell(&run_observer::pool_started, pool_event{program, std::span<const std::int32_t>(tids).first(count),
                                               std::span<const std::string_view>(hosts).first(count),
                                               run_microseconds()});
}

}  // namespace

spawn_platform real_spawn_platform() {
  return {pvm_host_table, pvm_spawn_on_host, [](std::int32_t tid) { return pvm_kill(tid); },
          [] { return pvm_exit(); },
          [](std::span<const std::int32_t> pool) {
            take_down_on_interruption(pool);
            return watch_task_exits(pool);
          }};
}

spawn_platform set_spawn_platform(spawn_platform replacement) {
  return std::exchange(platform(), std::move(replacement));
}

void x_sp_c(std::string_view exec, std::int32_t nproc, std::int32_t strt, std::int32_t shft) {
  if (nproc < 0 || nproc > task_slots) {
    refuse({"ERROR x_sp_c: nproc outside 0 to " + std::to_string(task_slots) + ", nproc=", nproc});
  }
  const name_text program(exec);
  apply_route();  // before the first message to any worker, so that every one can take a link
  report_pvm_failures_ourselves();

  getcompname(mycomp.data(), static_cast<std::int32_t>(name_width));
  const auto len = static_cast<std::int32_t>(mycomp.length());
  textio::write_free(log_unit, {"mycomp=", mycomp.view(), " len=", len});

  std::int32_t nhost = 0;
  read_host_table(nhost);
  put_own_host_first(nhost);
  rotate_by_start(strt, nhost);

  std::int32_t numtot = 0;
  std::string first_failure;  // why the first start that failed failed
  for (std::int32_t i = 1; i <= nproc; ++i) {
    textio::write_free(log_unit, {"prmhost(1)= ", prmhost[0].view()});
    fbuff();
    started_on[static_cast<std::size_t>(i - 1)] = prmhost[0];
    std::int32_t& tid = tids[static_cast<std::size_t>(i - 1)];
    const std::int32_t numt = platform().spawn_one(program.trimmed(), prmhost[0].trimmed(), tid);
    info = numt;
    if (numt < 1) {
      const std::string line = tell_failed_start(program, prmhost[0], numt < 0 ? numt : tid);
      if (first_failure.empty()) first_failure = line;
    }
    cmpshft(prmhost, shft, nhost);
    numtot += numt;
  }

  if (numtot < nproc) {
    textio::write_free(log_unit, {"trouble spawning ", program.view()});
    textio::write_free(log_unit, {" Check tids for error code"});
    fbuff();
    textio::name_stop_cause(first_failure);
    shutdown(nproc, tids);
  }
  add2p_info(program.view(), numtot, tids);
  // A worker that ends before it answers must not leave the master waiting for ever.
  if (platform().watch_exits) {
    info = platform().watch_exits(std::span<const std::int32_t>(tids).first(static_cast<std::size_t>(numtot)));
  }
  tell_pool_started(program.trimmed(), numtot);
  pool_program = program;
  pool_hosts = nhost;
  pool_rotation = shft;
}

std::int32_t start_replacement(std::int32_t w) {
  if (w < 0 || w >= pool_size) return 0;
  const auto slot = static_cast<std::size_t>(w);
  // Its own host first; then the host the rotation would have given the next start.
  std::array<name_text, 2> candidates{started_on[slot], prmhost[0]};
  for (std::size_t attempt = 0; attempt < candidates.size(); ++attempt) {
    const name_text& where = candidates[attempt];
    if (attempt == 1) cmpshft(prmhost, pool_rotation, pool_hosts);
    std::int32_t tid = 0;
    const std::int32_t numt = platform().spawn_one(pool_program.trimmed(), where.trimmed(), tid);
    if (numt < 1) {
      tell_failed_start(pool_program, where, numt < 0 ? numt : tid);
      continue;
    }
    tids[slot] = tid;
    started_on[slot] = where;
    if (platform().watch_exits) info = platform().watch_exits(std::span<const std::int32_t>(&tids[slot], 1));
    return tid;
  }
  return 0;
}

void reset_part::spawner() {
  host = {};
  arch = {};
  speed = {};
  dtid = {};
  prmhost = {};
  tids = {};
  started_on = {};
  pool_size = 0;
  pool_program = name_text();
  pool_hosts = 0;
  pool_rotation = 0;
  mycomp = name_text();
  comp = name_text();
}

std::string_view spawned_host(std::int32_t tid) {
  for (std::int32_t i = 0; i < pool_size; ++i) {
    if (tids[static_cast<std::size_t>(i)] == tid) return started_on[static_cast<std::size_t>(i)].trimmed();
  }
  return {};
}

void cmpshft(host_list& array, std::int32_t ishft, std::int32_t ncomp) {
  if (ishft < 0) {
    stop_with_line(log_unit, {"ERROR: x_sp_c ishft < 0"});
  }
  // Only the first ncomp entries take part; the list has room for no more than its size.
  const std::int32_t taking_part = std::clamp(ncomp, 0, static_cast<std::int32_t>(array.size()));
  if (taking_part < 2) return;
  // ishft passes of one place each come to ishft mod ncomp places.
  std::rotate(array.begin(), array.begin() + ishft % taking_part, array.begin() + taking_part);
}

void shutdown(std::int32_t nproc, const tid_list& tids_to_kill) {
  const std::int32_t slots = std::clamp(nproc, 0, task_slots);
  for (std::int32_t k = 0; k < slots; ++k) info = platform().kill(tids_to_kill[static_cast<std::size_t>(k)]);
  info = platform().leave();
  textio::stop_on_fault(log_unit, std::string_view{});  // its lines are on the log already
}

}  // namespace communicate
