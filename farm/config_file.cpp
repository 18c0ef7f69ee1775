/*
 * Reads the file --config names through CLI11's TOML reader, bounded in size. bounded_text reads
 * at most one byte past max_config_bytes and refuses a longer input. from_config then strips a
 * leading "master" section, so its keys stand as top-level ones, skips top-level section marks,
 * and refuses anything still under a section. config_file_check runs before any read: it refuses
 * an empty name or an oversized regular file.
 */
#include "farm/config_file.hpp"

#include <sys/stat.h>

#include <sstream>
#include <string_view>

#include "textio/list_reader.hpp"

namespace farm {

namespace {

// The section that holds the master's settings, as the top of the file does.
constexpr std::string_view master_section = "master";

// CLI11 marks where a section opens and closes with items of these names.
bool marks_a_section(const CLI::ConfigItem& item) { return item.name == "++" || item.name == "--"; }

// What the user wrote: "[runs]" for a section, "runs.workers" for a key in it.
std::string as_written(const CLI::ConfigItem& item) {
  if (!marks_a_section(item)) return item.fullname();
  std::string section;
  // Parents are joined with dots: parents {"runs", "a"} give "[runs.a]".
  for (const std::string& parent : item.parents) section += (section.empty() ? "" : ".") + parent;
  return "[" + section + "]";
}

std::string bounded_text(std::istream& input) {
  // The one byte past the bound tells an oversized stream from one exactly at the bound, and
  // reading stops there even for an endless source such as /dev/zero.
  std::string text(max_config_bytes + 1, '\0');
  input.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(input.gcount()));
  if (text.size() > max_config_bytes) {
    throw config_refusal("--config: the file holds more than " + std::to_string(max_config_bytes) +
                         " bytes, more than a settings file may");
  }
  return text;
}

}  // namespace

std::vector<CLI::ConfigItem> bounded_config::from_config(std::istream& input) const {
  std::istringstream text(bounded_text(input));
  std::vector<CLI::ConfigItem> taken;
  for (CLI::ConfigItem& item : CLI::ConfigTOML::from_config(text)) {
    // Taken before the master prefix is stripped, so a refusal quotes the user's own text.
    const std::string written = as_written(item);
    if (!item.parents.empty() && item.parents.front() == master_section) item.parents.erase(item.parents.begin());
    if (item.parents.empty() && marks_a_section(item)) continue;
    if (!item.parents.empty()) {
      throw config_refusal("--config: unknown " + std::string(marks_a_section(item) ? "section " : "setting ") +
                           textio::quoted_text(written));
    }
    taken.push_back(std::move(item));
  }
  return taken;
}

CLI::Validator config_file_check() {
  return CLI::Validator(
      [](const std::string& path) -> std::string {
        if (path.empty()) return "expects a file name, not \"\"";
        struct stat status {};
        // If stat fails or the path is not a regular file (a FIFO, for example), the check passes;
        // bounded_text bounds such input as it reads it.
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            static_cast<std::size_t>(status.st_size) > max_config_bytes) {
          return "expects a settings file of at most " + std::to_string(max_config_bytes) + " bytes, not " +
                 textio::quoted_text(path) + " of " + std::to_string(status.st_size) + " bytes";
        }
        return {};
      },
      "");
}

}  // namespace farm
