// Which candidates have ended workers, over the whole run. A candidate is known by its
// input, the reals its job sends: the same vector in a later generation is the same
// candidate and crashes a worker the same way. Grows only when a worker ends holding a
// job, so a healthy run keeps nothing here.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace communicate {

// A worker that ended while it held the candidate's job.
struct ended_worker {
  std::int32_t worker;
  std::int32_t tid;
};

class job_attempts {
 public:
  // Notes that the worker ended holding the job with this input; returns every worker
  // that candidate has ended so far, this one last.
  std::span<const ended_worker> note_end(std::span<const double> input, ended_worker worker);

  // The workers the candidate with this input has ended; empty for one that ended none.
  std::span<const ended_worker> ended_by(std::span<const double> input) const;

 private:
  struct candidate {
    std::vector<double> input;
    std::vector<ended_worker> ended;
  };
  std::vector<candidate> candidates_;
};

}  // namespace communicate
