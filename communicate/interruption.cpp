#include "communicate/interruption.hpp"

#include <pvm3.h>

#include <array>
#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

#include "communicate/master_reset.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

// A hang-up (the terminal closed, the session ended) is an interruption like the others.
constexpr std::array<int, 3> interruptions{SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t noted_signal = 0;
bool handlers_installed = false;
std::array<struct sigaction, interruptions.size()> callers_actions{};  // what the handlers replaced
std::array<bool, interruptions.size()> replaced{};  // which of them a handler replaced
std::vector<std::int32_t> tasks_to_kill;

extern "C" void note_signal(int signal_number) { noted_signal = signal_number; }

// A signal the process ignores is left ignored: whoever started it (nohup for SIGHUP, a
// shell for the SIGINT of a background job) or the library's caller asked for it to pass
// the process by, and a run it ended would be lost to a hang-up or a Ctrl-C meant for
// another program.
void install_handlers() {
  struct sigaction action {};
  action.sa_handler = note_signal;
  // Writes and reads the signal lands in go on; the receives wait in slices anyway.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < interruptions.size(); ++i) {
    sigaction(interruptions[i], nullptr, &callers_actions[i]);
    replaced[i] = callers_actions[i].sa_handler != SIG_IGN;
    if (replaced[i]) sigaction(interruptions[i], &action, nullptr);
  }
  handlers_installed = true;
}

}  // namespace

void catch_interruptions() {
  if (!handlers_installed) install_handlers();
}

void release_interruptions() {
  if (!handlers_installed) return;
  for (std::size_t i = 0; i < interruptions.size(); ++i) {
    if (replaced[i]) sigaction(interruptions[i], &callers_actions[i], nullptr);
  }
  handlers_installed = false;
}

void reset_part::interruptions() {
  tasks_to_kill.clear();
  noted_signal = 0;
}

void let_output_failures_be_errors() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (const int signal_number : {SIGPIPE, SIGXFSZ}) sigaction(signal_number, &ignore, nullptr);
}

void take_down_on_interruption(std::span<const std::int32_t> tids) {
  tasks_to_kill.insert(tasks_to_kill.end(), tids.begin(), tids.end());
  catch_interruptions();
}

bool interruptions_caught() { return handlers_installed; }

bool interruption_noted() { return noted_signal != 0; }

void stop_if_interrupted(std::string_view operation) {
  if (interruption_noted()) stop_after_interruption(operation);
}

void stop_after_interruption(std::string_view operation) {
  const int signal_number = noted_signal;
  // Killed rather than told to stop: a worker in the middle of a long evaluation would
  // otherwise read the notice only when it is done.
  for (const std::int32_t tid : tasks_to_kill) pvm_kill(tid);
  pvm_exit();
  const std::string line = "ERROR " + std::string(operation) + ": interrupted by signal=";
  textio::stop_on_fault(textio::stdout_unit, {line, signal_number}, 128 + signal_number);
}

}  // namespace communicate
