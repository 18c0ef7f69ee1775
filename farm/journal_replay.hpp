// A journal read back: its header and every result it holds, generation by generation.
// Reading stops at the first record that is cut short, fails its checksum or does not
// belong to the journal. What follows tells what happened there:
//
//   - nothing, or only zero bytes (the space a dying master had reserved, a sparse tail):
//     the records end there, and the zeros are cut back without a word;
//   - bytes of which no whole record can be made: a torn last record, what a crash in the
//     middle of a write leaves; they are counted, so that the file can be cut back to its
//     whole records before it is written again;
//   - any whole, valid record: the journal is damaged, not torn. Nothing of it may be cut
//     away unasked; the damage's place and the valid records after it are told.
//
// The reading costs what the records cost: a tail of holes is skipped unread, and a
// damaged or torn part is searched for records a window at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "farm/journal_format.hpp"
#include "farm/journal_source.hpp"

namespace farm::journal {

struct filed_result {
  std::uint64_t input_digest = 0;
  std::vector<double> values;
};

struct journaled_generation {
  bool complete = false;                             // its generation record is in
  std::vector<std::optional<filed_result>> results;  // candidate k at [k - 1]
};

using timed_input = time_record;

struct contents {
  journal::layout layout = new_journal_layout;  // the one it goes on being written in
  header run;
  std::vector<journaled_generation> generations;  // generation g at [g - 1]
  std::vector<timed_input> times;                 // every evaluation time, in the file's order
  std::int64_t results = 0;                       // result records taken
  std::size_t whole_bytes = 0;                    // the file mark and every record taken
  std::size_t dropped_bytes = 0;                  // what follows them, 0 when that is only
                                                  // the zeros of a reserve
};

// Where a journal is damaged: a record that is not whole, or whole but not one of this
// journal, with whole valid records after it.
struct damage {
  std::size_t at = 0;             // the byte the damaged record begins at
  std::int64_t valid_after = 0;   // whole valid records found after it
  bool in_header = false;         // the damaged record is the header: nothing before it holds
};

// What reading a journal's bytes gives.
struct replay_outcome {
  std::optional<contents> taken;  // nullopt: nothing usable, see `refusal` and `damaged`;
                                  // with `damaged`, the records before the damage
  std::string refusal;            // empty when the bytes are no journal at all only because
                                  // they stop before the header is whole
  std::optional<journal::damage> damaged;
};

// Reads a journal's bytes. Bytes that stop inside the file mark or the header hold no
// result: `taken` is empty and `refusal` too, and the run may start afresh. Bytes that
// do not begin with the file mark, or a header of another layout or of a population the
// master never runs, are refused.
replay_outcome read_journal(journal_source& bytes);
replay_outcome read_journal(std::span<const std::byte> bytes);

// The first thing in which `journal` differs from `run`, as "generations 3, this run 4";
// empty when they match.
std::string header_difference(const header& journal, const header& run);

}  // namespace farm::journal
