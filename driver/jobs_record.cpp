/*
 * Turns the queue's run events into JSON lines. A pool start gives one worker_start line per
 * worker, each filed result an evaluation line with the candidate's two table rows, and each
 * worker end a worker_end line. Every line is flushed as soon as it is written.
 */
#include "driver/jobs_record.hpp"

#include <nlohmann/json.hpp>

#include "driver/json_text.hpp"
#include "driver/vectors.hpp"

namespace driver {

namespace {

using nlohmann::json;

// The row a candidate's index selects: an index passes validation as a real from 1.0 up
// and picks the row of its whole part.
int row_of(const communicate::real_buffer& indices, std::int32_t candidate) {
  // Truncates the stored real, so an index of 3.0 selects row 3; candidate k reads slot k-1.
  return static_cast<int>(indices[static_cast<std::size_t>(candidate - 1)]);
}

}  // namespace

jobs_record::~jobs_record() {
  if (file_ != nullptr) std::fclose(file_);
}

void jobs_record::write(const nlohmann::json& object) {
  std::fputs(json_line(object).c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

void jobs_record::pool_started(const communicate::pool_event& e) {
  for (std::size_t w = 0; w < e.tids.size(); ++w) {
    write(json{{"event", "worker_start"}, {"worker", w}, {"tid", e.tids[w]},
               {"host", e.hosts[w]}, {"at_us", e.at_us}});
  }
}

void jobs_record::result_filed(const communicate::result_event& e) {
  write(json{{"event", "evaluation"},
             {"generation", e.generation},
             {"candidate", e.job},
             {"temperature_index", row_of(vectors::tempindexs, e.job)},
             {"density_index", row_of(vectors::densindexs, e.job)},
             {"worker", e.worker},
             {"tid", e.tid},
             {"host", e.host},
             {"sent_us", e.sent_us},
             {"received_us", e.at_us},
             {"values", exact_reals(e.values)},
             {"handed_on", e.handed_on},
             {"after_end", e.after_end}});
}

void jobs_record::worker_ended(const communicate::end_event& e) {
  json line{{"event", "worker_end"}, {"generation", e.generation}, {"worker", e.worker},
            {"tid", e.tid}, {"host", e.host}, {"at_us", e.at_us}};
  // A job_requeued of 0 means the worker held no job, so both job fields become JSON null rather
  // than 0.
  line["job_handed_back"] = e.job_requeued == 0 ? json(nullptr) : json(e.job_requeued);
  line["job_sent_us"] = e.job_requeued == 0 ? json(nullptr) : json(e.job_sent_us);
  write(line);
}

}  // namespace driver
