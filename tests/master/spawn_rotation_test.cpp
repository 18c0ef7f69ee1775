// The spawner on machines this one cannot be: several hosts, other own names, failing
// starts. The host table, the starts, the kills and the leaving go through a platform
// of our own; everything else (the log, the process table, the stops) is the real code.
// Each case runs in a child process, so every case starts with fresh tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "communicate/hostutil/getcompname.hpp"
#include "communicate/process_table.hpp"
#include "communicate/spawn.hpp"
#include "communicate/sub_pools.hpp"
#include "support/child_run.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace farm_test;
using namespace master_test;

// ---- a machine of our own ----------------------------------------------------------

struct fake_machine {
  std::vector<std::string> hosts;
  // Returned unchanged by the fake config call; the refusal cases set -14 and -2 here so the
  // spawner refuses before it starts anything.
  std::int32_t config_status = 0;
  // Lets the count differ from the names given: for example, 33 with only three names makes the
  // spawner see more hosts than its table holds, while only three records are filled.
  std::int32_t reported_nhost = -1;  // -1: as many as `hosts`
  // The start counter also counts replacement starts, so 6 in a five-task pool makes the first
  // replacement start fail.
  int failing_start = 0;             // the 1-based start that fails; 0: none
};

// For example, start 3 gets first_task + 2; the expected registered and sub-pool texts are built
// from this same rule.
constexpr std::int32_t first_task = 0x40001;  // start k gets first_task + k - 1
// The failing start leaves this code in its slot, which is why the kill lists expect "kill -6" at
// that position.
constexpr std::int32_t no_such_host = -6;     // the machine's code for a start that failed

// The child records what the machine was asked to do in events.txt, which the parent
// reads after the child has ended, however it ended.
void note(const std::string& event) {
  // The file is opened in append mode and closed for each event, which flushes every line before
  // the child can stop; if it cannot be opened, the child aborts rather than losing events without
  // notice.
  std::FILE* events = std::fopen("events.txt", "a");
  if (events == nullptr) std::abort();
  std::fprintf(events, "%s\n", event.c_str());
  std::fclose(events);
}

// Builds the config, start, kill and leave callbacks, plus an empty fifth member; `starts` is a
// shared_ptr, so every copy of the start callback counts on one integer for the whole child run.
communicate::spawn_platform platform_of(const fake_machine& machine) {
  auto starts = std::make_shared<int>(0);
  return {
      [machine](std::int32_t& nhost, std::int32_t& narch, std::span<communicate::host_record> room) {
        nhost = machine.reported_nhost >= 0 ? machine.reported_nhost : static_cast<std::int32_t>(machine.hosts.size());
        narch = 1;
        for (std::size_t i = 0; i < std::min(machine.hosts.size(), room.size()); ++i) {
          // Gives each host a distinct value (1 << 18 for host 1, 2 << 18 for host 2) so the
          // records differ in more than their names.
          room[i].dtid = static_cast<std::int32_t>((i + 1) << 18);
          room[i].name.assign(machine.hosts[i]);
          room[i].arch = "LINUX64";
          room[i].speed = 1000;
        }
        return machine.config_status;
      },
      [machine, starts](std::string_view program, std::string_view host, std::int32_t& tid) {
        // The count is raised before it is compared, so the first start is 1, matching the 1-based
        // `failing_start`.
        ++*starts;
        note("start " + std::string(program) + " on " + std::string(host));
        // A failing start reports 0 tasks started and puts the error code where the task id would
        // go.
        if (*starts == machine.failing_start) {
          tid = no_such_host;
          return 0;
        }
        // A successful start reports one task; for example, start 12 gets first_task + 11.
        tid = first_task + *starts - 1;
        return 1;
      },
      [](std::int32_t tid) {
        // Every kill reports success, so the expectations can list one kill per slot.
        note("kill " + std::to_string(tid));
        return 0;
      },
      [] {
        note("leave");
        return 0;
      },
      {}};  // no daemon to report ends
}

// A global in the child process: it is set before the hostname source is installed, and each case
// sees it fresh because each case runs in its own child.
std::string own_name;  // what the fake gethostname answers

