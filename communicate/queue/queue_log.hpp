// The queue's lines on the log (unit 1): a worker's end, a job handed back, answers taken
// or dropped after an end. The first observer of every run; always registered.
#pragma once

#include "communicate/queue/run_events.hpp"

namespace communicate {

run_observer& queue_log();

}  // namespace communicate
