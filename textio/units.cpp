// The unit table. Units 0, 5 and 6 are the standard streams and stay connected; every
// other unit is a file, connected by open_unit() or by its first write, and held on a
// stdio stream so that its lines are written in blocks and a flush of all streams
// reaches it too.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "textio/textio.hpp"
#include "textio/unit_output.hpp"

namespace textio {

namespace {

constexpr mode_t new_file_permissions = 0666;  // before the process's file-creation mask
constexpr std::string_view default_file_prefix = "fort.";

struct file_unit {
  std::FILE* stream = nullptr;
  std::string path;
  bool written = false;
};

std::map<int, file_unit>& file_units() {
  // Never destroyed, so that a line written while the process exits still finds its unit.
  static auto* units = new std::map<int, file_unit>;
  return *units;
}

// The lines of the latest write statement, kept so that a program that takes over the end
// of a stop can tell why the process stopped: the code that stops writes its reason last.
std::string& latest_lines() {
  static auto* lines = new std::string;  // never destroyed, like the unit table
  return *lines;
}

bool is_standard_unit(int unit) {
  return unit == stderr_unit || unit == stdin_unit || unit == stdout_unit;
}

std::string default_file(int unit) { return std::string(default_file_prefix) + std::to_string(unit); }

void report(const std::string& line) {
  latest_lines() = line + '\n';
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

std::string file_failure(std::string_view what, int unit, const std::string& path, int error) {
  return "cannot " + std::string(what) + " file " + path + " for unit " + std::to_string(unit) +
         ": " + std::strerror(error);
}

// A file that was written ends where the writing ended, so an older, longer content
// does not survive. A file only opened is left as it was: it may be an input file.
int cut_to_written(std::FILE* stream) {
  struct stat status {};
  const int fd = fileno(stream);
  if (fstat(fd, &status) != 0) return errno;
  if (!S_ISREG(status.st_mode)) return 0;  // a device or a pipe has no length to cut
  const off_t written = ftello(stream);
  if (written < 0) return errno;
  return ftruncate(fd, written) == 0 ? 0 : errno;
}

// Flushes, cuts and closes the unit's file. Returns 0, or the system's error number.
int complete(file_unit& file) {
  int error = std::fflush(file.stream) == 0 ? 0 : errno;
  if (error == 0 && file.written) error = cut_to_written(file.stream);
  if (std::fclose(file.stream) != 0 && error == 0) error = errno;
  return error;
}

// Closes every file unit, reporting each that could not be completed. Returns false
// when one could not.
bool close_file_units() {
  bool all_complete = true;
  auto& units = file_units();
  while (!units.empty()) {
    auto node = units.extract(units.begin());
    if (int error = complete(node.mapped())) {
      report(file_failure("complete", node.key(), node.mapped().path, error));
      all_complete = false;
    }
  }
  return all_complete;
}

stop_handler installed_stop_handler = nullptr;

// A process that ends without stop() still gets its files completed.
void close_file_units_at_exit() { close_file_units(); }

// Connects a file unit. Returns 0, or the system's error number.
int connect(int unit, const std::string& path) {
  static const bool completed_at_exit = std::atexit(close_file_units_at_exit) == 0;
  (void)completed_at_exit;
  if (path.find('\0') != std::string::npos) return EINVAL;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, new_file_permissions);
  if (fd < 0) return errno;
  std::FILE* stream = fdopen(fd, "r+");
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  file_units()[unit] = file_unit{stream, path, false};
  return 0;
}

file_unit& connected_file(int unit) {
  auto found = file_units().find(unit);
  if (found != file_units().end()) return found->second;
  const std::string path = default_file(unit);
  if (int error = connect(unit, path)) {
    report(file_failure("open", unit, path, error));
    stop(1);
  }
  return file_units().at(unit);
}

void write_to_file(int unit, std::string_view lines) {
  file_unit& file = connected_file(unit);
  file.written = true;
  if (std::fwrite(lines.data(), 1, lines.size(), file.stream) == lines.size()) return;
  const int error = errno;
  // Out of the table before stopping, so that the stop does not try it once more.
  auto node = file_units().extract(unit);
  std::fclose(node.mapped().stream);
  report(file_failure("write", unit, node.mapped().path, error));
  stop(1);
}

// Each line reaches the stream at once, through the same stdio stream as anything else
// the process prints there, so the order of all lines holds.
void write_to_standard(int unit, std::string_view lines) {
  std::FILE* stream = unit == stdout_unit ? stdout : stderr;
  const bool written = std::fwrite(lines.data(), 1, lines.size(), stream) == lines.size() &&
                       std::fflush(stream) == 0;
  if (written || unit == stderr_unit) return;  // standard error has nowhere to report to
  const int error = errno;
  std::clearerr(stream);
  report("cannot write standard output for unit " + std::to_string(unit) + ": " + std::strerror(error));
  stop(1);
}

}  // namespace

namespace detail {

void write_lines(int unit, std::string_view lines) {
  latest_lines().assign(lines);
  if (unit == stdout_unit || unit == stderr_unit) return write_to_standard(unit, lines);
  if (unit == stdin_unit) {
    report("cannot write unit 5: it is standard input");
    stop(1);
  }
  if (unit < 0) {
    report("cannot write unit " + std::to_string(unit) + ": unit numbers are not negative");
    stop(1);
  }
  write_to_file(unit, lines);
}

}  // namespace detail

int open_unit(int unit, std::string_view path) {
  if (unit < 0 || is_standard_unit(unit)) return EINVAL;
  close_unit(unit);
  return connect(unit, std::string(path));
}

void close_unit(int unit) {
  auto node = file_units().extract(unit);
  if (node.empty()) return;
  if (int error = complete(node.mapped())) {
    report(file_failure("complete", unit, node.mapped().path, error));
    stop(1);
  }
}

void stop(int status) {
  const bool files_complete = close_file_units();
  // A stop on an error has already said why; a normal end that lost lines says so.
  const bool output_complete = std::fflush(stdout) == 0;
  if (!output_complete && status == 0) {
    report(std::string("cannot write standard output: ") + std::strerror(errno));
  }
  if (status == 0 && !(files_complete && output_complete)) status = 1;
  if (installed_stop_handler != nullptr) installed_stop_handler(status);
  std::exit(status);
}

void set_stop_handler(stop_handler handler) { installed_stop_handler = handler; }

std::string_view latest_written() { return latest_lines(); }

}  // namespace textio
