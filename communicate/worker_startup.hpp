// A worker's first call: join the virtual machine, register the parent, and open the
// log file on unit 1, named after the program and the task identifier, in the directory
// an environment variable names (created when missing).
#pragma once

#include <cstdint>
#include <string_view>

#include "communicate/fixed_text.hpp"
#include "communicate/limits.hpp"

namespace communicate {

// Sets `mytid`, `mptid` and `cmytid`, registers `parent` with the one task `mptid`,
// opens the log and writes its first lines: "FILE OPENED:" with the path, "hey",
// "This computer =" with the host name, "mptid=" with the parent. Any failure of the
// directory or the open stops the process with its line (see openf).
void myinit(std::string_view exec, std::string_view parent, std::string_view envstring);

// Opens `unitnum` on the file `ctemp` in the directory named by the variable `envstring`
// (its trailing blanks are not part of the name). Directory failures write one line to
// unit 99 and stop; an open failure writes one line to unit 1 and stops.
void openf(int unitnum, std::string_view ctemp, std::string_view envstring);

// The directory without surrounding blanks, then the file name without leading blanks,
// cut or blank-padded to 100 characters.
fixed_text<path_width> dir(std::string_view string1, std::string_view string2);

// `tid` as decimal text, left-adjusted in 10 characters (all '*' if it cannot fit).
fixed_text<tid_text_width> tid_text(std::int32_t tid);

// The log file name: `exec` without surrounding blanks, "_std", then `tid_digits`
// without trailing blanks, cut or blank-padded to 30 characters.
name_text log_file_name(std::string_view exec, std::string_view tid_digits);

}  // namespace communicate
