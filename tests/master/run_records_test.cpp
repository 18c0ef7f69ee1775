// What a run shows of itself on request, checked on a real virtual machine: the record of
// every evaluation (--jobs), the trace (--trace), the summary and the progress line on a
// real pseudo-terminal. None of it may change standard output, fort.10 or fort.1: the
// progress line is cleared before any other line reaches its terminal, and a record that
// cannot be written (/dev/full, a file system that fills) is one line on standard error
// and a non-zero end, costing the report nothing. Run on
// one host and on three (scripts/vhosts); the hosts expected of each worker come from the
// spawner's own lines in fort.1, one "prmhost(1)=" line per start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <set>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_run.hpp"
#include "support/expected_run.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"
#include "support/small_disk.hpp"
#include "support/terminal_run.hpp"
#include "support/worker_logs.hpp"

namespace {

using namespace farm_test;
using namespace master_test;
using nlohmann::json;

constexpr int generations = 2;
constexpr int population = 30;

struct run_end {
  int exit_status = -1;
  std::string out, err, report_file, log;
};

void prepare(const scratch_dir& dir) {
  send_worker_logs_to(dir);
  ::setenv("FARM_TEST_DISTURB", "slow", 1);
  ::setenv("PVM_EXPORT", "FARM_LOGDIR:FARM_TEST_DISTURB", 1);
  dir.write("seq_t.in", table_text());
  dir.write("seq_d.in", table_text());
}

std::vector<std::string> master_args(const std::vector<std::string>& options) {
  std::vector<std::string> args{"--generations", std::to_string(generations), "--population",
                                std::to_string(population)};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

started_program start_master(const scratch_dir& dir, const std::vector<std::string>& options) {
  return start_program(dir, MASTER_PROGRAM, master_args(options));
}

run_end wait_for(const scratch_dir& dir, started_program master) {
  const child_end end = wait_for_program(dir, master);
  return {end.exit_status, end.out, end.err, dir.read("fort.10"), dir.read("fort.1")};
}

run_end run(const std::vector<std::string>& options) {
  scratch_dir dir;
  prepare(dir);
  return wait_for(dir, start_master(dir, options));
}

// A worker's process once it holds its first job, waiting up to 30 s.
pid_t wait_for_worker(const scratch_dir& dir, int w) {
  const std::string name = dir.file("logs/started_" + std::to_string(w));
  for (int attempt = 0; attempt < 3000; ++attempt) {
    std::ifstream file(name);
    int tid = 0;
    pid_t pid = -1;
    if (file >> tid >> pid) return pid;
    ::usleep(10000);
  }
  return -1;
}

// The host of every start, in the order of the starts, from the spawner's log lines.
std::vector<std::string> started_hosts(const std::string& log) {
  std::vector<std::string> hosts;
  const std::string head = " prmhost(1)= ";
  for (const std::string& line : lines_of(log)) {
    if (!line.starts_with(head)) continue;
    std::string host = line.substr(head.size());
    host.erase(host.find_last_not_of(' ') + 1);
    hosts.push_back(host);
  }
  return hosts;
}

std::vector<json> records_of(const std::string& text) {
  std::vector<json> records;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) records.push_back(json::parse(line));
  return records;
}

std::vector<json> of_kind(const std::vector<json>& records, const std::string& event) {
  std::vector<json> found;
  for (const json& r : records) {
    if (r.at("event") == event) found.push_back(r);
  }
  return found;
}

// The test workers' answer for candidate (t, d), from the test tables: row r holds
// r, r+1, ..., r+9, wrapping past 200.
std::vector<double> answer_for(int t, int d) {
  std::vector<double> vector;
  for (int k = 1; k <= 10; ++k) {
    vector.push_back((t + k - 2) % 200 + 1);
    vector.push_back((d + k - 2) % 200 + 1);
  }
  return {1000.0 * vector[0] + vector[1], std::accumulate(vector.begin(), vector.end(), 0.0)};
}

// Every candidate of every generation once, with its indices, its answer, its worker's
// host and sensible times. Returns the evaluations.
std::vector<json> expect_every_evaluation_once(const std::vector<json>& records, const std::string& log) {
  const std::vector<std::string> hosts = started_hosts(log);
  EXPECT_EQ(hosts.size(), static_cast<std::size_t>(pool_size)) << log;
  const std::vector<json> starts = of_kind(records, "worker_start");
  EXPECT_EQ(starts.size(), static_cast<std::size_t>(pool_size));
  for (const json& s : starts) EXPECT_EQ(s.at("host"), hosts.at(s.at("worker").get<std::size_t>())) << s;

  const std::vector<json> evaluations = of_kind(records, "evaluation");
  std::map<std::pair<int, int>, int> seen;
  for (const json& e : evaluations) {
    const int g = e.at("generation"), k = e.at("candidate");
    ++seen[{g, k}];
    const int t = g;  // the master pairs temperature row g with density rows 1 to P
    EXPECT_EQ(e.at("temperature_index"), t) << e;
    EXPECT_EQ(e.at("density_index"), k) << e;
    EXPECT_EQ(e.at("values").get<std::vector<double>>(), answer_for(t, k)) << e;
    EXPECT_EQ(e.at("host"), hosts.at(e.at("worker").get<std::size_t>())) << e;
    EXPECT_LT(e.at("sent_us").get<long long>(), e.at("received_us").get<long long>()) << e;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(generations * population));
  for (const auto& [candidate, times] : seen) EXPECT_EQ(times, 1) << candidate.first << " " << candidate.second;
  return evaluations;
}

TEST(RunRecords, OptionsLeaveStandardOutputAndTheFilesAlone) {
  const run_end plain = run({});
  scratch_dir dir;
  prepare(dir);
  const run_end observed = wait_for(dir, start_master(dir, {"--jobs", "jobs.jsonl", "--trace", "trace.json", "--summary"}));
  ASSERT_EQ(plain.exit_status, 0) << plain.out;
  ASSERT_EQ(observed.exit_status, 0) << observed.out << observed.err;
  EXPECT_EQ(observed.out, plain.out);
  EXPECT_EQ(observed.report_file, plain.report_file);
  EXPECT_EQ(observed.log, plain.log);
  EXPECT_EQ(plain.err, "");
  EXPECT_TRUE(observed.err.starts_with("summary: ")) << observed.err;
  const std::vector<json> evaluations = expect_every_evaluation_once(records_of(dir.read("jobs.jsonl")), observed.log);
  for (const json& e : evaluations) EXPECT_FALSE(e.at("handed_on").get<bool>()) << e;

  // The summary's line of each host: its workers and its evaluations, as the record
  // and the spawner's lines count them.
  const std::vector<std::string> hosts = started_hosts(plain.log);
  for (const std::string& host : std::set<std::string>(hosts.begin(), hosts.end())) {
    long evaluated = 0;
    for (const json& e : evaluations) evaluated += e.at("host") == host ? 1 : 0;
    const auto workers = std::count(hosts.begin(), hosts.end(), host);
    const std::size_t at = observed.err.find("\n  " + host + " ");
    ASSERT_NE(at, std::string::npos) << host << "\n" << observed.err;
    std::istringstream line(observed.err.substr(at + host.size() + 3));
    long shown_workers = -1, shown_evaluations = -1;
    line >> shown_workers >> shown_evaluations;
    EXPECT_EQ(shown_workers, workers) << observed.err;
    EXPECT_EQ(shown_evaluations, evaluated) << observed.err;
  }
}

TEST(RunRecords, AKilledWorkersJobIsRecordedOnceAsHandedOnInTheRecordAndTheTrace) {
  scratch_dir dir;
  prepare(dir);
  const started_program master = start_master(dir, {"--jobs", "jobs.jsonl", "--trace", "trace.json"});
  const pid_t victim = wait_for_worker(dir, 3);
  ASSERT_GT(victim, 0) << "worker 3 never started a job";
  ::kill(victim, SIGKILL);
  const run_end end = wait_for(dir, master);
  ASSERT_EQ(end.exit_status, 0) << end.out << end.err;

  const std::vector<json> records = records_of(dir.read("jobs.jsonl"));
  const std::vector<json> evaluations = expect_every_evaluation_once(records, end.log);
  std::vector<json> handed_on;
  for (const json& e : evaluations) {
    if (e.at("handed_on").get<bool>()) handed_on.push_back(e);
  }
  ASSERT_EQ(handed_on.size(), 1u);
  EXPECT_NE(handed_on[0].at("worker"), 3);
  const std::vector<json> ends = of_kind(records, "worker_end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].at("worker"), 3);
  EXPECT_EQ(ends[0].at("job_handed_back"), handed_on[0].at("candidate"));
  EXPECT_EQ(ends[0].at("generation"), handed_on[0].at("generation"));
  EXPECT_LT(ends[0].at("job_sent_us").get<long long>(), ends[0].at("at_us").get<long long>());

  const json trace = json::parse(dir.read("trace.json"));
  ASSERT_TRUE(trace.is_array());
  std::map<std::string, int> count;
  std::set<int> processes_named;
  for (const json& event : trace) {
    const std::string phase = event.at("ph");
    if (phase == "X") ++count[event.at("cat").get<std::string>()];
    if (phase == "i") ++count[event.at("name").get<std::string>().substr(0, 8)];
    if (phase == "M" && event.at("name") == "thread_name") ++count["thread"];
    if (phase == "M" && event.at("name") == "process_name") processes_named.insert(event.at("pid").get<int>());
  }
  EXPECT_EQ(count["evaluation"], generations * population);
  EXPECT_EQ(count["lost"], 1);  // worker 3's attempt, up to its end
  EXPECT_EQ(count["thread"], pool_size);
  EXPECT_EQ(count["worker s"], pool_size);  // worker start
  EXPECT_EQ(count["worker e"], 1);          // worker end
  EXPECT_EQ(count["hand-on:"], 1);
  const std::vector<std::string> hosts = started_hosts(end.log);
  // One process per host, and one for what belongs to no host.
  EXPECT_EQ(processes_named.size(), std::set<std::string>(hosts.begin(), hosts.end()).size() + 1);

  // The picture of the run, in both formats.
  for (const std::string picture : {"timeline.png", "timeline.svg"}) {
    const std::string command = std::string(TIMELINE_SCRIPT) + " " + dir.file("jobs.jsonl") + " -o " + dir.file(picture);
    EXPECT_EQ(std::system(command.c_str()), 0) << picture;
  }
  EXPECT_TRUE(dir.read("timeline.png").starts_with("\x89PNG\r\n")) << "no PNG";
  EXPECT_NE(dir.read("timeline.svg").find("<svg"), std::string::npos) << "no SVG";
}

TEST(RunRecords, ARunThatStopsKeepsItsRecordAndItsTraceWhole) {
  scratch_dir dir;
  prepare(dir);
  const started_program master = start_master(dir, {"--jobs", "jobs.jsonl", "--trace", "trace.json"});
  // Every worker killed in its first job: the master stops with "no worker left".
  std::vector<pid_t> workers;
  for (int w = 0; w < pool_size; ++w) {
    const pid_t pid = wait_for_worker(dir, w);
    ASSERT_GT(pid, 0) << "worker " << w << " never started a job";
    workers.push_back(pid);
  }
  for (const pid_t pid : workers) ::kill(pid, SIGKILL);
  const run_end end = wait_for(dir, master);
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_NE(end.out.find(" ERROR x_cque_c: no worker left, results missing="), std::string::npos) << end.out;

  const std::vector<json> records = records_of(dir.read("jobs.jsonl"));
  EXPECT_EQ(of_kind(records, "worker_start").size(), static_cast<std::size_t>(pool_size));
  const std::vector<json> ends = of_kind(records, "worker_end");
  EXPECT_EQ(ends.size(), static_cast<std::size_t>(pool_size));
  for (const json& e : ends) EXPECT_FALSE(e.at("job_handed_back").is_null()) << e;
  EXPECT_TRUE(json::parse(dir.read("trace.json")).is_array());
}

// The master runs inside `script`, which gives it a pseudo-terminal for standard error;
// standard output goes to a file, as it would from a user's shell.
TEST(RunRecords, TheProgressLineShowsOnATerminalOnly) {
  const run_end plain = run({});
  scratch_dir dir;
  prepare(dir);
  std::string command = "cd " + dir.path().string() + " && script -qec '";
  command += std::string(MASTER_PROGRAM) + " ";
  for (const std::string& a : master_args({})) command += a + " ";
  command += ">master.out' typescript </dev/null >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string terminal = dir.read("typescript");
  EXPECT_NE(terminal.find("\rgeneration 1/2  "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find(" done  12/12 workers  "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("\rgeneration 2/2  "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("\r\x1b[K"), std::string::npos) << terminal;
  EXPECT_EQ(dir.read("master.out"), plain.out);
  EXPECT_EQ(dir.read("fort.10"), plain.report_file);
  EXPECT_EQ(dir.read("fort.1"), plain.log);
}

// ---- the progress line and every other line on one terminal ------------------------------

// The progress line has been drawn once the terminal shows it.
bool progress_drawn(const std::string& so_far) { return so_far.find("\rgeneration 1/2  ") != std::string::npos; }

// No row of the screen holds what is left of a progress line.
void expect_no_progress_left(const std::vector<std::string>& rows) {
  for (const std::string& row : rows) EXPECT_EQ(row.find(" workers  "), std::string::npos) << "row: " << row;
}

std::string screen_text(const std::vector<std::string>& rows) {
  std::string text;
  for (std::size_t r = 0; r + 1 < rows.size(); ++r) text += rows[r] + "\n";
  return text + rows.back();
}

// Standard output and standard error on one terminal, the progress line redrawn ten times
// a second from its own thread: the report's lines, written while it is drawn, each
// begin a row of their own, and when the run ends nothing of it is left.
TEST(ProgressLine, IsClearedBeforeEveryLineOfTheReport) {
  scratch_dir dir;
  prepare(dir);
  const terminal_end end = run_on_terminal(dir, MASTER_PROGRAM, master_args({}));
  EXPECT_EQ(end.exit_status, 0);
  ASSERT_TRUE(progress_drawn(end.bytes)) << "the progress line was never drawn";
  const std::vector<std::string> rows = screen_rows(end.bytes);
  expect_no_progress_left(rows);
  EXPECT_EQ(rows.back(), "");  // where the cursor stands when the run has ended
  EXPECT_EQ(after_table_echo(screen_text(rows)), expected_master_run(generations, population, pool_size).report_out);
}

// The interruption's line, written by the master's thread while the progress line is on
// the terminal, begins a row of its own and is the last one.
TEST(ProgressLine, IsClearedBeforeTheInterruptionsLine) {
  scratch_dir dir;
  prepare(dir);
  terminal_request interrupt;
  interrupt.while_running = [](pid_t master, int&, const std::string& so_far) {
    if (!progress_drawn(so_far)) return false;
    ::kill(master, SIGINT);
    return true;
  };
  const terminal_end end = run_on_terminal(dir, MASTER_PROGRAM, master_args({}), interrupt);
  EXPECT_EQ(end.exit_status, 128 + SIGINT);
  std::vector<std::string> rows = screen_rows(end.bytes);
  expect_no_progress_left(rows);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.back(), "");
  EXPECT_EQ(rows[rows.size() - 2], " ERROR x_cque_c: interrupted by signal=" + int_item(SIGINT));
}

// Standard output into a reader that goes away while the progress line is drawn (as with
// `master | head`): the line that says so begins a row of its own on the terminal.
TEST(ProgressLine, IsClearedBeforeAFailingOutputsLine) {
  scratch_dir dir;
  prepare(dir);
  terminal_request reader_goes_away;
  reader_goes_away.stdout_to_pipe = true;
  reader_goes_away.while_running = [](pid_t, int& pipe_reader, const std::string& so_far) {
    if (!progress_drawn(so_far)) return false;
    ::close(pipe_reader);
    pipe_reader = -1;
    return true;
  };
  const terminal_end end = run_on_terminal(dir, MASTER_PROGRAM, master_args({}), reader_goes_away);
  EXPECT_EQ(end.exit_status, 1);
  const std::vector<std::string> rows = screen_rows(end.bytes);
  expect_no_progress_left(rows);
  EXPECT_EQ(screen_text(rows), "cannot write standard output for unit 6: Broken pipe\n");
  EXPECT_EQ(dir.read("fort.10"), expected_master_run(generations, population, pool_size).report_file);
}

// ---- records where they fail or where a live reader takes them ---------------------------

void expect_whole_report(const scratch_dir& dir, const child_end& end) {
  const expected_run expected = expected_master_run(generations, population, pool_size);
  EXPECT_EQ(after_table_echo(end.out), expected.report_out);
  EXPECT_EQ(dir.read("fort.10"), expected.report_file);
}

// A live reader at the other end of a FIFO: the record is read as it is written, by
// another process, and holds every evaluation.
TEST(RecordOutputs, AJobsRecordStreamsIntoAFifoReadByAnotherProcess) {
  scratch_dir dir;
  prepare(dir);
  ASSERT_EQ(::mkfifo(dir.file("jobs.pipe").c_str(), 0600), 0);
  const std::string read_out = dir.file("read.jsonl");
  // The reader is a process of its own, started before the master: cat waits for the
  // master to open the FIFO, and reads until the master closes it.
  std::thread reader([&] { std::system(("cat " + dir.file("jobs.pipe") + " > " + read_out).c_str()); });
  const child_end end = run_program(dir, MASTER_PROGRAM, master_args({"--jobs", "jobs.pipe"}));
  reader.join();
  EXPECT_EQ(end.exit_status, 0) << end.err;
  EXPECT_EQ(end.err, "");
  expect_whole_report(dir, end);
  std::istringstream lines(dir.read("read.jsonl"));
  int evaluations = 0, starts = 0;
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json e = nlohmann::json::parse(line);
    evaluations += e.at("event") == "evaluation" ? 1 : 0;
    starts += e.at("event") == "worker_start" ? 1 : 0;
  }
  EXPECT_EQ(evaluations, generations * population);
  EXPECT_EQ(starts, pool_size);
}

TEST(RecordOutputs, ARecordThatCannotBeWrittenIsOneLineAndAFailingEnd) {
  struct failing_case {
    std::vector<std::string> options;
    std::string line;
  };
  const std::vector<failing_case> cases = {
      {{"--jobs", "/dev/full"}, "master: cannot write the jobs record /dev/full: No space left on device\n"},
      {{"--trace", "/dev/full"}, "master: cannot write the trace /dev/full: No space left on device\n"},
      {{"--jobs", "/dev/full", "--trace", "trace.json"},
       "master: cannot write the jobs record /dev/full: No space left on device\n"},
  };
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.options.front() + " " + c.options[1]);
    scratch_dir dir;
    prepare(dir);
    const child_end end = run_program(dir, MASTER_PROGRAM, master_args(c.options));
    EXPECT_EQ(end.exit_status, 1);
    EXPECT_EQ(end.err, c.line);
    expect_whole_report(dir, end);
    // The other record is whole all the same.
    if (c.options.size() > 2) {
      EXPECT_TRUE(nlohmann::json::parse(dir.read("trace.json")).is_array());
    }
  }
}

// A record on /dev/stdout while standard output is a file, as `master --jobs /dev/stdout >
// run.txt` makes it: the record shares the stream's open file, so its lines come between
// the report's lines, and neither overwrites the other.
TEST(RecordOutputs, ARecordOnStandardOutputWritesBetweenTheReportsLinesNotOverThem) {
  scratch_dir dir;
  prepare(dir);
  const child_end end = run_program(dir, MASTER_PROGRAM, master_args({"--jobs", "/dev/stdout"}));
  EXPECT_EQ(end.exit_status, 0) << end.err;
  std::string report;
  int evaluations = 0;
  for (const std::string& line : lines_of(end.out)) {
    if (!line.starts_with("{")) {
      report += line + "\n";
      continue;
    }
    evaluations += nlohmann::json::parse(line).at("event") == "evaluation" ? 1 : 0;
  }
  EXPECT_EQ(after_table_echo(report), expected_master_run(generations, population, pool_size).report_out);
  EXPECT_EQ(evaluations, generations * population);
}

// A file system that fills while the record is written: a tmpfs of one page, which
// the record of 60 evaluations overflows.
TEST(RecordOutputs, ARecordOnAFileSystemThatFillsIsOneLineAndAFailingEnd) {
  constexpr std::size_t small_disk_bytes = 4096;
  scratch_dir dir;
  prepare(dir);
  const std::vector<std::string> args = master_args({"--jobs", "small/jobs.jsonl"});
  const child_end end = run_in_child(dir, [&] {
    mount_small_disk("small", small_disk_bytes);
    std::vector<char*> argv{const_cast<char*>(MASTER_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(MASTER_PROGRAM, argv.data());
  });
  if (end.exit_status == no_mount_namespace) GTEST_SKIP() << end.err;
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_EQ(end.err, "master: cannot write the jobs record small/jobs.jsonl: No space left on device\n");
  expect_whole_report(dir, end);
}

}  // namespace
