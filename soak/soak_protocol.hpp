// What the soak master and its worker agree on: the worker's program name, the tags and
// the shape of a job. The worker answers each vector with its sum and its first real, so
// the master can tell from the answer alone whether it came back from the right vector.
#pragma once

#include <cstdint>
#include <string_view>

namespace soak {

inline constexpr std::string_view master_program = "soak_master";
inline constexpr std::string_view worker_program = "soak_worker";
inline constexpr std::string_view log_dir_variable = "FARM_LOGDIR";

inline constexpr std::int32_t task_list_tag = 1;
inline constexpr std::int32_t work_tag = 2;  // jobs, results and the stop notice

inline constexpr int reals_per_job = 20;
inline constexpr int results_per_job = 2;  // the vector's sum, then its first real

}  // namespace soak
