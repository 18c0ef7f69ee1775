// When a job's time is up. A worker's deadline is the time it was sent the job it holds
// plus the time limit; it holds no deadline while it holds no job. Worked out from the
// job table and the send times the queue keeps anyway, so a run without a limit keeps
// nothing more per job. Times are run_microseconds().
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "communicate/queue/job_table.hpp"

namespace communicate {

class job_deadlines {
 public:
  // limit_us <= 0: no limit, and neither query below ever names a time or a worker.
  explicit job_deadlines(std::int64_t limit_us) : limit_us_(limit_us) {}

  bool limited() const { return limit_us_ > 0; }

  // The earliest deadline of a live worker holding a job, sent_us[w] being when worker w
  // was sent its job; nullopt when none holds one or there is no limit.
  std::optional<std::int64_t> earliest(const job_table& table, std::span<const std::int64_t> sent_us) const;

  // The lowest-indexed live worker holding a job past its deadline at `now`, or -1.
  std::int32_t overdue(const job_table& table, std::span<const std::int64_t> sent_us, std::int64_t now) const;

 private:
  std::int64_t limit_us_;
};

}  // namespace communicate
