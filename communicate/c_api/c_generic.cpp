// The C interface of the generic packers, destin and recv. Arrays arrive with their
// room, which becomes the extent of the view the module checks every count against.
#include <optional>

#include "communicate/c_api/c_arguments.hpp"
#include "communicate/c_api/communicate.h"
#include "communicate/generic_pack.hpp"

namespace cm = communicate;
using cm::c_api::text_argument;

namespace {

// A null pointer means the argument was left out; otherwise its value is read now, at the call.
std::optional<std::int32_t> optional_argument(const int32_t* value) {
  if (value == nullptr) return std::nullopt;
  return *value;
}

// check_room refuses a negative room, or a null pointer with a positive room, before the view is
// built, so strided never gets either.
template <class T>
cm::strided<T> array_argument(std::string_view operation, T* first, std::int32_t room) {
  cm::c_api::check_room(operation, first, room);
  return cm::strided<T>(first, room);
}

}  // namespace

extern "C" {

void comm_pk_i1(int32_t i) { cm::pk_i1(i); }
void comm_pk_r1(double r) { cm::pk_r1(r); }
void comm_pk_c1(const char* c, int32_t c_len) { cm::pk_c1(text_argument("pk_c1", c, c_len)); }

void comm_pk_in(const int32_t* i, int32_t room, int32_t n, const int32_t* strd) {
  cm::pk_in(array_argument("pk_in", i, room), n, optional_argument(strd));
}

void comm_pk_rn(const double* r, int32_t room, int32_t n, const int32_t* strd) {
  cm::pk_rn(array_argument("pk_rn", r, room), n, optional_argument(strd));
}

// The characters come as a text of c_len, which serves as their room, rather than through
// array_argument.
void comm_pk_cn(const char* c, int32_t c_len, int32_t n, const int32_t* strd) {
  cm::pk_cn(text_argument("pk_cn", c, c_len), n, optional_argument(strd));
}

// Arguments are evaluated before the call, so a null result pointer is refused before upk_i1 reads
// anything from the message.
void comm_upk_i1(int32_t* i) { cm::upk_i1(cm::c_api::result_place("upk_i1", i)); }
void comm_upk_r1(double* r) { cm::upk_r1(cm::c_api::result_place("upk_r1", r)); }
void comm_upk_c1(char* c, int32_t c_len) { cm::upk_c1(cm::c_api::text_room("upk_c1", c, c_len)); }

// C++ leaves the order of evaluation of the two arguments unspecified, so when both are faulty
// either refusal may be the one logged.
void comm_upk_in(int32_t* i, int32_t room, int32_t* n) {
  cm::upk_in(array_argument("upk_in", i, room), cm::c_api::result_place("upk_in", n));
}

void comm_upk_rn(double* r, int32_t room, int32_t* n) {
  cm::upk_rn(array_argument("upk_rn", r, room), cm::c_api::result_place("upk_rn", n));
}

void comm_upk_cn(char* c, int32_t c_len, int32_t* n) {
  cm::upk_cn(cm::c_api::text_room("upk_cn", c, c_len), cm::c_api::result_place("upk_cn", n));
}

void comm_destin(int32_t msgtype, const char* prcn, int32_t prcn_len, const int32_t* ip) {
  cm::destin(msgtype, text_argument("destin", prcn, prcn_len), optional_argument(ip));
}

void comm_recv(int32_t msgtype, const char* prcn, int32_t prcn_len, const int32_t* ip) {
  std::optional<std::string_view> program;
  // Unlike comm_destin, a null prcn skips text_argument, so prcn_len is then not checked and the
  // program is left out.
  if (prcn != nullptr) program = text_argument("recv", prcn, prcn_len);
  cm::recv(msgtype, program, optional_argument(ip));
}

}  // extern "C"
