// The worker's side of the conversation with its master.
#include "communicate/worker_messaging.hpp"

#include <pvm3.h>

#include <span>

#include "communicate/fatal_line.hpp"
#include "communicate/hostutil/fbuff.hpp"
#include "communicate/messages.hpp"
#include "communicate/process_table.hpp"
#include "communicate/state.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

// The one task a worker's receives wait for.
std::span<const std::int32_t> parent() { return {&mptid, 1}; }

tid_list thslyrstids{};  // the task list as last received; slots beyond its count stay

}  // namespace

void x_rtids_p(std::int32_t msgtype, std::string_view exec) {
  mptid = pvm_parent();
  mytid = pvm_mytid();
  textio::write_free(log_unit, {"mptid=", mptid});
  fbuff();

  wire::receive_from(mptid, msgtype, parent(), "x_rtids_p", log_unit);
  const std::int32_t count = wire::read_task_list(thslyrstids, "x_rtids_p");
  for (std::int32_t i = 0; i < count; ++i) {
    if (thslyrstids[static_cast<std::size_t>(i)] == mytid) me = i;  // the last match wins
  }
  textio::write_free(log_unit, {"me=", me});
  fbuff();

  add2p_info(exec, count, thslyrstids);
}

void x_rdat_p(std::int32_t msgtype, std::int32_t& istat) {
  wire::receive_from(mptid, msgtype, parent(), "x_rdat_p", log_unit);
  istat = wire::read_data(rcv_p, r8_frm_p, "x_rdat_p");
}

void x_rflg_p(std::int32_t msgtype, std::int32_t& flg) {
  wire::receive_from(mptid, msgtype, parent(), "x_rflg_p", log_unit);
  flg = wire::read_flag();
}

void x_riflg_p(std::int32_t msgtype) {
  wire::receive_from(mptid, msgtype, parent(), "x_riflg_p", log_unit);
  wire::read_flag();
}

void x_sdat_p(std::int32_t msgtype) {
  if (snd_p < 0 || snd_p > max_reals) {
    // The results would be read from beyond r8_frm_c.
    stop_with_line(log_unit, {"ERROR x_sdat_p: count out of range, snd_p=", snd_p});
  }
  wire::build_result(me, std::span<const double>(r8_frm_c).first(static_cast<std::size_t>(snd_p)));
  wire::send_to(mptid, msgtype);
}

void x_siflg_p(std::int32_t msgtype) {
  wire::build_identity(me);
  wire::send_to(mptid, msgtype);
}

}  // namespace communicate
