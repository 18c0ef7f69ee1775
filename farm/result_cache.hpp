// Results of evaluations the run has seen, found again by their input, so that a candidate
// evaluated before gets its result without a job (--reuse-results; the worker must be
// deterministic). Two sources:
//   - this run's evaluations, kept in memory with their exact input reals and found only
//     by an input equal in every bit; at most max_remembered_results of them, the oldest
//     given up first;
//   - the results of the journal the run resumes or continues, which keeps no input reals
//     but their 64-bit digest: those are found by the digest.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace farm {

// As many distinct candidates as two tables of 200 rows make: a run of the master's tables
// never gives up one. About 190 bytes each with 20 input and 2 result reals.
inline constexpr std::size_t max_remembered_results = 40000;

class result_cache {
 public:
  // A result of this run.
  void note(std::uint64_t digest, std::span<const double> input, std::span<const double> values);
  // A result of the journal (values outlive the cache: they are the journal's, read once).
  void note_journaled(std::uint64_t digest, const std::vector<double>& values);

  // The values an input gave before, or null: this run's results by their exact input
  // first, then the journal's by the digest.
  const std::vector<double>* find(std::uint64_t digest, std::span<const double> input) const;

  void clear();

 private:
  struct entry {
    std::uint64_t digest = 0;
    std::vector<double> input;
    std::vector<double> values;
  };
  std::vector<entry> entries_;   // a ring of at most max_remembered_results
  std::size_t next_ = 0;         // the place the next result takes once the ring is full
  std::unordered_map<std::uint64_t, std::size_t> by_digest_;  // place in entries_
  std::unordered_map<std::uint64_t, const std::vector<double>*> journaled_;
};

}  // namespace farm
