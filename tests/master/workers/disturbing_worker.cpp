// A worker for the tests that disturb a run, built as `vx` into ep/disturbing. It answers
// as the other test workers do (first result 1000 * first real + second real, second
// result the sum of the reals), and the variable FARM_TEST_DISTURB (exported to it by the
// test) says what else it does:
//
//   slow              every job takes 200 ms; at its first job the worker leaves a file
//                     "started_<index>" holding its task identifier and process id in
//                     its log directory, so a test knows it holds a job and whom to kill
//   stuck             as slow, but every job takes 60 s
//   hand-off          every worker but 3 answers its first job at once and leaves a file
//                     "answered_<index>"; worker 3 ends, without a word, holding its first
//                     job once all the others have answered theirs
//   late              worker 3 ends, without a word, at its first job; worker 0 sends a
//                     result named after worker 3 before it answers its first job of the
//                     second generation (a vector whose first real is 1 in a two-generation
//                     run), as a result sent just before an end and read after it would come
//   answer-and-end    every worker answers its first job and ends at once, without leaving
//                     the virtual machine, so that the daemon's report of its end may
//                     overtake its answer on a direct link
//   sleeper           as slow, but worker 3 never answers its first job: it sleeps on,
//                     alive, until it is killed
//   poison            every worker ends, without a word, at the job of candidate (3, 5)
//                     (a vector whose first two reals are 3 and 5), as a worker that
//                     crashes on one particular input would; the others answer at once
//   malformed:<kind>  worker 0 answers its first job with a message of that kind instead
//                     (see send_malformed), then goes on as usual
//   hold:<t>:<k>      a job whose candidate is (t, d) with d above k is never answered: the
//                     worker holds it until its master is gone, then ends; so a master can
//                     be killed with a generation's first k results in and no more
//   count-3-last      every answer in the last generation (a vector whose first real is
//                     1) carries 3 reals: the two above, then a zero
//   odd-count:<n>     every worker but 3 answers its first job at once and leaves a file
//                     "answered_<index>"; worker 3 answers its first job with n reals (the
//                     two above as far as they go, then zeros) once all the others have
//                     answered theirs
//   hold-once:<t>:<d>[:<ms>]
//                     the first worker to get the job of candidate (t, d) leaves a file
//                     "holding_<t>_<d>" holding its task identifier and process id and
//                     sleeps, alive, until it is killed or its master is gone; the second
//                     leaves "copying_<t>_<d>" the same way and answers after ms
//                     milliseconds (default 0); every later one answers at once
//   slow-host:<host>:<ms>:<factor>
//                     every job takes ms milliseconds, factor times as long on the host
//                     named <host>
//   timed-by-density:<ms>
//                     the job of a candidate of density row d takes ms * ((7 d) mod 12)
//                     milliseconds: candidates 1 to 12 take 0 to 11 times ms, in an order
//                     of no pattern
//
// With FARM_TEST_COUNT_JOBS set (exported too), every job a worker answers adds a line
// "t d" to "evaluated_<index>_<task>" in its log directory: the first two reals of the
// job's vector, which are the candidate's temperature and density rows on the test tables.
// And the stop notice leaves a file "stopped_<task>" holding the worker's index, the count
// of its task list and its host: what a worker knows of the pool it is in.

#include <fcntl.h>
#include <pvm3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <span>
#include <string>
#include <sstream>
#include <string_view>
#include <vector>

#include "communicate/process_table.hpp"
#include "communicate/routing.hpp"
#include "communicate/state.hpp"
#include "communicate/worker_messaging.hpp"
#include "communicate/worker_startup.hpp"
#include "textio/textio.hpp"

