// What the evaluation routine is set up with before its first call: the worker pool subq
// spawns and the table files subfort loads. Every default is the test driver's fixed
// value, so a routine that is given nothing works as it always has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace driver {

inline constexpr std::string_view default_program = "vx";
inline constexpr std::int32_t default_workers = 12;
inline constexpr std::int32_t default_start_rotation = 0;
inline constexpr std::int32_t default_rotation = 1;
inline constexpr std::string_view default_density_table = "seq_d.in";
inline constexpr std::string_view default_temperature_table = "seq_t.in";

// The worker pool: which program, how many tasks, and how the host list turns before
// the first start (start_rotation) and after every start (rotation).
struct pool_settings {
  std::string program{default_program};
  std::int32_t workers = default_workers;
  std::int32_t start_rotation = default_start_rotation;
  std::int32_t rotation = default_rotation;
};

// The two sequence tables, relative to the working directory unless absolute.
struct table_files {
  std::string density{default_density_table};
  std::string temperature{default_temperature_table};
};

}  // namespace driver
