#include "farm/run.hpp"

#include "communicate/queue/queue_settings.hpp"
#include "driver/report.hpp"
#include "driver/subfort.hpp"
#include "driver/subq.hpp"
#include "driver/tables.hpp"
#include "farm/run_files.hpp"
#include "farm/run_journal.hpp"
#include "farm/run_observers.hpp"
#include "textio/textio.hpp"

namespace farm {

namespace {

bool closed = false;

void put_in_force(const run_settings& settings) {
  driver::set_pool(settings.pool);
  communicate::set_queue_settings(settings.queue);
  driver::tables::set_table_files(settings.tables);
  if (settings.route) communicate::set_route(*settings.route);
}

}  // namespace

void open_run(const run_settings& settings) {
  refuse_unusable_run_files(settings);
  put_in_force(settings);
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

}  // namespace farm
