// What a run remembers of its evaluations from one generation to the next, when its
// settings ask for it (plan_settings): how long each input took, for the longest-first
// order of a generation's jobs, and what each gave, so that an input evaluated before gets
// its result without a job. Both come from this run's evaluations and from the journal it
// resumes or continues. Inputs are known by the journal's 64-bit input digest.
//
// All of it lives here, in one place, for the life of the process; reset_run_memory
// forgets it.
#pragma once

#include <cstdint>

#include "communicate/state.hpp"
#include "farm/generation_plan.hpp"
#include "farm/journal_replay.hpp"
#include "farm/run_settings.hpp"

namespace farm {

// Before the pool starts: with an order or reuse asked for, watches the queue's results.
void start_run_memory(const plan_settings& settings);

bool reuses_results();
bool orders_longest_first();

// What the journal of an earlier run holds: its results and its evaluation times.
void remember_journal(const journal::contents& c);

// The candidates of the plan evaluated before get their results without a job (written
// on the log, unit 1: "generation= g results reused= n evaluated= m"); the others are
// ordered as the settings say. Digests of the inputs are made for it. Then the plan is the
// one whose results the queue files next.
void apply_run_memory(generation_plan& plan, std::int32_t nin, const communicate::real_buffer& plistin);

void reset_run_memory();

}  // namespace farm
