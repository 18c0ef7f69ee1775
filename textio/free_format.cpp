// Lays the items of one free-format output statement out in lines of at most 80
// characters. Numbers never break across lines; texts do, so a long text is never lost.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "textio/free_fields.hpp"
#include "textio/textio.hpp"

namespace textio {

namespace {

constexpr std::size_t line_width = 80;
// A text does not start in a line's last column, where only one of its characters
// would stand before the break.
constexpr std::size_t text_minimum_room = 2;

class statement_lines {
 public:
  void add_number(std::string_view field) {
    if (!line_.empty() && line_.size() + 1 + field.size() > line_width) end_line();
    line_ += ' ';
    line_ += field;
  }

  void add_text(std::string_view text, bool follows_text) {
    if (!line_.empty() && room() < text_minimum_room) end_line();
    // A new line's blank stands in place of the separator, so it is written once.
    if (line_.empty() || !follows_text) line_ += ' ';
    while (true) {
      const std::size_t part = std::min(room(), text.size());
      line_ += text.substr(0, part);
      text.remove_prefix(part);
      if (text.empty()) break;
      end_line();
      line_ += ' ';
    }
  }

  // The statement's lines, each ending in '\n'; a statement without items still writes
  // one line, holding the single blank every line begins with.
  std::string finish() {
    if (line_.empty()) line_ += ' ';
    end_line();
    return std::move(lines_);
  }

 private:
  std::size_t room() const { return line_width - std::min(line_width, line_.size()); }

  void end_line() {
    lines_ += line_;
    lines_ += '\n';
    line_.clear();
  }

  std::string lines_;
  std::string line_;
};

}  // namespace

std::string free_format(std::span<const free_item> items) {
  statement_lines lines;
  bool previous_was_text = false;
  for (const free_item& item : items) {
    switch (item.what()) {
      case free_item::kind::text:
        lines.add_text(item.text(), previous_was_text);
        break;
      case free_item::kind::integer:
        lines.add_number(detail::free_integer_field(item.integer()));
        break;
      case free_item::kind::real:
        lines.add_number(detail::free_real_field(item.real()));
        break;
    }
    previous_was_text = item.what() == free_item::kind::text;
  }
  return lines.finish();
}

}  // namespace textio
