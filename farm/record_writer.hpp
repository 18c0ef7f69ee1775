// The writer of a run's records: JSON text built in a fixed buffer, without taking
// storage per line, and handed to the file at most every flush_every_us of the run
// clock (and whenever the buffer fills, and at the end). A result's line therefore costs
// no system call of its own; a run that stops, by an error or a signal, still writes
// every line at its exit, and one that is killed outright loses at most the last tenth
// of a second. A file that refuses a write is an output failure of the run (one line on
// standard error, a non-zero end); its later lines are dropped and the run goes on.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace farm {

inline constexpr std::int64_t flush_every_us = 100000;

class record_writer {
 public:
  // Takes an open file and closes it when closed or destroyed; `name` names it in the line
  // of a failure ("the jobs record run.jsonl").
  explicit record_writer(std::FILE* file, std::string name = "the record");
  ~record_writer() { close(); }
  record_writer(const record_writer&) = delete;
  record_writer& operator=(const record_writer&) = delete;

  // As it is: punctuation, keys. Inline, as most of a line is made of these.
  record_writer& text(std::string_view raw) {
    if (raw.size() > room - used_) return text_in_parts(raw);
    std::memcpy(buffer_.data() + used_, raw.data(), raw.size());
    used_ += raw.size();
    return *this;
  }
  record_writer& integer(std::int64_t value) {
    make_room(widest_number);
    used_ = static_cast<std::size_t>(std::to_chars(buffer_.data() + used_, buffer_.data() + room, value).ptr -
                                     buffer_.data());
    return *this;
  }
  record_writer& quoted(std::string_view s);  // a JSON string
  record_writer& boolean(bool value);
  // A real that reads back as the same double; NaN and infinities, which no JSON number
  // holds, as the strings "NaN", "Infinity" and "-Infinity".
  record_writer& real(double value);
  record_writer& reals(std::span<const double> values);  // a JSON array of them

  // Ends a line; writes the buffer out when the last write is flush_every_us old.
  void end_line(std::int64_t now_us);
  void flush();
  void close();

 private:
  void make_room(std::size_t bytes) {
    if (room - used_ < bytes) flush();
  }
  record_writer& text_in_parts(std::string_view raw);
  void fail(int error);

  static constexpr std::size_t room = 64 * 1024;
  static constexpr std::size_t widest_number = 32;  // a double's or an int64's shortest text fits
  std::FILE* file_;
  std::string name_;
  bool terminal_ = false;  // its lines share a terminal with the progress line
  bool failed_ = false;    // a write failed: reported, and nothing more is written
  std::array<char, room> buffer_{};
  std::size_t used_ = 0;
  std::int64_t flushed_at_us_ = 0;
};

}  // namespace farm
