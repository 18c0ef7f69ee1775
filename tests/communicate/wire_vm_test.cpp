// The five messages between two real tasks of a virtual machine. Where our builders
// send, the receiving side reads item by item with PVM's raw calls; where our readers
// receive, the sending side packs raw. Item sizes in the default encoding (4 bytes an
// integer, 8 a real) make the byte count of a message tell its layout.
#include <gtest/gtest.h>
#include <pvm3.h>

#include <array>
#include <string>
#include <vector>

#include "communicate/messages.hpp"
#include "textio/textio.hpp"
#include "communicate/state.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_files.hpp"
#include "support/vm.hpp"

namespace {

namespace cm = communicate;
using comm_test::await_end;
using comm_test::await_message;
using comm_test::int_bytes;
using comm_test::int_item;
using comm_test::raw_message;
using comm_test::real_bytes;
using comm_test::report_tag;

// These must equal list_tag and data_tag in wire_peer, because both sides receive on them.
constexpr int list_tag = 1;
constexpr int data_tag = 2;

// All items are packed as one integer array into a fresh default-encoding buffer. An empty vector
// sends a message with no items at all.
void send_raw_ints(int tid, int tag, std::vector<int> items) {
  pvm_initsend(PvmDataDefault);
  pvm_pkint(items.data(), static_cast<int>(items.size()), 1);
  pvm_send(tid, tag);
}

class Wire : public ::testing::Test {
 protected:
  farm_test::scratch_dir dir;
  // This stays 0 until start() spawns a peer, so TearDown kills nothing for a test that never
  // started one.
  int peer = 0;

  // A peer left waiting by a scenario cut short would otherwise outlive its test.
  void TearDown() override {
    // A peer that already ended can still be killed here; the result of pvm_kill is not checked.
    if (peer > 0) pvm_kill(peer);
  }

