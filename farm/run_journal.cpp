// One journal per run, made by start_journal and alive until close_journal or the end of
// the process, so that whatever way it ends every record written so far is with the
// kernel.
#include "farm/run_journal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "communicate/limits.hpp"
#include "communicate/queue/result_count.hpp"
#include "communicate/queue/run_events.hpp"
#include "farm/candidate_names.hpp"
#include "farm/journal_file.hpp"
#include "farm/journal_recorder.hpp"
#include "farm/journal_replay.hpp"
#include "farm/journal_source.hpp"
#include "farm/run_memory.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace farm {

namespace {

constexpr int refusal_status = 2;

// This holds one run's journal: its recorder while open, the replayed contents of a resumed
// journal, and the layout the records follow.
struct run_journal {
  std::string path;
  std::optional<journal_recorder> recorder;
  std::optional<journal::contents> replayed;
  journal::layout layout = journal::new_journal_layout;  // of the file, which may be an earlier run's
};

// There is one journal per process, emptied again by close_journal.
run_journal& journal_of_run() {
  static run_journal held;
  return held;
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  textio::stop_on_fault(textio::stderr_unit, "master: journal " + path + " " + why + "\n", refusal_status);
}

// A table that cannot be read stops the run with status 2, naming the table.
journal::table_digest digest_of_table(const std::string& path) {
  const std::optional<journal::table_digest> digest = journal::file_digest(path);
  if (!digest) {
    textio::stop_on_fault(textio::stderr_unit,
                          "master: cannot read the table " + path + " for the journal: " + std::strerror(errno) + "\n",
                          refusal_status);
  }
  return *digest;
}

journal::header header_of(const run_settings& s) {
  return {s.generations, s.population, s.pool.program, digest_of_table(s.tables.density),
          digest_of_table(s.tables.temperature)};
}

// The journal read where it lies: a regular file only (a FIFO or a device would be read
// without end), a window at a time, holes skipped.
journal::replay_outcome read_journal_file(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the kind is then checked on the
  // open descriptor.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) refuse(path, std::string("cannot be read: ") + std::strerror(errno));
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    refuse(path, "is not a regular file; a journal must be one");
  }
  journal::file_source source(fd, static_cast<std::size_t>(status.st_size));
  journal::replay_outcome outcome = journal::read_journal(source);
  const int error = source.read_error();
  ::close(fd);
  // The read error is kept by the source and checked only after read_journal has finished with it.
  if (error != 0) refuse(path, std::string("cannot be read: ") + std::strerror(error));
  return outcome;
}

void start_afresh(run_journal& j, const journal::header& run) {
  j.recorder.emplace(journal::journal_file::create(j.path), journal::new_journal_layout, run.generations);
  j.layout = journal::new_journal_layout;
  j.recorder->write_start(run);
}

// Generations marked complete are counted: with flags true, true, false the count is 2.
std::int32_t complete_generations(const journal::contents& c) {
  std::int32_t complete = 0;
  for (const journal::journaled_generation& g : c.generations) complete += g.complete ? 1 : 0;
  return complete;
}

// A damaged journal is left as it is unless the user asked to keep what comes before the
// damage; the records after it are then dropped with the rest.
void refuse_damage(const std::string& path, const journal::damage& d, bool salvage) {
  // The noun follows the count: 1 gives "1 valid record", and 3 gives "3 valid records".
  const std::string valid = std::to_string(d.valid_after) + " valid record" + (d.valid_after == 1 ? "" : "s");
  if (d.in_header) {
    // Without salvage each kind of damage stops the run; with it, both branches only report on
    // standard error and return, and resume goes on with whatever the outcome holds.
    if (!salvage) {
      refuse(path, "has a damaged header (at byte " + std::to_string(d.at) + "), and " + valid +
                       " follow it; the file is left as it is (--resume-salvage starts the run afresh over it)");
    }
    std::fprintf(stderr, "master: journal %s: its header is damaged; salvaged by starting the run afresh (%s dropped)\n",
                 path.c_str(), valid.c_str());
    return;
  }
  if (!salvage) {
    refuse(path, "is damaged at byte " + std::to_string(d.at) + ", and " + valid +
                     " follow the damage; the file is left as it is (--resume-salvage keeps what comes before byte " +
                     std::to_string(d.at) + ")");
  }
  std::fprintf(stderr, "master: journal %s: damaged at byte %zu; salvaged what comes before it (%s after it dropped)\n",
               path.c_str(), d.at, valid.c_str());
}

