/*
 * Gives the soak's workers a log directory: the one FARM_LOGDIR names when it is set and
 * non-empty, otherwise a fresh directory under the temporary root, with FARM_LOGDIR set to it.
 * Either way the variable's name then goes once into PVM_EXPORT, so tasks spawned afterwards
 * inherit it. prepare_worker_logs therefore has to run before the workers are spawned, and
 * remove_worker_logs deletes only a directory this run made.
 */
#include "soak/worker_logs.hpp"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "communicate/limits.hpp"
#include "soak/soak_protocol.hpp"

namespace soak {

namespace {

constexpr std::string_view export_variable = "PVM_EXPORT";  // libpvm3's list of variables a spawned task inherits

// A worker can hold a log directory of at most env_width characters.
std::string temporary_root() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string root = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
  // An unset or empty TMPDIR gives /tmp. So does a root too long for root.size() + 20 to fit
  // env_width, since the 17-character "/soak-logs.XXXXXX" is added to it.
  return root.size() + 20 <= communicate::env_width ? root : "/tmp";
}

std::optional<std::string> make_own_directory() {
  std::string pattern = temporary_root() + "/soak-logs.XXXXXX";
  // mkdtemp rewrites the XXXXXX in place in the string's buffer, so on success pattern holds the
  // created path.
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return pattern;
}

// PVM_EXPORT is a colon-separated list of names.
bool listed_in(std::string_view list, std::string_view variable) {
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    // On the last entry find gives npos, and substr(0, npos) takes the rest of the list, so the
    // last name is compared before the loop breaks.
    if (list.substr(0, colon) == variable) return true;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return false;
}

bool export_to_tasks(std::string_view variable) {
  const char* listed = std::getenv(export_variable.data());
  std::string list = listed != nullptr ? listed : "";
  // A name already listed leaves PVM_EXPORT untouched, so it is never listed twice; otherwise "A"
  // becomes "A:FARM_LOGDIR".
  if (listed_in(list, variable)) return true;
  if (!list.empty()) list += ':';
  list += variable;
  return setenv(export_variable.data(), list.c_str(), 1) == 0;
}

}  // namespace

std::optional<worker_logs> prepare_worker_logs() {
  const std::string variable(log_dir_variable);
  worker_logs logs;
  // A given directory keeps own false, so remove_worker_logs leaves it in place.
  if (const char* given = std::getenv(variable.c_str()); given != nullptr && *given != '\0') {
    logs.path = given;
  } else {
    const std::optional<std::string> made = make_own_directory();
    if (!made || setenv(variable.c_str(), made->c_str(), 1) != 0) return std::nullopt;
    logs = {*made, true};
  }
  if (!export_to_tasks(variable)) return std::nullopt;
  return logs;
}

void remove_worker_logs(const worker_logs& logs) {
  if (!logs.own) return;
  std::error_code ignored;  // a log left behind in /tmp harms nothing
  std::filesystem::remove_all(logs.path, ignored);
}

}  // namespace soak
