// How the C interface takes its plain arguments: a text as a pointer and a length, an
// array as a pointer and its room, a result through a pointer. Anything that would make
// the library read or write outside what the caller handed over is refused here, with
// one line on the log naming the operation, before the module sees it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace communicate::c_api {

// One line on the log naming the operation and the fault (with the value at fault),
// then the end with status 1.
[[noreturn]] void refuse(std::string_view operation, std::string_view fault);
[[noreturn]] void refuse(std::string_view operation, std::string_view fault, std::int32_t value);

// The `length` characters at `text`.
std::string_view text_argument(std::string_view operation, const char* text, std::int32_t length);

// The `length` characters at `text`, to be written into.
std::span<char> text_room(std::string_view operation, char* text, std::int32_t length);

// Checks that `room` elements at `first` can be there at all.
void check_room(std::string_view operation, const void* first, std::int32_t room);

// The place a result goes to.
template <class T>
T& result_place(std::string_view operation, T* place) {
  if (place == nullptr) refuse(operation, "null pointer for the result");
  return *place;
}

// Copies a blank-padded text into the caller's `out_len` characters: cut when they are
// fewer, padded with blanks when they are more.
void copy_out(std::string_view operation, std::string_view text, char* out, std::int32_t out_len);

}  // namespace communicate::c_api
