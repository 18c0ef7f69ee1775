// Runs of the master with a journal on a real virtual machine: the master killed by
// SIGKILL in the middle of a generation, between generations, twice in a row, and its
// journal cut at every byte of its last records; each time the resumed run's standard
// output and report file are the undisturbed run's, computed from the rules, and its
// workers evaluate exactly the candidates the journal lacks. A journal of other tables or
// settings is refused before anything starts.
//
// The workers (ep/disturbing) hold the jobs of a chosen generation above a chosen
// candidate until their master is gone ("hold:t:k"), so a master is killed with a known
// part of a generation in its journal, and note every job they answer in their log
// directory, which is a new one for every run of the master.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "farm/journal_format.hpp"
#include "farm/journal_replay.hpp"
#include "support/child_run.hpp"
#include "support/expected_run.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"
#include "support/small_disk.hpp"

namespace {

using namespace farm_test;
using namespace master_test;
namespace fs = std::filesystem;

constexpr int generations = 3;
constexpr int population = 24;
const std::string journal_name = "run.journal";

// ---- a run of the master as a child process -------------------------------------------

struct master_end {
  int exit_status = -1;  // -1 when a signal ended it
  std::string out;
  std::string err;
  std::string report_file;
  std::string log;
};

struct run_request {
  std::string disturbance;  // what the workers of this run do besides answering
  std::string log_dir;      // where they log and note their jobs
  std::vector<std::string> options{"--journal", journal_name, "--resume"};
  int maxgen = generations;
  int popsize = population;
};

// The master's arguments for the request, with the workers' environment set for it.
std::vector<std::string> prepared_args(const scratch_dir& dir, const run_request& r) {
  ::setenv("FARM_LOGDIR", dir.file(r.log_dir).c_str(), 1);
  ::setenv("FARM_TEST_DISTURB", r.disturbance.c_str(), 1);
  ::setenv("FARM_TEST_COUNT_JOBS", "1", 1);
  ::setenv("PVM_EXPORT", "FARM_LOGDIR:FARM_TEST_DISTURB:FARM_TEST_COUNT_JOBS", 1);
  std::vector<std::string> args{"--generations", std::to_string(r.maxgen), "--population", std::to_string(r.popsize),
                                "--workers", std::to_string(pool_size)};
  args.insert(args.end(), r.options.begin(), r.options.end());
  return args;
}

started_program start_master(const scratch_dir& dir, const run_request& r) {
  return start_program(dir, MASTER_PROGRAM, prepared_args(dir, r));
}

// The run's end; its report file and log are taken away, so the next run starts without them.
master_end wait_for(const scratch_dir& dir, started_program master) {
  const child_end child = wait_for_program(dir, master);
  master_end end{child.exit_status, child.out, child.err, dir.read("fort.10"), dir.read("fort.1")};
  for (const char* name : {"fort.10", "fort.1"}) fs::remove(dir.path() / name);
  return end;
}

master_end run_to_end(const scratch_dir& dir, const run_request& r) { return wait_for(dir, start_master(dir, r)); }

// ---- the journal as the test sees it ---------------------------------------------------

std::vector<std::byte> journal_bytes(const scratch_dir& dir) {
  const std::string text = dir.read(journal_name);
  std::vector<std::byte> bytes(text.size());
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

int results_of_generation(const scratch_dir& dir, int g) {
  const farm::journal::replay_outcome read = farm::journal::read_journal(journal_bytes(dir));
  if (!read.taken || read.taken->generations.size() < static_cast<std::size_t>(g)) return 0;
  const auto& results = read.taken->generations[static_cast<std::size_t>(g - 1)].results;
  return static_cast<int>(std::count_if(results.begin(), results.end(), [](const auto& r) { return r.has_value(); }));
}

// Sends the master the signal once its journal holds `results` results of generation g
// (waiting up to 60 s); the workers hold the rest of that generation, so no more can come in.
master_end stop_when_journaled(const scratch_dir& dir, started_program master, int g, int results, int signal_number = SIGKILL) {
  for (int attempt = 0; attempt < 6000 && results_of_generation(dir, g) < results; ++attempt) ::usleep(10000);
  ::kill(master.pid, signal_number);
  return wait_for(dir, master);
}

// ---- what the workers of a run evaluated ------------------------------------------------


// Every job the workers of a run answered, from their notes.
std::multiset<candidate> evaluated_in(const scratch_dir& dir, const std::string& log_dir) {
  std::multiset<candidate> jobs;
  if (!fs::exists(dir.path() / log_dir)) return jobs;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.path() / log_dir)) {
    if (!e.path().filename().string().starts_with("evaluated_")) continue;
    std::ifstream notes(e.path());
    candidate c;
    while (notes >> c.first >> c.second) jobs.insert(c);
  }
  return jobs;
}