namespace {

using namespace communicate;

constexpr std::int32_t task_list_tag = 1;
constexpr std::int32_t work_tag = 2;
constexpr std::int32_t stray_tag = 99;  // no part of the conversation uses it

std::string disturbance() {
  const char* value = std::getenv("FARM_TEST_DISTURB");
  return value ? value : "";
}

void answer_job(std::int32_t count = 2) {
  const auto vector = std::span<const double>(r8_frm_p).first(static_cast<std::size_t>(rcv_p));
  std::fill(r8_frm_c.begin(), r8_frm_c.begin() + std::max(count, 2), 0.0);
  r8_frm_c[0] = 1000.0 * vector[0] + vector[1];
  r8_frm_c[1] = std::accumulate(vector.begin(), vector.end(), 0.0);
  snd_p = count;
  x_sdat_p(work_tag);
}

// A file of the log directory that a test reads as soon as it is there: written under
// another name first, so that the reader finds it whole or not at all.
void leave_whole_file(const std::string& name, const std::string& text) {
  const std::filesystem::path dir(std::getenv("FARM_LOGDIR"));
  const std::filesystem::path partial = dir / ("." + name);
  std::ofstream(partial) << text;
  std::filesystem::rename(partial, dir / name);
}

void leave_start_file() {
  leave_whole_file("started_" + std::to_string(me), std::to_string(mytid) + ' ' + std::to_string(::getpid()) + '\n');
}

std::filesystem::path marker(const std::string& name) { return std::filesystem::path(std::getenv("FARM_LOGDIR")) / name; }

// The candidate of a job on the test tables: its rows are the vector's first two reals.
bool held(const std::string& what) {
  constexpr std::string_view prefix = "hold:";
  if (!what.starts_with(prefix)) return false;
  const std::string rest = what.substr(prefix.size());
  const double t = std::stod(rest);
  const double k = std::stod(rest.substr(rest.find(':') + 1));
  return r8_frm_p[0] == t && r8_frm_p[1] > k;
}

[[noreturn]] void hold_until_master_is_gone() {
  while (pvm_pstat(mptid) == PvmOk) ::usleep(10000);
  std::_Exit(0);
}

bool counting_jobs() { return std::getenv("FARM_TEST_COUNT_JOBS") != nullptr; }

void note_evaluated() {
  if (!counting_jobs()) return;
  std::ofstream(marker("evaluated_" + std::to_string(me) + "_" + std::to_string(mytid)), std::ios::app)
      << r8_frm_p[0] << ' ' << r8_frm_p[1] << '\n';
}

void note_stopped() {
  if (!counting_jobs()) return;
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  leave_whole_file("stopped_" + std::to_string(mytid),
                   std::to_string(me) + ' ' + std::to_string(get_nproc("vx")) + ' ' + host + '\n');
}

// The fields of a disturbance after its prefix: "hold-once:1:5:300" gives 1, 5, 300.
std::vector<std::string> fields_after(const std::string& what, std::string_view prefix) {
  std::vector<std::string> fields;
  std::istringstream rest(what.substr(prefix.size()));
  for (std::string field; std::getline(rest, field, ':');) fields.push_back(field);
  return fields;
}

// Leaves the marker "<name>" with this task's identifier and process id, if no worker has
// made it before: exactly one worker makes each.
bool made_first(const std::string& name) {
  const int fd = ::open(marker(name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  const std::string line = std::to_string(mytid) + ' ' + std::to_string(::getpid()) + '\n';
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
  return true;
}

// The first worker to take the candidate's job holds it; the second (a copy of the job,
// or the job handed on) answers it after a while; later ones at once.
void take_job_held_once(const std::string& what) {
  constexpr std::string_view prefix = "hold-once:";
  if (!what.starts_with(prefix)) return;
  const std::vector<std::string> f = fields_after(what, prefix);
  if (r8_frm_p[0] != std::stod(f.at(0)) || r8_frm_p[1] != std::stod(f.at(1))) return;
  const std::string candidate = f[0] + "_" + f[1];
  if (made_first("holding_" + candidate)) hold_until_master_is_gone();
  if (made_first("copying_" + candidate) && f.size() > 2) ::usleep(1000 * static_cast<useconds_t>(std::stoi(f[2])));
}

void sleep_by_density(const std::string& what) {
  constexpr std::string_view prefix = "timed-by-density:";
  if (!what.starts_with(prefix)) return;
  const int d = static_cast<int>(r8_frm_p[1]);
  ::usleep(1000 * static_cast<useconds_t>(std::stoi(fields_after(what, prefix).at(0)) * ((7 * d) % 12)));
}

// slow-host: every job sleeps, longer on the one slow host.
void sleep_as_the_host_says(const std::string& what) {
  constexpr std::string_view prefix = "slow-host:";
  if (!what.starts_with(prefix)) return;
  const std::vector<std::string> f = fields_after(what, prefix);
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const int ms = std::stoi(f.at(1)) * (f.at(0) == host ? std::stoi(f.at(2)) : 1);
  ::usleep(1000 * static_cast<useconds_t>(ms));
}

void leave_answered_file() { std::ofstream(marker("answered_" + std::to_string(me))) << "answered\n"; }

void wait_for_every_other_answer() {
  const int pool_size = get_nproc("vx");
  for (;;) {
    int answered = 0;
    for (int w = 0; w < pool_size; ++w) answered += std::filesystem::exists(marker("answered_" + std::to_string(w)));
    if (answered == pool_size - 1) return;
    ::usleep(2000);
  }
}

// On the daemon's route the answer goes through the worker's daemon, which forgets what a
// task sent when it reaps the task before reading it; one round trip to the daemon makes
// sure the answer is on its way first. On direct links nothing waits.
[[noreturn]] void end_right_after_answer() {
  if (get_route() == route::daemon) {
    int hosts = 0, archs = 0;
    pvmhostinfo* table = nullptr;
    pvm_config(&hosts, &archs, &table);
  }
  std::_Exit(0);
}

void send_result_named(std::int32_t index) {
  const std::int32_t own = me;
  me = index;
  answer_job();
  me = own;
}

void pack_ints(std::initializer_list<int> values) {
  for (int v : values) pvm_pkint(&v, 1, 1);
}

void pack_reals(int n) {
  for (int i = 0; i < n; ++i) {
    double v = 1.5 * i;
    pvm_pkdouble(&v, 1, 1);
  }
}

// The malformed answers a master can be sent in place of a result.
void send_malformed(std::string_view kind) {
  pvm_initsend(PvmDataDefault);
  std::int32_t tag = work_tag;
  if (kind == "negative-count") {
    pack_ints({me, -5});
  } else if (kind == "huge-count") {
    pack_ints({me, 2147483647});
  } else if (kind == "short") {  // says 20 reals, holds 3
    pack_ints({me, 20});
    pack_reals(3);
  } else if (kind == "integers-for-reals") {  // two integers where two reals belong
    pack_ints({me, 2, 7, 8});
  } else if (kind == "no-count") {
    pack_ints({me});
  } else if (kind == "empty") {
  } else if (kind == "index-of-no-job") {
    pack_ints({40, 2});
    pack_reals(2);
  } else if (kind == "stray-tag") {  // a well-formed result, on a tag the queue must leave alone
    pack_ints({me, 2});
    pack_reals(2);
    tag = stray_tag;
  }
  pvm_send(mptid, tag);
}

}  // namespace

int main() {
  myinit("vx", "master", "FARM_LOGDIR");
  x_rtids_p(task_list_tag, "vx");
  const std::string what = disturbance();
  const bool slow = what == "slow" || what == "stuck" || what == "sleeper";
  const std::string_view malformed_prefix = "malformed:";
  const bool malformed = what.starts_with(malformed_prefix) && me == 0;
  const std::string_view odd_count_prefix = "odd-count:";
  const bool odd_count = what.starts_with(odd_count_prefix);
  bool first_job = true;
  bool late_result_sent = false;

  for (;;) {
    std::int32_t istat = 0;
    x_rdat_p(work_tag, istat);
    if (istat == 0) {
      note_stopped();
      break;
    }
    take_job_held_once(what);
    sleep_as_the_host_says(what);
    sleep_by_density(what);
    if (slow) {
      if (first_job) leave_start_file();
      ::usleep(what == "stuck" ? 60000000 : 200000);
    }
    if (what == "sleeper" && me == 3) {
      for (;;) ::pause();
    }
    if (what == "poison" && r8_frm_p[0] == 3.0 && r8_frm_p[1] == 5.0) std::_Exit(1);
    if (what == "hand-off" && me == 3) {
      wait_for_every_other_answer();
      std::_Exit(1);
    }
    if (what == "late" && me == 3) std::_Exit(1);
    if (held(what)) hold_until_master_is_gone();
    if (what == "count-3-last" && r8_frm_p[0] == 1.0) {
      answer_job(3);
      continue;
    }
    if (odd_count && first_job && me == 3) {
      wait_for_every_other_answer();
      answer_job(std::stoi(what.substr(odd_count_prefix.size())));
      first_job = false;
      continue;
    }
    if (what == "late" && me == 0 && !late_result_sent && r8_frm_p[0] == 1.0) {
      send_result_named(3);
      late_result_sent = true;
    }
    if (malformed && first_job) {
      const std::string_view kind = std::string_view(what).substr(malformed_prefix.size());
      send_malformed(kind);
      if (kind != "stray-tag") {
        first_job = false;
        continue;
      }
    }
    // Noted before the answer: the master may end as soon as the last answer is in, and
    // the notes are read right after it ends.
    note_evaluated();
    answer_job();
    if (what == "answer-and-end") end_right_after_answer();
    if ((what == "hand-off" || odd_count) && first_job) leave_answered_file();
    first_job = false;
  }
  pvm_exit();
  textio::stop(0);
}
