// The five messages, each built and read here and nowhere else.
#include "communicate/messages.hpp"

#include <pvm3.h>

#include <string>
#include <type_traits>

#include "communicate/fatal_line.hpp"
#include "communicate/pvm_failure.hpp"
#include "communicate/queue/task_exits.hpp"
#include "textio/textio.hpp"

namespace communicate::wire {

// PVM's integer items are C ints; the module's are 32-bit.
static_assert(std::is_same_v<int, std::int32_t>);

namespace {

// Task lists and data messages are read by workers, whose log is unit 1; results are
// read by the master, whose complaints go to standard output with its other fatal lines.
constexpr int worker_refusal_unit = log_unit;
constexpr int master_refusal_unit = textio::stdout_unit;

// The operation whose receive brought the active message: an unpack that runs past the
// message's end names it. Operations are named by literals, which outlive every read.
std::string_view reading_operation = "receive";
int reading_unit = log_unit;

// An unpack that fails (the message ends before its counts say it does, or holds no
// active buffer) has written partial data or none: nothing of it may be used.
void check_unpack(int code) { info = checked(code, reading_unit, reading_operation, "unpack"); }

void start_buffer() { info = pvm_initsend(PvmDataDefault); }

void pack_integer(std::int32_t value) { info = pvm_pkint(&value, 1, 1); }

// The count travels first, as one integer item, then the elements in one call.
void pack_counted(std::span<const double> reals) {
  pack_integer(static_cast<std::int32_t>(reals.size()));
  // pvm_pkdouble only reads through its pointer.
  info = pvm_pkdouble(const_cast<double*>(reals.data()), static_cast<int>(reals.size()), 1);
}

std::int32_t unpack_integer() {
  std::int32_t value = 0;
  check_unpack(pvm_upkint(&value, 1, 1));
  return value;
}

// A count that does not fit the room behind it would have the unpacking write past the
// receiver's list or buffer: the message is refused and the process ends.
bool count_fits(std::int64_t count, std::int64_t first, std::size_t room) {
  return count >= 0 && first >= 0 && first + count <= static_cast<std::int64_t>(room);
}

[[noreturn]] void refuse_count(int unit, std::string_view label, std::int32_t count) {
  const std::string line = "ERROR " + std::string(label) + ": received count out of range, count=";
  stop_with_line(unit, {line, count});
}

}  // namespace

void build_task_list(std::span<const std::int32_t> tids) {
  start_buffer();
  pack_integer(static_cast<std::int32_t>(tids.size()));
  info = pvm_pkint(const_cast<std::int32_t*>(tids.data()), static_cast<int>(tids.size()), 1);
}

void build_data(std::int32_t flag, std::span<const double> reals) {
  start_buffer();
  pack_integer(flag);
  if (flag != 0) pack_counted(reals);
}

void build_result(std::int32_t sender, std::span<const double> reals) {
  start_buffer();
  pack_integer(sender);
  pack_counted(reals);
}

void build_flag(std::int32_t value) {
  start_buffer();
  pack_integer(value);
}

void build_identity(std::int32_t sender) {
  start_buffer();
  pack_integer(sender);
}

void send_to(std::int32_t tid, std::int32_t msgtype) { info = pvm_send(tid, msgtype); }

void multicast_to(std::span<const std::int32_t> tids, std::int32_t msgtype) {
  // pvm_mcast only reads the list.
  info = pvm_mcast(const_cast<std::int32_t*>(tids.data()), static_cast<int>(tids.size()), msgtype);
}

void receive_from(std::int32_t tid, std::int32_t msgtype, std::span<const std::int32_t> owing,
                  std::string_view operation, int unit) {
  read_on_behalf_of(operation, unit);
  receive_or_stop(tid, msgtype, owing, operation, unit);
}

void read_on_behalf_of(std::string_view operation, int unit) {
  reading_operation = operation;
  reading_unit = unit;
}

std::int32_t read_task_list(tid_list& list, std::string_view operation) {
  const std::int32_t count = unpack_integer();
  if (!count_fits(count, 0, list.size())) refuse_count(worker_refusal_unit, operation, count);
  check_unpack(pvm_upkint(list.data(), count, 1));
  return count;
}

std::int32_t read_data(std::int32_t& count, std::span<double> into, std::string_view operation) {
  const std::int32_t flag = unpack_integer();
  if (flag == 0) return flag;  // the stop notice: nothing follows the flag
  const std::int32_t received = unpack_integer();
  if (!count_fits(received, 0, into.size())) refuse_count(worker_refusal_unit, operation, received);
  count = received;
  check_unpack(pvm_upkdouble(into.data(), count, 1));
  return flag;
}

std::int32_t read_result_sender() { return unpack_integer(); }

void read_result_values(std::int32_t& count, std::span<double> into, std::int32_t slot,
                        std::string_view operation, std::string_view what, std::int32_t number) {
  const std::int32_t received = unpack_integer();
  const std::int64_t first = std::int64_t{slot} * received;
  if (!count_fits(received, first, into.size())) {
    // Every result passes here; its label is put together only for the rare refusal.
    refuse_count(master_refusal_unit, std::string(operation) + " " + std::string(what) + std::to_string(number),
                 received);
  }
  count = received;
  check_unpack(pvm_upkdouble(into.data() + first, count, 1));
}

std::int32_t read_flag() { return unpack_integer(); }

std::int32_t read_identity() { return unpack_integer(); }

}  // namespace communicate::wire