  // The variable is exported before the spawn because it reaches only tasks spawned afterwards.
  // The peer changes into this directory, where its peer.out and log file then appear. A failed
  // ASSERT_GT returns only from this helper.
  void start(const char* scenario, const std::string& arg = "0") {
    comm_test::export_to_peers(comm_test::peer_dir_variable, dir.path().string());
    peer = comm_test::spawn_peer("comm_wire_peer", {scenario, arg});
    ASSERT_GT(peer, 0) << "comm_wire_peer did not start";
  }
  // The next report of the peer as the active receive buffer; fails the test if the
  // peer ended instead.
  raw_message next_report() {
    // When the peer ended without this report, the buffer id is 0 and the returned reader sees
    // whatever buffer was active before.
    const int bufid = await_message(peer, report_tag);
    EXPECT_GT(bufid, 0) << "the peer ended before reporting";
    return raw_message();
  }
  // peer_done closes log unit 1, sends a last report of 0 and exits. Waiting for the exit notice
  // as well means the log is complete and the next spawn in a loop does not overlap this one.
  void expect_normal_end() {
    raw_message done = next_report();
    EXPECT_EQ(done.next_int(), 0);
    await_end(peer);
  }
  // This is the file behind the peer's log unit 1, read from the shared scratch directory.
  std::string peer_log() const { return comm_test::read_file(dir.path() / "fort.1"); }
};

TEST_F(Wire, TaskListTravelsAsCountThenIdentifiersAndGivesTheLastPosition) {
  start("task_list");
  const std::array<int, 3> tids = {100, peer, 300};
  cm::wire::build_task_list(tids);
  cm::wire::multicast_to(std::array<int, 1>{peer}, list_tag);
  raw_message seen = next_report();
  // The message holds the count plus three identifiers, four integers in all, so 16 bytes in the
  // default encoding.
  EXPECT_EQ(seen.next_int(), 4 * int_bytes);
  EXPECT_EQ(seen.next_int(), 3);
  EXPECT_EQ(seen.next_int(), 100);
  EXPECT_EQ(seen.next_int(), peer);
  EXPECT_EQ(seen.next_int(), 300);
  // The peer reports the return of one more unpack, so PvmNoData here means the list ended exactly
  // after the third identifier.
  EXPECT_EQ(seen.next_int(), PvmNoData) << "nothing may follow the identifiers";

  // The peer set me to 7 before this read. The list does not contain the peer, so me keeps 7.
  send_raw_ints(peer, list_tag, {2, 100, 200});  // without the peer: me stays 7
  raw_message first = next_report();
  EXPECT_EQ(first.next_int(), 7);
  EXPECT_EQ(first.next_int(), pvm_mytid()) << "mptid";
  EXPECT_EQ(first.next_int(), peer) << "mytid";

  // The peer stands at 0-based positions 0 and 3 of the five. The last match wins, so me becomes
  // 3.
  send_raw_ints(peer, list_tag, {5, peer, 5, 6, peer, 8});  // twice: the later position
  raw_message second = next_report();
  // The reported values are me = 3, then findelm("pool") = 1 from the first registration. Next
  // comes that entry's nproc, 2, from the list {100, 200}. Last is entry 2's nproc, 5, from this
  // list.
  EXPECT_EQ(second.next_int(), 3);
  EXPECT_EQ(second.next_int(), 1) << "lookups keep finding the first registration";
  EXPECT_EQ(second.next_int(), 2);
  EXPECT_EQ(second.next_int(), 5);
  expect_normal_end();

  // Each x_rtids_p call logs the mptid line first and then the me line: me=7 after the first list
  // and me=3 after the second.
  const std::string mptid_line = " mptid=" + int_item(pvm_mytid()) + "\n";
  EXPECT_EQ(peer_log(), mptid_line + " me=" + int_item(7) + "\n" + mptid_line + " me=" + int_item(3) + "\n");
}

TEST_F(Wire, TaskListCountBeyondTheListIsRefused) {
  // A count of 34 is one past the 33 slots, and -1 is negative. The 35 items give the peer enough
  // data, so the refusal comes from the count alone and not from a short message.
  for (int count : {34, -1}) {
    SCOPED_TRACE(count);
    start("task_list_refused");
    std::vector<int> items(35, 1);
    items[0] = count;
    send_raw_ints(peer, list_tag, items);
    await_end(peer);
    EXPECT_EQ(peer_log(), " mptid=" + int_item(pvm_mytid()) + "\n" +
                              " ERROR x_rtids_p: received count out of range, count=" + int_item(count) + "\n");
  }
}

TEST_F(Wire, DataMessagesCarryCountAndRealsOnlyBehindANonzeroFlag) {
  start("data");
  // With flag 0 only the flag is sent and the two reals are left out. Flags 1 and 3 send the count
  // and the reals.
  cm::wire::build_data(0, std::array<double, 2>{5.0, 6.0});
  cm::wire::send_to(peer, data_tag);
  cm::wire::build_data(1, std::array<double, 3>{1.5, 2.5, 3.5});
  cm::wire::send_to(peer, data_tag);
  cm::wire::build_data(3, std::array<double, 2>{-4.0, 0.25});
  cm::wire::send_to(peer, data_tag);

  raw_message stop = next_report();
  EXPECT_EQ(stop.next_int(), int_bytes) << "flag 0: exactly one integer";
  EXPECT_EQ(stop.next_int(), 0);
  EXPECT_EQ(stop.next_int(), PvmNoData);

  raw_message job = next_report();
  // The two integers take 8 bytes and the three reals take 24, so the message is 32 bytes.
  EXPECT_EQ(job.next_int(), 2 * int_bytes + 3 * real_bytes);
  EXPECT_EQ(job.next_int(), 1);
  EXPECT_EQ(job.next_int(), 3);
  EXPECT_EQ(job.next_double(), 1.5);
  EXPECT_EQ(job.next_double(), 2.5);
  EXPECT_EQ(job.next_double(), 3.5);
  EXPECT_EQ(job.next_int(), PvmNoData);

  raw_message flag3 = next_report();
  // The flag and count take 8 bytes and the two reals take 16, so the message is 24 bytes.
  EXPECT_EQ(flag3.next_int(), 2 * int_bytes + 2 * real_bytes);
  EXPECT_EQ(flag3.next_int(), 3);
  EXPECT_EQ(flag3.next_int(), 2);
  EXPECT_EQ(flag3.next_double(), -4.0);
  EXPECT_EQ(flag3.next_double(), 0.25);
  EXPECT_EQ(flag3.next_int(), PvmNoData);
}

TEST_F(Wire, WorkerReadsDataAndTheStopNotice) {
  start("data");
  // The data scenario first observes three messages. Flag-0 messages satisfy it, and their reports
  // are discarded so that the next report is the first reader state.
  for (int k = 0; k < 3; ++k) {  // the layout part of the scenario, as in the case above
    cm::wire::build_data(0, {});
    cm::wire::send_to(peer, data_tag);
    next_report();
  }
  // r8_frm_p starts as 9, 9, 9, 9 and rcv_p as -7 in the peer.
  struct step {
    std::vector<int> ints;
    std::vector<double> reals;
    int istat, rcv_p;
    std::array<double, 4> r8_frm_p;
  };
  // Each step reports the flag as istat. Count 3 fills r8_frm_p slots 0 to 2, leaves slot 3 at 9
  // and sets rcv_p to 3. Count 2 then overwrites slots 0 and 1 with 5 and 6 but leaves slot 2 at
  // 3. Flag 0 changes neither rcv_p nor the buffer.
  const step steps[] = {
      {{0}, {}, 0, -7, {9, 9, 9, 9}},
      {{1, 3}, {1, 2, 3}, 1, 3, {1, 2, 3, 9}},
      {{3, 2}, {5, 6}, 3, 2, {5, 6, 3, 9}},
  };
  for (const step& s : steps) {
    pvm_initsend(PvmDataDefault);
    pvm_pkint(const_cast<int*>(s.ints.data()), static_cast<int>(s.ints.size()), 1);
    if (!s.reals.empty()) pvm_pkdouble(const_cast<double*>(s.reals.data()), static_cast<int>(s.reals.size()), 1);
    pvm_send(peer, data_tag);
    raw_message state = next_report();
    EXPECT_EQ(state.next_int(), s.istat);
    EXPECT_EQ(state.next_int(), s.rcv_p);
    for (double expected : s.r8_frm_p) EXPECT_EQ(state.next_double(), expected);
  }
  // This message equals a data message with flag 0, so the reader leaves rcv_p at 2 and the buffer
  // at 5, 6, 3, 9.
  cm::wire::build_flag(0);  // the stop notice on the queue's tag
  cm::wire::send_to(peer, data_tag);
  raw_message stop = next_report();
  EXPECT_EQ(stop.next_int(), 0);
  EXPECT_EQ(stop.next_int(), 2) << "rcv_p unchanged";
  for (double expected : {5.0, 6.0, 3.0, 9.0}) EXPECT_EQ(stop.next_double(), expected);
  expect_normal_end();
}

TEST_F(Wire, DataCountBeyondTheBufferIsRefused) {
  // Only the flag and the count are sent. The reader refuses on the count before it unpacks any
  // reals, logs the error and ends the peer.
  for (int count : {10001, -1}) {
    SCOPED_TRACE(count);
    start("data_refused");
    send_raw_ints(peer, data_tag, {1, count});
    await_end(peer);
    // This scenario calls x_rdat_p without any x_rtids_p call first, so no mptid line comes before
    // the error.
    EXPECT_EQ(peer_log(), " ERROR x_rdat_p: received count out of range, count=" + int_item(count) + "\n");
  }
}

TEST_F(Wire, AWorkerStopsOnAMessageShorterThanItsCounts) {
  const std::string end_of_buffer = ": unpack failed: End of buffer (PVM code -5)\n";
  struct shortened {
    const char* scenario;
    std::vector<int> items;
    std::string log;
  };
  const std::string mptid_line = " mptid=" + int_item(pvm_mytid()) + "\n";
  // x_rtids_p logs the mptid line before its unpack fails, so the task-list case expects that line
  // ahead of the error. The data cases expect only the error.
  const std::vector<shortened> cases = {
      {"data_refused", {1, 3, 7}, " ERROR x_rdat_p" + end_of_buffer},  // three reals promised, one integer sent
      {"data_refused", {1}, " ERROR x_rdat_p" + end_of_buffer},        // no count
      {"data_refused", {}, " ERROR x_rdat_p" + end_of_buffer},         // not even the flag
      {"task_list_refused", {3, 100}, mptid_line + " ERROR x_rtids_p" + end_of_buffer},
  };
  for (const shortened& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + " with " + std::to_string(c.items.size()) + " integers");
    start(c.scenario);
    // The message goes on the tag that the chosen scenario reads from.
    send_raw_ints(peer, c.scenario == std::string("data_refused") ? data_tag : list_tag, c.items);
    await_end(peer);
    EXPECT_EQ(peer_log(), c.log);
  }
}

