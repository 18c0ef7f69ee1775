/*
 * Turns the C caller's pointer-and-length arguments into views, with check_room as the single
 * check that text_argument, text_room and copy_out all pass through; each failure goes to refuse,
 * which builds "ERROR <operation>: <fault>" and hands it to stop_with_line on the log unit.
 */
#include "communicate/c_api/c_arguments.hpp"

#include <algorithm>
#include <string>

#include "communicate/fatal_line.hpp"
#include "communicate/limits.hpp"
#include "textio/textio.hpp"

namespace communicate::c_api {

void refuse(std::string_view operation, std::string_view fault) {
  const std::string line = "ERROR " + std::string(operation) + ": " + std::string(fault);
  stop_with_line(log_unit, {line});
}

void refuse(std::string_view operation, std::string_view fault, std::int32_t value) {
  const std::string line = "ERROR " + std::string(operation) + ": " + std::string(fault);
  stop_with_line(log_unit, {line, value});
}

std::string_view text_argument(std::string_view operation, const char* text, std::int32_t length) {
  check_room(operation, text, length);
  // A length of 0 yields an empty view whatever the pointer, so a null pointer with a length of 0
  // is accepted.
  if (length == 0) return {};
  return {text, static_cast<std::size_t>(length)};
}

std::span<char> text_room(std::string_view operation, char* text, std::int32_t length) {
  check_room(operation, text, length);
  if (length == 0) return {};
  return {text, static_cast<std::size_t>(length)};
}

void check_room(std::string_view operation, const void* first, std::int32_t room) {
  // The negative check comes first and refuse does not return, so a null pointer with a length of
  // -3 is reported as a negative length.
  if (room < 0) refuse(operation, "negative length, len=", room);
  if (first == nullptr && room > 0) refuse(operation, "null pointer with a length of", room);
}

void copy_out(std::string_view operation, std::string_view text, char* out, std::int32_t out_len) {
  const std::span<char> room = text_room(operation, out, out_len);
  // Example: "abc" into 5 characters gives "abc" and two blanks; into 2 characters it gives "ab";
  // a length of 0 writes nothing.
  const std::size_t copied = std::min(room.size(), text.size());
  std::copy_n(text.begin(), copied, room.begin());
  std::fill(room.begin() + static_cast<std::ptrdiff_t>(copied), room.end(), ' ');
}

}  // namespace communicate::c_api
