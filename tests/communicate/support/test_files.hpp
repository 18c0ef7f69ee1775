// Small helpers for tests that work with real files (in a farm_test::scratch_dir) and
// with fixed-width texts.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace comm_test {

// Works in a directory for the life of the object, then returns to where it was.
class working_in {
 public:
  explicit working_in(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~working_in() { std::filesystem::current_path(previous_); }
  working_in(const working_in&) = delete;
  working_in& operator=(const working_in&) = delete;

 private:
  std::filesystem::path previous_;
};

// An absent file reads as empty text here, unlike farm_test::read_file.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// `text` blank-padded (or cut) to `width` characters.
inline std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

// A 32-bit integer item of a free-format line: one blank, then the value right-aligned
// in 11 characters.
inline std::string int_item(long value) {
  const std::string digits = std::to_string(value);
  std::string item(12 - digits.size(), ' ');
  return item.append(digits);
}

// Collects what the process writes on its standard output (file descriptor 1, so both
// stdio and direct writes) between construction and text().
class stdout_capture {
 public:
  stdout_capture() : file_(std::tmpfile()) {
    std::fflush(stdout);
    saved_ = ::dup(1);
    ::dup2(::fileno(file_), 1);
  }
  ~stdout_capture() {
    restore();
    std::fclose(file_);
  }
  stdout_capture(const stdout_capture&) = delete;
  stdout_capture& operator=(const stdout_capture&) = delete;

  std::string text() {
    restore();
    std::string out;
    std::rewind(file_);
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) out.push_back(static_cast<char>(c));
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_ = -1;
};

}  // namespace comm_test
