#include "farm/mapped_copy.hpp"

#include <csetjmp>
#include <csignal>
#include <cstring>

namespace farm::journal {

namespace {

sigjmp_buf copy_cut_short;
// The bytes being copied into, or null between copies; read by the signal handler.
volatile std::sig_atomic_t copying = 0;
std::byte* volatile copy_begin = nullptr;
std::byte* volatile copy_end = nullptr;
struct sigaction earlier_action {};

void on_bus_error(int, siginfo_t* info, void*) {
  auto* at = static_cast<std::byte*>(info->si_addr);
  if (copying != 0 && at >= copy_begin && at < copy_end) siglongjmp(copy_cut_short, 1);
  // Not this copy's: the faulting access runs again under the handling there was before.
  sigaction(SIGBUS, &earlier_action, nullptr);
}

// SA_NODEFER: leaving the handler by siglongjmp, which keeps the signal mask as it is,
// must not leave SIGBUS blocked.
void take_bus_errors() {
  static const bool taken = [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &earlier_action) == 0;
  }();
  (void)taken;
}

}  // namespace

bool copy_into_mapping(std::byte* to, const std::byte* from, std::size_t n) {
  take_bus_errors();
  if (sigsetjmp(copy_cut_short, 0) != 0) {
    copying = 0;
    return false;
  }
  copy_begin = to;
  copy_end = to + n;
  copying = 1;
  std::memcpy(to, from, n);
  copying = 0;
  return true;
}

}  // namespace farm::journal
