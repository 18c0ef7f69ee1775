// Peak resident memory of the real master program over one whole run (tables, spawn,
// one generation, report). The figure is the kernel's high-water mark of the master's
// own address space, read when the process is about to exit; the resource usage that
// wait4 reports would not do, as it keeps the larger mark of the forked copy of this
// program from before the exec.
#pragma once

#include <optional>
#include <string>

namespace bench {

// Runs `master` in a fresh directory holding copies of the two table files found in
// `tables`, with its output kept there; returns its peak resident size in KiB, or
// nothing when it did not end with status 0 (the reason goes to standard error). With
// `workers` above 0, the run is one of that many workers and candidates, on tables of as
// many rows written for it.
std::optional<long> master_peak_rss_kib(const std::string& master, const std::string& tables, int workers = 0);

// This process's own peak resident size so far, in KiB (its address space's high-water mark).
long own_peak_rss_kib();

}  // namespace bench
