// Worker start-up and its log file.
#include "communicate/worker_startup.hpp"

#include <pvm3.h>

#include <array>
#include <charconv>
#include <initializer_list>
#include <string>

#include "communicate/fatal_line.hpp"
#include "communicate/hostutil/envarc.hpp"
#include "communicate/hostutil/fbuff.hpp"
#include "communicate/hostutil/getcompname.hpp"
#include "communicate/process_table.hpp"
#include "communicate/pvm_failure.hpp"
#include "communicate/routing.hpp"
#include "communicate/state.hpp"
#include "communicate/queue/task_exits.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

// Gives an empty view when the string is empty or all spaces, since find_first_not_of then returns
// npos; otherwise the tail from the first non-space character. Only the space character counts as
// a blank here.
std::string_view strip_leading_blanks(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

std::string_view strip_blanks(std::string_view s) { return trimmed(strip_leading_blanks(s)); }

// Every directory failure of openf: its line on unit 99, out at once, and the end.
[[noreturn]] void directory_failure(std::initializer_list<textio::free_item> line) {
  stop_with_line(dir_error_unit, line);
}

// Each of the four envarc failure codes stops the process with its own line. Any other code,
// including success, returns so openf goes on. The cases need no break because directory_failure
// never returns.
void refuse_directory_code(std::int32_t flg, const fixed_text<path_width>& errorstr) {
  switch (flg) {
    case envarc_too_long:
      directory_failure({"ERROR - sub. openf: incompatible string length ", flg});
    case envarc_not_set:
      directory_failure({"ERROR - sub. openf: env. var does not exist ", flg});
    case envarc_not_directory:
      directory_failure({"ERROR - sub. openf: envarc mkdir error  ", errorstr.view(), " ", flg});
    case envarc_mkdir_failed:
      directory_failure({"ERROR - sub. openf:Problem mkdir ", errorstr.view(), " ", flg});
    default:
      return;
  }
}

// The directory with a "/" after it. A directory of blanks has no last character to
// test and would put the file at the root; one of the full width has no room left for
// the separator. Both are refused rather than guessed at.
fixed_text<env_width> with_separator(fixed_text<env_width> workdir) {
  const std::size_t wlen = workdir.length();
  if (wlen == 0) directory_failure({"ERROR - sub. openf: directory is blank"});
  // A directory that already ends in '/' is kept as it is, so "/w/" does not become "/w//".
  if (workdir[wlen - 1] == '/') return workdir;
  if (wlen == env_width) directory_failure({"ERROR - sub. openf: no room for / after directory"});
  // The separator takes the first padding position, which exists because wlen is below env_width
  // at this point.
  workdir[wlen] = '/';
  return workdir;
}

}  // namespace

// Example: "  /w/ " and "  log" give "/w/log", padded with blanks to path_width; a longer join
// loses its tail.
fixed_text<path_width> dir(std::string_view string1, std::string_view string2) {
  std::string joined(strip_blanks(string1));
  joined += strip_leading_blanks(string2);
  return fixed_text<path_width>(joined);
}

fixed_text<tid_text_width> tid_text(std::int32_t tid) {
  // Sixteen characters hold any int32 in decimal, the longest being 11 with the sign, so the width
  // test decides the fallback. For example, -2147483648 has 11 characters, more than the 10
  // allowed, and becomes ten '*'.
  std::array<char, 16> digits{};
  const auto [end, error] = std::to_chars(digits.begin(), digits.end(), tid);
  const std::string_view text(digits.data(), static_cast<std::size_t>(end - digits.begin()));
  if (error != std::errc{} || text.size() > tid_text_width) {
    return fixed_text<tid_text_width>(std::string(tid_text_width, '*'));
  }
  return fixed_text<tid_text_width>(text);
}

// Example: exec " prog " and tid_digits "262145    " give "prog_std262145".
name_text log_file_name(std::string_view exec, std::string_view tid_digits) {
  std::string name(strip_blanks(exec));
  name += "_std";
  name += trimmed(tid_digits);
  return name_text(name);
}

void openf(int unitnum, std::string_view ctemp, std::string_view envstring) {
  // The variable's name goes to envarc with its length minus trailing blanks, so padding is not
  // read as part of it.
  const auto envlen = static_cast<std::int32_t>(trimmed_length(envstring));
  fbuff();
  fixed_text<env_width> workdir;
  fixed_text<path_width> errorstr;
  std::int32_t flg = 0;
  envarc(envstring, envlen, workdir.data(), static_cast<std::int32_t>(env_width), flg,
         errorstr.data(), static_cast<std::int32_t>(path_width));
  refuse_directory_code(flg, errorstr);

  const fixed_text<path_width> cffoo = dir(with_separator(workdir).view(), ctemp);
  // Closing first lets a unit that is already open be opened again. The open uses the trimmed
  // path, so padding blanks are not part of the file name.
  textio::close_unit(unitnum);
  const int ios = textio::open_unit(unitnum, cffoo.trimmed());
  if (ios != 0) stop_with_line(log_unit, {"ERROR - sub. openf opening file ", cffoo.view()});
  textio::write_free(log_unit, {"FILE OPENED:", cffoo.view()});
  fbuff();
}

// The order matters. pvm_mytid joins the virtual machine before the routing and failure settings,
// and cmytid must be set before the log name is built from it. The "mptid=" line can only go to
// the log once openf has opened it.
void myinit(std::string_view exec, std::string_view parent, std::string_view envstring) {
  mytid = pvm_mytid();
  apply_route();
  report_pvm_failures_ourselves();
  mptid = pvm_parent();
  tid_list parent_task{};
  parent_task[0] = mptid;
  add2p_info(parent, 1, parent_task);
  // A master that stops (an error, a kill) must not leave its workers waiting for ever.
  if (mptid > 0) watch_task_exits(std::span<const std::int32_t>(parent_task).first(1));
  cmytid = tid_text(mytid);

  openf(log_unit, log_file_name(exec, cmytid.view()).view(), envstring);
  textio::write_free(log_unit, {"hey"});
  name_text mycomp;
  getcompname(mycomp.data(), static_cast<std::int32_t>(name_width));
  textio::write_free(log_unit, {"This computer =", mycomp.view()});
  textio::write_free(log_unit, {"mptid=", mptid});
  fbuff();
}

}  // namespace communicate
