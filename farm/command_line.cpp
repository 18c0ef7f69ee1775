// CLI11 lays out --help and reads the config file (TOML or INI); the checks of every
// value are ours, so that a refusal always names the option and what it accepts.
#include "farm/command_line.hpp"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string_view>
#include <vector>

#include "communicate/limits.hpp"
#include "driver/limits.hpp"
#include "farm/config_file.hpp"
#include "textio/list_reader.hpp"

#ifndef EVALFARM_VERSION
#define EVALFARM_VERSION "unknown"
#endif

namespace farm {

namespace {

constexpr std::string_view program_name = "master";
// Settings are 32-bit integers: the largest a setting without a bound of its own takes.
constexpr std::int64_t no_upper_bound = std::numeric_limits<std::int32_t>::max();

std::string accepted_range(std::int64_t low, std::int64_t high) {
  return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// Decimal digits only, so that "1.5", "0x10" and "12abc" are refused rather than read
// as something the user did not write.
CLI::Validator whole_number(std::int64_t low, std::int64_t high) {
  const std::string accepts = accepted_range(low, high);
  return CLI::Validator(
      [=](const std::string& text) -> std::string {
        std::int64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
          return "expects " + accepts + ", not " + textio::quoted_text(text);
        }
        return {};
      },
      "");
}

CLI::Validator program_name_check() {
  return CLI::Validator(
      [](const std::string& name) -> std::string {
        if (name.empty() || name.size() > communicate::name_width || name.find(' ') != std::string::npos) {
          return "expects a program name of 1 to " + std::to_string(communicate::name_width) +
                 " characters without blanks, not " + textio::quoted_text(name);
        }
        return {};
      },
      "");
}

// An empty name (an unset shell variable, `journal = ""`) would silently mean no file.
CLI::Validator file_name_check() {
  return CLI::Validator(
      [](const std::string& name) -> std::string { return name.empty() ? "expects a file name, not \"\"" : ""; }, "");
}

CLI::Validator route_check() {
  return CLI::Validator(
      [](const std::string& name) -> std::string {
        if (name == "direct" || name == "daemon") return {};
        return "expects direct or daemon, not " + textio::quoted_text(name);
      },
      "");
}

constexpr const char* description =
    "Evaluates a population of candidates on a pool of worker tasks of a PVM virtual\n"
    "machine and writes the generation report to standard output and to fort.10.\n"
    "The master must run inside a virtual machine (evalfarm-vm starts one for one host).";

constexpr const char* population_note =
    "\nThe population is the test driver's: generation g pairs temperature row g with\n"
    "density rows 1 to P. So --generations N needs N rows in the temperature table and\n"
    "--population P needs P rows in the density table; with fewer, the run stops with\n"
    "the line naming the index that is out of range, before any worker starts.\n"
    "\n"
    "Settings may also come from a file given with --config, one 'name = value' line per\n"
    "option (TOML or INI), for example 'generations = 3' or 'program = \"vx\"', at the top\n"
    "of the file or under a [master] section; an option given on the command line wins\n"
    "over the file.\n"
    "\n"
    "Exit status: 0 after a normal run, 2 for a refused command line, another non-zero\n"
    "status when the run stops on an error (the error is one line on standard output or\n"
    "in fort.1).";

// What each option accepts, for the refusal of an option given without its value.
using accepted_values = std::map<std::string, std::string, std::less<>>;

// What the run shows of itself: none of it reaches standard output, fort.10 or fort.1.
void add_observer_options(CLI::App& app, observer_settings& o, accepted_values& accepts) {
  auto* on = app.add_flag_callback("--progress", [&o] { o.progress = true; },
                                   "Progress on standard error and the summary (default: on a terminal, no summary)");
  auto* off = app.add_flag_callback("--no-progress", [&o] { o.progress = false; }, "No progress line");
  on->excludes(off);
  app.add_flag("--summary", o.summary, "At the end, per host: evaluations, busy share, mean and longest time");
  accepts["--jobs"] = "FILE";
  app.add_option("--jobs", o.jobs_file, "Every evaluation, worker start and end as JSON Lines in FILE")
      ->type_name("FILE")
      ->check(file_name_check());
  accepts["--trace"] = "FILE";
  app.add_option("--trace", o.trace_file, "A trace for Perfetto or chrome://tracing in FILE")
      ->type_name("FILE")
      ->check(file_name_check());
}

// A stuck or crashing worker: how long a job may take, how many workers a candidate may
// end, whether the pool heals. Every default is the run as it has always been, but for
// a candidate that ends every worker it touches.
void add_queue_options(CLI::App& app, queue_settings& q, accepted_values& accepts) {
  accepts["--job-timeout"] = accepted_range(1, no_upper_bound);
  app.add_option("--job-timeout", q.job_timeout_seconds,
                 "Kill a worker holding one job longer; its job goes on (default: no limit)")
      ->type_name("SECONDS")
      ->check(whole_number(1, no_upper_bound));
  accepts["--max-attempts"] = accepted_range(0, no_upper_bound);
  app.add_option("--max-attempts", q.max_attempts,
                 "Stop the run when a candidate has ended N workers; 0: never (default 3)")
      ->type_name("N")
      ->check(whole_number(0, no_upper_bound));
  app.add_flag("--respawn", q.respawn,
               "Replace an ended worker under its index, at most pool-size times (default off)");
}

// A run that keeps a journal loses no finished evaluation when the master dies.
void add_journal_options(CLI::App& app, journal_settings& j, accepted_values& accepts) {
  accepts["--journal"] = "FILE";
  auto* journal = app.add_option("--journal", j.file, "Every result as it comes in, appended to FILE, for --resume")
                      ->type_name("FILE")
                      ->check(file_name_check());
  app.add_flag("--resume", j.resume,
               "Go on with the run the --journal FILE holds: only what it lacks is evaluated (no file: a new run)")
      ->needs(journal);
  app.add_flag("--resume-salvage", j.salvage,
               "As --resume, but a damaged journal keeps its records before the damage and drops the rest")
      ->needs(journal);
}

void add_options(CLI::App& app, run_settings& s, std::string& route_name, accepted_values& accepts) {
  const auto number = [&](const char* name, std::int32_t& value, std::int64_t low, std::int64_t high,
                          const std::string& help) {
    accepts[name] = accepted_range(low, high);
    app.add_option(name, value, help)->type_name("N")->check(whole_number(low, high));
  };
  const auto text = [&](const char* name, std::string& value, const char* type, const std::string& help) {
    accepts[name] = type;
    return app.add_option(name, value, help)->type_name(type);
  };
  number("--generations", s.generations, 1, no_upper_bound, "Generations to evaluate, 1 or more (default 1)");
  number("--population", s.population, 0, driver::max_population, "Candidates per generation, 0 to 200 (default 12)");
  number("--workers", s.pool.workers, 0, communicate::task_slots, "Worker tasks in the pool, 0 to 33 (default 12)");
  text("--program", s.pool.program, "NAME", "The worker program on the ep path, at most 30 characters (default vx)")
      ->check(program_name_check());
  number("--start-rotation", s.pool.start_rotation, 0, no_upper_bound,
         "Turns of the host list before the first start (default 0)");
  number("--rotation", s.pool.rotation, 0, no_upper_bound, "Turns of the host list after every start (default 1)");
  text("--route", route_name, "direct|daemon", "Task-to-task links or the daemons (default: FARM_ROUTE, else direct)")
      ->check(route_check());
  text("--density-table", s.tables.density, "FILE", "The density table (default seq_d.in)")->check(file_name_check());
  text("--temperature-table", s.tables.temperature, "FILE", "The temperature table (default seq_t.in)")
      ->check(file_name_check());
  add_queue_options(app, s.queue, accepts);
  add_observer_options(app, s.observers, accepts);
  add_journal_options(app, s.journal, accepts);
}

// CLI11 names the option before the first colon of its message.
std::string named_option(const std::string& what) { return what.substr(0, what.find(':')); }

std::string mismatch_text(const std::string& what, const accepted_values& accepts) {
  const std::string name = named_option(what);
  if (what.find("received") != std::string::npos) return name + ": given more than once";
  const auto known = accepts.find(name);
  return name + ": needs a value" + (known == accepts.end() ? "" : " (" + known->second + ")");
}

std::string refusal_line(const std::string& what) {
  return std::string(program_name) + ": " + what + ". Run master --help for the options.";
}

// A refusal's one line, naming the option and what it accepts.
std::string refusal_line(const CLI::Error& error, const accepted_values& accepts) {
  std::string what = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    what = mismatch_text(what, accepts);
  } else if (dynamic_cast<const CLI::FileError*>(&error) != nullptr) {
    what = "--config: cannot read the file (" + what + ")";
  } else if (dynamic_cast<const CLI::ConfigError*>(&error) != nullptr) {
    constexpr std::string_view unknown = "not able to parse ";
    const std::size_t at = what.find(unknown);
    what = "--config: " + (at == std::string::npos ? what : "unknown setting " + textio::quoted_text(what.substr(at + unknown.size())));
  }
  return refusal_line(what);
}

// The first word of the command line that is no option of ours, nor an option's value.
std::string extra_word_text(const std::string& word) {
  return (word.starts_with("-") ? "unknown option " : "unexpected argument ") + textio::quoted_text(word);
}

}  // namespace

