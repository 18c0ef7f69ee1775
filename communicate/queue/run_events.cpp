/*
 * Holds the run clock's origin and a fixed array of observer pointers, with the queue's log always
 * in place 0. add_run_observer appends, remove_run_observer shifts later entries down so the order
 * is kept, and run_observers exposes only the filled prefix.
 */
#include "communicate/queue/run_events.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "communicate/queue/queue_log.hpp"

namespace communicate {

namespace {

using clock = std::chrono::steady_clock;
const clock::time_point process_start = clock::now();

// The log's lines were the queue's only output before there were observers, and stay
// first of all.
std::array<run_observer*, max_run_observers> observers{&queue_log()};
int observer_count = 1;

}  // namespace

std::int64_t run_microseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - process_start).count();
}

bool add_run_observer(run_observer& observer) {
  if (observer_count == max_run_observers) return false;
  observers[static_cast<std::size_t>(observer_count++)] = &observer;
  return true;
}

void remove_run_observer(run_observer& observer) {
  const auto end = observers.begin() + observer_count;
  // The search starts at place 1, so the log observer can never be removed.
  const auto found = std::find(observers.begin() + 1, end, &observer);
  if (found == end) return;
  std::rotate(found, found + 1, end);
  --observer_count;
}

std::span<run_observer* const> run_observers() {
  return std::span<run_observer* const>(observers).first(static_cast<std::size_t>(observer_count));
}

}  // namespace communicate
