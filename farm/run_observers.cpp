// The observers of the run under way live until the run closes or the process ends, so
// that an exit from anywhere (a fatal line, an interruption) can still close them through
// atexit.
#include "farm/run_observers.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "communicate/queue/run_events.hpp"
#include "farm/jobs_record.hpp"
#include "farm/progress_line.hpp"
#include "farm/run_files.hpp"
#include "farm/run_summary.hpp"
#include "farm/trace_record.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace farm {

namespace {

// One owned instance of each observer the settings asked for; a null pointer means that observer
// is off, so every use below checks before calling.
struct observers {
  std::unique_ptr<progress_line> progress;
  std::unique_ptr<jobs_record> jobs;
  std::unique_ptr<trace_record> trace;
  std::unique_ptr<run_summary> summary;
  bool summary_wanted = false;
};

// A function-local static, so the handler registered with atexit and the calls below reach the
// same set; drop_run_observers empties it again for the next run.
observers& running() {
  static observers held;
  return held;
}

constexpr int refusal_status = 2;

// Never returns null: a file that cannot be opened ends the process with status 2 and errno's text
// on standard error.
std::FILE* open_or_stop(const std::string& path, const char* what) {
  std::FILE* file = open_record_file(path);
  if (file == nullptr) {
    textio::stop_on_fault(textio::stderr_unit,
                          "master: cannot open the " + std::string(what) + " file " + path + ": " + std::strerror(errno) + "\n",
                          refusal_status);
  }
  return file;
}

// Failing to register is fatal, so an asked-for record is never left silently empty.
void add(communicate::run_observer& o) {
  if (!communicate::add_run_observer(o)) {
    textio::stop_on_fault(textio::stderr_unit, "master: too many observers of the run\n", refusal_status);
  }
}

// Closing on any exit: the progress line must not stay on the terminal, and the trace
// gets its closing bracket.
void close_at_exit() {
  observers& o = running();
  if (o.progress) o.progress->finish();
  if (o.jobs) o.jobs->finish();
  if (o.trace) o.trace->finish();
}

}  // namespace

void start_run_observers(const observer_settings& settings, std::int32_t generations) {
  observers& o = running();
  // Unset progress follows whether standard error is a terminal, but only an explicit request also
  // turns on the summary: unset on a terminal gives the line without the summary, while explicitly
  // true gives both.
  const bool progress = settings.progress.value_or(::isatty(STDERR_FILENO) == 1);
  o.summary_wanted = settings.summary || settings.progress.value_or(false);
  if (!settings.jobs_file.empty()) {
    o.jobs = std::make_unique<jobs_record>(open_or_stop(settings.jobs_file, "jobs"), settings.jobs_file);
    add(*o.jobs);
  }
  if (!settings.trace_file.empty()) {
    o.trace = std::make_unique<trace_record>(open_or_stop(settings.trace_file, "trace"), settings.trace_file);
    add(*o.trace);
  }
  if (o.summary_wanted) {
    o.summary = std::make_unique<run_summary>();
    add(*o.summary);
  }
  if (progress) {
    o.progress = std::make_unique<progress_line>(STDERR_FILENO, generations);
    add(*o.progress);
  }
  // Registered once per process, however many runs start; the handler closes whatever observers
  // are current when the process exits.
  static const bool closed_at_exit = std::atexit(close_at_exit) == 0;  // once, whatever the runs
  (void)closed_at_exit;
}

// Results reused without a job raise no queue event, so the jobs record and the trace are told
// here; the progress line and the summary never see them.
void record_reused_results(const generation_plan& plan, std::int32_t count, const communicate::real_buffer& plistout) {
  observers& o = running();
  if (plan.reused.empty()) return;
  if (o.jobs) o.jobs->reused(plan, count, plistout);
  if (o.trace) o.trace->reused(plan);
}

void finish_run_observers() {
  observers& o = running();
  if (o.progress) o.progress->finish();
  if (o.summary) o.summary->write(stderr);
  if (o.jobs) o.jobs->finish();
  if (o.trace) o.trace->finish();
}

// After a stop, the files are completed just as an exit would, without writing the summary; then
// each observer is unregistered before the reset destroys it, so a later exit finds nothing left
// to close.
void drop_run_observers(bool finished) {
  if (!finished) close_at_exit();
  observers& o = running();
  for (communicate::run_observer* each : std::initializer_list<communicate::run_observer*>{
           o.progress.get(), o.jobs.get(), o.trace.get(), o.summary.get()}) {
    if (each != nullptr) communicate::remove_run_observer(*each);
  }
  o = observers{};
}

}  // namespace farm
