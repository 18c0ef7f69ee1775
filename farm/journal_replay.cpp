#include "farm/journal_replay.hpp"

#include <algorithm>
#include <string_view>

namespace farm::journal {

namespace {

constexpr layout known_layouts[] = {layout::sha256_crc32, layout::xxh3};

bool same_bytes(std::span<const std::byte> bytes, std::string_view text) {
  return std::equal(bytes.begin(), bytes.end(), text.begin(), text.end(),
                    [](std::byte b, char c) { return static_cast<std::byte>(c) == b; });
}

// The layout whose mark the bytes begin with.
std::optional<layout> layout_of(std::span<const std::byte> bytes) {
  if (bytes.size() < file_mark_size) return std::nullopt;
  for (const layout l : known_layouts) {
    if (same_bytes(bytes.first(file_mark_size), file_mark(l))) return l;
  }
  return std::nullopt;
}

// Whether the bytes are the start of a file mark, then perhaps zeros: a journal whose
// first write was cut.
bool is_cut_mark(std::span<const std::byte> bytes) {
  while (!bytes.empty() && bytes.back() == std::byte{0}) bytes = bytes.first(bytes.size() - 1);
  return bytes.size() < file_mark_size && std::any_of(std::begin(known_layouts), std::end(known_layouts), [&](layout l) {
           return same_bytes(bytes, file_mark(l).substr(0, bytes.size()));
         });
}

// A master that dies leaves the space it reserved ahead as zero bytes after its last
// record. No record the master writes begins with a zero byte (the low byte of its size:
// 8 for a generation, 80 and more for a header, 20 + 8n for a result of n reals, 16 for a
// time), so
// zeros alone are never a torn record.
bool only_zeros(std::span<const std::byte> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

journaled_generation& generation_at(contents& c, std::int32_t g, std::int32_t population) {
  if (c.generations.size() < static_cast<std::size_t>(g)) c.generations.resize(static_cast<std::size_t>(g));
  journaled_generation& held = c.generations[static_cast<std::size_t>(g - 1)];
  if (held.results.size() < static_cast<std::size_t>(population)) held.results.resize(static_cast<std::size_t>(population));
  return held;
}

// Takes one record into the contents; false when it does not belong in this journal.
bool take(contents& c, const framed_record& frame) {
  const std::int32_t population = c.run.population;
  switch (frame.kind) {
    case record_kind::result: {
      std::optional<result_record> r = decode_result(frame.payload);
      if (!r || r->generation < 1 || r->generation > c.run.generations || r->candidate < 1 ||
          r->candidate > population) {
        return false;
      }
      generation_at(c, r->generation, population).results[static_cast<std::size_t>(r->candidate - 1)] =
          filed_result{r->input_digest, std::move(r->values)};
      ++c.results;
      return true;
    }
    case record_kind::generation: {
      const std::optional<generation_record> g = decode_generation(frame.payload);
      if (!g || g->generation < 1 || g->generation > c.run.generations) return false;
      generation_at(c, g->generation, population).complete = true;
      return true;
    }
    case record_kind::time: {
      const std::optional<time_record> t = decode_time(frame.payload);
      if (!t) return false;
      c.times.push_back(*t);
      return true;
    }
    case record_kind::header: return false;
  }
  return false;
}

}  // namespace

replay_outcome read_journal(std::span<const std::byte> bytes) {
  const std::optional<layout> l = layout_of(bytes);
  if (!l) {
    if (is_cut_mark(bytes)) return {};
    return {std::nullopt, "not a journal of this master (its first bytes are not the journal's mark)"};
  }
  std::span<const std::byte> rest = bytes.subspan(file_mark_size);
  const std::optional<framed_record> first = read_frame(*l, rest);
  if (!first) return {};  // the header's write was cut: nothing was evaluated yet
  const std::optional<header> run =
      first->kind == record_kind::header ? decode_header(*l, first->payload) : std::nullopt;
  if (!run) return {std::nullopt, "its header is of another layout"};

  contents c;
  c.layout = *l;
  c.run = *run;
  rest = rest.subspan(first->length);
  while (!rest.empty()) {
    const std::optional<framed_record> frame = read_frame(*l, rest);
    if (!frame || !take(c, *frame)) break;
    rest = rest.subspan(frame->length);
  }
  c.dropped_bytes = only_zeros(rest) ? 0 : rest.size();
  c.whole_bytes = bytes.size() - rest.size();
  return {std::move(c), {}};
}

namespace {

std::string hex_start(const table_digest& d) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < 4; ++i) {
    text += digits[d[i] >> 4];
    text += digits[d[i] & 0xf];
  }
  return text + "...";
}

}  // namespace

std::string header_difference(const header& journal, const header& run) {
  if (journal.generations != run.generations) {
    return "generations " + std::to_string(journal.generations) + ", this run " + std::to_string(run.generations);
  }
  if (journal.population != run.population) {
    return "population " + std::to_string(journal.population) + ", this run " + std::to_string(run.population);
  }
  if (journal.program != run.program) return "program " + journal.program + ", this run " + run.program;
  if (journal.density != run.density) {
    return "density table digest " + hex_start(journal.density) + ", this run's " + hex_start(run.density);
  }
  if (journal.temperature != run.temperature) {
    return "temperature table digest " + hex_start(journal.temperature) + ", this run's " + hex_start(run.temperature);
  }
  return {};
}

}  // namespace farm::journal
