// Free-format (list-directed) reading of small text files such as the sequence tables.
//
// Values are separated by blanks, tabs, carriage returns, commas or the end of a line;
// lines without a value are passed over. Every read begins at the start of a new line
// and takes as many lines as it needs; what follows its last value on its last line is
// ignored. An empty field (nothing between two commas, or a comma that opens a read)
// leaves its entry as it was. Integers are plain decimal; reals may be written in any
// decimal or exponent form, with E, D or Q before the exponent (1.5D2, 1.5d-3, 2.E+01)
// or with the exponent's sign alone (1.5+3). Repeat counts (r*c) and the slash that ends
// a read early are not accepted: tables hold plain numbers, so either one is reported as
// a value that could not be read.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace textio {

// A value that could not be read. what() names the file, the line and the text.
class list_read_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What one read met.
struct list_read {
  bool complete = false;  // false: the end of the file came before the read was done
  int items = 0;          // entries taken, empty fields included
  int empty_fields = 0;   // entries left as they were
};

class list_reader {
 public:
  // Reads the whole file; never creates it. Returns 0, or the system's error number.
  int open(const std::string& path);

  // The name the file was opened under, for messages.
  const std::string& name() const { return name_; }

  // Number of the last line a read has taken (0 before the first read); the end of
  // the file is met after it.
  int line() const { return line_; }

  // One read statement of into.size() items. A read of no items still takes a line.
  // When item_lines is not empty, item_lines[j] receives the line of item j.
  // Throws list_read_error for a value that is not a number of the required kind.
  list_read read_integers(std::span<std::int32_t> into, std::span<int> item_lines = {});
  list_read read_reals(std::span<double> into, std::span<int> item_lines = {});

 private:
  template <class Value>
  list_read read_items(std::span<Value> into, std::span<int> item_lines);
  bool next_line();
  [[noreturn]] void unreadable(std::string_view token, std::string_view why) const;
  void convert(std::string_view token, std::int32_t& into) const;
  void convert(std::string_view token, double& into) const;

  std::string name_;
  std::string text_;
  std::size_t next_line_start_ = 0;
  std::string_view current_{};  // what is left of the line being read
  int line_ = 0;
};

}  // namespace textio
