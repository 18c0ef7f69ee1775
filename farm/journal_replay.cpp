#include "farm/journal_replay.hpp"

#include <algorithm>
#include <string_view>

#include "communicate/limits.hpp"
#include "driver/limits.hpp"

namespace farm::journal {

namespace {

constexpr layout known_layouts[] = {layout::sha256_crc32, layout::xxh3};

bool same_bytes(std::span<const std::byte> bytes, std::string_view text) {
  return std::equal(bytes.begin(), bytes.end(), text.begin(), text.end(),
                    [](std::byte b, char c) { return static_cast<std::byte>(c) == b; });
}

// The first offset at or after `from` whose byte is not zero, or the end. A window of
// zeros sends the search past the hole it may lie in, unread.
std::size_t first_nonzero(journal_source& src, std::size_t from) {
  std::size_t at = from;
  while (at < src.size()) {
    const std::span<const std::byte> bytes = src.bytes_from(at);
    if (bytes.empty()) break;
    const auto found = std::find_if(bytes.begin(), bytes.end(), [](std::byte b) { return b != std::byte{0}; });
    if (found != bytes.end()) return at + static_cast<std::size_t>(found - bytes.begin());
    at = src.skip_hole(at + bytes.size());
  }
  return src.size();
}

// The layout whose mark the bytes begin with.
std::optional<layout> layout_of(journal_source& src) {
  const std::span<const std::byte> head = src.bytes_from(0);
  if (head.size() < file_mark_size) return std::nullopt;
  for (const layout l : known_layouts) {
    if (same_bytes(head.first(file_mark_size), file_mark(l))) return l;
  }
  return std::nullopt;
}

// Whether the bytes are the start of a file mark, then perhaps zeros: a journal whose
// first write was cut. (The mark holds no zero byte.)
bool is_cut_mark(journal_source& src) {
  const std::span<const std::byte> head = src.bytes_from(0);
  const std::span<const std::byte> start = head.first(std::min(head.size(), file_mark_size));
  return std::any_of(std::begin(known_layouts), std::end(known_layouts), [&](layout l) {
    const std::string_view mark = file_mark(l);
    const auto differs = std::mismatch(start.begin(), start.end(), mark.begin(),
                                       [](std::byte b, char c) { return static_cast<std::byte>(c) == b; });
    const auto agreed = static_cast<std::size_t>(differs.first - start.begin());
    return agreed < file_mark_size && first_nonzero(src, agreed) == src.size();
  });
}

bool has_its_kinds_shape(record_kind kind, std::span<const std::byte> payload) {
  switch (kind) {
    case record_kind::result: return decode_result(payload).has_value();
    case record_kind::generation: return decode_generation(payload).has_value();
    case record_kind::time: return decode_time(payload).has_value();
    case record_kind::header: return false;
  }
  return false;
}

// A whole record of a kind that follows the header, with its checksum right and a
// payload of its kind's shape: what no torn write leaves. A record never begins with a
// zero byte (the low byte of its size: 8 for a generation, 80 and more for a header,
// 20 + 8n for a result of n reals, 16 for a time), so zeros alone are never one.
std::optional<framed_record> valid_record_at(journal_source& src, layout l, std::size_t at) {
  const std::span<const std::byte> bytes = src.bytes_from(at);
  if (bytes.size() < frame_overhead) return std::nullopt;
  const auto kind = static_cast<record_kind>(bytes[4]);
  if (kind != record_kind::result && kind != record_kind::generation && kind != record_kind::time) return std::nullopt;
  const std::optional<framed_record> frame = read_frame(l, bytes);
  if (!frame) return std::nullopt;
  return has_its_kinds_shape(kind, frame->payload) ? frame : std::nullopt;
}

// The whole valid records from `from` on. One may begin at any byte of bytes that are no
// records; after one, the next follows it directly.
std::int64_t valid_records_from(journal_source& src, layout l, std::size_t from) {
  std::int64_t found = 0;
  std::size_t at = from;
  while (at < src.size()) {
    const std::span<const std::byte> bytes = src.bytes_from(at);
    if (bytes.empty()) break;
    if (bytes.front() == std::byte{0}) {
      at = first_nonzero(src, at);
    } else if (const std::optional<framed_record> frame = valid_record_at(src, l, at)) {
      ++found;
      at += frame->length;
    } else {
      ++at;
    }
  }
  return found;
}

// Generation g, with room for `candidates` results at least.
journaled_generation& generation_at(contents& c, std::int32_t g, std::int32_t candidates) {
  if (c.generations.size() < static_cast<std::size_t>(g)) c.generations.resize(static_cast<std::size_t>(g));
  journaled_generation& held = c.generations[static_cast<std::size_t>(g - 1)];
  if (held.results.size() < static_cast<std::size_t>(candidates)) held.results.resize(static_cast<std::size_t>(candidates));
  return held;
}

// The master writes the generations in order: a record of generation g comes after the
// record that completed generation g - 1. So the journal's generations grow one at a
// time with its records, and a record of a generation far ahead belongs to no journal.
bool in_order(const contents& c, std::int32_t g) {
  return g >= 1 && g <= c.run.generations && static_cast<std::size_t>(g) <= c.generations.size() + 1;
}

// A generation may have fewer or more candidates than the run's population (the count of
// its first generation), or none: a library caller's optimiser asks for as many as it has
// new ones. No generation has more than the routine takes.
bool is_candidate_count(std::int32_t candidates) { return candidates >= 0 && candidates <= driver::max_population; }

// A result is put back at its candidate's place in the routine's store of results, its
// count of reals a candidate: it must fit there.
bool fits_its_place(const result_record& r) {
  return r.candidate >= 1 && is_candidate_count(r.candidate) &&
         r.values.size() * static_cast<std::size_t>(r.candidate) <= static_cast<std::size_t>(communicate::max_reals);
}

bool all_results_in(const journaled_generation& g, std::int32_t candidates) {
  const auto first = g.results.begin();
  return std::all_of(first, first + candidates, [](const auto& r) { return r.has_value(); });
}

// Takes one record into the contents; false when it does not belong in this journal.
bool take(contents& c, const framed_record& frame) {
  const std::int32_t population = c.run.population;
  switch (frame.kind) {
    case record_kind::result: {
      std::optional<result_record> r = decode_result(frame.payload);
      if (!r || !in_order(c, r->generation) || !fits_its_place(*r)) return false;
      generation_at(c, r->generation, std::max(population, r->candidate)).results[static_cast<std::size_t>(r->candidate - 1)] =
          filed_result{r->input_digest, std::move(r->values)};
      ++c.results;
      return true;
    }
    case record_kind::generation: {
      // Written once every result of its generation was in.
      const std::optional<generation_record> g = decode_generation(frame.payload);
      if (!g || !in_order(c, g->generation) || !is_candidate_count(g->candidates)) return false;
      journaled_generation& complete = generation_at(c, g->generation, std::max(population, g->candidates));
      if (!all_results_in(complete, g->candidates)) return false;
      complete.complete = true;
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

// The header could not be read: cut short by a crash (nothing was evaluated yet, the run
// starts afresh), or damaged when whole records follow it.
replay_outcome unread_header(journal_source& src, layout l, const std::optional<framed_record>& frame) {
  constexpr std::size_t at = file_mark_size;
  const std::int64_t after = frame ? valid_records_from(src, l, at) : valid_records_from(src, l, at + 1);
  if (after == 0) return {};
  return {std::nullopt, {}, damage{at, after, true}};
}

replay_outcome refused(std::string why) { return {std::nullopt, std::move(why), std::nullopt}; }
replay_outcome taken(contents&& c) { return {std::move(c), {}, std::nullopt}; }

bool is_known_population(const header& h) { return h.population >= 0 && h.population <= driver::max_population; }

}  // namespace

replay_outcome read_journal(journal_source& src) {
  const std::optional<layout> l = layout_of(src);
  if (!l) {
    if (is_cut_mark(src)) return {};
    return refused("not a journal of this master (its first bytes are not the journal's mark)");
  }
  const std::optional<framed_record> first = read_frame(*l, src.bytes_from(file_mark_size));
  if (!first || first->kind != record_kind::header) return unread_header(src, *l, first);
  const std::optional<header> run = decode_header(*l, first->payload);
  if (!run) return refused("its header is of another layout");
  if (!is_known_population(*run) || run->generations < 1) {
    return refused("its header holds a run no master makes (generations " + std::to_string(run->generations) +
                   ", population " + std::to_string(run->population) + ")");
  }

  contents c;
  c.layout = *l;
  c.run = *run;
  std::size_t at = file_mark_size + first->length;
  std::optional<framed_record> foreign;  // a whole record that does not belong here
  while (at < src.size()) {
    const std::optional<framed_record> frame = read_frame(*l, src.bytes_from(at));
    if (!frame) break;
    if (!take(c, *frame)) {
      foreign = frame;
      break;
    }
    at += frame->length;
  }
  c.whole_bytes = at;
  if (!foreign && first_nonzero(src, at) == src.size()) return taken(std::move(c));
  const std::int64_t after = valid_records_from(src, *l, foreign ? at + foreign->length : at + 1);
  if (!foreign && after == 0) {
    c.dropped_bytes = src.size() - at;
    return taken(std::move(c));
  }
  return {std::move(c), {}, damage{at, after, false}};
}

replay_outcome read_journal(std::span<const std::byte> bytes) {
  memory_source src(bytes);
  return read_journal(src);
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
