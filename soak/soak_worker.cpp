// The soak's worker: as cheap as a worker can be, so that the soak measures the master
// and the messaging, not an evaluation. It answers every vector with the sum of its reals
// and its first real; the stop notice ends it.
#include <pvm3.h>

#include <cstdint>
#include <numeric>
#include <span>

#include "communicate/state.hpp"
#include "communicate/worker_messaging.hpp"
#include "communicate/worker_startup.hpp"
#include "soak/soak_protocol.hpp"
#include "textio/textio.hpp"

int main() {
  communicate::myinit(soak::worker_program, soak::master_program, soak::log_dir_variable);
  communicate::x_rtids_p(soak::task_list_tag, soak::worker_program);

  for (;;) {
    std::int32_t istat = 0;
    communicate::x_rdat_p(soak::work_tag, istat);
    if (istat == 0) break;  // the stop notice

    const auto vector = std::span<const double>(communicate::r8_frm_p).first(static_cast<std::size_t>(communicate::rcv_p));
    communicate::r8_frm_c[0] = std::accumulate(vector.begin(), vector.end(), 0.0);
    communicate::r8_frm_c[1] = vector.empty() ? 0.0 : vector.front();
#ifdef SOAK_FAULT_AT_FIRST_REAL
    // Only the fault tests' builds: one answer a quarter off, which the master must catch.
    if (!vector.empty() && vector.front() == SOAK_FAULT_AT_FIRST_REAL) communicate::r8_frm_c[SOAK_FAULT_ITEM] += 0.25;
#endif
    communicate::snd_p = soak::results_per_job;
    communicate::x_sdat_p(soak::work_tag);
  }

  pvm_exit();
  textio::stop(0);
}
