#include "driver/table_file.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "driver/load_failure.hpp"
#include "textio/list_reader.hpp"
#include "textio/textio.hpp"

namespace driver::tables {

namespace {

// A table the run cannot use: the loud load stops on it, the quiet count reports it.
class table_refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void refuse(const std::string& cause) { throw table_refusal(cause); }

std::string at_line(const textio::list_reader& reader, int line) {
  return reader.name() + ", line " + std::to_string(line);
}

std::string file_ends(const textio::list_reader& reader) {
  return reader.name() + ": the file ends after line " + std::to_string(reader.line());
}

std::int32_t read_count(textio::list_reader& reader) {
  std::int32_t count = 0;
  textio::list_read read = reader.read_integers(std::span(&count, 1));
  if (!read.complete) refuse(file_ends(reader) + ", before the value count");
  if (read.empty_fields != 0) refuse(at_line(reader, reader.line()) + ": the value count is empty");
  if (count > max_table_values) {
    refuse(at_line(reader, reader.line()) + ": value count " + std::to_string(count) +
           " is above the limit of " + std::to_string(max_table_values));
  }
  return count;
}

// A count of 0 or below reads no value, yet still takes its line: a file that ends on
// the count's line ends before its value list, with no values to tell of.
void read_values(textio::list_reader& reader, std::int32_t count, value_list& values) {
  auto wanted = static_cast<std::size_t>(std::max(count, 0));
  textio::list_read read = reader.read_reals(std::span(values).first(wanted));
  if (read.complete) return;
  if (wanted == 0) refuse(file_ends(reader) + ", before the value list");
  refuse(file_ends(reader) + ", with " + std::to_string(read.items) + " of " + std::to_string(wanted) +
         " values read");
}

void echo_values(std::string_view label, const value_list& values, std::int32_t count) {
  std::vector<textio::free_item> items{textio::free_item(label)};
  for (std::int32_t p = 0; p < count; ++p) items.emplace_back(values[static_cast<std::size_t>(p)]);
  textio::write_free(textio::stdout_unit, items);
}

// Every entry of a loaded row must name a place of the value list, so that building a
// vector never reaches outside it. Places beyond the count are allowed and hold 0.0.
void check_entries(const textio::list_reader& reader, std::int32_t row_number, const index_row& row,
                   const std::array<int, row_width>& lines) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (row[c] >= 1 && row[c] <= max_table_values) continue;
    refuse(at_line(reader, lines[c]) + ": row " + std::to_string(row_number) + ", column " +
           std::to_string(c + 1) + ": entry " + std::to_string(row[c]) + " is not a position from 1 to " + std::to_string(max_table_values));
  }
}

// Rows until the end of the file; a row the end cuts short is not counted. One more
// complete row than the table holds is refused rather than dropped.
std::int32_t read_rows(textio::list_reader& reader, index_table& rows) {
  std::int32_t loaded = 0;
  for (;;) {
    index_row beyond_the_table{};
    std::array<int, row_width> lines{};
    bool fits = loaded < max_table_rows;
    index_row& row = fits ? rows[static_cast<std::size_t>(loaded)] : beyond_the_table;
    if (!reader.read_integers(row, lines).complete) return loaded;
    if (!fits) {
      refuse(at_line(reader, lines.front()) + ": row " + std::to_string(loaded + 1) +
             " is above the limit of " + std::to_string(max_table_rows) + " rows");
    }
    ++loaded;
    check_entries(reader, loaded, row, lines);
  }
}

// The whole file, echoing the value list when echo_label is given.
std::int32_t read_table(const std::string& path, std::optional<std::string_view> echo_label, value_list& values,
                        index_table& rows) {
  textio::list_reader reader;
  if (int error = reader.open(path); error != 0) refuse("cannot open " + path + ": " + std::strerror(error));
  try {
    std::int32_t count = read_count(reader);
    read_values(reader, count, values);
    if (echo_label) echo_values(*echo_label, values, count);
    return read_rows(reader, rows);
  } catch (const textio::list_read_error& unreadable) {
    refuse(unreadable.what());
  }
}

}  // namespace

std::int32_t load_table_file(const std::string& path, std::string_view echo_label,
                             value_list& values, index_table& rows) {
  try {
    return read_table(path, echo_label, values, rows);
  } catch (const table_refusal& refused) {
    stop_on_input(refused.what());
  }
}

table_rows count_table_rows(const std::string& path) {
  auto values = std::make_unique<value_list>();
  auto rows = std::make_unique<index_table>();
  try {
    return {read_table(path, std::nullopt, *values, *rows), {}};
  } catch (const table_refusal& refused) {
    return {0, refused.what()};
  }
}

}  // namespace driver::tables
