// Free-form messages, composed item by item. Packers append to one pending send buffer
// (started by the first packer, `pkset` = 1); `destin` sends it to one task of a
// registered program, or to all its tasks, and clears `pkset`. `recv` takes one message
// into PVM's receive buffer, from which the unpackers read in the order of packing.
//
// Arrays come as strided views (strided.hpp). A counted packer with stride s packs the
// view's elements 1, 1+s, 1+2s, ...; a counted unpacker fills the first n elements of
// its view and leaves the others alone. Whatever would reach outside an argument (a
// count or stride beyond its room, a negative count) is refused: one line on the log
// (unit 1) naming the operation and the value, then the process stops with status 1.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "communicate/fixed_text.hpp"
#include "communicate/strided.hpp"

namespace communicate {

void pk_i1(std::int32_t i);
void pk_r1(double r);
void pk_c1(std::string_view c);  // the first character only
void pk_in(strided<const std::int32_t> i, std::int32_t n, std::optional<std::int32_t> strd = {});
void pk_rn(strided<const double> r, std::int32_t n, std::optional<std::int32_t> strd = {});
void pk_cn(std::string_view c, std::int32_t n, std::optional<std::int32_t> strd = {});

void upk_i1(std::int32_t& i);
void upk_r1(double& r);
void upk_c1(std::span<char> c);  // into the first character; the others stay
void upk_in(strided<std::int32_t> i, std::int32_t& n);
void upk_rn(strided<double> r, std::int32_t& n);
void upk_cn(std::span<char> c, std::int32_t& n);

template <std::size_t N>
void pk_c1(const fixed_text<N>& c) { pk_c1(c.view()); }
template <std::size_t N>
void pk_cn(const fixed_text<N>& c, std::int32_t n, std::optional<std::int32_t> strd = {}) {
  pk_cn(c.view(), n, strd);
}
template <std::size_t N>
void upk_c1(fixed_text<N>& c) { upk_c1(std::span<char>(c.data(), N)); }
template <std::size_t N>
void upk_cn(fixed_text<N>& c, std::int32_t& n) { upk_cn(std::span<char>(c.data(), N), n); }

// Sends the pending message to task `ip` of program `prcn`, or without `ip` multicasts
// it to all the program's tasks. The next packer starts a new message.
void destin(std::int32_t msgtype, std::string_view prcn, std::optional<std::int32_t> ip = {});

// Receives one message with tag `msgtype`: from any task without `prcn`, from the
// program's first task with `prcn` alone, from its task `ip` with both. A task index
// without a program name names no task: one line on the log, and nothing is received.
void recv(std::int32_t msgtype, std::optional<std::string_view> prcn = {},
          std::optional<std::int32_t> ip = {});

}  // namespace communicate
