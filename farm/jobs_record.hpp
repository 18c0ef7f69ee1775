// The record of a run's evaluations: one JSON object per line, written as things happen
// (record_writer.hpp says when they reach the file). Fields: README.md.
#pragma once

#include <cstdio>
#include <string>

#include "communicate/queue/run_events.hpp"
#include "communicate/state.hpp"
#include "farm/generation_plan.hpp"
#include "farm/record_writer.hpp"

namespace farm {

class jobs_record final : public communicate::run_observer {
 public:
  // Takes an open file and closes it when finished or destroyed; `path` names it in the
  // line of a failed write.
  jobs_record(std::FILE* file, const std::string& path) : out_(file, "the jobs record " + path) {}

  void pool_started(const communicate::pool_event& e) override;
  void job_sent(const communicate::job_event& e) override;
  void result_filed(const communicate::result_event& e) override;
  void result_dropped(const communicate::drop_event& e) override;
  void worker_ended(const communicate::end_event& e) override;
  void worker_replaced(const communicate::replace_event& e) override;
  void generation_done(const communicate::generation_event& e) override;

  // The generation's results known without a job: their values in plistout.
  void reused(const generation_plan& plan, std::int32_t count, const communicate::real_buffer& plistout);

  void finish() { out_.close(); }

 private:
  record_writer out_;
};

}  // namespace farm
