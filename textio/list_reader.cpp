#include "textio/list_reader.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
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

constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

void append_escaped(std::string& out, unsigned char c) {
  constexpr char hex[] = "0123456789abcdef";
  if (c == 0) {
    out += "\\0";
  } else if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c >= 0x20 && c < 0x7f) {
    out += static_cast<char>(c);
  } else {
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 0xf];
  }
}

}  // namespace

std::string quoted_text(std::string_view text, bool seen_whole) {
  std::string out = "\"";
  for (char c : text.substr(0, quoted_prefix_length)) append_escaped(out, static_cast<unsigned char>(c));
  out += '"';
  if (text.size() > quoted_prefix_length || !seen_whole) {
    out += "... (shortened from " + std::string(seen_whole ? "" : "at least ") + std::to_string(text.size()) +
           " bytes)";
  }
  return out;
}

int list_reader::open(const std::string& path) {
  name_ = path;
  file_.reset();
  position_ = filled_ = block_start_ = 0;
  file_ended_ = false;
  in_line_ = false;
  line_ = 0;
  errno = 0;
  file_.reset(std::fopen(path.c_str(), "r"));
  if (!file_) return errno != 0 ? errno : EIO;
  // The first block is read here, so that a file that cannot be read at all (a
  // directory, for one) is refused as one that cannot be opened.
  errno = 0;
  filled_ = std::fread(block_.data(), 1, block_.size(), file_.get());
  if (std::ferror(file_.get())) return errno != 0 ? errno : EIO;
  file_ended_ = filled_ < block_.size();
  return 0;
}

// Reads the next block once the current one is used up. Returns false at the end of the
// file.
bool list_reader::fill() {
  if (position_ < filled_) return true;
  if (file_ended_ || !file_) return false;
  block_start_ += filled_;
  position_ = 0;
  errno = 0;
  filled_ = std::fread(block_.data(), 1, block_.size(), file_.get());
  if (std::ferror(file_.get())) {
    const int error = errno != 0 ? errno : EIO;
    throw list_read_error(name_ + ", line " + std::to_string(line_) + ": cannot be read: " + std::strerror(error));
  }
  file_ended_ = filled_ < block_.size();
  return filled_ > 0;
}

// Begins the next line, passing over what is left of the current one. Returns false
// when the file has no further line.
bool list_reader::next_line() {
  while (in_line_) {
    if (!fill()) {
      in_line_ = false;
      break;
    }
    const char* begin = block_.data() + position_;
    const void* newline = std::memchr(begin, '\n', filled_ - position_);
    if (newline == nullptr) {
      position_ = filled_;
      continue;
    }
    position_ += static_cast<std::size_t>(static_cast<const char*>(newline) - begin) + 1;
    in_line_ = false;
  }
  if (!fill()) return false;
  in_line_ = true;
  ++line_;
  return true;
}

// The next byte of the line being read, not taken, or end_of_line once the line's end is
// taken (its '\n', or the end of the file).
int list_reader::peek_in_line() {
  if (!in_line_) return end_of_line;
  if (!fill() || block_[position_] == '\n') {
    if (position_ < filled_) take();
    in_line_ = false;
    return end_of_line;
  }
  return static_cast<unsigned char>(block_[position_]);
}

// Takes the value that starts at the current byte, up to the next blank, comma or end of
// line; refuses it as soon as it is longer than any number can be.
std::string_view list_reader::take_token() {
  token_.clear();
  token_start_ = block_start_ + position_;
  for (int c = peek_in_line(); c != end_of_line && !ends_value(static_cast<char>(c)); c = peek_in_line()) {
    token_ += static_cast<char>(c);
    take();
    if (token_.size() > max_token_length) {
      throw list_read_error(name_ + ", line " + std::to_string(line_) + ": " + quoted_text(token_, false) +
                            " is longer than the " + std::to_string(max_token_length) +
                            " characters any number can take");
    }
  }
  return token_;
}

void list_reader::unreadable(std::string_view token, std::string_view why) const {
  const std::string where = name_ + ", line " + std::to_string(line_) + ": ";
  if (token_start_ == 0 && token.starts_with(utf8_byte_order_mark)) {
    throw list_read_error(where + "the file begins with a UTF-8 byte-order mark, which no number takes");
  }
  throw list_read_error(where + quoted_text(token) + " " + std::string(why));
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
    for (int c = peek_in_line(); c != end_of_line; c = peek_in_line()) {
      if (is_blank(static_cast<char>(c))) {
        take();
        continue;
      }
      auto item = static_cast<std::size_t>(read.items);
      if (c == ',') {
        take();
        if (!after_comma) {
          after_comma = true;
          continue;
        }
        ++read.empty_fields;
      } else {
        convert(take_token(), into[item]);
        after_comma = false;
      }
      if (item < item_lines.size()) item_lines[item] = line_;
      if (++read.items == static_cast<int>(into.size())) {
        read.complete = true;  // the rest of the line is passed over by the next read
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
