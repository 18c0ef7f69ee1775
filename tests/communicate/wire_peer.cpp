// Spawned by wire_vm_test: plays the worker in one scenario (argv[1]) of the message
// tests. It reads with the worker-side operations, or with PVM's raw unpack calls when
// the test checks how our builders laid a message out, and reports back raw.
#include <pvm3.h>

#include <cstdlib>
#include <string_view>

#include "communicate/messages.hpp"
#include "communicate/process_table.hpp"
#include "communicate/state.hpp"
#include "communicate/worker_messaging.hpp"
#include "support/peer.hpp"

namespace {

namespace cm = communicate;
using comm_test::report;

constexpr int list_tag = 1;
constexpr int data_tag = 2;

// Bytes, items and whether anything follows, of the task list just received.
void observe_task_list() {
  const int bufid = pvm_recv(pvm_parent(), list_tag);
  int bytes = 0, tag = 0, source = 0;
  pvm_bufinfo(bufid, &bytes, &tag, &source);
  report out;
  out.i(bytes);
  const int count = comm_test::raw_int();
  out.i(count);
  for (int k = 0; k < count && k < cm::task_slots; ++k) out.i(comm_test::raw_int());
  out.i(pvm_upkint(&bytes, 1, 1)).send();
}

// The same for a data message: flag, and count and reals only when the flag says so.
void observe_data() {
  const int bufid = pvm_recv(pvm_parent(), data_tag);
  int bytes = 0, tag = 0, source = 0;
  pvm_bufinfo(bufid, &bytes, &tag, &source);
  report out;
  out.i(bytes);
  const int flag = comm_test::raw_int();
  out.i(flag);
  if (flag != 0) {
    const int count = comm_test::raw_int();
    out.i(count);
    for (int k = 0; k < count && k < 100; ++k) {
      double value = 0;
      pvm_upkdouble(&value, 1, 1);
      out.d(value);
    }
  }
  out.i(pvm_upkint(&bytes, 1, 1)).send();
}

void report_data_state(int istat) {
  report out;
  out.i(istat).i(cm::rcv_p);
  for (int k = 0; k < 4; ++k) out.d(cm::r8_frm_p[static_cast<std::size_t>(k)]);
  out.send();
}

void task_list() {
  observe_task_list();
  cm::me = 7;
  cm::x_rtids_p(list_tag, "pool");  // a list without this task
  report().i(cm::me).i(cm::mptid).i(cm::mytid).send();
  cm::x_rtids_p(list_tag, "pool");  // this task twice
  const int first = cm::findelm("pool");
  report().i(cm::me).i(first).i(cm::p_info(first).nproc).i(cm::p_info(2).nproc).send();
}

void data() {
  for (int k = 0; k < 3; ++k) observe_data();
  cm::rcv_p = -7;
  for (int k = 0; k < 4; ++k) cm::r8_frm_p[static_cast<std::size_t>(k)] = 9.0;
  for (int k = 0; k < 4; ++k) {
    std::int32_t istat = -1;
    cm::x_rdat_p(data_tag, istat);
    report_data_state(istat);
  }
}

void flag_identity() {
  const int bufid = pvm_recv(pvm_parent(), data_tag);
  int bytes = 0, tag = 0, source = 0;
  pvm_bufinfo(bufid, &bytes, &tag, &source);
  const int value = comm_test::raw_int();
  report().i(bytes).i(value).i(pvm_upkint(&bytes, 1, 1)).send();

  std::int32_t flg = -1;
  cm::x_rflg_p(data_tag, flg);
  report().i(flg).send();

  cm::me = 6;
  cm::x_riflg_p(data_tag);  // the go signal, dropped
  cm::x_rflg_p(data_tag, flg);
  report().i(flg).send();
  cm::x_siflg_p(data_tag);
  cm::x_siflg_p(data_tag);
}

void result() {
  cm::me = 4;
  cm::snd_p = 2;
  cm::r8_frm_c[0] = 1.5;
  cm::r8_frm_c[1] = -2.25;
  cm::x_sdat_p(data_tag);
  cm::snd_p = 0;
  cm::x_sdat_p(data_tag);
  // A result built by hand, for the master's readers.
  int header[] = {3, 2};
  double reals[] = {7.0, 8.0};
  pvm_initsend(PvmDataDefault);
  pvm_pkint(header, 2, 1);
  pvm_pkdouble(reals, 2, 1);
  pvm_send(pvm_parent(), data_tag);
}

void send_count(const char* count) {
  cm::snd_p = std::atoi(count);
  cm::x_sdat_p(data_tag);
}

// The master's result reader, run here so that its refusal can stop this task.
void read_result_as_master(const char* slot) {
  cm::wire::receive_from(pvm_parent(), data_tag, {}, "test", cm::log_unit);
  cm::who = cm::wire::read_result_sender();
  cm::wire::read_result_values(cm::rcv_c, cm::r8_frm_c, std::atoi(slot), "x_cque_c", "job=", 7);
}

}  // namespace

int main(int argc, char** argv) {
  comm_test::enter_peer_dir();
  cm::mytid = pvm_mytid();
  cm::mptid = pvm_parent();
  const std::string_view scenario = argc > 1 ? argv[1] : "";
  const char* arg = argc > 2 ? argv[2] : "0";
  if (scenario == "task_list") task_list();
  if (scenario == "task_list_refused") cm::x_rtids_p(list_tag, "pool");
  if (scenario == "data") data();
  if (scenario == "data_refused") {
    std::int32_t istat = 0;
    cm::x_rdat_p(data_tag, istat);
  }
  if (scenario == "flag_identity") flag_identity();
  if (scenario == "result") result();
  if (scenario == "result_refused") send_count(arg);
  if (scenario == "master_reader_refused") read_result_as_master(arg);
  comm_test::peer_done();
}
