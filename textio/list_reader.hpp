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
//
// The file is read in blocks as the reads go, never whole, and only the value being read
// is kept: memory stays bounded whatever the length of the file or of its lines. A value
// longer than max_token_length characters is refused as soon as it passes that length.
// Refusals quote at most quoted_prefix_length bytes of the text, with every byte that is
// not printable written as an escape (\0, \x1b), and say when they cut the text short; a
// UTF-8 byte-order mark that opens the file is named as such.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace textio {

// Longer than any number a table holds in any of the forms read here, however many
// digits its writer gave it.
inline constexpr std::size_t max_token_length = 100;
// Bytes of a refused text quoted in its message.
inline constexpr std::size_t quoted_prefix_length = 32;
// Bytes read from the file at a time.
inline constexpr std::size_t read_block_size = 4096;

// The text as a refusal quotes it: in double quotes, at most quoted_prefix_length bytes,
// each byte that is not printable ASCII (and the quote and backslash) escaped; a text
// cut short is followed by "..." and its length (of which at least `length` bytes were
// seen, when not all of it was).
std::string quoted_text(std::string_view text, bool seen_whole = true);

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
  // Opens the file and reads its first block; never creates it. Returns 0, or the
  // system's error number (a directory gives EISDIR).
  int open(const std::string& path);

  // The name the file was opened under, for messages.
  const std::string& name() const { return name_; }

  // Number of the last line a read has taken (0 before the first read); the end of
  // the file is met after it.
  int line() const { return line_; }

  // One read statement of into.size() items. A read of no items still takes a line.
  // When item_lines is not empty, item_lines[j] receives the line of item j.
  // Throws list_read_error for a value that is not a number of the required kind, or
  // longer than max_token_length, and for a file that fails to be read.
  list_read read_integers(std::span<std::int32_t> into, std::span<int> item_lines = {});
  list_read read_reals(std::span<double> into, std::span<int> item_lines = {});

 private:
  static constexpr int end_of_line = -1;  // the line's '\n' was taken, or the file ended

  template <class Value>
  list_read read_items(std::span<Value> into, std::span<int> item_lines);
  bool next_line();
  int peek_in_line();
  void take() { ++position_; }
  bool fill();
  std::string_view take_token();
  [[noreturn]] void unreadable(std::string_view token, std::string_view why) const;
  void convert(std::string_view token, std::int32_t& into) const;
  void convert(std::string_view token, double& into) const;

  struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  std::string name_;
  std::unique_ptr<std::FILE, file_closer> file_;
  std::array<char, read_block_size> block_{};
  std::size_t position_ = 0;  // next byte of the block
  std::size_t filled_ = 0;    // bytes in the block
  std::size_t block_start_ = 0;  // offset of the block in the file
  bool file_ended_ = false;
  bool in_line_ = false;  // a line has been begun and its end not yet taken
  int line_ = 0;
  std::size_t token_start_ = 0;  // offset in the file of the token being read
  std::string token_;            // the token being read, at most max_token_length + 1 bytes
};

}  // namespace textio
