// A journal read back: its header and every result it holds, generation by generation.
// Records after the first one that is cut short or fails its checksum are what a crash in the
// middle of a write leaves behind; they are not taken, and their bytes are counted so
// that the file can be cut back to its whole records before it is written again. The
// zero bytes a dying master leaves after its records (the space it had reserved) are cut
// too, but are no torn record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "farm/journal_format.hpp"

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

// What reading a journal's bytes gives.
struct replay_outcome {
  std::optional<contents> taken;  // nullopt: nothing usable, see `refusal`
  std::string refusal;            // empty when the bytes are no journal at all only because
                                  // they stop before the header is whole
};

// Reads a journal's bytes. Bytes that stop inside the file mark or the header hold no
// result: `taken` is empty and `refusal` too, and the run may start afresh. Bytes that
// do not begin with the file mark, or a header of another layout, are refused.
replay_outcome read_journal(std::span<const std::byte> bytes);

// The first thing in which `journal` differs from `run`, as "generations 3, this run 4";
// empty when they match.
std::string header_difference(const header& journal, const header& run);

}  // namespace farm::journal
