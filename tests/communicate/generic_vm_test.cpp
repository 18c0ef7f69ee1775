// Free-form messages between real tasks: what each packer puts on the wire (read back
// raw by the peer), what the unpackers do with strided sections, and which task recv
// takes its message from.
#include <gtest/gtest.h>
#include <pvm3.h>

#include <array>
#include <string>

#include "communicate/generic_pack.hpp"
#include "communicate/process_table.hpp"
#include "communicate/state.hpp"
#include "support/scratch_dir.hpp"
#include "support/test_files.hpp"
#include "support/vm.hpp"
#include "textio/textio.hpp"

namespace {

namespace cm = communicate;
using comm_test::await_message;
using comm_test::int_bytes;
using comm_test::int_item;
using comm_test::raw_message;
using comm_test::real_bytes;
using comm_test::report_tag;

// These tags must equal the peer's constants of the same names, since each scenario receives and
// answers on them.
constexpr int item_tag = 20;
constexpr int back_tag = 21;
constexpr int queued_tag = 30;
constexpr int everyone_tag = 33;

// Each case works in its own scratch directory, so the fort.1 logs written by this task and by its
// peers are read back from one place.
class Generic : public ::testing::Test {
 protected:
  farm_test::scratch_dir dir;
  comm_test::working_in here{dir.path()};  // this task's own log, fort.1, lands here
  std::vector<int> peers;

  // Kills every peer that was started, so a case that fails partway leaves no task behind.
  void TearDown() override {
    for (int peer : peers) pvm_kill(peer);
  }

  // Starts `count` peers in `scenario` and registers them as program `name` (a name of
  // this test's own, since later registrations under a used name are never found).
  void start(const char* scenario, const char* name, int count = 1) {
    // The scratch path is exported before spawning so that each peer enters this same directory
    // and writes its fort.1 there.
    comm_test::export_to_peers(comm_test::peer_dir_variable, dir.path().string());
    cm::tid_list tids{};
    for (int k = 0; k < count; ++k) {
      peers.push_back(comm_test::spawn_peer("comm_generic_peer", {scenario}));
      ASSERT_GT(peers.back(), 0) << "comm_generic_peer did not start";
      // A task's position k in tids is the index that destin and recv later take, so index 1 names
      // the second peer started.
      tids[static_cast<std::size_t>(k)] = peers.back();
    }
    cm::add2p_info(name, count, tids);
  }
  raw_message report_of(int peer) {
    // Blocks until the peer's next report arrives; a result not above zero means the peer ended
    // before reporting.
    EXPECT_GT(await_message(peer, report_tag), 0) << "the peer ended before reporting";
    return raw_message();
  }
};

TEST_F(Generic, PackersPutExactlyTheirItemsOnTheWire) {
  start("items", "items_peer");
  const int peer = peers[0];

  cm::pk_c1("xyz");
  cm::destin(item_tag, "items_peer", 0);
  raw_message one_char = report_of(peer);
  // The first report holds the received byte count, the one byte unpacked raw, and the code of one
  // more unpack, which is PvmNoData once the message is used up.
  EXPECT_EQ(one_char.next_int(), comm_test::byte_field_bytes(1));
  EXPECT_EQ(one_char.next_int(), 'x');
  EXPECT_EQ(one_char.next_int(), PvmNoData) << "only the first character travels";

  // The peer's upk_c1 overwrites only the first character of "abc", so reading back "xbc" shows
  // that a single character travelled.
  cm::pk_c1("xyz");
  cm::destin(item_tag, "items_peer");  // no index: to every task of the program
  raw_message into_abc = report_of(peer);
  EXPECT_EQ(into_abc.next_int(), 'x');
  EXPECT_EQ(into_abc.next_int(), 'b');
  EXPECT_EQ(into_abc.next_int(), 'c');

  cm::pk_i1(1);
  // pkset is 1 while a message is being packed and 0 once destin has sent it, so both pk_i1 calls
  // land in one message and the third starts another.
  EXPECT_EQ(cm::pkset, 1);
  cm::pk_i1(2);
  cm::destin(item_tag, "items_peer", 0);
  EXPECT_EQ(cm::pkset, 0);
  cm::pk_i1(3);
  cm::destin(item_tag, "items_peer", 0);
  raw_message two = report_of(peer);
  EXPECT_EQ(two.next_int(), 2 * int_bytes);
  EXPECT_EQ(two.next_int(), 1);
  EXPECT_EQ(two.next_int(), 2);
  EXPECT_EQ(two.next_int(), PvmNoData);
  raw_message next = report_of(peer);
  EXPECT_EQ(next.next_int(), int_bytes) << "the next packer starts a new message";
  EXPECT_EQ(next.next_int(), 3);
  EXPECT_EQ(next.next_int(), PvmNoData);

  const std::array<std::int32_t, 10> a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::array<double, 6> r = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5};
  // Stride 2 from the start packs 1, 3 and 5; the section that starts at offset 1 with stride 2
  // packs 2, 4 and 6; each field goes out as its count followed by its elements.
  cm::pk_in(a, 3, 2);                                           // a(1), a(3), a(5)
  cm::pk_in(cm::every(std::span<const std::int32_t>(a), 2, 1), 3);  // the section a(2:10:2)
  cm::pk_rn(r, 3, 2);
  cm::pk_cn("abcdef", 3, 2);
  cm::pk_r1(2.5);
  cm::destin(item_tag, "items_peer", 0);
  raw_message fields = report_of(peer);
  // Worked sum: two integer fields, each a count plus three values, give 8 ints; the real field
  // gives 1 int and 3 reals; the character field gives 1 int plus its 3 bytes, padded to 4; last
  // comes the single real.
  EXPECT_EQ(fields.next_int(),
            4 * int_bytes + 4 * int_bytes + int_bytes + 3 * real_bytes + int_bytes + 4 + real_bytes);
  for (int expected : {3, 1, 3, 5, 3, 2, 4, 6, 3}) EXPECT_EQ(fields.next_int(), expected);
  for (double expected : {0.5, 2.5, 4.5}) EXPECT_EQ(fields.next_double(), expected);
  for (int expected : {int{3}, int{'a'}, int{'c'}, int{'e'}}) EXPECT_EQ(fields.next_int(), expected);
  EXPECT_EQ(fields.next_double(), 2.5);
  EXPECT_EQ(fields.next_int(), PvmNoData);

