/*
 * Parses soak_master's command line as pairs of option name and value, checks each value against
 * its option's bounds, and stores it through a pointer to a member of settings. The first bad
 * argument ends parsing with a refusal line. --help or -h ends it at once with the help flag set.
 * Fields not given keep their defaults, and a repeated option keeps its last value.
 */
#include "soak/settings.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "communicate/limits.hpp"
#include "soak/soak_protocol.hpp"

namespace soak {

namespace {

struct option {
  std::string_view name;
  // Pointer to the int member of settings that this option sets.
  int settings::*field;
  int least;
  int most;
};

// The queue tracks at most max_jobs jobs and sends every job's vector from one buffer of
// max_reals reals; the process table holds at most task_slots tasks per program.
constexpr int most_candidates = communicate::max_jobs < communicate::max_reals / reals_per_job
                                    ? communicate::max_jobs
                                    : communicate::max_reals / reals_per_job;
constexpr int most_workers = communicate::task_slots;
constexpr int most_generations = 1'000'000;  // keeps every vector's reals exact (see job_vectors.hpp)

constexpr option options[] = {
    {"--candidates", &settings::candidates, 1, most_candidates},
    {"--generations", &settings::generations, 1, most_generations},
    {"--workers", &settings::workers, 1, most_workers},
    {"--print-every", &settings::print_every, 0, most_generations},
};

// from_chars takes no leading '+' or spaces. Trailing text or an out-of-range number gives
// nothing, for example "12x" or "99999999999".
std::optional<int> whole_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

const option* find_option(std::string_view name) {
  for (const option& o : options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

parsed_settings refused(std::string line) { return {std::nullopt, std::move(line), false}; }

}  // namespace

parsed_settings parse_settings(std::span<const char* const> args) {
  settings values;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view name = args[i];
    if (name == "--help" || name == "-h") return {std::nullopt, {}, true};
    const option* o = find_option(name);
    if (o == nullptr) return refused("soak_master: unknown argument " + std::string(name));
    // An option given as the last argument has no value to take; this is checked before args[++i]
    // would read past the end.
    if (i + 1 == args.size()) return refused("soak_master: " + std::string(name) + " needs a value");
    const std::string_view text = args[++i];
    const std::optional<int> value = whole_number(text);
    // For example, --workers 0 falls below least 1 and is refused with the allowed range in the
    // line.
    if (!value || *value < o->least || *value > o->most) {
      return refused("soak_master: " + std::string(name) + " takes a whole number from " + std::to_string(o->least) +
                     " to " + std::to_string(o->most) + ", not " + std::string(text));
    }
    values.*(o->field) = *value;
  }
  return {values, {}, false};
}

}  // namespace soak