// Takes the journal of the earlier run, or starts afresh when its header never became whole.
void resume(run_journal& j, const journal::header& run, bool salvage) {
  journal::replay_outcome outcome = read_journal_file(j.path);
  if (outcome.damaged) refuse_damage(j.path, *outcome.damaged, salvage);
  // With nothing taken, a refusal reason stops the run; otherwise a new journal is written at the
  // path.
  if (!outcome.taken) {
    if (!outcome.refusal.empty()) refuse(j.path, "refused: " + outcome.refusal);
    // The cut-short line is written only when no damage line has already been written.
    if (!outcome.damaged) {
      std::fprintf(stderr, "master: journal %s: its header was cut short; the run starts afresh\n", j.path.c_str());
    }
    start_afresh(j, run);
    return;
  }
  journal::contents& c = *outcome.taken;
  // A non-empty difference means the journal's header does not match this run's settings or table
  // digests.
  if (const std::string differs = journal::header_difference(c.run, run); !differs.empty()) {
    refuse(j.path, "is from another run: " + differs);
  }
  if (c.dropped_bytes > 0) {
    std::fprintf(stderr, "master: journal %s: a torn last record dropped (its bytes from byte %zu on)\n",
                 j.path.c_str(), c.whole_bytes);
  }
  // Appending after whole_bytes writes new records over any torn last record.
  j.recorder.emplace(journal::journal_file::append_after(j.path, c.whole_bytes), c.layout, run.generations);
  j.layout = c.layout;
  textio::write_free(communicate::log_unit,
                     {"journal resumed, results taken=", static_cast<std::int32_t>(c.results),
                      "complete generations=", complete_generations(c)});
  // The contents are moved into the run's journal before remember_journal sees them, so what it
  // learns refers to the copy held until close_journal.
  j.replayed = std::move(c);
  remember_journal(*j.replayed);
}

}  // namespace

void start_journal(const run_settings& settings) {
  if (settings.journal.file.empty()) return;
  run_journal& j = journal_of_run();
  j.path = settings.journal.file;
  const journal::header run = header_of(settings);
  const bool exists = std::filesystem::exists(j.path);
  // Salvage implies resuming.
  const bool resuming = settings.journal.resume || settings.journal.salvage;
  // An existing journal without --resume or --resume-salvage is refused, so it is never written
  // over by accident.
  if (exists && !resuming) {
    refuse(j.path, "exists: give --resume to go on with its run, or remove it to start afresh");
  }
  if (exists) {
    resume(j, run, settings.journal.salvage);
  } else {
    start_afresh(j, run);
    // A journal this run made holds nothing to resume while no result is in it, and would
    // refuse the corrected command; one that was there before is the user's and stays.
    j.recorder->remove_at_end_unless_grown();
  }
  // Job times are recorded only when the plan orders jobs longest first.
  j.recorder->record_times(settings.plan.order == job_order::longest_first);
  // A recorder that cannot observe the run's events would write nothing, so the run is refused
  // instead.
  if (!communicate::add_run_observer(*j.recorder)) refuse(j.path, "cannot be kept: too many observers of the run");
}

void close_journal() {
  run_journal& j = journal_of_run();
  if (j.recorder) communicate::remove_run_observer(*j.recorder);
  j.recorder.reset();  // the file cut back, synced, unlocked and closed
  j.replayed.reset();
  j.path.clear();
  j.layout = journal::new_journal_layout;
}

