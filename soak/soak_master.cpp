// The soak: a pool of trivial workers kept busy for many generations, every answer
// checked, and the master's own resident memory and open descriptors compared between
// the end of the first generation and the end of the last. Exit status 0 only when every
// answer was right and both figures stayed flat.
//
//   soak_master [--candidates N] [--generations N] [--workers N] [--print-every N]
//
// It runs as a task of a virtual machine whose spawn path holds soak_worker.
#include <pvm3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "communicate/collectives.hpp"
#include "communicate/spawn.hpp"
#include "communicate/state.hpp"
#include "communicate/work_queue.hpp"
#include "soak/job_vectors.hpp"
#include "soak/process_figures.hpp"
#include "soak/settings.hpp"
#include "soak/soak_protocol.hpp"
#include "soak/worker_logs.hpp"
#include "textio/textio.hpp"

namespace {

constexpr std::int32_t host_start = 0;  // the master's own host first
constexpr std::int32_t host_shift = 1;  // then each host in turn

// On standard output through the units, so that the lines keep their order with the
// module's own lines there (the stop notices).
void say(std::string_view line) { textio::write_formatted(textio::stdout_unit, {textio::edit::text(line)}); }

[[noreturn]] void stop_with(std::string_view line) {
  say(line);
  textio::stop(1);
}

soak::settings settings_or_stop(int argc, char** argv) {
  const soak::parsed_settings parsed = soak::parse_settings(std::span<const char* const>(argv + 1, argc - 1));
  if (parsed.help) {
    say(soak::usage);
    textio::stop(0);
  }
  if (!parsed.values) {
    say(parsed.refusal);
    stop_with(soak::usage);
  }
  return *parsed.values;
}

soak::process_figures figures_or_stop() {
  const std::optional<soak::process_figures> figures = soak::read_own_figures();
  if (!figures) stop_with("soak_master: cannot read /proc/self/status or /proc/self/fd");
  return *figures;
}

std::string figures_text(const soak::process_figures& f) {
  return "rss=" + std::to_string(f.rss_kib) + " KiB fds=" + std::to_string(f.open_fds);
}

// One generation on the pool; stops at the first wrong answer.
void run_generation(int generation, int candidates) {
  soak::fill_generation(generation, candidates, communicate::r8_frm_p);
  communicate::x_cque_c(soak::work_tag, soak::worker_program, candidates);
  const std::optional<std::string> fault =
      soak::check_generation(generation, candidates, communicate::r8_frm_c, communicate::rcv_c);
  if (fault) stop_with(*fault);
}

}  // namespace

int main(int argc, char** argv) {
  const soak::settings s = settings_or_stop(argc, argv);
  const std::optional<soak::worker_logs> logs = soak::prepare_worker_logs();
  if (!logs) stop_with("soak_master: cannot make a log directory for the workers or pass it on to them");

  say("soak: " + std::to_string(s.candidates) + " candidates x " + std::to_string(s.generations) +
      " generations on " + std::to_string(s.workers) + " workers, worker logs in " + logs->path);
  communicate::x_sp_c(soak::worker_program, s.workers, host_start, host_shift);
  communicate::x_stids(soak::task_list_tag, soak::worker_program, soak::worker_program);
  communicate::snd_c = soak::reals_per_job;

  // The start figures come after the first generation: by then every worker has had a
  // job, so the links to all of them are open and the message buffers have been used.
  // They come from a second reading: resident memory counts the library code a process
  // has run, and the first reading runs the stream and directory-listing code for the
  // first time (some 200 KiB), which would otherwise pass for growth of the job loop.
  run_generation(1, s.candidates);
  figures_or_stop();
  const soak::process_figures start = figures_or_stop();
  say("start after generation 1: " + figures_text(start));

  for (int generation = 2; generation <= s.generations; ++generation) {
    run_generation(generation, s.candidates);
    if (s.print_every > 0 && generation % s.print_every == 0) {
      say("generation " + std::to_string(generation) + ": " + figures_text(figures_or_stop()));
    }
  }

  const soak::process_figures end = figures_or_stop();
  const long jobs = static_cast<long>(s.candidates) * s.generations;
  const bool flat = soak::is_flat(start, end);
  say("end after generation " + std::to_string(s.generations) + ": " + figures_text(end));
  say("soak: " + std::to_string(jobs) + " jobs, every answer right; rss " + std::to_string(end.rss_kib - start.rss_kib) +
      " KiB over the start (allowance " + std::to_string(soak::rss_allowance_kib) + "), fds " +
      std::to_string(start.open_fds) + " -> " + std::to_string(end.open_fds) + ": " + (flat ? "flat" : "NOT FLAT"));

  communicate::x_skflg_c(soak::work_tag, soak::worker_program);
  pvm_exit();
  if (flat) soak::remove_worker_logs(*logs);
  textio::stop(flat ? 0 : 1);
}
