/* Linked with nothing but the flags of `pkg-config --cflags --libs evalfarm`, and run
   without LD_LIBRARY_PATH: it starts only when the dynamic loader finds libevalfarm, by
   the RUNPATH the flags wrote or in a directory it searches by itself. */
#include <evalfarm.h>
#include <stdio.h>

int main(void) {
  char line[8];
  const int32_t length = evalfarm_stop_line(line, (int32_t)sizeof line);
  printf("libevalfarm loaded; no fatal line yet (%d bytes)\n", (int)length);
  return 0;
}
