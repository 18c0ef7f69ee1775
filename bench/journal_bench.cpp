// The journal is written as a real run writes it: the recorder observes the queue, the
// file lies in the working directory, each generation ends with its record, and the
// file's thread syncs it once a second. The replay reads a journal written beforehand and plans every generation
// from it, digests of the inputs checked, results put back in candidate order: all that a
// resumed run does before its report.
#include "bench/journal_bench.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "bench/farm_pool.hpp"
#include "communicate/queue/run_events.hpp"
#include "communicate/state.hpp"
#include "communicate/work_queue.hpp"
#include "farm/generation_plan.hpp"
#include "farm/journal_file.hpp"
#include "farm/journal_recorder.hpp"
#include "farm/journal_replay.hpp"

namespace bench {

namespace {

constexpr int generations_per_sample = 5;  // as in the queue benchmark
constexpr int replay_generations = 1000;
constexpr int replay_runs = 5;

constexpr double long_job_ms = 1.0;  // a job that does some work, however little

struct variant {
  const pool* workers_of;
  bool journaled;
  bool long_jobs;
  bool generation_synced = true;  // the generation's record
  std::vector<double> us_per_job{};
};

farm::generation_plan planned(int generation) {
  return farm::evaluate_missing(generation, population, reals_per_job, communicate::r8_frm_p, nullptr,
                                  farm::journal::new_journal_layout);
}

double run_generation(variant& v, farm::journal_recorder& recorder, int generation) {
  const pool& p = *v.workers_of;
  static const std::vector<double> long_jobs(population, long_job_ms);
  fill_jobs(communicate::r8_frm_p, v.long_jobs ? std::span<const double>(long_jobs) : std::span<const double>());
  communicate::r8_frm_c.fill(0.0);
  use_route(p.how);
  if (v.journaled) communicate::add_run_observer(recorder);
  const clock::time_point start = clock::now();
  if (v.journaled) {
    const farm::generation_plan plan = planned(generation);
    recorder.begin(plan);
    communicate::x_cque_c(work_tag, p.program, population);
    if (v.generation_synced) recorder.generation_complete(plan, communicate::rcv_c, communicate::r8_frm_c);
  } else {
    communicate::x_cque_c(work_tag, p.program, population);
  }
  const double seconds = seconds_since(start);
  if (v.journaled) communicate::remove_run_observer(recorder);
  use_route(route::daemon);
  if (!results_match(communicate::r8_frm_p, communicate::r8_frm_c, communicate::rcv_c)) {
    std::fprintf(stderr, "farm_bench: a journaled queue returned results that do not match their jobs\n");
    std::exit(1);
  }
  return seconds;
}

// A journal of replay_generations whole generations, every result the same two reals.
std::vector<std::byte> written_journal() {
  const char* name = "bench_replay.journal";
  // One file from its mark on: a second open of the same journal could find the first
  // one's lock still held, since the file's thread closes it after the file's end.
  farm::journal::journal_file file = farm::journal::journal_file::create(name);
  const std::string_view mark = farm::journal::file_mark(farm::journal::new_journal_layout);
  file.append(std::as_bytes(std::span(mark.data(), mark.size())));
  file.append(farm::journal::encode(farm::journal::new_journal_layout,
                                    farm::journal::header{replay_generations, population, "bench", {}, {}}));
  for (int g = 1; g <= replay_generations; ++g) {
    const farm::generation_plan plan = planned(g);
    std::vector<std::byte> records;
    for (int k = 1; k <= population; ++k) {
      const auto r = farm::journal::encode(farm::journal::new_journal_layout, farm::journal::result_record{
          g, k, plan.input_digests[static_cast<std::size_t>(k - 1)], {1.0 * k, 2.0 * g}});
      records.insert(records.end(), r.begin(), r.end());
    }
    const auto done =
        farm::journal::encode(farm::journal::new_journal_layout, farm::journal::generation_record{g, population});
    records.insert(records.end(), done.begin(), done.end());
    file.append(records);
  }
  file.sync();
  std::ifstream in(name, std::ios::binary);
  const std::vector<char> chars{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::byte> bytes(chars.size());
  std::copy(chars.begin(), chars.end(), reinterpret_cast<char*>(bytes.data()));
  return bytes;
}

// What a resumed run does with a whole journal before its reports.
double replay_ms(const std::vector<std::byte>& bytes) {
  const clock::time_point start = clock::now();
  const farm::journal::replay_outcome read = farm::journal::read_journal(bytes);
  if (!read.taken) {
    std::fprintf(stderr, "farm_bench: the replay journal was not read back\n");
    std::exit(1);
  }
  communicate::real_buffer plistout{};
  for (int g = 1; g <= replay_generations; ++g) {
    const auto* journaled = &read.taken->generations[static_cast<std::size_t>(g - 1)];
    const farm::generation_plan plan =
        farm::evaluate_missing(g, population, reals_per_job, communicate::r8_frm_p, journaled, read.taken->layout);
    if (!plan.from_journal() || farm::first_other_input(plan, reals_per_job, communicate::r8_frm_p) != 0) {
      std::fprintf(stderr, "farm_bench: the replay journal does not cover generation %d\n", g);
      std::exit(1);
    }
    farm::put_back_results(plan, 0, communicate::r8_frm_c, plistout);
  }
  return seconds_since(start) * 1e3;
}

}  // namespace

journal_figures measure_journal(int generations) {
  communicate::snd_c = reals_per_job;
  fill_jobs(communicate::r8_frm_p, {});
  // As in a run far from its last generation: the syncs are the file's thread's.
  farm::journal_recorder recorder(farm::journal::journal_file::create("bench.journal"),
                                    farm::journal::new_journal_layout, std::numeric_limits<std::int32_t>::max());
  recorder.write_start({generations, population, "bench", {}, {}});

  std::vector<variant> variants = {{&daemon_pool, false, false}, {&daemon_pool, true, false},
                                   {&direct_pool, false, false}, {&direct_pool, true, false},
                                   {&direct_pool, false, true},  {&direct_pool, true, true},
                                   {&direct_pool, false, false}, {&direct_pool, true, false, false}};
  int generation = 0;
  for (variant& v : variants) run_generation(v, recorder, ++generation);
  const int rounds = (generations + generations_per_sample - 1) / generations_per_sample;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      variant& v = variants[round % 2 == 0 ? i : variants.size() - 1 - i];
      run_generation(v, recorder, ++generation);
      double seconds = 0;
      for (int g = 0; g < generations_per_sample; ++g) seconds += run_generation(v, recorder, ++generation);
      v.us_per_job.push_back(seconds * 1e6 / (generations_per_sample * population));
    }
  }

  journal_figures figures;
  figures.generations = rounds * generations_per_sample;
  for (std::size_t route_index = 0; route_index < journal_figures::variants; ++route_index) {
    const variant& plain = variants[2 * route_index];
    const variant& journaled = variants[2 * route_index + 1];
    figures.plain_us[route_index] = median(plain.us_per_job);
    figures.journaled_us[route_index] = median(journaled.us_per_job);
    figures.journaled_over_plain[route_index] = spread_of(paired_ratios(journaled.us_per_job, plain.us_per_job));
  }

  fill_jobs(communicate::r8_frm_p, {});
  const std::vector<std::byte> journal = written_journal();
  std::vector<double> replays;
  for (int run = 0; run < replay_runs; ++run) replays.push_back(replay_ms(journal));
  figures.replay_generations = replay_generations;
  figures.replay_candidates = population;
  figures.journal_mib = static_cast<double>(journal.size()) / (1024.0 * 1024.0);
  figures.replay_ms = spread_of(replays);
  return figures;
}

}  // namespace bench
