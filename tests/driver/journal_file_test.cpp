// The journal's file: records go into a mapping of its tail, reserved a step at a time.
// What is on disk after a sync, after the file's end and after a process that dies
// without either; no virtual machine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/journal_file.hpp"
#include "support/scratch_dir.hpp"

namespace {

using driver::journal::journal_file;
using driver::journal::reserve_bytes;

// Records of uneven sizes whose bytes tell where they stand, so that a piece copied to the
// wrong place or twice shows; together more than two reserve steps, so some cross a step.
std::vector<std::vector<std::byte>> uneven_records() {
  std::vector<std::vector<std::byte>> records;
  std::size_t total = 0, n = 0;
  while (total < 2 * reserve_bytes + reserve_bytes / 2) {
    std::vector<std::byte> r(1 + (n * 7919) % 997);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::byte>(1 + (total + i) % 251);
    total += r.size();
    records.push_back(std::move(r));
    ++n;
  }
  return records;
}

std::vector<std::byte> joined(const std::vector<std::vector<std::byte>>& records) {
  std::vector<std::byte> all;
  for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
  return all;
}

std::vector<std::byte> bytes_of(const std::string& path) {
  const std::string text = farm_test::read_file(path);
  const auto* first = reinterpret_cast<const std::byte*>(text.data());
  return {first, first + text.size()};
}

TEST(JournalFile, WhatASyncAndTheFilesEndLeaveIsExactlyTheRecords) {
  farm_test::scratch_dir dir;
  const std::string path = dir.file("run.journal");
  const auto records = uneven_records();
  const std::size_t half = records.size() / 2;
  {
    journal_file file = journal_file::create(path);
    for (std::size_t i = 0; i < half; ++i) file.append(records[i]);
    file.sync();
    EXPECT_TRUE(bytes_of(path) == joined({records.begin(), records.begin() + static_cast<std::ptrdiff_t>(half)}));
    for (std::size_t i = half; i < records.size(); ++i) file.append(records[i]);
  }
  EXPECT_TRUE(bytes_of(path) == joined(records));
}

TEST(JournalFile, AppendingAfterKeptBytesCutsWhatFollowsThem) {
  farm_test::scratch_dir dir;
  const std::string path = dir.file("run.journal");
  const std::string earlier(reserve_bytes + 4099, 'e');  // past a step, not on a page's start
  dir.write("run.journal", earlier + "torn");
  const auto records = uneven_records();
  {
    journal_file file = journal_file::append_after(path, earlier.size());
    for (const auto& r : records) file.append(r);
  }
  std::vector<std::byte> expected = bytes_of(path);
  expected.resize(earlier.size());
  const std::vector<std::byte> appended = joined(records);
  expected.insert(expected.end(), appended.begin(), appended.end());
  EXPECT_TRUE(bytes_of(path) == expected);
  EXPECT_EQ(std::filesystem::file_size(path), earlier.size() + appended.size());
}

// A master killed with SIGKILL runs no destructor: its records are in the file all the
// same, followed by zeros up to the end of the step it had reserved.
TEST(JournalFile, AProcessThatDiesLeavesItsRecordsThenZeros) {
  farm_test::scratch_dir dir;
  const std::string path = dir.file("run.journal");
  const auto records = uneven_records();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    journal_file file = journal_file::create(path);
    for (const auto& r : records) file.append(r);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const std::vector<std::byte> written = joined(records);
  const std::vector<std::byte> left = bytes_of(path);
  ASSERT_EQ(left.size(), (written.size() / reserve_bytes + 1) * reserve_bytes);
  EXPECT_TRUE(std::equal(written.begin(), written.end(), left.begin()));
  EXPECT_TRUE(std::all_of(left.begin() + static_cast<std::ptrdiff_t>(written.size()), left.end(),
                          [](std::byte b) { return b == std::byte{0}; }));
}

}  // namespace
