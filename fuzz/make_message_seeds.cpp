// Writes the seed corpus of fuzz_message_readers: real messages of every kind, built by
// the module's own builders and PVM's packers, then taken out of their PVM buffer byte
// for byte, behind the bytes that choose their reader and its destination's shape
// (see message_readers_target.cpp). Before a seed is written, its bytes are put back
// into a receive buffer as the fuzz target puts them and read with the reader, which
// must give back what was packed: the target feeds the readers what PVM delivers.
//
//   make_message_seeds DIR      (best run under scripts/with-vm, for a quiet libpvm3)
#include <pvm3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "communicate/generic_pack.hpp"
#include "communicate/limits.hpp"
#include "communicate/messages.hpp"
#include "communicate/state.hpp"
#include "fuzz/received_message.hpp"
#include "textio/textio.hpp"

namespace {

namespace cm = communicate;
namespace wire = communicate::wire;
using bytes = std::vector<std::uint8_t>;

// Reader choices and shape choices, as the target takes them.
enum reader : std::uint8_t { task_list_reader, data_reader, result_reader, flag_reader, identity_reader, generic_reader };
enum room : std::uint8_t { room_max_reals, room_20, room_2, room_1, room_0 };
enum generic_field : std::uint8_t { field_i1, field_r1, field_c1, field_in, field_rn, field_cn };

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "make_message_seeds: %s\n", why.c_str());
  std::exit(1);
}

// The packed items of the active send buffer, as they travel.
bytes packed_message() {
  const int buffer = pvm_getsbuf();
  int length = 0, tag = 0, source = 0;
  if (pvm_bufinfo(buffer, &length, &tag, &source) < 0) fail("pvm_bufinfo failed");
  bytes body(static_cast<std::size_t>(length));
  pvm_setrbuf(buffer);
  if (pvm_upkbyte(reinterpret_cast<char*>(body.data()), length, 1) < 0) fail("pvm_upkbyte failed");
  pvm_freebuf(buffer);
  cm::pkset = 0;  // the generic packers' message was taken, not sent
  return body;
}

std::string directory;

void write_seed(const std::string& name, bytes choice, const bytes& body) {
  choice.insert(choice.end(), body.begin(), body.end());
  std::ofstream out(directory + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(choice.data()), static_cast<std::streamsize>(choice.size()));
  if (!out) fail("cannot write " + directory + "/" + name);
}

std::vector<double> reals(int n) {
  std::vector<double> r;
  for (int i = 1; i <= n; ++i) r.push_back(i % 2 == 1 ? 250.0 + i : 1.0e-3 * i);  // temperatures, densities
  return r;
}

void expect_same(bool same, const std::string& what) {
  if (!same) fail(what + ": the bytes taken out of the buffer read back differently");
}

void task_lists() {
  std::vector<std::int32_t> pool;
  for (int k = 0; k < 12; ++k) pool.push_back(0x40001 + k);
  wire::build_task_list(pool);
  const bytes twelve = packed_message();
  {
    const fuzz::received_message back(twelve);
    cm::tid_list list{};
    expect_same(wire::read_task_list(list, "x_rtids_p") == 12 && list[11] == pool[11], "task list");
  }
  write_seed("task_list_12", {task_list_reader}, twelve);
  std::vector<std::int32_t> full(cm::task_slots, 0x80001);
  wire::build_task_list(full);
  write_seed("task_list_33", {task_list_reader}, packed_message());
  std::vector<std::int32_t> one{0x40003};
  wire::build_task_list(one);
  write_seed("task_list_single_entry", {task_list_reader}, packed_message());
  wire::build_task_list({});
  write_seed("task_list_empty", {task_list_reader}, packed_message());
  std::vector<std::int32_t> too_many(cm::task_slots + 1, 0x40001);
  wire::build_task_list(too_many);
  write_seed("task_list_34_refused", {task_list_reader}, packed_message());
  write_seed("task_list_count_5_holds_2", {task_list_reader}, {0, 0, 0, 5, 0, 4, 0, 1, 0, 4, 0, 2});
  write_seed("task_list_count_negative", {task_list_reader}, {0xff, 0xff, 0xff, 0xff});
}

void data_messages() {
  const std::vector<double> vector = reals(20);
  wire::build_data(1, vector);
  const bytes job = packed_message();
  {
    const fuzz::received_message back(job);
    std::vector<double> into(cm::max_reals);
    std::int32_t count = 0;
    expect_same(wire::read_data(count, into, "x_rdat_p") == 1 && count == 20 && into[19] == vector[19], "data");
  }
  write_seed("data_job_20", {data_reader, room_max_reals}, job);
  write_seed("data_job_20_room_2_refused", {data_reader, room_2}, job);
  wire::build_data(0, {});
  write_seed("data_stop_notice", {data_reader, room_20}, packed_message());
  wire::build_data(-3, reals(2));
  write_seed("data_other_flag", {data_reader, room_20}, packed_message());
  // Longer than one PVM fragment: the reals run over fragment boundaries.
  const std::vector<double> long_job = reals(1200);
  wire::build_data(1, long_job);
  const bytes long_body = packed_message();
  {
    const fuzz::received_message back(long_body);
    std::vector<double> into(cm::max_reals);
    std::int32_t count = 0;
    wire::read_data(count, into, "x_rdat_p");
    expect_same(count == 1200 && into[1199] == long_job[1199] && into[511] == long_job[511], "long data");
  }
  write_seed("data_1200_reals", {data_reader, room_max_reals}, long_body);
  write_seed("data_count_beyond_buffer", {data_reader, room_max_reals}, {0, 0, 0, 1, 0, 0, 0x27, 0x11});
  write_seed("data_ends_before_its_reals", {data_reader, room_20}, {0, 0, 0, 1, 0, 0, 0, 3, 0x40, 0x09, 0, 0, 0, 0, 0, 0});
}

