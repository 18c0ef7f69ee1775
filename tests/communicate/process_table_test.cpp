// The process table. Every case runs in a death-test child so that it meets the table
// exactly as a fresh process does; this test process never registers anything.
#include <gtest/gtest.h>

#include <string>

#include "communicate/master_reset.hpp"
#include "communicate/process_table.hpp"
#include "support/child_checks.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_files.hpp"

namespace {

using communicate::add2p_info;
using communicate::findelm;
using communicate::get_nproc;
using communicate::p_info;
using communicate::tid_list;
using comm_test::child_checks;
using comm_test::int_item;
using comm_test::read_file;

class ProcessTable : public ::testing::Test {
 protected:
  farm_test::scratch_dir dir;
  comm_test::working_in here{dir.path()};  // the log, unit 1, lands in fort.1 here
  std::string log() const { return read_file(dir.path() / "fort.1"); }
};

tid_list tasks(std::initializer_list<std::int32_t> ids) {
  tid_list list{};
  std::copy(ids.begin(), ids.end(), list.begin());
  return list;
}

const std::string findelm_line = " ERROR findelm: p_info index corr. to exec not found\n";

TEST_F(ProcessTable, FirstRegistrationClearsTheTableOnceAndTakesEntryOne) {
  EXPECT_EXIT(
      {
        child_checks check;
        // Leftovers in an entry that the first registration must wipe.
        p_info(3).status = 1;
        p_info(3).tids[5] = 99;
        add2p_info("vx", 2, tasks({11, 12}));
        check.expect(findelm("vx") == 1, "first program in entry 1");
        check.expect(p_info(1).status == 1 && p_info(1).nproc == 2, "entry 1 in use with 2 tasks");
        check.expect(p_info(1).tids[0] == 11 && p_info(1).tids[1] == 12, "task identifiers copied");
        check.expect(p_info(3).status == 0 && p_info(3).tids[5] == 0, "entry 3 cleared");
        check.expect(p_info(3).exec.view() == comm_test::padded("xxx", 30), "free entry named xxx");
        // Later registrations do not clear again.
        p_info(5).status = 1;
        add2p_info("other", 1, tasks({7}));
        check.expect(findelm("other") == 2, "second program in entry 2");
        check.expect(p_info(5).status == 1, "no second clearing");
        // The whole 33-slot list is copied, the slots above nproc too.
        tid_list full{};
        for (std::size_t k = 0; k < full.size(); ++k) full[k] = 100 + static_cast<std::int32_t>(k);
        add2p_info("full", 1, full);
        const tid_list& copied = p_info(findelm("full")).tids;
        check.expect(copied[0] == 100 && copied[1] == 101 && copied[32] == 132, "all 33 slots copied");
        check.finish();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(log(), "");
}

// A library's process runs farms in sequence: after the reset the table is as in a fresh
// process, and the next registration clears it again and takes entry 1.
TEST_F(ProcessTable, AfterTheMastersResetTheTableIsAsInAFreshProcess) {
  EXPECT_EXIT(
      {
        child_checks check;
        add2p_info("vx", 2, tasks({11, 12}));
        add2p_info("other", 1, tasks({7}));
        communicate::reset_master_state();
        check.expect(p_info(1).status == 0 && p_info(2).status == 0, "entries freed");
        add2p_info("vx", 3, tasks({21, 22, 23}));
        check.expect(findelm("vx") == 1 && get_nproc("vx") == 3, "the new pool in entry 1");
        check.expect(p_info(2).status == 0 && p_info(2).exec.view() == comm_test::padded("xxx", 30),
                     "entry 2 cleared by the new first registration");
        check.finish();
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(log(), "");
}

TEST_F(ProcessTable, NamesCompareUpToTrailingBlanksAndCase) {
  EXPECT_EXIT(
      {
        child_checks check;
        add2p_info("vx   ", 1, tasks({5}));
        add2p_info("VX", 1, tasks({6}));
        add2p_info("vx", 1, tasks({7}));  // the same name twice: a second entry
        check.expect(findelm("vx") == 1, "vx found in entry 1");
        check.expect(findelm(comm_test::padded("vx", 30)) == 1, "padded name found");
        check.expect(findelm("VX") == 2, "case counts");
        check.expect(p_info(3).exec.view() == comm_test::padded("vx", 30), "duplicate kept in entry 3");
        check.expect(get_nproc("vx") == 1 && p_info(findelm("vx")).tids[0] == 5, "first entry wins");
        check.expect(findelm("xxx") == 4, "first free entry carries xxx");
        // A name longer than its field is kept cut, and found by the same name again.
        const std::string long_name(35, 'w');
        add2p_info(long_name, 2, tasks({8, 9}));
        check.expect(findelm(long_name) == 4, "a long name finds its entry");
        check.expect(findelm(std::string(30, 'w')) == 4, "the long name is kept cut to 30");
        check.finish();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessTable, FiftyFirstRegistrationWritesItsLineAndStops) {
  EXPECT_EXIT(
      {
        for (int k = 1; k <= 50; ++k) add2p_info("p" + std::to_string(k), 1, tasks({k}));
        std::fprintf(stderr, "fifty registered\n");
        add2p_info("p51", 1, tasks({51}));
        std::fprintf(stderr, "51st registered\n");
        textio::stop(0);
      },
      ::testing::ExitedWithCode(1), "fifty registered\n$");
  EXPECT_EQ(log(), " ERROR newelm: no more new elements\n");
}

// Lookups that find nothing: the line, then a non-zero stop, never an entry 0.
TEST_F(ProcessTable, FailedLookupsWriteTheirLineAndStop) {
  struct failing_case {
    const char* what;
    void (*lookup)();
  };
  const failing_case cases[] = {
      {"any name before the first registration", [] { findelm("vx"); }},
      {"a blank name before the first registration", [] { findelm(""); }},
      {"xxx before the first registration", [] { findelm("xxx"); }},
      {"an unregistered name", [] {
         add2p_info("vx", 1, tasks({1}));
         findelm("vy");
       }},
      {"get_nproc of an unregistered name", [] {
         add2p_info("vx", 1, tasks({1}));
         get_nproc("v");
       }},
  };
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          c.lookup();
          textio::stop(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(log(), findelm_line);
  }
}

TEST_F(ProcessTable, EntryIndexOutsideTheTableIsRefused) {
  for (int j : {0, 51, -1}) {
    SCOPED_TRACE(j);
    EXPECT_EXIT(
        {
          p_info(j).status = 1;
          textio::stop(0);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(log(), " ERROR p_info: entry index out of range j=" + int_item(j) + "\n");
  }
}

TEST_F(ProcessTable, TaskCountBeyondTheSlotsIsRefused) {
  EXPECT_EXIT(
      {
        add2p_info("vx", 34, tasks({1}));
        textio::stop(0);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(log(), " ERROR add2p_info: nproc out of range nproc=" + int_item(34) + "\n");
}

}  // namespace
