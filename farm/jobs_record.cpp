#include "farm/jobs_record.hpp"

#include "farm/candidate_names.hpp"
#include "driver/run_state.hpp"

namespace farm {

using driver::state_of_run;
using driver::vector_state;

namespace {

// The row a candidate's index selects: an index passes validation as a real from 1.0 up
// and picks the row of its whole part.
std::int64_t row_of(const communicate::real_buffer& indices, std::int32_t candidate) {
  return static_cast<std::int64_t>(indices[static_cast<std::size_t>(candidate - 1)]);
}

void worker_fields(record_writer& out, std::int32_t worker, std::int32_t tid, std::string_view host) {
  out.text(",\"worker\":").integer(worker).text(",\"tid\":").integer(tid).text(",\"host\":").quoted(host);
}

void worker_start(record_writer& out, std::int32_t worker, std::int32_t tid, std::string_view host,
                  std::int64_t at_us) {
  out.text("{\"event\":\"worker_start\"");
  worker_fields(out, worker, tid, host);
  out.text(",\"at_us\":").integer(at_us).text("}");
  out.end_line(at_us);
}

}  // namespace

void jobs_record::pool_started(const communicate::pool_event& e) {
  for (std::size_t w = 0; w < e.tids.size(); ++w) {
    worker_start(out_, static_cast<std::int32_t>(w), e.tids[w], e.hosts[w], e.at_us);
  }
}

// Tail copies: the copy going out, and the losing answer when it comes (which a reader
// finds by its worker and sent_us among the copies).
void jobs_record::job_sent(const communicate::job_event& e) {
  if (e.copy_of < 0) return;
  out_.text("{\"event\":\"copy\",\"generation\":").integer(run_generation(e.generation));
  out_.text(",\"candidate\":").integer(candidate_of_job(e.job));
  worker_fields(out_, e.worker, e.tid, e.host);
  out_.text(",\"first_worker\":").integer(e.copy_of).text(",\"sent_us\":").integer(e.at_us).text("}");
  out_.end_line(e.at_us);
}

void jobs_record::result_dropped(const communicate::drop_event& e) {
  if (e.reason != communicate::drop_reason::copy_lost) return;
  out_.text("{\"event\":\"copy_dropped\"");
  worker_fields(out_, e.worker, e.tid, e.host);
  out_.text(",\"sent_us\":").integer(e.sent_us).text(",\"received_us\":").integer(e.at_us).text("}");
  out_.end_line(e.at_us);
}

void jobs_record::result_filed(const communicate::result_event& e) {
  const std::int32_t candidate = candidate_of_job(e.job);
  const vector_state& v = state_of_run().vectors;
  out_.text("{\"event\":\"evaluation\",\"generation\":").integer(run_generation(e.generation));
  out_.text(",\"candidate\":").integer(candidate);
  out_.text(",\"temperature_index\":").integer(row_of(v.tempindexs, candidate));
  out_.text(",\"density_index\":").integer(row_of(v.densindexs, candidate));
  worker_fields(out_, e.worker, e.tid, e.host);
  out_.text(",\"sent_us\":").integer(e.sent_us).text(",\"received_us\":").integer(e.at_us);
  out_.text(",\"values\":").reals(e.values).text(",\"handed_on\":").boolean(e.handed_on).text(",\"after_end\":").boolean(e.after_end);
  if (e.copied) out_.text(",\"copied\":true,\"copy_won\":").boolean(e.copy_won);
  out_.text("}");
  out_.end_line(e.at_us);
}

void jobs_record::worker_ended(const communicate::end_event& e) {
  out_.text("{\"event\":\"worker_end\",\"generation\":").integer(run_generation(e.generation));
  worker_fields(out_, e.worker, e.tid, e.host);
  out_.text(",\"job_handed_back\":");
  if (e.job_requeued == 0) {
    out_.text("null,\"job_sent_us\":null");
  } else {
    out_.integer(candidate_of_job(e.job_requeued)).text(",\"job_sent_us\":").integer(e.job_sent_us);
  }
  if (e.job_still_out != 0) out_.text(",\"job_still_out\":").integer(candidate_of_job(e.job_still_out));
  out_.text(",\"at_us\":").integer(e.at_us).text("}");
  // An end is rare and tells of trouble: it goes to the file at once.
  out_.end_line(e.at_us);
  out_.flush();
}

// A new task under an ended worker's index starts as the pool's own did.
void jobs_record::worker_replaced(const communicate::replace_event& e) {
  if (e.new_tid != 0) worker_start(out_, e.worker, e.new_tid, e.host, e.at_us);
}

void jobs_record::generation_done(const communicate::generation_event&) { out_.flush(); }

// A reused result was evaluated by no worker of this generation: it has no worker or times
// of its own. "same_candidate" names the candidate of the generation whose job it shares.
void jobs_record::reused(const generation_plan& plan, std::int32_t count, const communicate::real_buffer& plistout) {
  const vector_state& v = state_of_run().vectors;
  const auto width = static_cast<std::size_t>(count);
  const std::int64_t now = communicate::run_microseconds();
  for (const reused_result& r : plan.reused) {
    out_.text("{\"event\":\"reused\",\"generation\":").integer(plan.generation);
    out_.text(",\"candidate\":").integer(r.candidate);
    out_.text(",\"temperature_index\":").integer(row_of(v.tempindexs, r.candidate));
    out_.text(",\"density_index\":").integer(row_of(v.densindexs, r.candidate));
    if (r.same_candidate != 0) out_.text(",\"same_candidate\":").integer(r.same_candidate);
    out_.text(",\"values\":").reals(std::span<const double>(plistout).subspan(static_cast<std::size_t>(r.candidate - 1) * width, width));
    out_.text(",\"at_us\":").integer(now).text("}");
    out_.end_line(now);
  }
  out_.flush();
}

}  // namespace farm
