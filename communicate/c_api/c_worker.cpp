// The C interface of a worker's start-up, its conversation with the master, the
// accessors of the module state, and the worker's end.
#include <pvm3.h>

#include "communicate/c_api/c_arguments.hpp"
#include "communicate/c_api/communicate.h"
#include "communicate/limits.hpp"
#include "communicate/process_table.hpp"
#include "communicate/state.hpp"
#include "communicate/worker_messaging.hpp"
#include "communicate/worker_startup.hpp"
#include "textio/textio.hpp"

namespace cm = communicate;
using cm::c_api::text_argument;

// C and Fortran callers size their texts and arrays from the C header's numbers.
static_assert(COMM_MAX_REALS == cm::max_reals);
// A header value that differs from the module's fails the build, not the run.
static_assert(COMM_TASK_SLOTS == cm::task_slots);
static_assert(COMM_NAME_WIDTH == cm::name_width);
static_assert(COMM_TID_TEXT_WIDTH == cm::tid_text_width);
static_assert(COMM_ENV_WIDTH == cm::env_width);
static_assert(COMM_PATH_WIDTH == cm::path_width);

extern "C" {

void comm_myinit(const char* exec, int32_t exec_len, const char* parent, int32_t parent_len,
                 const char* envstring, int32_t envstring_len) {
  // All three texts are checked before myinit runs, in an order C++ leaves unspecified.
  cm::myinit(text_argument("myinit", exec, exec_len), text_argument("myinit", parent, parent_len),
             text_argument("myinit", envstring, envstring_len));
}

void comm_openf(int32_t unitnum, const char* ctemp, int32_t ctemp_len, const char* envstring,
                int32_t envstring_len) {
  cm::openf(unitnum, text_argument("openf", ctemp, ctemp_len),
            text_argument("openf", envstring, envstring_len));
}

void comm_dir(const char* string1, int32_t string1_len, const char* string2, int32_t string2_len,
              char* out, int32_t out_len) {
  const auto joined =
      cm::dir(text_argument("dir", string1, string1_len), text_argument("dir", string2, string2_len));
  // With the header's 100 characters, an out_len of 80 keeps the first 80 and an out_len of 120
  // adds 20 blanks.
  cm::c_api::copy_out("dir", joined.view(), out, out_len);
}

int32_t comm_get_nproc(const char* exec, int32_t exec_len) {
  return cm::get_nproc(text_argument("get_nproc", exec, exec_len));
}

int32_t comm_get_me(void) { return cm::get_me(); }

int32_t comm_get_mytid(void) { return cm::get_mytid(); }

void comm_get_cmytid(char* out, int32_t out_len) {
  cm::c_api::copy_out("get_cmytid", cm::get_cmytid().view(), out, out_len);
}

// These return pointers into the module's own storage, so what the caller writes into r8_frm_c and
// through snd_p is exactly what comm_x_sdat_p sends.
double* comm_r8_frm_p(void) { return cm::r8_frm_p.data(); }
double* comm_r8_frm_c(void) { return cm::r8_frm_c.data(); }
int32_t* comm_snd_p(void) { return &cm::snd_p; }
int32_t* comm_rcv_p(void) { return &cm::rcv_p; }

void comm_x_rtids_p(int32_t msgtype, const char* exec, int32_t exec_len) {
  cm::x_rtids_p(msgtype, text_argument("x_rtids_p", exec, exec_len));
}

// A null istat is refused before x_rdat_p runs, so no message is read.
void comm_x_rdat_p(int32_t msgtype, int32_t* istat) {
  cm::x_rdat_p(msgtype, cm::c_api::result_place("x_rdat_p", istat));
}

void comm_x_rflg_p(int32_t msgtype, int32_t* flg) {
  cm::x_rflg_p(msgtype, cm::c_api::result_place("x_rflg_p", flg));
}

void comm_x_riflg_p(int32_t msgtype) { cm::x_riflg_p(msgtype); }
// x_sdat_p takes its count and reals from snd_p and r8_frm_c as the caller left them through the
// accessors above; nothing here checks snd_p.
void comm_x_sdat_p(int32_t msgtype) { cm::x_sdat_p(msgtype); }
void comm_x_siflg_p(int32_t msgtype) { cm::x_siflg_p(msgtype); }

void comm_log_line(const char* text, int32_t text_len) {
  // The text goes through text_argument first, so a negative length is refused before anything
  // reaches the log.
  textio::write_free(cm::log_unit, {text_argument("log_line", text, text_len)});
}

// pvm_exit's return value is kept in the module's info, not returned to the caller.
void comm_leave_vm(void) { cm::info = pvm_exit(); }

// The status goes to textio::stop unchanged; nothing comes back from it.
void comm_stop(int32_t status) { textio::stop(status); }

}  // extern "C"
