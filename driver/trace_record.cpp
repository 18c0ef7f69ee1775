// Timestamps are the run clock's microseconds, the format's own unit.
#include "driver/trace_record.hpp"

#include <string>

#include "driver/json_text.hpp"

namespace driver {

namespace {

using nlohmann::json;

// Process 0 collects events with no known host: an empty host name, hosts beyond max_hosts,
// out-of-range workers and generation markers; real hosts get processes from 1.
constexpr int unknown_host_process = 0;  // workers of a pool the spawner did not start

std::string worker_name(std::int32_t w, std::int32_t tid) {
  return "worker " + std::to_string(w) + " (tid " + std::to_string(tid) + ")";
}

// A thread-scoped instant ("s" "t") on worker w's track inside process pid.
json instant(std::string_view name, int pid, std::int32_t w, std::int64_t at_us, json args) {
  return {{"ph", "i"}, {"s", "t"}, {"name", name}, {"cat", "worker"}, {"pid", pid}, {"tid", w},
          {"ts", at_us}, {"args", std::move(args)}};
}

}  // namespace

// Opens the JSON array and names process 0 at once, so an event whose host is unknown still lands
// under a named process.
trace_record::trace_record(std::FILE* file) : file_(file) {
  std::fputs("[", file_);
  write({{"ph", "M"}, {"name", "process_name"}, {"pid", unknown_host_process}, {"args", {{"name", "unknown host"}}}});
}

trace_record::~trace_record() { finish(); }

// Clearing file_ makes a second call, such as the destructor's after an explicit finish, do
// nothing; write drops every event after it.
void trace_record::finish() {
  if (file_ == nullptr) return;
  std::fputs("\n]\n", file_);
  std::fclose(file_);
  file_ = nullptr;
}

// The first event follows the opening bracket without a comma and each later one gets one, so the
// array stays valid JSON.
void trace_record::write(const json& event) {
  if (file_ == nullptr) return;
  std::fputs(first_ ? "\n" : ",\n", file_);
  std::fputs(json_line(event).c_str(), file_);
  first_ = false;
}

// Host p, counted from 0, maps to process p + 1; a new host has its name and sort index written
// before first use, so the second host seen gets process 2.
int trace_record::process_of(std::string_view host) {
  for (int p = 0; p < hosts_; ++p) {
    if (host_names_[static_cast<std::size_t>(p)].trimmed() == host) return p + 1;
  }
  if (host.empty() || hosts_ == communicate::max_hosts) return unknown_host_process;
  host_names_[static_cast<std::size_t>(hosts_++)] = communicate::name_text(host);
  write({{"ph", "M"}, {"name", "process_name"}, {"pid", hosts_}, {"args", {{"name", "host " + std::string(host)}}}});
  write({{"ph", "M"}, {"name", "process_sort_index"}, {"pid", hosts_}, {"args", {{"sort_index", hosts_}}}});
  return hosts_;
}

int trace_record::process_of_worker(std::int32_t w) const {
  if (w < 0 || w >= communicate::task_slots) return unknown_host_process;
  return worker_process_[static_cast<std::size_t>(w)];
}

void trace_record::pool_started(const communicate::pool_event& e) {
  for (std::size_t i = 0; i < e.tids.size(); ++i) {
    const auto w = static_cast<std::int32_t>(i);
    const int pid = process_of(e.hosts[i]);
    worker_process_[i] = pid;
    write({{"ph", "M"}, {"name", "thread_name"}, {"pid", pid}, {"tid", w}, {"args", {{"name", worker_name(w, e.tids[i])}}}});
    write({{"ph", "M"}, {"name", "thread_sort_index"}, {"pid", pid}, {"tid", w}, {"args", {{"sort_index", w}}}});
    write(instant("worker start", pid, w, e.at_us, {{"tid", e.tids[i]}, {"host", e.hosts[i]}}));
  }
}

void trace_record::job_sent(const communicate::job_event& e) {
  // Sends that are not hand-ons write nothing here; their start appears as the start of the
  // result's span.
  if (!e.handed_on) return;
  write(instant("hand-on: candidate " + std::to_string(e.job), process_of_worker(e.worker), e.worker, e.at_us,
                {{"generation", e.generation}, {"candidate", e.job}}));
}

// A complete event from send to filing: sent at 2000 and filed at 5000 microseconds gives a
// duration of 3000.
void trace_record::result_filed(const communicate::result_event& e) {
  write({{"ph", "X"},
         {"name", "candidate " + std::to_string(e.job)},
         {"cat", "evaluation"},
         {"pid", process_of_worker(e.worker)},
         {"tid", e.worker},
         {"ts", e.sent_us},
         {"dur", e.at_us - e.sent_us},
         {"args", {{"generation", e.generation}, {"candidate", e.job}, {"values", exact_reals(e.values)},
                   {"handed_on", e.handed_on}, {"after_end", e.after_end}}}});
}

void trace_record::worker_ended(const communicate::end_event& e) {
  // A nonzero job_requeued marks a job lost with the worker; its span from send to end goes in the
  // lost category before the end instant.
  if (e.job_requeued != 0) {
    write({{"ph", "X"},
           {"name", "candidate " + std::to_string(e.job_requeued) + " (lost)"},
           {"cat", "lost"},
           {"pid", process_of_worker(e.worker)},
           {"tid", e.worker},
           {"ts", e.job_sent_us},
           {"dur", e.at_us - e.job_sent_us},
           {"args", {{"generation", e.generation}, {"candidate", e.job_requeued}}}});
  }
  json args{{"tid", e.tid}};
  if (e.job_requeued != 0) args["job_handed_back"] = e.job_requeued;
  write(instant("worker end", process_of_worker(e.worker), e.worker, e.at_us, std::move(args)));
}

// A global-scoped instant ("s" "g") crosses every track, marking the generation boundary under
// process 0.
void trace_record::generation_done(const communicate::generation_event& e) {
  write({{"ph", "i"}, {"s", "g"}, {"name", "generation " + std::to_string(e.generation) + " done"},
         {"cat", "generation"}, {"pid", unknown_host_process}, {"tid", 0}, {"ts", e.at_us}});
}

}  // namespace driver
