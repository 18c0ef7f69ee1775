// A trace of the run in the Trace Event format that Perfetto's UI and chrome://tracing
// open: a process per host, a thread per worker, one complete event per evaluation (and
// one for a job lost with its worker), instant events for a worker's start and end and
// for a job handed on. The file is one JSON array, closed by finish(); a trace cut short
// still opens in both viewers, which take an array without its closing bracket. The
// results' reals are left to the record (--jobs): the trace shows where time went.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "communicate/fixed_text.hpp"
#include "communicate/limits.hpp"
#include "communicate/queue/run_events.hpp"
#include "farm/generation_plan.hpp"
#include "farm/record_writer.hpp"

namespace farm {

class trace_record final : public communicate::run_observer {
 public:
  // Takes an open file and closes it when finished or destroyed; `path` names it in the
  // line of a failed write.
  trace_record(std::FILE* file, const std::string& path);
  ~trace_record() override { finish(); }
  trace_record(const trace_record&) = delete;
  trace_record& operator=(const trace_record&) = delete;

  void pool_started(const communicate::pool_event& e) override;
  void job_sent(const communicate::job_event& e) override;
  void result_filed(const communicate::result_event& e) override;
  void result_dropped(const communicate::drop_event& e) override;
  void worker_ended(const communicate::end_event& e) override;
  void generation_done(const communicate::generation_event& e) override;

  // One instant event: how many results of the generation were reused.
  void reused(const generation_plan& plan);

  void finish();

 private:
  // Starts an event with its phase and place, up to the opening quote of its name, which
  // the caller writes and closes; ends one at `at_us`.
  record_writer& begin_named(char phase, int pid, std::int32_t tid);
  record_writer& begin(char phase, std::string_view name, int pid, std::int32_t tid);
  void end(std::int64_t at_us);
  void instant(std::string_view name, std::int32_t w, std::int64_t at_us);
  void name_process(int pid, std::string_view host);
  int process_of(std::string_view host);  // the trace's process for a host, from 1
  int process_of_worker(std::int32_t w) const;

  record_writer out_;
  bool open_ = true;
  bool first_ = true;
  int hosts_ = 0;
  std::array<communicate::name_text, communicate::max_hosts> host_names_{};
  std::array<int, communicate::max_workers> worker_process_{};
};

}  // namespace farm
