/*
 * Resolves an environment variable to a directory that can be used: an existing one is opened and
 * closed as a check, a missing one is created with owner-only rights, and every other outcome is
 * reported through flg together with the system's error text.
 */
#include "communicate/hostutil/envarc.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace communicate {

namespace {

std::size_t width_of(std::int32_t width) { return width > 0 ? static_cast<std::size_t>(width) : 0; }

// Copies a text to the start of a blank field, cut to the field's width.
void put_text(std::string_view text, char* field, std::int32_t width) {
  std::copy_n(text.begin(), std::min(text.size(), width_of(width)), field);
}

// Two workers may find the directory missing at the same moment; the one whose mkdir
// loses the race still has its directory.
bool created_meanwhile(int mkdir_errno, const char* path) {
  struct stat entry {};
  return mkdir_errno == EEXIST && ::stat(path, &entry) == 0 && S_ISDIR(entry.st_mode);
}

}  // namespace

void envarc(std::string_view envstring, std::int32_t envlen, char* workdir,
            std::int32_t workdir_width, std::int32_t& flg, char* errorstr,
            std::int32_t errorstr_width) {
  // The name stops at envlen or at the end of envstring, whichever comes first, so a non-positive
  // envlen gives an empty name.
  const auto name_length = std::min(width_of(envlen), envstring.size());
  const std::string name(envstring.substr(0, name_length));
  std::fill_n(workdir, width_of(workdir_width), ' ');
  std::fill_n(errorstr, width_of(errorstr_width), ' ');

  const char* value = std::getenv(name.c_str());
  if (value == nullptr) {
    flg = envarc_not_set;
    return;
  }
  const std::string_view directory(value);
  // The value must fit workdir whole, since a path cut to the field's width would name a different
  // directory.
  if (directory.size() > width_of(workdir_width)) {
    flg = envarc_too_long;
    return;
  }

  errno = 0;
  if (DIR* opened = ::opendir(value); opened != nullptr) {
    put_text(directory, workdir, workdir_width);
    flg = envarc_ok;
    ::closedir(opened);
    return;
  }
  // errno is saved at once, because printf and the calls after it may change it.
  const int open_errno = errno;
  std::printf("dperrno = %d \n", open_errno);
  if (open_errno != ENOENT) {
    put_text(std::strerror(open_errno), errorstr, errorstr_width);
    flg = envarc_not_directory;
    return;
  }
  // Only ENOENT reaches here, and a lost race with another worker's mkdir still ends in envarc_ok.
  if (::mkdir(value, S_IRWXU) != 0) {
    const int mkdir_errno = errno;
    if (!created_meanwhile(mkdir_errno, value)) {
      put_text(std::strerror(mkdir_errno), errorstr, errorstr_width);
      flg = envarc_mkdir_failed;
      return;
    }
  }
  flg = envarc_ok;
  put_text(directory, workdir, workdir_width);
}

}  // namespace communicate
