// Writes the journal reader's seed corpus (fuzz/corpus/journal_reader): journals built
// with the journal's own encoders, whole and in each shape a crash or damage leaves, so
// that the fuzzer starts from inputs whose checksums hold.
//
//   make_journal_seeds DIR
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "farm/journal_format.hpp"

namespace {

using namespace farm::journal;

using bytes = std::vector<std::byte>;

void append(bytes& to, const bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Generation 1 complete, then `second` results of generation 2, of a run of 3
// generations of 4 candidates.
bytes journal_of(layout l, int second, int population = 4) {
  bytes b;
  for (char c : file_mark(l)) b.push_back(static_cast<std::byte>(c));
  header h{3, population, "vx", {}, {}};
  h.density[0] = 0xd1;
  append(b, encode(l, h));
  for (int k = 1; k <= population; ++k) append(b, encode(l, result_record{1, k, std::uint64_t(100 + k), {10.0 * k, 0.5}}));
  append(b, encode(l, generation_record{1, population}));
  for (int k = 1; k <= second; ++k) append(b, encode(l, result_record{2, k, std::uint64_t(200 + k), {-1.0 * k, 2.5}}));
  return b;
}

void write(const std::string& dir, const std::string& name, const bytes& b) {
  const std::string path = dir + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(b.data(), 1, b.size(), file) != b.size() || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_journal_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bytes whole = journal_of(new_journal_layout, 2);
  write(dir, "whole", whole);
  write(dir, "first_layout", journal_of(layout::sha256_crc32, 3));
  write(dir, "population_zero", journal_of(new_journal_layout, 0, 0));

  bytes torn = whole;
  torn.resize(torn.size() - 7);
  write(dir, "torn_last_record", torn);

  bytes reserve = whole;
  reserve.resize(reserve.size() + 4096, std::byte{0});
  write(dir, "reserve_zeros", reserve);

  bytes damaged = whole;
  damaged[file_mark_size + 120] ^= std::byte{0x01};  // inside the second result
  write(dir, "damaged_record", damaged);

  bytes header = whole;
  header[file_mark_size + 10] ^= std::byte{0x40};
  write(dir, "damaged_header", header);

  bytes cut_header = whole;
  cut_header.resize(file_mark_size + 30);
  write(dir, "cut_header", cut_header);
  return 0;
}
