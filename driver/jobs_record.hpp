// The record of a run's evaluations: one JSON object per line, written as it happens and
// flushed, so that a run that dies keeps every line up to its end. Fields: README.md.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>

#include "communicate/run_events.hpp"

namespace driver {

class jobs_record final : public communicate::run_observer {
 public:
  // Takes an open file and closes it when destroyed.
  explicit jobs_record(std::FILE* file) : file_(file) {}
  ~jobs_record() override;
  jobs_record(const jobs_record&) = delete;
  jobs_record& operator=(const jobs_record&) = delete;

  void pool_started(const communicate::pool_event& e) override;
  void result_filed(const communicate::result_event& e) override;
  void worker_ended(const communicate::end_event& e) override;

 private:
  void write(const nlohmann::json& object);
  std::FILE* file_;
};

}  // namespace driver
