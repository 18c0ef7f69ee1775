// Turns the name of an environment variable into a directory that exists, creating the
// directory (owner-only) when it is missing. Reports through a result code, never stops.
#pragma once

#include <cstdint>
#include <string_view>

namespace communicate {

// Result codes of envarc.
inline constexpr std::int32_t envarc_ok = 0;              // directory exists or was created
inline constexpr std::int32_t envarc_too_long = -1;       // value wider than workdir
inline constexpr std::int32_t envarc_not_set = -2;        // variable not set
inline constexpr std::int32_t envarc_not_directory = -3;  // cannot be opened as a directory
inline constexpr std::int32_t envarc_mkdir_failed = -4;   // missing, and creating it failed

// The variable's name is the first `envlen` characters of `envstring`, as they stand.
// `workdir` (workdir_width characters) and `errorstr` (errorstr_width characters) are
// blank-filled on every call; on success `workdir` starts with the value, on -3 and -4
// `errorstr` starts with the system's text for the error. Every failed opendir prints
// "dperrno = <errno> \n" on standard output.
void envarc(std::string_view envstring, std::int32_t envlen, char* workdir,
            std::int32_t workdir_width, std::int32_t& flg, char* errorstr,
            std::int32_t errorstr_width);

}  // namespace communicate
