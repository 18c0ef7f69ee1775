#include "farm/run_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "communicate/limits.hpp"
#include "driver/report.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace farm {

namespace {

constexpr int refusal_status = 2;

// What a file is to the run: who writes it (or that it is read), and how it is named in
// a refusal.
enum class role { journal, record, unit_file, table };

struct run_file {
  role what;
  std::string label;  // "--jobs run.jsonl", "the report file fort.10"
  std::string path;
};

// A file as found now: its device and inode when it exists, else the path it resolves to.
struct found_file {
  std::optional<struct stat> status;
  std::string resolved;
};

found_file look_up(const std::string& path) {
  found_file f;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    f.status = status;
    return f;
  }
  std::error_code ignored;
  f.resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored).string();
  return f;
}

bool same_file(const found_file& a, const found_file& b) {
  if (a.status.has_value() != b.status.has_value()) return false;
  if (!a.status) return a.resolved == b.resolved;
  if (S_ISCHR(a.status->st_mode)) return false;  // /dev/null, a terminal: nothing to spoil
  return a.status->st_dev == b.status->st_dev && a.status->st_ino == b.status->st_ino;
}

[[noreturn]] void refuse(const std::string& why) {
  textio::stop_on_fault(textio::stderr_unit, "master: " + why + "\n", refusal_status);
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a regular file";
}

// A file that does not exist yet must be creatable where it will be.
int creation_error(const std::string& path) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) parent = ".";
  struct stat status {};
  if (::stat(parent.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  return ::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// An existing file must take writes. Asked without opening it: opening a FIFO and closing
// it again would end the reader waiting at its other end (it would read an end of file).
int writing_error(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

void refuse_unusable_kind(const run_file& f, const found_file& found) {
  if (f.what != role::journal && f.what != role::record) return;
  if (!found.status) {
    if (const int error = creation_error(f.path); error != 0) {
      refuse(f.label + " cannot be created: " + std::strerror(error));
    }
    return;
  }
  const mode_t mode = found.status->st_mode;
  if (f.what == role::journal && !S_ISREG(mode)) {
    refuse(f.label + " is " + kind_of(mode) + "; a journal must be a regular file");
  }
  if (f.what == role::record && !(S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode))) {
    refuse(f.label + " is " + kind_of(mode) + "; a record goes to a regular file, a FIFO or a terminal");
  }
  if (const int error = writing_error(f.path); error != 0) refuse(f.label + " cannot be written: " + std::strerror(error));
}

std::vector<run_file> files_of(const run_settings& s) {
  std::vector<run_file> files;
  const auto option = [&files](role r, const char* name, const std::string& path) {
    if (!path.empty()) files.push_back({r, std::string(name) + " " + path, path});
  };
  option(role::journal, "--journal", s.journal.file);
  option(role::record, "--jobs", s.observers.jobs_file);
  option(role::record, "--trace", s.observers.trace_file);
  option(role::record, "--report", s.place.report_file);  // a library caller's report
  const std::string report = textio::unit_file(driver::report::report_unit);
  const std::string log = textio::unit_file(communicate::log_unit);
  files.push_back({role::unit_file, "the report file " + report, report});
  files.push_back({role::unit_file, "the log " + log, log});
  option(role::table, "--density-table", s.tables.density);
  option(role::table, "--temperature-table", s.tables.temperature);
  return files;
}

bool is_output(const run_file& f) { return f.what != role::table; }

}  // namespace

void refuse_unusable_run_files(const run_settings& settings) {
  const std::vector<run_file> files = files_of(settings);
  std::vector<found_file> found;
  for (const run_file& f : files) found.push_back(look_up(f.path));
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!is_output(files[i])) continue;
    for (std::size_t j = 0; j < files.size(); ++j) {
      // Each pair of outputs once; an output against every table.
      if ((is_output(files[j]) && j <= i) || !same_file(found[i], found[j])) continue;
      refuse(files[i].label + " and " + files[j].label + " are the same file; " +
             (is_output(files[j]) ? "each output of the run needs a file of its own" : "a table is never written over"));
    }
    refuse_unusable_kind(files[i], found[i]);
  }
}

std::FILE* open_record_file(const std::string& path) {
  const found_file record = look_up(path);
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat status {};
    if (!record.status || ::fstat(stream, &status) != 0) continue;
    if (status.st_dev != record.status->st_dev || status.st_ino != record.status->st_ino) continue;
    const int shared = ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
    if (shared < 0) return nullptr;
    std::FILE* file = ::fdopen(shared, "w");
    if (file == nullptr) ::close(shared);
    return file;
  }
  return std::fopen(path.c_str(), "we");
}

}  // namespace farm
