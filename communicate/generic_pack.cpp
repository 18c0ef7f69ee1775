// Free-form messages: packers, unpackers, destin and recv.
#include "communicate/generic_pack.hpp"

#include <pvm3.h>

#include <string>

#include "communicate/fatal_line.hpp"
#include "communicate/hostutil/fbuff.hpp"
#include "communicate/messages.hpp"
#include "communicate/process_table.hpp"
#include "communicate/pvm_failure.hpp"
#include "communicate/state.hpp"
#include "textio/textio.hpp"

namespace communicate {

namespace {

// One line on the log naming the operation and the value at fault, then the end: the
// call would otherwise read or write outside its argument.
[[noreturn]] void refuse(std::string_view operation, std::string_view what, std::int32_t value) {
  const std::string line = "ERROR " + std::string(operation) + ": " + std::string(what);
  stop_with_line(log_unit, {line, value});
}

// Every packer appends to the pending message, starting one when none is pending.
void pending_buffer() {
  if (pkset != 0) return;
  info = pvm_initsend(PvmDataDefault);
  pkset = 1;
}

// The memory distance between the elements a counted packer takes, after checking that
// elements 1, 1+s, ..., 1+(n-1)s all lie in a view of `count` elements.
std::int32_t packing_step(std::string_view operation, std::int32_t count, std::int32_t view_stride,
                          std::int32_t n, std::optional<std::int32_t> strd) {
  const std::int32_t s = strd.value_or(1);
  if (s < 1) refuse(operation, "stride must be positive, strd=", s);
  if (n < 0) refuse(operation, "negative count, n=", n);
  if (n > 0 && 1 + std::int64_t{n - 1} * s > count) refuse(operation, "count beyond the argument, n=", n);
  // A single element needs no step; for more, the check above keeps the step inside the view.
  return n <= 1 ? view_stride : s * view_stride;
}

// An unpack past the end of the message leaves its argument partly filled or stale: the
// caller would go on with data it never received.
void check_unpack(std::string_view operation, int code) { info = checked(code, log_unit, operation, "unpack"); }

// The count of a counted field, refused when the argument has no room for it.
std::int32_t unpack_count(std::string_view operation, std::int32_t room) {
  std::int32_t n = 0;
  check_unpack(operation, pvm_upkint(&n, 1, 1));
  if (n < 0 || n > room) refuse(operation, "received count beyond the argument, n=", n);
  return n;
}

int task_of(std::string_view operation, std::string_view prcn, std::int32_t ip) {
  const procinfo& entry = p_info(findelm(prcn));
  if (ip < 0 || ip >= entry.nproc) refuse(operation, "task index out of range, ip=", ip);
  return entry.tids[static_cast<std::size_t>(ip)];
}

}  // namespace

void pk_i1(std::int32_t i) {
  pending_buffer();
  info = pvm_pkint(&i, 1, 1);
}

void pk_r1(double r) {
  pending_buffer();
  info = pvm_pkdouble(&r, 1, 1);
}

void pk_c1(std::string_view c) {
  if (c.empty()) refuse("pk_c1", "text has no character, length=", 0);
  pending_buffer();
  char first = c.front();
  info = pvm_pkbyte(&first, 1, 1);
}

// PVM's packers only read through their pointers; their prototypes predate const.
void pk_in(strided<const std::int32_t> i, std::int32_t n, std::optional<std::int32_t> strd) {
  const std::int32_t step = packing_step("pk_in", i.count, i.stride, n, strd);
  pk_i1(n);
  info = pvm_pkint(const_cast<std::int32_t*>(i.first), n, step);
}

void pk_rn(strided<const double> r, std::int32_t n, std::optional<std::int32_t> strd) {
  const std::int32_t step = packing_step("pk_rn", r.count, r.stride, n, strd);
  pk_i1(n);
  info = pvm_pkdouble(const_cast<double*>(r.first), n, step);
}

void pk_cn(std::string_view c, std::int32_t n, std::optional<std::int32_t> strd) {
  const std::int32_t step =
      packing_step("pk_cn", static_cast<std::int32_t>(c.size()), 1, n, strd);
  pk_i1(n);
  info = pvm_pkbyte(const_cast<char*>(c.data()), n, step);
}

void upk_i1(std::int32_t& i) { check_unpack("upk_i1", pvm_upkint(&i, 1, 1)); }

void upk_r1(double& r) { check_unpack("upk_r1", pvm_upkdouble(&r, 1, 1)); }

void upk_c1(std::span<char> c) {
  if (c.empty()) refuse("upk_c1", "text has no character, length=", 0);
  check_unpack("upk_c1", pvm_upkbyte(c.data(), 1, 1));
}

void upk_in(strided<std::int32_t> i, std::int32_t& n) {
  n = unpack_count("upk_in", i.count);
  check_unpack("upk_in", pvm_upkint(i.first, n, i.stride));
}

void upk_rn(strided<double> r, std::int32_t& n) {
  n = unpack_count("upk_rn", r.count);
  check_unpack("upk_rn", pvm_upkdouble(r.first, n, r.stride));
}

void upk_cn(std::span<char> c, std::int32_t& n) {
  n = unpack_count("upk_cn", static_cast<std::int32_t>(c.size()));
  check_unpack("upk_cn", pvm_upkbyte(c.data(), n, 1));
}

void destin(std::int32_t msgtype, std::string_view prcn, std::optional<std::int32_t> ip) {
  if (ip) {
    info = pvm_send(task_of("destin", prcn, *ip), msgtype);
  } else {
    procinfo& entry = p_info(findelm(prcn));
    info = pvm_mcast(entry.tids.data(), entry.nproc, msgtype);
  }
  pkset = 0;
}

void recv(std::int32_t msgtype, std::optional<std::string_view> prcn, std::optional<std::int32_t> ip) {
  if (!prcn) {
    if (ip) {
      textio::write_free(log_unit, {"ERROR recv: task index given without program name, ip=", *ip});
      fbuff();
      return;
    }
    // From any task, a worker still waits on its master alone; a master waits on nobody
    // in particular.
    const std::size_t parents = mptid > 0 ? 1 : 0;
    wire::receive_from(-1, msgtype, std::span<const std::int32_t>(&mptid, parents), "recv", log_unit);
    return;
  }
  const std::int32_t source = task_of("recv", *prcn, ip.value_or(0));
  wire::receive_from(source, msgtype, std::span<const std::int32_t>(&source, 1), "recv", log_unit);
}

}  // namespace communicate
