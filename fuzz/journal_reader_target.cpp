// libFuzzer target: the bytes of an input are a whole journal file, read by the journal
// reader twice: from memory, and from a file on tmpfs through the windowed file reader the
// master resumes with. Both must give the same outcome, and that outcome must keep the
// reader's promises:
//
//   - what it takes lies within the bytes: the records it keeps end at whole_bytes, the
//     dropped tail or the damage after them;
//   - every result it holds lies within its run (generation, candidate) and fits the
//     report's stores (its count times the population within max_reals); a generation
//     marked complete holds every candidate's result;
//   - the records it keeps read back whole on their own: the cut a resume makes (or a
//     salvage) leaves a journal that reads back with the same results, nothing dropped
//     and no damage;
//   - damage is told only where a record fails, with the records before it kept.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "communicate/limits.hpp"
#include "farm/journal_replay.hpp"
#include "farm/journal_source.hpp"
#include "fuzz/invariant.hpp"
#include "fuzz/scratch_dir.hpp"

namespace {

using namespace farm::journal;

const std::string& journal_path() {
  static const std::string path = fuzz::scratch_dir() + "/run.journal";
  return path;
}

replay_outcome read_through_file(std::span<const std::byte> bytes) {
  std::FILE* file = std::fopen(journal_path().c_str(), "wb");
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
    std::perror(journal_path().c_str());
    std::abort();
  }
  const int fd = ::open(journal_path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  file_source source(fd, bytes.size());
  replay_outcome outcome = read_journal(source);
  fuzz::expect(source.read_error() == 0, "a whole file reads without error");
  ::close(fd);
  return outcome;
}

void check_same(const replay_outcome& a, const replay_outcome& b) {
  fuzz::expect(a.refusal == b.refusal, "the file reader refuses as the memory reader does");
  fuzz::expect(a.taken.has_value() == b.taken.has_value(), "the file reader takes what the memory reader takes");
  fuzz::expect(a.damaged.has_value() == b.damaged.has_value(), "the file reader finds the same damage");
  if (a.damaged) {
    fuzz::expect(a.damaged->at == b.damaged->at && a.damaged->valid_after == b.damaged->valid_after &&
                     a.damaged->in_header == b.damaged->in_header,
                 "the file reader finds the damage at the same place, with as many records after it");
  }
  if (a.taken) {
    fuzz::expect(a.taken->whole_bytes == b.taken->whole_bytes && a.taken->dropped_bytes == b.taken->dropped_bytes &&
                     a.taken->results == b.taken->results && a.taken->generations.size() == b.taken->generations.size(),
                 "the file reader keeps the same records");
  }
}

void check_contents(const contents& c, std::size_t size) {
  fuzz::expect(c.whole_bytes >= file_mark_size && c.whole_bytes <= size, "the records kept lie within the bytes");
  fuzz::expect(c.dropped_bytes == 0 || c.whole_bytes + c.dropped_bytes == size, "a torn tail runs to the end");
  fuzz::expect(c.generations.size() <= static_cast<std::size_t>(c.run.generations), "no generation past the run's");
  std::int64_t results = 0;
  for (const journaled_generation& g : c.generations) {
    fuzz::expect(g.results.size() <= static_cast<std::size_t>(c.run.population), "no candidate past the population");
    for (const auto& r : g.results) {
      if (!r) {
        fuzz::expect(!g.complete, "a complete generation holds every candidate's result");
        continue;
      }
      ++results;
      fuzz::expect(r->values.size() * static_cast<std::size_t>(c.run.population) <=
                       static_cast<std::size_t>(communicate::max_reals),
                   "a result fits the report's stores");
    }
  }
  fuzz::expect(results <= c.results, "every result held was counted");
}

// The cut a resume makes leaves a journal that reads back whole, with the same results.
void check_cut(std::span<const std::byte> bytes, const contents& c) {
  const replay_outcome again = read_journal(bytes.first(c.whole_bytes));
  fuzz::expect(again.taken.has_value() && !again.damaged && again.refusal.empty(), "the kept records read back");
  fuzz::expect(again.taken->whole_bytes == c.whole_bytes && again.taken->dropped_bytes == 0,
               "the kept records read back whole");
  fuzz::expect(again.taken->results == c.results, "the kept records hold the same results");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = std::as_bytes(std::span<const std::uint8_t>(data, size));
  const replay_outcome in_memory = read_journal(bytes);
  check_same(in_memory, read_through_file(bytes));
  fuzz::expect(!(in_memory.taken && !in_memory.refusal.empty()), "a refused journal yields nothing");
  if (in_memory.damaged) {
    fuzz::expect(in_memory.damaged->at < size && in_memory.damaged->valid_after >= 0, "damage lies within the bytes");
    fuzz::expect(in_memory.damaged->in_header != in_memory.taken.has_value(),
                 "damage after the header keeps the records before it; damage in the header keeps none");
    if (in_memory.taken) fuzz::expect(in_memory.taken->whole_bytes == in_memory.damaged->at, "the kept records end at the damage");
  }
  if (in_memory.taken) {
    check_contents(*in_memory.taken, size);
    check_cut(bytes, *in_memory.taken);
  }
  return 0;
}
