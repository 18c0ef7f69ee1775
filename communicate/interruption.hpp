// A master interrupted from the terminal, by its batch system or by a hang-up (SIGINT,
// SIGTERM, SIGHUP) must not leave its pool running in the virtual machine, nor its report
// files half written. The signal is only noted; the receive the master waits in looks at
// the note a few times a second, kills every task of the pools it started, closes every
// unit and ends the process with status 128 + the signal's number.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace communicate {

// A reader of standard output that goes away (SIGPIPE) or a file-size limit (SIGXFSZ)
// must not end the master by a signal with its report file cut short: both are ignored,
// so that the write fails and is reported as an output failure (textio.hpp), and the
// master completes its files. A master calls it before it writes anything.
void let_output_failures_be_errors();

// Adds these tasks to those an interruption kills, and from the first call on catches
// SIGINT, SIGTERM and SIGHUP. x_sp_c calls it for every pool it starts.
void take_down_on_interruption(std::span<const std::int32_t> tids);

// The handlers in place from now on, whether or not a pool has started; the dispositions
// they replace are kept. A signal the process ignores stays ignored. Nothing when they
// are in place already.
void catch_interruptions();

// The dispositions the handlers replaced, restored exactly: for a program (the library's
// caller) whose own handling of these signals must come back once no farm needs them.
// Nothing when the handlers are not in place. A signal noted already stays noted.
void release_interruptions();

// Whether the handlers are in place (receives then wait in short slices).
bool interruptions_caught();

// Whether a caught signal waits to be acted on.
bool interruption_noted();

// Acts on a noted signal as below; for a program about to end normally, whose last
// receive is behind it.
void stop_if_interrupted(std::string_view operation);

// Kills every task handed to take_down_on_interruption, leaves the virtual machine and
// ends the process after one line on standard output:
// "ERROR <operation>: interrupted by signal=" and the signal's number.
[[noreturn]] void stop_after_interruption(std::string_view operation);

}  // namespace communicate
