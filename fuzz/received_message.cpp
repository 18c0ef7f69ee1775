#include "fuzz/received_message.hpp"

#include <pvm3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

namespace {

constexpr std::size_t xdr_unit = 4;

// libpvm3's prototypes predate const; pvm_pkbyte only reads.
void pack_bytes(std::vector<char>& bytes) {
  if (pvm_pkbyte(bytes.data(), static_cast<int>(bytes.size()), 1) < 0) {
    std::fprintf(stderr, "fuzz: pvm_pkbyte of %zu bytes failed\n", bytes.size());
    std::abort();
  }
}

}  // namespace

void prepare_pvm() {
  // libpvm3 refuses to run as root unless told to; this process only unpacks buffers of
  // its own.
  if (::geteuid() == 0) ::setenv("PVM_ALLOW_ROOT", "yes", 0);
  pvm_setopt(PvmAutoErr, 0);
  if (pvm_mytid() < 0) {
    std::fprintf(stderr,
                 "fuzz: no PVM virtual machine to enrol in; libpvm3 will try to reach one on every call "
                 "and say so (run under scripts/with-vm for quiet, faster runs)\n");
  }
}

received_message::received_message(std::span<const std::uint8_t> body) {
  buffer_ = pvm_mkbuf(PvmDataDefault);
  if (buffer_ <= 0) {
    std::fprintf(stderr, "fuzz: pvm_mkbuf failed with %d\n", buffer_);
    std::abort();
  }
  std::vector<char> padded(body.begin(), body.end());
  padded.resize((padded.size() + xdr_unit - 1) / xdr_unit * xdr_unit, '\0');
  pvm_setsbuf(buffer_);
  pack_bytes(padded);
  // The buffer leaves the send side and becomes the one the unpackers read, from its start.
  pvm_setrbuf(buffer_);
}

received_message::~received_message() { pvm_freebuf(buffer_); }

}  // namespace fuzz
