/* The refusals of the C interface with fatal conditions returned: the faulty call must
   return status 1 with the expected line (written here by hand from the free-format
   layout), the farm must be closed after it, and the process must go on.

     farm_refusals CASE

   Every case first evaluates one generation of two candidates on two workers of vx (of a
   farm of three generations) on the sample tables, then makes its faulty call. */
#include <stdio.h>
#include <string.h>

#include "evalfarm.h"

static double listin[4] = {1.0, 1.0, 2.0, 2.0};
static double plistout[4];

static int32_t settings_after_start(void) { return evalfarm_set_pool("vx", 2, 3, 0, 1); }
static int32_t room_too_small(void) { return evalfarm_subfort(3, 2, listin, 3, plistout, 4); }
static int32_t negative_population(void) { return evalfarm_subfort(3, -1, listin, 4, plistout, 4); }
static int32_t index_out_of_range(void) {
  listin[3] = 17.0; /* the sample density table has 16 rows */
  return evalfarm_subfort(3, 2, listin, 4, plistout, 4);
}
static int32_t after_close(void) {
  if (evalfarm_close() != 0) return -1;
  return evalfarm_subfort(3, 2, listin, 4, plistout, 4);
}

static const char closed_line[] = " ERROR evalfarm_subfort: the farm is closed; no generation can follow";

static const struct {
  const char* name;
  int32_t (*call)(void);
  const char* line;
} cases[] = {
    {"settings_after_start", settings_after_start,
     " ERROR evalfarm_set_pool: settings come before the first generation"},
    {"room_too_small", room_too_small, " ERROR evalfarm_subfort: room below two reals a candidate, room=           3"},
    {"negative_population", negative_population,
     " ERROR evalfarm_subfort: negative number of candidates, ipopsize=          -1"},
    /* The routine's own line, folded as the master folds it. */
    {"index_out_of_range", index_out_of_range,
     " ERROR(STOP):densindexs(           2 )=   17.0000000000000       > ndens=\n          16"},
    {"after_close", after_close, closed_line},
};

static int line_is(const char* expected) {
  char line[200];
  const int32_t length = evalfarm_stop_line(line, (int32_t)sizeof line);
  if (length == (int32_t)strlen(expected) && memcmp(line, expected, strlen(expected)) == 0) return 1;
  fprintf(stderr, "farm_refusals: line [%.*s], expected [%s]\n", (int)length, line, expected);
  return 0;
}

int main(int argc, char** argv) {
  size_t c = 0;
  while (argc == 2 && c < sizeof cases / sizeof cases[0] && strcmp(cases[c].name, argv[1]) != 0) ++c;
  if (argc != 2 || c == sizeof cases / sizeof cases[0]) {
    fprintf(stderr, "usage: farm_refusals CASE (a case of the table)\n");
    return 2;
  }
  evalfarm_return_on_stop(1);
  if (evalfarm_set_pool("vx", 2, 2, 0, 1) != 0 || evalfarm_subfort(3, 2, listin, 4, plistout, 4) != 0) {
    fprintf(stderr, "farm_refusals: the first generation failed\n");
    return 1;
  }
  const int32_t status = cases[c].call();
  if (status != 1) {
    fprintf(stderr, "farm_refusals: status %d, expected 1\n", (int)status);
    return 1;
  }
  if (!line_is(cases[c].line)) return 1;
  /* Closed: the next generation is refused, and closing once more does nothing. */
  if (evalfarm_subfort(3, 2, listin, 4, plistout, 4) != 1 || !line_is(closed_line) || evalfarm_close() != 0) {
    fprintf(stderr, "farm_refusals: the farm was not closed after the refusal\n");
    return 1;
  }
  fprintf(stderr, "farm_refusals: %s refused as expected; the process goes on\n", argv[1]);
  return 0;
}
