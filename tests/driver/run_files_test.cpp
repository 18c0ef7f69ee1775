// The files a run of the master writes, checked before anything is written: two outputs on
// one file, an output on a table, an empty name, a file of a kind its writer cannot use.
// Each is one line on standard error naming the option(s) and the file, status 2, nothing
// on standard output and no file made or changed. The master runs as a program in a
// directory of its own; no virtual machine: a refused run never gets as far as one, and
// the runs that are not refused stop on their tables before any worker is spawned.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "small_tables.hpp"
#include "support/child_run.hpp"
#include "support/scratch_dir.hpp"

namespace {

using farm_test::child_end;
using farm_test::run_program;
using farm_test::scratch_dir;
namespace fs = std::filesystem;

const std::string same_file = " are the same file; each output of the run needs a file of its own";
const std::string over_table = " are the same file; a table is never written over";
const std::string see_help = ". Run master --help for the options.";

// What the directory holds: every entry's kind, and a regular file's bytes. A FIFO is not
// opened: reading it would wait for a writer.
std::map<std::string, std::string> snapshot(const scratch_dir& dir) {
  std::map<std::string, std::string> held;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
    const fs::file_status status = fs::symlink_status(e.path());
    std::string what = std::to_string(static_cast<int>(status.type()));
    if (status.type() == fs::file_type::regular) what += ":" + dir.read(e.path().filename().string());
    if (status.type() == fs::file_type::symlink) what += ":" + fs::read_symlink(e.path()).string();
    held[e.path().filename().string()] = what;
  }
  return held;
}

