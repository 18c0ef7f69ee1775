// The closing summary of a run on standard error, per host: evaluations, the share of
// its workers' time spent evaluating, the mean and the longest evaluation.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "communicate/fixed_text.hpp"
#include "communicate/limits.hpp"
#include "communicate/queue/run_events.hpp"

namespace farm {

struct host_tally {
  communicate::name_text name;
  std::int32_t workers = 0;
  std::int64_t evaluations = 0;
  std::int64_t busy_us = 0;
  std::int64_t longest_us = 0;
};

class run_summary final : public communicate::run_observer {
 public:
  void pool_started(const communicate::pool_event& e) override;
  void result_filed(const communicate::result_event& e) override;

  // Writes the summary, measured up to now, to `out`.
  void write(std::FILE* out) const;

 private:
  std::int64_t pool_start_us_ = 0;
  int hosts_ = 0;
  std::array<host_tally, communicate::max_hosts + 1> tally_{};  // the last: hosts not known
  std::array<int, communicate::max_workers> host_of_worker_{};
};

}  // namespace farm
