// The journal's file: records go into a mapping of its tail, reserved a step at a time.
// What is on disk after a sync, after the file's end and after a process that dies
// without either; no virtual machine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "farm/journal_file.hpp"
#include "support/child_run.hpp"
#include "support/scratch_dir.hpp"
#include "support/small_disk.hpp"

namespace {

using farm::journal::journal_file;
using farm::journal::reserve_bytes;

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

// What a resumed run keeps: `earlier` (past a reserve step, not on a page's start), then
// what it appends; a torn tail longer than what follows is gone whether or not the file's
// end comes (a process that dies runs no destructor).
TEST(JournalFile, AppendingAfterKeptBytesCutsWhatFollowsThem) {
  const std::string earlier(reserve_bytes + 4099, 'e');
  const std::vector<std::vector<std::byte>> few{std::vector<std::byte>(100, std::byte{0x5a})};
  for (const bool dies : {false, true}) {
    SCOPED_TRACE(dies ? "the process dies" : "the file ends");
    farm_test::scratch_dir dir;
    const std::string path = dir.file("run.journal");
    dir.write("run.journal", earlier + std::string(5000, 't'));
    const auto records = dies ? few : uneven_records();
    const farm_test::child_end end = farm_test::run_in_child(dir, [&] {
      journal_file file = journal_file::append_after(path, earlier.size());
      for (const auto& r : records) file.append(r);
      if (dies) _exit(0);
    });
    ASSERT_EQ(end.exit_status, 0) << end.err;
    const std::vector<std::byte> appended = joined(records);
    std::vector<std::byte> expected(reinterpret_cast<const std::byte*>(earlier.data()),
                                    reinterpret_cast<const std::byte*>(earlier.data()) + earlier.size());
    expected.insert(expected.end(), appended.begin(), appended.end());
    std::vector<std::byte> left = bytes_of(path);
    if (dies) {  // then zeros to the end of the reserve step
      EXPECT_EQ(left.size() % reserve_bytes, 0u);
      expected.resize(left.size(), std::byte{0});
    }
    EXPECT_TRUE(left == expected) << left.size() << " bytes, " << expected.size() << " expected";
  }
}

// A second master started on the journal of one still running is refused before it cuts
// the file; the first one's records stay whole and it goes on writing.
TEST(JournalFile, AJournalInUseIsRefusedAndLeftAlone) {
  farm_test::scratch_dir dir;
  const std::string path = dir.file("run.journal");
  const auto records = uneven_records();
  int ready[2], go_on[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go_on), 0);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    journal_file file = journal_file::create(path);
    const std::size_t half = records.size() / 2;
    for (std::size_t i = 0; i < half; ++i) file.append(records[i]);
    char c = 0;
    if (write(ready[1], "r", 1) != 1 || read(go_on[0], &c, 1) != 1) _exit(3);
    for (std::size_t i = half; i < records.size(); ++i) file.append(records[i]);
    file.sync();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  const farm_test::child_end second = farm_test::run_in_child(dir, [&] { journal_file::append_after(path, 19); });
  const farm_test::child_end third = farm_test::run_in_child(dir, [&] { journal_file::create(path); });
  ASSERT_EQ(write(go_on[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  for (const farm_test::child_end& refused : {second, third}) {
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.err, "master: journal " + path + " is in use by another master that is still running\n");
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the first writer was killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(bytes_of(path) == joined(records));
}

// Another program cutting the journal under the mapping: the next record's copy meets no
// file behind it, and the master stops with a line saying so, through the one way every
// fault ends (status 1), instead of dying of SIGBUS without a word.
TEST(JournalFile, AJournalCutShortByAnotherProgramStopsTheMasterWithALine) {
  farm_test::scratch_dir dir;
  const std::string path = dir.file("run.journal");
  const auto records = uneven_records();
  const farm_test::child_end end = farm_test::run_in_child(dir, [&] {
    journal_file file = journal_file::create(path);
    file.append(records[0]);
    if (::truncate(path.c_str(), 0) != 0) _exit(3);
    file.append(records[1]);
  });
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_EQ(end.err, "master: cannot write the journal " + path + ": the file no longer backs the next record (another program cut it short, or its file system is full)\n");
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

// A disk that fills under the journal ends the master with a line; whatever the file
// system grew the file by, and the part of the record that was being copied when the
// reservation failed, are cut at the file's end, which comes at the process's exit: the
// file ends on its last whole record, as a resumed run must find it.
TEST(JournalFile, AFullDiskEndsTheFileOnItsLastWholeRecord) {
  farm_test::scratch_dir dir;
  const auto records = uneven_records();
  const farm_test::child_end end = farm_test::run_in_child(dir, [&] {
    farm_test::mount_small_disk("small", reserve_bytes + reserve_bytes / 2);
    const pid_t writer = fork();
    if (writer == 0) {
      // Static, as the master's journal is: its end comes with the process's exit.
      static std::optional<journal_file> file;
      file.emplace(journal_file::create("small/run.journal"));
      for (const auto& r : records) file->append(r);
      _exit(0);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    std::filesystem::copy_file("small/run.journal", "left.journal");  // out of the namespace's disk
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
  });
  if (end.exit_status == farm_test::no_mount_namespace) GTEST_SKIP() << end.err;
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_EQ(end.err, "master: cannot reserve space for the journal small/run.journal: No space left on device\n");
  std::size_t whole = 0;
  std::vector<std::vector<std::byte>> kept;
  for (const auto& r : records) {
    if (whole + r.size() > reserve_bytes) break;
    whole += r.size();
    kept.push_back(r);
  }
  const std::vector<std::byte> left = bytes_of(dir.file("left.journal"));
  EXPECT_TRUE(left == joined(kept)) << left.size() << " bytes left, " << whole << " in whole records";
}

}  // namespace
