// JSON text for the run's records.
#pragma once

#include <cmath>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace driver {

// A real as JSON without losing it: finite values as numbers printed with enough digits
// to read back the same double, the others as the strings "NaN", "Infinity" and
// "-Infinity", which no JSON number can hold.
inline nlohmann::json exact_real(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return value;
}

inline nlohmann::json exact_reals(std::span<const double> values) {
  nlohmann::json array = nlohmann::json::array();
  for (const double v : values) array.push_back(exact_real(v));
  return array;
}

// One line of compact JSON. Bytes of a host name that are not UTF-8 become U+FFFD rather
// than stopping the run.
inline std::string json_line(const nlohmann::json& object) {
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace driver
