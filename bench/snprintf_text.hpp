// The same digits as textio's fields, produced with snprintf: the baseline the text
// output is measured against. Only the cases the benchmarks feed are handled (finite
// values away from the rounding boundaries of the free-format ranges); the benchmark
// checks once, before it measures, that both sides give the same characters.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace bench {

// One free-format output statement of a text followed by reals, each line ending in '\n'.
std::string snprintf_free_line(std::string_view text, std::span<const double> reals);

// Fw.d and 1PEw.d of one value, as the formatted layout writes them.
std::string snprintf_fixed(int width, int decimals, double value);
std::string snprintf_scientific(int width, int decimals, double value);

}  // namespace bench
