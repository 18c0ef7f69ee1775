// The free-format table reader on small files that show one rule each.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/scratch_dir.hpp"
#include "textio/list_reader.hpp"

namespace {

using farm_test::scratch_dir;
using row = std::array<std::int32_t, 10>;

// A reader opened on a fixture file holding text.
class list_reader_test : public ::testing::Test {
 protected:
  // Writes text as table.in and reopens the fixture's one reader on it, expecting 0, an
  // errno-style result. The loop at 446 calls this once per case, so each open must start the read
  // afresh on the rewritten file.
  textio::list_reader& open(const std::string& text) {
    dir_.write("table.in", text);
    EXPECT_EQ(reader_.open(dir_.file("table.in")), 0);
    return reader_;
  }
  // The full path of the fixture file, which every complaint from the reader begins with (see
  // 459).
  std::string name() const { return dir_.file("table.in"); }

  // Members are destroyed in reverse order, so reader_ goes before dir_.
  scratch_dir dir_;
  textio::list_reader reader_;
};

// The value is preset to -12345, so a read that stores nothing shows. A single-item read still
// takes a whole line, which is what the tests below lean on.
std::int32_t read_one_integer(textio::list_reader& reader) {
  std::int32_t value = -12345;
  EXPECT_TRUE(reader.read_integers(std::span(&value, 1)).complete);
  return value;
}

TEST_F(list_reader_test, ValuesAfterTheCountOnItsLineAreIgnored) {
  auto& reader = open("3 1.0 2.0\n4.0 5.0\n6.0\n");
  EXPECT_EQ(read_one_integer(reader), 3);
  std::array<double, 3> values{};
  textio::list_read read = reader.read_reals(values);
  EXPECT_TRUE(read.complete);
  EXPECT_EQ(read.items, 3);
  EXPECT_EQ(values, (std::array<double, 3>{4.0, 5.0, 6.0}));
  EXPECT_EQ(reader.line(), 3);
}

// The line holding only a carriage return counts as blank and is skipped between 1.5 and 2.5. The
// final read finds no line left and is incomplete.
TEST_F(list_reader_test, CarriageReturnsReadAsBlanks) {
  auto& reader = open("2\r\n1.5\r\n\r\n2.5\r\n1 2 3 4 5 6 7 8 9 10\r\n");
  EXPECT_EQ(read_one_integer(reader), 2);
  std::array<double, 2> values{};
  EXPECT_TRUE(reader.read_reals(values).complete);
  EXPECT_EQ(values, (std::array<double, 2>{1.5, 2.5}));
  row r{};
  EXPECT_TRUE(reader.read_integers(r).complete);
  EXPECT_EQ(r, (row{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(reader.read_integers(r).complete);
}

TEST_F(list_reader_test, RowsSpanLinesAndEachStartsOnANewLine) {
  // A row split 6 + 4, a line of 12 integers (the last two are ignored), blank lines
  // between rows and at the end, tabs as separators, and a partial last row.
  auto& reader = open(
      "1 2 3 4 5 6\n"
      "7 8 9 10\n"
      "\n"
      "11\t12 13 14 15 16 17 18 19 20 21 22\n"
      "   \n"
      "31 32 33 34 35 36 37 38 39 40\n"
      "\n\n"
      "41 42 43\n"
      "\n");
  std::vector<row> rows;
  row r{};
  while (reader.read_integers(r).complete) rows.push_back(r);
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0], (row{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(rows[1], (row{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(rows[2], (row{31, 32, 33, 34, 35, 36, 37, 38, 39, 40}));
  // The attempt that met the end stored what it found before it.
  EXPECT_EQ(r[0], 41);
  // r[1] is not checked; r[2] holds 43, the last value before the end of the file.
  EXPECT_EQ(r[2], 43);
}

TEST_F(list_reader_test, EndOfFileInsideOrBeforeARead) {
  auto& reader = open("1 2 3\n4");  // no line feed after the last line
  row r{};
  textio::list_read partial = reader.read_integers(r);
  EXPECT_FALSE(partial.complete);
  EXPECT_EQ(partial.items, 4);
  EXPECT_EQ(reader.line(), 2);
  textio::list_read nothing = reader.read_integers(r);
  EXPECT_FALSE(nothing.complete);
  EXPECT_EQ(nothing.items, 0);
}

TEST_F(list_reader_test, EmptyFieldsLeaveTheirEntries) {
  auto& reader = open(
      "1,,3,4, ,6,7,8,9,10\n"  // two commas, and two commas with a blank between
      ",2,3,4,5,6,7,8,9,10\n"  // a comma opening the read
      "1,2,3,4,5,\n"           // a comma ending a line is only a separator ...
      ",7,8,9,10\n"            // ... so this comma, following it, is an empty field
      "1,2,3,4,5,\n"
      "6,7,8,9,10,,,\n");      // commas after the tenth value are not read
  // -1 marks every entry a read did not store into.
  const row untouched{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  row r = untouched;
  textio::list_read read = reader.read_integers(r);
  EXPECT_TRUE(read.complete);
  EXPECT_EQ(read.empty_fields, 2);
  EXPECT_EQ(r, (row{1, -1, 3, 4, -1, 6, 7, 8, 9, 10}));
  r = untouched;
  reader.read_integers(r);
  EXPECT_EQ(r, (row{-1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  r = untouched;
  read = reader.read_integers(r);
  EXPECT_EQ(read.empty_fields, 1);
  EXPECT_EQ(r, (row{1, 2, 3, 4, 5, -1, 7, 8, 9, 10}));
  r = untouched;
  read = reader.read_integers(r);
  EXPECT_TRUE(read.complete);
  EXPECT_EQ(read.empty_fields, 0);
  EXPECT_EQ(r, (row{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(reader.read_integers(r).complete);
}

TEST_F(list_reader_test, AReadOfNoItemsStillTakesALine) {
  auto& reader = open("0\n9 9 9 not numbers\n5\n");
  EXPECT_EQ(read_one_integer(reader), 0);
  textio::list_read none = reader.read_reals(std::span<double>());
  EXPECT_TRUE(none.complete);
  EXPECT_EQ(reader.line(), 2);
  EXPECT_EQ(read_one_integer(reader), 5);
  EXPECT_FALSE(reader.read_reals(std::span<double>()).complete);  // no line left to take
}

TEST_F(list_reader_test, ItemLinesNameWhereEachEntryStood) {
  auto& reader = open("\n1 2 3\n\n4 5 6 7\n8 9\n10\n");
  row r{};
  std::array<int, 10> lines{};
  EXPECT_TRUE(reader.read_integers(r, lines).complete);
  EXPECT_EQ(lines, (std::array<int, 10>{2, 2, 2, 4, 4, 4, 4, 5, 5, 6}));
}

struct real_case {
  const char* text;
  double value;
};

// All fourteen values go into one read across fourteen lines. D, d and q act as exponent letters,
// and a signed exponent needs no letter: "1.5+3" is 1.5 × 10^3.
TEST_F(list_reader_test, RealsInDecimalAndExponentForms) {
  const std::vector<real_case> cases = {
      {"1.5D2", 150.0},   {"1.5d-3", 0.0015}, {"2.E+01", 20.0},  {".5", 0.5},
      {"-3", -3.0},       {"+4.25", 4.25},    {"1.5+3", 1500.0}, {"2.5-1", 0.25},
      {"1.5q1", 15.0},    {"6.02E23", 6.02e23}, {"1e-5", 1e-5},  {"-0.0", -0.0},
      {"0012.50", 12.5},  {"7.", 7.0},
  };
  std::string text;
  for (const auto& c : cases) text += std::string(c.text) + "\n";
  auto& reader = open(text);
  std::vector<double> values(cases.size(), 0.0);
  ASSERT_TRUE(reader.read_reals(values).complete);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(values[i], cases[i].value) << cases[i].text;
}

struct bad_case {
  const char* text;
  bool as_integer;
  const char* complaint;
};

TEST_F(list_reader_test, AValueThatIsNotANumberNamesFileLineAndText) {
  const std::vector<bad_case> cases = {
      {"1.2.3", false, "\"1.2.3\" is not a real number"},
      {"abc", false, "\"abc\" is not a real number"},
      {"1.5e", false, "\"1.5e\" is not a real number"},
      {"e5", false, "\"e5\" is not a real number"},
      {".", false, "\".\" is not a real number"},
      {"1.0/", false, "\"1.0/\" is not a real number"},
      {"2*3.0", false, "\"2*3.0\" is not a real number"},
      {"nan", false, "\"nan\" is not a real number"},
      {"1e999", false, "\"1e999\" is beyond the range of a real number"},
      {"1.5", true, "\"1.5\" is not an integer"},
      {"+", true, "\"+\" is not an integer"},
      {"+-5", true, "\"+-5\" is not an integer"},
      {"1D2", true, "\"1D2\" is not an integer"},
      {"2147483648", true, "\"2147483648\" is beyond the range of a 32-bit integer"},
  };
  for (const auto& c : cases) {
    auto& reader = open("1 2\n\n3 " + std::string(c.text) + " 4\n");
    std::array<double, 5> reals{};
    std::array<std::int32_t, 5> integers{};
    std::string message;
    try {
      if (c.as_integer) {
        reader.read_integers(integers);
      } else {
        reader.read_reals(reals);
      }
    } catch (const textio::list_read_error& e) {
      message = e.what();
    }
    EXPECT_EQ(message, name() + ", line 3: " + c.complaint);
  }
}

// The minimum is written as -2147483647 - 1 because 2147483648 is not an int literal, so negating
// it would not give an int.
TEST_F(list_reader_test, IntegersAtTheEdgesOfTheirRange) {
  auto& reader = open("2147483647 -2147483648 +7 -0 0\n");
  std::array<std::int32_t, 5> values{};
  ASSERT_TRUE(reader.read_integers(values).complete);
  EXPECT_EQ(values, (std::array<std::int32_t, 5>{2147483647, -2147483647 - 1, 7, 0, 0}));
}

// open reports the errno value and, as the test checks, leaves no empty file behind.
TEST(list_reader_open, AMissingFileIsNotCreated) {
  scratch_dir dir;
  textio::list_reader reader;
  EXPECT_EQ(reader.open(dir.file("seq_d.in")), ENOENT);
  EXPECT_FALSE(dir.holds("seq_d.in"));
}

TEST(list_reader_open, ADirectoryCannotBeRead) {
  scratch_dir dir;
  textio::list_reader reader;
  EXPECT_EQ(reader.open(dir.path().string()), EISDIR);
}

// The empty file ends the very first read: count keeps 77, and line() stays 0 because no line was
// taken.
TEST(list_reader_open, AnEmptyFileEndsTheFirstRead) {
  scratch_dir dir;
  dir.write("empty.in", "");
  textio::list_reader reader;
  ASSERT_EQ(reader.open(dir.file("empty.in")), 0);
  std::int32_t count = 77;
  textio::list_read read = reader.read_integers(std::span(&count, 1));
  EXPECT_FALSE(read.complete);
  EXPECT_EQ(count, 77);
  EXPECT_EQ(reader.line(), 0);
}

}  // namespace

namespace {

using namespace std::string_literals;

// Each NUL byte is expected to appear as the two characters backslash and 0.
std::string repeated_nul_escapes(int times) {
  std::string escapes;
  for (int i = 0; i < times; ++i) escapes += "\\0";
  return escapes;
}

struct quoting_case {
  std::string text;
  bool seen_whole;
  std::string quoted;
};

// Quotes and backslashes get a backslash, NUL becomes \0, and other control or non-ASCII bytes
// become lowercase \xNN. Text is cut to 32 bytes. When seen_whole is false, the stated length is
// only a lower bound ("at least").
TEST(list_reader_quoting, RefusedTextIsEscapedAndCutShort) {
  const std::vector<quoting_case> cases = {
      {"1.5x", true, "\"1.5x\""},
      {"a\0b"s, true, "\"a\\0b\""},
      {"\x1b[2J\a", true, "\"\\x1b[2J\\x07\""},
      {"\"q\\", true, "\"\\\"q\\\\\""},
      {"\xEF\xBB\xBF\xff", true, "\"\\xef\\xbb\\xbf\\xff\""},
      {std::string(32, 'z'), true, "\"" + std::string(32, 'z') + "\""},
      {std::string(33, 'z'), true, "\"" + std::string(32, 'z') + "\"... (shortened from 33 bytes)"},
      {std::string(101, '\0'), false, "\"" + repeated_nul_escapes(32) + "\"... (shortened from at least 101 bytes)"},
  };
  for (const quoting_case& c : cases) {
    EXPECT_EQ(textio::quoted_text(c.text, c.seen_whole), c.quoted);
  }
}

}  // namespace

namespace {

// The line feed after "2" falls at offset 1 + padding. Taking B as read_block_size and blocks as
// starting at offset 0: B-4 puts "1.25" at B-2..B+1, across the boundary; B-3 splits it as "1" and
// ".25"; B-1 puts the line feed first in block two; 2B-2 puts it last in block two.
TEST(list_reader_blocks, ValuesAndLineEndsAcrossBlockBoundariesReadAsAnywhere) {
  // The file is read a block at a time: a value, or a line's end, may fall on either side
  // of a boundary, or on it, wherever the padding before it puts it.
  for (std::size_t padding : {textio::read_block_size - 4, textio::read_block_size - 3, textio::read_block_size - 1,
                              textio::read_block_size, 2 * textio::read_block_size - 2}) {
    SCOPED_TRACE("padding " + std::to_string(padding));
    scratch_dir dir;
    dir.write("table.in", "2" + std::string(padding, ' ') + "\n1.25 -7.5e1\n3 4\n");
    textio::list_reader reader;
    ASSERT_EQ(reader.open(dir.file("table.in")), 0);
    std::int32_t count = 0;
    ASSERT_TRUE(reader.read_integers(std::span(&count, 1)).complete);
    std::array<double, 2> reals{};
    ASSERT_TRUE(reader.read_reals(reals).complete);
    std::array<std::int32_t, 2> integers{};
    ASSERT_TRUE(reader.read_integers(integers).complete);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(reals, (std::array<double, 2>{1.25, -75.0}));
    EXPECT_EQ(integers, (std::array<std::int32_t, 2>{3, 4}));
    EXPECT_EQ(reader.line(), 3);
    EXPECT_FALSE(reader.read_integers(integers).complete);
  }
}

}  // namespace