  // The peer's fields, unpacked into sections: only the section's elements change.
  cm::recv(back_tag, "items_peer");
  std::array<std::int32_t, 9> b;
  b.fill(-1);
  std::array<double, 7> rr;
  rr.fill(-1);
  std::string text = "......";
  std::int32_t n = 0;
  // The -1 fill marks every element outside the section, and those elements must stay untouched; n
  // returns the count that was received.
  cm::upk_in(cm::every(std::span<std::int32_t>(b), 4), n);  // b(1), b(5), b(9)
  EXPECT_EQ(n, 3);
  EXPECT_EQ(b, (std::array<std::int32_t, 9>{10, -1, -1, -1, 20, -1, -1, -1, 30}));
  cm::upk_rn(cm::every(std::span<double>(rr), 3), n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(rr, (std::array<double, 7>{0.5, -1, -1, 1.5, -1, -1, 2.5}));
  cm::upk_cn(text, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(text, "klm...");
  std::int32_t i = 0;
  double x = 0;
  cm::upk_i1(i);
  cm::upk_r1(x);
  EXPECT_EQ(i, -12);
  EXPECT_EQ(x, 6.25);
}

// The peer unpacks these five integers into a strided section of its own six-element array, and
// its fort.1 must hold the refusal that names n=5.
TEST_F(Generic, UnpackingMoreThanTheArgumentHoldsIsRefused) {
  start("unpack_beyond_room", "room_peer");
  const std::array<std::int32_t, 5> a = {1, 2, 3, 4, 5};
  cm::pk_in(a, 5);
  cm::destin(item_tag, "room_peer", 0);
  comm_test::await_end(peers[0]);
  EXPECT_EQ(comm_test::read_file(dir.path() / "fort.1"),
            " ERROR upk_in: received count beyond the argument, n=" + int_item(5) + "\n");
}

TEST_F(Generic, UnpackingPastTheEndOfTheMessageStops) {
  start("unpack_beyond_room", "room_peer");
  // Raw PVM is used so the count can promise more values than are sent; the peer's upk_in then
  // runs past the end of the buffer.
  std::array<int, 2> count_then_one = {2, 7};  // two integers promised, one sent
  pvm_initsend(PvmDataDefault);
  pvm_pkint(count_then_one.data(), 2, 1);
  pvm_send(peers[0], item_tag);
  comm_test::await_end(peers[0]);
  EXPECT_EQ(comm_test::read_file(dir.path() / "fort.1"),
            " ERROR upk_in: unpack failed: End of buffer (PVM code -5)\n");
}

// Two tasks form one program: recv by program name with no index must take the first task's
// message, even though the second task's message arrived earlier.
TEST_F(Generic, RecvTakesFromTheNamedTaskAndLeavesTheOthersWaiting) {
  start("queued", "queued_peers", 2);
  const int first = peers[0];
  const int second = peers[1];
  cm::pk_i1(77);
  cm::destin(everyone_tag, "queued_peers");  // both tasks get it
  EXPECT_EQ(report_of(first).next_int(), 77);
  EXPECT_EQ(report_of(second).next_int(), 77);

  // The second task's message arrives first.
  for (auto [peer, value] : {std::pair{second, 111}, std::pair{first, 100}}) {
    pvm_initsend(PvmDataDefault);
    pvm_pkint(&value, 1, 1);
    pvm_send(peer, comm_test::go_tag);
    EXPECT_EQ(report_of(peer).next_int(), value);
  }

  cm::recv(queued_tag, "queued_peers");
  raw_message from_first;
  EXPECT_EQ(from_first.source(), first);
  std::int32_t value = 0;
  cm::upk_i1(value);
  EXPECT_EQ(value, 100);
  EXPECT_GT(pvm_probe(second, queued_tag), 0) << "the other task's message still waits";

  // The active receive buffer is recorded so the refused recv can be shown to have received
  // nothing.
  const int active = pvm_getrbuf();
  cm::recv(queued_tag, std::nullopt, 1);  // an index names no task without a program
  EXPECT_EQ(pvm_getrbuf(), active) << "nothing was received";
  // Closing unit 1 puts the error line this task wrote into fort.1 before the file is read.
  textio::close_unit(1);
  EXPECT_EQ(comm_test::read_file(dir.path() / "fort.1"),
            " ERROR recv: task index given without program name, ip=" + int_item(1) + "\n");

  cm::recv(queued_tag, "queued_peers", 1);
  raw_message from_second;
  EXPECT_EQ(from_second.source(), second);
  cm::upk_i1(value);
  EXPECT_EQ(value, 111);
}

}  // namespace