int fake_gethostname(char* name, std::size_t len) {
  // Fails when the name plus its terminating NUL would not fit: with len 5, "alpha" (5 characters)
  // is refused.
  if (own_name.size() >= len) return -1;
  std::memcpy(name, own_name.c_str(), own_name.size() + 1);
  return 0;
}

// ---- one run of the spawner in a child ---------------------------------------------

struct spawn_run {
  child_end end;
  std::string log;                  // fort.1
  std::vector<std::string> events;  // starts, kills, leaving, in order
  std::string registered;           // "nproc tid tid ..." of the entry made, if any
  std::vector<std::string> sub_pools;  // "entry: nproc tid tid ..." of each sub-pool's entry
};

// replacing: workers of the pool to start again after it has started, in this order; each
// replacement's task and host are noted as "replaced w by tid on host".
spawn_run run_spawner(const fake_machine& machine, const std::string& name, const std::string& exec,
                      std::int32_t nproc, std::int32_t strt, std::int32_t shft,
                      const std::vector<std::int32_t>& replacing = {}) {
  // fort.1 and events.txt are read from this directory after the child has ended.
  scratch_dir dir;
  // What the lambda changes stays in the child; everything the parent checks comes back through
  // files, the exit status or the output.
  child_end end = run_in_child(dir, [&] {
    own_name = name;
    // The hostname source and the platform are installed before x_sp_c, which asks both during the
    // call.
    communicate::set_hostname_source(fake_gethostname);
    communicate::set_spawn_platform(platform_of(machine));
    // If x_sp_c stops the process, nothing after this line runs, so no "registered" line is
    // written; the failure tests rely on that to see an empty `registered`.
    communicate::x_sp_c(exec, nproc, strt, shft);
    for (const std::int32_t w : replacing) {
      const std::int32_t tid = communicate::start_replacement(w);
      note("replaced " + std::to_string(w) + " by " + std::to_string(tid) + " on " +
           std::string(communicate::spawned_host(tid)));
    }
    // Only the first nproc task ids of the entry are recorded.
    const communicate::procinfo& entry = communicate::p_info(communicate::findelm(exec));
    std::string registered = std::to_string(entry.nproc);
    for (std::int32_t k = 0; k < entry.nproc; ++k) registered += " " + std::to_string(entry.tids[static_cast<std::size_t>(k)]);
    note("registered " + registered);
    const communicate::worker_pool pool = communicate::pool_of(exec);
    for (std::int32_t s = 0; s < pool.sub_pools(); ++s) {
      const communicate::procinfo& part = pool.sub_pool(s);
      // The entry number is the sub-pool's distance from entry 1 of the process table, plus one.
      std::string text = std::to_string(&part - &communicate::p_info(1) + 1) + ": " + std::to_string(part.nproc);
      for (std::int32_t k = 0; k < part.nproc; ++k) text += " " + std::to_string(part.tids[static_cast<std::size_t>(k)]);
      note("sub-pool " + text);
    }
  });
  // When fort.1 is missing, the read gives the text "<fort.1 does not exist>", which the refusal
  // cases expect.
  spawn_run run{end, dir.read("fort.1"), {}, "", {}};
  // events.txt is absent when the child stopped before noting anything.
  const std::string events = dir.holds("events.txt") ? dir.read("events.txt") : "";
  // The registered and sub-pool lines are taken out here, so `events` holds only starts, kills,
  // leaving and replacements, in their order.
  for (const std::string& event : lines_of(events)) {
    if (event.starts_with("registered ")) {
      run.registered = event.substr(std::strlen("registered "));
    } else if (event.starts_with("sub-pool ")) {
      run.sub_pools.push_back(event.substr(std::strlen("sub-pool ")));
    } else {
      run.events.push_back(event);
    }
  }
  return run;
}

// ---- the log lines, from the free-format layout -------------------------------------

std::string mycomp_line(const std::string& name) {
  // The expected first log line: the padded own name, then the name's length as a free-format
  // integer.
  return " mycomp=" + padded(name) + " len=" + int_item(static_cast<long>(name.size())) + "\n";
}

