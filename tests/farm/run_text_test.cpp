// The texts a run's observers write: reals in the record, and the progress line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "farm/progress_line.hpp"
#include "farm/record_writer.hpp"
#include "support/scratch_dir.hpp"

namespace {

// What a writer puts in a file, read back whole.
std::string written(void (*write)(farm::record_writer&)) {
  farm_test::scratch_dir dir;
  {
    // The inner scope destroys the writer before the file is read back. The test relies on that to
    // get everything the writer buffered into the file.
    farm::record_writer out(std::fopen(dir.file("record").c_str(), "w"));
    write(out);
  }
  return dir.read("record");
}

TEST(RecordWriter, EveryRealReadsBackAsTheSameDouble) {
  static const std::vector<double> finite = {0.1, 1.0 / 3.0, -0.0, 1e-310, 1e300, 1000000.0,
                                             std::numeric_limits<double>::max(),
                                             -std::numeric_limits<double>::min(), 123456789.123456789};
  // With no end_line call, the bare array must itself be the whole file for the parse to succeed.
  const std::string text = written([](farm::record_writer& out) { out.reals(finite); });
  const nlohmann::json back = nlohmann::json::parse(text);
  ASSERT_EQ(back.size(), finite.size()) << text;
  for (std::size_t i = 0; i < finite.size(); ++i) {
    const double v = back[i].get<double>();
    // Compares bits, not values, so -0.0 must keep its sign and the subnormal 1e-310 must
    // round-trip exactly. EXPECT_EQ on doubles would accept 0.0 for -0.0.
    EXPECT_EQ(std::memcmp(&v, &finite[i], sizeof v), 0) << text;
  }
}

TEST(RecordWriter, NonFiniteRealsAreNamedStrings) {
  const std::string text = written([](farm::record_writer& out) {
    const double inf = std::numeric_limits<double>::infinity();
    out.reals(std::vector<double>{std::nan(""), inf, -inf});
  });
  // The names are quoted strings because JSON has no literal for them, and no spaces are written
  // between items.
  EXPECT_EQ(text, R"(["NaN","Infinity","-Infinity"])");
}

TEST(RecordWriter, StringsAreValidJsonWhateverTheyHold) {
  const std::string text = written([](farm::record_writer& out) {
    out.text("[").quoted("node1").text(",").quoted("a\"b\\c\n\x01").text(",").quoted("caf\xc3\xa9").text("]");
  });
  const nlohmann::json back = nlohmann::json::parse(text);
  // The escaped quote, backslash, newline and \x01 must come back unchanged. Each of the two bytes
  // of "\xc3\xa9" must come back as a separate U+FFFD.
  EXPECT_EQ(back, nlohmann::json({"node1", "a\"b\\c\n\x01", "caf\ufffd\ufffd"})) << text;
}

TEST(RecordWriter, LinesLongerThanTheBufferArriveWhole) {
  const std::string text = written([](farm::record_writer& out) {
    // Twenty thousand reals make one line that must still parse whole, with all its items.
    out.reals(std::vector<double>(20000, 0.125));
    out.end_line(0);
  });
  EXPECT_EQ(nlohmann::json::parse(text).size(), 20000u);
}

TEST(ProgressText, TheLineSaysWhereTheRunIsAndFitsTheTerminal) {
  char out[256];
  // Generation 2 of 5, 137 of 200 done, 11 of 12 workers, 4.24 s elapsed, about 1.26 s left. The
  // expected text shows both times rounded to one decimal.
  const farm::progress_counts counts{2, 5, 137, 200, 11, 12, 4.24, 1.26};
  const std::string full = "generation 2/5  137/200 done  11/12 workers  4.2 s  about 1.3 s left";
  struct width_case {
    int width;
    std::string text;
  };
  // Widths 0 and 200 keep the full line, width 30 keeps 29 characters and width 2 keeps 1. The
  // text is cut to one less than the width, and 0 sets no limit.
  for (const width_case& c : std::vector<width_case>{{0, full}, {200, full}, {30, full.substr(0, 29)}, {2, full.substr(0, 1)}}) {
    SCOPED_TRACE(c.width);
    const int n = farm::progress_text(counts, out, sizeof out, c.width);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.text);
  }
  // A negative remaining time drops the "left" part. The elapsed 0.05 s is expected to show as 0.1
  // s.
  farm::progress_text({1, 3, 0, 12, 12, 12, 0.05, -1.0}, out, sizeof out, 0);
  // Reading `out` as a C string checks that progress_text ends it with a NUL.
  EXPECT_EQ(std::string(out), "generation 1/3  0/12 done  12/12 workers  0.1 s");
}

}  // namespace
