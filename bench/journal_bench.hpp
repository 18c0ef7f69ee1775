// What the journal costs: the work queue with every result journaled (--journal: a record
// per result, the generation's record, the file's thread syncing once a second) against the same queue
// without it, on both routes, taking turns in one run; and the replay of a journal of
// 1000 generations of 200 candidates, as a resumed run reads and checks it.
#pragma once

#include <array>

#include "bench/timing.hpp"

namespace bench {

struct journal_figures {
  int generations = 0;                   // measured per variant
  // Time per job without a journal and with it: [0] daemon route, [1] direct links, both
  // with jobs that take no time; [2] direct links with jobs of 1 ms; [3] direct links with
  // jobs that take no time and the journal's result records alone, without the
  // generation's record (which once came with a sync of its own at every generation).
  static constexpr std::size_t variants = 4;
  std::array<double, variants> plain_us{};
  std::array<double, variants> journaled_us{};
  std::array<spread, variants> journaled_over_plain;
  int replay_generations = 0;
  int replay_candidates = 0;
  double journal_mib = 0;      // size of the replayed journal
  spread replay_ms;            // reading, checking and putting back every result
};

// Writes its journals into files in the working directory.
journal_figures measure_journal(int generations);

}  // namespace bench
