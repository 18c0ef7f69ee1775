// The host's name as blank-padded text, or "error" when the system cannot give it in
// the room of the field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace communicate {

// Fills all `width` characters of `field`: the host name (at most width-1 characters,
// room for its terminator) followed by blanks, or "error" (cut to `width`) followed by
// blanks when the name cannot be had or does not fit.
void getcompname(char* field, std::int32_t width);

// Where getcompname asks for the host name; gethostname unless a test replaces it to
// produce names the machine cannot be given. Returns the previous source.
using hostname_source = int (*)(char* name, std::size_t len);
hostname_source set_hostname_source(hostname_source source);

}  // namespace communicate
