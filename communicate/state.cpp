// The one instance of the module state; everything starts at zero and blank.
#include "communicate/state.hpp"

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

}  // namespace communicate