// One line per host, each repeating the total count; for example, three hosts give three lines
// that each say nhost 3.
std::string host_lines(const std::vector<std::string>& hosts) {
  std::string lines;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    lines += " nhost=" + int_item(static_cast<long>(hosts.size())) + "  host(" + int_item(static_cast<long>(i + 1)) +
             " )=" + padded(hosts[i]) + "\n";
  }
  return lines;
}

// `i` is the 1-based position of the master's host in the table.
std::string own_host_line(int i, const std::string& host) {
  return " I am host(" + int_item(i) + " )=" + padded(host) + "\n";
}

// One line per start, in start order, naming the host of that start.
std::string start_line(const std::string& host) { return " prmhost(1)= " + padded(host) + "\n"; }

// Starts 1 to n, all succeeding, give the ids first_task to first_task + n - 1 in order; 0 gives
// "0".
std::string registered(int nproc) {
  std::string text = std::to_string(nproc);
  for (int k = 0; k < nproc; ++k) text += " " + std::to_string(first_task + k);
  return text;
}

// ---- rotation over the hosts --------------------------------------------------------

struct rotation_case {
  const char* title;
  std::vector<std::string> hosts;
  std::string own;
  std::int32_t strt, shft, nproc;
  // A 1-based position in `hosts`.
  int own_index;  // the host the master takes for its own; 0: none
  // The host of each start, in order; also the hosts of the expected start lines.
  std::vector<std::string> starts;
};

std::vector<std::string> repeated(const std::vector<std::string>& cycle, std::size_t count) {
  std::vector<std::string> out;
  // `cycle` must not be empty when count is above 0, since k % 0 is undefined; a count of 0 gives
  // an empty list.
  for (std::size_t k = 0; k < count; ++k) out.push_back(cycle[k % cycle.size()]);
  return out;
}

const std::vector<std::string> abc = {"alpha", "beta", "gamma"};

// Worked case: with the master on beta (host 2), strt 0 and shft 1, the starts go beta, gamma,
// alpha, and repeat. With strt -4 on three hosts, the offset is -4 mod 3 = 2, so the first start
// goes two places past beta, to alpha. Shift 2 moves two places left each time, which on three
// hosts is one place right: alpha, gamma, beta.
const rotation_case rotation_cases[] = {
    {"master on host 1: one task per host in turn", abc, "alpha", 0, 1, 12, 1,
     repeated({"alpha", "beta", "gamma"}, 12)},
    {"master on host 2: its own host first, host 1 third", abc, "beta", 0, 1, 12, 2,
     repeated({"beta", "gamma", "alpha"}, 12)},
    {"master on host 3", abc, "gamma", 0, 1, 5, 3, repeated({"gamma", "alpha", "beta"}, 5)},
    {"shift 0: every task on the master's host", abc, "beta", 0, 0, 12, 2, repeated({"beta"}, 12)},
    {"shift 4 on three hosts moves one place, as shift 1", abc, "alpha", 0, 4, 12, 1,
     repeated({"alpha", "beta", "gamma"}, 12)},
    {"shift 2 on three hosts moves backwards in effect", abc, "alpha", 0, 2, 6, 1,
     repeated({"alpha", "gamma", "beta"}, 6)},
    {"start 1: the first task on the host after the master's", abc, "alpha", 1, 1, 4, 1,
     repeated({"beta", "gamma", "alpha"}, 4)},
    {"start -1 turns right", abc, "alpha", -1, 1, 4, 1, repeated({"gamma", "alpha", "beta"}, 4)},
    {"start -4 is start 2 on three hosts", abc, "beta", -4, 1, 3, 2, {"alpha", "beta", "gamma"}},
    {"start 7 is start 1 on three hosts", abc, "alpha", 7, 0, 2, 1, {"beta", "beta"}},
    {"node1 takes node10, the first host that agrees over the shorter name",
     {"node10", "node1", "node2"}, "node1", 0, 1, 3, 1, {"node10", "node1", "node2"}},
    {"node1 takes node1.site, named longer in the table", {"node2", "node1.site", "node1"}, "node1", 0, 1, 3, 2,
     {"node1.site", "node1", "node2"}},
    {"node1.site takes node1, named shorter in the table", {"node2", "node1"}, "node1.site", 0, 1, 2, 2,
     {"node1", "node2"}},
    {"a blank own name matches the first host", {"beta", "alpha"}, "", 0, 1, 3, 1, {"beta", "alpha", "beta"}},
    {"an own name in no host's name: no line, the table's order", abc, "omega", 0, 1, 4, 0,
     repeated({"alpha", "beta", "gamma"}, 4)},
    {"one host takes every task", {"vm"}, "vm", 5, 1, 3, 1, {"vm", "vm", "vm"}},
    {"no tasks asked for: host lines only, 0 registered", {"alpha", "beta"}, "beta", 0, 1, 0, 2, {}},
};