// Generation g of the master holds the candidates (g, d).
std::multiset<candidate> candidates_of(int g, int from_d, int to_d) {
  std::multiset<candidate> set;
  for (int d = from_d; d <= to_d; ++d) set.insert({g, d});
  return set;
}

std::multiset<candidate> joined(std::initializer_list<std::multiset<candidate>> parts) {
  std::multiset<candidate> all;
  for (const auto& p : parts) all.insert(p.begin(), p.end());
  return all;
}

// The evaluations a run's --jobs record holds, as (generation, temperature index, density
// index, candidate); the master's candidate k of generation g is (g, k).
std::multiset<std::array<int, 4>> recorded_evaluations(const scratch_dir& dir, const std::string& record) {
  std::multiset<std::array<int, 4>> seen;
  std::istringstream lines(dir.read(record));
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json e = nlohmann::json::parse(line);
    if (e.at("event") != "evaluation") continue;
    seen.insert({e.at("generation").get<int>(), e.at("temperature_index").get<int>(),
                 e.at("density_index").get<int>(), e.at("candidate").get<int>()});
  }
  return seen;
}

std::multiset<std::array<int, 4>> as_records(const std::multiset<candidate>& candidates) {
  std::multiset<std::array<int, 4>> records;
  for (const candidate& c : candidates) records.insert({c.first, c.first, c.second, c.second});
  return records;
}

// A run's --trace: the evaluation slices as (generation, candidate) from their arguments,
// and the names of the generations it marks done, in order.
struct traced_run {
  std::multiset<candidate> evaluations;
  std::vector<std::string> done;
};

traced_run traced(const scratch_dir& dir, const std::string& trace) {
  traced_run t;
  for (const nlohmann::json& e : nlohmann::json::parse(dir.read(trace))) {
    const std::string category = e.value("cat", "");
    if (category == "evaluation") {
      t.evaluations.insert({e.at("args").at("generation").get<int>(), e.at("args").at("candidate").get<int>()});
    }
    if (category == "generation") t.done.push_back(e.at("name").get<std::string>());
  }
  return t;
}

void expect_undisturbed_output(const master_end& end) {
  const expected_run expected = expected_master_run(generations, population, pool_size);
  EXPECT_EQ(end.exit_status, 0) << end.err;
  EXPECT_EQ(after_table_echo(end.out), expected.report_out);
  EXPECT_EQ(end.report_file, expected.report_file);
}

void prepare_tables(const scratch_dir& dir) {
  dir.write("seq_t.in", table_text());
  dir.write("seq_d.in", table_text());
}

// ---- the master killed, then resumed ------------------------------------------------------

