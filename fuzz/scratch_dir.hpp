// A private directory for the files a target writes (the table file of each input, the
// log a refusal writes to), on tmpfs where there is one, so that fuzzing neither wears a
// disk nor leaves files where the fuzzer was started. It is removed when the process
// exits normally; a crash leaves it for the inquest.
#pragma once

#include <string>

namespace fuzz {

// The directory, made on the first call. A directory that cannot be made ends the
// process with one line on standard error.
const std::string& scratch_dir();

}  // namespace fuzz
