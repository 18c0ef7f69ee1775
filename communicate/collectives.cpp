// The collective operations read task identifiers out of the process table and reals out
// of or into the module buffers by indices that come from callers and from workers; each
// index is checked against what the table entry or buffer holds before it is used.
#include "communicate/collectives.hpp"

#include <array>
#include <span>

#include "communicate/fatal_line.hpp"
#include "communicate/hostutil/fbuff.hpp"
#include "communicate/messages.hpp"
#include "communicate/process_table.hpp"
#include "communicate/state.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

// A value the operation has no room for ends the run with one line on standard output,
// where the master's other fatal lines go.
[[noreturn]] void refuse(std::initializer_list<textio::free_item> line) {
  stop_with_line(textio::stdout_unit, line);
}

std::span<const std::int32_t> tasks_of(const procinfo& entry) {
  return std::span<const std::int32_t>(entry.tids).first(static_cast<std::size_t>(entry.nproc));
}

std::int32_t task(const procinfo& entry, std::int32_t w) { return entry.tids[static_cast<std::size_t>(w)]; }

}  // namespace

void x_stids(std::int32_t msgtype, std::string_view whosinfo, std::string_view where,
             std::optional<std::int32_t> itm_info, std::optional<std::int32_t> itm_where) {
  const procinfo& listed = p_info(findelm(whosinfo));
  const procinfo& addressed = p_info(findelm(where));
  if (itm_info.has_value() != itm_where.has_value()) {
    stop_with_line(log_unit, {"ERROR x_stds: Both optional entries NOT present"});
  }

  if (!itm_info) {
    wire::build_task_list(tasks_of(listed));
    wire::multicast_to(tasks_of(addressed), msgtype);
    return;
  }

  if (*itm_info < 0 || *itm_info >= listed.nproc) {
    refuse({"ERROR x_stids: itm_info=", *itm_info, " outside the tasks, nproc=", listed.nproc});
  }
  if (*itm_where < 0 || *itm_where >= addressed.nproc) {
    refuse({"ERROR x_stids: itm_where=", *itm_where, " outside the tasks, nproc=", addressed.nproc});
  }
  wire::build_task_list(tasks_of(listed).subspan(static_cast<std::size_t>(*itm_info), 1));
  wire::send_to(task(addressed, *itm_where), msgtype);
}

void x_sdat_c(std::int32_t msgtype, std::string_view exec, std::int32_t istat) {
  const procinfo& pool = p_info(findelm(exec));
  const std::span<const double> data(r8_frm_p);
  if (istat != 0 && (snd_c < 0 || std::int64_t{pool.nproc} * snd_c > max_reals)) {
    refuse({"ERROR x_sdat_c: slices beyond r8_frm_p, snd_c=", snd_c, " nproc=", pool.nproc});
  }
  for (std::int32_t w = 0; w < pool.nproc; ++w) {
    fbuff();
    // With a flag of 0 the message ends after the flag, and no slice is looked at.
    const auto slice = istat != 0 ? data.subspan(static_cast<std::size_t>(w * snd_c), static_cast<std::size_t>(snd_c))
                                  : std::span<const double>();
    wire::build_data(istat, slice);
    wire::send_to(task(pool, w), msgtype);
  }
}

namespace {

// The tasks of the workers whose result has not come in yet.
std::span<const std::int32_t> tasks_yet_to_answer(const procinfo& pool, const std::array<bool, task_slots>& answered,
                                                  tid_list& room) {
  std::size_t n = 0;
  for (std::int32_t w = 0; w < pool.nproc; ++w) {
    if (!answered[static_cast<std::size_t>(w)]) room[n++] = task(pool, w);
  }
  return std::span<const std::int32_t>(room).first(n);
}

}  // namespace

void x_rdat_c(std::int32_t msgtype, std::string_view exec) {
  const procinfo& pool = p_info(findelm(exec));
  std::array<bool, task_slots> answered{};
  for (std::int32_t n = 0; n < pool.nproc; ++n) {
    tid_list owing;
    wire::receive_from(-1, msgtype, tasks_yet_to_answer(pool, answered, owing), "x_rdat_c", textio::stdout_unit);
    who = wire::read_result_sender();
    // Results land by the index the worker reports, so that index must be one of the pool.
    if (who < 0 || who >= pool.nproc) {
      refuse({"ERROR x_rdat_c: who=", who, " outside the pool, nproc=", pool.nproc});
    }
    wire::read_result_values(rcv_c, r8_frm_c, who, "x_rdat_c", "who=", who);
    answered[static_cast<std::size_t>(who)] = true;
    textio::write_free(log_unit, {"rcv from =", who});
  }
}

void x_riflg_c(std::int32_t msgtype, std::string_view exec) {
  const procinfo& pool = p_info(findelm(exec));
  for (std::int32_t w = 0; w < pool.nproc; ++w) {
    wire::build_flag(1);
    wire::send_to(task(pool, w), msgtype);
    const std::int32_t signalled = task(pool, w);
    wire::receive_from(-1, msgtype, std::span<const std::int32_t>(&signalled, 1), "x_riflg_c",
                       textio::stdout_unit);
    who = wire::read_identity();
    textio::write_free(log_unit, {"who=", who});
  }
}

void x_sflg_c(std::int32_t msgtype, std::string_view exec, std::int32_t flg) {
  const procinfo& pool = p_info(findelm(exec));
  for (std::int32_t w = 0; w < pool.nproc; ++w) {
    wire::build_flag(flg);
    wire::send_to(task(pool, w), msgtype);
  }
}

void x_skflg_c(std::int32_t msgtype, std::string_view exec) {
  const procinfo& pool = p_info(findelm(exec));
  for (std::int32_t w = 0; w < pool.nproc; ++w) {
    wire::build_flag(0);
    wire::send_to(task(pool, w), msgtype);
    write_stop_notice_line(w);
  }
}

void write_stop_notice_line(std::int32_t w) {
  textio::write_free(textio::stdout_unit, {"Kill notice from proc =", w, " has been sent!"});
}

}  // namespace communicate