// The master stopped with k results of the second generation journaled: by SIGKILL in the
// middle of it or before any of its results (between generations), or interrupted, which
// it notices although the journal has a thread of its own. The resumed run evaluates
// the second generation's candidates k+1 to P and the whole third generation.
TEST(ResumedRun, StoppedInTheSecondGenerationEvaluatesOnlyWhatTheJournalLacks) {
  struct stop_case {
    const char* what;
    int signal_number;
    int journaled;  // results of generation 2 in the journal when the signal comes
    int exit_status;
  };
  const std::vector<stop_case> cases{
      {"killed in the middle", SIGKILL, 10, -1},
      {"killed between generations", SIGKILL, 0, -1},
      {"interrupted", SIGINT, 7, 128 + SIGINT},
      {"terminated", SIGTERM, 3, 128 + SIGTERM},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    prepare_tables(dir);
    const std::string hold = "hold:2:" + std::to_string(c.journaled);
    const started_program first = start_master(dir, {hold, "logs1"});
    // With none of the second generation's results to wait for, the first one's complete.
    const master_end stopped =
        c.journaled == 0 ? stop_when_journaled(dir, first, 1, population, c.signal_number)
                         : stop_when_journaled(dir, first, 2, c.journaled, c.signal_number);
    EXPECT_EQ(stopped.exit_status, c.exit_status) << stopped.err;
    ASSERT_EQ(results_of_generation(dir, 2), c.journaled);

    run_request resume{"", "logs2"};
    resume.options.insert(resume.options.end(), {"--jobs", "resumed.jsonl", "--trace", "resumed.json"});
    const master_end resumed = run_to_end(dir, resume);
    expect_undisturbed_output(resumed);
    EXPECT_EQ(resumed.err, "");
    EXPECT_EQ(lines_holding(resumed.log, "journal resumed, results taken="), 1) << resumed.log;
    const auto lacked = joined({candidates_of(2, c.journaled + 1, population), candidates_of(3, 1, population)});
    EXPECT_EQ(evaluated_in(dir, "logs2"), lacked);
    // The record names each evaluation by the run's generation and candidate, not by the
    // queue's own count of the jobs it was given.
    EXPECT_EQ(recorded_evaluations(dir, "resumed.jsonl"), as_records(lacked));
    // So does the trace, which marks done the generations the resumed run queued.
    const traced_run trace = traced(dir, "resumed.json");
    EXPECT_EQ(trace.evaluations, lacked);
    EXPECT_EQ(trace.done, (std::vector<std::string>{"generation 2 done", "generation 3 done"}));
  }
}

TEST(ResumedRun, KilledTwiceInARow) {
  scratch_dir dir;
  prepare_tables(dir);
  stop_when_journaled(dir, start_master(dir, {"hold:2:5", "logs1"}), 2, 5);
  stop_when_journaled(dir, start_master(dir, {"hold:3:17", "logs2"}), 3, 17);
  EXPECT_EQ(evaluated_in(dir, "logs2"), joined({candidates_of(2, 6, population), candidates_of(3, 1, 17)}));

  const master_end resumed = run_to_end(dir, {"", "logs3"});
  expect_undisturbed_output(resumed);
  EXPECT_EQ(evaluated_in(dir, "logs3"), candidates_of(3, 18, population));
}

// ---- a journal of the first layout ----------------------------------------------------

namespace journal = farm::journal;

// The vector of the master's candidate (t, d) on the test tables: value p at position p,
// row r the positions r to r + 9, wrapping past 200; temperature and density interleaved.
std::vector<double> vector_of(int t, int d) {
  std::vector<double> v;
  for (int i = 0; i < 10; ++i) {
    v.push_back((t - 1 + i) % 200 + 1);
    v.push_back((d - 1 + i) % 200 + 1);
  }
  return v;
}