void result_messages() {
  const std::vector<double> answer{0.8125, 17.0};  // fitness, figure number
  wire::build_result(4, answer);
  const bytes result = packed_message();
  {
    const fuzz::received_message back(result);
    std::vector<double> into(cm::max_reals);
    std::int32_t count = 0;
    const std::int32_t sender = wire::read_result_sender();
    wire::read_result_values(count, into, 4, "x_cque_c", "job=", 5);
    expect_same(sender == 4 && count == 2 && into[8] == answer[0] && into[9] == answer[1], "result");
  }
  // Mode byte: even files the result under its sender; odd under the job the next byte
  // names (byte + 1).
  write_seed("result_of_job_5", {result_reader, room_max_reals, 1, 4}, result);
  write_seed("result_gathered_by_sender", {result_reader, room_max_reals, 0}, result);
  write_seed("result_of_job_200", {result_reader, room_max_reals, 1, 199}, result);
  write_seed("result_gathered_room_2", {result_reader, room_2, 0}, result);
  wire::build_result(-1, answer);
  write_seed("result_negative_sender", {result_reader, room_max_reals, 0}, packed_message());
  wire::build_result(0x7fffffff, answer);
  write_seed("result_largest_sender", {result_reader, room_max_reals, 0}, packed_message());
  wire::build_result(0, reals(40));
  write_seed("result_40_reals", {result_reader, room_20, 1, 0}, packed_message());
  write_seed("result_count_negative", {result_reader, room_max_reals, 1, 0}, {0, 0, 0, 2, 0x80, 0, 0, 0});
}

void flags_and_identities() {
  wire::build_flag(0);
  write_seed("flag_stop_notice", {flag_reader}, packed_message());
  wire::build_flag(1);
  write_seed("flag_go", {flag_reader}, packed_message());
  write_seed("flag_empty", {flag_reader}, {});
  wire::build_identity(7);
  write_seed("identity_7", {identity_reader}, packed_message());
  wire::build_flag(0);
  write_seed("data_reads_flag_0", {data_reader, room_max_reals}, packed_message());
}

void generic_messages() {
  const std::vector<std::int32_t> ints{3, 1, 4, 1, 5};
  const std::vector<double> values = reals(20);
  cm::pk_i1(12);
  cm::pk_r1(0.5);
  cm::pk_c1("vx");
  cm::pk_in(cm::strided<const std::int32_t>(ints), 5);
  cm::pk_rn(cm::strided<const double>(values), 20);
  cm::pk_cn("vx                            ", 30);
  const bytes mixed = packed_message();
  {
    const fuzz::received_message back(mixed);
    std::int32_t i = 0, n_in = 0, n_r = 0, n_c = 0;
    double r = 0;
    std::vector<char> c(1), text(30);
    std::vector<std::int32_t> in(5);
    std::vector<double> rn(20);
    cm::upk_i1(i);
    cm::upk_r1(r);
    cm::upk_c1(c);
    cm::upk_in(in, n_in);
    cm::upk_rn(rn, n_r);
    cm::upk_cn(text, n_c);
    expect_same(i == 12 && r == 0.5 && c[0] == 'v' && n_in == 5 && in[4] == 5 && n_r == 20 && rn[19] == values[19] &&
                    n_c == 30 && text[1] == 'x',
                "generic");
  }
  // Fields: i1, r1, c1 into 30 characters, in of 5 at stride 1, rn of 20 at stride 1,
  // cn into 30 characters.
  write_seed("generic_every_field", {generic_reader, 5, field_i1, field_r1, field_c1, 1, field_in, 2, 0, field_rn, 3, 0,
                                     field_cn, 1},
             mixed);
  // The same bytes read into narrower views, with strides.
  write_seed("generic_strided_views", {generic_reader, 5, field_i1, field_r1, field_c1, 0, field_in, 4, 1, field_rn, 4, 2,
                                       field_cn, 2},
             mixed);
  write_seed("generic_count_beyond_view", {generic_reader, 0, field_in, 1, 0}, {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2});
  write_seed("generic_no_character_room", {generic_reader, 0, field_c1, 3}, {0x76, 0, 0, 0});
  write_seed("generic_field_past_the_end", {generic_reader, 1, field_i1, field_r1}, {0, 0, 0, 1});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) fail("usage: make_message_seeds DIR");
  directory = argv[1];
  fuzz::prepare_pvm();
  if (textio::open_unit(cm::log_unit, "/dev/null") != 0) fail("cannot open the log on /dev/null");
  task_lists();
  data_messages();
  result_messages();
  flags_and_identities();
  generic_messages();
  return 0;
}
