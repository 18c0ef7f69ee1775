#include "textio/list_reader.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

namespace textio {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool ends_value(char c) { return is_blank(c) || c == ','; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_sign(char c) { return c == '+' || c == '-'; }
bool is_exponent_letter(char c) {
  return c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q';
}

// Appends the digits at t[i...] to out; returns how many there were.
std::size_t take_digits(std::string_view t, std::size_t& i, std::string& out) {
  std::size_t n = 0;
  for (; i < t.size() && is_digit(t[i]); ++i, ++n) out += t[i];
  return n;
}

// A real in its written form, rewritten as std::from_chars reads it (no plus sign, the
// exponent behind an 'e'); nothing when the text is not a real.
std::optional<std::string> readable_real(std::string_view t) {
  std::string out;
  std::size_t i = 0;
  if (i < t.size() && is_sign(t[i])) {
    if (t[i] == '-') out += '-';
    ++i;
  }
  std::size_t mantissa_digits = take_digits(t, i, out);
  if (i < t.size() && t[i] == '.') {
    out += '.';
    ++i;
    mantissa_digits += take_digits(t, i, out);
  }
  if (mantissa_digits == 0) return std::nullopt;
  if (i == t.size()) return out;
  // An exponent: a letter and an optional sign, or a sign alone.
  if (is_exponent_letter(t[i])) {
    ++i;
  } else if (!is_sign(t[i])) {
    return std::nullopt;
  }
  out += 'e';
  if (i < t.size() && is_sign(t[i])) {
    if (t[i] == '-') out += '-';
    ++i;
  }
  if (take_digits(t, i, out) == 0 || i != t.size()) return std::nullopt;
  return out;
}

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int list_reader::open(const std::string& path) {
  name_ = path;
  text_.clear();
  next_line_start_ = 0;
  current_ = {};
  line_ = 0;
  errno = 0;
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(path.c_str(), "r"));
  if (!file) return errno != 0 ? errno : EIO;
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) text_.append(block, got);
  if (std::ferror(file.get())) return errno != 0 ? errno : EIO;  // a directory, for one
  return 0;
}

bool list_reader::next_line() {
  if (next_line_start_ >= text_.size()) return false;
  std::size_t end = text_.find('\n', next_line_start_);
  if (end == std::string::npos) end = text_.size();
  current_ = std::string_view(text_).substr(next_line_start_, end - next_line_start_);
  next_line_start_ = end + 1;
  ++line_;
  return true;
}

void list_reader::unreadable(std::string_view token, std::string_view why) const {
  throw list_read_error(name_ + ", line " + std::to_string(line_) + ": \"" + std::string(token) +
                        "\" " + std::string(why));
}

void list_reader::convert(std::string_view token, std::int32_t& into) const {
  std::string_view digits = token;
  if (!digits.empty() && is_sign(digits.front())) digits.remove_prefix(1);
  bool plain = !digits.empty();
  for (char c : digits) plain = plain && is_digit(c);
  if (!plain) unreadable(token, "is not an integer");
  // from_chars takes a minus sign but no plus sign.
  std::string_view readable = token.front() == '+' ? digits : token;
  auto [end, ec] = std::from_chars(readable.data(), readable.data() + readable.size(), into);
  if (ec != std::errc{} || end != readable.data() + readable.size())
    unreadable(token, "is beyond the range of a 32-bit integer");
}

void list_reader::convert(std::string_view token, double& into) const {
  std::optional<std::string> readable = readable_real(token);
  if (!readable) unreadable(token, "is not a real number");
  const char* last = readable->data() + readable->size();
  auto [end, ec] = std::from_chars(readable->data(), last, into);
  if (ec != std::errc{} || end != last) unreadable(token, "is beyond the range of a real number");
}

template <class Value>
list_read list_reader::read_items(std::span<Value> into, std::span<int> item_lines) {
  list_read read;
  if (!next_line()) return read;
  if (into.empty()) {
    read.complete = true;
    return read;
  }
  // A comma opening the read, or following another comma, stands for an empty field.
  bool after_comma = true;
  for (;;) {
    while (!current_.empty()) {
      char c = current_.front();
      if (is_blank(c)) {
        current_.remove_prefix(1);
        continue;
      }
      auto item = static_cast<std::size_t>(read.items);
      if (c == ',') {
        current_.remove_prefix(1);
        if (!after_comma) {
          after_comma = true;
          continue;
        }
        ++read.empty_fields;
      } else {
        std::size_t length = 0;
        while (length < current_.size() && !ends_value(current_[length])) ++length;
        convert(current_.substr(0, length), into[item]);
        current_.remove_prefix(length);
        after_comma = false;
      }
      if (item < item_lines.size()) item_lines[item] = line_;
      if (++read.items == static_cast<int>(into.size())) {
        read.complete = true;
        current_ = {};  // the rest of the line is not read
        return read;
      }
    }
    if (!next_line()) return read;
  }
}

list_read list_reader::read_integers(std::span<std::int32_t> into, std::span<int> item_lines) {
  return read_items(into, item_lines);
}

list_read list_reader::read_reals(std::span<double> into, std::span<int> item_lines) {
  return read_items(into, item_lines);
}

}  // namespace textio