// The journal as the master of the first layout wrote it: CRC-32 checksums and SHA-256
// digests of each candidate's vector.
std::vector<std::byte> in_first_layout(const journal::contents& c) {
  const journal::layout first = journal::layout::sha256_crc32;
  std::vector<std::byte> out;
  const auto add = [&out](const std::vector<std::byte>& b) { out.insert(out.end(), b.begin(), b.end()); };
  for (char ch : journal::file_mark(first)) out.push_back(static_cast<std::byte>(ch));
  add(journal::encode(first, c.run));
  for (std::size_t g = 0; g < c.generations.size(); ++g) {
    const int generation = static_cast<int>(g) + 1;
    const auto& results = c.generations[g].results;
    for (std::size_t k = 0; k < results.size(); ++k) {
      if (!results[k]) continue;
      const int candidate = static_cast<int>(k) + 1;
      add(journal::encode(first, journal::result_record{generation, candidate,
                                                        journal::input_digest(first, vector_of(generation, candidate)),
                                                        results[k]->values}));
    }
    if (c.generations[g].complete) add(journal::encode(first, journal::generation_record{generation, population}));
  }
  return out;
}

// A run killed under the earlier master resumes under this one: its journal is read and
// continued in its own layout, and only the candidates it lacks are evaluated.
TEST(ResumedRun, AJournalOfTheFirstLayoutIsContinuedInIt) {
  scratch_dir dir;
  prepare_tables(dir);
  stop_when_journaled(dir, start_master(dir, {"hold:2:9", "logs1"}), 2, 9);
  const journal::replay_outcome killed = journal::read_journal(journal_bytes(dir));
  ASSERT_TRUE(killed.taken);
  ASSERT_EQ(killed.taken->layout, journal::layout::xxh3);
  const std::vector<std::byte> earlier = in_first_layout(*killed.taken);
  dir.write(journal_name, std::string_view(reinterpret_cast<const char*>(earlier.data()), earlier.size()));

  const master_end resumed = run_to_end(dir, {"", "logs2"});
  expect_undisturbed_output(resumed);
  EXPECT_EQ(resumed.err, "");
  EXPECT_EQ(evaluated_in(dir, "logs2"), joined({candidates_of(2, 10, population), candidates_of(3, 1, population)}));
  const journal::replay_outcome after = journal::read_journal(journal_bytes(dir));
  ASSERT_TRUE(after.taken);
  EXPECT_EQ(after.taken->layout, journal::layout::sha256_crc32);
  EXPECT_EQ(after.taken->results, generations * population);
  EXPECT_EQ(after.taken->dropped_bytes, 0u);
  // Its digests are those of the first layout: a third run takes every result.
  EXPECT_TRUE(run_to_end(dir, {"", "logs3"}).err.empty());
  EXPECT_TRUE(evaluated_in(dir, "logs3").empty());
}

// A journal holding every generation: the report comes from it alone, with the stop
// notices an uninterrupted run writes, and no worker is started (the log holds no spawn).
TEST(ResumedRun, AWholeJournalIsReportedWithoutAPool) {
  scratch_dir dir;
  prepare_tables(dir);
  const master_end first = run_to_end(dir, {"", "logs1"});
  expect_undisturbed_output(first);
  const master_end again = run_to_end(dir, {"", "logs2"});
  expect_undisturbed_output(again);
  EXPECT_EQ(again.out, first.out);
  EXPECT_EQ(again.log, " journal resumed, results taken=" + int_item(generations * population) +
                           " complete generations=" + int_item(generations) + "\n");
  EXPECT_TRUE(evaluated_in(dir, "logs2").empty());
}

// ---- a journal cut by a crash -------------------------------------------------------------

// Where each whole record of a journal ends.
std::vector<std::size_t> record_ends(const std::vector<std::byte>& bytes) {
  std::vector<std::size_t> ends;
  std::size_t at = farm::journal::file_mark_size;
  while (const auto frame = farm::journal::read_frame(farm::journal::new_journal_layout, std::span(bytes).subspan(at))) {
    at += frame->length;
    ends.push_back(at);
  }
  return ends;
}

