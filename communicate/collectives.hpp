// Master-side operations that address every task of a registered program at once, in
// increasing worker index. A program is named by its program name and looked up in the
// process table; worker w is the task tids[w] of its entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace communicate {

// Sends the task list of `whosinfo` to the tasks of `where`. Without indices: the whole
// list, multicast to every task of `where`. With both indices: the one identifier
// tids[itm_info] of `whosinfo`, sent to the one task tids[itm_where] of `where`.
// Exactly one index given ends the process after "ERROR x_stds: Both optional entries
// NOT present" on the log.
void x_stids(std::int32_t msgtype, std::string_view whosinfo, std::string_view where,
             std::optional<std::int32_t> itm_info = std::nullopt,
             std::optional<std::int32_t> itm_where = std::nullopt);

// Scatter: worker w receives the flag `istat` and, when it is nonzero, its slice of
// snd_c reals from r8_frm_p position w*snd_c+1.
void x_sdat_c(std::int32_t msgtype, std::string_view exec, std::int32_t istat);

// Gather: one result per worker, each stored by the index it reports: rcv_c reals at
// r8_frm_c position who*rcv_c+1. Logs "rcv from =" with the index.
void x_rdat_c(std::int32_t msgtype, std::string_view exec);

// Identity handshake: worker w gets the go signal, and the next identity message (from
// whichever worker) is awaited before worker w+1 is signalled. Logs "who=" per answer.
void x_riflg_c(std::int32_t msgtype, std::string_view exec);

// One flag message of value `flg` to every worker.
void x_sflg_c(std::int32_t msgtype, std::string_view exec, std::int32_t flg);

// The stop notice (a flag of 0) to every worker, each announced on standard output.
void x_skflg_c(std::int32_t msgtype, std::string_view exec);

// The line that announces the stop notice to worker w, the same whether or not a
// notice travels: a run resumed with every generation in its journal starts no pool,
// yet its standard output is the uninterrupted run's.
void write_stop_notice_line(std::int32_t w);

}  // namespace communicate
