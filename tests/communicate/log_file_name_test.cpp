// How a worker's log file is named and where it goes: tid_text, log_file_name and dir.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "communicate/worker_startup.hpp"
#include "support/test_files.hpp"

namespace {

using comm_test::padded;
using communicate::dir;
using communicate::log_file_name;
using communicate::tid_text;

// tid_text writes the value in decimal at the left of a ten-character field and fills the rest
// with blanks, so a ten-digit value such as 2147483647 uses the whole field with no blank left.
TEST(TidText, DecimalLeftAdjustedInTenCharacters) {
  EXPECT_EQ(tid_text(42).view(), "42        ");
  EXPECT_EQ(tid_text(262145).view(), "262145    ");
  EXPECT_EQ(tid_text(-23).view(), "-23       ");  // a failed enrolment keeps its sign
  EXPECT_EQ(tid_text(2147483647).view(), "2147483647");
  EXPECT_EQ(tid_text(INT_MIN).view(), "**********");  // eleven characters do not fit
}

// log_file_name drops the blanks around the program name and the digits, joins name, "_std" and
// digits, then cuts or pads the result to 30 characters: 24 + 4 leaves two digits, "26"; 26 + 4
// leaves none; 28 keeps only "_s"; 31 keeps the first 30 of the name.
TEST(LogFileName, ProgramStdAndDigitsCutOrPaddedToThirty) {
  const std::string name24 = "abcdefghijklmnopqrstuvwx";
  const std::string name26 = name24 + "yz";
  struct name_case {
    std::string exec;
    const char* digits;
    std::string expected;
  };
  const name_case cases[] = {
      {"vx", "42        ", "vx_std42"},
      {"   vx   ", "42", "vx_std42"},
      {name24, "262145    ", name24 + "_std26"},
      {name26, "262145", name26 + "_std"},
      {name26 + "12", "262145", name26 + "12_s"},
      {name26 + "12345", "262145", name26 + "1234"},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.exec);
    EXPECT_EQ(log_file_name(c.exec, c.digits).view(), padded(c.expected, 30));
  }
}

// dir drops the blanks around both parts before joining them, and the result is always a
// 100-character field.
TEST(Dir, JoinsDirectoryAndFileWithoutTheirBlanks) {
  EXPECT_EQ(dir("/tmp/logs/", "vx_std42").view(), padded("/tmp/logs/vx_std42", 100));
  EXPECT_EQ(dir("  /tmp/logs/   ", "   vx_std42   ").view(), padded("/tmp/logs/vx_std42", 100));
  EXPECT_EQ(dir(padded("/a/", 70), padded("f", 30)).view(), padded("/a/f", 100));
  const std::string long_dir(90, 'd');
  // 90 characters of directory and 16 of file make 106, so only the first 10 of the file fit in
  // the 100.
  EXPECT_EQ(dir(long_dir, "0123456789abcdef").view(), long_dir + "0123456789");
}

}  // namespace
