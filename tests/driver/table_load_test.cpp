// Loading of the two sequence tables: the echo lines, the row counts, and every refusal,
// each in a fresh child process working in its own directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/tables.hpp"
#include "small_tables.hpp"
#include "support/child_run.hpp"

namespace {

using namespace std::string_literals;
using farm_test::child_end;
using farm_test::run_in_child;
using farm_test::scratch_dir;

using driver_test::small_density_echo;
using driver_test::small_temperature;
using driver_test::small_temperature_lines;

// Three density values and one row.
const std::string small_density = driver_test::small_density_values + driver_test::small_density_row;
// The row-count echo for a density table of exactly one row, which most cases expect after the
// density echo; the temperature echo then follows it.
const std::string one_density_row = " ndens=           1\n";

// One loading scenario, run in its own directory and child. `out` is compared byte for byte with
// the child's whole standard output, so echo lines written before a refusal belong in it. `status`
// is 0 when both tables load and 1 for every refusal.
struct load_case {
  const char* name;
  std::optional<std::string> density;  // nothing: seq_d.in does not exist
  // Like `density`, nothing here means seq_t.in is never written, so the test expects it still
  // absent afterwards.
  std::optional<std::string> temperature;
  std::string out;
  int status;
};

// Joins `times` copies of `line`; zero or a negative count gives the empty string. Several cases
// use it to build 200 or 201 rows.
std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// The density table is read before the temperature one, so a density refusal leaves no temperature
// echo, and a temperature refusal still shows the full density echo. Each expected count is the
// number of whole rows only: a trailing partial row is dropped, as "200 rows and a partial one"
// shows with ndens 200.
std::vector<load_case> load_cases() {
  // The temperature echo, which ends every case whose density table loads fully.
  const std::string ok_tail = small_temperature_lines;
  const std::string d_head = small_density_echo;
  // The same text as `driver_test::small_density_values`: three values on one line.
  const std::string values = "3\n1.0 0.5 123.456\n";
  // A single full row of ten entries. Entries 4 to 10 point past the three values yet load,
  // because only entries outside 1 to 200 are refused.
  const std::string full_row = "1 2 3 4 5 6 7 8 9 10\n";
  return {
      {"both tables", small_density, small_temperature,
       d_head + one_density_row + ok_tail, 0},
      {"missing density file", std::nullopt, small_temperature,
       "ERROR(STOP): cannot open seq_d.in: No such file or directory\n", 1},
      {"missing temperature file", small_density, std::nullopt,
       d_head + one_density_row + "ERROR(STOP): cannot open seq_t.in: No such file or directory\n", 1},
      {"empty file", "", small_temperature,
       "ERROR(STOP): seq_d.in: the file ends after line 0, before the value count\n", 1},
      {"fewer values than the count", "5\n1.0 2.0\n\n3.0\n", small_temperature,
       "ERROR(STOP): seq_d.in: the file ends after line 4, with 3 of 5 values read\n", 1},
      {"count 0 and nothing after its line", "0\n", small_temperature,
       "ERROR(STOP): seq_d.in: the file ends after line 1, before the value list\n", 1},
      {"negative count and nothing after its line", "-4\n", small_temperature,
       "ERROR(STOP): seq_d.in: the file ends after line 1, before the value list\n", 1},
      {"empty count", ",\n1.0\n", small_temperature,
       "ERROR(STOP): seq_d.in, line 1: the value count is empty\n", 1},
      {"count above the limit", "201\n1.0\n", small_temperature,
       "ERROR(STOP): seq_d.in, line 1: value count 201 is above the limit of 200\n", 1},
      {"value that is not a number", "3\n1.0 x 2.0\n", small_temperature,
       "ERROR(STOP): seq_d.in, line 2: \"x\" is not a real number\n", 1},
      {"row entry that is not an integer", values + "1 2 3 4 5 6 7 8 9 1.0\n", small_temperature,
       d_head + "ERROR(STOP): seq_d.in, line 3: \"1.0\" is not an integer\n", 1},
      {"file ending after its values", values, small_temperature,
       d_head + " ndens=           0\n" + ok_tail, 0},
      {"count 0: the next line is passed over, the label echoed alone",
       "0\n9 9 not numbers\n" + full_row + full_row, small_temperature,
       " densarray=\n ndens=           2\n" + ok_tail, 0},
      {"negative count reads like 0", "-4\n\n" + full_row, small_temperature,
       " densarray=\n" + one_density_row + ok_tail, 0},
      {"CR LF lines, split row, long row, blank lines, partial last row",
       "3\r\n1.0 0.5 123.456\r\n\r\n1 2 3 1 2 3\r\n1 2 3 1\r\n1 1 1 1 1 1 1 1 1 1 1 1\r\n\r\n1 2 3\r\n\r\n",
       small_temperature, d_head + " ndens=           2\n" + ok_tail, 0},
      {"entry past the count but inside the store", values + "1 2 3 4 5 6 7 8 9 200\n",
       small_temperature, d_head + one_density_row + ok_tail, 0},
      {"entry above the store, on a row's second line", values + full_row + "1 2 3 4 5 6\n201 8 9 10\n",
       small_temperature,
       d_head + "ERROR(STOP): seq_d.in, line 5: row 2, column 7: entry 201 is not a position from 1 to 200\n", 1},
      {"empty field left as 0 in a row", values + "1,2,3,,5,6,7,8,9,10\n", small_temperature,
       d_head + "ERROR(STOP): seq_d.in, line 3: row 1, column 4: entry 0 is not a position from 1 to 200\n", 1},
      {"negative entry in the temperature table", small_density, "1\n1000.0\n1 1 1 1 1 1 1 1 1 -1\n",
       d_head + one_density_row + " temparray=   1000.00000000000     \n" +
           "ERROR(STOP): seq_t.in, line 3: row 1, column 10: entry -1 is not a position from 1 to 200\n", 1},
      {"200 rows and a partial one", values + repeated(full_row, 200) + "1 2 3\n", small_temperature,
       d_head + " ndens=         200\n" + ok_tail, 0},
      {"201 rows", values + repeated(full_row, 201), small_temperature,
       d_head + "ERROR(STOP): seq_d.in, line 203: row 201 is above the limit of 200 rows\n", 1},
      // Refusals quote what they refuse escaped, and no more than a short piece of it.
      {"a value holding a NUL, an escape, a bell and a quote", "3\n1.0 \x1b[31m\a\"\0x 2.0\n"s, small_temperature,
       "ERROR(STOP): seq_d.in, line 2: \"\\x1b[31m\\x07\\\"\\0x\" is not a real number\n", 1},
      {"a long value that is not a number", "3\n1.0 " + std::string(60, 'x') + "\n", small_temperature,
       "ERROR(STOP): seq_d.in, line 2: \"" + std::string(32, 'x') +
           "\"... (shortened from 60 bytes) is not a real number\n", 1},
      {"a value longer than any number, refused before its end", "3\n1.0 " + std::string(10000000, '7') + "\n",
       small_temperature,
       "ERROR(STOP): seq_d.in, line 2: \"" + std::string(32, '7') +
           "\"... (shortened from at least 101 bytes) is longer than the 100 characters any number can take\n", 1},
      {"a byte-order mark before the count", "\xEF\xBB\xBF" + values + full_row, small_temperature,
       "ERROR(STOP): seq_d.in, line 1: the file begins with a UTF-8 byte-order mark, which no number takes\n", 1},
      {"a byte-order mark further on is an unreadable value", "3\n\xEF\xBB\xBF" "1.0 0.5 123.456\n",
       small_temperature, "ERROR(STOP): seq_d.in, line 2: \"\\xef\\xbb\\xbf1.0\" is not a real number\n", 1},
      {"lines of any length whose values fit", "3\n1.0 0.5 123.456" + std::string(5000000, ' ') + "ignored\n" +
           full_row + std::string(5000000, ' ') + "\n",
       small_temperature, d_head + one_density_row + ok_tail, 0},
  };
}

// Every case gets a fresh directory and child, so a refusal's exit ends only that child and no
// file is carried over from an earlier case. SCOPED_TRACE puts the case's name on each failure.
TEST(table_load, EchoLinesRowCountsAndRefusals) {
  for (const load_case& c : load_cases()) {
    SCOPED_TRACE(c.name);
    scratch_dir dir;
    // Only the names this test wrote itself; the final check proves that loading creates no file.
    std::set<std::string> files;
    if (c.density) {
      dir.write("seq_d.in", *c.density);
      files.insert("seq_d.in");
    }
    if (c.temperature) {
      dir.write("seq_t.in", *c.temperature);
      files.insert("seq_t.in");
    }
    // The loader takes no arguments and finds both tables by their bare names, so the child's
    // directory decides which files it reads.
    child_end end = run_in_child(dir, [] { driver::tables::load_sequence_tables(); });
    EXPECT_EQ(end.out, c.out);
    // Every refusal and echo goes to standard output, so standard error must stay empty.
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(end.exit_status, c.status);
    EXPECT_EQ(dir.names(), files);  // nothing created, a missing table included
  }
}

// A full value list: its echo takes two reals on the label's line, then three a line.
TEST(table_load, AValueCountOfTwoHundredIsLoadedAndEchoed) {
  // 200 values, one per line, put the count exactly at its limit. The single row's last entry,
  // 200, is the highest position that is accepted.
  scratch_dir dir;
  dir.write("seq_d.in", "200\n" + repeated("2.5\n", 200) + "1 2 3 4 5 6 7 8 9 200\n");
  dir.write("seq_t.in", small_temperature);
  const std::string field = "   2.50000000000000     ";  // blank and 23-character field
  std::string echo = " densarray=" + field + field + "\n";
  // After the two values on the label's line, 198 remain, which is 66 lines of three. `written`
  // runs 2, 5, … 197, which is 66 passes, and the last pass adds values 198 to 200.
  for (int written = 2; written < 200; written += 3) {
    echo += field;
    // These guards would shorten a last line of one or two values. With 200 values both always
    // hold.
    if (written + 1 < 200) echo += field;
    if (written + 2 < 200) echo += field;
    echo += "\n";
  }
  child_end end = run_in_child(dir, [] { driver::tables::load_sequence_tables(); });
  EXPECT_EQ(end.out, echo + one_density_row + small_temperature_lines);
  EXPECT_EQ(end.exit_status, 0);
}

}  // namespace

namespace {

// A table whose first line never ends must be refused after a bounded read, not read to its end.
TEST(table_load, ATableWithoutLineEndsIsRefusedAtOnceWhateverItsLength) {
  // An endless source of NUL bytes: read as a whole, it would never end.
  scratch_dir dir;
  // The loader opens the link's target, /dev/zero, which returns NUL bytes without end.
  std::filesystem::create_symlink("/dev/zero", dir.path() / "seq_d.in");
  dir.write("seq_t.in", small_temperature);
  child_end end = run_in_child(dir, [] { driver::tables::load_sequence_tables(); });
  EXPECT_EQ(end.exit_status, 1);
  // Each NUL is quoted escaped as \0, and only the first 32 are shown. "at least 101 bytes" means
  // reading stopped one byte past the 100-character limit, without finding the line's end.
  EXPECT_EQ(end.out, "ERROR(STOP): seq_d.in, line 1: \"" + repeated("\\0", 32) +
                         "\"... (shortened from at least 101 bytes) is longer than the 100 characters any number "
                         "can take\n");
}

}  // namespace
