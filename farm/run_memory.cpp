#include "farm/run_memory.hpp"

#include <cstring>
#include <span>
#include <vector>

#include "communicate/limits.hpp"
#include "communicate/queue/run_events.hpp"
#include "driver/limits.hpp"
#include "farm/learned_times.hpp"
#include "farm/result_cache.hpp"
#include "textio/textio.hpp"

namespace farm {

namespace {

std::span<const double> vector_of(std::int32_t candidate, std::int32_t nin, const communicate::real_buffer& plistin) {
  return std::span<const double>(plistin).subspan(static_cast<std::size_t>(candidate - 1) * static_cast<std::size_t>(nin),
                                                  static_cast<std::size_t>(nin));
}

// Learns from every result the queue files: its time and its values, by its job's input.
class memory final : public communicate::run_observer {
 public:
  plan_settings settings;
  learned_times times;
  result_cache results;
  std::vector<std::uint64_t> digests_under_way;  // job j's input digest at [j - 1]
  bool watching = false;

  void result_filed(const communicate::result_event& e) override {
    if (e.job < 1 || static_cast<std::size_t>(e.job) > digests_under_way.size()) return;
    const std::uint64_t digest = digests_under_way[static_cast<std::size_t>(e.job - 1)];
    if (settings.order == job_order::longest_first) times.note(digest, e.at_us - e.sent_us);
    if (settings.reuse_results) {
      // Job j's input is where the queue sent it from.
      const auto count = static_cast<std::size_t>(communicate::snd_c);
      const auto input = std::span<const double>(communicate::r8_frm_p).subspan(static_cast<std::size_t>(e.job - 1) * count, count);
      results.note(digest, input, e.values);
    }
  }
};

memory& remembered() {
  static memory held;
  return held;
}

// The candidate of one of the first `kept` jobs whose input is exactly `input`, or 0.
std::int32_t earlier_job_of_input(const generation_plan& plan, std::size_t kept, std::uint64_t digest,
                                  std::span<const double> input, std::int32_t nin,
                                  const communicate::real_buffer& plistin) {
  for (std::size_t j = 0; j < kept; ++j) {
    if (plan.input_digests[j] != digest) continue;
    const std::span<const double> other = vector_of(plan.to_evaluate[j], nin, plistin);
    if (std::memcmp(other.data(), input.data(), input.size_bytes()) == 0) return plan.to_evaluate[j];
  }
  return 0;
}

// Moves the jobs whose input gave a result before, or is the input of an earlier job of the
// same generation, from the plan's jobs to its reused results.
void reuse(generation_plan& plan, std::int32_t nin, const communicate::real_buffer& plistin, const result_cache& cache) {
  std::size_t kept = 0;
  for (std::size_t j = 0; j < plan.to_evaluate.size(); ++j) {
    const std::int32_t k = plan.to_evaluate[j];
    const std::uint64_t digest = plan.input_digests[j];
    const std::span<const double> input = vector_of(k, nin, plistin);
    if (const std::vector<double>* values = cache.find(digest, input); values != nullptr) {
      plan.reused.push_back({k, digest, *values});
      continue;
    }
    if (const std::int32_t same = earlier_job_of_input(plan, kept, digest, input, nin, plistin); same != 0) {
      plan.reused.push_back({k, digest, {}, same});
      continue;
    }
    plan.to_evaluate[kept] = k;
    plan.input_digests[kept] = digest;
    ++kept;
  }
  plan.to_evaluate.resize(kept);
  plan.input_digests.resize(kept);
}

}  // namespace

void start_run_memory(const plan_settings& settings) {
  memory& m = remembered();
  m.settings = settings;
  if (m.watching || (settings.order == job_order::candidates && !settings.reuse_results)) return;
  m.watching = communicate::add_run_observer(m);
}

bool reuses_results() { return remembered().settings.reuse_results; }
bool orders_longest_first() { return remembered().settings.order == job_order::longest_first; }

void remember_journal(const journal::contents& c) {
  memory& m = remembered();
  if (m.settings.reuse_results) {
    // A journaled result of a generation the report refused for its count would go into
    // another candidate's place unchecked: such a candidate is evaluated anew instead.
    const auto reportable = static_cast<std::size_t>(driver::results_per_candidate);
    for (const journal::journaled_generation& g : c.generations) {
      for (const auto& filed : g.results) {
        if (filed && filed->values.size() == reportable) m.results.note_journaled(filed->input_digest, filed->values);
      }
    }
  }
  if (orders_longest_first()) {
    for (const journal::timed_input& t : c.times) m.times.note(t.input_digest, t.microseconds);
  }
}

void apply_run_memory(generation_plan& plan, std::int32_t nin, const communicate::real_buffer& plistin) {
  memory& m = remembered();
  if (!m.watching) return;
  digest_inputs(plan, nin, plistin);
  if (m.settings.reuse_results) {
    reuse(plan, nin, plistin, m.results);
    textio::write_free(communicate::log_unit, {"generation=", plan.generation, "results reused=",
                                               static_cast<std::int32_t>(plan.reused.size()), "evaluated=", plan.jobs()});
  }
  if (m.settings.order == job_order::longest_first) order_longest_first(plan, m.times);
  m.digests_under_way = plan.input_digests;
}

void reset_run_memory() {
  memory& m = remembered();
  if (m.watching) communicate::remove_run_observer(m);
  m.watching = false;
  m.settings = {};
  m.times.clear();
  m.results.clear();
  m.digests_under_way.clear();
}

}  // namespace farm
