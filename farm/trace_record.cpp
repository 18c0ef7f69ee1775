// Timestamps are the run clock's microseconds, the format's own unit. Every event is one
// line of the array.
#include "farm/trace_record.hpp"

#include "farm/candidate_names.hpp"

#include <string>

namespace farm {

namespace {

// Hosts get pids 1 to hosts_ in order of first appearance; pid 0 holds everything without a known
// host.
constexpr int no_host_process = 0;  // generations, and workers of a pool the spawner did not start

}  // namespace

// Opens the JSON array and names process 0 before any event arrives.
trace_record::trace_record(std::FILE* file, const std::string& path) : out_(file, "the trace " + path) {
  out_.text("[\n");
  name_process(no_host_process, "no host");
}

// The open_ flag writes the closing bracket only once, though both the normal end and the exit
// handler may call this.
void trace_record::finish() {
  if (!open_) return;
  out_.text("]\n");
  out_.close();
  open_ = false;
}

// Writes an event's opening up to just inside its name's quote and leaves it open for the caller;
// only the very first event lacks a leading comma, which keeps the array valid JSON with no
// trailing comma.
record_writer& trace_record::begin_named(char phase, int pid, std::int32_t tid) {
  const char ph[] = {'"', phase, '"'};
  out_.text(first_ ? "{\"pid\":" : ",{\"pid\":").integer(pid).text(",\"tid\":").integer(tid);
  first_ = false;
  return out_.text(",\"ph\":").text({ph, sizeof ph}).text(",\"name\":\"");
}

record_writer& trace_record::begin(char phase, std::string_view name, int pid, std::int32_t tid) {
  begin_named(phase, pid, tid);
  out_.text(name);  // every name here is plain text: no escapes
  return out_.text("\"");
}

void trace_record::end(std::int64_t at_us) {
  out_.text("}");
  out_.end_line(at_us);
}

// Metadata events: the sort index equals the pid, so hosts are listed in the order they were first
// seen.
void trace_record::name_process(int pid, std::string_view host) {
  begin('M', "process_name", pid, 0).text(",\"args\":{\"name\":").quoted(host).text("}");
  end(0);
  begin('M', "process_sort_index", pid, 0).text(",\"args\":{\"sort_index\":").integer(pid).text("}");
  end(0);
}

// A known host returns its slot plus one; a new host takes the next pid and gets its name written
// at once. The first host "a" makes hosts_ 1 and returns 1.
int trace_record::process_of(std::string_view host) {
  for (int p = 0; p < hosts_; ++p) {
    if (host_names_[static_cast<std::size_t>(p)].trimmed() == host) return p + 1;
  }
  if (host.empty() || hosts_ == communicate::max_hosts) return no_host_process;
  host_names_[static_cast<std::size_t>(hosts_++)] = communicate::name_text(host);
  name_process(hosts_, host);
  return hosts_;
}

int trace_record::process_of_worker(std::int32_t w) const {
  if (w < 0 || w >= communicate::max_workers) return no_host_process;
  return worker_process_[static_cast<std::size_t>(w)];
}

// A thread-scoped instant; the object is left open so the caller can add args and then call end.
void trace_record::instant(std::string_view name, std::int32_t w, std::int64_t at_us) {
  begin('i', name, process_of_worker(w), w).text(",\"s\":\"t\",\"cat\":\"worker\",\"ts\":").integer(at_us);
}

void trace_record::pool_started(const communicate::pool_event& e) {
  for (std::size_t i = 0; i < e.tids.size(); ++i) {
    const auto w = static_cast<std::int32_t>(i);
    // Cached per worker, so every later event finds its pid by worker index alone.
    worker_process_[i] = process_of(e.hosts[i]);
    const std::string name = "worker " + std::to_string(w) + " (tid " + std::to_string(e.tids[i]) + ")";
    begin('M', "thread_name", worker_process_[i], w).text(",\"args\":{\"name\":").quoted(name).text("}");
    end(e.at_us);
    begin('M', "thread_sort_index", worker_process_[i], w).text(",\"args\":{\"sort_index\":").integer(w).text("}");
    end(e.at_us);
    instant("worker start", w, e.at_us);
    out_.text(",\"args\":{\"tid\":").integer(e.tids[i]).text(",\"host\":").quoted(e.hosts[i]).text("}");
    end(e.at_us);
  }
}

// Ordinary sends are not drawn here, because the evaluation appears as one complete event when
// filed; only copies and hand-ons are marked at send time.
void trace_record::job_sent(const communicate::job_event& e) {
  if (e.copy_of >= 0) {
    instant("copy: candidate " + std::to_string(candidate_of_job(e.job)), e.worker, e.at_us);
    out_.text(",\"args\":{\"generation\":").integer(run_generation(e.generation)).text(",\"candidate\":").integer(candidate_of_job(e.job));
    out_.text(",\"first_worker\":").integer(e.copy_of).text("}");
    end(e.at_us);
    return;
  }
  if (!e.handed_on) return;
  instant("hand-on: candidate " + std::to_string(candidate_of_job(e.job)), e.worker, e.at_us);
  out_.text(",\"args\":{\"generation\":").integer(run_generation(e.generation)).text(",\"candidate\":").integer(candidate_of_job(e.job)).text("}");
  end(e.at_us);
}

void trace_record::result_filed(const communicate::result_event& e) {
  // A complete event from send to filing, named by appending the candidate number inside the
  // still-open name quote.
  begin_named('X', process_of_worker(e.worker), e.worker).text("candidate ").integer(candidate_of_job(e.job));
  out_.text("\",\"cat\":\"evaluation\",\"ts\":").integer(e.sent_us);
  out_.text(",\"dur\":").integer(e.at_us - e.sent_us);
  out_.text(",\"args\":{\"generation\":").integer(run_generation(e.generation)).text(",\"candidate\":").integer(candidate_of_job(e.job));
  out_.text(",\"handed_on\":").boolean(e.handed_on).text(",\"after_end\":").boolean(e.after_end);
  // The copy fields are written only for a copied job, so ordinary evaluations carry no copy
  // fields at all.
  if (e.copied) out_.text(",\"copied\":true,\"copy_won\":").boolean(e.copy_won);
  out_.text("}");
  end(e.at_us);
}

// The losing answer of a copied job: the time its worker spent on it.
void trace_record::result_dropped(const communicate::drop_event& e) {
  // Only a copy that lost is drawn; other drops leave no mark.
  if (e.reason != communicate::drop_reason::copy_lost) return;
  begin('X', "copy dropped", process_of_worker(e.worker), e.worker).text(",\"cat\":\"copy\",\"ts\":").integer(e.sent_us);
  out_.text(",\"dur\":").integer(e.at_us - e.sent_us).text(",\"args\":{\"tid\":").integer(e.tid).text("}");
  end(e.at_us);
}

void trace_record::worker_ended(const communicate::end_event& e) {
  // A job handed back by an ended worker is drawn as a "lost" span from its send until the
  // worker's end.
  if (e.job_requeued != 0) {
    const std::string name = "candidate " + std::to_string(candidate_of_job(e.job_requeued)) + " (lost)";
    begin('X', name, process_of_worker(e.worker), e.worker).text(",\"cat\":\"lost\",\"ts\":").integer(e.job_sent_us);
    out_.text(",\"dur\":").integer(e.at_us - e.job_sent_us);
    out_.text(",\"args\":{\"generation\":").integer(run_generation(e.generation)).text(",\"candidate\":").integer(candidate_of_job(e.job_requeued)).text("}");
    end(e.at_us);
  }
  instant("worker end", e.worker, e.at_us);
  out_.text(",\"args\":{\"tid\":").integer(e.tid);
  if (e.job_requeued != 0) out_.text(",\"job_handed_back\":").integer(candidate_of_job(e.job_requeued));
  out_.text("}");
  end(e.at_us);
  // Flushed at worker ends and generation ends, so the file is written up to these points even
  // before finish.
  out_.flush();
}

void trace_record::reused(const generation_plan& plan) {
  // Reused results have no event time, so the run clock's present reading stands in for it.
  const std::int64_t now = communicate::run_microseconds();
  const std::string name = "generation " + std::to_string(plan.generation) + ": " + std::to_string(plan.reused.size()) +
                           " results reused";
  // A global-scope instant, drawn across the whole trace rather than on one worker's track.
  begin('i', name, no_host_process, 0).text(",\"s\":\"g\",\"cat\":\"reuse\",\"ts\":").integer(now);
  end(now);
}

void trace_record::generation_done(const communicate::generation_event& e) {
  // Forty-eight characters hold the text with any int generation number.
  std::array<char, 48> name{};
  std::snprintf(name.data(), name.size(), "generation %d done", static_cast<int>(run_generation(e.generation)));
  begin('i', name.data(), no_host_process, 0).text(",\"s\":\"g\",\"cat\":\"generation\",\"ts\":").integer(e.at_us);
  end(e.at_us);
  out_.flush();
}

}  // namespace farm
