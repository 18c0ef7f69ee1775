// The files a run writes, checked together before any of them is made: the report file
// and the log (the default files of units 10 and 1), the journal, the record of the
// evaluations and the trace. Each needs a file of its own, none may be one of the tables,
// and each must be of a kind its writer can use: the journal a regular file (or one that
// can be created), a record or trace a regular file or a stream the user chose for a live
// reader (a FIFO, a terminal, /dev/stdout, /dev/stderr), never a directory.
//
// Two names are one file when they lead to the same device and inode; a name that leads
// to no file yet is compared by the path it resolves to. Character devices (/dev/null, a
// terminal) hold nothing that one writer could spoil for another and may be shared.
#pragma once

#include <cstdio>
#include <string>

#include "farm/run_settings.hpp"

namespace farm {

// Refuses a collision or a file of the wrong kind with one line on standard error naming
// the option(s) and the file, status 2, before anything is written or spawned.
void refuse_unusable_run_files(const run_settings& settings);

// A record's file opened for writing from its start. A name that leads to the process's
// own standard output or standard error (/dev/stdout, /dev/stderr, /proc/self/fd/1, or
// the file the stream is redirected to) shares that stream's open file, so that the two
// write one after the other instead of over each other. nullptr, with errno, when the
// file cannot be opened.
std::FILE* open_record_file(const std::string& path);

}  // namespace farm
