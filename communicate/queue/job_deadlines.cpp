/*
 * Both queries scan workers 0 to sent_us.size()-1, skip any the table does not count as busy, and
 * add the one limit to each send time. earliest keeps the smallest sum; overdue stops at the first
 * that is due.
 */
#include "communicate/queue/job_deadlines.hpp"

#include <algorithm>

namespace communicate {

namespace {

// A worker that computes the losing copy of an earlier call's job is timed as well.
bool holds_job(const job_table& table, std::int32_t w) { return table.busy(w); }

}  // namespace

std::optional<std::int64_t> job_deadlines::earliest(const job_table& table,
                                                    std::span<const std::int64_t> sent_us) const {
  if (!limited()) return std::nullopt;
  std::optional<std::int64_t> first;
  const auto workers = static_cast<std::int32_t>(sent_us.size());
  for (std::int32_t w = 0; w < workers; ++w) {
    // busy also covers a worker still computing an answer owed from an earlier call, so that work
    // is timed as well.
    if (!holds_job(table, w)) continue;
    const std::int64_t due = sent_us[static_cast<std::size_t>(w)] + limit_us_;
    // Example: limit 5000 and busy workers sent at 100 and 40 give deadlines 5100 and 5040, so
    // 5040.
    first = first ? std::min(*first, due) : due;
  }
  return first;
}

std::int32_t job_deadlines::overdue(const job_table& table, std::span<const std::int64_t> sent_us,
                                    std::int64_t now) const {
  if (!limited()) return -1;
  const auto workers = static_cast<std::int32_t>(sent_us.size());
  for (std::int32_t w = 0; w < workers; ++w) {
    // A deadline equal to now counts as overdue: sent at 100 with limit 5000, the worker is named
    // at now = 5100.
    if (holds_job(table, w) && sent_us[static_cast<std::size_t>(w)] + limit_us_ <= now) return w;
  }
  return -1;
}

}  // namespace communicate
