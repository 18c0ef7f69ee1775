// The master's own resident memory and open descriptors, and what counts as flat.
#pragma once

#include <optional>

namespace soak {

struct process_figures {
  long rss_kib = 0;  // VmRSS of /proc/self/status
  long open_fds = 0; // entries of /proc/self/fd, not counting the one that lists them
};

// Nothing when /proc cannot be read.
std::optional<process_figures> read_own_figures();

// A leak in the job loop grows by the same amount with every job, so over a soak of
// thousands of jobs even a few bytes a job add up to well beyond this allowance. Below it
// lies what a healthy process still does after its first generation: the allocator and
// the message buffers settle on their final sizes (how many results wait at once varies
// from generation to generation), and a page of the stack or of a stream buffer may be
// touched for the first time. Descriptors get no allowance: the pool's links and the
// daemon's socket are all open by the end of the first generation, so any change in
// their number is a leak or a lost link.
//
// Under AddressSanitizer the allocator is the sanitizer's: with its quarantine off (see
// asan_options.cpp) it still settles over the first couple of hundred generations, by
// 150 to 270 KiB from one run to the next, and then stays flat.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long rss_allowance_kib = 1024;
#else
inline constexpr long rss_allowance_kib = 256;
#endif

bool is_flat(const process_figures& start, const process_figures& end);

}  // namespace soak