// The last two records of a whole run's journal are the last result filed in the last
// generation and that generation's record; a cut anywhere in them resumes to the same
// output, evaluating the last result again when it was cut.
TEST(TornJournal, CutAtEveryByteOfItsLastRecordsStillResumesToTheSameOutput) {
  scratch_dir dir;
  prepare_tables(dir);
  const int popsize = 12;
  const run_request whole{"", "logs", {"--journal", journal_name}, generations, popsize};
  ASSERT_EQ(run_to_end(dir, whole).exit_status, 0);
  const std::vector<std::byte> full = journal_bytes(dir);
  const std::vector<std::size_t> ends = record_ends(full);
  ASSERT_GE(ends.size(), 3u);
  ASSERT_EQ(ends.back(), full.size());
  const std::size_t last_result_start = ends[ends.size() - 3];
  const std::size_t last_result_end = ends[ends.size() - 2];
  // Results are filed in the order they arrive: the last one may be any candidate.
  const auto last_frame = farm::journal::read_frame(farm::journal::new_journal_layout, std::span(full).subspan(last_result_start));
  ASSERT_TRUE(last_frame);
  const auto last_result = farm::journal::decode_result(last_frame->payload);
  ASSERT_TRUE(last_result);
  ASSERT_EQ(last_result->generation, generations);
  const expected_run expected = expected_master_run(generations, popsize, pool_size);

  for (std::size_t cut = last_result_start; cut < full.size(); ++cut) {
    SCOPED_TRACE("journal cut at byte " + std::to_string(cut) + " of " + std::to_string(full.size()));
    dir.write(journal_name, std::string_view(reinterpret_cast<const char*>(full.data()), cut));
    const std::string log_dir = "logs_" + std::to_string(cut);
    const master_end resumed = run_to_end(dir, {"", log_dir, {"--journal", journal_name, "--resume"}, generations, popsize});
    EXPECT_EQ(resumed.exit_status, 0) << resumed.err;
    EXPECT_EQ(after_table_echo(resumed.out), expected.report_out);
    EXPECT_EQ(resumed.report_file, expected.report_file);
    const bool torn = cut != last_result_start && cut != last_result_end;
    EXPECT_EQ(lines_of(resumed.err).size(), torn ? 1u : 0u) << resumed.err;
    if (torn) {
      EXPECT_NE(resumed.err.find("torn last record dropped"), std::string::npos) << resumed.err;
    }
    const std::multiset<candidate> again =
        cut < last_result_end ? std::multiset<candidate>{{generations, last_result->candidate}} : std::multiset<candidate>{};
    EXPECT_EQ(evaluated_in(dir, log_dir), again);
    // The journal is whole again: a further resume evaluates nothing.
    EXPECT_TRUE(journal_bytes(dir) == full) << "the journal holds " << journal_bytes(dir).size() << " bytes";
  }
}

// ---- a run that never started ---------------------------------------------------------------

// A worker program the machine cannot start stops the run before its first result: the
// journal it made is removed, so the corrected command starts without --resume.
TEST(StartRefused, ARunThatCouldNotStartItsPoolLeavesNoJournal) {
  scratch_dir dir;
  prepare_tables(dir);
  const master_end failed = run_to_end(dir, {"", "logs", {"--journal", journal_name, "--program", "nosuch"}});
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_FALSE(fs::exists(dir.path() / journal_name));
  expect_undisturbed_output(run_to_end(dir, {"", "logs2", {"--journal", journal_name}}));
  EXPECT_TRUE(fs::exists(dir.path() / journal_name));
}

// ---- a journal of another run --------------------------------------------------------------

