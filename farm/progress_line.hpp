// One line of progress on a terminal, redrawn from its own thread ten times a second so
// that it moves on while every worker computes, and cleared when the run ends:
//   generation 2/5  137/200 done  11/12 workers  4.2 s  about 1.3 s left
// The queue's events only update counters; the line never reaches standard output. On
// standard error it is the terminal's overlay (textio/terminal_lines.hpp): every other
// line written to that terminal, from any thread, has it cleared first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "communicate/queue/run_events.hpp"
#include "textio/terminal_lines.hpp"

namespace farm {

class progress_line final : public communicate::run_observer, public textio::terminal_overlay {
 public:
  // Draws on `fd` (a terminal) for a run of `generations` generations.
  progress_line(int fd, std::int32_t generations);
  ~progress_line() override;
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  void pool_started(const communicate::pool_event& e) override;
  void generation_started(const communicate::generation_event& e) override;
  void result_filed(const communicate::result_event& e) override;
  void worker_ended(const communicate::end_event& e) override;

  // Stops drawing and clears the line; later calls do nothing.
  void finish();

  void clear() override;
  void retire() override { finish(); }

 private:
  void draw_until_finished();
  void draw();

  const int fd_;
  const std::int32_t generations_;
  std::atomic<std::int32_t> generation_{0};
  std::atomic<std::int32_t> jobs_{0};
  std::atomic<std::int32_t> done_{0};
  std::atomic<std::int64_t> done_in_run_{0};
  std::atomic<std::int32_t> workers_{0};
  std::atomic<std::int32_t> alive_{0};
  std::atomic<std::int64_t> first_sent_us_{-1};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false;
  bool drawn_ = false;  // the line is on the terminal; under the terminal's lock
  std::thread drawer_;
};

// The text of the line for these counts, cut to `width` columns (0: no limit).
struct progress_counts {
  std::int32_t generation, generations, done, jobs, alive, workers;
  double elapsed_s;
  double left_s;  // negative: no estimate yet
};
int progress_text(const progress_counts& c, char* out, int room, int width);

}  // namespace farm
