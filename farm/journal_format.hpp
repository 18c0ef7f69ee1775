// The journal's bytes: a file mark, then records, each framed as
//
//   size (u32) | kind (u8) | payload (size bytes) | checksum of size, kind and payload (u32)
//
// all integers little-endian and every real the 8 bytes of its IEEE value, so NaN
// payloads and infinities come back exactly. A record cut short or with a wrong checksum
// is what a crash in the middle of a write leaves; the reader stops there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "communicate/limits.hpp"

namespace farm::journal {

// A frame's size, kind and checksum; the largest payload a master writes (a result holds
// at most max_reals reals) and so the largest frame. A size field torn into garbage is not
// taken for a record to wait for.
inline constexpr std::size_t frame_overhead = 4 + 1 + 4;
inline constexpr std::uint32_t max_payload = 64 + 8 * communicate::max_reals;
inline constexpr std::size_t max_frame_bytes = frame_overhead + max_payload;

// How a journal's checksums and input digests are made; its number is the digit of its
// file mark and the version in its header. New journals get xxh3: a checksum and a digest
// per evaluation are paid on the master's one thread, and XXH3 costs a tenth of what
// CRC-32 and SHA-256 cost there. Journals of sha256_crc32, the first layout, are read and
// continued in their own layout.
enum class layout : std::uint32_t { sha256_crc32 = 1, xxh3 = 2 };
inline constexpr layout new_journal_layout = layout::xxh3;

// The first bytes of a journal: "EVALFARM-JOURNAL-" then the layout's digit and a newline.
std::string_view file_mark(layout l);
inline constexpr std::size_t file_mark_size = 19;

using table_digest = std::array<std::uint8_t, 32>;  // SHA-256 of a table file's bytes

// What the results of a run depend on; a resumed run must match it exactly.
struct header {
  std::int32_t generations = 0;
  std::int32_t population = 0;
  std::string program;
  table_digest density{};
  table_digest temperature{};
};

// One candidate's result as it was filed.
struct result_record {
  std::int32_t generation = 0;  // 1 for the run's first generation
  std::int32_t candidate = 0;   // 1-based
  std::uint64_t input_digest = 0;
  std::vector<double> values;
};

// Every result of the generation is in the journal.
struct generation_record {
  std::int32_t generation = 0;
  std::int32_t candidates = 0;
};

// How long the evaluation of an input took (written with --order longest-first, so that a
// resumed run orders its jobs by what earlier runs learned).
struct time_record {
  std::uint64_t input_digest = 0;
  std::int64_t microseconds = 0;
};

enum class record_kind : std::uint8_t { header = 'H', result = 'R', generation = 'G', time = 'T' };

// Encodings of whole framed records.
std::vector<std::byte> encode(layout l, const header& h);
std::vector<std::byte> encode(layout l, const result_record& r);
std::vector<std::byte> encode(layout l, const generation_record& g);
// A time's record into `out`, which keeps its storage from one record to the next.
void encode_time(layout l, std::vector<std::byte>& out, const time_record& t);
// A result's record into `out`, which keeps its storage from one record to the next.
void encode_result(layout l, std::vector<std::byte>& out, std::int32_t generation, std::int32_t candidate,
                   std::uint64_t digest, std::span<const double> values);

// One framed record read from the front of `bytes`; nullopt when the bytes do not hold a
// whole record with a correct checksum.
struct framed_record {
  record_kind kind;
  std::span<const std::byte> payload;
  std::size_t length;  // of the whole frame
};
std::optional<framed_record> read_frame(layout l, std::span<const std::byte> bytes);

// Payload decoders; nullopt for a payload of the wrong shape, or a header of another layout.
std::optional<header> decode_header(layout l, std::span<const std::byte> payload);
std::optional<result_record> decode_result(std::span<const std::byte> payload);
std::optional<generation_record> decode_generation(std::span<const std::byte> payload);
std::optional<time_record> decode_time(std::span<const std::byte> payload);

// The 64-bit digest of a candidate's input reals, as bytes of their IEEE values: XXH3, or
// the first 8 bytes of their SHA-256.
std::uint64_t input_digest(layout l, std::span<const double> inputs);

// SHA-256 of a file's bytes; nullopt when it cannot be read.
std::optional<table_digest> file_digest(const std::string& path);

}  // namespace farm::journal
