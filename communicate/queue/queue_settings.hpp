// How the work queue treats workers that hang or keep dying. Every default leaves a
// healthy run exactly as it has always been: no time limit, no replacements; only a
// candidate that has ended max_attempts workers stops the run instead of walking
// through the whole pool.
#pragma once

#include <cstdint>
#include <string>

namespace communicate {

inline constexpr std::int32_t no_job_timeout = 0;
inline constexpr std::int32_t default_max_attempts = 3;
inline constexpr std::int32_t unlimited_attempts = 0;

struct queue_settings {
  // A worker holding one job longer than this many seconds is killed and its job goes
  // out again; no_job_timeout: a worker may take as long as it likes.
  std::int32_t job_timeout_seconds = no_job_timeout;
  // A candidate whose evaluation has ended this many workers in the run stops the run;
  // unlimited_attempts: it goes on to the next worker while any is left.
  std::int32_t max_attempts = default_max_attempts;
  // A worker that ended is replaced by a new task under the same index, at most as many
  // times in a run as the pool has workers.
  bool respawn = false;
  // Once every job of a call is out, an idle worker takes a copy of the job out the
  // longest (one copy per job at most); the first answer is the job's result, and the
  // call ends when every result is in, whatever copies are still computed.
  bool tail_copies = false;
};

// In force from the next call of the queue on.
void set_queue_settings(const queue_settings& settings);
const queue_settings& get_queue_settings();

// How the queue's lines name job k of a generation: the program knows its candidates,
// the queue only their vectors. Without a namer, "job k".
using job_namer = std::string (*)(std::int32_t job);
void set_job_namer(job_namer namer);
std::string job_name(std::int32_t job);

}  // namespace communicate
