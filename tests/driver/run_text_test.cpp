// The texts a run's observers write: reals in the record, and the progress line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "driver/json_text.hpp"
#include "driver/progress_line.hpp"

namespace {

// memcmp compares bit patterns, so -0.0 must come back with its sign and the subnormal 1e-310
// exactly. EXPECT_EQ on the doubles would accept 0.0 for -0.0.
TEST(ExactReal, EveryRealReadsBackAsTheSameDouble) {
  const std::vector<double> finite = {0.1, 1.0 / 3.0, -0.0, 1e-310, std::numeric_limits<double>::max(),
                                      -std::numeric_limits<double>::min(), 123456789.123456789};
  for (const double v : finite) {
    SCOPED_TRACE(v);
    const std::string text = driver::json_line(driver::exact_real(v));
    const double back = nlohmann::json::parse(text).get<double>();
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
  }
}

// JSON has no number for these values, so exact_real writes each as a quoted name and its parsed
// value is a string.
TEST(ExactReal, NonFiniteRealsAreNamedStrings) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(driver::json_line(driver::exact_real(std::nan(""))), "\"NaN\"");
  EXPECT_EQ(driver::json_line(driver::exact_real(inf)), "\"Infinity\"");
  EXPECT_EQ(driver::json_line(driver::exact_real(-inf)), "\"-Infinity\"");
}

// Width 0 and 200 give the whole line. Width 30 keeps 29 characters and width 2 keeps 1, one
// column less than the width. 4.24 prints as "4.2 s" and 1.26 as "about 1.3 s left".
TEST(ProgressText, TheLineSaysWhereTheRunIsAndFitsTheTerminal) {
  char out[256];
  const driver::progress_counts counts{2, 5, 137, 200, 11, 12, 4.24, 1.26};
  const std::string full = "generation 2/5  137/200 done  11/12 workers  4.2 s  about 1.3 s left";
  struct width_case {
    int width;
    std::string text;
  };
  for (const width_case& c : std::vector<width_case>{{0, full}, {200, full}, {30, full.substr(0, 29)}, {2, full.substr(0, 1)}}) {
    SCOPED_TRACE(c.width);
    const int n = driver::progress_text(counts, out, sizeof out, c.width);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.text);
  }
  // With -1.0 as the last count the "left" part is left off, and 0.05 prints as "0.1 s".
  driver::progress_text({1, 3, 0, 12, 12, 12, 0.05, -1.0}, out, sizeof out, 0);
  EXPECT_EQ(std::string(out), "generation 1/3  0/12 done  12/12 workers  0.1 s");
}

}  // namespace
