// Numbered units and the two line layouts in which every line of the system is written.
//
//   unit 0  standard error      connected from the start
//   unit 5  standard input      connected from the start
//   unit 6  standard output     connected from the start, each line written when complete
//   other   connected by open_unit() on a named file, or at its first write to the
//           default file "fort.N" in the working directory
//
// A unit on a regular file is written in blocks and is complete once it is closed,
// by close_unit() or by stop().
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace textio {

inline constexpr int stderr_unit = 0;
inline constexpr int stdin_unit = 5;
inline constexpr int stdout_unit = 6;

// ---- free-format lines ------------------------------------------------------------

// One item of a free-format output statement: a text, a 32-bit integer or a 64-bit real.
// Only these three convert, so an item's kind is always the one the caller meant.
// A text item views characters it does not own: they must live until the statement has
// been written, as a temporary made in the call itself does.
class free_item {
 public:
  enum class kind { text, integer, real };
  free_item(std::string_view t) : kind_(kind::text), text_(t) {}
  free_item(const char* t) : kind_(kind::text), text_(t) {}
  free_item(const std::string& t) : kind_(kind::text), text_(t) {}
  free_item(std::int32_t i) : kind_(kind::integer), integer_(i) {}
  free_item(double r) : kind_(kind::real), real_(r) {}
  template <class T>
  free_item(T) = delete;  // no silent narrowing of other number types

  kind what() const { return kind_; }
  std::string_view text() const { return text_; }
  std::int32_t integer() const { return integer_; }
  double real() const { return real_; }

 private:
  kind kind_;
  std::string_view text_{};
  std::int32_t integer_ = 0;
  double real_ = 0.0;
};

// The lines of one free-format output statement, each ending in '\n'.
std::string free_format(std::span<const free_item> items);
inline std::string free_format(std::initializer_list<free_item> items) {
  return free_format(std::span<const free_item>(items.begin(), items.size()));
}

// Writes one free-format output statement to a unit.
void write_free(int unit, std::span<const free_item> items);
inline void write_free(int unit, std::initializer_list<free_item> items) {
  write_free(unit, std::span<const free_item>(items.begin(), items.size()));
}

// ---- formatted lines --------------------------------------------------------------

// One field of a formatted line. Build them with the edit functions below.
struct field {
  enum class kind { text, blanks, integer, fixed, scientific };
  kind what;
  int width = 0;
  int decimals = 0;
  std::string_view text{};
  std::int32_t integer = 0;
  double real = 0.0;
};

namespace edit {
inline field text(std::string_view t) { return {field::kind::text, 0, 0, t}; }
inline field blanks(int n) { return {field::kind::blanks, n}; }                         // nX
inline field integer(int w, std::int32_t v) { return {field::kind::integer, w, 0, {}, v}; }  // Iw
inline field fixed(int w, int d, double v) { return {field::kind::fixed, w, d, {}, 0, v}; }  // Fw.d
inline field scientific(int w, int d, double v) {                                       // 1PEw.d
  return {field::kind::scientific, w, d, {}, 0, v};
}
}  // namespace edit

// The formatted line, without its '\n'.
std::string formatted(std::span<const field> fields);
inline std::string formatted(std::initializer_list<field> fields) {
  return formatted(std::span<const field>(fields.begin(), fields.size()));
}

void write_formatted(int unit, std::span<const field> fields);
inline void write_formatted(int unit, std::initializer_list<field> fields) {
  write_formatted(unit, std::span<const field>(fields.begin(), fields.size()));
}

// ---- units ------------------------------------------------------------------------

// Connects a unit to a named file (created when missing, written from its start),
// closing whatever the unit was connected to. Returns 0, or the system's error number
// (EINVAL for a negative unit and for 0, 5 and 6, which stay on the standard streams).
int open_unit(int unit, std::string_view path);

// Closes a unit, completing its file: a file that was written is cut to what was
// written; a file that was only opened is left as it was. Closing a unit that is not
// connected, or a standard one, does nothing. A file that cannot be completed is an
// output failure (below).
void close_unit(int unit);

// Writes out every unit's buffered lines and every other buffered stream of the process.
// A unit whose file refuses them is an output failure (below).
void flush_units();

// A unit whose default file could not be created or written where it will be (a
// directory in its place, a directory that takes no new file) ends the process as a
// default file that cannot be opened does, with the same line; nothing is created.
// For a program that must not start long work whose results that file is to hold.
void refuse_unwritable_default_file(int unit);

// Output failures. A file unit whose write, flush or close fails, and standard output
// when it fails, are reported at once, each in one line on standard error naming the
// file (or unit) and the system's reason; the unit takes no further lines, and the
// process goes on, so that one failing output never costs the others (the report file
// above all). From then on output_failed() is true, and every stop ends with a non-zero
// status. unit_failed() tells whether a unit's lines are being dropped.
bool output_failed();
bool unit_failed(int unit);

// For a library whose caller runs one farm after another in the same process.
//
// The default files of the units made in `directory` (absolute, or relative to the
// working directory of the moment) instead of the working directory; empty: the working
// directory again.
void set_default_file_directory(std::string_view directory);
// Unit 6 on the file `path` (created, or cut to nothing) instead of the process's
// standard output, until restore_standard_output(), which completes that file. Returns 0,
// or the system's error number.
int send_standard_output_to(std::string_view path);
void restore_standard_output();
// The failures of earlier outputs no longer make a stop's status non-zero.
void forget_output_failures();

// The failure of an output of the program's own that is no unit (a record file): its one
// line on standard error, and output_failed() from then on, so the process ends with a
// non-zero status as after a unit's failure.
void report_output_failure(std::string_view line);

// The file a unit writes: the one it is connected to, or else its default file ("fort.N"
// in the working directory); empty for the standard units.
std::string unit_file(int unit);

// Closes every connected unit and ends the process with the given status: 0 for a normal
// end, non-zero for a stop caused by an error. Writes no text of its own, except one line
// on standard error for a file it could not complete. A status of 0 becomes 1 after any
// output failure. (A process that ends without it still has its files completed at exit.)
[[noreturn]] void stop(int status);

// Fuzz targets and tests drive code whose refusals end the process; a handler set here
// takes over the end after the units have been closed, so that such a program can go on
// with its next input (a handler that throws, say). It must not return: if it does, the
// process exits as without it. nullptr restores the plain exit.
using stop_handler = void (*)(int status);
void set_stop_handler(stop_handler handler);

// The lines of the latest write statement on any unit (or of the latest line stop() and
// the unit table wrote on standard error themselves), each ending in '\n'; empty before
// the first. Every stop for an error writes its reason just before it stops, so a stop
// handler finds that reason here. Valid until the next write.
std::string_view latest_written();

// A unit that cannot be connected (a default file that cannot be opened, unit 5, a
// negative unit) ends the process with status 1 after one line on standard error naming
// the file or unit and the cause.

}  // namespace textio
