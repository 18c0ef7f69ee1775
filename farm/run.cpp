/*
 * open_run places relative paths under the run's directory and refuses unusable files. It then
 * puts each module's settings in force and starts the run memory, the journal and the observers,
 * in that order. evaluate_generation forwards to subfort. close_run ends the pool and completes
 * the report and log units, guarded by the file-level closed flag. end_run_in_process undoes the
 * process-wide state so that another open_run can follow.
 */
#include "farm/run.hpp"

#include <pvm3.h>

#include <cstring>
#include <string>

#include "communicate/interruption.hpp"
#include "communicate/master_reset.hpp"
#include "communicate/queue/queue_settings.hpp"
#include "driver/report.hpp"
#include "driver/run_state.hpp"
#include "driver/subfort.hpp"
#include "driver/subq.hpp"
#include "driver/tables.hpp"
#include "farm/run_files.hpp"
#include "farm/run_journal.hpp"
#include "farm/run_memory.hpp"
#include "farm/run_observers.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace farm {

namespace {

constexpr int refusal_status = 2;  // before anything of the run has happened

// open_run, close_run and end_run_in_process share this flag; open_run clears it for each new run.
bool closed = false;

std::string placed(const std::string& directory, const std::string& path) {
  // With directory "runs/a", "fort.10" becomes "runs/a/fort.10". "/tmp/x" stays as it is, and an
  // empty path stays empty so that an unset option stays unset.
  if (directory.empty() || path.empty() || path.front() == '/') return path;
  return directory + "/" + path;
}

// A run with a directory of its own finds every relative file there, as the master finds
// them in its working directory.
run_settings placed(run_settings s) {
  const std::string& d = s.place.directory;
  for (std::string* path : {&s.tables.density, &s.tables.temperature, &s.journal.file, &s.observers.jobs_file,
                            &s.observers.trace_file, &s.place.report_file}) {
    *path = placed(d, *path);
  }
  return s;
}

void send_report_where_asked(const place_settings& p) {
  if (!p.report_nowhere && p.report_file.empty()) return;
  // report_nowhere wins over a report file given alongside it.
  const std::string path = p.report_nowhere ? "/dev/null" : p.report_file;
  if (const int error = textio::send_standard_output_to(path); error != 0) {
    textio::stop_on_fault(textio::stderr_unit,
                          "master: cannot open the report file " + path + ": " + std::strerror(error) + "\n",
                          refusal_status);
  }
}

void put_in_force(const run_settings& settings) {
  driver::set_pool(settings.pool);
  communicate::set_queue_settings(settings.queue);
  driver::tables::set_table_files(settings.tables);
  if (settings.route) communicate::set_route(*settings.route);
  textio::set_default_file_directory(settings.place.directory);
  send_report_where_asked(settings.place);
}

}  // namespace

void open_run(const run_settings& requested) {
  closed = false;
  const run_settings settings = placed(requested);
  textio::set_default_file_directory(settings.place.directory);  // where the check finds fort.10 and fort.1
  // The check runs before any setting is put in force, so a refused run has not yet redirected
  // standard output or set any module.
  refuse_unusable_run_files(settings);
  put_in_force(settings);
  // The run memory starts before the journal because the journal, when resumed, hands it its
  // results through remember_journal.
  start_run_memory(settings.plan);  // before the journal, which it learns from
  start_journal(settings);
  start_run_observers(settings.observers, settings.generations);
}

void evaluate_generation(std::int32_t maxgen, std::int32_t ipopsize, const communicate::real_buffer& listin,
                         communicate::real_buffer& plistout) {
  driver::subfort(maxgen, ipopsize, listin, plistout);
}

void close_run() {
  if (closed) return;
  closed = true;
  driver::end_pool();
  finish_run_observers();
  textio::close_unit(driver::report::report_unit);
  textio::close_unit(communicate::log_unit);
}

void end_run_in_process(run_end how) {
  // closed is set without calling close_run, so a later close_run does nothing until the next
  // open_run.
  closed = true;
  drop_run_observers(how == run_end::closed);
  close_journal();
  // pvm_exit's status is kept in communicate::info, as other calls into the virtual machine keep
  // theirs.
  communicate::info = pvm_exit();
  communicate::release_interruptions();
  textio::restore_standard_output();
  textio::set_default_file_directory("");
  textio::forget_output_failures();
  communicate::reset_master_state();
  driver::reset_run_state();
  reset_run_memory();
}

}  // namespace farm
