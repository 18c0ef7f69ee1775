#include "farm/result_cache.hpp"

#include <cstring>

namespace farm {

void result_cache::note(std::uint64_t digest, std::span<const double> input, std::span<const double> values) {
  if (by_digest_.contains(digest)) return;  // known, or another input of the same digest: kept as it is
  std::size_t place = entries_.size();
  if (entries_.size() < max_remembered_results) {
    entries_.emplace_back();
  } else {
    place = next_;
    next_ = (next_ + 1) % max_remembered_results;
    by_digest_.erase(entries_[place].digest);
  }
  entry& e = entries_[place];
  e.digest = digest;
  e.input.assign(input.begin(), input.end());
  e.values.assign(values.begin(), values.end());
  by_digest_.emplace(digest, place);
}

void result_cache::note_journaled(std::uint64_t digest, const std::vector<double>& values) {
  journaled_.emplace(digest, &values);
}

const std::vector<double>* result_cache::find(std::uint64_t digest, std::span<const double> input) const {
  if (const auto found = by_digest_.find(digest); found != by_digest_.end()) {
    const entry& e = entries_[found->second];
    // Equal in every bit, as the digest is made: -0.0 is not 0.0, and a NaN is itself.
    if (e.input.size() == input.size() && std::memcmp(e.input.data(), input.data(), input.size_bytes()) == 0) {
      return &e.values;
    }
  }
  const auto journaled = journaled_.find(digest);
  return journaled == journaled_.end() ? nullptr : journaled->second;
}

void result_cache::clear() {
  entries_.clear();
  next_ = 0;
  by_digest_.clear();
  journaled_.clear();
}

}  // namespace farm
