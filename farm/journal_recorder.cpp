#include "farm/journal_recorder.hpp"

#include <span>
#include <vector>

namespace farm {

void journal_recorder::write_start(const journal::header& run) {
  const std::string_view mark = journal::file_mark(layout_);
  file_.append(std::as_bytes(std::span(mark.data(), mark.size())));
  file_.append(journal::encode(layout_, run));
  file_.sync();
}

void journal_recorder::result_filed(const communicate::result_event& e) {
  if (e.job < 1 || e.job > under_way_.jobs()) return;
  const auto at = static_cast<std::size_t>(e.job - 1);
  journal::encode_result(layout_, record_, under_way_.generation, under_way_.to_evaluate[at], under_way_.input_digests[at],
                         e.values);
  file_.append(record_);
}

void journal_recorder::generation_complete(const generation_plan& plan) {
  file_.append(journal::encode(layout_, journal::generation_record{plan.generation, plan.candidates}));
  if (plan.generation >= generations_) {
    file_.sync();
  } else {
    file_.sync_soon();
  }
}

}  // namespace farm