command_line_outcome read_command_line(int argc, const char* const* argv) {
  run_settings settings;
  std::string route_name;
  accepted_values accepts;
  CLI::App app{description, std::string(program_name)};
  app.footer(population_note);
  app.set_version_flag("--version", std::string(program_name) + " (evalfarm) " + EVALFARM_VERSION);
  app.config_formatter(std::make_shared<bounded_config>());
  app.set_config("--config", "", "Read settings from FILE (TOML or INI); the command line wins")
      ->type_name("FILE")
      ->check(config_file_check());
  app.allow_config_extras(CLI::config_extras_mode::error);
  app.allow_extras();  // refused below, first word first
  add_options(app, settings, route_name, accepts);

  command_line_outcome outcome;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    outcome.output = app.help();
    return outcome;
  } catch (const CLI::CallForVersion& version) {
    outcome.output = std::string(version.what()) + "\n";
    return outcome;
  } catch (const CLI::ParseError& error) {
    outcome.error = refusal_line(error, accepts) + "\n";
    outcome.exit_status = usage_status;
    return outcome;
  } catch (const config_refusal& refusal) {
    outcome.error = refusal_line(refusal.what()) + "\n";
    outcome.exit_status = usage_status;
    return outcome;
  }
  if (const std::vector<std::string> extras = app.remaining(); !extras.empty()) {
    outcome.error = refusal_line(extra_word_text(extras.front())) + "\n";
    outcome.exit_status = usage_status;
    return outcome;
  }
  if (!route_name.empty()) {
    settings.route = route_name == "daemon" ? communicate::route::daemon : communicate::route::direct;
  }
  outcome.settings = settings;
  return outcome;
}

}  // namespace farm