void make_socket(const scratch_dir& dir, const char* name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = dir.file(name);
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

struct refusal_case {
  std::vector<std::string> args;
  std::function<void(const scratch_dir&)> prepare;  // files besides the tables
  std::string line;
};

void nothing(const scratch_dir&) {}

void existing(const scratch_dir& dir, std::initializer_list<const char*> names) {
  for (const char* name : names) dir.write(name, std::string("earlier ") + name + "\n");
}

TEST(RunFiles, CollisionsAndUnusableKindsAreRefusedBeforeAnythingIsWritten) {
  const std::vector<refusal_case> cases = {
      // Each pair of the five outputs: the journal, the record, the trace, fort.10, fort.1.
      {{"--journal", "fort.10"}, nothing, "--journal fort.10 and the report file fort.10" + same_file},
      {{"--journal", "fort.1"}, [](auto& d) { existing(d, {"fort.1"}); }, "--journal fort.1 and the log fort.1" + same_file},
      {{"--jobs", "fort.10"}, [](auto& d) { existing(d, {"fort.10"}); }, "--jobs fort.10 and the report file fort.10" + same_file},
      {{"--jobs", "fort.1"}, nothing, "--jobs fort.1 and the log fort.1" + same_file},
      {{"--trace", "fort.10"}, nothing, "--trace fort.10 and the report file fort.10" + same_file},
      {{"--trace", "fort.1"}, [](auto& d) { existing(d, {"fort.1"}); }, "--trace fort.1 and the log fort.1" + same_file},
      {{"--jobs", "jr", "--journal", "jr"}, nothing, "--journal jr and --jobs jr" + same_file},
      {{"--journal", "j", "--resume", "--trace", "./sub/../j"},
       [](auto& d) {
         existing(d, {"j"});
         fs::create_directory(d.path() / "sub");
       },
       "--journal j and --trace ./sub/../j" + same_file},
      {{"--jobs", "x", "--trace", "y"},
       [](auto& d) {
         existing(d, {"x"});
         fs::create_hard_link(d.path() / "x", d.path() / "y");
       },
       "--jobs x and --trace y" + same_file},
      {{}, [](auto& d) {
         existing(d, {"fort.10"});
         fs::create_symlink("fort.10", d.path() / "fort.1");
       },
       "the report file fort.10 and the log fort.1" + same_file},
      // Tables are never written over, under any name.
      {{"--jobs", "seq_d.in"}, nothing, "--jobs seq_d.in and --density-table seq_d.in" + over_table},
      {{"--journal", "seq_t.in", "--resume"}, nothing, "--journal seq_t.in and --temperature-table seq_t.in" + over_table},
      {{"--trace", "trace.json"}, [](auto& d) { fs::create_symlink("seq_t.in", d.path() / "trace.json"); },
       "--trace trace.json and --temperature-table seq_t.in" + over_table},
      {{"--density-table", "fort.10"}, [](auto& d) { fs::copy_file(d.path() / "seq_d.in", d.path() / "fort.10"); },
       "the report file fort.10 and --density-table fort.10" + over_table},
      // Empty names, as an unset shell variable gives them.
      {{"--journal", ""}, nothing, "--journal: expects a file name, not \"\"" + see_help},
      {{"--jobs", ""}, nothing, "--jobs: expects a file name, not \"\"" + see_help},
      {{"--trace", ""}, nothing, "--trace: expects a file name, not \"\"" + see_help},
      // Kinds: a journal is a regular file; a record is not a directory or a socket.
      {{"--journal", "jd"}, [](auto& d) { fs::create_directory(d.path() / "jd"); },
       "--journal jd is a directory; a journal must be a regular file"},
      {{"--journal", "jd", "--resume"}, [](auto& d) { fs::create_directory(d.path() / "jd"); },
       "--journal jd is a directory; a journal must be a regular file"},
      {{"--journal", "pipe", "--resume"}, [](auto& d) { ::mkfifo(d.file("pipe").c_str(), 0644); },
       "--journal pipe is a FIFO; a journal must be a regular file"},
      {{"--journal", "zero", "--resume"}, [](auto& d) { fs::create_symlink("/dev/zero", d.path() / "zero"); },
       "--journal zero is a character device; a journal must be a regular file"},
      {{"--jobs", "jd"}, [](auto& d) { fs::create_directory(d.path() / "jd"); },
       "--jobs jd is a directory; a record goes to a regular file, a FIFO or a terminal"},
      {{"--trace", "sock"}, [](auto& d) { make_socket(d, "sock"); },
       "--trace sock is a socket; a record goes to a regular file, a FIFO or a terminal"},
      {{"--jobs", "none/run.jsonl"}, nothing, "--jobs none/run.jsonl cannot be created: No such file or directory"},
      {{"--journal", "seq_d.in/j"}, nothing, "--journal seq_d.in/j cannot be created: Not a directory"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.line);
    scratch_dir dir;
    dir.write("seq_d.in", driver_test::small_density_values + driver_test::small_density_row);
    dir.write("seq_t.in", driver_test::small_temperature);
    c.prepare(dir);
    const std::map<std::string, std::string> before = snapshot(dir);
    const child_end end = run_program(dir, MASTER_PROGRAM, c.args);
    EXPECT_EQ(end.exit_status, 2);
    EXPECT_EQ(end.err, "master: " + c.line + "\n");
    EXPECT_EQ(end.out, "");
    EXPECT_EQ(snapshot(dir), before);
  }
}

// Character devices hold nothing one writer could spoil for another: two records on
// /dev/null are a run like any other (here one that stops on its tables, as it would
// without them).
TEST(RunFiles, RecordsMayShareACharacterDevice) {
  scratch_dir dir;
  dir.write("seq_d.in", driver_test::small_density_values + driver_test::small_density_row);
  dir.write("seq_t.in", driver_test::small_temperature);
  const child_end plain = run_program(dir, MASTER_PROGRAM);
  const child_end shared = run_program(dir, MASTER_PROGRAM, {"--jobs", "/dev/null", "--trace", "/dev/null"});
  EXPECT_EQ(shared.exit_status, 1);
  EXPECT_EQ(shared.err, "");
  EXPECT_EQ(shared.out, plain.out);
}

}  // namespace