TEST(SpawnRotation, StartsGoToTheHostsInTurnAndAreRegistered) {
  for (const rotation_case& c : rotation_cases) {
    SCOPED_TRACE(c.title);
    // `{c.hosts}` makes a machine with status 0, a count equal to the names given and no failing
    // start.
    const spawn_run run = run_spawner({c.hosts}, c.own, "vx", c.nproc, c.strt, c.shft);
    // A child that did not exit cleanly makes every later comparison meaningless, so the case
    // stops here and shows the child's output.
    ASSERT_EQ(run.end.exit_status, 0) << run.end.out << run.end.err;

    std::vector<std::string> expected_events;
    std::string expected_log = mycomp_line(c.own) + host_lines(c.hosts);
    if (c.own_index > 0) {
      // own_index - 1 turns the 1-based position into a vector index.
      expected_log += own_host_line(c.own_index, c.hosts[static_cast<std::size_t>(c.own_index - 1)]);
    }
    for (const std::string& host : c.starts) {
      expected_log += start_line(host);
      expected_events.push_back("start vx on " + host);
    }
    EXPECT_EQ(run.log, expected_log);
    EXPECT_EQ(run.events, expected_events);
    EXPECT_EQ(run.registered, registered(c.nproc));
    EXPECT_EQ(run.end.out, "");
  }
}

TEST(SpawnRotation, ThirtyTwoHostsAndThirtyThreeTasksFit) {
  std::vector<std::string> hosts;
  for (int i = 1; i <= 32; ++i) hosts.push_back("h" + std::to_string(i));
  // 32 hosts is the most the table holds, as the refusal case for 33 shows, so this case is at the
  // limit and one task past a full round.
  const spawn_run run = run_spawner({hosts}, "h1", "vx", 33, 0, 1);
  ASSERT_EQ(run.end.exit_status, 0) << run.end.out;
  // Round the whole table once, and the 33rd task on host 1 again.
  std::vector<std::string> expected;
  for (int i = 1; i <= 33; ++i) expected.push_back("start vx on h" + std::to_string(i == 33 ? 1 : i));
  EXPECT_EQ(run.events, expected);
  EXPECT_EQ(run.registered, registered(33));
}

// "entry: n tid ..." for the n tasks from start `first` (1-based) on.
std::string sub_pool_text(int entry, int first, int n) {
  std::string text = std::to_string(entry) + ": " + std::to_string(n);
  for (int k = 0; k < n; ++k) text += " " + std::to_string(first_task + first - 1 + k);
  return text;
}

TEST(SpawnRotation, MoreTasksThanAListHoldsAreSubPoolsOf33InOneRotation) {
  // With 70 tasks the entries are 33, 33 and 4; with 200 they are six entries of 33 and a seventh
  // of 2.
  for (const int nproc : {34, 70, 200}) {
    SCOPED_TRACE(std::to_string(nproc) + " tasks");
    const spawn_run run = run_spawner({abc}, "beta", "vx", nproc, 0, 1);
    ASSERT_EQ(run.end.exit_status, 0) << run.end.out;
    // One rotation over every start, from the master's own host: the log of one pool.
    std::string expected_log = mycomp_line("beta") + host_lines(abc) + own_host_line(2, "beta");
    std::vector<std::string> expected_events;
    for (int i = 0; i < nproc; ++i) {
      // beta is abc[1], so start i goes to abc[(i + 1) % 3]: beta, gamma, alpha, and so on,
      // without restarting the rotation at each sub-pool.
      const std::string& host = abc[static_cast<std::size_t>((i + 1) % 3)];
      expected_log += start_line(host);
      expected_events.push_back("start vx on " + host);
    }
    EXPECT_EQ(run.log, expected_log);
    EXPECT_EQ(run.events, expected_events);
    // Entries 1, 2, ... of the process table: 33 tasks each in the order of the starts,
    // the rest in the last.
    std::vector<std::string> expected_sub_pools;
    // The last entry takes what remains: nproc - first + 1, capped at 33.
    for (int first = 1, entry = 1; first <= nproc; first += 33, ++entry) {
      expected_sub_pools.push_back(sub_pool_text(entry, first, std::min(33, nproc - first + 1)));
    }
    EXPECT_EQ(run.sub_pools, expected_sub_pools);
  }
}

