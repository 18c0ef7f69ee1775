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
#include "farm/population_tables.hpp"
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

// One of two names, as "direct" or "daemon".
CLI::Validator either(const std::string& one, const std::string& other) {
  return CLI::Validator(
      [=](const std::string& name) -> std::string {
        if (name == one || name == other) return {};
        return "expects " + one + " or " + other + ", not " + textio::quoted_text(name);
      },
      "");
}

constexpr const char* description =
    "Evaluates a population of candidates on a pool of worker tasks of a PVM virtual\n"
    "machine and writes the generation report to standard output and to fort.10.\n"
    "The master must run inside a virtual machine (evalfarm-vm starts one, of this host\n"
    "or of the hosts of a PVM hostfile).";

constexpr const char* population_note =
    "\nThe population is the test driver's: generation g pairs temperature row g with\n"
    "density rows 1 to P. So --generations N needs N rows in the temperature table and\n"
    "--population P needs P rows in the density table; a command line asking for more\n"
    "than the tables hold is refused (status 2) before anything is written or started.\n"
    "The test driver's own run (no --generations, --population 12) on tables of fewer\n"
    "rows stops instead with the line naming the index that is out of range, before any\n"
    "worker starts (status 1).\n"
    "\n"
    "A pool of more than 33 workers is started as sub-pools of 33 (the last one smaller),\n"
    "spread over the hosts in one rotation; each sub-pool is told its own task list, so\n"
    "a worker sees the index and the list of its sub-pool, exactly as in a pool of that\n"
    "size. The master's lines and records number the workers over the whole pool: worker\n"
    "40 is worker 7 of the second sub-pool. Size a pool as workers per host times hosts\n"
    "(the hosts of the PVM hostfile), at most one worker per population member.\n"
    "\n"
    "Settings may also come from a file given with --config, one 'name = value' line per\n"
    "option (TOML or INI), for example 'generations = 3' or 'program = \"vx\"', at the top\n"
    "of the file or under a [master] section; an option given on the command line wins\n"
    "over the file.\n"
    "\n"
    "Exit status: 0 after a normal run; 1 when the run stops on an error (its line is on\n"
    "standard output, in fort.1, or for a file or stream on standard error); 2 when the\n"
    "run is refused before it starts (the command line, the config file, the tables'\n"
    "rows, the journal); 128+n when signal n (SIGINT, SIGTERM, SIGHUP) ends it.";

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
  app.add_flag("--tail-copies", q.tail_copies,
               "Once every job is out, an idle worker takes a copy of the job out the longest; the first "
               "answer counts (default off)");
}

// Which candidates become jobs and in what order: every default is the driver's.
void add_plan_options(CLI::App& app, plan_settings& p, std::string& order_name, accepted_values& accepts) {
  accepts["--order"] = "candidates|longest-first";
  app.add_option("--order", order_name,
                 "Jobs in candidate order, or the longest first, by times learned from earlier evaluations of "
                 "the same inputs (default candidates)")
      ->type_name("candidates|longest-first")
      ->check(either("candidates", "longest-first"));
  app.add_flag("--reuse-results", p.reuse_results,
               "A candidate whose exact input was evaluated before (in this run or its journal) gets that "
               "result without a job; the worker must be deterministic (default off)");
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

void add_options(CLI::App& app, run_settings& s, std::string& route_name, std::string& order_name,
                 accepted_values& accepts) {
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
  number("--workers", s.pool.workers, 0, communicate::max_workers,
         "Worker tasks in the pool, 0 to 200 (default 12); above 33, as sub-pools of 33");
  text("--program", s.pool.program, "NAME", "The worker program on the ep path, at most 30 characters (default vx)")
      ->check(program_name_check());
  number("--start-rotation", s.pool.start_rotation, 0, no_upper_bound,
         "Turns of the host list before the first start (default 0)");
  number("--rotation", s.pool.rotation, 0, no_upper_bound, "Turns of the host list after every start (default 1)");
  text("--route", route_name, "direct|daemon", "Task-to-task links or the daemons (default: FARM_ROUTE, else direct)")
      ->check(either("direct", "daemon"));
  text("--density-table", s.tables.density, "FILE", "The density table (default seq_d.in)")->check(file_name_check());
  text("--temperature-table", s.tables.temperature, "FILE", "The temperature table (default seq_t.in)")
      ->check(file_name_check());
  add_queue_options(app, s.queue, accepts);
  add_observer_options(app, s.observers, accepts);
  add_journal_options(app, s.journal, accepts);
  add_plan_options(app, s.plan, order_name, accepts);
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
    constexpr std::string_view command_line_only = ": This option is not allowed in a configuration file";
    const std::size_t at = what.find(unknown);
    const std::size_t only_at = what.find(command_line_only);
    if (only_at != std::string::npos) {
      what = "--config: " + textio::quoted_text(what.substr(0, only_at)) +
             " belongs on the command line, not in a config file";
    } else {
      what = "--config: " + (at == std::string::npos ? what : "unknown setting " + textio::quoted_text(what.substr(at + unknown.size())));
    }
  }
  return refusal_line(what);
}

// The first word of the command line that is no option of ours, nor an option's value.
std::string extra_word_text(const std::string& word) {
  return (word.starts_with("-") ? "unknown option " : "unexpected argument ") + textio::quoted_text(word);
}

command_line_outcome refused(const std::string& line) {
  command_line_outcome outcome;
  outcome.error = line + "\n";
  outcome.exit_status = usage_status;
  return outcome;
}

