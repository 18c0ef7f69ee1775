// A job can be out with two workers at once: with one that ended (its answer may still be
// under way) and with the one it was handed on to, or, with tail copies, with two live
// workers. Whichever answer comes first is the job's result; the other is dropped. So a
// worker's own job (held_) is kept apart from the job's state (holder_).
#include "communicate/queue/job_table.hpp"

#include <algorithm>
#include <utility>

namespace communicate {

void job_table::start(std::int32_t jobs, std::int32_t workers, bool tail_copies) {
  // What a previous call with tail copies left computing is answered in this one, whether
  // or not this one makes copies. Without them a call ends with every worker free of its
  // own jobs, but not of an answer still owed from before: that one is carried on until
  // it comes in, however many calls without copies pass meanwhile.
  for (std::int32_t w = 0; w < max_workers; ++w) {
    const auto i = index(w);
    const bool computing = w < workers_ && alive_[i] && (held_[i] != 0 || owes_[i]);
    const bool was_copied = owes_[i] ? owes_copy_[i] : held_[i] != 0 && (holds_copy_[i] || copied_[index(held_[i] - 1)]);
    owes_[i] = (tail_copies_ || owes_[i]) && computing && w < workers;
    owes_copy_[i] = owes_[i] && was_copied;
  }
  tail_copies_ = tail_copies;
  copied_.fill(false);
  holds_copy_.fill(false);
  jobs_ = std::clamp(jobs, 0, max_jobs);
  workers_ = std::clamp(workers, 0, max_workers);
  jobindex_ = 0;
  handed_back_count_ = 0;
  results_in_ = 0;
  workers_alive_ = workers_;
  holder_.fill(not_handed_out);
  handed_on_.fill(false);
  held_.fill(0);
  held_at_end_.fill(0);
  alive_.fill(false);
  std::fill_n(alive_.begin(), workers_, true);
}

void job_table::mark_ended(std::int32_t w) {
  if (!alive(w)) return;
  alive_[index(w)] = false;
  --workers_alive_;
}

std::int32_t job_table::next_job() {
  if (handed_back_count_ > 0) {
    for (std::int32_t k = 1; k <= jobindex_; ++k) {
      if (holder(k) != handed_back) continue;
      --handed_back_count_;
      handed_on_[index(k - 1)] = true;
      holder(k) = out_unassigned;
      return k;
    }
  }
  if (jobindex_ < jobs_) {
    ++jobindex_;
    holder(jobindex_) = out_unassigned;
    return jobindex_;
  }
  return 0;
}

void job_table::hand_out(std::int32_t job, std::int32_t w) {
  holder(job) = w;
  held_[index(w)] = job;
}

std::int32_t job_table::file(std::int32_t job) {
  if (holder(job) == handed_back) --handed_back_count_;
  holder(job) = result_in;
  ++results_in_;
  return job;
}

result_verdict job_table::take_result(std::int32_t w, bool from_ended_task) {
  if (!in_pool(w)) return {result_kind::holds_no_job, 0};
  if (owes_[index(w)] && !from_ended_task) {
    owes_[index(w)] = false;
    return {result_kind::earlier_call, 0, owes_copy_[index(w)]};
  }
  if (const std::int32_t k = held_[index(w)]; k != 0 && !from_ended_task) {
    held_[index(w)] = 0;
    const bool was_copy = std::exchange(holds_copy_[index(w)], false);
    if (holder(k) == result_in) return {result_kind::duplicate, k, copied(k)};
    return {result_kind::filed, file(k), was_copy};
  }
  if (alive(w) && !from_ended_task) return {result_kind::holds_no_job, 0};
  const std::int32_t k = held_at_end_[index(w)];
  if (k == 0) return {result_kind::after_end_no_job, 0};
  if (holder(k) == result_in) return {result_kind::late_after_filed, k};
  return {result_kind::filed_late, file(k)};
}

end_verdict job_table::take_end(std::int32_t w) {
  if (!in_pool(w)) return {end_kind::not_in_pool, 0};
  mark_ended(w);
  owes_[index(w)] = false;  // what it computed for an earlier call is no one's loss
  holds_copy_[index(w)] = false;
  const std::int32_t k = std::exchange(held_[index(w)], 0);
  held_at_end_[index(w)] = 0;  // a replaced worker can end again
  if (k == 0 || holder(k) == result_in) return {end_kind::held_no_job, 0};
  if (computed_elsewhere(k)) {
    held_at_end_[index(w)] = k;
    return {end_kind::job_still_out, k};
  }
  holder(k) = handed_back;
  ++handed_back_count_;
  held_at_end_[index(w)] = k;
  return {end_kind::job_requeued, k};
}

void job_table::revive(std::int32_t w) {
  if (!in_pool(w) || alive(w)) return;
  alive_[index(w)] = true;
  held_[index(w)] = 0;
  holds_copy_[index(w)] = false;
  owes_[index(w)] = false;
  ++workers_alive_;
}

void job_table::hold_back(std::int32_t job) {
  if (holder(job) != handed_back) return;
  holder(job) = held_back;
  --handed_back_count_;
}

std::int32_t job_table::idle_worker() const {
  for (std::int32_t w = 0; w < workers_; ++w) {
    if (alive_[index(w)] && held_[index(w)] == 0 && !owes_[index(w)]) return w;
  }
  return -1;
}

bool job_table::computed_elsewhere(std::int32_t job) const {
  for (std::int32_t w = 0; w < workers_; ++w) {
    if (alive_[index(w)] && held_[index(w)] == job) return true;
  }
  return false;
}

job_table::copy_choice job_table::job_to_copy(std::span<const std::int64_t> sent_us) const {
  copy_choice oldest;
  if (!tail_copies_ || jobs_left_to_hand_out()) return oldest;
  const auto workers = std::min(workers_, static_cast<std::int32_t>(sent_us.size()));
  for (std::int32_t w = 0; w < workers; ++w) {
    const std::int32_t k = held_[index(w)];
    if (!alive_[index(w)] || k == 0 || copied(k) || has_result(k)) continue;
    if (oldest.job == 0 || sent_us[index(w)] < sent_us[index(oldest.first_worker)]) oldest = {k, w};
  }
  return oldest;
}

void job_table::hand_out_copy(std::int32_t job, std::int32_t w) {
  held_[index(w)] = job;
  holds_copy_[index(w)] = true;
  copied_[index(job - 1)] = true;
}

bool job_table::finished() const {
  if (results_in_ < jobs_) return false;
  // With tail copies a losing copy is answered later: it holds nothing up.
  if (tail_copies_) return true;
  for (std::int32_t w = 0; w < workers_; ++w) {
    if (alive_[index(w)] && held_[index(w)] != 0) return false;
  }
  return true;
}

}  // namespace communicate