TEST(SpawnRotation, ThirtyThreeTasksOrFewerAreOneEntryAsAlways) {
  const spawn_run run = run_spawner({abc}, "alpha", "vx", 33, 0, 1);
  ASSERT_EQ(run.end.exit_status, 0) << run.end.out;
  // Exactly 33 tasks still make a single entry, with no second sub-pool.
  EXPECT_EQ(run.sub_pools, std::vector<std::string>{sub_pool_text(1, 1, 33)});
}

TEST(SpawnFailure, OneFailedStartOfALargePoolKillsEverySlotOfEverySubPool) {
  // Only the host names are given; status, count and failing start keep their defaults until the
  // next line sets the failure.
  fake_machine machine{abc};
  machine.failing_start = 40;
  const spawn_run run = run_spawner(machine, "alpha", "vx", 70, 0, 1);
  EXPECT_EQ(run.end.exit_status, 1);
  std::vector<std::string> kills;
  // Starts are filtered out, so only the kills and the leaving are compared, in their order.
  for (const std::string& e : run.events) {
    if (e.starts_with("kill ") || e == "leave") kills.push_back(e);
  }
  std::vector<std::string> expected;
  // All 70 slots across the sub-pools are killed in start order, slot 40 holding the error code
  // instead of a task id.
  for (int k = 1; k <= 70; ++k) expected.push_back("kill " + std::to_string(k == 40 ? no_such_host : first_task + k - 1));
  expected.push_back("leave");
  EXPECT_EQ(kills, expected);
  EXPECT_EQ(run.registered, "") << "nothing is registered";
}

// ---- the abort path and the refusals -------------------------------------------------

TEST(SpawnReplacement, ANewTaskStartsOnTheEndedWorkersHostElseOnTheRotationsNextHost) {
  // Five tasks over three hosts: alpha beta gamma alpha beta; the rotation's next is gamma.
  struct replacement_case {
    const char* title;
    int failing_start;
    std::vector<std::string> events;  // after the pool's five starts
  };
  // The seventh start: start 6 on beta fails, so the next start, on gamma, is the seventh and gets
  // first_task + 6.
  const std::string gamma_task = std::to_string(first_task + 6);
  // With no failure, the replacement is the sixth start, on beta, the host of the pool's second
  // start, and gets first_task + 5.
  const std::vector<replacement_case> cases = {
      {"its own host", 0, {"start vx on beta", "replaced 1 by " + std::to_string(first_task + 5) + " on beta"}},
      {"its own host fails: the next host of the rotation", 6,
       {"start vx on beta", "start vx on gamma", "replaced 1 by " + gamma_task + " on gamma"}},
  };
  for (const replacement_case& c : cases) {
    SCOPED_TRACE(c.title);
    fake_machine machine{abc};
    machine.failing_start = c.failing_start;
    // `{1}` asks for one replacement, of worker 1, after the pool has started.
    const spawn_run run = run_spawner(machine, "alpha", "vx", 5, 0, 1, {1});
    // Checking the size first keeps the slice from begin() + 5 within the vector.
    ASSERT_EQ(run.events.size(), 5 + c.events.size()) << run.end.err;
    EXPECT_EQ(std::vector<std::string>(run.events.begin() + 5, run.events.end()), c.events);
    EXPECT_EQ(run.end.exit_status, 0);
  }
}

