/*
 * Reads the process's resident memory and descriptor count from /proc and compares two such
 * readings. If either figure is missing, the whole reading is empty, so a caller never gets half a
 * reading.
 */
#include "soak/process_figures.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace soak {

namespace {

std::optional<long> resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    // Each line is read as a key and then a value; the rest of any other line is skipped, up to
    // 4096 characters.
    if (key == "VmRSS:" && status >> value) return value;
    status.ignore(1 << 12, '\n');
  }
  return std::nullopt;
}

std::optional<long> descriptors_open() {
  std::error_code error;
  std::filesystem::directory_iterator listing("/proc/self/fd", error);
  if (error) return std::nullopt;
  long entries = 0;
  // it.increment(error) is used instead of ++, so a failed step is reported through error instead
  // of being thrown.
  for (auto it = std::filesystem::begin(listing); it != std::filesystem::end(listing); it.increment(error)) {
    if (error) return std::nullopt;
    ++entries;
  }
  return entries - 1;  // the listing holds a descriptor of its own while it reads
}

}  // namespace

std::optional<process_figures> read_own_figures() {
  const std::optional<long> rss = resident_kib();
  const std::optional<long> fds = descriptors_open();
  if (!rss || !fds) return std::nullopt;
  return process_figures{*rss, *fds};
}

bool is_flat(const process_figures& start, const process_figures& end) {
  return end.rss_kib <= start.rss_kib + rss_allowance_kib && end.open_fds == start.open_fds;
}

}  // namespace soak