// Where a library caller's files and report go: the master's are its working directory
// and its standard output, which its caller sets before it starts.
void add_library_options(CLI::App& app, place_settings& p, accepted_values& accepts) {
  accepts["--directory"] = "DIR";
  app.add_option("--directory", p.directory, "The tables, fort.10, fort.1 and every relative file in DIR")
      ->type_name("DIR");
  accepts["--report"] = "FILE";
  auto* report = app.add_option("--report", p.report_file, "The report's standard-output lines to FILE")
                     ->type_name("FILE");
  auto* none = app.add_flag("--no-report", p.report_nowhere, "The report's standard-output lines to nowhere");
  report->excludes(none);
}

// Settings the routine's own arguments give a library caller, and the program's own
// requests, which no setting by name can make.
bool taken_by_name(std::string_view name) {
  return name != "help" && name != "version" && name != "generations" && name != "population";
}

// Every option of a run on one CLI11 App, over a starting value of the settings: the
// command line's reader, and the library's, which has the options of add_library_options
// besides.
class settings_reader {
 public:
  settings_reader(const run_settings& base, bool library) : settings_(base), app_{description, std::string(program_name)} {
    app_.footer(population_note);
    app_.set_version_flag("--version", std::string(program_name) + " (evalfarm) " + EVALFARM_VERSION);
    app_.config_formatter(std::make_shared<bounded_config>());
    app_.set_config("--config", "", "Read settings from FILE (TOML or INI); the command line wins")
        ->type_name("FILE")
        ->check(config_file_check());
    app_.allow_config_extras(CLI::config_extras_mode::error);
    app_.allow_extras();  // refused below, first word first
    add_options(app_, settings_, route_name_, order_name_, accepts_);
    if (library) {
      add_library_options(app_, settings_.place, accepts_);
    } else {
      // A question about a run, not a setting of one: a config file cannot hold it.
      app_.add_flag("--check", checking_only_,
                    "Check the settings and the tables' rows, then end: status 0, or 2 and the refusal; "
                    "nothing is written or started")
          ->configurable(false);
    }
  }

  // --check was given: the settings are to be tried, not run.
  bool checking_only() const { return checking_only_; }

  // The option a library caller names, or nullptr.
  const CLI::Option* named(std::string_view name) const {
    if (name.empty() || name.starts_with("-") || name.find('=') != std::string_view::npos || !taken_by_name(name)) {
      return nullptr;
    }
    return app_.get_option_no_throw("--" + std::string(name));
  }

  command_line_outcome read(int argc, const char* const* argv) {
    command_line_outcome outcome;
    try {
      app_.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      outcome.output = app_.help();
      return outcome;
    } catch (const CLI::CallForVersion& version) {
      outcome.output = std::string(version.what()) + "\n";
      return outcome;
    } catch (const CLI::ParseError& error) {
      return refused(refusal_line(error, accepts_));
    } catch (const config_refusal& refusal) {
      return refused(refusal_line(refusal.what()));
    }
    if (const std::vector<std::string> extras = app_.remaining(); !extras.empty()) {
      return refused(refusal_line(extra_word_text(extras.front())));
    }
    if (!route_name_.empty()) {
      settings_.route = route_name_ == "daemon" ? communicate::route::daemon : communicate::route::direct;
    }
    if (!order_name_.empty()) {
      settings_.plan.order = order_name_ == "longest-first" ? job_order::longest_first : job_order::candidates;
    }
    outcome.settings = settings_;
    return outcome;
  }

 private:
  run_settings settings_;
  std::string route_name_;
  std::string order_name_;
  accepted_values accepts_;
  bool checking_only_ = false;
  CLI::App app_;
};

}  // namespace

// The master's population asks the tables for rows, which the library's callers choose
// for themselves: only the master's settings are tried against the tables.
command_line_outcome read_command_line(int argc, const char* const* argv) {
  settings_reader reader(run_settings{}, false);
  command_line_outcome outcome = reader.read(argc, argv);
  if (!outcome.settings) return outcome;
  const table_check check = reader.checking_only() ? table_check::everything : table_check::before_run;
  if (const std::string refusal = population_table_refusal(*outcome.settings, check); !refusal.empty()) {
    return refused(refusal);
  }
  if (reader.checking_only()) outcome.settings.reset();
  return outcome;
}

setting_kind kind_of_setting(std::string_view name) {
  const settings_reader reader(run_settings{}, true);
  const CLI::Option* option = reader.named(name);
  if (option == nullptr) return setting_kind::unknown;
  return option->get_expected_max() == 0 ? setting_kind::flag : setting_kind::value;
}

command_line_outcome read_named_settings(std::span<const named_setting> named, const run_settings& base) {
  settings_reader reader(base, true);
  std::vector<std::string> words{std::string(program_name)};
  for (const named_setting& s : named) {
    if (reader.named(s.name) == nullptr) return refused(refusal_line(extra_word_text("--" + s.name)));
    // The words below are C strings: a NUL would cut the value short there, unnoticed.
    if (s.value.find('\0') != std::string::npos) {
      return refused(refusal_line("--" + s.name + ": expects a value without a NUL character, not " +
                                  textio::quoted_text(s.value)));
    }
    words.push_back("--" + s.name + "=" + s.value);
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  return reader.read(static_cast<int>(argv.size()), argv.data());
}

}  // namespace farm