TEST(SpawnFailure, OneFailedStartKillsEverySlotLeavesAndStops) {
  fake_machine machine{abc};
  machine.failing_start = 5;
  // Twelve tasks with the fifth failing; the log expected below shows all twelve starts before the
  // trouble lines.
  const spawn_run run = run_spawner(machine, "alpha", "vx", 12, 0, 1);

  EXPECT_EQ(run.end.exit_status, 1);
  std::string expected_log = mycomp_line("alpha") + host_lines(abc) + own_host_line(1, "alpha");
  for (const std::string& host : repeated(abc, 12)) expected_log += start_line(host);
  // The program name is padded as in the other free-format lines.
  expected_log += " trouble spawning " + padded("vx") + "\n";
  expected_log += "  Check tids for error code\n";
  EXPECT_EQ(run.log, expected_log);

  std::vector<std::string> expected_events;
  for (const std::string& host : repeated(abc, 12)) expected_events.push_back("start vx on " + host);
  // Every slot is killed, the one holding the failed start's error code as well.
  for (int k = 1; k <= 12; ++k) {
    expected_events.push_back("kill " + std::to_string(k == 5 ? no_such_host : first_task + k - 1));
  }
  expected_events.push_back("leave");
  EXPECT_EQ(run.events, expected_events);
  EXPECT_EQ(run.registered, "") << "nothing is registered";
}

TEST(SpawnFailure, NegativeShiftStopsAfterTheFirstStartWithoutKilling) {
  // A shift of -1 gives one start, on the master's own host, and then the error line; no kill or
  // leave follows.
  const spawn_run run = run_spawner({abc}, "beta", "vx", 12, 0, -1);
  EXPECT_EQ(run.end.exit_status, 1);
  EXPECT_EQ(run.log, mycomp_line("beta") + host_lines(abc) + own_host_line(2, "beta") + start_line("beta") +
                         " ERROR: x_sp_c ishft < 0\n");
  EXPECT_EQ(run.events, std::vector<std::string>{"start vx on beta"});
}

struct refusal_case {
  const char* title;
  fake_machine machine;
  std::int32_t nproc;
  // The refusal goes to standard output, not to fort.1.
  std::string out;  // the one line on standard output
  // The host count and config status are checked after the mycomp line is logged; the nproc range
  // is checked before fort.1 exists.
  bool logs_hosts;  // whether the mycomp line was written before the refusal
};

// `{abc, 0, 33}` is status 0 with 33 hosts reported; `{abc, -14}` and `{abc, -2}` are config
// statuses with the count taken from the names.
const refusal_case refusal_cases[] = {
    {"33 hosts", {abc, 0, 33}, 12,
     " ERROR x_sp_c: more hosts than the table holds (32), nhost=" + int_item(33) + "\n", true},
    {"no machine to ask", {abc, -14}, 12,
     " ERROR x_sp_c: no PVM virtual machine is running; start one with pvm\n", true},
    {"the host table cannot be had", {abc, -2}, 12, " ERROR x_sp_c: pvm_config failed, code=" + int_item(-2) + "\n",
     true},
    {"201 tasks", {abc}, 201, " ERROR x_sp_c: nproc outside 0 to 200, nproc=" + int_item(201) + "\n", false},
    {"a negative number of tasks", {abc}, -1, " ERROR x_sp_c: nproc outside 0 to 200, nproc=" + int_item(-1) + "\n",
     false},
};

TEST(SpawnFailure, WhatTheTablesCannotHoldIsRefusedBeforeAnyStart) {
  for (const refusal_case& c : refusal_cases) {
    SCOPED_TRACE(c.title);
    // Every case uses the master name "alpha" and 0, 1 for start and shift, so only the machine
    // and the task count vary.
    const spawn_run run = run_spawner(c.machine, "alpha", "vx", c.nproc, 0, 1);
    EXPECT_EQ(run.end.exit_status, 1);
    EXPECT_EQ(run.end.out, c.out);
    // Nothing is started, killed or left, whatever the refusal.
    EXPECT_EQ(run.events, std::vector<std::string>{}) << "nothing started, killed or left";
    // Only the mycomp line, or no fort.1 at all, whichever the case says.
    EXPECT_EQ(run.log, c.logs_hosts ? mycomp_line("alpha") : "<fort.1 does not exist>");
  }
}

