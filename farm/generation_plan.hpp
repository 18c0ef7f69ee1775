// Which candidates of a generation go to the worker pool and which results come from the
// journal of an earlier run. The queue is given only the candidates to evaluate, as jobs
// 1, 2, ...; their results are put back at their candidates' places, beside those the
// journal holds, so the report sees the generation in candidate order either way.
#pragma once

#include <cstdint>
#include <vector>

#include "communicate/state.hpp"
#include "farm/journal_replay.hpp"

namespace farm {

// A candidate whose input was evaluated before, with the result it gave then; or whose
// input is another candidate's of the same generation, whose job's result it takes.
struct reused_result {
  std::int32_t candidate = 0;
  std::uint64_t input_digest = 0;
  std::vector<double> values;        // empty when same_candidate says where the result comes from
  std::int32_t same_candidate = 0;   // 0, or the candidate of this generation with the same input
};

struct generation_plan {
  std::int32_t generation = 0;              // 1 for the run's first
  std::int32_t candidates = 0;              // the population of this generation
  std::vector<std::int32_t> to_evaluate;    // job j is candidate to_evaluate[j - 1]
  std::vector<std::uint64_t> input_digests;  // of job j's vector at [j - 1]; empty without a
                                             // journal, an order or reuse of results
  const journal::journaled_generation* journaled = nullptr;  // results of an earlier run, if any
  journal::layout layout = journal::new_journal_layout;     // how the digests are made
  std::vector<reused_result> reused;        // results known without a job (reuse of results)

  // Every result of the generation is in the journal: nothing needs the pool.
  bool from_journal() const { return journaled != nullptr && to_evaluate.empty(); }
  // Every result is known without a job, from the journal or from earlier evaluations: the
  // pool is not needed, and is not started for it.
  bool nothing_to_evaluate() const { return to_evaluate.empty() && (journaled != nullptr || !reused.empty()); }
  std::int32_t jobs() const { return static_cast<std::int32_t>(to_evaluate.size()); }
};

// The plan of a generation that the journal knows nothing of: every candidate, in order.
generation_plan evaluate_all(std::int32_t generation, std::int32_t ipopsize);

// The plan of a generation with the journal's results for it (null: none): the
// candidates the journal lacks go to the pool. The plan keeps the digest of every job's
// vector, made as the journal of layout `l` makes them, for the journal's records.
generation_plan evaluate_missing(std::int32_t generation, std::int32_t ipopsize, std::int32_t nin,
                                 const communicate::real_buffer& plistin,
                                 const journal::journaled_generation* journaled, journal::layout l);

// A candidate whose journaled result was computed from another vector than this run's,
// or 0 when each matches.
std::int32_t first_other_input(const generation_plan& plan, std::int32_t nin,
                               const communicate::real_buffer& plistin);

// The queue's inputs: job j's nin reals at place (j - 1) * nin. With every candidate to
// evaluate, all of plistin, as the pool has always been given it.
void pack_jobs(const generation_plan& plan, std::int32_t nin, const communicate::real_buffer& plistin,
               communicate::real_buffer& jobs_in);

// Digests of the inputs of the jobs that have none yet (a plan made without a journal).
void digest_inputs(generation_plan& plan, std::int32_t nin, const communicate::real_buffer& plistin);

// The generation's results in candidate order: job j's `count` results from jobs_out,
// the journal's and the reused ones for the others. Places past the population keep what
// jobs_out holds. Returns the result count of the generation.
std::int32_t put_back_results(const generation_plan& plan, std::int32_t count,
                              const communicate::real_buffer& jobs_out, communicate::real_buffer& plistout);

}  // namespace farm
