// What the journal costs: the work queue with every result journaled (--journal: a record
// per result, the generation's record and fdatasync at its end) against the same queue
// without it, on both routes, taking turns in one run; and the replay of a journal of
// 1000 generations of 200 candidates, as a resumed run reads and checks it.
#pragma once

#include <array>

#include "bench/timing.hpp"

namespace bench {

struct journal_figures {
  int generations = 0;                   // measured per variant
  // Time per job without a journal and with it: [0] daemon route, [1] direct links, both
  // with jobs that take no time; [2] direct links with jobs of 1 ms.
  std::array<double, 3> plain_us{};
  std::array<double, 3> journaled_us{};
  std::array<spread, 3> journaled_over_plain;
  int replay_generations = 0;
  int replay_candidates = 0;
  double journal_mib = 0;      // size of the replayed journal
  spread replay_ms;            // reading, checking and putting back every result
};

// Writes its journals into files in the working directory.
journal_figures measure_journal(int generations);

}  // namespace bench
