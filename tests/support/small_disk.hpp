// A file system that fills after a few pages: a tmpfs mounted in a mount namespace of the
// calling process's own, so that nothing of it is seen outside the process and its
// children, and it goes when they end. For a child process (run_in_child) of a test.
#pragma once

#include <cstddef>
#include <string>

namespace farm_test {

// The status a child ends with when it cannot have a mount namespace (not root, no
// namespaces in this container); it writes why on its standard error first.
inline constexpr int no_mount_namespace = 77;

// Mounts a tmpfs of `bytes` on `dir` (made when missing, relative to the working
// directory), in a new private mount namespace of the calling process.
void mount_small_disk(const std::string& dir, std::size_t bytes);

}  // namespace farm_test