TEST_F(Wire, FlagsAndTheIdentityHandshake) {
  start("flag_identity");
  cm::wire::build_flag(5);
  cm::wire::send_to(peer, data_tag);
  raw_message flag = next_report();
  EXPECT_EQ(flag.next_int(), int_bytes);
  EXPECT_EQ(flag.next_int(), 5);
  EXPECT_EQ(flag.next_int(), PvmNoData);

  // x_rflg_p hands back the raw integer as the flag, so the peer reports 9.
  send_raw_ints(peer, data_tag, {9});
  EXPECT_EQ(next_report().next_int(), 9);

  cm::wire::build_flag(1);  // the go signal, which the peer drops ...
  cm::wire::send_to(peer, data_tag);
  send_raw_ints(peer, data_tag, {8});  // ... so that its next flag read finds this one
  EXPECT_EQ(next_report().next_int(), 8);

  // The peer sends its identity, me = 6, twice. The first copy is checked raw here, and the second
  // is left queued for read_identity.
  ASSERT_GT(await_message(peer, data_tag), 0);
  raw_message identity;
  EXPECT_EQ(identity.bytes(), int_bytes);
  EXPECT_EQ(identity.next_int(), 6);
  EXPECT_TRUE(identity.at_end());

  // Source -1 takes the next data-tag message from any task, which is the peer's second identity
  // message.
  cm::wire::receive_from(-1, data_tag, {}, "test", textio::stdout_unit);
  EXPECT_EQ(cm::wire::read_identity(), 6);
  expect_normal_end();
}