namespace {

generation_plan plan_from_journal(run_journal& j, std::int32_t generation, std::int32_t ipopsize, std::int32_t nin,
                                  const communicate::real_buffer& plistin) {
  const journal::journaled_generation* journaled = nullptr;
  // Only generations 1 to the number replayed have a journaled entry: generation 3 with two
  // replayed is planned as if unjournaled.
  if (j.replayed && generation >= 1 && static_cast<std::size_t>(generation) <= j.replayed->generations.size()) {
    journaled = &j.replayed->generations[static_cast<std::size_t>(generation - 1)];
  }
  generation_plan plan = evaluate_missing(generation, ipopsize, nin, plistin, journaled, j.layout);
  // first_other_input gives the 1-based candidate whose input differs from the journal's, or 0
  // when all match.
  if (const std::int32_t k = first_other_input(plan, nin, plistin); k != 0) {
    if (!reuses_results()) {
      refuse(j.path, "was written from other candidates: candidate " + std::to_string(k) + " of generation " +
                         std::to_string(generation) + " had another vector");
    }
    // Another run's generation: its results are found by their inputs, not their places.
    plan = evaluate_missing(generation, ipopsize, nin, plistin, nullptr, j.layout);
  }
  return plan;
}

}  // namespace

generation_plan plan_generation(std::int32_t generation, std::int32_t ipopsize, std::int32_t nin,
                                const communicate::real_buffer& plistin) {
  run_journal& j = journal_of_run();
  generation_plan plan = j.recorder ? plan_from_journal(j, generation, ipopsize, nin, plistin)
                                    : evaluate_all(generation, ipopsize);
  // The run memory applies after the journal's plan, so it fills only what the journal left to
  // evaluate, and before the recorder begins.
  apply_run_memory(plan, nin, plistin);
  if (j.recorder) j.recorder->begin(plan);
  return plan;
}

void generation_evaluated(std::int32_t count, const communicate::real_buffer& plistout) {
  run_journal& j = journal_of_run();
  if (!j.recorder) return;
  const generation_plan& plan = j.recorder->under_way();
  // A generation the journal already holds complete is not written again.
  if (plan.journaled != nullptr && plan.journaled->complete) return;
  j.recorder->generation_complete(plan, count, plistout);
}

std::string unreportable_result(std::int32_t count, std::int32_t per_candidate) {
  const run_journal& j = journal_of_run();
  const generation_plan* plan = j.recorder ? &j.recorder->under_way() : nullptr;
  // Without a journal, or with jobs in the plan, the count comes from the queue, and the first
  // result names a worker.
  const bool queued = plan == nullptr || plan->jobs() > 0;  // the generation's count is the queue's
  const std::string counted = "result count=";
  // A queue count that differs names the worker and candidate of the call's first result.
  if (queued && count != per_candidate) {
    const communicate::first_result& first = communicate::first_result_of_call();
    return counted + std::to_string(count) + " from worker " + std::to_string(first.worker) + " for candidate " +
           std::to_string(candidate_of_job(first.job));
  }
  if (plan == nullptr || plan->journaled == nullptr) return {};
  const auto& journaled = plan->journaled->results;
  // The loop stops at the first journaled result with the wrong number of values: with
  // per_candidate 2 and three values for candidate 4, the line reads "result count=3 from the
  // journal for candidate 4". An empty string means every count agrees.
  for (std::size_t k = 0; k < journaled.size() && k < static_cast<std::size_t>(plan->candidates); ++k) {
    if (!journaled[k] || journaled[k]->values.size() == static_cast<std::size_t>(per_candidate)) continue;
    return counted + std::to_string(journaled[k]->values.size()) + " from the journal for candidate " +
           std::to_string(k + 1) + ", whose worker the journal does not know";
  }
  return {};
}

}  // namespace farm
