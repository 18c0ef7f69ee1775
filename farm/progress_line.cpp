/*
 * Queue events only update atomic counters. A drawer thread, started by the constructor, wakes
 * every 100 ms while holding mutex_. Once the first generation has begun, it formats those
 * counters with progress_text and writes them as a carriage-return line ending in an erase-to-end
 * sequence, under the terminal's lock. On standard error the object registers itself as the
 * terminal overlay. finish, also run by the destructor, stops and joins the drawer, unregisters
 * the overlay and erases the row, and a second call returns at once.
 */
#include "farm/progress_line.hpp"

#include "farm/candidate_names.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace farm {

namespace {

constexpr auto redraw_every = std::chrono::milliseconds(100);  // at most ten lines a second
constexpr int line_room = 256;
constexpr char clear_to_end[] = "\x1b[K";

// This is the column count of the terminal on fd, or 0 when fd is not a terminal or the ioctl
// fails, which progress_text takes as no limit.
int terminal_width(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void write_all(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n <= 0) return;  // a terminal that takes nothing more gets no more progress
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

int progress_text(const progress_counts& c, char* out, int room, int width) {
  int n = std::snprintf(out, static_cast<std::size_t>(room), "generation %d/%d  %d/%d done  %d/%d workers  %.1f s",
                        c.generation, c.generations, c.done, c.jobs, c.alive, c.workers, c.elapsed_s);
  // The estimate is appended only when there is one and the first part fitted; if that part was
  // cut, n is already at least room and nothing more is written.
  if (c.left_s >= 0 && n < room) {
    n += std::snprintf(out + n, static_cast<std::size_t>(room - n), "  about %.1f s left", c.left_s);
  }
  // snprintf returns the length the whole text would have had, which may exceed room, so n is
  // clamped to where the terminator really lies; a width of 80 then cuts it to 79.
  n = std::min(n, room - 1);
  // The last column is left free: a terminal that wraps there would move the line down.
  if (width > 1) n = std::min(n, width - 1);
  out[n] = '\0';
  return n;
}

// drawer_ is declared last, so every counter and the mutex exist before its thread first runs.
progress_line::progress_line(int fd, std::int32_t generations)
    : fd_(fd), generations_(generations), drawer_([this] { draw_until_finished(); }) {
  if (fd_ == STDERR_FILENO) textio::set_terminal_overlay(this);
}

progress_line::~progress_line() { finish(); }

void progress_line::pool_started(const communicate::pool_event& e) {
  workers_ = static_cast<std::int32_t>(e.tids.size());
  alive_ = workers_.load();
}

void progress_line::generation_started(const communicate::generation_event& e) {
  generation_ = run_generation(e.generation);
  jobs_ = e.jobs;
  done_ = 0;
  alive_ = e.workers_alive;
  if (first_sent_us_ < 0) first_sent_us_ = e.at_us;
}

void progress_line::result_filed(const communicate::result_event&) {
  ++done_;
  ++done_in_run_;
}

void progress_line::worker_ended(const communicate::end_event&) { --alive_; }

void progress_line::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return;
    finished_ = true;
  }
  wake_.notify_all();
  // Joining before the final clear ensures that no draw can put the line back after it is erased.
  if (drawer_.joinable()) drawer_.join();
  if (fd_ == STDERR_FILENO) textio::set_terminal_overlay(nullptr);
  // The terminal's lock keeps the erase from landing in the middle of another writer's line.
  const std::lock_guard terminal(textio::terminal_lock());
  drawn_ = true;  // whatever a killed drawing left, the row ends empty
  clear();
}

void progress_line::clear() {
  if (!drawn_) return;
  const std::array<char, 2> start{'\r', '\0'};
  write_all(fd_, start.data(), 1);
  write_all(fd_, clear_to_end, sizeof clear_to_end - 1);
  drawn_ = false;
}

// wait_for returns false on each 100 ms timeout while finished_ is unset, so a draw follows;
// finish's notify makes it return true and ends the loop. The draw runs with mutex_ held, so
// finish waits for a draw in progress.
void progress_line::draw_until_finished() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, redraw_every, [this] { return finished_; })) draw();
}

void progress_line::draw() {
  if (generation_ == 0) return;  // nothing to say before the first generation
  const std::int64_t now = communicate::run_microseconds();
  const std::int64_t since = first_sent_us_;
  const double elapsed_s = static_cast<double>(now - since) / 1e6;
  const std::int64_t done_in_run = done_in_run_;
  // This counts the rest of this generation plus every later one at this generation's size: at
  // generation 2 of 5 with 137 of 200 done, 63 + 3 × 200 = 663. With 400 done in 4.2 s, that is
  // 4.2 / 400 × 663 ≈ 7.0 s left.
  const std::int64_t left_jobs = std::int64_t{jobs_ - done_} + std::int64_t{generations_ - generation_} * jobs_;
  const double left_s = done_in_run > 0 ? elapsed_s / static_cast<double>(done_in_run) * static_cast<double>(std::max<std::int64_t>(left_jobs, 0)) : -1.0;
  std::array<char, line_room> line{};
  line[0] = '\r';
  const int n = progress_text({generation_, generations_, done_, jobs_, alive_, workers_, elapsed_s, left_s},
                              line.data() + 1, line_room - 1 - static_cast<int>(sizeof clear_to_end), terminal_width(fd_));
  std::copy_n(clear_to_end, sizeof clear_to_end - 1, line.data() + 1 + n);
  const std::lock_guard terminal(textio::terminal_lock());
  write_all(fd_, line.data(), static_cast<std::size_t>(1 + n) + sizeof clear_to_end - 1);
  drawn_ = true;
}

}  // namespace farm