TEST_F(Wire, ResultMessagesFromTheWorkerAndTheMastersReading) {
  start("result");
  // The first x_sdat_p call, with me = 4 and snd_p = 2, sends the index, the count and two reals.
  ASSERT_GT(await_message(peer, data_tag), 0);
  raw_message two = raw_message();
  EXPECT_EQ(two.bytes(), 2 * int_bytes + 2 * real_bytes);
  EXPECT_EQ(two.next_int(), 4);
  EXPECT_EQ(two.next_int(), 2);
  EXPECT_EQ(two.next_double(), 1.5);
  EXPECT_EQ(two.next_double(), -2.25);
  EXPECT_TRUE(two.at_end());

  ASSERT_GT(await_message(peer, data_tag), 0);
  raw_message none = raw_message();
  EXPECT_EQ(none.bytes(), 2 * int_bytes) << "snd_p 0: index and count, no reals";
  EXPECT_EQ(none.next_int(), 4);
  EXPECT_EQ(none.next_int(), 0);
  EXPECT_TRUE(none.at_end());

  // Filling with -1 lets the checks below see that the reader writes only the two elements of its
  // slot.
  cm::real_buffer results;
  results.fill(-1.0);
  std::int32_t count = 0;
  cm::wire::receive_from(-1, data_tag, {}, "test", textio::stdout_unit);
  EXPECT_EQ(cm::wire::read_result_sender(), 3);
  // The hand-built message carries sender 3, count 2 and the reals 7 and 8. With slot 3 and two
  // reals they land in elements 6 and 7, which is 3 × 2. Elements 5 and 8 keep -1.
  cm::wire::read_result_values(count, results, 3, "x_rdat_c", "who=", 3);  // slot 3 of two reals
  EXPECT_EQ(count, 2);
  EXPECT_EQ(results[5], -1.0);
  EXPECT_EQ(results[6], 7.0);
  EXPECT_EQ(results[7], 8.0);
  EXPECT_EQ(results[8], -1.0);
  expect_normal_end();
}

TEST_F(Wire, WorkerRefusesToSendMoreThanItsBuffer) {
  for (int count : {10001, -1}) {
    SCOPED_TRACE(count);
    // The peer takes snd_p from argv[2] with atoi, so these counts reach x_sdat_p unchanged.
    start("result_refused", std::to_string(count));
    await_end(peer);
    // pvm_nrecv returning 0 means no data-tag message from the peer is waiting.
    EXPECT_EQ(pvm_nrecv(peer, data_tag), 0) << "nothing was sent";
    EXPECT_EQ(peer_log(), " ERROR x_sdat_p: count out of range, snd_p=" + int_item(count) + "\n");
  }
}

// The master's reader refuses on standard output (the peer keeps its own in peer.out).
TEST_F(Wire, MastersReaderRefusesResultsBeyondItsBuffer) {
  struct refused {
    int count;
    int slot;
  };
  // In the middle case the count 2 is small, and only slot 5000 carries the write past the buffer.
  for (const refused& r : {refused{10001, 0}, refused{2, 5000}, refused{-1, 0}}) {
    SCOPED_TRACE(r.count);
    // The peer opens peer.out for appending, so the previous pass's text would otherwise stay at
    // the front.
    std::filesystem::remove(dir.path() / "peer.out");
    start("master_reader_refused", std::to_string(r.slot));
    // The message holds the sender 3 and then the count under test. The reader writes its refusal
    // to the peer's standard output, which is peer.out.
    send_raw_ints(peer, data_tag, {3, r.count});
    await_end(peer);
    EXPECT_EQ(comm_test::read_file(dir.path() / "peer.out"),
              " ERROR x_cque_c job=7: received count out of range, count=" + int_item(r.count) + "\n");
  }
}

}  // namespace
