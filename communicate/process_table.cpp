// The process table and the accessors of the module state.
#include "communicate/process_table.hpp"

#include <array>
#include <string>

#include "communicate/fatal_line.hpp"
#include "communicate/master_reset.hpp"

namespace communicate {

namespace {

std::array<procinfo, max_entries> table;  // entry j lives in table[j - 1]
bool first_registration = true;           // the table is cleared once, at the first add
bool cleared = false;                     // until then no entry holds a name to match

// A lookup that yields no entry: the line goes to the log and out at once, and the
// process ends there rather than touch an entry that does not exist.
[[noreturn]] void no_entry(std::string_view line) { stop_with_line(log_unit, {line}); }

}  // namespace

procinfo& p_info(int j) {
  if (j < 1 || j > max_entries) {
    stop_with_line(log_unit, {"ERROR p_info: entry index out of range j=", std::int32_t{j}});
  }
  return table[static_cast<std::size_t>(j - 1)];
}

void initp_info() {
  cleared = true;
  for (procinfo& entry : table) {
    entry.exec = "xxx";
    entry.status = 0;
    entry.nproc = 0;
    entry.tids.fill(0);
  }
}

int newelm() {
  for (int j = 1; j <= max_entries; ++j) {
    if (p_info(j).status == 0) return j;
  }
  no_entry("ERROR newelm: no more new elements");
}

int findelm(std::string_view exec) {
  // Names are registered cut to their field, so they are looked up the same way.
  const name_text wanted(exec);
  for (int j = 1; cleared && j <= max_entries; ++j) {
    if (p_info(j).exec == wanted) return j;
  }
  no_entry("ERROR findelm: p_info index corr. to exec not found");
}

void add2p_info(std::string_view exec, std::int32_t nproc, const tid_list& tids) {
  if (first_registration) {
    initp_info();
    first_registration = false;
  }
  if (nproc < 0 || nproc > task_slots) {
    // Every later use addresses tids[0..nproc-1]; a larger count would reach past them.
    stop_with_line(log_unit, {"ERROR add2p_info: nproc out of range nproc=", nproc});
  }
  procinfo& entry = p_info(newelm());
  entry.status = 1;
  entry.exec = exec;
  entry.nproc = nproc;
  entry.tids = tids;
}

void reset_part::process_table() {
  table = {};
  first_registration = true;
  cleared = false;
}

std::int32_t get_nproc(std::string_view exec) { return p_info(findelm(exec)).nproc; }
std::int32_t get_me() { return me; }
std::int32_t get_mytid() { return mytid; }
fixed_text<tid_text_width> get_cmytid() { return cmytid; }

}  // namespace communicate
