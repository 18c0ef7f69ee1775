// Two small tables several driver tests load, with their echo lines written by hand from
// the free-format rules.
#pragma once

#include <string>

namespace driver_test {

// Three density values; rows follow in each test.
inline const std::string small_density_values = "3\n1.0 0.5 123.456\n";
inline const std::string small_density_row = "1 2 3 1 2 3 1 2 3 1\n";
// The label's line takes two reals, the third starts a new line.
inline const std::string small_density_echo =
    " densarray="
    "   1.00000000000000     "
    "  0.500000000000000     "
    "\n"
    "   123.456000000000     "
    "\n";

// One temperature value and one row.
inline const std::string small_temperature = "1\n1000.0\n1 1 1 1 1 1 1 1 1 1\n";
inline const std::string small_temperature_lines =
    " temparray=   1000.00000000000     \n"
    " ntemp=           1\n";

}  // namespace driver_test
