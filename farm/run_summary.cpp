// A host's busy share is the time its workers spent on evaluations that were filed, over
// the time they had since the pool started.
#include "farm/run_summary.hpp"

#include <algorithm>

namespace farm {

namespace {

// The extra last slot of tally_, shared by workers with no host name, hosts beyond the table's
// capacity and results from out-of-range workers.
constexpr int unknown_host = communicate::max_hosts;

}  // namespace

void run_summary::pool_started(const communicate::pool_event& e) {
  pool_start_us_ = e.at_us;
  for (std::size_t w = 0; w < e.tids.size(); ++w) {
    const std::string_view host = e.hosts[w];
    int h = 0;
    while (h < hosts_ && tally_[static_cast<std::size_t>(h)].name.trimmed() != host) ++h;
    if (h == hosts_) {
      if (host.empty() || hosts_ == communicate::max_hosts) {
        h = unknown_host;
      } else {
        tally_[static_cast<std::size_t>(hosts_++)].name = communicate::name_text(host);
      }
    }
    host_of_worker_[w] = h;
    ++tally_[static_cast<std::size_t>(h)].workers;
  }
}

void run_summary::result_filed(const communicate::result_event& e) {
  const bool known = e.worker >= 0 && e.worker < communicate::max_workers;
  host_tally& t = tally_[static_cast<std::size_t>(known ? host_of_worker_[static_cast<std::size_t>(e.worker)] : unknown_host)];
  const std::int64_t took = e.at_us - e.sent_us;
  ++t.evaluations;
  t.busy_us += took;
  t.longest_us = std::max(t.longest_us, took);
}

void run_summary::write(std::FILE* out) const {
  // At least one microsecond, so the busy share below never divides by zero.
  const std::int64_t span_us = std::max<std::int64_t>(communicate::run_microseconds() - pool_start_us_, 1);
  std::fprintf(out, "summary: %.2f s since the pool started\n", static_cast<double>(span_us) / 1e6);
  std::fprintf(out, "  %-30s %7s %11s %6s %10s %10s\n", "host", "workers", "evaluations", "busy", "mean s", "longest s");
  for (int h = 0; h <= unknown_host; ++h) {
    // Jumps from the last known host straight to the unknown slot, skipping unused slots: with
    // hosts_ = 2 it visits 0, 1, then max_hosts.
    if (h == hosts_) h = unknown_host;
    const host_tally& t = tally_[static_cast<std::size_t>(h)];
    if (t.workers == 0 && t.evaluations == 0) continue;
    const std::string_view name = h == unknown_host ? std::string_view("(unknown)") : t.name.trimmed();
    // Busy time over the time all of the host's workers had: 2 workers, a 10 s span and 15 s busy
    // give 75.0%.
    const double busy = t.workers > 0 ? 100.0 * static_cast<double>(t.busy_us) / (static_cast<double>(span_us) * t.workers) : 0.0;
    const double mean_s = t.evaluations > 0 ? static_cast<double>(t.busy_us) / static_cast<double>(t.evaluations) / 1e6 : 0.0;
    std::fprintf(out, "  %-30.*s %7d %11lld %5.1f%% %10.3f %10.3f\n", static_cast<int>(name.size()), name.data(), t.workers,
                 static_cast<long long>(t.evaluations), busy, mean_s, static_cast<double>(t.longest_us) / 1e6);
  }
  std::fflush(out);
}

}  // namespace farm