TEST(SpawnFailure, WithNoVirtualMachineRunningTheRealHostTableIsRefusedWithHowToStartOne) {
  scratch_dir dir;
  // No platform is installed in this child, so x_sp_c goes to the library with these settings,
  // which name a daemon directory that holds no daemon.
  const child_end end = run_in_child(dir, [&] {
    // A daemon directory that holds no daemon: the library finds no machine to join.
    ::setenv("PVM_TMP", dir.path().c_str(), 1);
    ::setenv("PVM_VMID", "no-machine-here", 1);
    ::setenv("PVM_ALLOW_ROOT", "yes", 1);
    // No hostname source or platform is installed here, unlike run_spawner.
    communicate::x_sp_c("vx", 12, 0, 1);
  });
  EXPECT_EQ(end.exit_status, 1);
  // The same message the fake's -14 status produces.
  EXPECT_EQ(end.out, " ERROR x_sp_c: no PVM virtual machine is running; start one with pvm\n");
}

// ---- cmpshft on its own ---------------------------------------------------------------

communicate::host_list list_of(const std::vector<std::string>& names) {
  communicate::host_list list;
  // Only the leading entries are filled; the others keep their default, which the shift test reads
  // as "".
  for (std::size_t i = 0; i < names.size(); ++i) list[i].assign(names[i]);
  return list;
}

std::vector<std::string> names_of(const communicate::host_list& list, std::size_t count) {
  std::vector<std::string> names;
  // `count` may stop short of the list's capacity.
  for (std::size_t i = 0; i < count; ++i) names.push_back(list[i].str());
  return names;
}

// Each case rotates the first ncomp entries left by ishft mod ncomp. For example, ishft 2 with
// ncomp 3 turns a b c into c a b, and ishft 7 acts as 1. An ncomp of 1 or 0 leaves the list as it
// was.
TEST(Cmpshft, RotatesOnlyTheLeadingEntriesLeftWrappingPastTheStart) {
  struct shift_case {
    std::int32_t ishft, ncomp;
    std::vector<std::string> after;
  };
  const std::vector<std::string> before = {"a", "b", "c", "d", "e"};
  const shift_case table[] = {
      {0, 3, {"a", "b", "c", "d", "e"}}, {1, 3, {"b", "c", "a", "d", "e"}}, {2, 3, {"c", "a", "b", "d", "e"}},
      {3, 3, {"a", "b", "c", "d", "e"}}, {7, 3, {"b", "c", "a", "d", "e"}}, {1, 5, {"b", "c", "d", "e", "a"}},
      {1, 1, {"a", "b", "c", "d", "e"}}, {1, 0, {"a", "b", "c", "d", "e"}},
  };
  for (const shift_case& c : table) {
    SCOPED_TRACE("ishft " + std::to_string(c.ishft) + " ncomp " + std::to_string(c.ncomp));
    communicate::host_list list = list_of(before);
    communicate::cmpshft(list, c.ishft, c.ncomp);
    EXPECT_EQ(names_of(list, 5), c.after);
    // Entry 5 was never filled, so it must still read "".
    EXPECT_EQ(list[5].str(), "") << "entries beyond ncomp stay as they were";
  }
}

TEST(Cmpshft, ACountBeyondTheListRotatesTheWholeListAndNoMore) {
  std::vector<std::string> names;
  for (int i = 1; i <= 32; ++i) names.push_back("h" + std::to_string(i));
  communicate::host_list list = list_of(names);
  // A count of 40 acts as the list's 32 entries: one place left over all 32, so h2 leads and h1
  // ends up last.
  communicate::cmpshft(list, 1, 40);
  EXPECT_EQ(list[0].str(), "h2");
  EXPECT_EQ(list[31].str(), "h1");
}

TEST(Cmpshft, ANegativeShiftLogsAndStops) {
  scratch_dir dir;
  // A negative shift stops the process, so the call runs in a child.
  const child_end end = run_in_child(dir, [] {
    communicate::host_list list = list_of({"a", "b"});
    communicate::cmpshft(list, -1, 2);
  });
  EXPECT_EQ(end.exit_status, 1);
  // fort.1 holds only the error line, since cmpshft alone logs nothing else.
  EXPECT_EQ(dir.read("fort.1"), " ERROR: x_sp_c ishft < 0\n");
}

}  // namespace
