// libFuzzer target: the bytes of an input are the whole text of a sequence table file,
// read by the table loader exactly as the master reads "seq_d.in".
//
// The loader either returns the number of complete rows or refuses the file with a stop
// of non-zero status. The reader is then run on its own over the file, and its refusal,
// if any, must be a short line of printable characters. Either way nothing may be written outside the value list and the
// index table; on a return every counted row must hold positions the vector assembly can
// follow, and rows past the partial one must be left alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "driver/limits.hpp"
#include "driver/table_file.hpp"
#include "driver/tables.hpp"
#include "fuzz/guarded.hpp"
#include "fuzz/invariant.hpp"
#include "fuzz/scratch_dir.hpp"
#include "fuzz/stop_catcher.hpp"
#include "textio/list_reader.hpp"

namespace {

using driver::tables::index_row;
using driver::tables::index_table;
using driver::tables::value_list;

// A refusal's message beyond the file's name: the line number, the quoted text (at most
// 32 bytes, each escaped in at most 4 characters, and the note that it was shortened)
// and the reason.
constexpr std::size_t longest_refusal_beyond_name = 300;

const std::string& table_path() {
  static const std::string path = fuzz::scratch_dir() + "/seq_d.in";
  return path;
}

void write_table(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(table_path().c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::perror(table_path().c_str());
    std::abort();
  }
}

bool row_holds_positions(const index_row& row) {
  for (std::int32_t entry : row) {
    if (entry < 1 || entry > driver::max_table_values) return false;
  }
  return true;
}

void check_loaded(std::int32_t loaded, const index_table& rows) {
  fuzz::expect(loaded >= 0 && loaded <= driver::max_table_rows, "the row count lies within the table");
  const auto counted = static_cast<std::size_t>(loaded);
  for (std::size_t r = 0; r < counted; ++r) {
    fuzz::expect(row_holds_positions(rows[r]), "every counted row holds positions from 1 to the list's size");
  }
  // The row the end of the file cut short may hold its first entries; none after it.
  for (std::size_t r = counted + 1; r < rows.size(); ++r) {
    fuzz::expect(fuzz::holds_pattern(&rows[r], sizeof rows[r]), "no row past the last one read is written");
  }
}

bool printable(char c) { return c >= 0x20 && c < 0x7f; }

// The reader on its own, as far as the file lets it: whatever the file holds, a refusal
// is a short message of printable characters (the text it quotes escaped and cut short).
void check_refusal_message() {
  textio::list_reader reader;
  if (reader.open(table_path()) != 0) return;
  try {
    std::array<double, 7> reals{};
    while (reader.read_reals(reals).complete) {
    }
  } catch (const textio::list_read_error& refusal) {
    const std::string_view message = refusal.what();
    fuzz::expect(message.size() <= table_path().size() + longest_refusal_beyond_name, "a refusal is short");
    for (char c : message) fuzz::expect(printable(c), "a refusal holds only printable characters");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::catch_stops();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_table(data, size);
  fuzz::fenced<value_list> values;
  fuzz::fenced<index_table> rows;
  std::int32_t loaded = -1;
  const std::optional<int> stop = fuzz::stop_status_of([&] {
    loaded = driver::tables::load_table_file(table_path(), "densarray=", values.value, rows.value);
  });
  fuzz::expect(!stop || *stop != 0, "a refused file stops with a non-zero status");
  fuzz::expect(values.guards_hold(), "nothing is written outside the value list");
  fuzz::expect(rows.guards_hold(), "nothing is written outside the index table");
  if (!stop) check_loaded(loaded, rows.value);
  check_refusal_message();
  return 0;
}
