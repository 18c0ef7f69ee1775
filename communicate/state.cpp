// The one instance of the module state; everything starts at zero and blank.
#include "communicate/state.hpp"

#include "communicate/master_reset.hpp"

namespace communicate {

std::int32_t mytid = 0;
std::int32_t mptid = 0;
std::int32_t me = 0;
std::int32_t who = 0;
std::int32_t info = 0;
std::int32_t pkset = 0;
fixed_text<tid_text_width> cmytid;

real_buffer r8_frm_p{};
real_buffer r8_frm_c{};
std::int32_t snd_c = 0;
std::int32_t rcv_c = 0;
std::int32_t snd_p = 0;
std::int32_t rcv_p = 0;

void reset_part::module_state() {
  mytid = mptid = me = who = info = pkset = 0;
  cmytid = fixed_text<tid_text_width>();
  r8_frm_p.fill(0.0);
  r8_frm_c.fill(0.0);
  snd_c = rcv_c = snd_p = rcv_p = 0;
}

}  // namespace communicate
