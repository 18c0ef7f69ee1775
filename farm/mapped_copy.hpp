// Copies into a shared mapping of a file, telling when the file no longer backs the pages
// copied into: another program cut the file short under the mapping, or a file system
// could not give a page the space it had reserved, and the kernel answers the copy with
// SIGBUS. That signal, for that copy only, is caught and the copy
// returns false, so the caller can stop with a line saying why instead of the process
// dying without one. One copy at a time, from one thread.
#pragma once

#include <cstddef>

namespace farm::journal {

// False when the file was cut short under `to`; what was copied then is unknown.
bool copy_into_mapping(std::byte* to, const std::byte* from, std::size_t n);

}  // namespace farm::journal
