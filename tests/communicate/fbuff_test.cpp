// fbuff empties every buffered output stream of the process at once.
#include "communicate/hostutil/fbuff.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/scratch_dir.hpp"
#include "support/test_files.hpp"

namespace {

TEST(Fbuff, FlushesEveryOpenStream) {
  farm_test::scratch_dir dir;
  std::FILE* first = std::fopen(dir.file("first").c_str(), "w");
  std::FILE* second = std::fopen(dir.file("second").c_str(), "w");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Full buffering with room for 4096 bytes keeps these few characters inside the streams until
  // something flushes them.
  std::setvbuf(first, nullptr, _IOFBF, 4096);
  std::setvbuf(second, nullptr, _IOFBF, 4096);
  std::fputs("abc", first);
  std::fputs("defg", second);
  // An empty file here shows the writes are still buffered, so the checks below can pass only
  // through fbuff.
  ASSERT_EQ(std::filesystem::file_size(dir.path() / "first"), 0u) << "stream not buffered";
  // A single call with no stream given must reach both files.
  communicate::fbuff();
  EXPECT_EQ(comm_test::read_file(dir.path() / "first"), "abc");
  EXPECT_EQ(comm_test::read_file(dir.path() / "second"), "defg");
  std::fclose(first);
  std::fclose(second);
}

}  // namespace
