/* A C program that hands the library's C interface something it must refuse, case by
   case (first argument). Started directly by bindings_vm_test, not spawned: it prints
   its task identifier, and the unpacking case then takes one message from any task. The
   library must refuse and stop it with status 1; a call that is let through ends here
   with "not refused" and status 0. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "communicate/c_api/communicate.h"

static int is(const char* refusal, const char* name) { return strcmp(refusal, name) == 0; }

int main(int argc, char** argv) {
  const char* refusal = argc > 1 ? argv[1] : "";
  int32_t ints[6] = {0, 0, 0, 0, 0, 0};
  int32_t n = 0;
  comm_myinit("c_refusals", 10, "bindings_test", 13, "FARM_LOGDIR", 11);
  printf("%d\n", (int)comm_get_mytid());
  fflush(stdout);

  if (is(refusal, "upk_in")) { /* room 3, count 4 */
    comm_recv(20, NULL, 0, NULL);
    comm_upk_in(ints + 1, 3, &n);
  } else if (is(refusal, "negative_length")) {
    comm_pk_c1("x", -1);
  } else if (is(refusal, "null_text")) {
    (void)comm_get_nproc(NULL, 5);
  } else if (is(refusal, "null_result")) {
    comm_upk_i1(NULL);
  } else {
    printf("unknown case %s\n", refusal);
    comm_stop(2);
  }
  printf("not refused\n");
  comm_stop(0);
}
