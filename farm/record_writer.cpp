/*
 * Each call appends JSON text to a 64 KiB buffer. make_room flushes when a number might not fit,
 * and text_in_parts spreads a long string over several flushes. end_line flushes only once
 * flush_every_us of run time has passed since the last flush. flush writes under a terminal line
 * guard when the file is a terminal; after a failure it only empties the buffer. close flushes,
 * then closes the file once.
 */
#include "farm/record_writer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "textio/terminal_lines.hpp"
#include "textio/textio.hpp"

namespace farm {

record_writer::record_writer(std::FILE* file, std::string name)
    : file_(file), name_(std::move(name)), terminal_(file != nullptr && ::isatty(fileno(file)) == 1) {}

void record_writer::fail(int error) {
  failed_ = true;
  // An errno of 0 is reported as EIO, so the line always names a cause.
  textio::report_output_failure("master: cannot write " + name_ + ": " + std::strerror(error != 0 ? error : EIO));
}

record_writer& record_writer::text_in_parts(std::string_view raw) {
  while (!raw.empty()) {
    // make_room(1) flushes only a full buffer, so each pass copies at least one byte: a 150 KiB
    // string from empty goes out as 64 KiB, a flush, 64 KiB, a flush and 22 KiB.
    make_room(1);
    const std::size_t n = std::min(raw.size(), room - used_);
    std::memcpy(buffer_.data() + used_, raw.data(), n);
    used_ += n;
    raw.remove_prefix(n);
  }
  return *this;
}

// Quotes, backslashes and control characters escaped; a byte that is not ASCII (a host
// name never holds one) becomes U+FFFD, so the line stays valid UTF-8 whatever it is.
record_writer& record_writer::quoted(std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  const auto plain = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
  };
  text("\"");
  // The common case, with nothing to escape, is copied whole.
  if (std::all_of(s.begin(), s.end(), plain)) return text(s).text("\"");
  for (const char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      const char escaped[2] = {'\\', c};
      text({escaped, 2});
    } else if (byte < 0x20) {
      const char escaped[6] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xf]};
      text({escaped, 6});
    } else if (byte >= 0x80) {
      text("\\ufffd");
    } else {
      text({&c, 1});
    }
  }
  return text("\"");
}

record_writer& record_writer::boolean(bool value) { return text(value ? "true" : "false"); }

record_writer& record_writer::real(double value) {
  if (std::isnan(value)) return text("\"NaN\"");
  if (std::isinf(value)) return text(value > 0 ? "\"Infinity\"" : "\"-Infinity\"");
  make_room(widest_number);
  // The shortest text that reads back as the same double, in JSON's number syntax. A
  // whole number gets ".0", or readers would take -0 for the integer 0.
  char* const start = buffer_.data() + used_;
  const auto [end, error] = std::to_chars(start, buffer_.data() + room, value);
  used_ = static_cast<std::size_t>(end - buffer_.data());
  // For example, 3.0 prints as "3" and becomes "3.0", and −0.0 becomes "-0.0"; 1e+20 already holds
  // an 'e' and is kept as it is.
  if (std::find_if(start, end, [](char c) { return c == '.' || c == 'e'; }) == end) text(".0");
  return *this;
}

record_writer& record_writer::reals(std::span<const double> values) {
  text("[");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text(",");
    real(values[i]);
  }
  return text("]");
}

void record_writer::end_line(std::int64_t now_us) {
  text("\n");
  // flushed_at_us_ starts at 0, so the first flush comes with the first line ended at 100000 µs or
  // later.
  if (now_us - flushed_at_us_ >= flush_every_us) {
    flush();
    flushed_at_us_ = now_us;
  }
}

void record_writer::flush() {
  if (file_ == nullptr || used_ == 0) return;
  if (!failed_) {
    std::optional<textio::terminal_line_guard> guard;
    if (terminal_) guard.emplace(fileno(file_));
    // errno is cleared so that a failure which sets none reads as 0, which fail reports as EIO.
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, used_, file_) != used_ || std::fflush(file_) != 0) fail(errno);
  }
  // The buffer is emptied even after a failure, so later lines are dropped rather than piling up.
  used_ = 0;
}

void record_writer::close() {
  if (file_ == nullptr) return;
  flush();
  errno = 0;
  // file_ is nulled so the destructor's close does nothing; a close failure is reported only when
  // no write failure was.
  if (std::fclose(file_) != 0 && !failed_) fail(errno);
  file_ = nullptr;
}

}  // namespace farm
