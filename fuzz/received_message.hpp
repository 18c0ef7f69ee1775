// A fuzz input's body made the active receive buffer, the way PVM hands a received message
// in its default encoding (XDR) to the unpackers: a stream of big-endian items, each
// starting on a four-byte boundary. The body goes into a fresh PvmDataDefault buffer as
// one run of bytes and is padded, as PVM pads, with zero bytes to a multiple of four; the
// readers' pvm_upk* then decode it as they decode a message that came over the wire.
#pragma once

#include <cstdint>
#include <span>

namespace fuzz {

// Makes libpvm3 a quiet, fast library for the unpackers: no line of its own for a failed
// call (the readers report their failures), and enrolled in a virtual machine when one
// runs, since each call of an unenrolled process tries to reach the daemon again and
// says so on standard error. Without one the readers still work, noisily.
void prepare_pvm();

class received_message {
 public:
  explicit received_message(std::span<const std::uint8_t> body);
  ~received_message();
  received_message(const received_message&) = delete;
  received_message& operator=(const received_message&) = delete;

 private:
  int buffer_;
};

}  // namespace fuzz
