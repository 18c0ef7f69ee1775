// The process table: every program this process talks to (the workers it spawned, or
// its own parent) under its program name, with the task identifiers of its tasks.
// Entries are 1-based; an entry index of 0 means "no entry" and never comes back from
// a lookup, because a failed lookup stops the process after writing its line.
#pragma once

#include <cstdint>
#include <string_view>

#include "communicate/fixed_text.hpp"
#include "communicate/limits.hpp"
#include "communicate/state.hpp"

namespace communicate {

struct procinfo {
  name_text exec;            // program name the entry is registered under
  std::int32_t status = 0;   // 1 = in use, 0 = free
  std::int32_t nproc = 0;    // tasks of that program
  tid_list tids{};           // task k of the program in tids[k]
};

// Entry j, 1 <= j <= max_entries. Any other j writes one line to the log and stops.
procinfo& p_info(int j);

// Every entry free, named "xxx", no tasks.
void initp_info();

// Lowest free entry. With none left: "ERROR newelm: no more new elements" on the log,
// flush, stop(1).
int newelm();

// Lowest entry whose name equals `exec` up to trailing blanks (free entries included).
// With no match: "ERROR findelm: p_info index corr. to exec not found" on the log,
// flush, stop(1).
int findelm(std::string_view exec);

// Registers a program with all task_slots identifiers of `tids`; the first registration
// of the process clears the table first. The same name twice makes two entries. Returns
// the entry it filled.
int add2p_info(std::string_view exec, std::int32_t nproc, const tid_list& tids);

std::int32_t get_nproc(std::string_view exec);
std::int32_t get_me();
std::int32_t get_mytid();
fixed_text<tid_text_width> get_cmytid();

}  // namespace communicate
