#include "farm/journal_recorder.hpp"

#include <span>
#include <vector>

namespace farm {

void journal_recorder::write_start(const journal::header& run) {
  const std::string_view mark = journal::file_mark(layout_);
  file_.append(std::as_bytes(std::span(mark.data(), mark.size())));
  file_.append(journal::encode(layout_, run));
  // Onto the disk with the first results: a header alone holds nothing to lose.
  file_.sync_soon();
}

void journal_recorder::result_filed(const communicate::result_event& e) {
  if (e.job < 1 || e.job > under_way_.jobs()) return;
  const auto at = static_cast<std::size_t>(e.job - 1);
  journal::encode_result(layout_, record_, under_way_.generation, under_way_.to_evaluate[at], under_way_.input_digests[at],
                         e.values);
  file_.append(record_);
  if (!record_times_) return;
  journal::encode_time(layout_, record_, {under_way_.input_digests[at], e.at_us - e.sent_us});
  file_.append(record_);
}

void journal_recorder::generation_complete(const generation_plan& plan, std::int32_t count,
                                           const communicate::real_buffer& plistout) {
  // A reused result is a result of this run too: a later resume finds it in its place.
  const auto width = static_cast<std::size_t>(count);
  for (const reused_result& r : plan.reused) {
    const auto values = std::span<const double>(plistout).subspan(static_cast<std::size_t>(r.candidate - 1) * width, width);
    journal::encode_result(layout_, record_, plan.generation, r.candidate, r.input_digest, values);
    file_.append(record_);
  }
  file_.append(journal::encode(layout_, journal::generation_record{plan.generation, plan.candidates}));
  // The finished run's journal is on the disk before the master says so. A generation's
  // end asks for no sync of its own: the file's thread syncs whatever came in at least once
  // a second, which bounds what a power loss can cost the same way, and a generation's
  // record is written again by a resumed run that finds its results without it.
  if (plan.generation >= generations_) file_.sync();
}

}  // namespace farm
