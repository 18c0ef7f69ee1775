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
#include <utility>

#include "textio/fault_stop.hpp"
#include "textio/terminal_lines.hpp"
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
  bool failed = false;  // a write or flush failed: reported once, later lines are dropped
};

// Whether any output of the process has failed since it started; a failure outlives the
// unit it happened on, so that the end of the process still knows of it.
bool output_has_failed = false;
bool standard_output_failed = false;

// Unit 6 on a file of its own instead of the process's standard output; nullptr: stdout.
std::FILE* standard_output_file = nullptr;

// Where the default files "fort.N" are made; empty: the working directory of the moment.
std::string& default_file_directory() {
  static auto* directory = new std::string;  // never destroyed, like the unit table
  return *directory;
}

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

std::string default_file(int unit) {
  const std::string name = std::string(default_file_prefix) + std::to_string(unit);
  const std::string& directory = default_file_directory();
  return directory.empty() ? name : directory + "/" + name;
}

std::FILE* standard_output() { return standard_output_file != nullptr ? standard_output_file : stdout; }

void report(const std::string& line) {
  latest_lines() = line + '\n';
  const terminal_line_guard guard(STDERR_FILENO);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

std::string file_failure(std::string_view what, int unit, const std::string& path, int error) {
  return "cannot " + std::string(what) + " file " + path + " for unit " + std::to_string(unit) +
         ": " + std::strerror(error);
}

// The first failure of a file unit is its one line on standard error; its later lines
// are dropped, so the file keeps what was written before the failure and nothing after a
// gap.
void note_file_failure(int unit, file_unit& file, std::string_view what, int error) {
  output_has_failed = true;
  if (file.failed) return;
  file.failed = true;
  report(file_failure(what, unit, file.path, error != 0 ? error : EIO));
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

// Flushes, cuts and closes the unit's file, noting a failure. A file whose writing
// failed already is only closed: its failure is on record.
void complete(int unit, file_unit& file) {
  if (file.failed) {
    std::fclose(file.stream);
    return;
  }
  errno = 0;
  int error = std::fflush(file.stream) == 0 ? 0 : errno;
  // A flush of all streams elsewhere may have met the failure and left only the flag.
  if (error == 0 && std::ferror(file.stream)) error = EIO;
  if (error == 0 && file.written) error = cut_to_written(file.stream);
  if (std::fclose(file.stream) != 0 && error == 0) error = errno;
  if (error != 0) note_file_failure(unit, file, "complete", error);
}

// Closes every file unit, reporting each that could not be completed.
void close_file_units() {
  auto& units = file_units();
  while (!units.empty()) {
    auto node = units.extract(units.begin());
    complete(node.key(), node.mapped());
  }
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
  if (int error = connect(unit, path)) stop_on_fault(stderr_unit, file_failure("open", unit, path, error) + '\n');
  return file_units().at(unit);
}

// A failed write does not end the process: the failure is reported at once and the
// process goes on, so that a full disk under the log does not cost the report file. The
// end of the process then has a non-zero status (see output_failed()).
void write_to_file(int unit, std::string_view lines) {
  file_unit& file = connected_file(unit);
  if (file.failed) return;
  file.written = true;
  errno = 0;
  if (std::fwrite(lines.data(), 1, lines.size(), file.stream) == lines.size()) return;
  note_file_failure(unit, file, "write", errno);
}

void flush_file(int unit, file_unit& file) {
  if (file.failed) return;
  errno = 0;
  if (std::fflush(file.stream) != 0) note_file_failure(unit, file, "write", errno);
}

// Each line reaches the stream at once, through the same stdio stream as anything else
// the process prints there, so the order of all lines holds. Standard output that fails
// (a reader that went away, a file-size limit) is reported once and written no more; it
// must not cost the report file, which the process goes on to complete.
void write_to_standard(int unit, std::string_view lines) {
  if (unit == stdout_unit && standard_output_failed) return;
  std::FILE* stream = unit == stdout_unit ? standard_output() : stderr;
  const terminal_line_guard guard(fileno(stream));
  errno = 0;
  const bool written = std::fwrite(lines.data(), 1, lines.size(), stream) == lines.size() &&
                       std::fflush(stream) == 0;
  if (written || unit == stderr_unit) return;  // standard error has nowhere to report to
  const int error = errno != 0 ? errno : EIO;
  std::clearerr(stream);
  standard_output_failed = true;
  output_has_failed = true;
  report("cannot write standard output for unit " + std::to_string(unit) + ": " + std::strerror(error));
}

}  // namespace

namespace detail {

void write_lines(int unit, std::string_view lines) {
  latest_lines().assign(lines);
  if (unit == stdout_unit || unit == stderr_unit) return write_to_standard(unit, lines);
  if (unit == stdin_unit) stop_on_fault(stderr_unit, "cannot write unit 5: it is standard input\n");
  if (unit < 0) {
    stop_on_fault(stderr_unit, "cannot write unit " + std::to_string(unit) + ": unit numbers are not negative\n");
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
  complete(unit, node.mapped());
}

void flush_units() {
  for (auto& [unit, file] : file_units()) flush_file(unit, file);
  std::fflush(nullptr);  // whatever else the process has buffered
}

void refuse_unwritable_default_file(int unit) {
  if (unit < 0 || is_standard_unit(unit) || file_units().contains(unit)) return;
  const std::string path = default_file(unit);
  // Neither created nor cut: a run that stops before its first line leaves it as it was.
  // Non-blocking, so that a pipe of that name without a reader yet does not hold us here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  int error = 0;
  if (fd >= 0) {
    ::close(fd);
  } else if (errno == ENOENT) {
    // It would be created in the working directory.
    const std::string& directory = default_file_directory();
    if (::faccessat(AT_FDCWD, directory.empty() ? "." : directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) error = errno;
  } else if (errno != ENXIO) {
    error = errno;
  }
  if (error != 0) stop_on_fault(stderr_unit, file_failure("open", unit, path, error) + '\n');
}

void set_default_file_directory(std::string_view directory) { default_file_directory() = directory; }

int send_standard_output_to(std::string_view path) {
  restore_standard_output();
  const std::string name(path);
  if (name.find('\0') != std::string::npos) return EINVAL;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, new_file_permissions);
  if (fd < 0) return errno;
  standard_output_file = fdopen(fd, "w");
  if (standard_output_file != nullptr) return 0;
  const int error = errno;
  ::close(fd);
  return error;
}

void restore_standard_output() {
  if (standard_output_file == nullptr) return;
  std::FILE* file = std::exchange(standard_output_file, nullptr);
  const bool written = std::fflush(file) == 0;
  const int error = errno;
  if (std::fclose(file) != 0 || !written) {
    if (!standard_output_failed) report("cannot complete the file of standard output: " + std::string(std::strerror(error)));
    standard_output_failed = true;
    output_has_failed = true;
  }
}

void forget_output_failures() {
  output_has_failed = false;
  standard_output_failed = false;
}

bool output_failed() { return output_has_failed; }

void report_output_failure(std::string_view line) {
  output_has_failed = true;
  report(std::string(line));
}

std::string unit_file(int unit) {
  if (is_standard_unit(unit)) return {};
  const auto found = file_units().find(unit);
  return found != file_units().end() ? found->second.path : default_file(unit);
}

bool unit_failed(int unit) {
  if (unit == stdout_unit) return standard_output_failed;
  auto found = file_units().find(unit);
  return found != file_units().end() && found->second.failed;
}

void stop(int status) {
  retire_terminal_overlay();  // nothing is drawn between the last lines
  close_file_units();
  // Standard output is written line by line; a stop still looks at it once more.
  if (!standard_output_failed && std::fflush(standard_output()) != 0) {
    standard_output_failed = true;
    output_has_failed = true;
    report(std::string("cannot write standard output: ") + std::strerror(errno));
  }
  if (status == 0 && output_has_failed) status = 1;
  if (installed_stop_handler != nullptr) installed_stop_handler(status);
  std::exit(status);
}

void set_stop_handler(stop_handler handler) { installed_stop_handler = handler; }

std::string_view latest_written() { return latest_lines(); }

}  // namespace textio
