// Spawned by generic_vm_test: the other end of free-form messages in one scenario
// (argv[1]). It knows its parent as the program "parent" and reports raw.
#include <pvm3.h>

#include <array>
#include <string>
#include <string_view>

#include "communicate/generic_pack.hpp"
#include "communicate/process_table.hpp"
#include "communicate/state.hpp"
#include "support/peer.hpp"

namespace {

namespace cm = communicate;
using comm_test::report;

constexpr int item_tag = 20;
constexpr int back_tag = 21;
constexpr int queued_tag = 30;
constexpr int everyone_tag = 33;

int bytes_of_received() {
  int bytes = 0, tag = 0, source = 0;
  pvm_bufinfo(pvm_getrbuf(), &bytes, &tag, &source);
  return bytes;
}

int end_code() {
  int extra = 0;
  return pvm_upkint(&extra, 1, 1);
}

// What the test packs, read back raw, item by item, in the order it was packed.
void observe_items() {
  pvm_recv(pvm_parent(), item_tag);  // pk_c1 of "xyz"
  report().i(bytes_of_received()).i(comm_test::raw_byte()).i(end_code()).send();

  cm::recv(item_tag, "parent");  // pk_c1 of "xyz" again, into "abc"
  std::string text = "abc";
  cm::upk_c1(text);
  report().i(text[0]).i(text[1]).i(text[2]).send();

  for (int k = 0; k < 2; ++k) {  // two pk_i1 and one destin, then one pk_i1 and one destin
    pvm_recv(pvm_parent(), item_tag);
    report out;
    out.i(bytes_of_received());
    for (int n = 2 - k; n > 0; --n) out.i(comm_test::raw_int());
    out.i(end_code()).send();
  }

  pvm_recv(pvm_parent(), item_tag);  // the strided fields
  report out;
  out.i(bytes_of_received());
  for (int field = 0; field < 2; ++field) {
    for (int n = 0; n < 4; ++n) out.i(comm_test::raw_int());
  }
  out.i(comm_test::raw_int());
  for (int n = 0; n < 3; ++n) out.d(comm_test::raw_double());
  out.i(comm_test::raw_int());
  std::array<char, 3> chars{};  // one byte field: one call, as the encoding pads it whole
  pvm_upkbyte(chars.data(), 3, 1);
  for (char c : chars) out.i(c);
  out.d(comm_test::raw_double()).i(end_code()).send();
}

// Fields for the test to unpack into sections of its own arrays.
void send_fields() {
  const std::array<std::int32_t, 5> ints = {10, 20, 30, 40, 50};
  const std::array<double, 3> reals = {0.5, 1.5, 2.5};
  cm::pk_in(std::span<const std::int32_t>(ints).first(3), 3);
  cm::pk_rn(reals, 3);
  cm::pk_cn("klm", 3);
  cm::pk_i1(-12);
  cm::pk_r1(6.25);
  cm::destin(back_tag, "parent");  // the parent is the program's only task
}

void unpack_beyond_room() {
  cm::recv(item_tag, "parent");
  std::array<std::int32_t, 6> guarded{};
  std::int32_t n = 0;
  cm::upk_in(cm::strided<std::int32_t>(guarded.data(), 3), n);
}

// One of two tasks of the program: echoes the multicast, then sends on the queued tag
// when let go, and confirms that it has.
void queued() {
  cm::recv(everyone_tag, "parent", 0);
  std::int32_t value = 0;
  cm::upk_i1(value);
  report().i(value).send();
  pvm_recv(pvm_parent(), comm_test::go_tag);
  const int mine = comm_test::raw_int();
  cm::pk_i1(mine);
  cm::destin(queued_tag, "parent", 0);
  report().i(mine).send();
}

}  // namespace

int main(int argc, char** argv) {
  comm_test::enter_peer_dir();
  cm::mytid = pvm_mytid();
  cm::tid_list parent{};
  parent[0] = pvm_parent();
  cm::add2p_info("parent", 1, parent);
  const std::string_view scenario = argc > 1 ? argv[1] : "";
  if (scenario == "items") {
    observe_items();
    send_fields();
  }
  if (scenario == "unpack_beyond_room") unpack_beyond_room();
  if (scenario == "queued") queued();
  comm_test::peer_done();
}