TEST(RefusedJournal, OtherTablesOrSettingsAreNamedAndNothingStarts) {
  struct refusal_case {
    const char* what;
    std::string density_table;
    int maxgen;
    int popsize;
    const char* named;
  };
  const std::vector<refusal_case> cases{
      {"other density table", table_text(150), generations, 12, "density table digest"},
      {"more generations", table_text(), generations + 1, 12, "generations 3, this run 4"},
      {"another population", table_text(), generations, 11, "population 12, this run 11"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    prepare_tables(dir);
    ASSERT_EQ(run_to_end(dir, {"", "logs", {"--journal", journal_name}, generations, 12}).exit_status, 0);
    const std::string journal_before = dir.read(journal_name);
    dir.write("seq_d.in", c.density_table);
    const master_end refused = run_to_end(dir, {"", "logs2", {"--journal", journal_name, "--resume"}, c.maxgen, c.popsize});
    EXPECT_NE(refused.exit_status, 0);
    ASSERT_EQ(lines_of(refused.err).size(), 1u) << refused.err;
    EXPECT_NE(refused.err.find(c.named), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.log, "<fort.1 does not exist>");
    EXPECT_EQ(refused.report_file, "<fort.10 does not exist>");
    EXPECT_FALSE(fs::exists(dir.path() / "logs2"));
    EXPECT_EQ(dir.read(journal_name), journal_before);
  }
}

// ---- a journal damaged before its end ------------------------------------------------------

// A run of 30,000 results: 150 generations of 200, as a long optimisation keeps them.
constexpr int long_generations = 150;
constexpr int long_population = 200;

std::string as_text(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

int count_of(const std::multiset<candidate>& evaluated) { return static_cast<int>(evaluated.size()); }

// One byte flipped in the second result's record of a 30,000-result journal, or in the
// header of a small one: the journal is damaged, not torn, since every record after it is
// whole. The resume is refused with the damage's place and the records after it, and the
// file is left as it was, byte for byte; --resume-salvage then keeps what comes before
// the damage (nothing, for the header) and the run completes as if never disturbed.
TEST(DamagedJournal, IsRefusedAndLeftAloneThenSalvagedOnRequest) {
  struct damage_case {
    const char* what;
    int generations, population;
    bool in_header;
  };
  for (const damage_case& c : {damage_case{"a byte of the second result", long_generations, long_population, false},
                               damage_case{"a byte of the header", generations, population, true}}) {
    SCOPED_TRACE(c.what);
    scratch_dir dir;
    prepare_tables(dir);
    const auto run_of = [&c](const std::string& log_dir, std::vector<std::string> options) {
      return run_request{"", log_dir, std::move(options), c.generations, c.population};
    };
    ASSERT_EQ(run_to_end(dir, run_of("logs", {"--journal", journal_name})).exit_status, 0);
    const std::vector<std::byte> whole = journal_bytes(dir);
    const std::vector<std::size_t> ends = record_ends(whole);
    const int results = c.generations * c.population;
    const int records_after_header = results + c.generations;
    ASSERT_EQ(static_cast<int>(ends.size()), 1 + records_after_header);
    // The second result begins where the first ends.
    const std::string at = std::to_string(c.in_header ? farm::journal::file_mark_size : ends[1]);
    const std::string valid = std::to_string(c.in_header ? records_after_header : records_after_header - 2);
    const std::string refusal =
        c.in_header ? "master: journal run.journal has a damaged header (at byte 19), and " + valid +
                          " valid records follow it; the file is left as it is (--resume-salvage starts the run "
                          "afresh over it)\n"
                    : "master: journal run.journal is damaged at byte " + at + ", and " + valid +
                          " valid records follow the damage; the file is left as it is (--resume-salvage keeps what "
                          "comes before byte " + at + ")\n";
    const std::string salvage =
        c.in_header ? "master: journal run.journal: its header is damaged; salvaged by starting the run afresh (" +
                          valid + " valid records dropped)\n"
                    : "master: journal run.journal: damaged at byte " + at + "; salvaged what comes before it (" +
                          valid + " valid records after it dropped)\n";

    std::vector<std::byte> damaged = whole;
    damaged[c.in_header ? farm::journal::file_mark_size + 30 : ends[1] + 10] ^= std::byte{0x01};
    dir.write(journal_name, as_text(damaged));
    const master_end refused = run_to_end(dir, run_of("logs_refused", {"--journal", journal_name, "--resume"}));
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.err, refusal);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.report_file, "<fort.10 does not exist>");
    EXPECT_FALSE(fs::exists(dir.path() / "logs_refused"));
    EXPECT_TRUE(journal_bytes(dir) == damaged) << "the damaged journal was changed";

    const master_end salvaged = run_to_end(dir, run_of("logs_salvaged", {"--journal", journal_name, "--resume-salvage"}));
    const expected_run expected = expected_master_run(c.generations, c.population, pool_size);
    EXPECT_EQ(salvaged.exit_status, 0);
    EXPECT_EQ(lines_of(salvaged.err).front() + "\n", salvage);
    EXPECT_EQ(after_table_echo(salvaged.out), expected.report_out);
    EXPECT_EQ(salvaged.report_file, expected.report_file);
    EXPECT_EQ(count_of(evaluated_in(dir, "logs_salvaged")), c.in_header ? results : results - 1);
    const farm::journal::replay_outcome after = farm::journal::read_journal(journal_bytes(dir));
    ASSERT_TRUE(after.taken);
    EXPECT_FALSE(after.damaged);
    EXPECT_EQ(after.taken->results, results);
  }
}

// A journal followed by 3 GiB of nothing (`truncate -s 3G`): the hole is skipped, not
// read; the run resumes as from the journal alone and cuts the file back to its records.
TEST(SparseJournal, AHoleOfGigabytesAfterTheRecordsIsSkippedAndCut) {
  scratch_dir dir;
  prepare_tables(dir);
  ASSERT_EQ(run_to_end(dir, {"", "logs1", {"--journal", journal_name}}).exit_status, 0);
  const std::string whole = dir.read(journal_name);
  fs::resize_file(dir.path() / journal_name, std::uintmax_t{3} << 30);
  const master_end resumed = run_to_end(dir, {"", "logs2"});
  expect_undisturbed_output(resumed);
  EXPECT_EQ(resumed.err, "");
  EXPECT_TRUE(evaluated_in(dir, "logs2").empty());
  EXPECT_EQ(dir.read(journal_name), whole);
  // Reading the hole would have taken gigabytes: the largest master of this test stayed
  // within a bound that holds a sanitizer's own memory too (some 12 MB a master here, 72
  // under AddressSanitizer).
  constexpr long bound_kib = 512 * 1024;
  rusage children{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  EXPECT_LT(children.ru_maxrss, bound_kib) << "kilobytes at most";
}

// ---- a journal on a disk that fills ----------------------------------------------------------

// The journal reserves its space a mebibyte at a time; on a disk of a mebibyte and a half,
// the second reservation fails. The master stops with its line, and the journal it leaves
// ends on its last whole record: resumed where there is room, the run says nothing of a
// torn record and ends as the undisturbed one, evaluating only what the journal lacked.
TEST(JournalOnAFullDisk, EndsOnItsLastWholeRecordAndResumes) {
  constexpr int generations_over_a_mebibyte = 120;  // 24,000 results of 45 bytes
  scratch_dir dir;
  prepare_tables(dir);
  const run_request on_small_disk{"", "logs1", {"--journal", "small/" + journal_name}, generations_over_a_mebibyte,
                                  long_population};
  const std::vector<std::string> args = prepared_args(dir, on_small_disk);
  const child_end full = run_in_child(dir, [&] {
    mount_small_disk("small", (std::size_t{3} << 20) / 2);
    const pid_t master = ::fork();
    if (master == 0) {
      std::vector<char*> argv{const_cast<char*>(MASTER_PROGRAM)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(MASTER_PROGRAM, argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(master, &status, 0);
    fs::copy_file("small/" + journal_name, journal_name);  // out of the disk that goes with this process
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
  });
  if (full.exit_status == no_mount_namespace) GTEST_SKIP() << full.err;
  EXPECT_EQ(full.exit_status, 1);
  EXPECT_EQ(full.err, "master: cannot reserve space for the journal small/" + journal_name +
                          ": No space left on device\n");
  const farm::journal::replay_outcome left = farm::journal::read_journal(journal_bytes(dir));
  ASSERT_TRUE(left.taken);
  EXPECT_FALSE(left.damaged);
  EXPECT_EQ(left.taken->dropped_bytes, 0u) << "the journal ends in a torn record";
  EXPECT_EQ(left.taken->whole_bytes, dir.read(journal_name).size());

  run_request resume = on_small_disk;
  resume.log_dir = "logs2";
  resume.options = {"--journal", journal_name, "--resume"};
  const master_end resumed = run_to_end(dir, resume);
  const expected_run expected = expected_master_run(generations_over_a_mebibyte, long_population, pool_size);
  EXPECT_EQ(resumed.exit_status, 0);
  EXPECT_EQ(resumed.err, "");
  EXPECT_EQ(after_table_echo(resumed.out), expected.report_out);
  EXPECT_EQ(resumed.report_file, expected.report_file);
  EXPECT_EQ(count_of(evaluated_in(dir, "logs2")), generations_over_a_mebibyte * long_population - left.taken->results);
}

// ---- journaled results the report cannot take ----------------------------------------------

// A generation whose results carry three reals is refused by the report, and the journal
// does not mark it complete. Resumed with sound workers, the results the journal holds
// are refused again, and the line names the journal's candidate, not a worker the
// journal never knew; alone or beside the sound results of the candidates it lacked.
TEST(UnreportableJournal, ResultsTheReportRefusedAreNamedAsTheJournals) {
  scratch_dir dir;
  prepare_tables(dir);
  const run_request odd{"count-3-last", "logs1", {"--journal", journal_name}, 1, 12};
  const master_end first = run_to_end(dir, odd);
  EXPECT_EQ(first.exit_status, 1);
  EXPECT_NE(lines_of(first.out).back().find("ERROR subfort: result count=3 from worker "), std::string::npos)
      << first.out;
  const farm::journal::replay_outcome kept = farm::journal::read_journal(journal_bytes(dir));
  ASSERT_TRUE(kept.taken);
  ASSERT_EQ(kept.taken->generations.size(), 1u);
  EXPECT_FALSE(kept.taken->generations[0].complete) << "a generation the report refused is journaled as complete";
  EXPECT_EQ(kept.taken->results, 12);

  const std::vector<std::byte> whole = journal_bytes(dir);
  const std::vector<std::size_t> ends = record_ends(whole);
  // Five of the results kept: the other seven are evaluated, with two reals each.
  const std::vector<std::byte> five(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(ends[5]));
  const farm::journal::replay_outcome of_five = farm::journal::read_journal(five);
  ASSERT_TRUE(of_five.taken);
  int first_of_five = 0;
  for (int k = 12; k >= 1; --k) {
    if (of_five.taken->generations[0].results[static_cast<std::size_t>(k - 1)]) first_of_five = k;
  }
  struct resume_case {
    const char* what;
    std::vector<std::byte> journal;
    int candidate;
    int evaluated;
  };
  for (const resume_case& c : {resume_case{"every result from the journal", whole, 1, 0},
                               resume_case{"five from the journal", five, first_of_five, 7}}) {
    SCOPED_TRACE(c.what);
    dir.write(journal_name, as_text(c.journal));
    const std::string log_dir = "logs_" + std::to_string(c.evaluated);
    const master_end resumed = run_to_end(dir, {"", log_dir, {"--journal", journal_name, "--resume"}, 1, 12});
    EXPECT_EQ(resumed.exit_status, 1);
    EXPECT_EQ(lines_of(resumed.out).back(), "ERROR subfort: result count=3 from the journal for candidate " +
                                                std::to_string(c.candidate) +
                                                ", whose worker the journal does not know; the report takes 2 per candidate");
    EXPECT_EQ(count_of(evaluated_in(dir, log_dir)), c.evaluated);
    const farm::journal::replay_outcome after = farm::journal::read_journal(journal_bytes(dir));
    ASSERT_TRUE(after.taken);
    EXPECT_FALSE(after.taken->generations[0].complete);
  }
}

}  // namespace
